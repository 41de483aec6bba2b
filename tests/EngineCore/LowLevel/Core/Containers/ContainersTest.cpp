#include "EngineCore/LowLevel/Core/Containers/BitField.h"
#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Containers/Pool.h"
#include "EngineCore/LowLevel/Core/Containers/Queue.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"

#include <functional>
#include <gmock/gmock.h>
#include <numeric>
#include <random>
#include <vector>

namespace Corvane::EngineCore {
namespace {

using testing::ElementsAre;

template <class Range>
auto Items(const Range& range)
{
    return std::vector(range.begin(), range.end());
}

TEST(Array, DoublesUpTo1024ItemsThenGrowsBy1024UpTo4096ThenByAQuarter)
{
    Array<int> array;
    Array<uint32_t> capacities;
    for (int i = 0; i < 12000; ++i) {
        array.Add(i);
        capacities.AddIfNotPresent(array.GetCapacity());
    }
    EXPECT_THAT(Items(capacities),
                ElementsAre(4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 3072, 4096, 5120, 6400, 8000, 10000, 12500));

    ASSERT_TRUE(array.Reserve(2000));
    EXPECT_EQ(array.GetCapacity(), 14000u);
    array.FreeExtra();
    EXPECT_EQ(array.GetCapacity(), 12000u);
    EXPECT_EQ(array.GetLast(), 11999);
}

// An array is a pointer and two counts, whatever room it keeps in front of its items.
static_assert(sizeof(Array<uint8_t>) == 16 && sizeof(Array<String>) == 16);

// Each step is done to the array and to a vector, which must agree after it. `Make` gives the n-th item.
template <class T, class Make>
void InsertAndRemoveAnywhere(Make make)
{
    enum Where { Front, Middle, Back };
    struct Step {
        bool insert;
        Where where;
        uint32_t count = 1;
    };
    const Step steps[] = {
        {true, Front},  {true, Front},     {true, Back},   {true, Middle},  {true, Front},
        {true, Middle}, {false, Front},    {true, Front},  {false, Middle}, {false, Back},
        {true, Front},  {false, Front, 3}, {true, Middle}, {true, Front},   {false, Middle, 2},
        {true, Back},   {false, Back, 2},  {true, Front},  {true, Front},   {false, Front},
    };
    Array<T> array;
    std::vector<decltype(make(0))> expected;
    int next = 0;
    for (int round = 0; round < 40; ++round) {
        for (const Step& step : steps) {
            const auto size = uint32_t(expected.size());
            const uint32_t index = step.where == Front    ? 0
                                   : step.where == Middle ? size / 2
                                                          : size - (step.insert ? 0 : step.count);
            if (step.insert) {
                const auto item = make(next++);
                ASSERT_TRUE(array.InsertAt(index, T(item)));
                expected.insert(expected.begin() + index, item);
            } else if (step.count <= size) {
                array.RemoveAt(index, step.count);
                expected.erase(expected.begin() + index, expected.begin() + index + step.count);
            }
            ASSERT_THAT(Items(array), testing::ElementsAreArray(expected));
        }
    }
    // Emptied from the front one item at a time, then filled there again.
    for (int i = 0; i < 100; ++i)
        array.InsertAt(0, T(make(next++)));
    while (!array.IsEmpty())
        array.RemoveAt(0);
    EXPECT_TRUE(array.InsertAt(0, T(make(0))));
    EXPECT_TRUE(array.InsertAt(0, T(make(1))));
    EXPECT_THAT(Items(array), ElementsAre(make(1), make(0)));
    // Full with one item, it grows by one slot, too few in front of the first for the count of slots.
    array.RemoveLast();
    array.FreeExtra();
    EXPECT_TRUE(array.InsertAt(0, T(make(2))));
    EXPECT_THAT(Items(array), ElementsAre(make(2), make(1)));
}

TEST(Array, InsertsAndRemovesAnywhereInOrder)
{
    // Texts of more than 64 bytes come from the heap rather than from the string pools, which stay once made.
    const std::string text(80, 'x');
    const size_t bytesBefore = Memory::GetUsedMemory();
    InsertAndRemoveAnywhere<String>([&](int n) { return std::to_string(n) + text; });
    // Items smaller than the count of slots that the room in front keeps.
    InsertAndRemoveAnywhere<uint8_t>([](int n) { return uint8_t(n); });
    InsertAndRemoveAnywhere<uint16_t>([](int n) { return uint16_t(n * 7); });
    EXPECT_EQ(Memory::GetUsedMemory(), bytesBefore);
}

// An array filled from the front keeps room there: its storage is replaced as seldom as when filled from the back, and
// its items stay where they are.
TEST(Array, FillsFromTheFrontWithoutMovingItsItems)
{
    Array<uint32_t> array;
    uint32_t replaced = 0, shifted = 0;
    for (uint32_t i = 0; i < 100000; ++i) {
        const uint32_t* storage = array.GetData();
        array.InsertAt(0, i);
        const bool movedBack = storage && array.GetData() == storage - 1;
        shifted += array.GetData() == storage;
        replaced += array.GetData() != storage && !movedBack;
    }
    EXPECT_LT(replaced, 50u);
    EXPECT_LT(shifted, 10u);
    EXPECT_EQ(array[0], 99999u);
    EXPECT_EQ(array.GetLast(), 0u);
}

// Filled at the back and emptied from the front, it takes back the room that its first items leave.
TEST(Array, ServesAsAQueueWithoutReplacingItsStorage)
{
    Array<uint32_t> array;
    uint32_t replaced = 0;
    const uint32_t *storage = nullptr, *storageEnd = nullptr; // new storage starts with the items
    for (uint32_t i = 0; i < 100000; ++i) {
        array.Add(i);
        if (array.GetCount() > 3)
            array.RemoveAt(0);
        const uint32_t* items = array.GetData();
        if (items < storage || items >= storageEnd)
            ++replaced, storage = items, storageEnd = items;
        storageEnd = std::max(storageEnd, items + array.GetCapacity());
    }
    EXPECT_LT(replaced, 10u);
    EXPECT_THAT(Items(array), ElementsAre(99997, 99998, 99999));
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

// Items of 3 bytes, smaller than the count of slots that the room in front keeps, whose bytes must stay together.
struct Three {
    Three(int n = 0) : bytes{uint8_t(n), uint8_t(n >> 8), uint8_t(~(n ^ (n >> 8)))} {}
    uint8_t bytes[3];
};

// Items of 16 bytes whose halves must stay together.
struct Wide {
    Wide(int n = 0) : low(uint64_t(n)), high(~uint64_t(n)) {}
    uint64_t low, high;
};

// Items whose constructions and destructions are counted, each holding a block of its own.
struct Counted {
    Counted(int n = 0) : value(MakeOwned<uint32_t>({}, uint32_t(n))) { ++live; }
    Counted(const Counted& other) : Counted(int(*other.value)) {}
    Counted(Counted&& other) noexcept : value(std::move(other.value)) { ++live; }
    Counted& operator=(const Counted& other) { return *this = Counted(other); }
    Counted& operator=(Counted&&) noexcept = default;
    ~Counted() { --live; }
    Owned<uint32_t> value;
    static inline int64_t live = 0;
};

// Items of 24 bytes whose destructor looks at the arrays that hold their kind, as an owner's list may be looked at
// while one of its entries dies: it must find them whole, holding only live items and not the one that dies. A
// moved-from or destroyed item reads as torn.
struct Watcher {
    Watcher(int n = 0) : key(uint64_t(n)), check(~key), mixed(key * 0x9E3779B97F4A7C15) {}
    Watcher(const Watcher&) = default;
    Watcher(Watcher&& other) noexcept : Watcher(other) { other.check = 0; }
    Watcher& operator=(const Watcher&) = default;
    Watcher& operator=(Watcher&& other) noexcept
    {
        *this = other;
        other.check = 0;
        return *this;
    }
    ~Watcher()
    {
        if (sees && !sees(*this))
            ++wrongSights;
        check = 0;
    }
    uint64_t key, check, mixed;
    static inline std::function<bool(const Watcher& dying)> sees;
    static inline uint32_t wrongSights = 0;
};

// What an item stands for, or a value that no item is made from when its bytes were torn apart.
constexpr uint64_t kTorn = ~uint64_t(0);
uint64_t KeyOf(uint8_t item)
{
    return item;
}
uint64_t KeyOf(uint16_t item)
{
    return item;
}
uint64_t KeyOf(uint32_t item)
{
    return item;
}
uint64_t KeyOf(uint64_t item)
{
    return item;
}
uint64_t KeyOf(const Three& item)
{
    const auto [low, high, check] = item.bytes;
    return check == uint8_t(~(low ^ high)) ? low | high << 8 : kTorn;
}
uint64_t KeyOf(const Wide& item)
{
    return item.high == ~item.low ? item.low : kTorn;
}
uint64_t KeyOf(const Counted& item)
{
    return item.value ? *item.value : kTorn;
}
uint64_t KeyOf(const Watcher& item)
{
    return item.check == ~item.key && item.mixed == item.key * 0x9E3779B97F4A7C15 ? item.key : kTorn;
}

// For searches.
template <class T>
requires requires(const T& item)
{
    KeyOf(item);
} &&(!std::is_arithmetic_v<T>)bool operator==(const T& a, const T& b)
{
    return KeyOf(a) == KeyOf(b);
}

static_assert(sizeof(Three) == 3 && sizeof(Wide) == 16 && sizeof(Watcher) == 24);

template <class T, MemoryTag Tag>
struct ItemCase {
    using Item = T;
    static constexpr MemoryTag kTag = Tag;
};

template <class Case>
class ArrayAgainstVector : public testing::Test {};
using ItemCases = testing::Types<ItemCase<uint8_t, MemoryTag::ScriptValues>, ItemCase<uint16_t, MemoryTag::General>,
                                 ItemCase<Three, MemoryTag::ScriptValues>, ItemCase<uint32_t, MemoryTag::General>,
                                 ItemCase<uint64_t, MemoryTag::ScriptValues>, ItemCase<Wide, MemoryTag::ScriptValues>,
                                 ItemCase<Watcher, MemoryTag::ScriptValues>, ItemCase<Counted, MemoryTag::General>>;
TYPED_TEST_SUITE(ArrayAgainstVector, ItemCases);

// Random steps on two arrays, each followed by the same step on a vector; after every step the arrays hold what the
// vectors do, and what the allocator, the scripts' counter and the items' own count say they hold agrees with the
// number of slots that the word in front of each array's first item gives. Growing and shrinking phases take the arrays
// to a few hundred items and back.
TYPED_TEST(ArrayAgainstVector, AgreesWithAVectorAndCountsItsStorageAfterEveryStep)
{
    using T = typename TypeParam::Item;
    using Tested = Array<T, TypeParam::kTag>;
    constexpr bool kScriptValues = TypeParam::kTag == MemoryTag::ScriptValues;
    enum Op {
        Add,
        Emplace,
        AddEmpty,
        AddIfAbsent,
        Append,
        Insert,
        InsertEmpty,
        RemoveRun,
        RemoveItem,
        RemoveIf,
        RemoveLast,
        Resize,
        Reserve,
        Grow,
        FreeExtra,
        SetAt,
        SwapItems,
        Copy,
        Move,
        Swap,
        Empty,
        Release,
        kOpCount
    };
    constexpr uint32_t kGrowing[kOpCount] = {250, 60, 20, 20, 6,  300, 40, 50, 20, 3, 30,
                                             6,   40, 10, 10, 20, 20,  4,  4,  10, 0, 0};
    constexpr uint32_t kShrinking[kOpCount] = {40, 10, 4,  10, 0,  50, 10, 400, 60, 6, 150,
                                               10, 40, 10, 40, 20, 20, 20, 20,  20, 4, 4};

    const size_t bytesBefore = Memory::GetUsedMemory();
    const size_t valueBytesBefore = ScriptMemory::GetValueBytes();
    const int64_t liveBefore = Counted::live;
    std::mt19937 random(63);
    const auto below = [&](uint64_t n) { return uint32_t(random() % n); };
    {
        Tested arrays[2];
        std::vector<uint64_t> expected[2];
        int next = 0;
        size_t largest = 0;
        const uint64_t empty = KeyOf(T());
        if constexpr (std::is_same_v<T, Watcher>) {
            Watcher::wrongSights = 0;
            // The ends of each array stand for the rest: every step checks them all.
            Watcher::sees = [&](const Watcher& dying) {
                for (const Tested& array : arrays) {
                    const bool among = !std::less()(&dying, array.begin()) && std::less()(&dying, array.end());
                    if (among || (!array.IsEmpty() && (KeyOf(array[0]) == kTorn || KeyOf(array.GetLast()) == kTorn)))
                        return false;
                }
                return true;
            };
        }
        // Before the arrays go, which the destructor would otherwise look at.
        const struct Unwatch {
            ~Unwatch() { Watcher::sees = nullptr; }
        } unwatch;
        const auto check = [&](const char* step) {
            size_t bytes = 0, slotBytes = 0, blocks = 0, count = 0;
            for (int side = 0; side < 2; ++side) {
                const Tested& array = arrays[side];
                ASSERT_EQ(array.GetCount(), expected[side].size()) << step;
                for (uint32_t i = 0; i < array.GetCount(); ++i)
                    ASSERT_EQ(KeyOf(array[i]), expected[side][i]) << step << " at " << i;
                ASSERT_LE(array.GetCount(), array.GetCapacity()) << step;
                ASSERT_EQ(array.GetData() == nullptr, array.GetCapacity() == 0) << step;
                if (array.GetData()) {
                    const uint32_t slots = Memory::GetArrayCount(array.GetData());
                    ASSERT_GE(slots, array.GetCapacity()) << step;
                    slotBytes += slots * sizeof(T), ++blocks;
                }
                count += array.GetCount();
            }
            bytes = slotBytes + blocks * sizeof(uint32_t);
            if constexpr (std::is_same_v<T, Counted>) {
                ASSERT_EQ(Counted::live - liveBefore, int64_t(count)) << step;
                bytes += count * sizeof(uint32_t);
            }
            ASSERT_EQ(Memory::GetUsedMemory() - bytesBefore, bytes) << step;
            if constexpr (kScriptValues) {
                ASSERT_EQ(ScriptMemory::GetValueBytes() - valueBytesBefore, slotBytes) << step;
            }
            if constexpr (std::is_same_v<T, Watcher>) {
                ASSERT_EQ(Watcher::wrongSights, 0u) << step;
            }
        };

        for (uint32_t stepIndex = 0; stepIndex < 24000; ++stepIndex) {
            const uint32_t* weights = stepIndex / 4000 % 2 == 0 ? kGrowing : kShrinking;
            uint32_t pick = below(std::accumulate(weights, weights + kOpCount, 0u));
            auto op = Op(0);
            while (pick >= weights[op])
                pick -= weights[op], op = Op(op + 1);
            const int side = int(below(4) == 0);
            Tested& array = arrays[side];
            Tested& other = arrays[1 - side];
            std::vector<uint64_t>& items = expected[side];
            const auto size = uint32_t(items.size());
            // Most changes are at the front or at the back, where the array keeps room.
            const auto place = [&](uint32_t last) {
                const uint32_t where = below(5);
                return where < 2 ? 0 : where == 2 ? last : below(uint64_t(last) + 1);
            };
            // An item that the array holds, or one that it may not.
            const auto pickItem = [&] { return size != 0 && below(4) != 0 ? array[below(size)] : T(next++); };
            switch (op) {
            case Add: {
                const T* storage = array.GetData();
                const bool hadRoom = array.GetCount() < array.GetCapacity();
                ASSERT_EQ(array.Add(T(next)), size);
                items.push_back(KeyOf(T(next++)));
                if (hadRoom) {
                    ASSERT_EQ(array.GetData(), storage) << "an item added where there was room moved the others";
                }
                break;
            }
            case Emplace:
                // Now and then a copy of one of its own items, which the array may have to move as it grows.
                if (size != 0 && below(2) == 0) {
                    const uint32_t from = below(size);
                    ASSERT_EQ(array.Emplace(array[from]), size);
                    items.push_back(items[from]);
                } else {
                    ASSERT_EQ(array.Emplace(next), size);
                    items.push_back(KeyOf(T(next++)));
                }
                break;
            case AddEmpty: {
                const uint32_t count = below(8) == 0 ? below(200) : below(4);
                ASSERT_EQ(array.AddEmpty(count), size);
                items.insert(items.end(), count, empty);
                break;
            }
            case AddIfAbsent: {
                const T item = pickItem();
                const bool absent = std::ranges::find(items, KeyOf(item)) == items.end();
                ASSERT_EQ(array.AddIfNotPresent(item), absent);
                if (absent)
                    items.push_back(KeyOf(item));
                break;
            }
            case Append: {
                // The other array, or a run of this one's own items.
                if (below(2) == 0) {
                    ASSERT_EQ(array.Append(other), size);
                    items.insert(items.end(), expected[1 - side].begin(), expected[1 - side].end());
                } else {
                    const uint32_t first = below(uint64_t(size) + 1);
                    const uint32_t count = below(uint64_t(size - first) + 1);
                    ASSERT_EQ(array.Append({array.begin() + first, count}), size);
                    const std::vector run(items.begin() + first, items.begin() + first + count);
                    items.insert(items.end(), run.begin(), run.end());
                }
                break;
            }
            case Insert: {
                const uint32_t index = place(size);
                ASSERT_TRUE(array.InsertAt(index, T(next)));
                items.insert(items.begin() + index, KeyOf(T(next++)));
                break;
            }
            case InsertEmpty: {
                const uint32_t index = place(size);
                ASSERT_TRUE(array.InsertEmptyAt(index));
                items.insert(items.begin() + index, empty);
                break;
            }
            case RemoveRun: {
                // Now and then a run that reaches past the last item, which removes nothing.
                const uint32_t count = 1 + below(below(8) == 0 ? 40 : 4);
                const uint32_t index = below(16) == 0 ? place(size) : place(size > count ? size - count : 0);
                array.RemoveAt(index, count);
                if (uint64_t(index) + count <= size)
                    items.erase(items.begin() + index, items.begin() + index + count);
                break;
            }
            case RemoveItem: {
                const T item = pickItem();
                const auto found = std::ranges::find(items, KeyOf(item));
                const uint32_t index = found == items.end() ? kNoIndex : uint32_t(found - items.begin());
                ASSERT_EQ(array.Search(item), index);
                ASSERT_EQ(array.Contains(item), index != kNoIndex);
                ASSERT_EQ(array.Remove(item), index != kNoIndex);
                if (index != kNoIndex)
                    items.erase(found);
                break;
            }
            case RemoveIf: {
                const uint64_t remainder = below(5);
                const auto doomed = [&](uint64_t key) { return key % 5 == remainder; };
                const auto removed = uint32_t(std::erase_if(items, doomed));
                ASSERT_EQ(array.RemoveIf([&](const T& item) { return doomed(KeyOf(item)); }), removed);
                break;
            }
            case RemoveLast:
                ASSERT_EQ(array.RemoveLast(), size != 0);
                if (size != 0)
                    items.pop_back();
                break;
            case Resize: {
                const uint32_t count = below(uint64_t(size) + 40);
                ASSERT_TRUE(array.Resize(count));
                items.resize(count, empty);
                break;
            }
            case Reserve: {
                const uint32_t more = below(8) == 0 ? below(3000) : below(64);
                ASSERT_TRUE(array.Reserve(more));
                ASSERT_GE(array.GetCapacity() - array.GetCount(), more);
                break;
            }
            case Grow: {
                const uint32_t more = below(2) == 0 ? 0 : below(100);
                const uint32_t capacity = array.GetCapacity();
                ASSERT_TRUE(array.Grow(more));
                if (more != 0) {
                    ASSERT_EQ(array.GetCapacity(), capacity + more);
                } else {
                    ASSERT_GT(array.GetCapacity(), capacity);
                }
                break;
            }
            case FreeExtra:
                array.FreeExtra();
                ASSERT_EQ(array.GetCapacity(), size);
                break;
            case SetAt:
                if (size != 0) {
                    const uint32_t index = below(size);
                    array.SetAt(index, T(next));
                    items[index] = KeyOf(T(next++));
                }
                break;
            case SwapItems:
                if (size != 0) {
                    const uint32_t first = below(size), second = below(size);
                    array.Swap(first, second);
                    std::swap(items[first], items[second]);
                }
                break;
            case Copy:
                if (below(2) == 0) {
                    const Tested copy(array);
                    ASSERT_EQ(copy.GetCapacity(), size);
                    other = copy;
                } else {
                    other = array;
                }
                expected[1 - side] = items;
                break;
            case Move:
                if (below(2) == 0) {
                    Tested moved(std::move(array));
                    ASSERT_TRUE(array.IsEmpty() && array.GetData() == nullptr);
                    array = std::move(moved);
                } else {
                    other = std::move(array);
                    expected[1 - side] = std::exchange(items, {});
                    ASSERT_TRUE(array.IsEmpty() && array.GetData() == nullptr);
                }
                break;
            case Swap:
                std::swap(array, other);
                std::swap(items, expected[1 - side]);
                break;
            case Empty:
            case Release:
                array.RemoveAll(op == Release);
                items.clear();
                if (op == Release) {
                    ASSERT_EQ(array.GetData(), nullptr);
                }
                break;
            case kOpCount: break;
            }
            check(std::to_string(stepIndex).c_str());
            if (testing::Test::HasFatalFailure())
                return;
            largest = std::max(largest, items.size());
        }
        EXPECT_GT(largest, 500u);
    }
    EXPECT_EQ(Memory::GetUsedMemory(), bytesBefore);
    EXPECT_EQ(ScriptMemory::GetValueBytes(), valueBytesBefore);
    EXPECT_EQ(Counted::live, liveBefore);
}

// What the scripts' counter holds for an array of their values is what the allocator holds for it, less the count in
// front of the storage, however the array fills and empties, and wherever it keeps its room.
template <class T>
void CountAsScriptValuesFillingAndEmptyingBothEnds()
{
    const size_t bytesBefore = Memory::GetUsedMemory();
    const size_t valueBytesBefore = ScriptMemory::GetValueBytes();
    {
        Array<T, MemoryTag::ScriptValues> values;
        const auto agree = [&] {
            const size_t held = Memory::GetUsedMemory() - bytesBefore;
            const size_t counted = ScriptMemory::GetValueBytes() - valueBytesBefore;
            return held == (values.GetData() ? counted + sizeof(uint32_t) : counted);
        };
        const auto run = [&](const char* what, uint32_t times, auto step) {
            for (uint32_t i = 0; i < times; ++i) {
                step(i);
                ASSERT_TRUE(agree()) << what << " " << i << " of " << times;
            }
        };
        run("insert at the front", 20000, [&](uint32_t i) { values.InsertAt(0, T(i)); });
        run("remove the last", 10000, [&](uint32_t) { values.RemoveLast(); });
        run("remove the first", 5000, [&](uint32_t) { values.RemoveAt(0); });
        run("add", 30000, [&](uint32_t i) { values.Add(T(i)); });
        run("remove runs at the front", 4000, [&](uint32_t) { values.RemoveAt(0, 7); });
        EXPECT_EQ(values.GetCount(), 35000u - 4000 * 7);
        run("empty and insert at the front", 5000, [&](uint32_t i) {
            if (i == 0)
                values.RemoveAll();
            values.InsertAt(0, T(i));
        });
        EXPECT_EQ(values[0], T(4999));
        run("free what is spare", 1, [&](uint32_t) { values.FreeExtra(); });
        run("release", 1, [&](uint32_t) { values.RemoveAll(true); });
    }
    EXPECT_EQ(Memory::GetUsedMemory(), bytesBefore);
    EXPECT_EQ(ScriptMemory::GetValueBytes(), valueBytesBefore);
}

TEST(Array, CountsWhatItHoldsForScriptsExactlyAsItFillsAndEmptiesBothEnds)
{
    CountAsScriptValuesFillingAndEmptyingBothEnds<uint16_t>();
    CountAsScriptValuesFillingAndEmptyingBothEnds<uint64_t>();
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

    IntegerHashTable<uint32_t> descending;
    for (uint32_t key = 3000; key > 0; --key)
        descending.Add(key, key * 2);
    descending.Remove(1);
    EXPECT_EQ(descending.GetCount(), 2999u);
    EXPECT_TRUE(std::ranges::is_sorted(descending.GetKeys()));
    EXPECT_EQ(descending.GetKeyAt(0), 2u);
    EXPECT_EQ(*descending.Get(1234), 2468u);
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
