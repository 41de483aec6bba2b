// The microphone through OpenAL's capture extension: a capture device with a ring of 128 KiB, read once a frame.
// Private to this folder. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Sound/SNDCaptureInput.h"

#include <AL/alc.h>

#include <array>

namespace Corvane::EngineCore {

class ALCaptureInput final : public SNDCaptureInput {
public:
    // The device that plays, which tells whether the library can capture at all.
    explicit ALCaptureInput(ALCdevice* output) : m_output(output) {}
    ~ALCaptureInput() override { Stop(); }

    // The extension, and a capture device that opens.
    bool IsAvailable() override;
    bool Start(uint32_t rate, Receiver& receiver) override;
    void Stop() override;
    void Poll() override;

private:
    static constexpr uint32_t kRingSamples = 65536;
    static constexpr uint32_t kPacketSamples = 2048;

    ALCdevice* m_output;
    ALCdevice* m_capture = nullptr;
    Receiver* m_receiver = nullptr;
    std::array<int16_t, kPacketSamples> m_packet = {};
};

} // namespace Corvane::EngineCore
