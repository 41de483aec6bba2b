#include "EngineCore/LowLevel/Core/Files/CommandBuffer.h"

#include <algorithm>

namespace Corvane::EngineCore {

bool CommandBuffer::MakeRoom(size_t additional)
{
    const size_t needed = GetSize() + additional;
    return needed <= GetCapacity() || (needed <= UINT32_MAX / 2 && Reserve(uint32_t(2 * needed)));
}

bool CommandBuffer::Write_string(std::string_view text)
{
    return MakeRoom(sizeof(uint32_t) + text.size() + 1) && Write(uint32_t(text.size() + 1)) &&
           (text.empty() || AddData(text)) && Write('\0');
}

bool CommandBuffer::Insert(uint32_t position, std::span<const uint8_t> bytes)
{
    return bytes.empty() || (MakeRoom(bytes.size()) && InsertData(uint32_t(bytes.size()), bytes.data(), position));
}

void CommandReader::Fail()
{
    m_failed = true;
    m_rest = {};
}

std::span<const uint8_t> CommandReader::ReadBytes(size_t count)
{
    if (count > m_rest.size()) {
        Fail();
        return {};
    }
    const auto bytes = m_rest.first(count);
    m_rest = m_rest.subspan(count);
    return bytes;
}

std::string_view CommandReader::Read_string()
{
    const auto bytes = ReadBytes(Read<uint32_t>());
    if (bytes.empty())
        return "";
    if (bytes.back() == 0)
        return reinterpret_cast<const char*>(bytes.data());
    Fail();
    return "";
}

} // namespace Corvane::EngineCore
