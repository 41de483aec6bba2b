#include "ScriptFixture.h"

#include <numeric>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

class TablePackage : public ScriptFixture {
protected:
    std::string After(const std::string& code) { return Run(code + " probe.trace(table.getRangeAt(list, 0, 1e30))"); }
};

TEST_F(TablePackage, EditsByPositionAndIgnoresThoseOutOfRange)
{
    EXPECT_EQ(After("table.add(list, 10) table.add(list, 'a') table.add(list, true)"), "10,a,true");
    Expect({
        {"table.getFirst(list), table.getLast(list), table.getAt(list, 1.9), table.getAt(list, 3)", "10,true,a,nil"},
        {"table.getSize(list), table.isEmpty(list), table.getRangeAt(list, 1, 1e30)", "3,false,a,true"},
        {"table.getSize(map), table.isEmpty(map), table.getLast(1)", "0,true,nil"},
        {"table.reserve(list, 100), table.reserve(list, 1e30), table.getSize(list)", "true,false,3"},
    });
    EXPECT_EQ(After("table.insertAt(list, 4, 'x') table.insertAt(list, 3, 'z') table.insertAt(list, -1, 0)"),
              "0,10,a,true,z");
    EXPECT_EQ(After("table.setAt(list, 5, 'x') table.setAt(list, 0, 5) table.setRangeAt(list, 3, 7, 8, 9)"),
              "5,10,a,7,8");
    EXPECT_EQ(After("table.swap(list, 0, 5) table.swap(list, 0, 2) table.reverse(list)"), "8,7,5,10,a");
    EXPECT_EQ(After("table.removeFirst(list) table.removeLast(list) table.removeAt(list, 1) table.removeAt(list, 2)"),
              "7,10");
    EXPECT_EQ(After("table.empty(list) table.removeLast(list) table.add(list, 1)"), "1");
}

TEST_F(TablePackage, ComparesTypesAsWellAsValues)
{
    Run("table.add(list, '1') table.add(list, '') table.add(list, me)");
    Expect({
        {"table.contains(list, '1'), table.contains(list, ''), table.contains(list, 1)", "true,true,false"},
        {"table.contains(list, nil), table.getSize(list), table.getLast(list)", "false,3"},
    });
}

TEST_F(TablePackage, ADestroyedObjectReadsAsNil)
{
    Object& object = Spawn();
    InGame([&] {
        GetUser().GetAIController().GetAIInstance("Data")->GetVariable("list")->GetTableValue()->Emplace(&object);
    });
    const std::string question = "table.getFirst(list), table.contains(list, nil)";
    EXPECT_EQ(Evaluate(question), "handle,false");

    // A handle that has outlived its object is stored nowhere.
    engineCall = [&] { game->DestroyRuntimeObject(object.GetID(), false, false); };
    EXPECT_EQ(After("local it = table.getFirst(list) probe.engine() table.add(list, 5) table.setAt(list, 1, it)"),
              "nil,5");
    EXPECT_EQ(Evaluate(question), "nil,true");
}

TEST_F(TablePackage, GivesAsLongARangeAsTheStackHolds)
{
    EXPECT_EQ(Run("for i = 1, 20000 do table.add(list, i) end "
                  "local some, all = {table.getRangeAt(list, 0, 500)}, {table.getRangeAt(list, 0, 20000)} "
                  "probe.trace(some[500], some[501], all[2000])"),
              "500,nil,2000");
}

TEST_F(TablePackage, ShufflesAsTheSeedDictatesAndStaysInsideTheTable)
{
    constexpr int kCount = 40;
    constexpr uint64_t kSeedThatDrawsOne = 12587189;

    std::vector<int> order(kCount);
    std::iota(order.begin(), order.end(), 1);
    uint64_t state = kSeedThatDrawsOne;
    for (int& item : order) {
        state = state * 16807 % 2147483647;
        std::swap(item, order[std::min(int(float(state) * 0x1p-31f * kCount), kCount - 1)]);
    }
    std::string expected;
    for (const int item : order)
        expected += (expected.empty() ? "" : ",") + std::to_string(item);

    EXPECT_EQ(After("for i = 1, 40 do table.add(list, i) end math.resetRandomSeed(12587189) table.shuffle(list)"),
              expected);
}

using HashTablePackage = ScriptFixture;

TEST_F(HashTablePackage, OrdersKeysByLengthThenBytes)
{
    Run("for _, key in ipairs({'b', 'ab', 'a', '', 5}) do hashtable.add(map, key, key) end hashtable.add(map, nil, 1)");
    Expect({
        {"hashtable.getSize(map), hashtable.getIndex(map, 'ab'), hashtable.getIndex(map, '')", "5,4,0"},
        {"hashtable.getKeyAt(map, 1), hashtable.getAt(map, 2), hashtable.get(map, '5') + 1", "5,a,6"},
        {"hashtable.getKeyAt(map, 5), hashtable.getAt(map, 5), hashtable.contains(map, nil)", ",nil,false"},
        {"hashtable.getIndex(map, 'z'), hashtable.getIndex(list, 'a'), hashtable.isEmpty(list)", "-1,-1,true"},
    });
}

TEST_F(HashTablePackage, AddNeverOverwritesAndSetNeverInserts)
{
    EXPECT_EQ(Run("hashtable.add(map, 'k', 1) hashtable.add(map, 'k', 2) probe.trace(hashtable.get(map, 'k')) "
                  "hashtable.set(map, 'k', 3) hashtable.set(map, 'k', me) hashtable.set(map, 'z', 4) "
                  "probe.trace(hashtable.get(map, 'k'), hashtable.getSize(map)) "
                  "hashtable.add(map, 'n', nil) hashtable.remove(map, 'k') hashtable.remove(map, 'z') "
                  "probe.trace(hashtable.contains(map, 'n'), hashtable.getSize(map)) "
                  "hashtable.empty(map) probe.trace(hashtable.isEmpty(map))"),
              "1 3,1 true,1 true");
}

} // namespace
} // namespace Corvane::Testing
