// What vertex and index buffers share: a copy of the elements in system memory, which is always the authoritative one,
// and its mirror on the graphics device, if there is a device and it grants one. Counted; one thread at a time.
//
// Every write lies between `Lock` and `Unlock`, which sends the locked range to the device. Reading needs no lock.
// Element accessors count from the first locked element, or from the start without a lock, and check nothing.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

namespace Corvane::EngineCore {

class File;

enum class BufferUsage : uint8_t { Static, Dynamic };
enum class LockMode : uint8_t { None, Read, Write, ReadWrite };

// What the device may assume about the rest of its buffer when it receives the locked range.
enum class LockFlags : uint8_t { None, Discard, NoOverwrite };

class GFXBuffer : public RefCounter {
public:
    BufferUsage GetUsage() const { return m_usage; }
    // False when the device grants no buffer of the new kind; draws then read the held copy.
    bool SetUsage(BufferUsage usage);

    // A count of 0 reaches to the end. False for an empty buffer and for a range that it does not hold.
    // Locks do not nest.
    bool Lock(LockMode mode, uint32_t first = 0, uint32_t count = 0, LockFlags flags = LockFlags::None);
    void Unlock();
    uint8_t* GetLockedData() { return m_lock.size ? m_data.GetData() + m_lock.offset : nullptr; }

    // Elements are kept and new ones are zero. False, with nothing changed, when memory runs out.
    bool Resize(uint32_t count);

    // How many elements a draw uses: all of them, unless batching code has said otherwise.
    uint32_t GetDrawCount() const { return m_drawCount; }
    void SetDrawCount(uint32_t count) { m_drawCount = count; }

    bool IsEmpty() const { return m_data.IsEmpty(); }
    uint32_t GetByteSize() const { return m_data.GetCount(); }
    // The whole held copy, whatever is locked.
    const uint8_t* GetData() const { return m_data.GetData(); }
    // 0 when draws have to read the held copy.
    uint32_t GetDeviceHandle() const { return m_deviceHandle; }

protected:
    enum class Kind : uint8_t { Vertex, Index };

    GFXBuffer(Kind kind, uint8_t elementSize) : m_elementSize(elementSize), m_kind(kind) {}
    ~GFXBuffer() override { ReleaseDeviceBuffer(); }

    bool IsLocked() const { return m_lock.size != 0; }
    uint32_t GetCount() const { return m_count; }
    uint8_t GetElementSize() const { return m_elementSize; }
    uint8_t* GetElement(uint32_t i) { return m_data.GetData() + m_lock.offset + size_t(i) * m_elementSize; }
    const uint8_t* GetElement(uint32_t i) const { return GetData() + m_lock.offset + size_t(i) * m_elementSize; }

    // Replaces the content with zeroed elements, which the device has yet to be sent. On failure nothing changes.
    bool AllocateData(uint32_t count, uint8_t elementSize, BufferUsage usage);
    void FreeData();
    // Sends the whole held copy, as the end of a write lock would.
    void UploadAll();

    // A record in a file is a count, a description that depends on the kind of buffer, and the elements.
    struct RecordStart {
        uint32_t count;
        bool versioned;
    };
    static RecordStart ReadRecordStart(File& file);
    static void WriteRecordStart(File& file, uint32_t count);
    bool AssignElements(std::span<const uint8_t> bytes, uint32_t count, uint8_t elementSize);
    void WriteElements(File& file) const;

    virtual void OnCountChanged() {}
    virtual void OnWritten() {}

private:
    using Bytes = Array<uint8_t, MemoryTag::Meshes>;

    struct LockState {
        uint32_t offset = 0; // in bytes, as is the size
        uint32_t size = 0;
        LockMode mode = LockMode::None;
        LockFlags flags = LockFlags::None;
    };

    bool CreateDeviceBuffer();
    void ReleaseDeviceBuffer();
    void Adopt(Bytes data, uint32_t count);
    bool AllocateBytes(Bytes& data, uint32_t count, uint8_t elementSize) const;

    Bytes m_data;
    LockState m_lock;
    uint32_t m_count = 0;
    uint32_t m_drawCount = 0;
    uint32_t m_deviceHandle = 0;
    uint8_t m_elementSize;
    Kind m_kind;
    BufferUsage m_usage = BufferUsage::Static;
};

// Keeps a buffer locked to the end of a scope. Test it before writing.
class BufferLock {
public:
    BufferLock(GFXBuffer& buffer, LockMode mode, uint32_t first = 0, uint32_t count = 0,
               LockFlags flags = LockFlags::None)
        : m_buffer(buffer.Lock(mode, first, count, flags) ? &buffer : nullptr)
    {}
    BufferLock(const BufferLock&) = delete;
    BufferLock& operator=(const BufferLock&) = delete;
    ~BufferLock()
    {
        if (m_buffer)
            m_buffer->Unlock();
    }

    explicit operator bool() const { return m_buffer != nullptr; }

private:
    GFXBuffer* m_buffer;
};

} // namespace Corvane::EngineCore
