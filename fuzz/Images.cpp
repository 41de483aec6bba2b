// The image resources, each file as the factory loads it: textures in every format, texture clips and cubes, render
// maps, pixel maps, cursors and fonts. The first byte chooses the kind, the rest is the file. What loads is used a
// little: a font lays out a line, a pixel map is locked and written out again.
#include "EngineCore/HighLevel/HUD/HUDCursor.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTextureClip.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTextureCube.h"
#include "fuzz/FuzzKernel.h"

using namespace Corvane::EngineCore;
using Corvane::Fuzzing::ResourceKind;
using Type = Resource::Type;

namespace {

constexpr ResourceKind kKinds[] = {
    {Type::Texture, "tga"},   {Type::Texture, "jpg"},  {Type::Texture, "dds"},     {Type::Texture, "ddz"},
    {Type::Texture, "pvr"},   {Type::Texture, "etc"},  {Type::TextureClip, "txc"}, {Type::TextureCube, "tcm"},
    {Type::RenderMap, "rmp"}, {Type::PixelMap, "pmp"}, {Type::Cursor, "cur"},      {Type::Font, "fnt"},
};

// A pixel map's size is the whole of its file, and a device takes up to 16384 on a side: a GiB for the pixels and
// another for the texture, which only costs the search its time. Those above this are passed over.
constexpr uint16_t kMaxSearchedSide = 2048;

bool IsHugeCanvas(std::span<const uint8_t> input)
{
    constexpr size_t kSizeOffset = 1 + 8 + 4; // the kind, the header, the reserved word
    const Type type = kKinds[input[0] % std::size(kKinds)].type;
    if (type != Type::PixelMap || input.size() < kSizeOffset + 4)
        return false;
    const auto side = [&](size_t at) { return uint16_t(input[at] | input[at + 1] << 8); };
    return side(kSizeOffset) > kMaxSearchedSide || side(kSizeOffset + 2) > kMaxSearchedSide;
}

void Use(Resource& resource)
{
    switch (resource.GetType()) {
    case Type::TextureClip: (void)static_cast<GFXTextureClip&>(resource).GetFrameAtTime(0.5f); break;
    case Type::PixelMap: {
        GFXPixelMap& map = static_cast<GFXPixelMap&>(resource);
        if (map.Lock())
            map.Unlock();
        Buffer encoded;
        (void)map.EncodeTGA(encoded);
        break;
    }
    case Type::Font: (void)static_cast<GFXFont&>(resource).PrepareGlyphs("Ag1 \xC3\xA9\xD8\xB3", true); break;
    default: break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Corvane::Fuzzing::StartKernel();
    if (size == 0 || IsHugeCanvas({data, size}))
        return 0;
    const Corvane::Fuzzing::ResourceInput input(kKinds, {data, size});
    if (input.resource)
        Use(*input.resource);
    return 0;
}
