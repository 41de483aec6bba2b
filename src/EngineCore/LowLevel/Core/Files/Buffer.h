// A growable run of bytes that owns its storage. Growth is exact, so whoever appends many small pieces
// reserves first. An operation that cannot allocate gives false and changes nothing. Not thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

namespace Corvane::EngineCore {

class Buffer {
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;

    Buffer() = default;
    explicit Buffer(std::span<const uint8_t> bytes) { AddData(bytes); }
    Buffer(const Buffer& other) : Buffer(other.GetBytes()) {}
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(const Buffer& other);
    Buffer& operator=(Buffer&& other) noexcept;
    ~Buffer() { Empty(true); }

    uint8_t* GetData() { return m_data; }
    const uint8_t* GetData() const { return m_data; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_size == 0; }

    std::span<uint8_t> GetBytes() { return {m_data, m_size}; }
    std::span<const uint8_t> GetBytes() const { return {m_data, m_size}; }
    // Not zero-terminated.
    std::string_view GetText() const { return {reinterpret_cast<const char*>(m_data), m_size}; }

    void Empty(bool releaseStorage = false);
    // A capacity below the size cuts the content.
    bool SetCapacity(uint32_t capacity);
    bool Reserve(uint32_t capacity) { return capacity <= m_capacity || SetCapacity(capacity); }
    // For those who write into reserved storage directly. The size never passes the capacity.
    bool SetDataSize(uint32_t size);

    // With a null source the new bytes are left as they are. The source may lie in the buffer itself.
    bool AddData(uint32_t length, const void* source);
    bool AddData(std::span<const uint8_t> bytes);
    bool AddData(std::string_view text);

    // A position past the end gives false.
    bool InsertEmptyData(uint32_t length, uint32_t position);
    bool InsertData(uint32_t length, const void* source, uint32_t position);
    // Overwrites, growing as needed; a gap between the old end and the position is zeroed.
    bool WriteDataAt(uint32_t length, const void* source, uint32_t position);

    // Removes the bytes from `first` up to, not including, `end`.
    bool RemoveData(uint32_t first, uint32_t end);
    bool RemoveLeft(uint32_t count);

    // The offset of the first occurrence at or after `start`, or kNotFound.
    uint32_t FindData(uint32_t length, const void* pattern, uint32_t start = 0) const;

    // The byte at `offset` meets key[keyPhase], the next one the next key byte, and so on round the key.
    bool XOR(uint32_t keyLength, const void* key, uint32_t offset, uint32_t count, uint32_t keyPhase);

    // A size of 0 reads to the end of the file, and fails when that is no bytes. Any other size is a maximum.
    [[nodiscard]] bool LoadFromFile(std::FILE* file, uint32_t offset = 0, uint32_t size = 0);
    [[nodiscard]] bool LoadFromFile(const char* path, uint32_t offset = 0, uint32_t size = 0);
    // An existing file is replaced only by a complete new one.
    [[nodiscard]] bool SaveToFile(const char* path) const;

private:
    bool ReserveWide(uint64_t capacity);
    bool Holds(const void* pointer) const;

    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
    uint8_t* m_data = nullptr;
};

} // namespace Corvane::EngineCore
