// An animated texture: frames played over a fixed duration, again and again. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

namespace Corvane::EngineCore {

class GFXTextureClip final : public Resource {
public:
    static constexpr Type kType = Type::TextureClip;

    // The factory's creator.
    static Ref<Resource> Create();
    GFXTextureClip();

    // Null only when the clip has no frames.
    GFXTexture* GetFrameAtTime(float time) const;
    uint32_t GetFrameCount() const { return m_frames.GetCount(); }
    float GetDuration() const { return m_duration; }

    bool AddFrame(GFXTexture* texture);
    void RemoveFrame(uint32_t index);
    void RemoveAllFrames();

    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Reload() override;
    [[nodiscard]] bool Save() override;
    bool GetReferencedResources(ResourceSearch& search) const override;

private:
    Array<Ref<GFXTexture>> m_frames;
    float m_duration = 1.0f;
};

} // namespace Corvane::EngineCore
