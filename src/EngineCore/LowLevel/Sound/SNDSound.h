// A short sound, held whole by the sound device as a sample. Its file is a sound file as it stands: Ogg Vorbis, which
// is decoded here, or whatever the device reads itself. A resource; main thread only.
#pragma once

#include "EngineCore/LowLevel/Resource/Resource.h"

namespace Corvane::EngineCore {

class SNDSound final : public Resource {
public:
    static constexpr Type kType = Type::Sound;
    // Larger files load, after a warning.
    static constexpr uint32_t kBigFileSize = 0x19000;

    static Ref<Resource> Create();
    SNDSound() : Resource(kType) {}
    ~SNDSound() override;

    // 0 without a sample.
    uint32_t GetSample() const { return m_sample; }
    float GetLength() const { return m_length; } // seconds

    // Loads nothing, and says nothing, while the sound device has not started.
    bool Load() override;
    bool Reload() override;
    // There is nothing to write.
    bool Save() override;

private:
    bool CreateFromOggVorbis(std::span<const uint8_t> bytes, bool& created);
    void FreeSample();

    uint32_t m_sample = 0;
    float m_length = 0.0f;
};

} // namespace Corvane::EngineCore
