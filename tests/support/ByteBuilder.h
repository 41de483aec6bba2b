// Writes little-endian records by hand, without the engine's File, so that a format is tested against
// something other than its own writer:
//
//     ByteBuilder().Header(3).Str("Rock").Section(ByteBuilder().U8(1).F32(0, 1, 0)).Save(folder / "a.msh");
#pragma once

#include "support/TestData.h"

#include <bit>
#include <string_view>

namespace Corvane::Testing {

class ByteBuilder {
public:
    // Each takes any number of values: integers (negative ones too), enumerators or bools.
    ByteBuilder& U8(auto... values) { return (Integer(static_cast<uint32_t>(values), 1), ...); }
    ByteBuilder& U16(auto... values) { return (Integer(static_cast<uint32_t>(values), 2), ...); }
    ByteBuilder& U32(auto... values) { return (Integer(static_cast<uint32_t>(values), 4), ...); }
    ByteBuilder& F32(auto... values) { return U32(std::bit_cast<uint32_t>(static_cast<float>(values))...); }

    // A byte count, then the characters.
    ByteBuilder& Str(std::string_view text) { return U32(text.size()).Text(text); }
    // The characters alone.
    ByteBuilder& Text(std::string_view text);
    ByteBuilder& Raw(std::span<const uint8_t> bytes);
    ByteBuilder& Raw(const ByteBuilder& other) { return Raw(other.Get()); }
    ByteBuilder& Fill(size_t count, uint8_t value = 0);
    // A byte count, then a zlib stream.
    ByteBuilder& Compressed(std::span<const uint8_t> bytes);
    // What every resource file starts with.
    ByteBuilder& Header(uint8_t version, std::string_view magic = "VhX") { return Str(magic).U8(version); }

    // A section around a finished payload, or around everything between Begin and End.
    ByteBuilder& Section(const ByteBuilder& payload) { return U32(payload.Size()).Raw(payload); }
    ByteBuilder& Begin();
    ByteBuilder& End();

    const Bytes& Get() const { return m_bytes; }
    operator Bytes() const { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }
    // Creates the file's folders.
    void Save(const std::filesystem::path& path) const { WriteBytes(path, m_bytes); }

private:
    ByteBuilder& Integer(uint32_t value, int width);

    Bytes m_bytes;
    std::vector<size_t> m_payloadStarts;
};

} // namespace Corvane::Testing
