#include "EngineCore/External/LUA/Translator/OpenUpvalues.h"

#include "EngineCore/External/LUA/Translator/Instructions.h"

namespace Corvane::EngineCore::LuaChunk {

using V50::Instruction;
using V50::Op;

std::vector<RegisterSet> FindOpenUpvalues(const Prototype& function)
{
    const std::vector<uint32_t>& code = function.code;
    std::vector<RegisterSet> openAt(code.size());

    // Only a closure opens a register, so the flow starts at the closures.
    std::vector<uint32_t> pending;
    for (uint32_t pc = 0; pc < code.size(); ++pc) {
        if (Instruction(code[pc]).op == Op::Closure)
            pending.push_back(pc);
    }

    while (!pending.empty()) {
        const uint32_t pc = pending.back();
        pending.pop_back();
        const Instruction instruction(code[pc]);
        RegisterSet open = openAt[pc];
        const auto flowTo = [&](int64_t target) {
            if (uint64_t(target) < code.size() && (open & ~openAt[target]).any()) {
                openAt[target] |= open;
                pending.push_back(uint32_t(target));
            }
        };

        switch (instruction.op) {
        case Op::Return: break;
        case Op::Jump:
        case Op::GenericForPrepare: flowTo(instruction.JumpTarget(pc)); break;
        case Op::LoadBool: flowTo(pc + (instruction.c ? 2 : 1)); break;
        case Op::ForLoop:
            flowTo(instruction.JumpTarget(pc));
            flowTo(pc + 1);
            break;
        case Op::Equal:
        case Op::Less:
        case Op::LessEqual:
        case Op::Test:
        case Op::GenericForLoop:
            flowTo(pc + 1);
            flowTo(pc + 2);
            break;
        case Op::Close:
            open &= ~(~RegisterSet() << instruction.a);
            flowTo(pc + 1);
            break;
        case Op::Closure: {
            const bool exists = instruction.bx < function.children.size();
            const uint32_t next = pc + 1 + (exists ? function.children[instruction.bx].upvalueCount : 0);
            for (uint32_t i = pc + 1; i < next && i < code.size(); ++i) {
                if (const Instruction capture(code[i]); capture.op == Op::Move && capture.b < open.size())
                    open.set(capture.b);
            }
            flowTo(next);
            break;
        }
        default: flowTo(pc + 1);
        }
    }
    return openAt;
}

} // namespace Corvane::EngineCore::LuaChunk
