// Each case is a program (.lua), its chunk from the Lua 5.0 compiler (.lub), and what Lua 5.0 prints for it (.out).
#include "EngineCore/External/LUA/ChunkLoader.h"
#include "EngineCore/External/LUA/LUAMemoryWrapper.h"
#include "EngineCore/External/LUA/Lua.h"
#include "EngineCore/External/LUA/LuaState.h"
#include "EngineCore/External/LUA/StringLibrary.h"
#include "EngineCore/External/LUA/Translator/Instructions.h"
#include "support/TestData.h"

#include <gmock/gmock.h>

#include <bit>
#include <random>

namespace Corvane::EngineCore {
namespace {

using LuaChunk::V50::Op;

constexpr const char* kCases[] = {"closures",       "errors", "expressions", "long_lists", "loop_variables",
                                  "many_constants", "loops",  "tables",      "varargs"};

std::string ReadCase(const std::string& file)
{
    return Testing::ReadText(Testing::SourcePath("tests/EngineCore/External/LUA/Translator/cases") / file);
}

class ChunkTranslatorTest : public testing::Test {
protected:
    ChunkTranslatorTest() { LUAMemoryWrapper::Init(); }
    ~ChunkTranslatorTest() override { LUAMemoryWrapper::Shutdown(); }

    // What the chunk prints, followed by its error if it has one.
    static std::string Run(std::string_view chunk, int instructionLimit = 10'000'000)
    {
        std::string output;
        LuaState lua;
        EXPECT_TRUE(lua.Open());
        const bool finished = lua.RunProtected([&](lua_State* state) {
            InstallGlobals(state, output);
            lua_sethook(state, StopEndlessLoop, LUA_MASKCOUNT, instructionLimit);
            if (!LoadChunk(state, chunk, "=test"))
                lua_error(state);
            lua_call(state, 0, 0);
        });
        return finished ? output : output + lua.GetLastError().CStr();
    }

private:
    static void StopEndlessLoop(lua_State* state, lua_Debug*)
    {
        // From now on every instruction fails, so that a pcall cannot keep the loop alive.
        lua_sethook(state, StopEndlessLoop, LUA_MASKCOUNT, 1);
        luaL_error(state, "endless loop");
    }

    static int Print(lua_State* state)
    {
        auto& output = *static_cast<std::string*>(lua_touserdata(state, lua_upvalueindex(1)));
        for (int i = 1, count = lua_gettop(state); i <= count; ++i) {
            lua_getglobal(state, "tostring");
            lua_pushvalue(state, i);
            lua_call(state, 1, 1);
            output.append(i > 1 ? "\t" : "").append(ToText(state, -1));
            lua_pop(state, 1);
        }
        output += '\n';
        return 0;
    }

    static void InstallGlobals(lua_State* state, std::string& output)
    {
        constexpr luaL_Reg kString[] = {{"len", LuaString::Len},   {"sub", LuaString::Sub},
                                        {"find", LuaString::Find}, {"gfind", LuaString::GFind},
                                        {"gsub", LuaString::GSub}, {}};
        luaL_register(state, "string", kString);
        lua_pushlightuserdata(state, &output);
        lua_pushcclosure(state, Print, 1);
        lua_setglobal(state, "print");
    }
};

// Writes a chunk by hand: `print` and the number 0.1 are the main function's constants 0 and 1.
class Assembler {
public:
    explicit Assembler(bool bigEndian = false) : m_bigEndian(bigEndian) {}

    static uint32_t Word(Op op, uint32_t a, uint32_t b, uint32_t c) { return Wide(op, a, b << 9 | c); }
    static uint32_t Wide(Op op, uint32_t a, uint32_t bx) { return uint32_t(op) | bx << 6 | a << 24; }

    // `childCode` is that of a nested function with one upvalue.
    std::string Chunk(const std::vector<uint32_t>& code, const std::vector<uint32_t>& childCode = {}) const
    {
        const std::string header = std::string("\x1BLua\x50") + char(!m_bigEndian) + "\4\4\4\6\x8\x9\x9\x8";
        const std::string children = childCode.empty() ? Int(0) : Int(1) + Function(1, childCode, Int(0));
        return header + Number(3.14159265358979323846E7) + Function(0, code, children);
    }

private:
    std::string Function(char upvalueCount, const std::vector<uint32_t>& code, const std::string& children) const
    {
        constexpr char kRegisterCount = 4;
        std::string bytes = Int(0) + Int(0) + std::string{upvalueCount, 0, 0, kRegisterCount};
        bytes += Int(0) + Int(0) + Int(0);
        bytes += Int(2) + '\4' + Int(6) + "print" + '\0' + '\3' + Number(0.1) + children + Int(code.size());
        for (const uint32_t word : code)
            bytes += Int(word);
        return bytes;
    }

    std::string Int(uint64_t value, size_t size = 4) const
    {
        std::string bytes(size, 0);
        for (size_t i = 0; i < size; ++i)
            bytes[m_bigEndian ? size - 1 - i : i] = char(value >> 8 * i);
        return bytes;
    }
    std::string Number(double value) const { return Int(std::bit_cast<uint64_t>(value), 8); }

    bool m_bigEndian;
};

constexpr auto Word = Assembler::Word;
constexpr auto Wide = Assembler::Wide;
const uint32_t kReturn = Word(Op::Return, 0, 1, 0);

TEST_F(ChunkTranslatorTest, ProgramsPrintWhatLua50Prints)
{
    for (const std::string name : kCases)
        EXPECT_EQ(Run(ReadCase(name + ".lub")), ReadCase(name + ".out")) << name;
}

TEST_F(ChunkTranslatorTest, ReadsBothByteOrdersAndRoundsNumbersToFloats)
{
    const std::vector code = {Wide(Op::GetGlobal, 0, 0), Wide(Op::LoadK, 1, 1), Word(Op::Call, 0, 2, 1), kReturn};
    for (const bool bigEndian : {false, true})
        EXPECT_EQ(Run(Assembler(bigEndian).Chunk(code)), "0.10000000149012\n");
}

TEST_F(ChunkTranslatorTest, NamesWhatIsWrongWithAHeader)
{
    const std::tuple<size_t, char, const char*> cases[] = {
        {1, 'l', "bad signature in test"},
        {4, 0x51, "test too new: read version 5.1; expected at most 5.0"},
        {4, 0x40, "test too old: read version 4.0; expected at least 5.0"},
        {13, 4, "virtual machine mismatch in test: size of number is 8 but read 4"},
        {21, 0, "unknown number format in test"},
    };
    for (const auto& [offset, value, error] : cases) {
        std::string chunk = Assembler().Chunk({kReturn});
        chunk[offset] = value;
        EXPECT_EQ(Run(chunk), error);
    }
}

TEST_F(ChunkTranslatorTest, RefusesCodeThatReachesOutside)
{
    const std::vector<uint32_t> cases[] = {
        {Word(Op::Move, 0, 4, 0), kReturn},
        {Wide(Op::LoadK, 0, 2), kReturn},
        {Word(Op::Add, 0, 0, 252), kReturn},
        {Word(Op::GetUpvalue, 0, 0, 0), Wide(Op::GenericForPrepare, 0, LuaChunk::kJumpBias), kReturn},
        {Wide(Op::Closure, 0, 0), kReturn},
        {Wide(Op::Jump, 0, LuaChunk::kJumpBias + 1), kReturn},
        {Word(Op::Call, 0, 1, 0), Word(Op::Call, 2, 0, 1), kReturn},
        {Word(Op(35), 0, 0, 0), kReturn},
    };
    for (const auto& code : cases)
        EXPECT_EQ(Run(Assembler().Chunk(code)), "bad code in test") << "case " << &code - cases;
}

TEST_F(ChunkTranslatorTest, AClosureCannotOverwriteItsOwnCallFrame)
{
    // The closure captures the register that it is called from, stores a number there and makes a call.
    const std::vector main = {Wide(Op::Closure, 0, 0), Word(Op::Move, 0, 0, 0), Word(Op::Call, 0, 1, 1), kReturn};
    const std::vector child = {Wide(Op::LoadK, 0, 1), Word(Op::SetUpvalue, 0, 0, 0), Wide(Op::GetGlobal, 0, 0),
                               Word(Op::Call, 0, 1, 1), kReturn};
    EXPECT_EQ(Run(Assembler().Chunk(main, child)), "\n");
}

TEST_F(ChunkTranslatorTest, ALoopTakesOnlyNumbersHoweverItIsEnteredOrChanged)
{
    using LuaChunk::kJumpBias;
    const auto loadNumber = [](uint32_t target) { return Wide(Op::LoadK, target, 1); };
    const uint32_t loadPrint = Wide(Op::GetGlobal, 1, 0);
    const struct {
        std::vector<uint32_t> code;
        const char* error;
    } cases[] = {
        // Reached without the subtraction and jump that prepare it, with a function as its counter.
        {{Wide(Op::GetGlobal, 0, 0), loadNumber(1), loadNumber(2), Wide(Op::ForLoop, 0, kJumpBias), kReturn},
         "'for' initial value must be a number"},
        // Prepared, but its body puts a function in place of the limit.
        {{loadNumber(0), loadNumber(1), loadNumber(2), Word(Op::Sub, 0, 0, 2), Wide(Op::Jump, 0, kJumpBias + 1),
          loadPrint, Wide(Op::ForLoop, 0, kJumpBias - 2), kReturn},
         "'for' limit must be a number"},
    };
    for (const auto& [code, error] : cases)
        EXPECT_THAT(Run(Assembler().Chunk(code)), testing::HasSubstr(error)) << error;
}

TEST_F(ChunkTranslatorTest, CutChunksAreRefusedAndMutatedOnesDoNoHarm)
{
    const std::string whole = ReadCase("closures.lub");
    for (size_t size = 1; size < whole.size(); ++size)
        ASSERT_EQ(Run(whole.substr(0, size)), "unexpected end of file in test") << size;

    std::mt19937 random(1);
    for (const std::string name : kCases) {
        const std::string chunk = ReadCase(name + ".lub");
        for (int round = 0; round < 300; ++round) {
            std::string mutated = chunk;
            mutated[1 + random() % (chunk.size() - 1)] ^= char(1 << random() % 8);
            Run(mutated, 20'000);
        }
    }
}

} // namespace
} // namespace Corvane::EngineCore
