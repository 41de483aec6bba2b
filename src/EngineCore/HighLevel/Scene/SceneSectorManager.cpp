// Looking sectors up, and their section of the scene file.
#include "EngineCore/HighLevel/Scene/SceneSectorManager.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/LowLevel/Core/Files/File.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionFlags = 30;
constexpr uint8_t kVersionBoundingBox = 35;
constexpr uint32_t kSmallestStoredSector = 45;

} // namespace

bool SceneSectorManager::HasUsableTree() const
{
    if (m_sectors.IsEmpty())
        return false;
    const Vector3 size = m_sectors[0].box.GetSize();
    return size.x != 0.0f && size.y != 0.0f && size.z != 0.0f;
}

template <class Test>
int32_t SceneSectorManager::Descend(Test holds) const
{
    if (m_sectors.IsEmpty() || !holds(m_sectors[0].box))
        return kNoSector;
    int32_t index = 0;
    while (!m_sectors[index].IsLeaf()) {
        const Sector& sector = m_sectors[index];
        if (holds(m_sectors[sector.firstChild].box))
            index = sector.firstChild;
        else if (holds(m_sectors[sector.secondChild].box))
            index = sector.secondChild;
        else
            break;
    }
    return index;
}

int32_t SceneSectorManager::GetSectorAt(const Vector3& point) const
{
    return Descend([&](const Box& box) { return box.IsInside(point); });
}

void SceneSectorManager::PlaceObject(Object& object, const Box* box) const
{
    const Box& bounds = box ? *box : object.GetBoundingBox();
    object.SetSector(Descend([&](const Box& sector) { return Encloses(sector, bounds); }));
}

bool SceneSectorManager::AreSectorsMutuallyVisible(int32_t a, int32_t b) const
{
    return !Exists(a) || !Exists(b) || m_sectors[a].pvs.IsSectorVisible(b);
}

bool SceneSectorManager::AreSectorsInSameBranch(int32_t a, int32_t b) const
{
    return !Exists(a) || !Exists(b) || IsAncestorOrSelf(b, a) || IsAncestorOrSelf(a, b);
}

bool SceneSectorManager::IsAncestorOrSelf(int32_t ancestor, int32_t sector) const
{
    while (sector != ancestor && sector != kNoSector)
        sector = m_sectors[sector].parent;
    return sector == ancestor;
}

void SceneSectorManager::Clear()
{
    m_sectors.RemoveAll(true);
    m_leafCount = 0;
    m_settings.flags.Clear(Flag::ClearedWithSectors);
}

bool SceneSectorManager::Load(File& file, uint8_t version)
{
    if (version >= kVersionFlags)
        file >> m_settings.flags;
    file >> m_settings.maxDepth >> m_settings.contentLimit >> m_settings.minSize;
    if (version >= kVersionBoundingBox)
        file >> m_settings.reserved >> Spare<uint16_t>() >> m_boundingBox.min >> m_boundingBox.max;

    m_leafCount = 0;
    const uint32_t count = file.ReadCount(kSmallestStoredSector);
    if (count == 0)
        return !file.HasOverrun();

    m_sectors.RemoveAll();
    if (!m_sectors.Resize(count))
        return false;
    for (Sector& sector : m_sectors)
        LoadSector(file, sector);
    if (file.HasOverrun() || !FormsTree())
        m_sectors.RemoveAll(true);
    m_leafCount = uint32_t(std::ranges::count_if(m_sectors, &Sector::IsLeaf));
    return !file.HasOverrun();
}

void SceneSectorManager::LoadSector(File& file, Sector& sector)
{
    file >> sector.parent >> sector.firstChild >> sector.secondChild >> sector.splitAxis >> sector.splitCoordinate;
    const std::span<const uint8_t> visible = file.ReadBytes(file.Read<uint32_t>());
    const uint32_t count = m_sectors.GetCount();
    if (visible.size() == SceneSectorPVS::GetByteCount(count) && sector.pvs.Allocate(count))
        std::ranges::copy(visible, sector.pvs.GetBytes().begin());
    file >> sector.box.min >> sector.box.max;
}

// When children and parents agree, a walk from the root meets no sector twice. It is a tree if it meets them all.
bool SceneSectorManager::FormsTree() const
{
    if (m_sectors[0].parent != kNoSector)
        return false;
    uint32_t metCount = 0;
    for (Array<int32_t> pending = {0}; !pending.IsEmpty(); ++metCount) {
        const int32_t index = pending.GetLast();
        pending.RemoveLast();
        const Sector& sector = m_sectors[index];
        if (sector.firstChild == sector.secondChild) {
            if (!sector.IsLeaf())
                return false;
            continue;
        }
        for (const int32_t child : {sector.firstChild, sector.secondChild}) {
            if (!Exists(child) || m_sectors[child].parent != index)
                return false;
            pending.Add(child);
        }
    }
    return metCount == m_sectors.GetCount();
}

bool SceneSectorManager::Save(File& file) const
{
    file << m_settings.flags << m_settings.maxDepth << m_settings.contentLimit << m_settings.minSize;
    file << m_settings.reserved << Spare<uint16_t>{1} << m_boundingBox.min << m_boundingBox.max;
    file << m_sectors.GetCount();
    for (const Sector& sector : m_sectors) {
        file << sector.parent << sector.firstChild << sector.secondChild << sector.splitAxis << sector.splitCoordinate;
        const std::span<const uint8_t> visible = sector.pvs.GetBytes();
        file << uint32_t(visible.size());
        file.WriteBuffer(visible.data(), 1, uint32_t(visible.size()));
        file << sector.box.min << sector.box.max;
    }
    return true;
}

} // namespace Corvane::EngineCore
