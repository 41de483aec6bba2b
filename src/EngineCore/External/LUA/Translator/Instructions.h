// The instruction words of the two virtual machines.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore::LuaChunk {

// In both versions, the operand Bx has 18 bits and a jump's distance is stored there with a bias.
inline constexpr uint32_t kMaxBx = (1 << 18) - 1;
inline constexpr int32_t kJumpBias = kMaxBx / 2;
inline constexpr uint32_t kMaxRegisterCount = 250;

namespace V50 {

// clang-format off
enum class Op : uint8_t {
    Move, LoadK, LoadBool, LoadNil, GetUpvalue, GetGlobal, GetTable, SetGlobal, SetUpvalue, SetTable, NewTable, Self,
    Add, Sub, Mul, Div, Pow, Negate, Not, Concat, Jump, Equal, Less, LessEqual, Test, Call, TailCall, Return,
    ForLoop, GenericForLoop, GenericForPrepare, SetList, SetListOpen, Close, Closure,
};
// clang-format on

inline constexpr uint32_t kFirstConstantOperand = 250;
inline constexpr uint32_t kListBatchSize = 32;

struct Instruction {
    explicit constexpr Instruction(uint32_t word)
        : op(Op(word & 0x3F)), a(word >> 24), b(word >> 15 & 0x1FF), c(word >> 6 & 0x1FF), bx(word >> 6 & kMaxBx)
    {}

    constexpr int64_t JumpTarget(uint32_t pc) const { return int64_t(pc) + 1 + bx - kJumpBias; }

    // An open call leaves any number of results, which the next instruction takes up to the top of the stack.
    constexpr bool LeavesOpenResults() const { return op == Op::TailCall || (op == Op::Call && c == 0); }
    constexpr bool TakesOpenResults() const
    {
        return op == Op::SetListOpen || (b == 0 && (op == Op::Call || op == Op::TailCall || op == Op::Return));
    }

    Op op;
    uint32_t a, b, c, bx;
};

} // namespace V50

namespace V51 {

// clang-format off
enum class Op : uint8_t {
    Move, LoadK, LoadBool, LoadNil, GetUpvalue, GetGlobal, GetTable, SetGlobal, SetUpvalue, SetTable, NewTable, Self,
    Add, Sub, Mul, Div, Mod, Pow, Negate, Not, Length, Concat, Jump, Equal, Less, LessEqual, Test, TestSet, Call,
    TailCall, Return, ForLoop, ForPrepare, GenericForLoop, SetList, Close, Closure,
};
// clang-format on

inline constexpr uint32_t kFirstConstantOperand = 256;
inline constexpr uint32_t kMaxOperand = 511;

constexpr uint32_t Encode(Op op, uint32_t a, uint32_t b, uint32_t c)
{
    return uint32_t(op) | a << 6 | c << 14 | b << 23;
}

constexpr uint32_t EncodeWide(Op op, uint32_t a, uint32_t bx)
{
    return uint32_t(op) | a << 6 | bx << 14;
}

} // namespace V51
} // namespace Corvane::EngineCore::LuaChunk
