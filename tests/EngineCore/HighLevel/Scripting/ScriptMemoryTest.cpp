// What the engine holds for the scripts' values counts against the bound of their memory, so that a game that keeps
// storing cannot take all of the player's.
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"
#include "EngineCore/HighLevel/XML/XMLObject.h"
#include "support/GameFixture.h"
#include "support/LogCapture.h"

#include <sys/resource.h>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using testing::HasSubstr;

constexpr size_t kMegabyte = 1 << 20;

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class ScriptMemoryTest : public GameFixture {};

constexpr const char* kVariables = "local list = application.getCurrentUserAIVariable('Main', 'list') "
                                   "local map = application.getCurrentUserAIVariable('Main', 'map') "
                                   "local document = application.getCurrentUserAIVariable('Main', 'document') ";

// Each stores 4 GB of texts of a megabyte, and then once more; the rows past the bound store nothing.
TEST_F(ScriptMemoryTest, StoringTextsWithoutEndFailsAtTheBoundOnceToldAndTheGameGoesOn)
{
    struct Case {
        const char* row;
        const char* store; // of `s`, the i-th time
        const char* count;
        const char* empty;
    };
    const Case cases[] = {
        {"hashtable.add", "hashtable.add(map, 'k' .. i, s)", "hashtable.getSize(map)", "hashtable.empty(map)"},
        {"hashtable.set", "hashtable.add(map, 'k' .. i, 1) hashtable.set(map, 'k' .. i, s)",
         "(function() local n = 0 for j = 0, hashtable.getSize(map) - 1 do "
         "if hashtable.getAt(map, j) ~= 1 then n = n + 1 end end return n end)()",
         "hashtable.empty(map)"},
        {"table.add", "table.add(list, s)", "table.getSize(list)", "table.empty(list)"},
        {"table.insertAt", "table.insertAt(list, 0, s)", "table.getSize(list)", "table.empty(list)"},
        {"application.setCurrentUserEnvironmentVariable", "application.setCurrentUserEnvironmentVariable('v' .. i, s)",
         "application.getCurrentUserEnvironmentVariableCount()", "application.clearCurrentUserEnvironment()"},
        {"xml.appendElementChild", "xml.appendElementChild(xml.getRootElement(document), 'e', s)",
         "xml.getElementChildCount(xml.getRootElement(document))", "xml.empty(document)"},
    };
    AddUserAI(AIModelWriter("Main")
                  .Number("frames")
                  .Table("list")
                  .HashTable("map")
                  .XML("document")
                  .Handler("onEnterFrame", "this.frames(this.frames() + 1) probe.trace(this.frames())"));
    EXPECT_EQ(Step(1), "");
    const size_t valuesBefore = ScriptMemory::GetValueBytes();

    int frames = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const LogCapture log;
        const std::string fill = std::string(kVariables) + "local s = string.rep('x', 1048576) for i = 1, 4096 do " +
                                 c.store + " end probe.trace(" + c.count + ")";
        AIInstance& instance = *GetUser().GetAIController().AddAIInstance(
            LoadAI(AIModelWriter("Fill" + std::to_string(frames))
                       .Handler("onFill", fill)
                       .Handler("onEmpty", std::string(kVariables) + c.empty)));
        InGame([&] { EXPECT_TRUE(instance.CallHandler("onFill")); });
        const std::string trace = TakeTrace();
        ASSERT_FALSE(trace.empty());
        const auto stored = uint32_t(std::stoul(trace));
        // The texts of the scripts' own Lua take a little of the bound.
        EXPECT_GT(stored, 900u);
        EXPECT_LT(stored, 1024u);
        EXPECT_LE(ScriptMemory::GetHeld(), ScriptMemory::kValueBound + kMegabyte);
        EXPECT_LT(PeakKilobytes(), 2500L << 10);

        // The game goes on, and it is told once, of the row and of the handler.
        EXPECT_EQ(Step(2), std::to_string(frames + 1) + " " + std::to_string(frames + 2));
        frames += 2;
        const std::string warning = std::string(c.row) + " : not enough memory";
        EXPECT_EQ(std::ranges::count_if(
                      log.Problems(), [&](const std::string& line) { return line.find(warning) != std::string::npos; }),
                  1);
        EXPECT_THAT(log.Problems(), testing::Contains(HasSubstr("[Handler] Fill")));

        // What was held is given back, to the byte.
        InGame([&] { EXPECT_TRUE(instance.CallHandler("onEmpty")); });
        InGame([&] { GetUser().GetAIController().RemoveAIInstance(1); });
        EXPECT_LT(ScriptMemory::GetValueBytes(), valuesBefore + kMegabyte);
    }
}

// Past the bound a row may still store what takes no more than it gives back, so that a game can go on and free memory,
// also while its Lua holds the memory that values leave to it.
TEST_F(ScriptMemoryTest, AtTheBoundARowThatStoresNoMoreThanItReplacesStillStores)
{
    AddUserAI(AIModelWriter("Main").Table("list").HashTable("map").XML("document"));
    EXPECT_EQ(Step(1), "");
    const LogCapture log;
    const std::string replace =
        std::string(kVariables) +
        "local s = string.rep('x', 1048576) local t = string.rep('z', 1048576) "
        "table.add(list, s) table.add(list, s) table.add(list, s) "
        "application.setCurrentUserEnvironmentVariable('v', s) "
        "local root = xml.getRootElement(document) local e = xml.appendElementChild(root, 'e', s) "
        "local a = xml.appendElementAttribute(root, 'a', s) "
        "for i = 1, 1100 do hashtable.add(map, 'k' .. i, s) end "
        "local reserve = string.rep('y', 16 * 1048576) "
        "hashtable.set(map, 'k1', 0) hashtable.set(map, 'k2', t) "
        "table.setAt(list, 0, false) table.setAt(list, 1, t) table.setRangeAt(list, 2, t) "
        "application.setCurrentUserEnvironmentVariable('v', t) "
        "xml.setElementValue(e, t) xml.setAttributeValue(a, t) "
        "probe.trace(string.sub(tostring(hashtable.get(map, 'k1')), 1, 1), string.sub(hashtable.get(map, 'k2'), 1, 1), "
        "tostring(table.getAt(list, 0)), string.sub(table.getAt(list, 1), 1, 1), "
        "string.sub(table.getAt(list, 2), 1, 1), "
        "string.sub(application.getCurrentUserEnvironmentVariable('v'), 1, 1), "
        "string.sub(xml.getElementValue(e), 1, 1), string.sub(xml.getAttributeValue(a), 1, 1)) "
        "hashtable.empty(map) table.empty(list) application.clearCurrentUserEnvironment() xml.empty(document)";
    EXPECT_EQ(RunScript(replace), "0,z,false,z,z,z,z,z");
    EXPECT_TRUE(log.Contains("hashtable.add : not enough memory"));
    EXPECT_EQ(Step(1), "");
}

// A script that adds to a table without end pays the same for each element whatever the count: the elements move a
// number of times that grows with the logarithm of the count.
TEST_F(ScriptMemoryTest, ATableThatAScriptAddsToMovesItsElementsSeldom)
{
    AIInstance& main = AddUserAI(
        AIModelWriter("Main").Table("list").Handler("onAdd", "for i = 1, 1000 do table.add(this.list(), i) end"));
    EXPECT_EQ(Step(1), "");
    const AITable& list = *main.GetVariable("list")->GetTableValue();
    int moves = 0;
    for (int round = 0; round < 200; ++round) {
        const void* before = list.GetData();
        InGame([&] { EXPECT_TRUE(main.CallHandler("onAdd")); });
        moves += list.GetData() != before;
    }
    EXPECT_EQ(list.GetCount(), 200'000u);
    EXPECT_LE(moves, 20);
}

// A table that grows large takes no more than a share of what is left, and what it holds already takes what is added:
// past 2^24 numbers it once reserved all the room there was, and then refused every number and every other value.
TEST_F(ScriptMemoryTest, ATableOfTwentyMillionNumbersLeavesOtherValuesRoomAndFillsWhatItHolds)
{
    // An unoptimised build adds many times slower: there, values that the test counts as held leave the table the
    // room that 20 million numbers would find at 2^24, and it meets the same step at 2^21.
#ifdef NDEBUG
    constexpr int kNumbers = 20'000'000, kTexts = 100;
    constexpr int64_t kHeldAlready = 0;
#else
    constexpr int kNumbers = 2'500'000, kTexts = 10;
    constexpr int64_t kHeldAlready = 850 * kMegabyte;
#endif
    struct HeldAlready {
        HeldAlready() { ScriptMemory::CountValues(kHeldAlready); }
        ~HeldAlready() { ScriptMemory::CountValues(-kHeldAlready); }
    } heldAlready;
    const std::string numbers = std::to_string(kNumbers);
    const std::string texts = std::to_string(kTexts);

    AddUserAI(AIModelWriter("Main").Table("list").HashTable("map"));
    EXPECT_EQ(Step(1), "");
    const LogCapture log;
    const std::string fill = std::string(kVariables) + "for i = 1, " + numbers + " do table.add(list, i) end " +
                             "local s = string.rep('x', 1048576) for i = 1, " + texts +
                             " do hashtable.add(map, 'k' .. i, s) end "
                             "probe.trace(table.getSize(list), table.getLast(list), hashtable.getSize(map))";
    EXPECT_EQ(RunScript(fill), numbers + "," + numbers + "," + texts);
    EXPECT_FALSE(log.Contains("not enough memory"));

    // With the other values at the bound, numbers still go into the slots that the table holds.
    const std::string atBound =
        std::string(kVariables) + "local s = string.rep('y', 1048576) local n = " + texts +
        " while n < 4096 and hashtable.getSize(map) == n do n = n + 1 hashtable.add(map, 'k' .. n, s) end "
        "for i = 1, 1000 do table.add(list, -i) end "
        "probe.trace(table.getSize(list), table.getLast(list), hashtable.getSize(map) < 4096) "
        "table.empty(list) hashtable.empty(map)";
    EXPECT_EQ(RunScript(atBound), std::to_string(kNumbers + 1000) + ",-1000,true");
    EXPECT_TRUE(log.Contains("hashtable.add : not enough memory"));
    EXPECT_FALSE(log.Contains(" table.add : not enough memory"));
    EXPECT_LE(ScriptMemory::GetHeld(), ScriptMemory::kValueBound + kMegabyte);
    EXPECT_LT(PeakKilobytes(), 2500L << 10);
    EXPECT_EQ(Step(1), "");
}

// A variable that takes a copy of a table, a hash table or a document stores all that it holds once more.
TEST_F(ScriptMemoryTest, CopyingAContainerIntoAVariablePastTheBoundStoresNothing)
{
    AIInstance& main =
        AddUserAI(AIModelWriter("Main").Table("list").Table("first").Table("second").Table("third").Handler(
            "onCopy", "this.third(this.list()) probe.trace(table.getSize(this.third()))"));
    EXPECT_EQ(Step(1), "");
    const LogCapture log;
    const std::string copy = std::string(kVariables) +
                             "local s = string.rep('x', 1048576) for i = 1, 400 do table.add(list, s) end "
                             "probe.trace(application.setCurrentUserAIVariable('Main', 'first', list), "
                             "application.setCurrentUserAIVariable('Main', 'second', list), "
                             "table.getSize(application.getCurrentUserAIVariable('Main', 'first')), "
                             "table.getSize(application.getCurrentUserAIVariable('Main', 'second')))";
    EXPECT_EQ(RunScript(copy), "true,false,400,0");
    InGame([&] { EXPECT_TRUE(main.CallHandler("onCopy")); });
    EXPECT_EQ(TakeTrace(), "0");
    EXPECT_LE(ScriptMemory::GetHeld(), ScriptMemory::kBound);
    EXPECT_LT(PeakKilobytes(), 2500L << 10);
    EXPECT_TRUE(log.Contains("application.setCurrentUserAIVariable : not enough memory"));
}

// The bound holds the scripts' documents, not the engine's: a saved environment or a server's answer is read whole.
TEST_F(ScriptMemoryTest, TheEngineReadsItsOwnDocumentsWhateverTheScriptsHold)
{
    AddUserAI(AIModelWriter("Main").XML("document"));
    EXPECT_EQ(Step(1), "");
    // A row that stores below the bound lets the next refusal be told.
    EXPECT_EQ(RunScript(std::string(kVariables) + "xml.setElementValue(xml.getRootElement(document), 'x')"), "");
    // As if the scripts' values held all that they may.
    struct Filled {
        Filled() { ScriptMemory::CountValues(int64_t(ScriptMemory::kValueBound)); }
        ~Filled() { ScriptMemory::CountValues(-int64_t(ScriptMemory::kValueBound)); }
    } filled;

    XMLObject environment;
    EXPECT_TRUE(environment.CreateFromString(R"(<VE i="0" n="save"><V t="1" n="score">3</V></VE>)"));
    EXPECT_EQ(environment.GetRootElement()->GetChildCount(), 1u);

    const LogCapture log;
    EXPECT_EQ(RunScript(std::string(kVariables) + "probe.trace(xml.createFromString(document, '<a><b/></a>'))"),
              "false");
    EXPECT_TRUE(log.Contains("xml.createFromString : not enough memory"));
}

// A restarted game's scripts are told of a refusal that those of the game before were told of already.
TEST_F(ScriptMemoryTest, ARestartedGameIsToldOfItsRefusalsAgain)
{
    AddUserAI(AIModelWriter("Main").XML("document"));
    EXPECT_EQ(Step(1), "");
    struct Filled {
        Filled() { ScriptMemory::CountValues(int64_t(ScriptMemory::kValueBound)); }
        ~Filled() { ScriptMemory::CountValues(-int64_t(ScriptMemory::kValueBound)); }
    } filled;
    const LogCapture log;
    const std::string refused = std::string(kVariables) + "probe.trace(xml.createFromString(document, '<a><b/></a>'))";
    EXPECT_EQ(RunScript(refused), "false");
    EXPECT_EQ(RunScript(refused), "false");
    game->RequestRestart();
    Step(1);
    EXPECT_EQ(RunScript(refused), "false");
    EXPECT_EQ(std::ranges::count_if(log.Problems(),
                                    [](const std::string& line) {
                                        return line.find("xml.createFromString : not enough memory") !=
                                               std::string::npos;
                                    }),
              2);
}

// Every owner of values gives back all that it counted: texts, tables, hash tables with their keys, documents.
TEST_F(ScriptMemoryTest, ValuesCountWhatTheyHoldAndGiveItAllBack)
{
    const auto heldMB = [before = ScriptMemory::GetValueBytes()] {
        return double(ScriptMemory::GetValueBytes() - before) / kMegabyte;
    };
    {
        const AIVariable text(std::string(kMegabyte, 'x'));
        EXPECT_NEAR(heldMB(), 1, 0.01);

        AIVariable table, map;
        table.SetType(AIVariable::Type::Table);
        for (int i = 0; i < 10; ++i)
            table.GetTableValue()->Add(text);
        map.SetType(AIVariable::Type::HashTable);
        map.GetHashTableValue()->Add(std::string(kMegabyte, 'k'), text);
        EXPECT_NEAR(heldMB(), 13, 0.01);
        AIVariable copies[] = {table, map, AIVariable(std::move(map))};
        EXPECT_NEAR(heldMB(), 25, 0.01);

        XMLObject document;
        ASSERT_TRUE(document.CreateFromString(("<a b='" + std::string(kMegabyte, 'v') + "'><c/></a>").c_str()));
        ASSERT_TRUE(document.GetRootElement()->AppendChild("d", std::string(kMegabyte, 'w')));
        EXPECT_NEAR(heldMB(), 27, 0.01);
        document.GetRootElement()->RemoveAttributeAt(0);
        EXPECT_NEAR(heldMB(), 26, 0.01);

        table.SetStringValue("short");
        copies[0] = AIVariable();
        EXPECT_NEAR(heldMB(), 6, 0.01);
    }
    EXPECT_EQ(heldMB(), 0);
}

} // namespace
} // namespace Corvane::Testing
