#include "EngineCore/LowLevel/Video/VIDDevice.h"

#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include <algorithm>
#include <bit>

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kBytesPerPixel = 4;
constexpr uint8_t kOpaqueBlack[kBytesPerPixel] = {0, 0, 0, 255};

bool FillOpaqueBlack(Array<uint8_t>& pixels, size_t size)
{
    if (!pixels.Resize(size))
        return false;
    for (size_t i = 0; i < size; i += kBytesPerPixel)
        std::ranges::copy(kOpaqueBlack, pixels.GetData() + i);
    return true;
}

// Strictly greater: a 256-pixel side gets 512.
uint16_t GetTextureSide(uint16_t frameSide)
{
    return uint16_t(std::bit_ceil(uint32_t(frameSide) + 1));
}

} // namespace

VIDDevice::VIDDevice(VIDCameraSystem* cameras) : m_thread(cameras)
{
    m_devices = m_thread.ListDevices();
    if (m_devices.GetCount() > kMaxCaptureDevices)
        m_devices.RemoveAt(kMaxCaptureDevices, m_devices.GetCount() - kMaxCaptureDevices);
    m_initialized = true;
}

VIDDevice::~VIDDevice()
{
    StopCapture();
}

void VIDDevice::SetCaptureDevice(uint8_t index)
{
    if (!m_capturing)
        m_device = index;
}

void VIDDevice::SetCaptureHorizontalFlip(bool flip)
{
    m_horizontalFlip = flip;
    m_thread.SetHorizontalFlip(flip);
}

bool VIDDevice::StartCapture()
{
    if (!m_initialized || m_capturing)
        return m_capturing;
    m_capturing = m_thread.StartCapture(m_device, m_width, m_height, m_rate);
    return m_capturing;
}

void VIDDevice::StopCapture()
{
    m_capturing = false;
    ReleaseCaptureTexture();
    m_target = nullptr;
    m_targetPixels.RemoveAll(true);
    m_textureUsers = 0;
    m_thread.StopCapture();
}

bool VIDDevice::GetCaptureSize(uint16_t& width, uint16_t& height) const
{
    width = height = 0;
    if (!m_initialized || !m_capturing)
        return false;
    const std::optional<VIDFrameSize> size = m_thread.GetFrameSize();
    if (!size)
        return false;
    width = size->width;
    height = size->height;
    return true;
}

bool VIDDevice::CopyCaptureFrame(std::span<uint8_t> destination)
{
    return m_initialized && m_capturing && m_thread.CopyFrame(destination);
}

bool VIDDevice::StartCaptureToPixelMap(GFXPixelMap* pixelMap)
{
    if (!pixelMap || !m_initialized || (!m_capturing && !StartCapture()))
        return false;
    m_target = pixelMap;
    if (!FillOpaqueBlack(m_targetPixels, size_t(pixelMap->GetWidth()) * pixelMap->GetHeight() * kBytesPerPixel)) {
        m_targetPixels.RemoveAll(true);
        m_target = nullptr;
        return false;
    }
    return true;
}

void VIDDevice::StopCaptureToPixelMap()
{
    if (!m_target)
        return;
    m_target = nullptr;
    m_targetPixels.RemoveAll(true);
    if (m_textureUsers == 0)
        StopCapture();
}

bool VIDDevice::AddCaptureTextureUser()
{
    if (!m_initialized || (!m_capturing && !StartCapture()))
        return false;
    ++m_textureUsers;
    return true;
}

void VIDDevice::RemoveCaptureTextureUser()
{
    if (m_textureUsers > 1) {
        --m_textureUsers;
        return;
    }
    m_textureUsers = 0;
    if (!m_target)
        StopCapture();
}

void VIDDevice::ReleaseCaptureTexture()
{
    m_texture = nullptr;
    m_texturePixels.RemoveAll(true);
}

// The texture is made anew only when the frame outgrows it.
void VIDDevice::UpdateCaptureTexture()
{
    uint16_t width = 0, height = 0;
    if (!m_capturing || m_textureUsers == 0 || !GetCaptureSize(width, height)) {
        ReleaseCaptureTexture();
        return;
    }
    if (m_texture && m_texture->GetWidth() >= width && m_texture->GetHeight() >= height)
        return;
    ReleaseCaptureTexture();
    Ref<GFXTexture> texture = Resource::GetFactory().CreateTemporaryResource<GFXTexture>();
    const uint16_t textureWidth = GetTextureSide(width), textureHeight = GetTextureSide(height);
    // The frame is uploaded as it is kept, so the texture must take RGBA pixels.
    if (!texture || !texture->CreateColor(textureWidth, textureHeight, GFXTextureUsage::Dynamic) ||
        texture->GetBytesPerPixel() != kBytesPerPixel ||
        !FillOpaqueBlack(m_texturePixels, size_t(textureWidth) * textureHeight * kBytesPerPixel)) {
        ReleaseCaptureTexture();
        return;
    }
    m_texture = texture;
}

GFXTexture* VIDDevice::GetCaptureTexture()
{
    UpdateCaptureTexture();
    uint16_t width = 0, height = 0;
    if (m_texture && GetCaptureSize(width, height) && CopyCaptureFrame(m_texturePixels))
        m_texture->UpdateRegion(m_texturePixels, 0, 0, width, height);
    return m_texture.Get();
}

bool VIDDevice::Update()
{
    if (!m_initialized)
        return false;
    if (!m_capturing || !m_target || m_targetPixels.IsEmpty())
        return true;
    if (m_copyTimer.Update() < 1.0f / float(m_rate))
        return true;
    m_copyTimer.Reset();
    uint16_t width = 0, height = 0;
    if (GetCaptureSize(width, height) && m_target->GetWidth() >= width && m_target->GetHeight() >= height &&
        CopyCaptureFrame(m_targetPixels) && m_target->Lock()) {
        m_target->CopyPixels(m_targetPixels, width, height);
        m_target->Unlock();
    }
    return true;
}

void VIDDevice::Reset()
{
    StopCaptureToPixelMap();
    m_width = kDefaultWidth;
    m_height = kDefaultHeight;
    m_rate = kDefaultRate;
    m_device = 0;
}

bool VIDDevice::Shutdown()
{
    if (m_initialized)
        StopCapture();
    return true;
}

} // namespace Corvane::EngineCore
