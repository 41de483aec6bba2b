// What the descriptions of particle systems and of trails share: one optional texture. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Resource/Resource.h"

namespace Corvane::EngineCore {

class GFXTexture;

class GFXEffectResource : public Resource {
public:
    GFXTexture* GetTexture() const { return m_texture; }
    virtual void SetTexture(GFXTexture* texture);

    [[nodiscard]] bool Reload() override;
    bool GetReferencedResources(ResourceSearch& search) const override;

protected:
    explicit GFXEffectResource(Type type);
    ~GFXEffectResource() override;

    // Reads or writes the texture's name. An effect whose texture is missing still loads.
    void TransferTexture(File& file);

private:
    Ref<GFXTexture> m_texture;
};

} // namespace Corvane::EngineCore
