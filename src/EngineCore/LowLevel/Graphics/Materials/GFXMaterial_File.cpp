#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {
namespace {

constexpr uint8_t kVersionSampling = 4;
constexpr uint8_t kVersionEffectMode = 6;
constexpr uint8_t kVersionModifiers = 7;
constexpr uint8_t kVersionEffectModeFromOne = 8;
constexpr uint8_t kVersionModifierMode = 9;
constexpr uint8_t kVersionModifierAnimations = 10;
constexpr uint8_t kVersionRenderPriority = 11;
constexpr uint8_t kVersionByteParameters = 12;
constexpr uint8_t kVersionDepthControl = 12;
constexpr uint8_t kVersionEffectFactors = 14;
constexpr uint8_t kVersionOpacityThreshold = 15;
constexpr uint8_t kVersionLastFactor = 16;
constexpr uint8_t kVersionSurfaceID = 17;
constexpr uint8_t kVersionFresnelColor = 18;
constexpr uint8_t kVersionIntensityOfEveryEffect = 19;
constexpr uint8_t kVersionSecondFlagWord = 20;
constexpr uint8_t kVersion = 20;

// The stored flags that are not among the material's switches. The second word is the high half.

struct MapBit {
    MaterialMap map;
    MapKind kind;
    uint64_t bit;
};

// Should a file set several bits for one map, the first of them in this list holds.
constexpr MapBit kMapBits[] = {
    {MaterialMap::Base, MapKind::RenderMap, 0x2000000},
    {MaterialMap::Base, MapKind::PixelMap, 0x2'00000000},
    {MaterialMap::Base, MapKind::TextureClip, 0x20000},
    {MaterialMap::Base, MapKind::Movie, 0x8000000},
    {MaterialMap::Base, MapKind::Texture, 0x1},
    {MaterialMap::Effect, MapKind::RenderMap, 0x4000000},
    {MaterialMap::Effect, MapKind::PixelMap, 0x8'00000000},
    {MaterialMap::Effect, MapKind::TextureClip, 0x40000},
    {MaterialMap::Effect, MapKind::Movie, 0x4'00000000},
    {MaterialMap::Effect, MapKind::Texture, 0x2},
    {MaterialMap::Normal, MapKind::TextureClip, 0x100000},
    {MaterialMap::Normal, MapKind::Texture, 0x4},
    {MaterialMap::Specular, MapKind::TextureClip, 0x200000},
    {MaterialMap::Specular, MapKind::Texture, 0x8},
};

constexpr uint64_t kBaseModifierBit = 0x100;
constexpr uint64_t kEffectModifierBit = 0x200;
constexpr int kAlphaModeShift = 28;
constexpr uint64_t kAlphaModeBits = uint64_t{3} << kAlphaModeShift;

constexpr uint64_t kSwitchBits = [] {
    uint64_t others = kBaseModifierBit | kEffectModifierBit | kAlphaModeBits;
    for (const MapBit& entry : kMapBits)
        others |= entry.bit;
    return ~others;
}();

constexpr const char* kMapKindNames[] = {"", "texture", "texture clip", "render map", "movie", "pixel map"};

MapKind GetStoredKind(MaterialMap map, uint64_t storedFlags)
{
    for (const MapBit& entry : kMapBits) {
        if (entry.map == map && storedFlags & entry.bit)
            return entry.kind;
    }
    return MapKind::None;
}

// Only fragment programs use normal and specular maps, but the editor must keep them to save them again.
bool IsWorthLoading(MaterialMap map)
{
    if (map == MaterialMap::Base || map == MaterialMap::Effect || !FileContext::Get().IsPlayerMode())
        return true;
    const GFXDevice* device = GFXContext::Get().device;
    return device && device->GetCapabilities().fragmentProgramsAvailable;
}

MapSlot ReadMap(File& file, MaterialMap map, MapKind kind)
{
    if (kind == MapKind::None)
        return {};
    const auto name = file.Read<String>();
    if (file.HasOverrun() || !IsWorthLoading(map))
        return {};

    MapSlot source = Resource::GetFactory().GetReferencedResource(*GetResourceType(kind), name);
    if (!source)
        Log::WarningF(LogCategory::LoadSave, "Could not load %s : '%s'", kMapKindNames[size_t(kind)], name.CStr());
    return source;
}

// Red comes first here, unlike the colours of every other file.
void TransferColor(File& file, GFXColor& color)
{
    std::array<uint8_t, 4> bytes{color.GetR(), color.GetG(), color.GetB(), color.GetA()};
    file.Transfer(bytes);
    color = GFXColor::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
}

void TransferModifier(File& file, uint8_t version, TextureMappingModifier& modifier)
{
    if (version >= kVersionModifierMode)
        file.Transfer(modifier.mode);
    if (version >= kVersionModifierAnimations)
        file.Transfer(modifier.animations);
    file.Transfer(modifier.offsetU, modifier.offsetV, modifier.scaleU, modifier.scaleV, modifier.reserved);
}

uint8_t ReadFractionAsByte(File& file)
{
    return Saturate<uint8_t>(file.Read<float>() * 255.0f);
}

} // namespace

// Everything before the names of the maps. Only the newest version is ever written.
void GFXMaterial::TransferParameters(File& file, uint8_t version, uint64_t& storedFlags)
{
    if (version >= kVersionEffectModeFromOne) {
        file.Transfer(m_effectMode);
    } else if (version >= kVersionEffectMode) {
        m_effectMode = EffectMode(file.Read<uint8_t>() + 1);
    } else {
        file.Skip(sizeof(uint32_t));
        m_effectMode = EffectMode::Base;
    }

    if (version >= kVersionEffectFactors)
        file.Transfer(m_effectIntensity, m_extraFactors[0], m_extraFactors[1], m_extraFactors[2]);
    if (version < kVersionIntensityOfEveryEffect && m_effectMode != EffectMode::Distortion)
        m_effectIntensity = 1.0f;

    auto firstWord = uint32_t(storedFlags);
    auto secondWord = uint32_t(storedFlags >> 32);
    file.Transfer(firstWord);
    if (version >= kVersionSecondFlagWord)
        file.Transfer(secondWord);
    storedFlags = uint64_t{secondWord} << 32 | firstWord;

    for (GFXColor* color : {&m_emissive, &m_ambient, &m_diffuse, &m_specular})
        TransferColor(file, *color);

    if (version >= kVersionByteParameters) {
        file.Transfer(m_specularPower, m_opacity);
    } else {
        m_specularPower = ReadFractionAsByte(file);
        m_opacity = ReadFractionAsByte(file);
    }

    if (version >= kVersionRenderPriority)
        file.Transfer(m_renderPriority);
    if (version >= kVersionDepthControl)
        file.Transfer(m_depthBias);
    if (version >= kVersionOpacityThreshold)
        file.Transfer(m_opacityThreshold);
    if (version >= kVersionSurfaceID)
        file.Transfer(m_surfaceID);
    if (version >= kVersionLastFactor)
        file.Transfer(m_extraFactors[3]);
    if (version >= kVersionSampling)
        file.Transfer(m_addressing, m_filtering);
}

bool GFXMaterial::Load()
{
    File file;
    uint8_t version = 0;
    if (!OpenForLoad(file, version, kVersion))
        return false;

    uint64_t storedFlags = m_switches.GetBits();
    TransferParameters(file, version, storedFlags);
    m_switches = Flags<MaterialFlag>::FromBits(storedFlags & kSwitchBits);
    m_alphaMode = AlphaMode((storedFlags & kAlphaModeBits) >> kAlphaModeShift);
    if (version < kVersionDepthControl)
        SetLightingEnabled(true);

    for (size_t index = 0; index < m_maps.size(); ++index)
        m_maps[index] = ReadMap(file, MaterialMap(index), GetStoredKind(MaterialMap(index), storedFlags));

    const auto readModifier = [&](OptionalModifier& modifier, uint64_t bit) {
        modifier.reset();
        if (version >= kVersionModifiers && storedFlags & bit)
            TransferModifier(file, version, modifier.emplace());
    };
    readModifier(m_baseModifier, kBaseModifierBit);
    readModifier(m_effectModifier, kEffectModifierBit);

    if (version >= kVersionFresnelColor)
        TransferColor(file, m_fresnel);
    return FinishLoad(file);
}

bool GFXMaterial::Save()
{
    File file;
    if (!OpenForSave(file, kVersion))
        return false;

    uint64_t storedFlags = m_switches.GetBits() | (uint64_t(m_alphaMode) << kAlphaModeShift & kAlphaModeBits) |
                           (m_baseModifier ? kBaseModifierBit : 0) | (m_effectModifier ? kEffectModifierBit : 0);
    for (const MapBit& entry : kMapBits) {
        if (GetMap(entry.map).GetKind() == entry.kind)
            storedFlags |= entry.bit;
    }
    TransferParameters(file, kVersion, storedFlags);

    for (const MapSlot& map : m_maps) {
        if (map)
            file << map.GetResource()->GetNameForSave();
    }
    if (m_baseModifier)
        TransferModifier(file, kVersion, *m_baseModifier);
    if (m_effectModifier)
        TransferModifier(file, kVersion, *m_effectModifier);
    TransferColor(file, m_fresnel);
    return FinishSave(file);
}

} // namespace Corvane::EngineCore
