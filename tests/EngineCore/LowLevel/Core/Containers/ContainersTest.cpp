#include "EngineCore/LowLevel/Core/Containers/BitField.h"
#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Containers/Pool.h"
#include "EngineCore/LowLevel/Core/Containers/Queue.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"

#include <gmock/gmock.h>

namespace Corvane::EngineCore {
namespace {

using testing::ElementsAre;

template <class Range>
auto Items(const Range& range)
{
    return std::vector(range.begin(), range.end());
}

TEST(Array, DoublesUpTo1024ItemsThenGrowsBy1024)
{
    Array<int> array;
    Array<uint32_t> capacities;
    for (int i = 0; i < 3000; ++i) {
        array.Add(i);
        capacities.AddIfNotPresent(array.GetCapacity());
    }
    EXPECT_THAT(Items(capacities), ElementsAre(4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 3072));

    ASSERT_TRUE(array.Reserve(100));
    EXPECT_EQ(array.GetCapacity(), 3100u);
    array.FreeExtra();
    EXPECT_EQ(array.GetCapacity(), 3000u);
    EXPECT_EQ(array.GetLast(), 2999);
}

TEST(Array, TakesItsOwnItemsWhileItGrows)
{
    Array<String> array = {"a", "b"};
    array.Append(array);
    array.Add(array[1]);
    array.FreeExtra();
    array.InsertAt(1, array[0]);
    EXPECT_THAT(Items(array), ElementsAre("a", "a", "b", "a", "b", "b"));
}

TEST(Array, RefusesRunsAndSizesThatDoNotFit)
{
    Array<int> array = {0, 1, 2, 3, 4};
    array.RemoveAt(3, 3);
    array.RemoveAt(2, kNoIndex);
    EXPECT_FALSE(array.InsertAt(6, 9));
    EXPECT_FALSE(array.Reserve(kNoIndex));
    EXPECT_EQ(array.AddEmpty(kNoIndex), kNoIndex);
    array.RemoveAt(1, 3);
    EXPECT_THAT(Items(array), ElementsAre(0, 4));
}

TEST(HashTable, KeepsKeysInOrderAndNeverOverwritesOnAdd)
{
    IntegerHashTable<char> numbers;
    EXPECT_TRUE(numbers.Add(5, 'b') && numbers.Add(1, 'a') && numbers.Add(0x80000000, 'c'));
    EXPECT_FALSE(numbers.Add(5, 'x'));
    EXPECT_FALSE(numbers.Set(7, 'x'));
    EXPECT_EQ(numbers.Get(7), nullptr);
    EXPECT_THAT(Items(numbers.GetValues()), ElementsAre('a', 'b', 'c'));

    StringHashTable<int> texts;
    for (const char* key : {"b", "aa", "\xE9", "c"})
        texts.AddEmpty(key);
    EXPECT_THAT(Items(texts.GetKeys()), ElementsAre("b", "c", "\xE9", "aa"));
}

TEST(HashTable, RemovalKeepsKeysWithTheirValuesAndFreesTheRest)
{
    const size_t bytesBefore = Memory::GetUsedMemory();
    IntegerHashTable<Owned<uint32_t>> table;
    for (uint32_t key = 0; key < 6; ++key)
        table.Add(key, MakeOwned<uint32_t>({}, key * 10));

    EXPECT_TRUE(table.Remove(3));
    EXPECT_FALSE(table.Remove(3));
    for (uint32_t key = 6; key < 10; ++key)
        table.Add(key, MakeOwned<uint32_t>({}, key * 10));
    // From the fourth entry on, which is 4: 0 and 2 stay.
    table.RemoveIf([](uint32_t key, const auto&) { return key % 2 == 0; }, 3);
    EXPECT_THAT(Items(table.GetKeys()), ElementsAre(0, 1, 2, 5, 7, 9));
    table.RemoveIf([](uint32_t key, const auto&) { return key % 2 == 0 || key > 6; });
    EXPECT_THAT(Items(table.GetKeys()), ElementsAre(1, 5));
    EXPECT_EQ(**table.Get(5), 50u);
    table.RemoveIf([](uint32_t, const auto&) { return true; }, 7);
    EXPECT_THAT(Items(table.GetKeys()), ElementsAre(1, 5));

    table.RemoveAll(true);
    EXPECT_EQ(Memory::GetUsedMemory(), bytesBefore);
}

TEST(Pool, ReusesTheBlockFreedLastAndRefusesForeignOnes)
{
    Pool<uint64_t> pool;
    ASSERT_TRUE(pool.Create(3));
    uint64_t* first = pool.New();
    EXPECT_EQ(pool.New(), first + 1);
    EXPECT_EQ(pool.New(), first + 2);
    EXPECT_EQ(pool.New(), nullptr);

    EXPECT_FALSE(pool.Delete(first + 3));
    EXPECT_TRUE(pool.Delete(first) && pool.Delete(first + 1));
    EXPECT_EQ(pool.New(), first + 1);
    EXPECT_EQ(pool.New(), first);
}

TEST(Queue, IsBoundedAndWrapsAround)
{
    Queue<String> queue;
    EXPECT_FALSE(queue.PushBack("before Create"));
    ASSERT_TRUE(queue.Create(2));
    EXPECT_TRUE(queue.PushBack("a") && queue.PushBack("b"));
    EXPECT_FALSE(queue.PushBack("c"));
    queue.PopFirst();
    EXPECT_TRUE(queue.PushBack("d"));
    EXPECT_EQ(*queue.GetAt(0), "b");
    EXPECT_EQ(*queue.GetAt(1), "d");
    EXPECT_EQ(queue.GetAt(2), nullptr);
}

TEST(BitField, ChangesOneBitAndIgnoresThoseBeyondItsWidth)
{
    BitField256 bits;
    bits.Set(200, true);
    bits.Set(201, true);
    bits.Set(201, false);
    bits.Set(256, true);
    for (uint32_t index = 0; index < 300; ++index)
        EXPECT_EQ(bits.Get(index), index == 200) << index;
}

} // namespace
} // namespace Corvane::EngineCore
