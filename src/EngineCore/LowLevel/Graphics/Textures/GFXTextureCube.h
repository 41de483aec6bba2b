// A cube texture resource. Its file holds only the header and nothing draws with it; it exists so that packs
// that contain one load and save like any other. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Resource/Resource.h"

namespace Corvane::EngineCore {

class GFXTextureCube final : public Resource {
public:
    static constexpr Type kType = Type::TextureCube;

    // The factory's creator.
    static Ref<Resource> Create();
    GFXTextureCube();

    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Reload() override { return Load(); }
    [[nodiscard]] bool Save() override;
};

} // namespace Corvane::EngineCore
