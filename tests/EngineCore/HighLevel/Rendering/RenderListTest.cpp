#include "EngineCore/HighLevel/Rendering/RenderList.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Corvane::EngineCore {
namespace {

using testing::ElementsAreArray;

// Entries stand for objects by their address only, which the list never follows.
std::max_align_t g_objects[8];

Object* ObjectAt(uint32_t index)
{
    return reinterpret_cast<Object*>(&g_objects[index]);
}

// Gathers one entry for each key, each with an object of its own, and answers the objects in the order of the list.
std::vector<Object*> Gather(RenderList& list, const std::vector<uint32_t>& keys)
{
    list.Begin();
    for (const uint32_t key : keys) {
        RenderInfo info;
        info.object = ObjectAt(key);
        info.key.group = key;
        list.Add(info);
    }
    list.Sort();
    std::vector<Object*> objects;
    for (const RenderInfo& entry : list.GetEntries())
        objects.push_back(entry.object);
    return objects;
}

// A list that grows, shrinks, keeps its order or changes it from one pass to the next holds exactly what the pass
// gathered, in the order of the keys.
TEST(RenderListTest, EachPassHoldsWhatItGatheredInTheOrderOfTheKeys)
{
    const std::vector<std::vector<uint32_t>> passes = {
        {3, 1, 2}, {3, 1, 2}, {3, 1}, {1, 2, 3, 0}, {5}, {}, {7, 6, 5, 4}, {6, 7},
    };
    RenderList list;
    for (const std::vector<uint32_t>& keys : passes) {
        std::vector<uint32_t> sorted = keys;
        std::ranges::sort(sorted);
        std::vector<Object*> expected;
        for (const uint32_t key : sorted)
            expected.push_back(ObjectAt(key));
        EXPECT_THAT(Gather(list, keys), ElementsAreArray(expected));
        list.Clear();
        EXPECT_TRUE(list.GetEntries().empty());
    }
}

} // namespace
} // namespace Corvane::EngineCore
