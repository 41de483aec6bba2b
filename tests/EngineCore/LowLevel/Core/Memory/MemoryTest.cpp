#include "EngineCore/LowLevel/Core/Memory/AddressSanitizer.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Corvane::EngineCore {
namespace {

// Every test must leave the counters as it found them.
class MemoryTest : public testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_EQ(Memory::GetUsedMemory(), bytesBefore);
        EXPECT_EQ(Memory::GetUsedBlocks(), blocksBefore);
    }

    const size_t bytesBefore = Memory::GetUsedMemory();
    const size_t blocksBefore = Memory::GetUsedBlocks();
};

struct Node : RefCounter {
    Ref<Node> next;
};

struct LargeNode : Node {
    char payload[100] = {};
};

TEST_F(MemoryTest, ArraysAreAlignedAndAccountedWithTheirCount)
{
    long double* items = nullptr;
    ASSERT_TRUE(Memory::AllocArray(items, 10, true));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(items) % alignof(long double), 0u);
    EXPECT_EQ(Memory::GetArrayCount(items), 10u);
    EXPECT_EQ(Memory::GetUsedMemory() - bytesBefore, 10 * sizeof(long double) + 4);
    EXPECT_TRUE(Memory::FreeArray(items, true));
    EXPECT_EQ(items, nullptr);

    EXPECT_TRUE(Memory::AllocArray(items, 0, true));
    EXPECT_FALSE(Memory::FreeArray(items, true));
}

TEST_F(MemoryTest, OwnerOfABaseFreesTheWholeObject)
{
    struct First {
        virtual ~First() = default;
    };
    struct Second {
        virtual ~Second() = default;
    };
    struct Both : First, Second {
        Owned<int> member = MakeOwned<int>(MemoryTag::General, 7);
    };

    const Owned<Second> owner = MakeOwned<Both>();
    EXPECT_EQ(Memory::GetUsedMemory() - bytesBefore, sizeof(Both) + sizeof(int));
}

struct Padding {
    virtual ~Padding() = default;
    long double filler = 0;
};

struct SelfSizedBase {
    virtual ~SelfSizedBase() = default;
    static void* operator new(size_t) = delete;
    static void operator delete(void* block, size_t size) { Memory::RawFree(block, size); }
};

// The base is not the first, so the owner's pointer is not the block's.
struct SelfSizedKind : Padding, SelfSizedBase {
    Owned<int> member = MakeOwned<int>(MemoryTag::General, 7);
    char payload[100] = {};
};

TEST_F(MemoryTest, SelfSizedOwnerOfABaseFreesTheWholeObjectAndHoldsOnlyAPointer)
{
    static_assert(sizeof(OwnedSelfSized<SelfSizedBase>) == sizeof(void*));
    OwnedSelfSized<SelfSizedBase> owner = AsSelfSized<SelfSizedBase>(MakeOwned<SelfSizedKind>());
    ASSERT_NE(owner, nullptr);
    EXPECT_NE(static_cast<void*>(owner.get()), dynamic_cast<void*>(owner.get()));
    EXPECT_EQ(Memory::GetUsedMemory() - bytesBefore, sizeof(SelfSizedKind) + sizeof(int));
    owner.reset();
    EXPECT_EQ(Memory::GetUsedMemory(), bytesBefore);
}

TEST_F(MemoryTest, LastReferenceFreesTheWholeObject)
{
    Ref<Node> first = MakeRef<LargeNode>();
    Ref<Node> second = first.Get();
    EXPECT_EQ(first->GetRefCount(), 2u);
    first = nullptr;
    EXPECT_EQ(Memory::GetUsedMemory() - bytesBefore, sizeof(LargeNode));
}

TEST_F(MemoryTest, AssignmentKeepsWhatOnlyTheOldObjectHeld)
{
    Ref<Node> head = MakeRef<Node>();
    head->next = MakeRef<LargeNode>();
    head = head.Get();
    head = head->next;
    EXPECT_EQ(head->GetRefCount(), 1u);
    EXPECT_EQ(Memory::GetUsedMemory() - bytesBefore, sizeof(LargeNode));
}

struct Block {
    std::byte* bytes;
    size_t size;
};

// Each block is filled with a pattern of its own, which a block that overlaps another would spoil.
void Fill(const Block& block)
{
    for (size_t i = 0; i < block.size; ++i)
        block.bytes[i] = std::byte(reinterpret_cast<uintptr_t>(block.bytes) + i);
}

bool IsIntact(const Block& block)
{
    for (size_t i = 0; i < block.size; ++i) {
        if (block.bytes[i] != std::byte(reinterpret_cast<uintptr_t>(block.bytes) + i))
            return false;
    }
    return true;
}

TEST_F(MemoryTest, BlocksOfEverySizeAreAlignedApartAndAccounted)
{
    std::vector<Block> blocks;
    size_t bytes = 0;
    for (int round = 0; round < 3; ++round) {
        for (size_t size = 0; size <= 1100; size += round + 1) {
            auto* block = static_cast<std::byte*>(Memory::RawMalloc(size));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
            blocks.push_back({block, size});
            Fill(blocks.back());
            bytes += size;
        }
    }
    EXPECT_EQ(Memory::GetUsedMemory() - bytesBefore, bytes);
    EXPECT_EQ(Memory::GetUsedBlocks() - blocksBefore, blocks.size());
    // Every other block goes, and others take their places.
    for (size_t i = 0; i < blocks.size(); i += 2)
        Memory::RawFree(blocks[i].bytes, blocks[i].size);
    for (size_t i = 0; i < blocks.size(); i += 2) {
        blocks[i].bytes = static_cast<std::byte*>(Memory::RawMalloc(blocks[i].size));
        ASSERT_NE(blocks[i].bytes, nullptr);
        Fill(blocks[i]);
    }
    for (const Block& block : blocks) {
        EXPECT_TRUE(IsIntact(block)) << block.size << " bytes";
        Memory::RawFree(block.bytes, block.size);
    }
}

#ifndef CORVANE_ADDRESS_SANITIZER
// Objects made together and their parts lie together, and making and destroying objects reuses the same memory.
TEST_F(MemoryTest, SmallBlocksOfOneSizeFollowEachOtherAndTheLastFreedIsReusedFirst)
{
    // Blocks that earlier tests freed come first.
    std::vector<std::byte*> blocks(2000);
    for (std::byte*& block : blocks)
        block = static_cast<std::byte*>(Memory::RawMalloc(40));
    for (size_t i = blocks.size() - 100; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i] - blocks[i - 1], 48);
    for (std::byte* block : blocks)
        Memory::RawFree(block, 40);
    void* const reused = Memory::RawMalloc(33);
    EXPECT_EQ(reused, blocks.back());
    Memory::RawFree(reused, 33);
}
#endif

// A thread sanitizer's shadow memory would be counted too.
#if !defined(CORVANE_ADDRESS_SANITIZER) && !defined(__SANITIZE_THREAD__)
// What a process holds of the system's memory, in bytes.
size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

struct Held {
    size_t most = 0;  // while the blocks of a phase are all there
    size_t after = 0; // once everything is freed
};

// Phases of `blockCount` blocks of one size each, every one freed before the next. Runs in a process of its own, so
// that neither allocator finds what the other or an earlier test left.
template <class Allocate, class Release>
Held HeldByCycle(Allocate allocate, Release release, size_t blockCount, std::initializer_list<size_t> sizes)
{
    int results[2];
    if (pipe(results) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        std::vector<void*> blocks(blockCount);
        const size_t before = ResidentBytes();
        Held held;
        for (const size_t size : sizes) {
            for (void*& block : blocks) {
                block = allocate(size);
                if (!block)
                    _exit(EXIT_FAILURE);
                std::memset(block, 1, sizeof(void*));
            }
            held.most = std::max(held.most, ResidentBytes() - before);
            for (void* block : blocks)
                release(block, size);
        }
        held.after = ResidentBytes() - std::min(before, ResidentBytes());
        _exit(write(results[1], &held, sizeof held) == sizeof held ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    close(results[1]);
    Held held;
    const bool received = read(results[0], &held, sizeof held) == sizeof held;
    close(results[0]);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(received && WIFEXITED(status) && WEXITSTATUS(status) == EXIT_SUCCESS);
    return held;
}

Held HeldByEngine(size_t blockCount, std::initializer_list<size_t> sizes)
{
    return HeldByCycle([](size_t size) { return Memory::RawMalloc(size); },
                       [](void* block, size_t size) { Memory::RawFree(block, size); }, blockCount, sizes);
}

// Spans that a phase emptied serve the next phase's size, and beyond a pool for what the game uses go back to the
// system.
TEST_F(MemoryTest, CyclingBlockSizesHoldsLittleMoreThanThePlatformAllocator)
{
    constexpr size_t kBlockCount = 4'000'000;
    const Held engine = HeldByEngine(kBlockCount, {32, 48, 96, 160});
    const Held platform = HeldByCycle([](size_t size) { return std::malloc(size); },
                                      [](void* block, size_t) { std::free(block); }, kBlockCount, {32, 48, 96, 160});
    constexpr size_t kMB = 1 << 20;
    std::printf("held at most: %zu MB by the engine, %zu MB by the platform; afterwards %zu MB by the engine\n",
                engine.most / kMB, platform.most / kMB, engine.after / kMB);
    EXPECT_GT(platform.most, 4'000'000 * 160u);
    EXPECT_LE(engine.most, platform.most * 5 / 4);
    // What stays is a pool for what a game makes next, of a few tens of megabytes.
    EXPECT_LE(engine.after, 40 * kMB);
}

// A small game makes and frees megabytes of small blocks as it loads. The pool keeps a megabyte of them, not all.
TEST_F(MemoryTest, SmallBlocksThatASmallGameFreedGoBackToTheSystem)
{
    const Held engine = HeldByEngine(100'000, {64});
    constexpr size_t kMB = 1 << 20;
    std::printf("held at most: %zu KB; afterwards %zu KB\n", engine.most >> 10, engine.after >> 10);
    EXPECT_GT(engine.most, 6 * kMB);
    EXPECT_LE(engine.after, 4 * kMB);
}

// What a game still holds may lie in many spans that are nearly empty. The pool goes by the bytes in those blocks,
// not by the spans, so that the blocks of another size that the game then makes and frees go back to the system.
TEST_F(MemoryTest, PoolFollowsTheBytesInUseRatherThanTheSpansThatHoldThem)
{
    constexpr size_t kMB = 1 << 20;
    constexpr uintptr_t kSpanSize = 16 << 10;
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    const pid_t child = fork();
    if (child == 0) {
        // 25 MB in 64-byte blocks, of which one in each span stays.
        std::vector<void*> scattered(400'000);
        for (void*& block : scattered)
            block = Memory::RawMalloc(64);
        uintptr_t lastSpan = 0;
        for (void*& block : scattered) {
            const uintptr_t span = reinterpret_cast<uintptr_t>(block) / kSpanSize;
            if (span != lastSpan)
                lastSpan = span;
            else
                Memory::RawFree(std::exchange(block, nullptr), 64);
        }
        std::vector<void*> passing(200'000);
        const size_t before = ResidentBytes();
        for (void*& block : passing)
            block = Memory::RawMalloc(32);
        for (void* block : passing)
            Memory::RawFree(block, 32);
        const size_t after = ResidentBytes() - std::min(before, ResidentBytes());
        _exit(write(results[1], &after, sizeof after) == sizeof after ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    close(results[1]);
    size_t after = SIZE_MAX;
    const bool received = read(results[0], &after, sizeof after) == sizeof after;
    close(results[0]);
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(received && WIFEXITED(status) && WEXITSTATUS(status) == EXIT_SUCCESS);
    std::printf("kept of 6 MB made and freed: %zu KB\n", after >> 10);
    EXPECT_LE(after, 2 * kMB);
}
#endif

// Caught as the platform's allocator catches it, also in a build that checks nothing else.
TEST(MemoryDeathTest, BlockFreedTwiceStopsTheProcess)
{
    constexpr size_t kSize = 500;
    const auto again = [] {
        void* block = Memory::RawMalloc(kSize);
        Memory::RawFree(block, kSize);
        Memory::RawFree(block, kSize);
    };
    const auto afterOthersOfItsSize = [] {
        void* blocks[3];
        for (void*& block : blocks)
            block = Memory::RawMalloc(kSize);
        for (void* block : blocks)
            Memory::RawFree(block, kSize);
        Memory::RawFree(blocks[1], kSize);
    };
    // Enough blocks for their first spans to become empty and leave the size.
    const auto afterItsSpanWentBack = [] {
        std::vector<void*> blocks(200);
        for (void*& block : blocks)
            block = Memory::RawMalloc(kSize);
        for (void* block : blocks)
            Memory::RawFree(block, kSize);
        Memory::RawFree(blocks[0], kSize);
    };
    EXPECT_DEATH(again(), "double.free");
    EXPECT_DEATH(afterOthersOfItsSize(), "double.free");
    EXPECT_DEATH(afterItsSpanWentBack(), "double.free");
}

#ifndef CORVANE_ADDRESS_SANITIZER
// A block freed after its span was emptied and went to another size lies inside, or beyond, that size's blocks.
TEST(MemoryDeathTest, BlockFreedTwiceAfterItsSpanWentToAnotherSizeStopsTheProcess)
{
    // The region's spans, in which one size at a time is handed out from the start.
    constexpr uintptr_t kSpanSize = 16 << 10;
    constexpr size_t kOldSize = 48, kNewSize = 32;
    const auto spanOf = [](const void* block) { return reinterpret_cast<uintptr_t>(block) / kSpanSize; };
    // `offset` from the start of its span: at 48 it is no block of the new size, and at 96 one not yet handed out.
    const auto freeAgainAt = [&](uintptr_t offset) {
        // Enough for spans of their own, of which all but the last go to the pool when they empty.
        std::vector<void*> blocks(4000);
        for (void*& block : blocks)
            block = Memory::RawMalloc(kOldSize);
        void* stale = nullptr;
        for (void* block : blocks) {
            const bool own = spanOf(block) != spanOf(blocks.front()) && spanOf(block) != spanOf(blocks.back());
            if (own && reinterpret_cast<uintptr_t>(block) % kSpanSize == offset) {
                stale = block;
                break;
            }
        }
        if (!stale)
            return;
        for (void* block : blocks)
            Memory::RawFree(block, kOldSize);
        // Until the new size has the first block of the stale one's span.
        for (int i = 0; i < 1'000'000; ++i) {
            const void* block = Memory::RawMalloc(kNewSize);
            if (spanOf(block) == spanOf(stale)) {
                Memory::RawFree(stale, kOldSize);
                return;
            }
        }
    };
    EXPECT_DEATH(freeAgainAt(48), "double.free");
    EXPECT_DEATH(freeAgainAt(96), "double.free");
}
#endif

// Any thread may allocate and free, also the blocks that another made.
TEST(MemoryThreads, ThreadsShareTheHeapWithoutSpoilingEachOthersBlocks)
{
    const size_t bytesBefore = Memory::GetUsedMemory();
    constexpr int kThreadCount = 4;
    constexpr int kSteps = 20000;
    std::vector<Block> handedOver[kThreadCount];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreadCount; ++t) {
        threads.emplace_back([t, &handedOver] {
            std::mt19937 random(t);
            std::vector<Block> held;
            for (int step = 0; step < kSteps; ++step) {
                if (held.size() < 64 && random() % 3 != 0) {
                    const size_t size = random() % 700;
                    held.push_back({static_cast<std::byte*>(Memory::RawMalloc(size)), size});
                    ASSERT_NE(held.back().bytes, nullptr);
                    Fill(held.back());
                } else if (!held.empty()) {
                    const Block block = held[random() % held.size()];
                    std::erase_if(held, [&](const Block& other) { return other.bytes == block.bytes; });
                    ASSERT_TRUE(IsIntact(block));
                    Memory::RawFree(block.bytes, block.size);
                }
            }
            handedOver[t] = std::move(held);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Each thread frees what the next one left.
    threads.clear();
    for (int t = 0; t < kThreadCount; ++t) {
        threads.emplace_back([&blocks = handedOver[(t + 1) % kThreadCount]] {
            for (const Block& block : blocks) {
                EXPECT_TRUE(IsIntact(block));
                Memory::RawFree(block.bytes, block.size);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(Memory::GetUsedMemory(), bytesBefore);
}

} // namespace
} // namespace Corvane::EngineCore
