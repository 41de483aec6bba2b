#include "EngineCore/HighLevel/Scene/SceneLightmapManager.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

using Format = SceneLightmapManager::Format;

constexpr uint8_t kVersionCompressed = 2;
constexpr uint8_t kVersion = 2;
constexpr uint32_t kSmallestStoredEntry = 13;

size_t GetTexelSize(Format format)
{
    return format == Format::RGB ? 3 : format == Format::RGB565 ? 2 : 1;
}

std::optional<Image> ConvertRGB565ToRGB(uint16_t width, uint16_t height, std::span<const uint8_t> texels)
{
    std::optional<Image> image = Image::Allocate(width, height, GFXPixelFormat::RGB);
    if (!image)
        return image;
    uint8_t* out = image->pixels.GetData();
    for (size_t i = 0; i < texels.size(); i += 2) {
        GFXColor color;
        color.SetR5G6B5(uint16_t(texels[i] | texels[i + 1] << 8));
        *out++ = color.GetR();
        *out++ = color.GetG();
        *out++ = color.GetB();
    }
    return image;
}

bool UploadRGB(GFXTexture& texture, ImageView image)
{
    const GFXDevice* device = Kernel::GetInstance().GetGFXDevice();
    if (!device || !device->IsInitialized() || !image.IsComplete())
        return false;
    const uint32_t limit = device->GetCapabilities().maxTextureSize;
    std::optional<Image> reduced;
    if (image.width > limit || image.height > limit) {
        reduced = ImageUtils::Resize(image, std::min(image.width, limit), std::min(image.height, limit));
        if (!reduced)
            return false;
        image = *reduced;
    }
    return texture.CreateColorRGB(uint16_t(image.width), uint16_t(image.height), GFXTextureUsage::Static, image.pixels);
}

bool Upload(const SceneLightmapManager::Lightmap& lightmap, std::span<const uint8_t> texels)
{
    if (lightmap.format == Format::RGB)
        return UploadRGB(*lightmap.texture, {lightmap.width, lightmap.height, GFXPixelFormat::RGB, texels});
    if (lightmap.format != Format::RGB565)
        return false;
    const std::optional<Image> image = ConvertRGB565ToRGB(lightmap.width, lightmap.height, texels);
    return image && UploadRGB(*lightmap.texture, *image);
}

bool HasLightMapCoordinates(const GFXMeshInstance& instance)
{
    for (uint32_t subset = 0; subset < instance.GetMesh()->GetSubsetCount(); ++subset) {
        if (instance.GetLightMapVB(subset))
            return true;
    }
    return false;
}

} // namespace

GFXMeshInstance* SceneLightmapManager::FindMeshInstance(uint32_t objectID) const
{
    const Object* object = m_scene ? m_scene->FindObject(objectID) : nullptr;
    const auto* shape = object ? object->GetAttributes<ObjectShapeAttributes>() : nullptr;
    return shape && shape->GetMesh() ? shape->GetMeshInstance() : nullptr;
}

bool SceneLightmapManager::SetLightmap(uint32_t objectID, Format format, uint16_t width, uint16_t height,
                                       std::span<const uint8_t> texels)
{
    const size_t size = GetTexelSize(format) * width * height;
    if (texels.size() < size)
        return false;
    texels = texels.first(size);

    RemoveLightmap(objectID);
    GFXMeshInstance* instance = FindMeshInstance(objectID);
    if (!instance || !m_lightmaps.Add(objectID, {format, width, height}))
        return false;

    Lightmap& lightmap = *m_lightmaps.Get(objectID);
    lightmap.texture = Resource::GetFactory().CreateTemporaryResource<GFXTexture>();
    if (lightmap.texture && Upload(lightmap, texels))
        instance->SetLightMapTexture(lightmap.texture);
    if (!Kernel::GetInstance().IsPlayerMode())
        lightmap.pixels.Append(texels);
    return true;
}

void SceneLightmapManager::RemoveLightmap(uint32_t objectID)
{
    m_lightmaps.Remove(objectID);
}

void SceneLightmapManager::RemoveAllLightmaps()
{
    m_lightmaps.RemoveAll(true);
}

void SceneLightmapManager::PruneLightmaps()
{
    m_lightmaps.RemoveIf([this](uint32_t objectID, const Lightmap&) {
        const GFXMeshInstance* instance = FindMeshInstance(objectID);
        return !instance || !HasLightMapCoordinates(*instance);
    });
}

bool SceneLightmapManager::Load(File& file)
{
    const auto version = file.Read<uint8_t>();
    const uint32_t count = file.ReadCount(kSmallestStoredEntry);
    for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i)
        LoadEntry(file, version);
    return !file.HasOverrun();
}

void SceneLightmapManager::LoadEntry(File& file, uint8_t version)
{
    uint32_t objectID, size;
    Format format;
    uint16_t width, height;
    file >> objectID >> format >> width >> height >> size;
    if (size == 0)
        return;

    Array<uint8_t> inflated;
    std::span<const uint8_t> texels;
    if (version < kVersionCompressed) {
        texels = file.ReadBytes(size);
    } else if (file.CheckCompressedCount(size, 1) && inflated.Resize(size)) {
        file.ReadCompressedBuffer(inflated.GetData(), 1, size);
        texels = inflated;
    } else {
        file.Skip(file.Read<uint32_t>());
    }
    if (!file.HasOverrun())
        SetLightmap(objectID, format, width, height, texels);
}

bool SceneLightmapManager::Save(File& file)
{
    PruneLightmaps();
    file << kVersion << m_lightmaps.GetCount();
    for (uint32_t i = 0; i < m_lightmaps.GetCount(); ++i) {
        const Lightmap& lightmap = m_lightmaps.GetAt(i);
        const uint32_t size = lightmap.pixels.GetCount();
        file << m_lightmaps.GetKeyAt(i) << lightmap.format << lightmap.width << lightmap.height << size;
        file.WriteCompressedBuffer(lightmap.pixels.GetData(), 1, size);
    }
    return true;
}

} // namespace Corvane::EngineCore
