#include "EngineCore/LowLevel/Core/Images/ImageFileInfo.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_DXT.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_JPG.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_TGA.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore::ImageUtils {
namespace {

template <class Parser>
std::optional<ImageInfo> GetFileInfo(const String& path, Parser parse)
{
    File file;
    if (!file.OpenForLoad(path))
        return std::nullopt;
    if (file.GetBuffer().IsEmpty()) {
        Log::WarningF(LogCategory::LoadSave, "Null size image file : '%s'", path.CStr());
        return std::nullopt;
    }
    return parse(file.GetBuffer().GetBytes());
}

} // namespace

std::optional<ImageInfo> GetTGAFileInfo(const String& path)
{
    return GetFileInfo(path, GetTGAInfo);
}

std::optional<ImageInfo> GetJPGFileInfo(const String& path)
{
    return GetFileInfo(path, GetJPGInfo);
}

std::optional<ImageInfo> GetDDSFileInfo(const String& path)
{
    return GetFileInfo(path, GetDDSInfo);
}

std::optional<ImageInfo> GetDDZFileInfo(const String& path)
{
    return GetFileInfo(path, [&](std::span<const uint8_t> bytes) {
        const std::optional<ImageInfo> info = GetDDZInfo(bytes);
        if (!info)
            WarnOfInvalidFile(path, "ddz");
        return info;
    });
}

void WarnOfInvalidFile(const String& path, const char* extension)
{
    Log::WarningF(LogCategory::LoadSave, "The file \"%s\" doesn't appear to be a valid .%s file !", path.CStr(),
                  extension);
}

} // namespace Corvane::EngineCore::ImageUtils
