// The native twins of the script functions, by identifier. Owned by the kernel.
#pragma once

#include "EngineCore/HighLevel/Scripting/Native/Plugin.h"
#include "EngineCore/LowLevel/Core/Containers/HashTable.h"

namespace Corvane::EngineCore {

class ScriptAPI;

class AINativeAPI {
public:
    // The table is built on the first look-up, since most games have no plug-in.
    explicit AINativeAPI(const ScriptAPI* scriptAPI) : m_scriptAPI(scriptAPI) {}

    // The identifier is the CRC-32 of "package.function". Null when there is no such twin.
    VZRX::AIFunctionCallback FindFunction(uint32_t identifier);

private:
    void RegisterFunctions();

    const ScriptAPI* m_scriptAPI;
    IntegerHashTable<VZRX::AIFunctionCallback, MemoryTag::AI> m_functions;
};

} // namespace Corvane::EngineCore
