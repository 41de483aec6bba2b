// What the editor sees over a scene's main view: symbols, outlines, handles, the shapes its tools queue, and a few
// things in screen space. The renderer has one only in the editor run mode, and calls it twice in a main-view pass:
// before the drawing passes, and at the very end with the camera's matrices back in the device.
//
// Its meshes and materials are made once, and nothing of a pass survives into the next but the storage of its queues.
// Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Quaternion.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXLight.h"

#include <array>
#include <variant>

namespace Corvane::EngineCore {

class GFXDevice;
class GFXMaterial;
class GFXMesh;
class GFXVertexBuffer;
class Object;
class Renderer;
class Scene;
class SceneEditionManager;
class Terrain;
class TerrainMaskMap;
class TerrainRoadLayer;
struct Box;
struct Matrix44;

class RendererEditionManager {
public:
    enum class Mesh : uint8_t {
        Box,
        Camera,
        SpareBox,
        Arrow,
        SpareCone,
        Sphere,
        BoxHandle,
        BallHandle,
        Circle,
        Line,
        Cylinder,
        SpareDisc,
        Cone,
        QueryBox,
        BoxCorners,
        SparePyramid,
    };
    static constexpr size_t kMeshCount = 16;

    // Colours in pairs: lit by the overlay light, then glowing. Query's colours change with every query.
    enum class Material : uint8_t {
        Red,
        RedGlowing,
        Green,
        GreenGlowing,
        Blue,
        BlueGlowing,
        Olive,
        OliveGlowing,
        Teal,
        TealGlowing,
        Brown,
        BrownGlowing,
        Purple,
        PurpleGlowing,
        Grey,
        GreyGlowing,
        DarkGrey,
        DarkGreyGlowing,
        Black,
        Query,
    };
    static constexpr size_t kMaterialCount = 20;

    // The display flags of the scene's edition manager that these overlays answer to.
    enum DisplayFlag : uint32_t {
        kShowDummies = 0x1,
        kShowCameras = 0x2,
        kShowGroups = 0x4,
        kShowLights = 0x8,
        kShowSfx = 0x10,
        kShowShapes = 0x20,
        kShowSensors = 0x40,
        kShowOccluders = 0x80,
        kShowColliders = 0x100,
        kShowReflectors = 0x200,
        kShowProjectors = 0x400,
        kShowNavigation = 0x1000,
        kShowSkeletons = 0x2000,
        kShowJoints = 0x4000,
        kShowBounds = 0x8000,
        kResetPassState = 0x20000,
        kShowSectors = 0x80000,
        kShowTags = 0x100000,
        kShowAxes = 0x200000,
    };

    // A shape to draw near the end of the pass. An anchored point follows its object's global translation.
    struct LineQuery {
        Vector3 a;
        Vector3 b;
        const Object* anchorA = nullptr;
        const Object* anchorB = nullptr;
    };
    struct CircleQuery {
        const Object* anchor = nullptr;
        Vector3 center;
        Vector3 normal; // of unit length
        float radius = 0;
    };
    struct SphereQuery {
        const Object* anchor = nullptr;
        Vector3 center;
        float radius = 0;
    };
    struct CylinderQuery {
        Vector3 a;
        Vector3 b;
        const Object* anchorA = nullptr;
        const Object* anchorB = nullptr;
        float radius = 0;
    };
    struct BoxQuery {
        Vector3 center;
        Vector3 size;
        Quaternion rotation;
        bool corners = false; // only the corners' brackets, else solid
    };
    struct BoundsQuery {
        Vector3 min;
        Vector3 max;
        bool corners = false;
    };
    // In overlay units.
    struct RectangleQuery {
        Vector2 a;
        Vector2 b;
    };
    // One line of text centred on its position, in a box two units wide. The text is not copied.
    struct TextQuery {
        std::variant<const char*, float, int32_t, Vector2, Vector3> value;
        Vector2 position;
        float halfHeight = 0;
    };
    using Shape = std::variant<std::monostate, LineQuery, CircleQuery, SphereQuery, CylinderQuery, BoxQuery,
                               BoundsQuery, RectangleQuery, TextQuery>;
    struct DrawQuery {
        Shape shape;
        GFXColor color;
    };

    // Run once per pass, by the editor.
    struct PrepareDrawCallbackInfo {
        void (*callback)(RendererEditionManager& manager, void* userData) = nullptr;
        void* userData = nullptr;
        uint32_t reserved = 0;
    };

    explicit RendererEditionManager(GFXDevice& device);
    RendererEditionManager(const RendererEditionManager&) = delete;
    RendererEditionManager& operator=(const RendererEditionManager&) = delete;
    ~RendererEditionManager();

    void SetRenderer(Renderer* renderer) { m_renderer = renderer; }
    // False when one of the meshes or materials could not be made.
    bool HasResources() const;

    // Leaves a clean device to the drawing passes, when the scene asks for it.
    void PrepareScenePass(const Scene* scene);
    // The whole overlay of a main view.
    bool Draw(Scene& scene, const Object& camera);

    // Each answers false when the queue cannot grow, and the query is then lost.
    bool AddLineQuery(const Vector3& a, const Vector3& b, GFXColor color);
    bool AddCircleQuery(const Vector3& center, const Vector3& normal, float radius, GFXColor color);
    bool AddSphereQuery(const Vector3& center, float radius, GFXColor color);
    bool AddCylinderQuery(const Vector3& a, const Vector3& b, float radius, GFXColor color);
    bool AddBoxQuery(const Vector3& center, const Quaternion& rotation, const Vector3& size, GFXColor color);
    bool AddBoxCornersQuery(const Vector3& center, const Quaternion& rotation, const Vector3& size, GFXColor color);
    bool AddBoundsCornersQuery(const Vector3& min, const Vector3& max, GFXColor color);
    bool AddTextQuery(const char* text, const Vector2& position, float halfHeight, GFXColor color);
    bool AddFloatQuery(float value, const Vector2& position, float halfHeight, GFXColor color);
    bool AddWorldQuery(const DrawQuery& query) { return m_worldQueries.Add(query) != kNoIndex; }
    bool AddScreenQuery(const DrawQuery& query) { return m_screenQueries.Add(query) != kNoIndex; }
    void RenderDrawQuery(const DrawQuery& query);

    Array<PrepareDrawCallbackInfo>& GetPrepareDrawCallbacks() { return m_prepareDrawCallbacks; }
    GFXMesh& GetMesh(Mesh mesh) const { return *m_meshes[size_t(mesh)]; }
    GFXMaterial& GetMaterial(Material material) const { return *m_materials[size_t(material)]; }

    // Directional, white, from over the camera's left shoulder; the ambient colour is left black.
    void SetupOverlayLight();

private:
    void CreateOverlayResources();
    void ReleaseOverlayResources();
    void ResetDrawState();
    void DrawQueries();
    void DrawMesh(Mesh mesh, const Matrix44& model);

    // Symbols of objects, in the order that the pass draws them.
    bool BeginSymbols(uint32_t flag);
    bool IsSymbolShown(const Object& object, bool exceptCamera) const;
    GFXMaterial& BindSymbolMaterial(Material material, uint8_t opacity);
    void DrawSymbolMesh(Mesh mesh, const Matrix44& model, bool everySubset = false);
    // Circles in the three planes of the axes.
    void DrawThreeRings(const Vector3& position, float scale);
    void DrawColliderMesh(const Object& object);
    void DrawColliderSymbols();
    void DrawReflectorSymbols();
    void DrawHighlightedObject();
    void DrawCameraSymbols();
    void DrawDummySymbols();
    void DrawLightSymbols();
    void DrawSensorSymbols();
    void DrawGroupSymbols();
    void DrawOccluderSymbols();
    void DrawSfxSymbols();
    void DrawProjectorSymbols();

    // The handles at the selection, over everything else.
    struct HandleSet {
        Vector3 position;
        Quaternion rotation;
        float size = 1;
        uint8_t activeAxis = 0; // 1 X, 2 Y, 3 Z, 4 all
        std::array<bool, 3> enabled{};
    };
    void DrawManipulator();
    void DrawArrowManipulator(const HandleSet& handles);
    void DrawPlanarArrowManipulator(const HandleSet& handles);
    void DrawBallManipulator(const HandleSet& handles);
    void DrawBoxManipulator(const HandleSet& handles);
    void BeginHandles();
    void SetLitModelMatrix(const Matrix44& model);
    void DrawHandle(const HandleSet& handles, uint32_t axis, Mesh mesh, const Vector3& scale);

    // What belongs to the scene: navigation, sectors, tags and the terrain's selection.
    void DrawNavigationGrid();
    void DrawNavigationPath(const Object& object);
    void DrawSectors();
    void DrawSectorBox(const Box& box);
    void DrawTagLabels();
    void DrawTerrainEdition();
    void DrawLayerMasks(Terrain& terrain, const SceneEditionManager& edition);
    GFXVertexBuffer* GetMaskColorBuffer(uint32_t index, uint32_t vertexCount);
    static void WriteMaskColors(const TerrainMaskMap& mask, uint8_t resolution, GFXVertexBuffer& colors);
    void DrawRoad(const TerrainRoadLayer& road);

    // What shows of each selected object.
    void DrawSelectedObjects();
    void DrawShapeOutline(const Object& object);
    void DrawBoundingSphere(const Object& object);
    void DrawBoundingBox(const Object& object);
    void DrawSkeleton(const Object& object);
    void DrawDynamicsShapes(const Object& object);
    void DrawSoundRanges(const Object& object);
    // World units that look the same size at any distance from the camera.
    static float ComputeScreenScale(const Object& camera, const Vector3& point, float k);

    // Screen-space tools.
    void DrawMeasure(const SceneEditionManager& edition);
    void DrawEditionModeShapes(const SceneEditionManager& edition);
    void DrawSelectionRectangle(const SceneEditionManager& edition);
    void DrawStatusText(const SceneEditionManager& edition);
    void DrawAxesIndicator(const SceneEditionManager& edition);

    GFXDevice& m_device;
    Renderer* m_renderer = nullptr;
    Scene* m_scene = nullptr;         // of the pass under way
    const Object* m_camera = nullptr; // its view
    std::array<Ref<GFXMesh>, kMeshCount> m_meshes;
    std::array<Ref<GFXMaterial>, kMaterialCount> m_materials;
    Array<DrawQuery> m_worldQueries;
    Array<DrawQuery> m_screenQueries;
    GFXLight m_overlayLight;
    Array<PrepareDrawCallbackInfo> m_prepareDrawCallbacks;
    Array<Ref<GFXVertexBuffer>> m_maskColorBuffers; // one for each chunk whose mask a pass draws
    Array<int32_t> m_sectorScratch;                 // sectors already drawn in the pass
};

} // namespace Corvane::EngineCore
