#include "EngineCore/HighLevel/Scene/SceneEnvironment.h"

#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionAmbient = 2;
constexpr uint8_t kVersionBackground = 3;
constexpr uint8_t kVersionShadowAmbient = 4;
constexpr uint8_t kVersionQuality = 10;
constexpr uint8_t kVersionBackgroundTexture = 11;
constexpr uint8_t kVersionBloom = 13;
constexpr uint8_t kVersionShadowCasterSize = 14;
constexpr uint8_t kVersionBloomColoring = 15;
constexpr uint8_t kVersionColorFilters = 17;
constexpr uint8_t kVersionSkyBox = 19;
constexpr uint8_t kVersionMonochrome = 20;
constexpr uint8_t kVersionHeightFog = 21;
constexpr uint8_t kVersionBackgroundMapping = 23;
constexpr uint8_t kVersionBloomMotionBlur = 25;
constexpr uint8_t kVersionLightingSizes = 26;
constexpr uint8_t kVersionNormalMappingFade = 27;
constexpr uint8_t kVersionShadowDistances = 28;
constexpr uint8_t kVersionReservedEffects = 29;
constexpr uint8_t kVersionContrast = 32;
constexpr uint8_t kVersionShadowOption = 34;

using enum SkyBoxFace;
constexpr SkyBoxFace kFacesInFile[] = {Left, Bottom, Front, Right, Top, Back};
constexpr SkyBoxFace kFacesInSearch[] = {Left, Right, Bottom, Top, Front, Back};

void TransferTexture(File& file, Ref<GFXTexture>& texture, const char* warningWhenMissing)
{
    String name = texture ? texture->GetNameForSave() : String();
    file.Transfer(name);
    if (!file.IsReadOnly() || name.IsEmpty())
        return;
    texture = Resource::GetFactory().GetReferencedResource<GFXTexture>(name);
    if (!texture)
        Log::Warning(LogCategory::LoadSave, warningWhenMissing);
}

void TransferQuality(File& file, uint8_t version, SceneEnvironment::Quality& quality)
{
    file.Transfer(quality.reserved[2], quality.reserved[1]);
    if (version >= kVersionShadowCasterSize)
        file.Transfer(quality.shadowCasterMinScreenSize, quality.reserved[0]);
    if (version >= kVersionLightingSizes) {
        file.Transfer(quality.perPixelLightingMinScreenSize, quality.specularLighting.minScreenSize,
                      quality.specularLighting.fadeScreenSize, quality.normalMapping.minScreenSize);
    }
    if (version >= kVersionNormalMappingFade)
        file.Transfer(quality.normalMapping.fadeScreenSize);
    if (version >= kVersionShadowDistances)
        file.Transfer(quality.dynamicShadowsFadeDistance, quality.dynamicShadowsMaxDistance);
}

void TransferFog(File& file, uint8_t version, SceneEnvironment::Fog& fog)
{
    file.Transfer(fog.density, fog.color);
    if (version >= kVersionHeightFog)
        file.Transfer(fog.options, fog.height);
}

void TransferFilter(File& file, SceneEnvironment::ColorFilter& filter)
{
    file.Transfer(filter.factor, filter.red, filter.green, filter.blue);
}

void TransferBloom(File& file, uint8_t version, SceneEnvironment::Bloom& bloom)
{
    file.Transfer(bloom.intensity, bloom.threshold, bloom.level);
    if (version >= kVersionBloomColoring)
        file.Transfer(bloom.coloring);
    if (version >= kVersionBloomMotionBlur)
        file.Transfer(bloom.motionBlurFactor);
    bloom.motionBlurFactor = Math::Clamp01(bloom.motionBlurFactor);
}

void TransferBackground(File& file, uint8_t version, SceneEnvironment& environment)
{
    file.Transfer(environment.background.color);
    if (version >= kVersionBackgroundTexture)
        TransferTexture(file, environment.backgroundTexture, "Could not load texture");
    if (version >= kVersionBackgroundMapping)
        file.Transfer(environment.background.uvOffset, environment.background.uvScale);
}

void TransferSkyBox(File& file, SceneEnvironment& environment)
{
    file.Transfer(environment.skyBoxColor);
    for (const SkyBoxFace face : kFacesInFile)
        TransferTexture(file, environment.skyBoxFaces[ToUnderlying(face)], "Could not load skybox texture");
}

} // namespace

float SceneEnvironment::ScreenSizeRamp::GetFactor(float screenSize) const
{
    if (screenSize > fadeScreenSize)
        return 1.0f;
    if (screenSize < minScreenSize)
        return 0.0f;
    return (screenSize - minScreenSize) * Math::InvIfNotNull(fadeScreenSize - minScreenSize);
}

SceneEnvironment::SceneEnvironment() = default;

SceneEnvironment::~SceneEnvironment() = default;

void SceneEnvironment::Reset()
{
    constexpr GFXColor kGray{0x808080FF};

    fog = {.color = kGray};
    ambientColor = kGray;
    shadowAmbientColor = kGray;
    shadowOption = 0;

    background.color = GFXColor(0x8C808CFF);
    backgroundTexture = nullptr;
    skyBoxColor = kDefaultSkyBoxColor;
    std::ranges::fill(skyBoxFaces, nullptr);

    bloom = {};
    colorLevels = kDefaultColorLevels;
    colorSaturation = kDefaultColorSaturation;
    monochrome = kDefaultMonochrome;
    quality = {};
}

void SceneEnvironment::TransferSections(File& file, uint8_t version)
{
    const auto sectionSince = [&](uint8_t firstVersion, auto body) {
        if (version >= firstVersion)
            TransferSection(file, body);
    };

    sectionSince(kVersionQuality, [&] { TransferQuality(file, version, quality); });
    TransferSection(file, [&] { TransferFog(file, version, fog); });
    sectionSince(kVersionColorFilters, [&] { TransferFilter(file, colorLevels); });
    sectionSince(kVersionColorFilters, [&] { TransferFilter(file, colorSaturation); });
    sectionSince(kVersionContrast, [&] { file.Transfer(colorContrast, Spare<float>{1.0f}, Spare<float>{1.0f}); });
    sectionSince(kVersionBloom, [&] { TransferBloom(file, version, bloom); });
    sectionSince(kVersionMonochrome, [&] { TransferFilter(file, monochrome); });
    for (ReservedEffect& effect : reservedEffects)
        sectionSince(kVersionReservedEffects, [&] { file.Transfer(effect); });
    sectionSince(kVersionAmbient, [&] { file.Transfer(ambientColor); });
    sectionSince(kVersionBackground, [&] { TransferBackground(file, version, *this); });
    sectionSince(kVersionSkyBox, [&] { TransferSkyBox(file, *this); });
}

void SceneEnvironment::TransferShadowSection(File& file, uint8_t version)
{
    if (version < kVersionShadowAmbient)
        return;
    TransferSection(file, [&] {
        file.Transfer(shadowAmbientColor);
        if (version >= kVersionShadowOption)
            file.Transfer(shadowOption);
    });
}

bool SceneEnvironment::SearchReferencedResources(ResourceSearch& search) const
{
    bool added = search.Add(backgroundTexture);
    for (const SkyBoxFace face : kFacesInSearch)
        added |= search.Add(skyBoxFaces[ToUnderlying(face)]);
    return added;
}

} // namespace Corvane::EngineCore
