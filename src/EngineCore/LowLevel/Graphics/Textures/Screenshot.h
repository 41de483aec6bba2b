// Pictures of the screen, and the way by which any image in memory becomes a texture's file. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Images/Image.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore {

// The main render target as RGBA, bottom row first, turned upright if the screen is rotated. It is resized, before
// it is turned, only when neither side is 0 and both differ from the screen's.
std::optional<Image> CaptureScreen(uint16_t width = 0, uint16_t height = 0);

// The three characters after a dot that is fourth from the end, in lower case; empty when there is no such dot.
String GetImageExtension(const String& name);

// Hands the image to the download cache as a file of that name, which is a TGA file if it has no extension, and
// reloads the texture of the name without its extension if one is loaded.
[[nodiscard]] bool SaveImageToTexture(const ImageView& image, const String& name);

} // namespace Corvane::EngineCore
