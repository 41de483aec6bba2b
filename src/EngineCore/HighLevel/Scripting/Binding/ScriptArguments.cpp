// Telling scripts of the arguments that a function cannot use.
#include "EngineCore/External/LUA/ErrorText.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptCall.h"
#include "EngineCore/HighLevel/Scripting/ScriptAPI.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <string>

namespace Corvane::EngineCore {

namespace {

const char* DescribeType(int type)
{
    switch (type) {
    case LUA_TNONE: return "missing";
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return "a boolean";
    case LUA_TLIGHTUSERDATA: return "a handle";
    case LUA_TNUMBER: return "a number";
    case LUA_TSTRING: return "a text";
    case LUA_TTABLE: return "a table";
    case LUA_TFUNCTION: return "a function";
    default: return "a value of no script type";
    }
}

const char* DescribeKind(ArgumentKind kind)
{
    switch (kind) {
    case ArgumentKind::Number: return "a number";
    case ArgumentKind::Text: return "a text";
    case ArgumentKind::Handle: return "a handle";
    case ArgumentKind::Any: break;
    }
    return "a value";
}

// The signature's name of the argument, if it has one.
std::string NameArgument(const char* signature, uint32_t index)
{
    std::string_view names = signature ? signature : "";
    for (uint32_t i = 0; i < index && !names.empty(); ++i) {
        const size_t comma = names.find(',');
        names = comma == names.npos ? std::string_view() : names.substr(comma + 1);
    }
    while (names.starts_with(' '))
        names.remove_prefix(1);
    return std::string(names.substr(0, names.find(',')));
}

// The row of the running C function, preferring the name that the script called it by, as aliases share a binding.
std::pair<const ScriptAPIPackage*, const ScriptAPIFunction*> FindRow(lua_CFunction function, std::string_view calledAs)
{
    std::pair<const ScriptAPIPackage*, const ScriptAPIFunction*> found{};
    const AIStack* stack = AIStack::GetCurrent();
    if (!stack || !stack->GetScriptAPI() || !function)
        return found;
    for (const ScriptAPIPackage* package : stack->GetScriptAPI()->GetPackages()) {
        for (const ScriptAPIFunction& row : package->GetFunctions()) {
            if (row.function != function || (found.second && calledAs != row.name))
                continue;
            found = {package, &row};
            if (calledAs == row.name)
                return found;
        }
    }
    return found;
}

// What the argument is, when it is not of that kind; null when it is.
const char* DescribeFault(lua_State* state, uint32_t index, ArgumentKind kind)
{
    const int at = int(index) + 1;
    const int type = lua_type(state, at);
    switch (kind) {
    case ArgumentKind::Any: return nullptr;
    case ArgumentKind::Number: return lua_isnumber(state, at) ? nullptr : DescribeType(type);
    case ArgumentKind::Text:
        if (type == LUA_TSTRING && ToText(state, at).find('\0') != std::string_view::npos)
            return "a text with a zero byte in it";
        // An absent text reads as the empty one, which some functions take for "none".
        return type == LUA_TSTRING || type == LUA_TNUMBER || type == LUA_TNIL || type == LUA_TNONE ? nullptr
                                                                                                   : DescribeType(type);
    case ArgumentKind::Handle: {
        AIStack* stack = AIStack::GetCurrent();
        if (stack && stack->GetHandles().GetKind(ToHandle(state, at)) != HandleKind::None)
            return nullptr;
        return type == LUA_TLIGHTUSERDATA ? "a handle that names nothing" : DescribeType(type);
    }
    }
    return nullptr;
}

void ReportFault(lua_State* state, uint32_t index, ArgumentKind kind, const char* fault)
{
    AIStack* stack = AIStack::GetCurrent();
    lua_Debug frame;
    if (!stack || !lua_getstack(state, 0, &frame))
        return;
    lua_getinfo(state, "nf", &frame);
    const lua_CFunction function = lua_tocfunction(state, -1);
    lua_pop(state, 1);
    const std::string calledAs = frame.name ? frame.name : "?";

    std::string place = DescribeLuaFunction(state, 1);
    if (place.empty())
        place = "a call from the engine";
    const String key =
        String::Format("%s#%s#%p#%u", place.c_str(), calledAs.c_str(), reinterpret_cast<void*>(function), index);
    if (!stack->IsNewPlace(key.View()))
        return;

    const auto [package, row] = FindRow(function, calledAs);
    const std::string name = row ? std::string(package->GetName()) + '.' + row->name : calledAs;
    const std::string argument = row ? NameArgument(row->arguments, index) : std::string();
    Log::WarningF(LogCategory::Scripting, "%s : argument %u%s is %s where %s is read, in %s.", name.c_str(), index + 1,
                  argument.empty() ? "" : (" (" + argument + ")").c_str(), fault, DescribeKind(kind), place.c_str());
}

} // namespace

void ScriptCall::ReportMemory(lua_State* state)
{
    constexpr size_t kBoundMB = ScriptMemory::kBound >> 20;
    lua_Debug frame;
    if (!state || !lua_getstack(state, 0, &frame)) {
        Log::WarningF(LogCategory::Scripting,
                      "A plug-in's call : not enough memory (the game's scripts may hold %zu MB).", kBoundMB);
        return;
    }
    lua_getinfo(state, "nf", &frame);
    const lua_CFunction function = lua_tocfunction(state, -1);
    lua_pop(state, 1);
    const std::string calledAs = frame.name ? frame.name : "?";
    const auto [package, row] = FindRow(function, calledAs);
    const std::string name = row ? std::string(package->GetName()) + '.' + row->name : calledAs;
    std::string place = DescribeLuaFunction(state, 1);
    if (place.empty())
        place = "a call from the engine";
    Log::WarningF(LogCategory::Scripting, "%s : not enough memory (the game's scripts may hold %zu MB), in %s.",
                  name.c_str(), kBoundMB, place.c_str());
}

void ScriptCall::CheckArguments(lua_State* state, std::span<const ArgumentKind> kinds)
{
    for (uint32_t i = 0; i < kinds.size(); ++i) {
        if (const char* fault = DescribeFault(state, i, kinds[i]))
            return ReportFault(state, i, kinds[i], fault);
    }
}

void ScriptCall::CheckLastArgument(lua_State* state, std::span<const ArgumentKind> kinds)
{
    // Mostly it is a 0 that was given.
    if (!kinds.empty() && DescribeFault(state, uint32_t(kinds.size() - 1), kinds.back()))
        CheckArguments(state, kinds);
}

void ScriptCall::CheckText(lua_State* state, uint32_t index)
{
    if (const char* fault = DescribeFault(state, index, ArgumentKind::Text))
        ReportFault(state, index, ArgumentKind::Text, fault);
}

} // namespace Corvane::EngineCore
