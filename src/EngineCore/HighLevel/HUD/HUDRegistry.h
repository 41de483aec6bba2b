// The live components, actions and timers of one HUD tree, in the order they were made, with their tags. A tag names
// at most one object of each kind, is given at creation and kept until the object dies. Part of a HUD tree; main
// thread only.
#pragma once

#include "EngineCore/HighLevel/HUD/HUDAction.h"
#include "EngineCore/HighLevel/HUD/HUDElement.h"
#include "EngineCore/HighLevel/HUD/HUDTimer.h"
#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"

namespace Corvane::EngineCore {

class HUDRegistry {
public:
    // The objects of one kind. While a batch of destroys runs, the dead hold their places and give null. After it,
    // they may stay until they are as many as the living or until the register is read by index, so that objects
    // destroyed one at a time, in any order, go in time that grows with their count.
    template <class T>
    class Register {
    public:
        uint32_t GetCount() const { return Settle(), m_bySerial.GetCount(); }
        T* GetAt(uint32_t index) const { return index < GetCount() ? m_bySerial.GetAt(index).object.get() : nullptr; }
        // Null for a null tag, or one that nothing has.
        T* Find(const char* tag) const;
        // Null for an untagged object; the empty text is a tag of its own.
        const String* GetTag(const T& object) const;
        // A dead object's tag gives null while a batch runs.
        const StringHashTable<T*>& GetTags() const { return Settle(), m_tags; }

    private:
        friend class HUDRegistry;

        struct Entry {
            Owned<T> object;
            String tag;
            bool tagged = false;
        };

        static constexpr uint32_t kDeadSerial = 0; // serials count from 1

        uint32_t IndexOf(const T& object) const;
        // At the end of the last batch.
        void EndBatch();
        // Drops the dead that the batches left, before the register is read by index.
        void Settle() const
        {
            if (m_deadLeft)
                DropDead();
        }
        // Drops the entries of the dead: one pass over each table from the first of them, or, for one alone, its
        // removal.
        void DropDead() const;

        // Dropping the dead changes what no reader sees, so that the readers may do it.
        mutable IntegerHashTable<Entry> m_bySerial;   // in the order of creation
        mutable IntegerHashTable<uint32_t> m_serials; // by token
        mutable StringHashTable<T*> m_tags;
        // How many are dead, and places at or before the first that holds them, or kNoIndex. The places of the
        // dead in the tables by token and by tag move on by one for each object made since.
        mutable uint32_t m_deadCount = 0;
        mutable uint32_t m_firstDead = kNoIndex;
        mutable uint32_t m_firstDeadSerial = kNoIndex;
        mutable uint32_t m_firstDeadTag = kNoIndex;
        mutable bool m_deadLeft = false; // by batches that have ended
    };

    // While one lives, a destroyed object leaves its entries behind, dead, and they all go in one pass when the last
    // batch ends: many objects then go in time that grows with their count, in whatever order they go. Every destroy
    // is a batch of its own, so a container's subtree is one.
    class [[nodiscard]] Batch {
    public:
        explicit Batch(HUDRegistry& registry) : m_registry(registry) { ++registry.m_batchDepth; }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();

    private:
        HUDRegistry& m_registry;
    };

    // The warnings of one kind of object.
    struct Names {
        const char* tagInUse;
        const char* noMemory;
        const char* cannotTag;
    };

    // Null, after a warning, when the tag is taken or memory is exhausted. The kind is not checked.
    HUDElement* CreateComponent(HUDTree& tree, HUDElementKind kind, const char* tag);
    HUDAction* CreateAction(HUDTree& tree, const char* tag);
    HUDTimer* CreateTimer(HUDTree& tree, const char* tag);

    // The object is gone from the registry by the time its destructor runs, for a destructor that looks at it.
    void Destroy(HUDElement& component);
    void Destroy(HUDAction& action);
    void Destroy(HUDTimer& timer);

    const Register<HUDElement>& GetComponents() const { return m_components; }
    const Register<HUDAction>& GetActions() const { return m_actions; }
    const Register<HUDTimer>& GetTimers() const { return m_timers; }

    // Last made first.
    void DestroyAllActions();
    void DestroyAllTimers();

private:
    template <class T>
    T* Create(Register<T>& objects, const Names& names, const char* tag, Owned<T> object);
    template <class T>
    void Destroy(Register<T>& objects, T& object);
    template <class T>
    void DestroyAll(Register<T>& objects);

    Register<HUDElement> m_components;
    Register<HUDAction> m_actions;
    Register<HUDTimer> m_timers;
    uint32_t m_nextSerial = 1;
    uint32_t m_batchDepth = 0;
};

} // namespace Corvane::EngineCore
