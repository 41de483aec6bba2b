#include "support/ByteBuilder.h"

#include <zlib.h>

namespace Corvane::Testing {

ByteBuilder& ByteBuilder::Text(std::string_view text)
{
    return Raw({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

ByteBuilder& ByteBuilder::Raw(std::span<const uint8_t> bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteBuilder& ByteBuilder::Fill(size_t count, uint8_t value)
{
    m_bytes.resize(m_bytes.size() + count, value);
    return *this;
}

ByteBuilder& ByteBuilder::Compressed(std::span<const uint8_t> bytes)
{
    uLongf size = compressBound(bytes.size());
    Bytes stream(size);
    compress2(stream.data(), &size, bytes.data(), bytes.size(), Z_BEST_COMPRESSION);
    return U32(size).Raw({stream.data(), size});
}

ByteBuilder& ByteBuilder::Begin()
{
    U32(0);
    m_payloadStarts.push_back(m_bytes.size());
    return *this;
}

ByteBuilder& ByteBuilder::End()
{
    const size_t start = m_payloadStarts.back();
    m_payloadStarts.pop_back();
    const size_t size = m_bytes.size() - start;
    for (int byte = 0; byte < 4; ++byte)
        m_bytes[start - 4 + byte] = static_cast<uint8_t>(size >> 8 * byte);
    return *this;
}

ByteBuilder& ByteBuilder::Integer(uint32_t value, int width)
{
    for (int byte = 0; byte < width; ++byte)
        m_bytes.push_back(static_cast<uint8_t>(value >> 8 * byte));
    return *this;
}

} // namespace Corvane::Testing
