#include "EngineCore/LowLevel/Graphics/Meshes/GFXBuffer.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

namespace Corvane::EngineCore {
namespace {

// The oldest records start with their count; this value in its place announces a version.
constexpr uint32_t kVersionMarker = 0xFFFFFFFF;
constexpr uint8_t kRecordVersion = 1;

GFXDevice* FindRunningDevice()
{
    return GFXContext::Get().GetInitializedDevice();
}

} // namespace

bool GFXBuffer::SetUsage(BufferUsage usage)
{
    if (usage == m_usage)
        return true;
    ReleaseDeviceBuffer();
    m_usage = usage;
    const bool granted = CreateDeviceBuffer();
    UploadAll();
    return granted;
}

bool GFXBuffer::Lock(LockMode mode, uint32_t first, uint32_t count, LockFlags flags)
{
    if (m_count == 0) {
        Log::Warning(LogCategory::Debug,
                     m_kind == Kind::Vertex ? "Locking an empty vertex buffer" : "Locking an empty index buffer");
    }
    if (IsEmpty() || first >= m_count || count > m_count - first)
        return false;
    m_lock = {first * m_elementSize, (count ? count : m_count - first) * m_elementSize, mode, flags};
    return true;
}

void GFXBuffer::Unlock()
{
    const LockState lock = std::exchange(m_lock, {});
    if (lock.size == 0 || lock.mode == LockMode::Read)
        return;
    if (GFXDevice* device = m_deviceHandle ? FindRunningDevice() : nullptr) {
        device->UpdateBuffer(m_deviceHandle, lock.offset, {GetData() + lock.offset, lock.size},
                             lock.flags == LockFlags::Discard);
    }
    OnWritten();
}

void GFXBuffer::UploadAll()
{
    if (!IsEmpty() && Lock(LockMode::Write))
        Unlock();
}

bool GFXBuffer::Resize(uint32_t count)
{
    if (count == m_count)
        return true;
    Bytes data;
    if (!AllocateBytes(data, count, m_elementSize))
        return false;
    std::copy_n(m_data.begin(), std::min(m_data.GetCount(), data.GetCount()), data.begin());
    Adopt(std::move(data), count);
    UploadAll();
    return true;
}

bool GFXBuffer::AllocateData(uint32_t count, uint8_t elementSize, BufferUsage usage)
{
    Bytes data;
    if (!AllocateBytes(data, count, elementSize))
        return false;
    m_elementSize = elementSize;
    m_usage = usage;
    Adopt(std::move(data), count);
    return true;
}

void GFXBuffer::FreeData()
{
    Adopt({}, 0);
}

bool GFXBuffer::AllocateBytes(Bytes& data, uint32_t count, uint8_t elementSize) const
{
    if (data.Resize(size_t(count) * elementSize))
        return true;
    if (m_kind == Kind::Vertex)
        Log::Error(LogCategory::Rendering, "Not enougth memory to allocate vertex buffer data");
    else
        Log::Error(LogCategory::None, "Not enougth memory to allocate Index buffer data");
    return false;
}

void GFXBuffer::Adopt(Bytes data, uint32_t count)
{
    ReleaseDeviceBuffer();
    m_data = std::move(data);
    m_lock = {};
    m_count = m_drawCount = count;
    OnCountChanged();
    CreateDeviceBuffer();
}

bool GFXBuffer::CreateDeviceBuffer()
{
    GFXDevice* device = FindRunningDevice();
    if (!device || IsEmpty())
        return false;
    const bool dynamic = m_usage == BufferUsage::Dynamic;
    m_deviceHandle = m_kind == Kind::Vertex ? device->CreateVertexBuffer(GetByteSize(), dynamic)
                                            : device->CreateIndexBuffer(GetByteSize(), dynamic);
    return m_deviceHandle != 0;
}

void GFXBuffer::ReleaseDeviceBuffer()
{
    const uint32_t handle = std::exchange(m_deviceHandle, 0);
    if (GFXDevice* device = handle ? FindRunningDevice() : nullptr)
        device->DestroyBuffer(handle);
}

GFXBuffer::RecordStart GFXBuffer::ReadRecordStart(File& file)
{
    const auto first = file.Read<uint32_t>();
    if (first != kVersionMarker)
        return {.count = first, .versioned = false};
    return {.count = file.Skip(sizeof kRecordVersion).Read<uint32_t>(), .versioned = true};
}

void GFXBuffer::WriteRecordStart(File& file, uint32_t count)
{
    file << kVersionMarker << kRecordVersion << count;
}

bool GFXBuffer::AssignElements(std::span<const uint8_t> bytes, uint32_t count, uint8_t elementSize)
{
    if (!AllocateData(count, elementSize, m_usage))
        return false;
    std::ranges::copy(bytes, m_data.begin());
    UploadAll();
    return true;
}

void GFXBuffer::WriteElements(File& file) const
{
    file.WriteBuffer(GetData(), m_elementSize, m_count);
}

} // namespace Corvane::EngineCore
