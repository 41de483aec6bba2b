#include "EngineCore/HighLevel/HUD/HUDCursor.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

Ref<Resource> HUDCursor::Create()
{
    Ref<HUDCursor> cursor = MakeRef<HUDCursor>();
    if (!cursor)
        Log::Error(LogCategory::None, "Not enougth memory to allocate HUDCursor");
    return cursor;
}

bool HUDCursor::Save()
{
    File file;
    if (OpenResourceFileForSave(file, false) && FinishSave(file))
        return true;
    Log::WarningF(LogCategory::LoadSave, "Counld not save HUDCursor '%s'", file.GetPath().CStr());
    return false;
}

} // namespace Corvane::EngineCore
