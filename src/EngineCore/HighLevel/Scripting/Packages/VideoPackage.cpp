// The `video` package: the device's cameras, captured into a pixel map.
#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "EngineCore/LowLevel/Video/VIDDevice.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

VIDDevice* FindVideoDevice()
{
    return Kernel::GetInstance().GetVIDDevice();
}

} // namespace

template <>
struct ScriptTarget<VIDDevice> : ContextTarget<VIDDevice, FindVideoDevice> {};

namespace {

constexpr int32_t kMaxCaptureSide = 1024;
constexpr int32_t kMaxCaptureRate = 60;

uint32_t GetCaptureDeviceCount(const VIDDevice& video)
{
    return video.GetCaptureDeviceList().GetCount();
}

// Scripts address a camera by one byte, and read the empty text where no camera is.
String GetCaptureDeviceNameAt(const VIDDevice& video, uint32_t index)
{
    const Array<String>& names = video.GetCaptureDeviceList();
    const uint32_t slot = index & 0xFF;
    return slot < names.GetCount() ? names[slot] : String();
}

void SetActiveCaptureDevice(VIDDevice& video, uint32_t index)
{
    video.SetCaptureDevice(uint8_t(index & 0xFF));
}

// The name is the pixel map's own, not one in the running model's folder.
bool StartCaptureToPixelMap(VIDDevice& video, std::string_view name)
{
    const Ref<GFXPixelMap> pixelMap = Resource::GetFactory().GetResource<GFXPixelMap>(name);
    return pixelMap && video.StartCaptureToPixelMap(pixelMap.Get());
}

// Rows and columns of the stored frames are the camera's exchanged.
uint16_t GetCaptureWidth(const VIDDevice& video)
{
    uint16_t width = 0, height = 0;
    video.GetCaptureSize(width, height);
    return width;
}

uint16_t GetCaptureHeight(const VIDDevice& video)
{
    uint16_t width = 0, height = 0;
    video.GetCaptureSize(width, height);
    return height;
}

void SetCaptureWidth(VIDDevice& video, int32_t width)
{
    video.SetCaptureWidth(uint16_t(std::clamp(width, 0, kMaxCaptureSide)));
}

void SetCaptureHeight(VIDDevice& video, int32_t height)
{
    video.SetCaptureHeight(uint16_t(std::clamp(height, 0, kMaxCaptureSide)));
}

void SetCaptureRate(VIDDevice& video, int32_t rate)
{
    video.SetCaptureRate(uint8_t(std::clamp(rate, 0, kMaxCaptureRate)));
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&GetCaptureDeviceCount>("getCaptureDeviceCount", "nCount"),
    Row<&GetCaptureDeviceNameAt>("getCaptureDeviceNameAt", "sName", "nIndex"),
    Row<&SetActiveCaptureDevice>("setActiveCaptureDevice", "", "nIndex"),
    Row<&StartCaptureToPixelMap>("startCaptureToPixelMap", "bOK", "sPixelMapName"),
    Row<&VIDDevice::StopCaptureToPixelMap>("stopCapture"),
    Row<&GetCaptureWidth>("getCaptureWidth", "nWidth"),
    Row<&GetCaptureHeight>("getCaptureHeight", "nHeight"),
    Row<&VIDDevice::GetCaptureHorizontalFlip, true>("getCaptureHorizontalFlip", "bFlip"),
    Row<&SetCaptureWidth>("setCaptureWidth", "", "nWidth"),
    Row<&SetCaptureHeight>("setCaptureHeight", "", "nHeight"),
    Row<&SetCaptureRate>("setCaptureRate", "", "nRate"),
    Row<&VIDDevice::SetCaptureHorizontalFlip>("setCaptureHorizontalFlip", "", "bFlip"),
};

} // namespace

constexpr ScriptAPIPackage kVideoPackage("video", kFunctions);

} // namespace Corvane::EngineCore
