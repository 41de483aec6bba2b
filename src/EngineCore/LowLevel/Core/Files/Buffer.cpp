#include "EngineCore/LowLevel/Core/Files/Buffer.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Memory/Memory.h"

#include <array>
#include <functional>

namespace Corvane::EngineCore {

namespace {

constexpr uint64_t kMaxSize = UINT32_MAX;

bool WarnOutOfMemory(uint64_t capacity)
{
    Log::WarningF(LogCategory::None, "Not enough memory to allocate buffer (%d bytes requested)",
                  int(std::min(capacity, kMaxSize)));
    return false;
}

} // namespace

Buffer::Buffer(Buffer&& other) noexcept
{
    *this = std::move(other);
}

Buffer& Buffer::operator=(const Buffer& other)
{
    if (this != &other) {
        Empty(m_size != other.m_size);
        AddData(other.GetBytes());
    }
    return *this;
}

Buffer& Buffer::operator=(Buffer&& other) noexcept
{
    if (this != &other) {
        Empty(true);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_size, other.m_size);
        std::swap(m_data, other.m_data);
    }
    return *this;
}

void Buffer::Empty(bool releaseStorage)
{
    m_size = 0;
    if (releaseStorage) {
        Memory::FreeArray(m_data, false);
        m_capacity = 0;
    }
}

bool Buffer::SetCapacity(uint32_t capacity)
{
    if (capacity == m_capacity)
        return true;
    uint8_t* data = nullptr;
    if (!Memory::AllocArray(data, capacity, false))
        return WarnOutOfMemory(capacity);
    m_size = std::min(m_size, capacity);
    std::copy_n(m_data, m_size, data);
    Memory::FreeArray(m_data, false);
    m_data = data;
    m_capacity = capacity;
    return true;
}

bool Buffer::SetDataSize(uint32_t size)
{
    m_size = std::min(size, m_capacity);
    return true;
}

bool Buffer::AddData(uint32_t length, const void* source)
{
    return source ? WriteDataAt(length, source, m_size) : InsertEmptyData(length, m_size);
}

bool Buffer::AddData(std::span<const uint8_t> bytes)
{
    return bytes.size() <= kMaxSize ? AddData(uint32_t(bytes.size()), bytes.data()) : WarnOutOfMemory(bytes.size());
}

bool Buffer::AddData(std::string_view text)
{
    return AddData({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

bool Buffer::InsertEmptyData(uint32_t length, uint32_t position)
{
    if (length == 0)
        return true;
    if (position > m_size || !ReserveWide(uint64_t(m_size) + length))
        return false;
    std::memmove(m_data + position + length, m_data + position, m_size - position);
    m_size += length;
    return true;
}

bool Buffer::InsertData(uint32_t length, const void* source, uint32_t position)
{
    if (!source || length == 0)
        return length == 0;
    if (Holds(source)) {
        Buffer copy;
        return copy.AddData(length, source) && InsertData(length, copy.m_data, position);
    }
    return InsertEmptyData(length, position) && WriteDataAt(length, source, position);
}

bool Buffer::WriteDataAt(uint32_t length, const void* source, uint32_t position)
{
    if (!source || length == 0)
        return length == 0;

    const uint64_t end = uint64_t(position) + length;
    if (end > m_capacity && Holds(source)) {
        Buffer copy;
        return copy.AddData(length, source) && WriteDataAt(length, copy.m_data, position);
    }
    if (!ReserveWide(end))
        return false;
    if (position > m_size)
        std::fill(m_data + m_size, m_data + position, 0);
    std::memmove(m_data + position, source, length);
    m_size = std::max(m_size, uint32_t(end));
    return true;
}

bool Buffer::RemoveData(uint32_t first, uint32_t end)
{
    if (first > end || end > m_size)
        return false;
    if (first < end) {
        std::memmove(m_data + first, m_data + end, m_size - end);
        m_size -= end - first;
    }
    return true;
}

bool Buffer::RemoveLeft(uint32_t count)
{
    return RemoveData(0, std::min(count, m_size));
}

uint32_t Buffer::FindData(uint32_t length, const void* pattern, uint32_t start) const
{
    if (!pattern || start >= m_size)
        return kNotFound;
    const size_t found = GetText().find(static_cast<const char*>(pattern), start, length);
    return found == std::string_view::npos ? kNotFound : uint32_t(found);
}

bool Buffer::XOR(uint32_t keyLength, const void* key, uint32_t offset, uint32_t count, uint32_t keyPhase)
{
    if (!key || keyLength == 0 || offset > m_size)
        return false;
    const auto* keyBytes = static_cast<const uint8_t*>(key);
    std::span<uint8_t> bytes = GetBytes().subspan(offset, std::min(count, m_size - offset));
    uint32_t phase = keyPhase % keyLength;

    // Every compressed pack entry passes through here, so a key that tiles a word is applied a word at a time.
    if (sizeof(uint64_t) % keyLength == 0) {
        std::array<uint8_t, sizeof(uint64_t)> tile;
        for (size_t index = 0; index < tile.size(); ++index)
            tile[index] = keyBytes[(phase + index) % keyLength];
        const auto mask = std::bit_cast<uint64_t>(tile);
        for (; bytes.size() >= sizeof mask; bytes = bytes.subspan(sizeof mask)) {
            uint64_t word;
            std::memcpy(&word, bytes.data(), sizeof word);
            word ^= mask;
            std::memcpy(bytes.data(), &word, sizeof word);
        }
    }
    for (uint8_t& byte : bytes) {
        byte ^= keyBytes[phase];
        phase = (phase + 1) % keyLength;
    }
    return true;
}

bool Buffer::ReserveWide(uint64_t capacity)
{
    return capacity <= kMaxSize ? Reserve(uint32_t(capacity)) : WarnOutOfMemory(capacity);
}

bool Buffer::Holds(const void* pointer) const
{
    const std::less<const void*> before;
    return !before(pointer, m_data) && before(pointer, m_data + m_capacity);
}

} // namespace Corvane::EngineCore
