// Building the tree of sectors around a scene's shapes.
#include "EngineCore/HighLevel/Scene/SceneSectorManager.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

// A cut nearer to a side than this would only shave a sliver off.
constexpr float kLowestSplitFraction = 0.05f;
constexpr float kHighestSplitFraction = 0.95f;

// Ties go to the later axis.
size_t FindLongestAxis(const Vector3& size)
{
    if (size.x > size.y && size.x > size.z)
        return 0;
    return size.y > size.z ? 1 : 2;
}

// Where, from 0 to 1 along the axis, the side of a shape comes nearest to the middle of the box.
float FindMiddlemostSide(const Box& box, size_t axis, std::span<const Box> contents)
{
    const float middle = box.GetCenter()[axis];
    const float extent = std::fabs(box.GetSize()[axis]);
    float nearest = box.GetSize().Length();
    float fraction = 0.5f;
    for (const Box& content : contents) {
        for (const float side : {content.min[axis], content.max[axis]}) {
            if (const float distance = std::fabs(side - middle); distance < nearest) {
                nearest = distance;
                fraction = (side - box.min[axis]) / extent;
            }
        }
    }
    return fraction;
}

} // namespace

bool SceneSectorManager::Sectorize()
{
    if (!m_scene)
        return false;
    Clear();

    Contents shapes;
    shapes.Reserve(m_scene->GetObjects(ObjectType::Shape).GetCount());
    for (const Object& shape : m_scene->GetObjects(ObjectType::Shape))
        shapes.Add(shape.GetBoundingBox());
    const Box sceneBox = ComputeSceneBox(shapes);
    if (const Terrain* terrain = m_scene->GetTerrain()) {
        for (uint32_t c = 0; c < terrain->GetChunkCount(); ++c)
            shapes.Add(terrain->GetChunkAt(c).box);
    }
    if (m_sectors.Add({.box = sceneBox}) != kNoIndex)
        SplitSector(0, std::min(m_settings.maxDepth, kMaxDepth), shapes);

    m_scene->UpdateObjectSectors();
    if (m_scene->GetTerrain())
        m_scene->GetTerrain()->GetChunkTree().UpdateNodeObjects();
    Log::MessageF(LogCategory::None, "Scene '%s' successfully sectorized (%d sectors)", m_scene->GetName().CStr(),
                  int(m_sectors.GetCount()));
    return true;
}

Box SceneSectorManager::ComputeSceneBox(std::span<const Box> shapes) const
{
    const Terrain* terrain = m_scene ? m_scene->GetTerrain() : nullptr;
    Box box;
    if (terrain && terrain->GetChunkCount() != 0) {
        // Starting from the terrain's box, a tenth of its height taller at both ends.
        box = terrain->GetBoundingBox();
        const float margin = std::fabs(box.max.y - box.min.y) * 0.1f;
        box.min.y -= margin;
        box.max.y += margin;
        const bool onlyHeights = m_settings.flags.Has(Flag::AreaFollowsTerrain);
        for (const Box& shape : shapes) {
            if (onlyHeights) {
                box.Extend(Vector3(box.max.x, shape.max.y, box.max.z));
                box.Extend(Vector3(box.min.x, shape.min.y, box.min.z));
            } else {
                box.Extend(shape);
            }
        }
    } else {
        box = shapes.empty() ? Box() : shapes.front();
        for (const Box& shape : shapes)
            box.Extend(shape);
    }
    if (box.IsNull())
        return box;

    const Vector3 margin = Vector3::Max(Vector3::Zero(), m_settings.minSize - box.GetSize().Abs()) * 0.5f;
    return {box.min - margin, box.max + margin};
}

// The candidates are the contents of the parent, so the whole scene is gone through only once.
void SceneSectorManager::SplitSector(int32_t sector, uint16_t depth, std::span<const Box> candidates)
{
    const Box box = m_sectors[sector].box;
    Contents contents;
    std::optional<Split> split;
    if (depth > 0 && contents.Reserve(candidates.size())) {
        for (const Box& candidate : candidates) {
            if (Encloses(box, candidate))
                contents.Add(candidate);
        }
        split = FindSplit(box, contents);
    }

    // Doubling, because the array's own steps are too small for a deep tree.
    const auto upper = int32_t(m_sectors.GetCount());
    const int32_t lower = upper + 1;
    if (!split || (m_sectors.GetCapacity() <= uint32_t(lower) && !m_sectors.Reserve(lower))) {
        ++m_leafCount;
        return;
    }
    m_sectors.Add({.parent = sector, .box = box});
    m_sectors.Add({.parent = sector, .box = box});
    m_sectors[upper].box.min[split->axis] = split->coordinate;
    m_sectors[lower].box.max[split->axis] = split->coordinate;

    Sector& parent = m_sectors[sector];
    parent.firstChild = upper;
    parent.secondChild = lower;
    parent.splitAxis = Axis(ToUnderlying(Axis::X) + split->axis);
    parent.splitCoordinate = split->coordinate;
    SplitSector(upper, depth - 1, contents);
    SplitSector(lower, depth - 1, contents);
}

std::optional<SceneSectorManager::Split> SceneSectorManager::FindSplit(const Box& box,
                                                                       std::span<const Box> contents) const
{
    const bool followsContent = m_settings.flags.Has(Flag::SplitsFollowContent);
    if ((followsContent || m_settings.contentLimit != 0) && contents.size() <= m_settings.contentLimit)
        return std::nullopt;

    const Vector3 size = box.GetSize().Abs();
    const auto tryAxis = [&](size_t axis) -> std::optional<Split> {
        const float fraction = followsContent ? FindMiddlemostSide(box, axis, contents) : 0.5f;
        const float lowerExtent = fraction * size[axis];
        if (fraction >= kLowestSplitFraction && fraction <= kHighestSplitFraction &&
            lowerExtent >= m_settings.minSize[axis])
            return Split{axis, box.min[axis] + lowerExtent};
        return std::nullopt;
    };
    // Over a terrain the ground is cut across first, and in height only where it cannot be.
    if (m_scene && m_scene->GetTerrain()) {
        const std::optional<Split> across = tryAxis(size.x > size.z ? 0 : 2);
        return across ? across : tryAxis(1);
    }
    return tryAxis(FindLongestAxis(size));
}

} // namespace Corvane::EngineCore
