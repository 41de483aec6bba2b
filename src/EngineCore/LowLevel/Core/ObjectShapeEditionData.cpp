#include "EngineCore/LowLevel/Core/ObjectShapeEditionData.h"

#include "EngineCore/LowLevel/Core/Files/File.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionLevels = 2;
constexpr uint8_t kVersionSettings = 3;

} // namespace

bool ObjectShapeEditionData::Copy(const ObjectShapeEditionData& other)
{
    *this = other;
    return levels.GetCount() == other.levels.GetCount();
}

bool ObjectShapeEditionData::Load(File& file)
{
    const auto version = file.Read<uint8_t>();
    if (version >= kVersionLevels) {
        for (uint32_t left = file.ReadCount<uint8_t>(sizeof(LODInfo)); left > 0; --left)
            levels.Add(file.Read<LODInfo>());
    }
    if (version >= kVersionSettings)
        file >> wideSetting >> narrowSettings;
    return !file.HasOverrun();
}

bool ObjectShapeEditionData::Save(File& file) const
{
    const auto count = static_cast<uint8_t>(std::min<uint32_t>(levels.GetCount(), UINT8_MAX));
    file << kVersionSettings << count;
    for (const LODInfo& level : std::span(levels).first(count))
        file << level;
    file << wideSetting << narrowSettings;
    return true;
}

} // namespace Corvane::EngineCore
