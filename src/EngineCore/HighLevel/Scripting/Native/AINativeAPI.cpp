#include "EngineCore/HighLevel/Scripting/Native/AINativeAPI.h"

#include "EngineCore/HighLevel/Scripting/ScriptAPI.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"

namespace Corvane::EngineCore {

VZRX::AIFunctionCallback AINativeAPI::FindFunction(uint32_t identifier)
{
    if (m_functions.IsEmpty() && m_scriptAPI)
        RegisterFunctions();
    const VZRX::AIFunctionCallback* twin = m_functions.Get(identifier);
    return twin ? *twin : nullptr;
}

void AINativeAPI::RegisterFunctions()
{
    for (const ScriptAPIPackage* package : m_scriptAPI->GetPackages()) {
        for (const ScriptAPIFunction& entry : package->GetFunctions()) {
            if (entry.twin)
                m_functions.Add(Crc32::Compute((String(package->GetName()) + '.' + entry.name).View()), entry.twin);
        }
    }
}

} // namespace Corvane::EngineCore
