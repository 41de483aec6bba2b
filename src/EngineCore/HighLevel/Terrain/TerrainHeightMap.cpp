#include "EngineCore/HighLevel/Terrain/TerrainHeightMap.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

void TerrainHeightMap::Header::Fields(auto& self, File& file)
{
    file.Transfer(self.values, self.bytes);
}

Ref<Resource> TerrainHeightMap::Create()
{
    Ref<TerrainHeightMap> map = MakeRef<TerrainHeightMap>();
    if (!map)
        Log::Error(LogCategory::None, "Not enougth memory to allocate height map.");
    return map;
}

TerrainHeightMap::TerrainHeightMap() : Resource(kType)
{
    SetSavable(true);
}

bool TerrainHeightMap::Load()
{
    File file;
    uint8_t version;
    if (!OpenForLoad(file, version, kFileVersion))
        return false;
    if (version != kFileVersion) {
        file.Close();
        return false;
    }

    Header header;
    Array<float, MemoryTag::Terrain> heights;
    file >> header;
    const uint32_t count = file.ReadCount(sizeof(float));
    if (heights.AddEmpty(count) == kNoIndex)
        return false;
    file.ReadBuffer(heights.GetData(), sizeof(float), count);
    if (!FinishLoad(file))
        return false;
    m_header = header;
    m_heights = std::move(heights);
    return true;
}

bool TerrainHeightMap::Reload()
{
    m_heights.RemoveAll();
    return Load();
}

bool TerrainHeightMap::Save()
{
    File file;
    if (!OpenForSave(file, kFileVersion))
        return false;
    file << m_header << m_heights.GetCount();
    file.WriteBuffer(m_heights.GetData(), sizeof(float), m_heights.GetCount());
    return FinishSave(file);
}

} // namespace Corvane::EngineCore
