#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {
namespace {

constexpr uint8_t kVersionWidths = 2;
constexpr uint8_t kVersionPageSize = 3;
constexpr uint8_t kVersion = kVersionPageSize;

// The space stands for every character that is not listed.
constexpr std::string_view kNumericGlyphs = "0123456789-+./% \n\r";

uint16_t GetNumericGlyph(char character)
{
    const size_t glyph = kNumericGlyphs.find(character);
    return uint16_t(glyph != std::string_view::npos ? glyph : kNumericGlyphs.find(' '));
}

} // namespace

Ref<GFXFont> GFXFont::Create(GFXFontType type)
{
    Ref<GFXFont> font = MakeRef<GFXFont>({}, type);
    if (!font)
        Log::Error(LogCategory::None, "Not enougth memory to allocate font");
    return font;
}

GFXFont::GFXFont(GFXFontType type) : Resource(kType), m_fontType(type)
{
    SetSavable(true);
    m_widths.fill(kFullWidth);
    BuildCodeTable();
}

GFXFont::~GFXFont() = default;

void GFXFont::SetTexture(GFXTexture* texture)
{
    m_texture = texture;
    m_framed = {};
}

void GFXFont::SetEncoding(FontEncoding encoding)
{
    // A dynamic font's table lists its slots, whatever the encoding.
    if (std::exchange(m_encoding, encoding) != encoding && m_fontType != GFXFontType::Dynamic)
        BuildCodeTable();
}

void GFXFont::BuildCodeTable()
{
    m_codeTable.RemoveAll();
    if (m_fontType == GFXFontType::Dynamic)
        return;
    for (uint16_t byte = 0; byte < kGlyphsPerPage; ++byte) {
        if (const char16_t character = GetCodePoint(m_encoding, uint8_t(byte)); character >= kGlyphsPerPage)
            m_codeTable.Add(character, byte);
    }
}

uint16_t GFXFont::GetGlyphIndex(uint32_t character) const
{
    const auto lookUp = [&]() -> uint16_t {
        const uint16_t* glyph = m_codeTable.Get(character);
        return glyph ? *glyph : 0;
    };
    switch (m_fontType) {
    case GFXFontType::Texture: return character < kGlyphsPerPage ? uint16_t(character) : lookUp();
    case GFXFontType::Numeric: return GetNumericGlyph(char(character));
    case GFXFontType::Dynamic:
        return character <= '\r' ? uint16_t(kControlPage * kGlyphsPerPage + character) : lookUp();
    default: return 0;
    }
}

float GFXFont::GetGlyphWidth(uint16_t glyph) const
{
    const uint32_t page = glyph / kGlyphsPerPage;
    const uint32_t cell = glyph % kGlyphsPerPage;
    if (m_fontType != GFXFontType::Dynamic)
        return m_widths[cell] / float(kFullWidth);
    return page < m_pages.GetCount() ? m_pages[page].widths[cell] / float(kFullWidth) : 0;
}

GFXFont::DevicePage GFXFont::GetDevicePage(uint8_t page) const
{
    if (m_fontType != GFXFontType::Dynamic) {
        if (m_framed.texture)
            return {m_framed.texture, m_framed.x, m_framed.y};
        const uint32_t side = GetGridSide();
        return m_texture ? DevicePage{m_texture,
                                      {m_texture->GetWidth() / side, 0, m_texture->GetWidth() / side},
                                      {m_texture->GetHeight() / side, 0, m_texture->GetHeight() / side}}
                         : DevicePage{};
    }
    if (page >= m_pages.GetCount())
        return {};
    return {m_pages[page].texture, m_pageFrame, m_pageFrame};
}

void GFXFont::PrepareDeviceTexture()
{
    const GFXTexture* source = m_texture;
    if (!UsesOneTexture() || !source) {
        m_framed = {};
        return;
    }
    if (m_framed.sourceRevision == source->GetRevision())
        return;
    // Tried once for each state of the source, whether it succeeds or not.
    m_framed = {nullptr, source->GetRevision(), {}, {}};
    if (!MakeFramedTexture())
        m_framed.texture = nullptr;
}

bool GFXFont::MakeFramedTexture()
{
    GFXDevice* device = GFXContext::Get().GetInitializedDevice();
    const uint32_t side = GetGridSide();
    const uint32_t width = m_texture->GetWidth();
    const uint32_t height = m_texture->GetHeight();
    if (!device || width < side || height < side || width % side != 0 || height % side != 0)
        return false;

    const uint32_t maxSide = device->GetCapabilities().maxTextureSize;
    m_framed.x = ChooseCellFrame(width / side, side, maxSide);
    m_framed.y = ChooseCellFrame(height / side, side, maxSide);
    if (m_framed.x.border == 0 || m_framed.y.border == 0)
        return false;

    constexpr size_t kBytesPerTexel = 4;
    ImageBytes source;
    ImageBytes framed;
    const uint32_t framedWidth = side * m_framed.x.stride;
    const uint32_t framedHeight = side * m_framed.y.stride;
    if (!source.Resize(size_t(width) * height * kBytesPerTexel) ||
        !framed.Resize(size_t(framedWidth) * framedHeight * kBytesPerTexel) ||
        !device->GetBackend().ReadTexture(*m_texture, source))
        return false;

    // A glyph fills the part of its cell that its width gives it, and the rest of the cell is not drawn.
    const FramedImage target{framed, framedWidth, m_framed.x, m_framed.y};
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const uint8_t glyphWidth = m_widths[(side - 1 - y) * side + x];
            FrameCell(source, width, x, y, target, x, y, float(glyphWidth) / kFullWidth * float(m_framed.x.cell));
        }
    }
    m_framed.texture = GetFactory().CreateTemporaryResource<GFXTexture>();
    const uint8_t levelCount = m_texture->GetMipLevelCount() > 1 ? GFXTexture::kFullMipChain : 1;
    return m_framed.texture &&
           m_framed.texture->Create(GFXPixelFormat::RGBA, GFXTextureUsage::Static, uint16_t(framedWidth),
                                    uint16_t(framedHeight), framed, levelCount);
}

bool GFXFont::GetReferencedResources(ResourceSearch& search) const
{
    return search.Visit(m_texture);
}

bool GFXFont::Load()
{
    File file;
    uint8_t version = 0;
    if (!OpenForLoad(file, version, kVersion))
        return false;

    CloseFace();
    FreeGlyphPages();
    file >> m_fontType >> m_encoding >> Spare<uint16_t>() >> m_reserved;
    BuildCodeTable();

    if (UsesOneTexture()) {
        LoadTexture(file);
        if (version >= kVersionWidths)
            file >> m_widths;
    } else if (m_fontType == GFXFontType::Dynamic) {
        if (version >= kVersionPageSize)
            file >> m_pageSize;
        m_fontData = Buffer(file.ReadBytes(file.Read<uint32_t>()));
        // A face that does not open draws no glyphs; the rest of the font still loads.
        (void)OpenFace();
    }
    return FinishLoad(file);
}

void GFXFont::LoadTexture(File& file)
{
    String name;
    file >> name;
    m_texture = GetFactory().GetReferencedResource<GFXTexture>(name);
    m_framed = {};
    if (name.IsEmpty())
        Log::Warning(LogCategory::LoadSave, "Null Texture name, discarding it.");
    else if (!m_texture)
        Log::WarningF(LogCategory::LoadSave, "Invalid Texture '%s', discarding it.", name.CStr());
}

bool GFXFont::Reload()
{
    SetTexture(nullptr);
    CloseFace();
    FreeGlyphPages();
    return Load();
}

bool GFXFont::Save()
{
    File file;
    if (!OpenForSave(file, kVersion))
        return false;

    file << m_fontType << m_encoding << Spare<uint16_t>() << m_reserved;
    if (UsesOneTexture()) {
        file << (m_texture ? m_texture->GetNameForSave() : String()) << m_widths;
    } else if (m_fontType == GFXFontType::Dynamic) {
        file << m_pageSize << m_fontData.GetSize();
        for (uint8_t byte : m_fontData.GetBytes())
            file << byte;
    }
    return FinishSave(file);
}

} // namespace Corvane::EngineCore
