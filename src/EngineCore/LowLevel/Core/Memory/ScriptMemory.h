// What the game's scripts hold, against one bound: their Lua memory, which the Lua allocator counts, and what the
// engine keeps for their values (texts, tables, hash tables, environments, XML documents), which those values count as
// they change. Lua counts on the main thread; values count on any thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Corvane::EngineCore::ScriptMemory {

// More than any sound game holds. Past it Lua's allocations fail, and a little before it the script functions that
// store values.
inline constexpr size_t kBound = size_t(1) << 30;

namespace Detail {
inline constinit std::atomic<size_t> luaBytes = 0;
inline constinit std::atomic<int64_t> valueBytes = 0;
} // namespace Detail

// Lua alone writes its count, so that counting costs it no more than an addition.
inline void CountLua(ptrdiff_t bytes)
{
    Detail::luaBytes.store(Detail::luaBytes.load(std::memory_order_relaxed) + size_t(bytes), std::memory_order_relaxed);
}
inline void CountValues(int64_t bytes)
{
    Detail::valueBytes.fetch_add(bytes, std::memory_order_relaxed);
}

inline size_t GetLuaBytes()
{
    return Detail::luaBytes.load(std::memory_order_relaxed);
}
inline size_t GetValueBytes()
{
    return size_t(std::max<int64_t>(0, Detail::valueBytes.load(std::memory_order_relaxed)));
}
inline size_t GetHeld()
{
    return GetLuaBytes() + GetValueBytes();
}

// Whether Lua may take that many bytes more.
inline bool HasRoomFor(size_t bytes)
{
    const size_t held = GetHeld();
    return held <= kBound && bytes <= kBound - held;
}

// Values stop short of the bound by that much, which stays for Lua: scripts that filled the engine with values can
// still run, and give them back.
inline constexpr size_t kLuaReserve = kBound / 16;
inline constexpr size_t kValueBound = kBound - kLuaReserve;

// Whether values may take that many bytes more.
inline bool HasRoomForValues(size_t bytes)
{
    const size_t held = GetHeld();
    return held <= kValueBound && bytes <= kValueBound - held;
}

// How many bytes values may take more.
inline size_t GetRoomForValues()
{
    const size_t held = GetHeld();
    return held < kValueBound ? kValueBound - held : 0;
}

// What storing `stored` bytes in place of `held` adds.
inline size_t GetGrowth(size_t held, size_t stored)
{
    return stored > held ? stored - held : 0;
}

// The bytes that one owner of values holds: they follow its content as it changes, and are given back when the owner
// goes. A copy of the owner counts its own; a move takes them along (Swap).
class Share {
public:
    Share() = default;
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share() { Set(0); }

    void Set(size_t bytes)
    {
        const auto held = uint32_t(std::min<size_t>(bytes, UINT32_MAX));
        if (held != m_bytes)
            CountValues(int64_t(held) - int64_t(m_bytes));
        m_bytes = held;
    }
    void Swap(Share& other) noexcept { std::swap(m_bytes, other.m_bytes); }

private:
    uint32_t m_bytes = 0; // one value's text, or one node of a document
};

} // namespace Corvane::EngineCore::ScriptMemory
