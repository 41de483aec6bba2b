#include "EngineCore/External/LUA/LuaState.h"

#include "EngineCore/External/LUA/BaseLibrary.h"
#include "EngineCore/External/LUA/ErrorText.h"
#include "EngineCore/External/LUA/LUAMemoryWrapper.h"
#include "EngineCore/External/LUA/Lua.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"

namespace Corvane::EngineCore {

namespace {

int ReportPanic(lua_State*)
{
    Log::Error(LogCategory::Scripting, "Panic in LUA !");
    return 0;
}

} // namespace

void LuaState::Closer::operator()(lua_State* state) const
{
    LuaInterrupt::Unregister(state);
    lua_close(state);
}

// Lua gives the old size of every block, and shrinks a block only when it holds less.
void* LuaState::Allocate(void* budget, void* block, size_t oldSize, size_t newSize)
{
    size_t& inUse = static_cast<Budget*>(budget)->inUse;
    if (newSize == 0) {
        LUAMemoryWrapper::Free(block, oldSize);
        inUse -= oldSize;
        ScriptMemory::CountLua(-ptrdiff_t(oldSize));
        return nullptr;
    }
    // The engine's values for the scripts count too.
    if (newSize > oldSize && !ScriptMemory::HasRoomFor(newSize - oldSize)) [[unlikely]] {
        const size_t limit = static_cast<Budget*>(budget)->collectionLimit;
        if (newSize - oldSize > limit || inUse > limit - (newSize - oldSize))
            return nullptr;
    }
    void* moved = LUAMemoryWrapper::Realloc(block, oldSize, newSize);
    if (moved) {
        inUse += newSize - oldSize;
        ScriptMemory::CountLua(ptrdiff_t(newSize - oldSize));
    }
    return moved;
}

bool LuaState::Open(const ScriptFiles* files)
{
    m_state.reset();
    m_files = files;
    m_inFrame = false;
    m_frameValue = LUA_NOREF;
    m_budget = {};
    m_state.reset(lua_newstate(Allocate, &m_budget));
    if (!m_state)
        return false;
    LuaInterrupt::Register(Get());

    lua_atpanic(Get(), ReportPanic);
    if (lua_cpcall(Get(), Prepare, this) != 0)
        m_state.reset();
    return m_state != nullptr;
}

int LuaState::Prepare(lua_State* state)
{
    auto& self = *static_cast<LuaState*>(lua_touserdata(state, 1));
    lua_pushlightuserdata(state, &self);
    lua_pushcclosure(state, DescribeEngineError, 1);
    self.m_messageHandler = luaL_ref(state, LUA_REGISTRYINDEX);
    lua_pushcfunction(state, RunTask);
    self.m_taskRunner = luaL_ref(state, LUA_REGISTRYINDEX);
    return OpenBaseLibrary(state, self.m_files);
}

// Upvalue: the LuaState. Scripts that catch errors have a handler of their own, which gives the same text.
int LuaState::DescribeEngineError(lua_State* state)
{
    auto& self = *static_cast<LuaState*>(lua_touserdata(state, lua_upvalueindex(1)));
    DescribeError(state);
    self.m_pendingCaller = DescribeCallingHandler(state).c_str();
    return 1;
}

int LuaState::RunTask(lua_State* state)
{
    const Task& task = *static_cast<const Task*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    task.function(state, task.context);
    return 0;
}

bool LuaState::Run(Task task)
{
    lua_State* state = Get();
    if (!state || !lua_checkstack(state, 3))
        return false;

    lua_rawgeti(state, LUA_REGISTRYINDEX, m_taskRunner);
    lua_pushlightuserdata(state, &task);
    return CallOnTop(1);
}

// Only the engine's own calls, and none made from within a script, see the frame's bottom as their stack's.
bool LuaState::HandlerLiesBelow(int function) const
{
    return m_inFrame && m_callsInProgress == 0 && function == m_frameBottom + 1;
}

bool LuaState::CallOnTop(int argumentCount)
{
    lua_State* state = Get();
    const int function = lua_gettop(state) - argumentCount;
    int handler = kFrameHandler;
    if (!HandlerLiesBelow(function)) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, m_messageHandler);
        lua_insert(state, function);
        handler = function;
    }
    const bool outermost = m_callsInProgress == 0;
    if (outermost)
        LuaInterrupt::MarkOutermostCallBegin();
    else if (!IsScriptRunning())
        LuaInterrupt::MarkCall();
    const uint32_t callsOfEngineCode = m_callsOfEngineCode;
    m_callsOfEngineCode += lua_iscfunction(state, -argumentCount - 1);
    ++m_callsInProgress;
    const int status = lua_pcall(state, argumentCount, 0, handler);
    --m_callsInProgress;
    m_callsOfEngineCode = callsOfEngineCode;
    if (outermost)
        LuaInterrupt::MarkOutermostCallEnd();
    if (status != 0)
        KeepError(function, status);
    // Lua drops the function and its arguments of a call that succeeds, and there is no handler to drop.
    else if (handler == function)
        lua_settop(state, function - 1);
    return status == 0;
}

void LuaState::KeepError(int function, int status)
{
    lua_State* state = Get();
    String error(lua_type(state, -1) == LUA_TSTRING ? ToText(state, -1) : "(error object is not a string)");
    // A memory error does not reach the handler.
    const bool memory = status == LUA_ERRMEM;
    String caller = memory ? String() : std::move(m_pendingCaller);
    m_pendingCaller = String();
    lua_settop(state, function - 1);
    // What the script was building is garbage now, and the next script would find no room beside it. The error told
    // is the script's, whatever the collection meets.
    if (memory)
        CollectGarbage();
    m_lastError = std::move(error);
    m_lastErrorWasMemory = memory;
    m_lastErrorCaller = std::move(caller);
}

void LuaState::BeginFrame()
{
    lua_State* state = Get();
    if (!state || m_inFrame || lua_gettop(state) != 0 || !lua_checkstack(state, kFrameValue + kFrameRoom))
        return;
    lua_rawgeti(state, LUA_REGISTRYINDEX, m_messageHandler);
    if (m_frameValue != LUA_NOREF)
        lua_rawgeti(state, LUA_REGISTRYINDEX, m_frameValue);
    m_frameBottom = lua_gettop(state);
    m_inFrame = true;
}

void LuaState::EndFrame()
{
    if (!m_inFrame)
        return;
    m_inFrame = false;
    lua_settop(Get(), 0);
}

void LuaState::CollectGarbage()
{
    // At the bound, Lua's own tables may find no room to shrink into, and the collection fails with a memory error,
    // which would start another.
    if (m_collecting)
        return;
    m_collecting = true;
    // A script's finalizer may raise an error. The finalizers are scripts.
    RunProtected([this](lua_State* state) {
        --m_callsOfEngineCode;
        Collect(state);
    });
    m_collecting = false;
}

void LuaState::Collect(lua_State* state)
{
    void* budget = nullptr;
    if (lua_getallocf(state, &budget) != Allocate) {
        lua_gc(state, LUA_GCCOLLECT, 0);
        return;
    }
    // A finalizer's collection takes the room of the one that runs it.
    size_t& limit = static_cast<Budget*>(budget)->collectionLimit;
    const size_t outerLimit = limit;
    if (outerLimit == 0)
        limit = static_cast<Budget*>(budget)->inUse + kCollectionRoom;
    struct Restore {
        size_t& limit;
        size_t value;
        ~Restore() { limit = value; }
    } restore{limit, outerLimit};
    lua_gc(state, LUA_GCCOLLECT, 0);
}

uint32_t LuaState::GetKilobytesInUse() const
{
    return m_state ? lua_gc(Get(), LUA_GCCOUNT, 0) : 0;
}

} // namespace Corvane::EngineCore
