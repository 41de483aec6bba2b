// The level-of-detail settings that the editor keeps for a shape object, inside the object's edition record.
// The runtime carries the values from load to save and does not interpret them.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"

#include <array>

namespace Corvane::EngineCore {

class File;

struct ObjectShapeEditionData {
    using LODInfo = std::array<uint8_t, 2>;

    Array<LODInfo> levels;
    uint32_t wideSetting = 0;
    std::array<uint16_t, 2> narrowSettings = {};

    bool Copy(const ObjectShapeEditionData& other);
    // Adds the stored levels to those that are there. False for a record that is cut short.
    [[nodiscard]] bool Load(File& file);
    // A record holds 255 levels; further ones are left out.
    [[nodiscard]] bool Save(File& file) const;
};

} // namespace Corvane::EngineCore
