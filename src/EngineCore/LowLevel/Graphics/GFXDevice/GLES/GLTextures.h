// The live GL textures, and the texture units that they are bound to. Every bind goes through here, so that what
// is remembered of the units stays true. Owned by the back end; the textures that are left go with it.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXBackend.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/Sent.h"

namespace Corvane::EngineCore {

class GLTextures {
public:
    explicit GLTextures(const GFXDeviceCapabilities& capabilities) : m_capabilities(capabilities) {}
    ~GLTextures();

    // Without it PVRTC levels are decoded as they are uploaded.
    void SetNativePVRTC(bool native) { m_nativePVRTC = native; }

    GLuint Create(const TextureDescription& description);
    bool Update(GLuint name, int level, const PixelRectangle& region, std::span<const uint8_t> pixels,
                GFXPixelFormat format);
    bool CopyFromFramebuffer(GLuint name, SurfaceSize surface);
    void Destroy(GLuint name);

    // For a draw. The sampler is a property of the texture: of two units that share one, the later decides.
    void Bind(uint32_t unit, GLuint name, const Sampler& sampler)
    {
        if (!m_units[unit].Is({name, sampler}))
            Rebind(unit, {name, sampler});
    }

    void Activate(uint32_t unit);
    void ForgetBindings();

private:
    struct Texture {
        GFXPixelFormat format = GFXPixelFormat::None;
        uint16_t width = 0;
        uint16_t height = 0;
        uint8_t levelCount = 0;
        bool hasFullMipChain = false; // GL samples black through a mip filter without one
        Sampler sampler;
    };

    struct Binding {
        GLuint name = 0;
        Sampler sampler;

        bool operator==(const Binding&) const = default;
    };

    uint8_t CountLevelsToUpload(const TextureDescription& description) const;
    bool UploadLevels(const TextureDescription& description, uint8_t levelCount) const;
    void BindForEditing(GLuint name);
    void Rebind(uint32_t unit, const Binding& binding);
    void SendSampler(GLuint name, Texture& texture, Sampler sampler);

    const GFXDeviceCapabilities& m_capabilities;
    bool m_nativePVRTC = false;
    IntegerHashTable<Texture> m_textures;
    Sent<uint32_t> m_activeUnit;
    std::array<Sent<GLuint>, GFXDeviceContext::kStageCount> m_boundNames;
    std::array<Sent<Binding>, GFXDeviceContext::kStageCount> m_units; // known only while the sampler holds as well
};

} // namespace Corvane::EngineCore
