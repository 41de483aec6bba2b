#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace Corvane::EngineCore
