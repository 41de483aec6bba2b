// The device's cameras, for the game: the list of cameras, the settings of the next capture, the copy of the live
// picture into a pixel map at most at the capture rate, and a texture that shows it to the HUD's camera views. The
// kernel owns the one device; the game updates it at the start of each frame step. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Text/String.h"
#include "EngineCore/LowLevel/Core/Timer.h"
#include "EngineCore/LowLevel/Resource/Resource.h"
#include "EngineCore/LowLevel/Video/VIDDeviceThread.h"

namespace Corvane::EngineCore {

class GFXPixelMap;
class GFXTexture;

class VIDDevice {
public:
    // At most this many cameras are listed, since scripts address them with one byte.
    static constexpr uint32_t kMaxCaptureDevices = 255;
    static constexpr uint16_t kDefaultWidth = 320;
    static constexpr uint16_t kDefaultHeight = 240;
    static constexpr uint8_t kDefaultRate = 15;

    // Null on a host without cameras. The camera list is made here, once.
    explicit VIDDevice(VIDCameraSystem* cameras);
    ~VIDDevice();

    const Array<String>& GetCaptureDeviceList() const { return m_devices; }

    // Each takes effect at the next start of capture.
    void SetCaptureDevice(uint8_t index);
    void SetCaptureWidth(uint16_t width) { m_width = width; }
    void SetCaptureHeight(uint16_t height) { m_height = height; }
    // 0 is taken as 1. The copy into the pixel map follows the rate at once.
    void SetCaptureRate(uint8_t rate) { m_rate = rate != 0 ? rate : 1; }
    // Reaches the frame copy, which does not mirror.
    void SetCaptureHorizontalFlip(bool flip);
    uint8_t GetCaptureDevice() const { return m_device; }
    uint16_t GetCaptureWidth() const { return m_width; }
    uint16_t GetCaptureHeight() const { return m_height; }
    uint8_t GetCaptureRate() const { return m_rate; }
    bool GetCaptureHorizontalFlip() const { return m_horizontalFlip; }

    bool StartCapture();
    void StopCapture();
    bool IsCapturing() const { return m_capturing; }

    // The kept frame's size: the camera's height by its width. False, 0 × 0, while not capturing or no size is known.
    bool GetCaptureSize(uint16_t& width, uint16_t& height) const;
    // The frame as RGBA, its rows one after the other. False without one, or when the destination is too small.
    bool CopyCaptureFrame(std::span<uint8_t> destination);

    // Starts capture when needed; the map then gets the frames from its corner at (0, 0), when they fit in it.
    bool StartCaptureToPixelMap(GFXPixelMap* pixelMap);
    // Capture stops unless a HUD view still shows it.
    void StopCaptureToPixelMap();
    GFXPixelMap* GetCapturePixelMap() const { return m_target.Get(); }

    // The HUD's camera views. Adding starts capture, and fails when it cannot; capture stops when the last view and
    // the pixel map have gone.
    bool AddCaptureTextureUser();
    void RemoveCaptureTextureUser();
    uint32_t GetCaptureTextureUserCount() const { return m_textureUsers; }
    // Holds the newest frame at its lower left, sides the next powers of two above the frame's. Null while nobody
    // shows the capture or no frame size is known.
    GFXTexture* GetCaptureTexture();

    // Each game frame. False when the device has no camera list.
    bool Update();
    // The game's reset: the pixel map goes and the settings are the first ones again, except the flip flag.
    void Reset();
    bool Shutdown();

private:
    void UpdateCaptureTexture();
    void ReleaseCaptureTexture();

    Array<String> m_devices;
    bool m_initialized = false;
    bool m_capturing = false;
    bool m_horizontalFlip = true;
    VIDDeviceThread m_thread;
    uint32_t m_textureUsers = 0;
    Array<uint8_t> m_texturePixels;
    Ref<GFXTexture> m_texture;
    Array<uint8_t> m_targetPixels;
    Ref<GFXPixelMap> m_target;
    Timer m_copyTimer;
    uint16_t m_width = kDefaultWidth;
    uint16_t m_height = kDefaultHeight;
    uint8_t m_rate = kDefaultRate;
    uint8_t m_device = 0;
};

} // namespace Corvane::EngineCore
