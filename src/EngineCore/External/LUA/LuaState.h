// A Lua state as scripts expect it: pooled memory, the Lua 5.0 base library and the engine's error texts. Its scripts
// hold at most kMemoryLimit bytes, and can be ended from outside (LuaInterrupt). Main thread only.
#pragma once

#include "EngineCore/External/LUA/Lua.h"
#include "EngineCore/External/LUA/LuaInterrupt.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <cstdint>
#include <memory>

namespace Corvane::EngineCore {

struct ScriptFiles;

class LuaState {
public:
    // Past it an allocation fails as Lua's memory error does, in the script that asked. What the engine holds for the
    // scripts' values counts too.
    static constexpr size_t kMemoryLimit = ScriptMemory::kBound;

    LuaState() = default;
    LuaState(const LuaState&) = delete; // the state's allocator keeps its address
    LuaState& operator=(const LuaState&) = delete;

    // Closes the state that was open before. False when memory is exhausted. The scripts load the files that `files`
    // lets them, and none without it (OpenBaseLibrary).
    [[nodiscard]] bool Open(const ScriptFiles* files = nullptr);
    lua_State* Get() const { return m_state.get(); }

    // Runs `body(state)` on an empty frame, which is dropped afterwards. False when a Lua error ends it.
    // Whatever can raise an error belongs in such a body: outside one, an error ends the process. Allocates nothing.
    template <class Body>
    bool RunProtected(Body body)
    {
        return Run({[](lua_State* state, void* context) { (*static_cast<Body*>(context))(state); }, &body});
    }

    // Calls the function that lies under `argumentCount` arguments on top of the stack as a body of RunProtected
    // would, and drops them all. The stack has room for one more value. Saves the C call that a body takes.
    bool CallOnTop(int argumentCount);

    // Whether that many values more fit on the stack. Calls that the engine makes in a frame find the room reserved.
    bool HasRoom(int count)
    {
        lua_State* state = Get();
        return state &&
               ((m_inFrame && lua_gettop(state) + count <= m_frameBottom + kFrameRoom) || lua_checkstack(state, count));
    }

    // Between the two, the bottom of the stack holds the message handler, the frame value if there is one, and room
    // for the engine's calls, so that these need not look for either. Only on an empty stack; EndFrame empties it
    // again.
    void BeginFrame();
    void EndFrame();

    // A value of the registry that the engine's calls push often: the frames that begin from now on hold it at
    // kFrameValue, where pushing it costs less. Open forgets it.
    void SetFrameValue(int reference) { m_frameValue = reference; }
    static constexpr int kFrameValue = 2;

    // Whether the stack holds the frame's own values alone, outside any call. The engine's calls in a frame mostly
    // start so, and then need to look at the stack only this once.
    bool IsAtFrameBottom() const { return m_inFrame && m_callsInProgress == 0 && lua_gettop(Get()) == m_frameBottom; }
    // CallOnTop for what was pushed on a stack that IsAtFrameBottom, which drops all of it, also what the caller left
    // below the function.
    bool CallFromFrameBottom(int argumentCount)
    {
        LuaInterrupt::MarkOutermostCallBegin();
        ++m_callsInProgress;
        const int status = lua_pcall(Get(), argumentCount, 0, kFrameHandler);
        --m_callsInProgress;
        LuaInterrupt::MarkOutermostCallEnd();
        if (status == 0)
            lua_settop(Get(), m_frameBottom);
        else
            KeepError(m_frameBottom + 1, status);
        return status == 0;
    }

    // lua_call, for a body of RunProtected: what a script that it calls has the engine call runs in the script's time,
    // as part of its call (LuaInterrupt::MarkCall).
    void CallScript(int argumentCount, int resultCount)
    {
        const bool script = !lua_iscfunction(Get(), -argumentCount - 1);
        m_callsOfEngineCode -= script;
        lua_call(Get(), argumentCount, resultCount);
        m_callsOfEngineCode += script;
    }

    // Why RunProtected or CallOnTop last failed.
    const String& GetLastError() const { return m_lastError; }
    // Such an error, unlike the others, tells neither the place nor the handler.
    bool WasLastErrorMemory() const { return m_lastErrorWasMemory; }
    // For an error in a function of a model, the handler or state that called it (DescribeCallingHandler); else empty.
    const String& GetLastErrorCaller() const { return m_lastErrorCaller; }

    // A full collection. One that fails, as it may at the bound, is given up: the garbage is freed by then.
    void CollectGarbage();
    // A full collection of a state that this class opened, from wherever a Lua error may be raised, as a script's
    // collectgarbage. As the garbage goes, Lua's own tables shrink into new ones: the collection may hold that much
    // more than the state held when it began, also past the bound, so that a state at the bound is not kept from giving
    // back what it holds.
    static void Collect(lua_State* state);
    static constexpr size_t kCollectionRoom = kMemoryLimit / 16;
    uint32_t GetKilobytesInUse() const;

private:
    struct Task {
        void (*function)(lua_State* state, void* context);
        void* context;
    };
    struct Closer {
        void operator()(lua_State* state) const;
    };
    struct Budget {
        size_t inUse = 0;
        size_t collectionLimit = 0; // while a collection runs
    };
    static void* Allocate(void* budget, void* block, size_t oldSize, size_t newSize);

    // A frame's calls may need a few values more than a call from the engine pushes, for their arguments.
    static constexpr int kFrameRoom = 8;
    static constexpr int kFrameHandler = 1;

    static int Prepare(lua_State* state);
    static int DescribeEngineError(lua_State* state);
    static int RunTask(lua_State* state);
    bool Run(Task task);

    bool HandlerLiesBelow(int function) const;
    // Whether a Lua function runs below the engine's call that begins: the script that made it.
    bool IsScriptRunning() const { return m_callsInProgress > m_callsOfEngineCode; }
    // Takes the error of a failed call from the top, and drops all from the called function up.
    void KeepError(int function, int status);

    Budget m_budget;
    std::unique_ptr<lua_State, Closer> m_state;
    const ScriptFiles* m_files = nullptr;
    bool m_inFrame = false;
    uint32_t m_callsInProgress = 0;   // a protected call never lets an error past it
    uint32_t m_callsOfEngineCode = 0; // of those, the ones that run no script; an error unwinds them with their call
    bool m_collecting = false;
    int m_frameBottom = kFrameHandler; // the frame's own values end here
    int m_frameValue = LUA_NOREF;
    int m_messageHandler = 0; // in the registry, because pushing a C function anew allocates
    int m_taskRunner = 0;
    String m_lastError;
    bool m_lastErrorWasMemory = false;
    String m_lastErrorCaller;
    String m_pendingCaller; // found by the handler, until the error is kept
};

} // namespace Corvane::EngineCore
