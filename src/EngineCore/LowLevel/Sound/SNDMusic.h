// A piece of music, decoded while it plays. It keeps its whole Ogg Vorbis file, from which the sound device's stream
// reads. A resource; main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Resource/Resource.h"

namespace Corvane::EngineCore {

class SNDMusic final : public Resource {
public:
    static constexpr Type kType = Type::Music;

    static Ref<Resource> Create();
    SNDMusic() : Resource(kType) {}
    ~SNDMusic() override;

    // 1..8, and 0 without a stream.
    uint32_t GetStream() const { return m_stream; }
    float GetLength() const { return m_length; } // seconds
    // Seconds decoded so far; 0 without a stream.
    float GetPlaybackCursor() const;

    uint32_t GetMemorySize() const override { return Resource::GetMemorySize() + m_bytes.GetSize(); }

    // Loads nothing, and says nothing, while the sound device has not started. The bytes stay even when no stream
    // opens.
    bool Load() override;
    bool Reload() override;
    // There is nothing to write.
    bool Save() override;

private:
    void CloseStream();

    Buffer m_bytes;
    uint32_t m_stream = 0;
    float m_length = 0.0f;
};

} // namespace Corvane::EngineCore
