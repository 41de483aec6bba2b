// A height field as a flat list of floats, kept with a small header that nothing reads. Counted and shared through the
// resource factory; terrain geometry modifiers refer to it. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Resource/Resource.h"

#include <array>

namespace Corvane::EngineCore {

class TerrainHeightMap final : public Resource {
public:
    static constexpr Type kType = Type::HeightMap;
    static constexpr uint8_t kFileVersion = 0;

    static Ref<Resource> Create();
    TerrainHeightMap();

    std::span<const float> GetHeights() const { return m_heights; }

    // A file of another version, or a cut one, changes nothing.
    bool Load() override;
    bool Reload() override;
    bool Save() override;

private:
    struct Header {
        std::array<uint16_t, 3> values{0, 0, 1};
        std::array<uint8_t, 2> bytes{};

        static void Fields(auto& self, File& file);
    };

    Header m_header;
    Array<float, MemoryTag::Terrain> m_heights;
};

} // namespace Corvane::EngineCore
