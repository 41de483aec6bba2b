// The byte stream that carries AI messages and HUD action programs: little-endian values, each behind a tag.
#pragma once

#include "EngineCore/LowLevel/Core/Files/Buffer.h"

#include <cstring>

namespace Corvane::EngineCore {

// A RuntimeValue is a one-byte name of a value that is looked up when it is read; only HUD action programs hold it.
enum class CommandTag : uint8_t {
    Boolean = 1,
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Float,
    String,
    Token,
    RuntimeValue
};

// Unlike a plain Buffer it grows geometrically, and it keeps its storage, so steady traffic allocates nothing.
class CommandBuffer : public Buffer {
public:
    bool MakeRoom(size_t additional);

    template <class Scalar>
    bool Write(Scalar value)
    {
        static_assert(std::is_scalar_v<Scalar> && sizeof value <= 4);
        return MakeRoom(sizeof value) && AddData(sizeof value, &value);
    }
    // A 32-bit length that counts the terminator, then the characters and the terminator.
    bool Write_string(std::string_view text);

    bool Append(std::span<const uint8_t> bytes) { return Insert(GetSize(), bytes); }
    bool Insert(uint32_t position, std::span<const uint8_t> bytes);
};

// Reads a stretch of such a stream in place. Past its end every value is zero, and the reader has failed.
class CommandReader {
public:
    explicit CommandReader(std::span<const uint8_t> bytes) : m_rest(bytes) {}

    bool HasFailed() const { return m_failed; }
    void Fail();
    std::span<const uint8_t> GetRest() const { return m_rest; }

    template <class Scalar>
    Scalar Read()
    {
        Scalar value{};
        if (const auto bytes = ReadBytes(sizeof value); !bytes.empty())
            std::memcpy(&value, bytes.data(), sizeof value);
        return value;
    }
    // The view is always followed by a zero byte.
    std::string_view Read_string();
    std::span<const uint8_t> ReadBytes(size_t count);

private:
    std::span<const uint8_t> m_rest;
    bool m_failed = false;
};

} // namespace Corvane::EngineCore
