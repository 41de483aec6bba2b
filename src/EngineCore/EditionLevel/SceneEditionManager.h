// What the editor keeps for a scene: layers, the selection, the state of its tools and its settings. The renderer's
// overlay draws from it. The scene owns it, and has one only in the editor run mode. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <array>
#include <optional>

namespace Corvane::EngineCore {

class SceneEditionManager {
public:
    struct Layer {
        String name;
        GFXColor color;
        uint32_t flags = 0;
        Array<Object*> objects = {}; // not owned: an object that leaves the scene leaves its layer
    };

    enum class ManipulationMode : uint32_t { None, Translate, Rotate, Scale };
    enum class Axis : uint8_t { None, X, Y, Z, All };

    struct Manipulator {
        ManipulationMode mode = ManipulationMode::None;
        bool locked = false;
        bool constrained = false;
        Axis constrainedAxis = Axis::None; // All applies to scaling only
        Vector3 referencePoint;            // handles grow with their distance from it
        Axis activeAxis = Axis::None;      // its handle is drawn highlighted, and All highlights every one
        bool local = false;                // arrows turn with the object
        bool planar = false;               // arrows for X and Z only, along the world's axes
    };

    // A point of one of the terrain's roads.
    struct PointAddress {
        uint32_t road;
        uint32_t curve;
        uint32_t point;
    };

    // What the editor's tools hold at the moment. None of it is saved.
    struct Tools {
        struct Vertex {
            Vector3 position;
            Vector3 normal;
            Vector2 texCoord;
        };

        uint32_t editionMode = 0;
        Ref<Object> highlightedObject;
        bool highlighting = false;
        bool selectionDimmed = false; // selected shapes are outlined in a dim grey
        Ref<Object> auxiliaryObject;
        std::array<Array<Ref<Object>>, 2> heldObjects;

        // Indices into the terrain.
        Array<uint32_t> selectedChunks;
        Array<uint32_t> selectedLayers;
        Array<uint32_t> selectedRoads;
        std::array<Array<uint32_t>, 2> otherSelections;
        Array<uint32_t> selectedPoints; // see UnpackPoint

        Vector3 brushPosition;
        Vector3 brushNormal;
        float brushSize = 0;
        std::array<Array<Vector3>, 2> outlines;
        Array<Vertex> vertices;

        // The measuring tool is shown while its state is 1, the rubber band (in overlay units) while dragged.
        uint32_t measureState = 0;
        Vector3 measureStart;
        Vector3 measureEnd;
        uint32_t rectangleSelectionState = 0;
        Vector2 rectangleSelectionStart;
        Vector2 rectangleSelectionEnd;
        String statusText;
    };

    // The runtime carries these from load to save and does not interpret them. They are in the order of the file.
    struct Settings {
        struct Common {
            uint32_t count = 20;
            float scale = 1.0f;
        };
        struct Extended {
            float scale = 10.0f;
            GFXColor color;
            uint8_t mode = 0;
            uint16_t count = 50;
            std::array<float, 2> range = {0.01f, 10.0f};
            std::array<uint8_t, 7> choices = {0, 5, 1, 2, 1, 3, 0};
        };

        Common common;
        Extended extended;
        std::array<float, 4> values = {0.01f, 0.5f, 0.0f, 10.0f};
        uint8_t option = 1;
    };

    explicit SceneEditionManager(Scene& scene);
    ~SceneEditionManager();

    // Keeps the current layer and the settings.
    void Reset();

    // The scene reports its objects' coming and going.
    void OnObjectAdded(Object& object);
    void OnObjectRemoved(Object& object);

    // Layers. There is always a current one, which is never removed and takes the objects of those that are.
    // AddLayer answers the new index, or kNoIndex.
    uint32_t AddLayer();
    void RemoveLayer(uint16_t index);
    void RemoveAllLayersButCurrent();
    std::span<const Layer> GetLayers() const { return m_layers; }
    uint16_t GetCurrentLayer() const { return m_currentLayer; }
    GFXColor GetLayerColor(uint16_t index) const;
    // An index beyond the count leaves the object in no layer's list.
    bool SetObjectLayer(Object* object, uint16_t index);
    uint16_t GetObjectLayer(const Object* object) const;

    // The selection. Masks are those of Object::MatchesTypes.
    void ClearSelection(bool wholeScene);
    // From the flags of the objects.
    void RebuildSelection();
    uint32_t GetSelectedObjectCount(ObjectTypes mask = kAllObjectTypes, bool skipChildren = false) const;
    Object* GetFirstObject(ObjectTypes mask, bool skipChildren) const { return FindSelected(0, mask, skipChildren); }
    Object* GetNextObject(const Object* after, ObjectTypes mask, bool skipChildren) const;
    Object* GetLastObject(ObjectTypes mask, bool skipChildren) const;
    Object* GetHighlightedObject() const { return m_tools.highlighting ? m_tools.highlightedObject.Get() : nullptr; }
    bool IsSelectionDimmed() const { return m_tools.selectionDimmed; }

    // Of the terrain's chunks, and of its roads' points.
    uint32_t GetSelectionCount() const { return m_tools.selectedChunks.GetCount(); }
    uint32_t GetSelectionAt(uint32_t index) const { return m_tools.selectedChunks[index]; }
    uint32_t GetSelectedPointCount() const { return m_tools.selectedPoints.GetCount(); }
    static PointAddress UnpackPoint(uint32_t packed) { return {packed >> 20, packed >> 8 & 0xFFF, packed & 0xFF}; }
    // None without a terrain, a selected point, or a point at that address.
    std::optional<Vector3> GetLastSelectedPointPosition() const;

    // Manipulation
    Manipulator& GetManipulator() { return m_manipulator; }
    const Manipulator& GetManipulator() const { return m_manipulator; }
    void SetAllowedManipulations(bool allowed);
    // Forbids what the object forbids.
    void UpdateAllowedManipulations(const Object& object);
    bool IsManipulationAllowed(Axis axis) const;
    void UpdateHandleSize();
    float GetHandleSize() const { return m_handleSize; }

    // Display. Bit 0 shows dummies, the next ten the kinds of attributes, and the rest are the overlay's options.
    bool IsFlagSet(uint32_t bits) const { return (m_displayFlags & bits) != 0; }
    uint32_t GetDisplayFlags() const { return m_displayFlags; }
    void SetDisplayFlags(uint32_t flags) { m_displayFlags = flags; }
    bool IsObjectShown(const Object& object) const;
    uint32_t GetEditionMode() const { return m_tools.editionMode; }
    uint32_t GetToolState() const { return m_toolState; }
    void SetToolState(uint32_t state) { m_toolState = state; }
    Tools& GetTools() { return m_tools; }
    const Tools& GetTools() const { return m_tools; }
    const Settings& GetSettings() const { return m_settings; }

    // After the scene's objects, which the layers name.
    [[nodiscard]] bool Load(File& file);
    [[nodiscard]] bool Save(File& file);

private:
    Object* FindSelected(uint32_t first, ObjectTypes mask, bool skipChildren) const;
    void TransferSettings(File& file, uint8_t version);
    void LoadLayers(File& file);

    Scene& m_scene;
    Array<Layer> m_layers;
    uint16_t m_currentLayer = 0;
    Array<Object*> m_selection;    // not owned, like the layers' objects
    mutable uint32_t m_cursor = 0; // where the walk of the selection last stopped
    Manipulator m_manipulator;
    uint16_t m_allowedManipulations = 0; // as in ObjectEditionData
    float m_handleSize = 1.0f;
    uint32_t m_toolState = 0;
    uint32_t m_displayFlags;
    Tools m_tools;
    Settings m_settings;
};

} // namespace Corvane::EngineCore
