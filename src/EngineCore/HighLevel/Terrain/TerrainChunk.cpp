#include "EngineCore/HighLevel/Terrain/TerrainChunk.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/GamePaths.h"

#include <algorithm>
#include <compare>

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionLightMapName = 18;
constexpr uint8_t kVersionColorHoldsSize = 30;
constexpr uint32_t kStoredAnchorSize = 12 + 9 + 4;
constexpr uint32_t kStoredEntrySize = 8;
constexpr float kLeastMoveNearChunk = 0.0001f;
constexpr float kLeastTurnCosine = 0.9f;

Vector3 Flat(const Vector3& v)
{
    return {v.x, 0, v.z};
}

} // namespace

TerrainChunk::TerrainChunk() = default;
TerrainChunk::~TerrainChunk() = default;
TerrainChunk::TerrainChunk(TerrainChunk&&) noexcept = default;
TerrainChunk& TerrainChunk::operator=(TerrainChunk&&) noexcept = default;

bool TerrainChunk::Save(File& file)
{
    Kernel::GetInstance().CallProgressCallback();
    file << flags << (object ? object->GetTransform().GetTranslation(Space::Global) : Vector3()) << box.min << box.max;
    geometry.Save(file);
    file << colorMapName << normalMapName << lightMapName;

    file << vegetation.GetCount();
    for (uint32_t k = 0; k < vegetation.GetCount(); ++k) {
        const Array<EntityAnchor, MemoryTag::Terrain>& anchors = vegetation.GetAt(k).anchors;
        file << vegetation.GetKeyAt(k) << anchors.GetCount();
        for (const EntityAnchor& anchor : anchors)
            file << anchor.position << anchor.orientation << anchor.color;
    }
    return true;
}

bool TerrainChunk::Load(File& file, uint8_t version)
{
    Vector3 translation;
    file >> flags >> translation >> box.min >> box.max;
    if (object)
        object->GetTransform().SetTranslation(translation, Space::Global);
    flags &= ~kRuntimeFlags;
    geometry.Load(file);
    file >> colorMapName >> normalMapName;
    if (version >= kVersionLightMapName)
        file >> lightMapName;
    // The streaming reads and downloads these files itself; one that lies outside the textures is no texture.
    for (String* name : {&colorMapName, &normalMapName, &lightMapName})
        if (!CheckNameStaysInFolder(name->View(), "Terrain texture"))
            *name = {};

    const uint32_t entryCount = file.ReadCount(kStoredEntrySize);
    for (uint32_t e = 0; e < entryCount && !file.HasOverrun(); ++e) {
        const auto key = file.Read<uint32_t>();
        // A repeated key, or one that finds no memory, is read all the same so that the records after it stay in step.
        VegetationInfos scratch;
        VegetationInfos* entry = !vegetation.Contains(key) && vegetation.AddEmpty(key) ? vegetation.Get(key) : &scratch;
        const uint32_t count = file.ReadCount(kStoredAnchorSize);
        if (entry != &scratch)
            entry->anchors.Reserve(count);
        for (uint32_t a = 0; a < count && !file.HasOverrun(); ++a) {
            EntityAnchor anchor;
            file >> anchor.position >> anchor.orientation;
            if (version >= kVersionColorHoldsSize) {
                file >> anchor.color;
            } else {
                const auto size = file.Read<uint8_t>();
                file >> anchor.color;
                anchor.color.SetA(size);
            }
            if (entry != &scratch)
                entry->anchors.Add(anchor);
        }
    }
    return true;
}

void TerrainChunk::SortEntityAnchors(const Vector3& camera, uint32_t entry)
{
    if (!object || entry >= vegetation.GetCount())
        return;
    VegetationInfos& infos = vegetation.GetAt(entry);
    const Vector3 position = object->GetTransform().GetTranslation(Space::Global);
    const Vector3 flat = Flat(camera);
    const Vector3 last = Flat(infos.lastSortPosition);
    const float reach = Flat(box.min).SqrDistTo(Flat(box.max));

    if (!camera.IsZero()) {
        const float moved = flat.SqrDistTo(last);
        // The chunk's height counts here, though not in the turn below.
        if (flat.SqrDistTo(position) < reach) {
            if (moved <= kLeastMoveNearChunk)
                return;
        } else {
            const Vector3 now = Vector3(camera.x - position.x, 0, camera.z - position.z).Normalized();
            const Vector3 before = Vector3(last.x - position.x, 0, last.z - position.z).Normalized();
            if (now.DotProduct(before) >= kLeastTurnCosine && moved <= reach)
                return;
        }
    }

    for (EntityAnchor& anchor : infos.anchors)
        anchor.sortKey = camera.SqrDistTo(position + anchor.position);
    std::sort(infos.anchors.begin(), infos.anchors.end(),
              [](const EntityAnchor& a, const EntityAnchor& b) { return std::strong_order(b.sortKey, a.sortKey) < 0; });
    infos.lastSortPosition = camera;
}

} // namespace Corvane::EngineCore
