#include "EngineCore/HighLevel/HUD/HUDCursor.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

bool HUDCursor::Save()
{
    File file;
    if (OpenResourceFileForSave(file, false) && FinishSave(file))
        return true;
    Log::WarningF(LogCategory::LoadSave, "Counld not save HUDCursor '%s'", file.GetPath().CStr());
    return false;
}

} // namespace Corvane::EngineCore
