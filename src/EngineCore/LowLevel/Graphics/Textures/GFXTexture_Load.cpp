#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {
namespace {

struct Reader {
    std::string_view extension;
    bool (GFXTexture::*load)(const String& path);
};

constexpr Reader kPVR{"pvr", &GFXTexture::LoadPVR};
constexpr Reader kETC{"etc", &GFXTexture::LoadETC};
constexpr Reader kDDZ{"ddz", &GFXTexture::LoadDDZ};
constexpr Reader kDDS{"dds", &GFXTexture::LoadDDS};
constexpr Reader kJPG{"jpg", &GFXTexture::LoadJPG};
constexpr Reader kTGA{"tga", &GFXTexture::LoadTGA};

// A player wants what was made for its hardware; the editor wants the source, unless its conversion is up to date.
constexpr Reader kPlayerOrder[] = {kPVR, kETC, kDDZ, kDDS, kJPG, kTGA};
constexpr Reader kEditorOrder[] = {kTGA, kJPG, kDDS, kDDZ};
constexpr Reader kConvertedEditorOrder[] = {kDDS, kTGA, kJPG, kDDZ};

String BuildPath(const GFXTexture& texture, const Reader& reader)
{
    return Resource::GetFactory().BuildPath(GFXTexture::kType, texture.GetName(), reader.extension);
}

bool IsOlder(const String& path, const String& otherPath)
{
    FileDateTime time;
    FileDateTime otherTime;
    return FileExists(path) && FileExists(otherPath) && GetFileModificationTime(path, time) &&
           GetFileModificationTime(otherPath, otherTime) && CompareFileDateTime(time, otherTime) < 0;
}

std::span<const Reader> ChooseOrder(const GFXTexture& texture)
{
    if (FileContext::Get().IsPlayerMode())
        return kPlayerOrder;
    return IsOlder(BuildPath(texture, kTGA), BuildPath(texture, kDDS)) ? kConvertedEditorOrder : kEditorOrder;
}

} // namespace

bool GFXTexture::Load()
{
    Reset();
    for (const Reader& reader : ChooseOrder(*this)) {
        if ((this->*reader.load)(BuildPath(*this, reader))) {
            (void)LoadEditionData(); // optional: most textures have none
            return true;
        }
    }
    WarnOfFailedLoad();
    return false;
}

void GFXTexture::WarnOfFailedLoad() const
{
    String folder;
    String fileName;
    GetName().SplitPath(folder, fileName, false);
    const String& shown = fileName.IsEmpty() ? GetName() : fileName;
    Log::WarningF(LogCategory::LoadSave, "Could not load texture '%s'", shown.CStr());
}

} // namespace Corvane::EngineCore
