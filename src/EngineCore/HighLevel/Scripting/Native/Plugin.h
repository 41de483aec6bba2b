// The interface between the engine and a native plug-in. It is all that a plug-in includes, and it links to nothing.
//
// A plug-in is a shared library that exports GetPlugin. Scripts call its packages like the engine's own, and it calls
// the engine's script functions through their native twins. Everything happens on the main thread.
#pragma once

#include <cstdint>

namespace VZRX {

inline constexpr uint32_t kSDKVersion = 1;
// A function's caller supplies this many result slots. For table.getRangeAt it supplies as many as it asks for.
inline constexpr int kMaxValueCount = 32;

// A script value. It does not own its text: an argument's lasts for the call, and a result of the engine's until the
// ring of 512 KB that it lies in has been written over.
struct AIVariable {
    enum class Type : uint8_t { Nil = 0, Number = 1, String = 2, Boolean = 3, Handle = 0x80 };

    constexpr AIVariable() = default;
    constexpr AIVariable(float value) : type(Type::Number), number(value) {}
    constexpr AIVariable(const char* value) : type(Type::String), string(value) {}
    constexpr AIVariable(bool value) : type(Type::Boolean), boolean(value) {}
    static constexpr AIVariable FromHandle(uintptr_t value)
    {
        AIVariable variable;
        variable.type = Type::Handle;
        variable.handle = value;
        return variable;
    }

    Type type = Type::Nil;
    union {
        uintptr_t handle = 0;
        float number;
        const char* string;
        bool boolean;
    };
};

// Returns the number of results that it wrote.
using AIFunctionCallback = int (*)(int argumentCount, const AIVariable* arguments, AIVariable* results);

struct AIFunction {
    const char* name;
    AIFunctionCallback callback;
};

struct AIConstant {
    const char* name;
    AIVariable value; // a number or a text
};

struct AIPackage {
    const char* name;
    const AIFunction* functions;
    uint32_t functionCount;
    const AIConstant* constants;
    uint32_t constantCount;
};

struct EngineAPI {
    // The identifier is the CRC-32 of "package.function". Null when there is no such twin.
    AIFunctionCallback (*findFunction)(uint32_t identifier);
    // A copy in the engine's ring, for returning a text that would not outlive the call. Null when it is too long.
    const char* (*copyStringToPool)(const char* text);
};

struct Plugin {
    uint32_t sdkVersion; // kSDKVersion
    const AIPackage* packages;
    uint32_t packageCount;
    EngineAPI* engine; // filled by the engine, unless null
};

} // namespace VZRX

extern "C" [[gnu::visibility("default")]] const VZRX::Plugin* GetPlugin();
