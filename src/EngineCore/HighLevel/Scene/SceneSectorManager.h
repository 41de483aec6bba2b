// Divides a scene's space into a binary tree of boxes. Each object lies in the smallest sector that holds all of it,
// which lets the renderer and the sensors pass over whole regions. The scene owns it. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectTypes.h"
#include "EngineCore/HighLevel/Scene/SceneSectorPVS.h"
#include "EngineCore/LowLevel/Core/Math/Box.h"
#include "EngineCore/LowLevel/Core/ProgressData.h"

#include <optional>

namespace Corvane::EngineCore {

class File;
class Object;
class Scene;

class SceneSectorManager final : public ProgressData {
public:
    // Files hold the values of both.
    enum class Axis : uint8_t { None, X, Y, Z };
    enum class Flag : uint32_t {
        AreaFollowsTerrain = 0x1,  // shapes only widen the terrain's box vertically
        SplitsFollowContent = 0x2, // cut at the sides of shapes, and leave empty sectors whole
        ClearedWithSectors = 0x4,  // the runtime only carries it
    };

    struct Sector {
        int32_t parent = kNoSector;
        int32_t firstChild = kNoSector; // the upper part; a sector has both children or neither
        int32_t secondChild = kNoSector;
        Axis splitAxis = Axis::None;
        float splitCoordinate = 0.0f;
        Box box = {};
        SceneSectorPVS pvs = {};

        bool IsLeaf() const { return firstChild == kNoSector; }
    };

    // What the next Sectorize builds.
    struct Settings {
        Flags<Flag> flags;
        uint16_t maxDepth = 10;
        uint16_t contentLimit = 0; // a sector with no more shapes than this stays whole; 0 for no limit
        Vector3 minSize = {16.0f, 16.0f, 16.0f};
        uint16_t reserved = 8; // only loaded and saved
    };

    // Whatever the settings ask for.
    static constexpr uint16_t kMaxDepth = 20;

    void SetScene(Scene* scene) { m_scene = scene; }
    Settings& GetSettings() { return m_settings; }
    const Settings& GetSettings() const { return m_settings; }

    // The root comes first.
    std::span<const Sector> GetSectors() const { return m_sectors; }
    uint32_t GetLeafCount() const { return m_leafCount; }
    // Whether there is a root, and it has a volume.
    bool HasUsableTree() const;

    // The region in which the renderer looks for the camera's sector. It is stored, never computed.
    const Box& GetBoundingBox() const { return m_boundingBox; }
    bool IsInsideBoundingBox(const Vector3& point) const { return m_boundingBox.IsInside(point); }

    // kNoSector outside the root.
    int32_t GetSectorAt(const Vector3& point) const;
    // By the object's own bounds unless a box is given. Without sectors the object keeps its index.
    void UpdateObjectSector(Object& object, const Box* box = nullptr) const
    {
        if (!m_sectors.IsEmpty())
            PlaceObject(object, box);
    }
    // Both are true when either index names no sector. Only a's visibility set is consulted.
    bool AreSectorsMutuallyVisible(int32_t a, int32_t b) const;
    // Whether one contains the other.
    bool AreSectorsInSameBranch(int32_t a, int32_t b) const;

    // Builds the tree around the scene's shapes. False without a scene.
    bool Sectorize();
    void Clear();

    // The version is the scene file's. Sectors that form no tree are discarded.
    [[nodiscard]] bool Load(File& file, uint8_t version);
    [[nodiscard]] bool Save(File& file) const;

private:
    using Contents = Array<Box, MemoryTag::Sectoring>;

    struct Split {
        size_t axis;
        float coordinate;
    };

    // Inline, since every moved object is placed again in every frame.
    static bool Encloses(const Box& outer, const Box& inner)
    {
        const Vector3 min = inner.min + Vector3::One() * Math::kEpsilon;
        const Vector3 max = inner.max - Vector3::One() * Math::kEpsilon;
        return min.x >= outer.min.x && max.x <= outer.max.x && min.y >= outer.min.y && max.y <= outer.max.y &&
               min.z >= outer.min.z && max.z <= outer.max.z;
    }
    void PlaceObject(Object& object, const Box* box) const;

    bool Exists(int32_t sector) const { return uint32_t(sector) < m_sectors.GetCount(); }
    template <class Test>
    int32_t Descend(Test holds) const;
    bool IsAncestorOrSelf(int32_t ancestor, int32_t sector) const;

    Box ComputeSceneBox(std::span<const Box> shapes) const;
    void SplitSector(int32_t sector, uint16_t depth, std::span<const Box> candidates);
    std::optional<Split> FindSplit(const Box& box, std::span<const Box> contents) const;

    void LoadSector(File& file, Sector& sector);
    bool FormsTree() const;

    Scene* m_scene = nullptr;
    Array<Sector, MemoryTag::Sectoring> m_sectors;
    Settings m_settings;
    Box m_boundingBox = {Vector3::One() * -9999.0f, Vector3::One() * 9999.0f};
    uint32_t m_leafCount = 0;
};

} // namespace Corvane::EngineCore
