// The header of an image file that is given by its path. An empty file is warned of; a missing one is not.
#pragma once

#include "EngineCore/LowLevel/Core/Images/Image.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore::ImageUtils {

std::optional<ImageInfo> GetTGAFileInfo(const String& path);
std::optional<ImageInfo> GetJPGFileInfo(const String& path);
std::optional<ImageInfo> GetDDSFileInfo(const String& path);
std::optional<ImageInfo> GetDDZFileInfo(const String& path);

// For a file whose magic does not match its extension.
void WarnOfInvalidFile(const String& path, const char* extension);

} // namespace Corvane::EngineCore::ImageUtils
