// A compiled function on its way from a Lua 5.0 chunk to a Lua 5.1 chunk. Its texts point into the 5.0 chunk.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace Corvane::EngineCore::LuaChunk {

// The type bytes of constants, the same in both versions.
enum class ConstantType : uint8_t { Nil = 0, Number = 3, String = 4 };

using Constant = std::variant<std::monostate, double, std::string_view>;

struct Local {
    std::string_view name;
    uint32_t start = 0; // the instructions during which it is in scope
    uint32_t end = 0;
};

struct Prototype {
    std::optional<std::string_view> source; // absent: that of the enclosing function
    uint32_t lineDefined = 0;
    uint8_t upvalueCount = 0;
    uint8_t parameterCount = 0;
    bool isVararg = false;
    uint8_t registerCount = 0;

    std::vector<uint32_t> code;
    std::vector<Constant> constants;
    std::vector<Prototype> children;

    // Debug information; a stripped chunk has none.
    std::vector<uint32_t> lines;
    std::vector<Local> locals;
    std::vector<std::string_view> upvalueNames;

    // Set by the translation: the helpers follow the function's own upvalues, and are counted with them.
    bool usesHelpers = false;
};

// What translated code cannot do with 5.1's instructions. As upvalues, the helpers are safe from setfenv and from
// the scripts themselves.
enum class Helper : uint8_t {
    PrepareIteration, // (generator or table, state) -> generator, state
    MergeListBatch,   // (batch, offset) -> the table parked in batch[batch], with batch[i] stored at offset + i
};
inline constexpr uint8_t kHelperCount = 2;

} // namespace Corvane::EngineCore::LuaChunk
