#include "EngineCore/External/LUA/Translator/FunctionTranslator.h"

#include "EngineCore/External/LUA/Translator/Instructions.h"
#include "EngineCore/External/LUA/Translator/OpenUpvalues.h"

#include <algorithm>
#include <limits>

namespace Corvane::EngineCore::LuaChunk {

namespace {

using Old = V50::Op;
using New = V51::Op;
using V50::Instruction;

constexpr uint32_t kNotAnInstruction = std::numeric_limits<uint32_t>::max();

// 5.1 writes table sizes as eeeeexxx, meaning 1xxx << (eeeee - 1), rounded up.
uint32_t EncodeTableSize(uint64_t size)
{
    uint32_t exponent = 0;
    for (; size >= 16; ++exponent)
        size = (size + 1) / 2;
    return uint32_t(size < 8 ? size : (exponent + 1) << 3 | (size - 8));
}

uint32_t ListOffset(const Instruction& setList)
{
    return setList.bx - setList.bx % V50::kListBatchSize;
}

bool IsLaterListBatch(const Instruction& instruction)
{
    return (instruction.op == Old::SetList || instruction.op == Old::SetListOpen) && ListOffset(instruction) != 0;
}

// A fault only clears m_valid, and the operand readers then give harmless values, so the cases read straight through.
class FunctionTranslator {
public:
    explicit FunctionTranslator(Prototype& function)
        : m_function(function),
          m_openUpvalues(FindOpenUpvalues(function)),
          m_sources(FindJumpSources()),
          m_isPrepared(function.code.size() + 1, false),
          m_newPc(function.code.size() + 1, kNotAnInstruction),
          m_ownConstantCount(function.constants.size()),
          m_registerCount(function.registerCount)
    {}

    bool Translate()
    {
        if (!std::ranges::all_of(m_function.children, TranslateFunction))
            return false;
        Require(m_function.parameterCount + m_function.isVararg <= m_function.registerCount);
        Require(m_function.lines.empty() || m_function.lines.size() == m_function.code.size());

        for (; m_pc < m_function.code.size() && m_valid; ++m_pc) {
            m_newPc[m_pc] = uint32_t(m_code.size());
            const Instruction instruction = At(m_pc);
            PrepareForOpenResults(instruction);
            TranslateInstruction(instruction);
        }
        m_newPc.back() = uint32_t(m_code.size());
        ResolveJumps();
        return m_valid && Store();
    }

private:
    struct PendingJump {
        uint32_t newPc;
        New op;
        uint32_t a;
        int64_t oldTarget;
    };

    struct JumpSources {
        uint32_t first = std::numeric_limits<uint32_t>::max();
        uint32_t last = 0;
    };

    void TranslateInstruction(const Instruction& instruction)
    {
        const auto [op, a, b, c, bx] = instruction;
        switch (op) {
        case Old::Move: return Emit(New::Move, Register(a), Register(b));
        case Old::LoadK: return EmitWide(New::LoadK, Register(a), ConstantIndex(bx));
        case Old::LoadNil: return Emit(New::LoadNil, Register(a), Register(b));
        case Old::LoadBool: return TranslateLoadBool(instruction);
        case Old::GetUpvalue: return Emit(New::GetUpvalue, Register(a), Upvalue(b));
        case Old::SetUpvalue: return Emit(New::SetUpvalue, Register(a), Upvalue(b));
        case Old::GetGlobal: return EmitWide(New::GetGlobal, Register(a), ConstantIndex(bx));
        case Old::SetGlobal: return EmitWide(New::SetGlobal, Register(a), ConstantIndex(bx));
        case Old::GetTable: return Emit(New::GetTable, Register(a), Register(b), Value(c, 0));
        case Old::Self: return Emit(New::Self, Registers(a, 2), Register(b), Value(c, 0));
        case Old::SetTable: return EmitBinary(New::SetTable, Register(a), b, c);
        case Old::NewTable: return TranslateNewTable(instruction);
        case Old::Add: return EmitBinary(New::Add, Register(a), b, c);
        case Old::Sub: return TranslateSubtraction(instruction);
        case Old::Mul: return EmitBinary(New::Mul, Register(a), b, c);
        case Old::Div: return EmitBinary(New::Div, Register(a), b, c);
        case Old::Pow: return EmitBinary(New::Pow, Register(a), b, c);
        case Old::Negate: return Emit(New::Negate, Register(a), Register(b));
        case Old::Not: return Emit(New::Not, Register(a), Register(b));
        case Old::Concat: return Emit(New::Concat, Register(a), Register(b), Register(c));
        case Old::Jump: return EmitJump(New::Jump, 0, instruction.JumpTarget(m_pc));
        case Old::Equal: return EmitBinary(New::Equal, Condition(a), b, c);
        case Old::Less: return EmitBinary(New::Less, Condition(a), b, c);
        case Old::LessEqual: return EmitBinary(New::LessEqual, Condition(a), b, c);
        case Old::Test: return Emit(New::TestSet, Register(a), Register(b), Condition(c));
        case Old::Call: return TranslateCall(New::Call, a, b, c);
        case Old::TailCall: return TranslateCall(New::TailCall, a, b, 0);
        case Old::Return: return Emit(New::Return, b == 1 ? 0 : Registers(a, b ? b - 1 : 1), b);
        case Old::ForLoop: return TranslateForLoop(instruction);
        case Old::GenericForPrepare: return TranslateGenericForPrepare(instruction);
        case Old::GenericForLoop: return TranslateGenericForLoop(instruction);
        case Old::SetList: return TranslateSetList(instruction, bx % V50::kListBatchSize + 1);
        case Old::SetListOpen: return TranslateSetList(instruction, 0);
        case Old::Close: return Emit(New::Close, Register(a));
        case Old::Closure: return TranslateClosure(instruction);
        }
        Require(false);
    }

    // The instruction that is skipped may have become several.
    void TranslateLoadBool(const Instruction& instruction)
    {
        Emit(New::LoadBool, Register(instruction.a), instruction.b != 0);
        if (instruction.c)
            EmitJump(New::Jump, 0, m_pc + 2);
    }

    // The sizes are only hints, and no constructor has more entries than its function has instructions.
    void TranslateNewTable(const Instruction& instruction)
    {
        const auto hint = [&](uint64_t mantissa, uint32_t exponent) {
            return EncodeTableSize(std::min<uint64_t>(mantissa << std::min(exponent, 32u), m_function.code.size() * 2));
        };
        Emit(New::NewTable, Register(instruction.a), hint(instruction.b & 7, instruction.b >> 3),
             hint(instruction.c != 0, instruction.c));
    }

    void TranslateCall(New op, uint32_t function, uint32_t b, uint32_t c)
    {
        if ((m_openUpvalues[m_pc] >> function).any())
            Emit(New::Close, Register(function));
        const uint32_t resultCount = c ? c - 1 : 0;
        Emit(op, Registers(function, std::max({1u, b, resultCount})), b, c);
    }

    // 5.0 enters a numeric loop by subtracting the step and jumping to the loop's end, which checks the types every
    // time round. 5.1 checks them only in an instruction of its own, which also subtracts and jumps.
    void TranslateSubtraction(const Instruction& instruction)
    {
        const auto [op, a, b, c, bx] = instruction;
        const int64_t target = At(m_pc + 1).JumpTarget(m_pc + 1);
        const bool entersLoop =
            b == a && c == a + 2 && At(m_pc + 1).op == Old::Jump && At(target).op == Old::ForLoop && At(target).a == a;
        if (!entersLoop)
            return EmitBinary(New::Sub, Register(a), b, c);
        EmitBinary(New::Sub, Scratch(0), b, c); // only for its error, which scripts may have come to expect
        EmitJump(New::ForPrepare, Registers(a, 3), target);
        m_isPrepared[target] = true;
        ++m_pc;
    }

    // The counter is the visible variable, as in 5.0. The copy that 5.1 makes for the body lands in a free register.
    // 5.1's loop instruction takes its three values for numbers without looking, so unless they are known to be the
    // ones that its preparation checked, they are checked and made numbers in every round, as 5.0 does.
    void TranslateForLoop(const Instruction& instruction)
    {
        const uint32_t counter = Registers(instruction.a, 3);
        const int64_t body = instruction.JumpTarget(m_pc);
        m_registerCount = std::max(m_registerCount, counter + 4);
        if (!IsEnteredOnlyWhenPrepared(body) || MayChange(counter, body)) {
            EmitMoves(Scratch(0, 4), counter, 3);
            EmitWide(New::ForPrepare, Scratch(0), kJumpBias); // for its errors
            EmitWide(New::LoadK, Scratch(0), AddConstant(0.0));
            for (uint32_t value = counter; value < counter + 3; ++value)
                Emit(New::Sub, value, value, Scratch(0)); // exact, also for -0 and NaN
        }
        EmitJump(New::ForLoop, counter, body);
    }

    // Whether every way into the loop passes a preparation that an entry made of 5.0's subtraction and jump. Only the
    // instruction before the body can fall into it, and a jump or skip from outside lands neither in it nor on the
    // loop.
    bool IsEnteredOnlyWhenPrepared(int64_t body) const
    {
        if (!m_isPrepared[m_pc] || body < 1 || body > m_pc || At(body - 1).op != Old::Jump)
            return false;
        for (int64_t pc = body; pc <= m_pc; ++pc) {
            if (m_sources[pc].first < body || m_sources[pc].last > m_pc)
                return false;
        }
        return true;
    }

    // For each instruction, the first and the last of those that jump or skip to it, leaving out the entries into
    // numeric loops, whose preparation checks the loop's values.
    std::vector<JumpSources> FindJumpSources() const
    {
        std::vector<JumpSources> sources(m_function.code.size() + 1);
        for (uint32_t pc = 0; pc < m_function.code.size(); ++pc) {
            const int64_t target = JumpOrSkipTarget(pc);
            if (target < 0 || target >= int64_t(sources.size()) || IsLoopEntry(pc))
                continue;
            sources[target].first = std::min(sources[target].first, pc);
            sources[target].last = std::max(sources[target].last, pc);
        }
        return sources;
    }

    // The jump behind a subtraction that TranslateSubtraction turns into a preparation.
    bool IsLoopEntry(uint32_t pc) const
    {
        if (pc == 0 || At(pc).op != Old::Jump)
            return false;
        const Instruction subtraction = At(pc - 1);
        const Instruction target = At(At(pc).JumpTarget(pc));
        return subtraction.op == Old::Sub && subtraction.b == subtraction.a && subtraction.c == subtraction.a + 2 &&
               target.op == Old::ForLoop && target.a == subtraction.a;
    }

    // Where an instruction may go other than to the next one; -1 for nowhere.
    int64_t JumpOrSkipTarget(uint32_t pc) const
    {
        const Instruction instruction = At(pc);
        switch (instruction.op) {
        case Old::Jump:
        case Old::ForLoop:
        case Old::GenericForPrepare: return instruction.JumpTarget(pc);
        case Old::LoadBool: return instruction.c ? pc + 2 : -1;
        case Old::Equal:
        case Old::Less:
        case Old::LessEqual:
        case Old::Test:
        case Old::GenericForLoop: return pc + 2;
        default: return -1;
        }
    }

    // The first and the last; none when the first lies above the last and beyond every register.
    static std::pair<uint32_t, uint32_t> WrittenRegisters(const Instruction& instruction)
    {
        const uint32_t a = instruction.a;
        switch (instruction.op) {
        case Old::Jump:
        case Old::Equal:
        case Old::Less:
        case Old::LessEqual:
        case Old::SetGlobal:
        case Old::SetUpvalue:
        case Old::SetTable:
        case Old::Return:
        case Old::SetList:
        case Old::SetListOpen:
        case Old::Close: return {std::numeric_limits<uint32_t>::max(), 0};
        case Old::LoadNil: return {a, std::max(a, instruction.b)};
        case Old::Self:
        case Old::GenericForPrepare: return {a, a + 1};
        case Old::Call:
        case Old::TailCall:
        case Old::GenericForLoop: return {a, std::numeric_limits<uint32_t>::max()}; // a frame lies over them all
        default: return {a, a};
        }
    }

    // Whether the body may write one of the loop's three registers, or a closure may hold one of them.
    bool MayChange(uint32_t counter, int64_t body) const
    {
        for (int64_t pc = std::max<int64_t>(body, 0); pc < m_pc; ++pc) {
            const auto [first, last] = WrittenRegisters(At(pc));
            if (first <= counter + 2 && last >= counter)
                return true;
        }
        return (m_openUpvalues[m_pc] >> counter & RegisterSet(0b111)).any();
    }

    // 5.0 also accepts a bare table in place of the generator.
    void TranslateGenericForPrepare(const Instruction& instruction)
    {
        const uint32_t generator = Registers(instruction.a, 2);
        EmitHelper(Helper::PrepareIteration);
        EmitMoves(Scratch(1, 2), generator, 2);
        Emit(New::Call, Scratch(0), 3, 3);
        EmitMoves(generator, Scratch(0), 2);
        EmitJump(New::Jump, 0, instruction.JumpTarget(m_pc));
    }

    // The first variable is also the control value, and all variables live through the whole loop. 5.1's instruction
    // would call the generator on top of them.
    void TranslateGenericForLoop(const Instruction& instruction)
    {
        const uint32_t variableCount = instruction.c + 1;
        const uint32_t generator = Registers(instruction.a, 2 + variableCount);
        const uint32_t variables = generator + 2;
        const uint32_t call = Scratch(0, std::max(3u, variableCount));
        EmitMoves(call, generator, 3);
        Emit(New::Call, call, 3, variableCount + 1);
        EmitMoves(variables, call, variableCount);
        Emit(New::LoadNil, call, call);
        Emit(New::Equal, Condition(false), variables, call);
    }

    // 5.1 can store a batch only at a multiple of 50. Every batch but the first therefore fills a table of its own,
    // which a helper merges into the real one. `count` 0 takes the results of an open call.
    void TranslateSetList(const Instruction& instruction, uint32_t count)
    {
        const uint32_t table = Registers(instruction.a, 1 + count);
        Emit(New::SetList, table, count, 1);
        if (!IsLaterListBatch(instruction))
            return;
        EmitHelper(Helper::MergeListBatch);
        Emit(New::Move, Scratch(1), table);
        EmitWide(New::LoadK, Scratch(2), AddConstant(ListOffset(instruction)));
        Emit(New::Call, Scratch(0), 3, 2);
        Emit(New::Move, table, Scratch(0));
    }

    // Nothing can run between an open call and the instruction that takes its results, so a batch's table is swapped
    // in before the first of such a chain. The calls overwrite the scratch registers; the real table waits in the
    // batch.
    void PrepareForOpenResults(const Instruction& instruction)
    {
        const Instruction previous = At(int64_t(m_pc) - 1);
        if (previous.LeavesOpenResults()) {
            const uint32_t firstValue = instruction.op == Old::Return ? instruction.a : instruction.a + 1;
            return Require(instruction.TakesOpenResults() && firstValue <= previous.a);
        }
        Require(!instruction.TakesOpenResults());

        uint32_t last = m_pc;
        while (At(last).LeavesOpenResults())
            ++last;
        if (!IsLaterListBatch(At(last)))
            return;
        const uint32_t table = Register(At(last).a);
        Emit(New::NewTable, Scratch(0));
        Emit(New::SetTable, Scratch(0), Scratch(0), table);
        Emit(New::Move, table, Scratch(0));
    }

    // The instruction is followed by one word for each upvalue, saying where it comes from.
    void TranslateClosure(const Instruction& instruction)
    {
        if (instruction.bx >= m_function.children.size())
            return Require(false);
        const Prototype& child = m_function.children[instruction.bx];
        const uint32_t helperCount = child.usesHelpers ? kHelperCount : 0;

        EmitWide(New::Closure, Register(instruction.a), instruction.bx);
        for (uint32_t i = helperCount; i < child.upvalueCount; ++i) {
            const Instruction capture = At(m_pc + 1);
            if (capture.op == Old::Move)
                Emit(New::Move, 0, Register(capture.b));
            else if (capture.op == Old::GetUpvalue)
                Emit(New::GetUpvalue, 0, Upvalue(capture.b));
            else
                return Require(false);
            ++m_pc;
        }
        for (uint32_t i = 0; i < helperCount; ++i)
            Emit(New::GetUpvalue, 0, HelperUpvalue(Helper(i)));
    }

    // Operands

    void Require(bool condition) { m_valid &= condition; }

    uint32_t Checked(uint32_t value, bool condition)
    {
        Require(condition);
        return condition ? value : 0;
    }

    // Outside the code lies an instruction that matches no pattern.
    Instruction At(int64_t pc) const
    {
        return Instruction(uint64_t(pc) < m_function.code.size() ? m_function.code[pc] : uint32_t(Old::LoadK));
    }

    uint32_t Registers(uint32_t first, uint32_t count)
    {
        return Checked(first, first + count <= m_function.registerCount);
    }
    uint32_t Register(uint32_t index) { return Registers(index, 1); }
    uint32_t Upvalue(uint32_t index) { return Checked(index, index < m_function.upvalueCount); }
    uint32_t ConstantIndex(uint32_t index) { return Checked(index, index < m_ownConstantCount); }

    // The outcome that a test waits for before it takes the jump behind it.
    uint32_t Condition(uint32_t outcome) { return Checked(outcome, outcome <= 1 && At(m_pc + 1).op == Old::Jump); }

    // Registers above the function's own. They hold nothing from one 5.0 instruction to the next.
    uint32_t Scratch(uint32_t index, uint32_t count = 1)
    {
        const uint32_t first = m_function.registerCount + index;
        m_registerCount = std::max(m_registerCount, first + count);
        return first;
    }

    // A register or a constant. 5.0 reaches six constants more than 5.1 does; those go through a scratch register.
    uint32_t Value(uint32_t operand, uint32_t scratchIndex)
    {
        if (operand < V50::kFirstConstantOperand)
            return Register(operand);
        const uint32_t constant = ConstantIndex(operand - V50::kFirstConstantOperand);
        if (V51::kFirstConstantOperand + constant <= V51::kMaxOperand)
            return V51::kFirstConstantOperand + constant;
        EmitWide(New::LoadK, Scratch(scratchIndex), constant);
        return Scratch(scratchIndex);
    }

    uint32_t AddConstant(double number)
    {
        const auto index = uint32_t(m_function.constants.size());
        m_function.constants.emplace_back(number);
        return Checked(index, index <= kMaxBx);
    }

    uint32_t HelperUpvalue(Helper helper)
    {
        m_function.usesHelpers = true;
        return m_function.upvalueCount + uint32_t(helper);
    }

    // Output

    void EmitWord(uint32_t word)
    {
        m_code.push_back(word);
        if (!m_function.lines.empty())
            m_lines.push_back(m_function.lines[m_pc]);
    }

    void Emit(New op, uint32_t a, uint32_t b = 0, uint32_t c = 0) { EmitWord(V51::Encode(op, a, b, c)); }
    void EmitWide(New op, uint32_t a, uint32_t bx) { EmitWord(V51::EncodeWide(op, a, bx)); }
    void EmitHelper(Helper helper) { Emit(New::GetUpvalue, Scratch(0), HelperUpvalue(helper)); }

    void EmitBinary(New op, uint32_t a, uint32_t left, uint32_t right)
    {
        const uint32_t b = Value(left, 0);
        Emit(op, a, b, Value(right, 1));
    }

    void EmitMoves(uint32_t to, uint32_t from, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            Emit(New::Move, to + i, from + i);
    }

    void EmitJump(New op, uint32_t a, int64_t oldTarget)
    {
        m_jumps.push_back({uint32_t(m_code.size()), op, a, oldTarget});
        EmitWord(0);
    }

    void ResolveJumps()
    {
        for (const auto& [newPc, op, a, oldTarget] : m_jumps) {
            if (uint64_t(oldTarget) >= m_function.code.size() || At(oldTarget).TakesOpenResults())
                return Require(false);
            // A target that is not an instruction is out of any jump's reach.
            const int64_t distance = int64_t(m_newPc[oldTarget]) - (newPc + 1);
            m_code[newPc] = V51::EncodeWide(op, a, Checked(distance + kJumpBias, std::abs(distance) <= kJumpBias));
        }
    }

    uint32_t NewPcAtOrAfter(uint32_t oldPc) const
    {
        const auto first = m_newPc.begin() + std::min<size_t>(oldPc, m_function.code.size());
        return *std::find_if(first, m_newPc.end(), [](uint32_t pc) { return pc != kNotAnInstruction; });
    }

    bool Store()
    {
        const uint32_t upvalueCount = m_function.upvalueCount + (m_function.usesHelpers ? kHelperCount : 0);
        if (m_registerCount > kMaxRegisterCount || upvalueCount > std::numeric_limits<uint8_t>::max())
            return false;

        for (Local& local : m_function.locals)
            local = {local.name, NewPcAtOrAfter(local.start), NewPcAtOrAfter(local.end)};
        m_function.code = std::move(m_code);
        m_function.lines = std::move(m_lines);
        m_function.registerCount = uint8_t(m_registerCount);
        m_function.upvalueCount = uint8_t(upvalueCount);
        m_function.upvalueNames.resize(upvalueCount, "?"); // lua_setupvalue finds only those with a name
        return true;
    }

    Prototype& m_function;
    const std::vector<RegisterSet> m_openUpvalues;
    const std::vector<JumpSources> m_sources;
    std::vector<bool> m_isPrepared; // for each numeric loop, whether an entry checks its values
    std::vector<uint32_t> m_newPc;  // where each old instruction begins
    const size_t m_ownConstantCount;
    uint32_t m_registerCount; // with the scratch registers
    uint32_t m_pc = 0;
    bool m_valid = true;

    std::vector<uint32_t> m_code;
    std::vector<uint32_t> m_lines;
    std::vector<PendingJump> m_jumps;
};

} // namespace

bool TranslateFunction(Prototype& function)
{
    return FunctionTranslator(function).Translate();
}

} // namespace Corvane::EngineCore::LuaChunk
