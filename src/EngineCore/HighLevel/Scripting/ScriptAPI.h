// The description of everything that scripts can call: packages of functions and constants.
// Packages and their tables are constants that live as long as the process.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"

#include <span>
#include <variant>

struct lua_State;

namespace VZRX {
struct AIVariable;
}

namespace Corvane::EngineCore {

// Signatures are lists such as "hObject, nIndex", whose prefixes give the types: n number, s string, b boolean,
// h handle, k constant, t table, v any value.
struct ScriptAPIFunction {
    const char* name;
    int (*function)(lua_State* state); // null when only plug-ins can call it
    const char* returns = "";
    const char* arguments = "";
    const char* description = "";
    bool hidden = false; // deprecated or internal, yet registered like any other
    int (*twin)(int argumentCount, const VZRX::AIVariable* arguments, VZRX::AIVariable* results) = nullptr;
};

struct ScriptAPIConstant {
    const char* name;
    std::variant<std::monostate, float, const char*> value;
    bool hidden = false;
};

class ScriptAPIPackage {
public:
    constexpr explicit ScriptAPIPackage(const char* name, std::span<const ScriptAPIFunction> functions = {},
                                        std::span<const ScriptAPIConstant> constants = {})
        : m_name(name), m_functions(functions), m_constants(constants)
    {}

    constexpr const char* GetName() const { return m_name; }
    constexpr std::span<const ScriptAPIFunction> GetFunctions() const { return m_functions; }
    constexpr std::span<const ScriptAPIConstant> GetConstants() const { return m_constants; }

private:
    const char* m_name;
    std::span<const ScriptAPIFunction> m_functions;
    std::span<const ScriptAPIConstant> m_constants;
};

class ScriptAPI {
public:
    void AddPackage(const ScriptAPIPackage& package) { m_packages.AddIfNotPresent(&package); }
    std::span<const ScriptAPIPackage* const> GetPackages() const { return m_packages; }

private:
    Array<const ScriptAPIPackage*> m_packages;
};

} // namespace Corvane::EngineCore
