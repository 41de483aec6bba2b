// How values, blocks and sections are encoded.
#include "EngineCore/LowLevel/Core/Files/File.h"

#include "EngineCore/LowLevel/Core/Files/Compression.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Quaternion.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"
#include "EngineCore/LowLevel/Core/Math/WaveFunction.h"

#include <charconv>

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kByteAfterEnd = 0xFF;
constexpr uint32_t kSizeFieldSize = sizeof(uint32_t);
constexpr uint64_t kMaxFileSize = UINT32_MAX;
constexpr size_t kNumberTextSize = 64;

// Reads a number as scanf would, without needing a terminator. The number of characters used; 0 when there is no
// number.
template <class T>
uint32_t ParseNumber(std::string_view text, T& value)
{
    size_t start = std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size());
    if (text.substr(start).starts_with('+'))
        ++start;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    return error == std::errc::invalid_argument ? 0 : uint32_t(end - text.data());
}

void WaveFields(auto& wave, auto transfer)
{
    const Spare<uint8_t> spareByte;
    const Spare<uint16_t> spareWord;
    transfer(wave.type, spareByte, spareWord, wave.base, wave.amplitude, wave.phase, wave.frequency);
}

} // namespace

// Bytes

uint8_t File::ReadByte()
{
    if (GetRemaining() > 0)
        return m_lastByte = m_content.GetData()[m_position++];
    m_overrun |= m_binary;
    return m_lastByte = kByteAfterEnd;
}

void File::WriteBytes(const void* bytes, uint64_t size)
{
    const uint64_t end = m_position + size;
    if (end > m_content.GetCapacity())
        m_content.Reserve(uint32_t(std::min(end + end / 2, kMaxFileSize)));
    if (end <= kMaxFileSize && m_content.WriteDataAt(uint32_t(size), bytes, m_position))
        m_position = uint32_t(end);
    else
        m_writeFailed = true;
}

// Text

bool File::ParseText(float& value)
{
    value = 0.0f;
    const uint32_t used = ParseNumber(m_content.GetText().substr(m_content.GetSize() - GetRemaining()), value);
    m_position += used;
    return used > 0;
}

bool File::ParseText(int32_t& value)
{
    // Wide enough for both the signed and the unsigned spelling of a 32-bit value.
    int64_t wide = 0;
    const uint32_t used = ParseNumber(m_content.GetText().substr(m_content.GetSize() - GetRemaining()), wide);
    m_position += used;
    value = int32_t(wide);
    return used > 0;
}

void File::PrintText(float value)
{
    char text[kNumberTextSize];
    WriteBytes(text, std::to_chars(text, std::end(text), value, std::chars_format::fixed, 3).ptr - text);
}

void File::PrintText(int32_t value)
{
    char text[kNumberTextSize];
    WriteBytes(text, std::to_chars(text, std::end(text), value).ptr - text);
}

void File::ReadToken(String& token)
{
    const std::string_view text = m_content.GetText();
    size_t start = std::min<size_t>(m_position, text.size());
    if (m_skipLeadingDelimiters)
        start = std::min(text.find_first_not_of(m_delimiters, start), text.size());
    const size_t end = std::min(text.find_first_of(m_delimiters, start), text.size());

    token = text.substr(start, end - start);
    m_position = uint32_t(end);
    ReadByte(); // the delimiter
}

// Values

File& File::ReadString(String& text, uint32_t limit)
{
    text.Empty();
    if (!m_binary) {
        ReadToken(text);
    } else if (const auto count = Read<uint32_t>(); count <= limit) {
        if (const std::span<const uint8_t> bytes = ReadBytes(count); !bytes.empty())
            text.AddData(count, reinterpret_cast<const char*>(bytes.data()));
    }
    return *this;
}

File& File::operator<<(std::string_view text)
{
    if (m_binary)
        *this << uint32_t(text.size());
    WriteBytes(text.data(), text.size());
    return *this;
}

File& File::WriteFloats(std::initializer_list<float> values)
{
    for (const float& value : values) {
        if (!m_binary && &value != values.begin())
            *this << ' ';
        *this << value;
    }
    return *this;
}

File& File::operator>>(Vector2& vector)
{
    return *this >> vector.x >> vector.y;
}

File& File::operator<<(const Vector2& vector)
{
    return WriteFloats({vector.x, vector.y});
}

File& File::operator>>(Vector3& vector)
{
    return *this >> vector.x >> vector.y >> vector.z;
}

File& File::operator<<(const Vector3& vector)
{
    return WriteFloats({vector.x, vector.y, vector.z});
}

File& File::operator>>(Quaternion& rotation)
{
    return *this >> rotation.x >> rotation.y >> rotation.z >> rotation.w;
}

File& File::operator<<(const Quaternion& rotation)
{
    return WriteFloats({rotation.x, rotation.y, rotation.z, rotation.w});
}

File& File::operator>>(GFXColor& color)
{
    if (m_binary)
        return *this >> color.rgba;
    color.rgba = std::bit_cast<uint32_t>(Read<std::array<uint8_t, 4>>());
    return *this;
}

File& File::operator<<(const GFXColor& color)
{
    return *this << color.rgba;
}

File& File::operator>>(WaveFunction& wave)
{
    WaveFields(wave, [this](auto&... fields) { (*this >> ... >> fields); });
    return *this;
}

File& File::operator<<(const WaveFunction& wave)
{
    WaveFields(wave, [this](auto&... fields) { (*this << ... << fields); });
    return *this;
}

// Counts and blocks

bool File::CheckCount(uint64_t count, uint32_t minItemSize)
{
    m_overrun |= count > GetRemaining() / std::max(minItemSize, 1u);
    return !m_overrun;
}

bool File::CheckCompressedCount(uint64_t count, uint32_t itemSize)
{
    const uint64_t inflatable = std::min(uint64_t(GetRemaining()) * kZLIBMaxRatio, kMaxFileSize);
    m_overrun |= count > inflatable / std::max(itemSize, 1u);
    return !m_overrun;
}

File& File::ReadBuffer(void* destination, uint32_t elementSize, uint32_t count)
{
    const uint64_t size = uint64_t(elementSize) * count;
    if (!destination || size == 0)
        return *this;
    const std::span<const uint8_t> bytes = ReadBytes(std::min<uint64_t>(size, GetRemaining()));
    std::fill_n(std::ranges::copy(bytes, static_cast<uint8_t*>(destination)).out, size - bytes.size(), 0);
    m_overrun |= m_binary && bytes.size() < size;
    return *this;
}

File& File::WriteBuffer(const void* source, uint32_t elementSize, uint32_t count)
{
    if (source)
        WriteBytes(source, uint64_t(elementSize) * count);
    return *this;
}

File& File::ReadCompressedBuffer(void* destination, uint32_t elementSize, uint32_t count)
{
    const uint64_t size = uint64_t(elementSize) * count;
    if (!destination || size == 0)
        return *this;

    const std::span<const uint8_t> packed = ReadBytes(Read<uint32_t>());
    const uint32_t inflated = ZLIBDecompressBeginning(packed, destination, uint32_t(std::min(size, kMaxFileSize)));
    std::fill_n(static_cast<uint8_t*>(destination) + inflated, size - inflated, 0);
    m_overrun |= inflated < size;
    return *this;
}

File& File::WriteCompressedBuffer(const void* source, uint32_t elementSize, uint32_t count)
{
    const uint64_t size = uint64_t(elementSize) * count;
    if (!source || size == 0)
        return *this;

    const uint64_t worstCase = size + size / 1000 + 32;
    auto packedSize = uint32_t(worstCase);
    Buffer packed;
    if (worstCase > kMaxFileSize || !packed.Reserve(packedSize) ||
        !ZLIBCompress(source, uint32_t(size), packed.GetData(), packedSize)) {
        m_writeFailed = true;
        packedSize = 0;
    }
    *this << packedSize;
    return WriteBuffer(packed.GetData(), 1, packedSize);
}

// Sections

bool File::BeginWriteSection()
{
    m_writeFailed |= m_sections.Add({m_position, 0}) == kNoIndex;
    *this << uint32_t(0);
    return true;
}

bool File::EndWriteSection()
{
    if (m_sections.IsEmpty())
        return false;
    const uint32_t end = std::exchange(m_position, m_sections.GetLast().start);
    *this << end - m_position - kSizeFieldSize;
    m_position = end;
    return m_sections.RemoveLast();
}

bool File::BeginReadSection()
{
    if (GetRemaining() < kSizeFieldSize) {
        m_overrun |= GetRemaining() > 0;
        return false;
    }
    const uint32_t start = m_position;
    const auto size = Read<uint32_t>();
    const bool entered = m_sections.Add({start, std::min(size, GetRemaining())}) != kNoIndex;
    m_overrun |= size > GetRemaining() || !entered;
    return entered;
}

bool File::EndReadSection()
{
    if (m_sections.IsEmpty())
        return false;
    const Section& section = m_sections.GetLast();
    m_position = section.start + kSizeFieldSize + section.size;
    return m_sections.RemoveLast();
}

} // namespace Corvane::EngineCore
