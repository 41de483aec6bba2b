#include "EngineCore/LowLevel/Graphics/GFXDevice/DeviceResources.h"

#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {
namespace {

constexpr uint16_t kWhiteTextureSide = 8;
constexpr uint16_t kAttenuationMapSide = 32;

template <typename T>
Ref<T> CreateTemporary()
{
    ResourceFactory* factory = FileContext::Get().resourceFactory;
    return factory ? factory->CreateTemporaryResource<T>() : nullptr;
}

// Opaque white without pixels.
Ref<GFXTexture> CreateSquareTexture(uint16_t side, std::span<const uint8_t> rgba = {})
{
    Ref<GFXTexture> texture = CreateTemporary<GFXTexture>();
    return texture && texture->CreateColor(side, side, GFXTextureUsage::Static, rgba) ? texture : nullptr;
}

Ref<GFXTexture> CreateAttenuationMap(uint8_t brightness)
{
    constexpr size_t kRowSize = kAttenuationMapSide * 4;
    std::array<uint8_t, kAttenuationMapSide * kRowSize> rgba{};
    for (size_t i = kRowSize; i < rgba.size() - kRowSize; ++i)
        rgba[i] = i % 4 == 3 ? 255 : brightness;
    return CreateSquareTexture(kAttenuationMapSide, rgba);
}

Ref<GFXVertexBuffer> CreateUnitSquare(GFXVertexFormat format)
{
    static constexpr Vector2 kCorners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    Ref<GFXVertexBuffer> square = GFXVertexBuffer::Create(format, BufferUsage::Static, std::size(kCorners));
    if (!square)
        return nullptr;

    const BufferLock lock(*square, LockMode::Write);
    if (!lock)
        return nullptr;
    for (uint32_t i = 0; i < std::size(kCorners); ++i) {
        square->SetPosition(i, kCorners[i].x, kCorners[i].y, 0);
        square->SetTexCoord(i, 0, kCorners[i]);
    }
    return square;
}

// The two modifiers only switch coordinate generation on: each projector brings its own matrices.
Ref<GFXMaterial> CreateProjectorMaterial()
{
    Ref<GFXMaterial> material = CreateTemporary<GFXMaterial>();
    if (!material)
        return nullptr;

    material->SetEmissiveColor(GFXColor(0x7F7F7FFF));
    material->SetAmbientColor({});
    material->SetDiffuseColor({});
    material->SetSpecularColor({});
    material->Set(MaterialFlag::DepthWrite, false);
    material->SetEffectMode(EffectMode::Modulate);
    material->SetTextureAddressingMode(TextureAddressing::Clamp);
    material->SetTextureFilteringMode(TextureFiltering::Linear);
    material->CreateBaseMapTextureMappingModifier().mode = TextureMappingModifier::Mode::ScreenProjection;
    material->CreateEffectMapTextureMappingModifier().mode = TextureMappingModifier::Mode::WorldPlanarXZ;
    return material;
}

} // namespace

DeviceResources::DeviceResources(const GFXDeviceCapabilities& capabilities)
    : m_capabilities(capabilities),
      m_rings{{
          {VertexRingKind::Overlay, capabilities},
          {VertexRingKind::Skinning, capabilities},
          {VertexRingKind::Particles, capabilities},
          {VertexRingKind::Trails, capabilities},
          {VertexRingKind::Vegetation, capabilities},
          {VertexRingKind::Curves, capabilities},
      }}
{}

DeviceResources::~DeviceResources() = default;

bool DeviceResources::CreateDefaultResources()
{
    m_whiteTexture = CreateSquareTexture(kWhiteTextureSide);
    m_defaultMaterial = CreateTemporary<GFXMaterial>();
    m_overlayQuad =
        CreateUnitSquare(m_capabilities.fixedPointVertexFormats ? GFXVertexFormat::TP : GFXVertexFormat::PT);
    return m_whiteTexture && m_defaultMaterial && m_overlayQuad;
}

void DeviceResources::EnsureProjectorResources()
{
    if (m_projectorMaterial)
        return;
    m_attenuationMap = CreateAttenuationMap(255);
    m_attenuationMap2 = CreateAttenuationMap(127);
    m_projectorMaterial = CreateProjectorMaterial();
}

void DeviceResources::ReleaseAll()
{
    m_whiteTexture = nullptr;
    m_defaultMaterial = nullptr;
    m_projectorMaterial = nullptr;
    m_attenuationMap = nullptr;
    m_attenuationMap2 = nullptr;
    m_overlayQuad = nullptr;
    for (VertexRing& ring : m_rings)
        ring.Release();
}

} // namespace Corvane::EngineCore
