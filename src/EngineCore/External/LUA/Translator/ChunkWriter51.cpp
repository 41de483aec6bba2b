#include "EngineCore/External/LUA/Translator/ChunkFormats.h"

#include <bit>

namespace Corvane::EngineCore::LuaChunk {

namespace {

// Has a parameter named `arg`, takes variable arguments, and needs them in a table.
constexpr uint8_t kVarargWithArgTable = 1 | 2 | 4;

// The chunk never leaves the process, so everything is written in the host's own sizes and byte order.
class Writer {
public:
    std::string Write(const Prototype& main)
    {
        constexpr uint8_t kVersion = 0x51, kOfficialFormat = 0, kFloatingPoint = 0;
        m_chunk = "\x1BLua";
        m_chunk += {kVersion,       kOfficialFormat, std::endian::native == std::endian::little,
                    sizeof(int),    sizeof(size_t),  sizeof(uint32_t),
                    sizeof(double), kFloatingPoint};
        Put(main);
        return std::move(m_chunk);
    }

private:
    template <class Scalar>
    requires std::is_scalar_v<Scalar>
    void Put(Scalar value) { m_chunk.append(reinterpret_cast<const char*>(&value), sizeof value); }

    void Put(std::string_view text)
    {
        Put(text.size() + 1);
        m_chunk.append(text).push_back('\0');
    }

    void Put(const Constant& constant)
    {
        if (const auto* number = std::get_if<double>(&constant))
            PutAll(ConstantType::Number, *number);
        else if (const auto* text = std::get_if<std::string_view>(&constant))
            PutAll(ConstantType::String, *text);
        else
            Put(ConstantType::Nil);
    }

    void Put(const Local& local) { PutAll(local.name, local.start, local.end); }

    void Put(const Prototype& function)
    {
        if (function.source)
            Put(*function.source);
        else
            Put(size_t(0));
        const uint32_t lastLine = function.lines.empty() ? function.lineDefined : function.lines.back();
        const uint8_t varargFlags = function.isVararg ? kVarargWithArgTable : 0;
        PutAll(function.lineDefined, lastLine, function.upvalueCount, function.parameterCount, varargFlags,
               function.registerCount);
        PutAll(function.code, function.constants, function.children);
        PutAll(function.lines, function.locals, function.upvalueNames);
    }

    template <class Item>
    void Put(const std::vector<Item>& items)
    {
        Put(int(items.size()));
        for (const Item& item : items)
            Put(item);
    }

    void PutAll(const auto&... values) { (Put(values), ...); }

    std::string m_chunk;
};

} // namespace

std::string WriteChunk51(const Prototype& main)
{
    return Writer().Write(main);
}

} // namespace Corvane::EngineCore::LuaChunk
