#include "EngineCore/External/LUA/Translator/ChunkFormats.h"

#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <bit>

namespace Corvane::EngineCore::LuaChunk {

namespace {

constexpr std::string_view kSignature = "\x1BLua";
constexpr uint8_t kVersion = 0x50;
constexpr uint8_t kLittleEndian = 1;
constexpr int32_t kTestNumber = 31415926;
constexpr uint32_t kMaxNesting = 200; // the compiler's own limit

constexpr struct {
    const char* name;
    uint8_t size;
} kHeaderSizes[] = {
    {"int", 4}, {"lua_size_t", 4}, {"Instruction", 4}, {"OP", 6}, {"A", 8}, {"B", 9}, {"C", 9}, {"number", 8},
};

// After the first fault every read gives zero, so the callers need not test each one.
class Reader {
public:
    Reader(std::string_view chunk, const char* name) : m_rest(chunk), m_name(name) {}

    const String& GetError() const { return m_error; }

    void ReadHeader()
    {
        if (ReadBytes(kSignature.size()) != kSignature)
            Fail(String::Format("bad signature in %s", m_name));

        const uint8_t version = ReadByte();
        if (version > kVersion)
            Fail(String::Format("%s too new: read version %d.%d; expected at most 5.0", m_name, version / 16,
                                version % 16));
        if (version < kVersion)
            Fail(String::Format("%s too old: read version %d.%d; expected at least 5.0", m_name, version / 16,
                                version % 16));

        m_bigEndian = ReadByte() != kLittleEndian;
        for (const auto& [what, size] : kHeaderSizes) {
            if (const uint8_t read = ReadByte(); read != size)
                Fail(String::Format("virtual machine mismatch in %s: size of %s is %d but read %d", m_name, what, size,
                                    read));
        }
        if (Saturate<int32_t>(ReadNumber()) != kTestNumber)
            Fail(String::Format("unknown number format in %s", m_name));
    }

    Prototype ReadFunction(uint32_t depth)
    {
        if (depth > kMaxNesting)
            Fail(String::Format("functions nested too deeply in %s", m_name));

        Prototype function;
        function.source = ReadString();
        function.lineDefined = ReadWord();
        function.upvalueCount = ReadByte();
        function.parameterCount = ReadByte();
        function.isVararg = ReadByte() != 0;
        function.registerCount = ReadByte();
        ReadList(function.lines, [&] { return ReadWord(); });
        ReadList(function.locals, [&] { return Local{ReadName(), ReadWord(), ReadWord()}; });
        ReadList(function.upvalueNames, [&] { return ReadName(); });
        ReadList(function.constants, [&] { return ReadConstant(); });
        ReadList(function.children, [&] { return ReadFunction(depth + 1); });
        ReadList(function.code, [&] { return ReadWord(); });
        return function;
    }

private:
    void Fail(String error)
    {
        if (m_error.IsEmpty())
            m_error = std::move(error);
        m_rest = {};
    }

    std::string_view ReadBytes(size_t count)
    {
        if (count > m_rest.size()) {
            Fail(String::Format("unexpected end of file in %s", m_name));
            return {};
        }
        const std::string_view bytes = m_rest.substr(0, count);
        m_rest.remove_prefix(count);
        return bytes;
    }

    uint64_t ReadUnsigned(size_t size)
    {
        const std::string_view bytes = ReadBytes(size);
        uint64_t value = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            value = value << 8 | uint8_t(bytes[m_bigEndian ? i : size - 1 - i]);
        return value;
    }

    uint8_t ReadByte() { return uint8_t(ReadUnsigned(1)); }
    uint32_t ReadWord() { return uint32_t(ReadUnsigned(4)); }
    double ReadNumber() { return float(std::bit_cast<double>(ReadUnsigned(8))); }

    std::optional<std::string_view> ReadString()
    {
        const std::string_view terminated = ReadBytes(ReadWord());
        if (terminated.empty())
            return std::nullopt;
        return terminated.substr(0, terminated.size() - 1);
    }

    std::string_view ReadName() { return ReadString().value_or("?"); }

    Constant ReadConstant()
    {
        const uint8_t type = ReadByte();
        switch (ConstantType(type)) {
        case ConstantType::Nil: return {};
        case ConstantType::Number: return ReadNumber();
        case ConstantType::String: return ReadString().value_or("");
        }
        Fail(String::Format("bad constant type (%d) in %s", type, m_name));
        return {};
    }

    // The list grows only as its items are found, so a false count costs nothing.
    template <class Item, class ReadItem>
    void ReadList(std::vector<Item>& items, ReadItem readItem)
    {
        const uint32_t count = ReadWord();
        while (items.size() < count && m_error.IsEmpty())
            items.push_back(readItem());
    }

    std::string_view m_rest;
    const char* m_name;
    bool m_bigEndian = false;
    String m_error;
};

} // namespace

std::optional<Prototype> ReadChunk50(std::string_view chunk, const char* name, std::string& error)
{
    Reader reader(chunk, name);
    reader.ReadHeader();
    Prototype main = reader.ReadFunction(0);
    error = reader.GetError().View();
    if (!error.empty())
        return std::nullopt;
    return main;
}

} // namespace Corvane::EngineCore::LuaChunk
