// A running game whose sound device mixes on a loopback output, and the files of sounds, banks and musics to play.
// The listener stands at the origin, looking down -Z, as no user has a camera.
#pragma once

#include "EngineCore/HighLevel/Scripting/Packages/SceneScriptFixture.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "authoring/OggVorbisWriter.h"
#include "support/ByteBuilder.h"
#include "support/SoundTesting.h"

namespace Corvane::Testing {

using EngineCore::SNDDevice;

class SoundFixture : public SceneScriptFixture {
protected:
    using Entries = std::initializer_list<std::pair<uint32_t, std::string_view>>;

    SoundFixture()
    {
        device.UseLoopbackOutput(kMixRate);
        EXPECT_TRUE(device.Init());
        device.SetMasterVolume(1);
    }

    std::vector<float> Mix(size_t frames)
    {
        std::vector<float> mixed(frames);
        EXPECT_TRUE(device.Render(mixed));
        mixedFrames += frames;
        return mixed;
    }

    // The loudest frame of a tenth of a second, after the hundredth in which a change of gain fades in.
    float Loudness()
    {
        Mix(kMixRate / 100);
        return Peak(Mix(kMixRate / 10));
    }

    // A RIFF file of 16-bit mono PCM.
    static Bytes WaveFile(std::span<const int16_t> samples, uint32_t rate = kMixRate)
    {
        const uint32_t size = uint32_t(samples.size_bytes());
        ByteBuilder file;
        file.Text("RIFF").U32(36 + size).Text("WAVEfmt ").U32(16).U16(1, 1).U32(rate, rate * 2).U16(2, 16);
        return file.Text("data").U32(size).Raw(AsBytes(samples)).Get();
    }

    void WriteSound(std::string_view name, std::span<const uint8_t> bytes)
    {
        WriteBytes(home / ("Resources/Sounds/" + std::string(name) + ".snd"), bytes);
    }

    void WriteMusic(std::string_view name, std::span<const uint8_t> bytes)
    {
        WriteBytes(home / ("Resources/Musics/" + std::string(name) + ".mus"), bytes);
    }

    static ByteBuilder BankFile(Entries entries, uint8_t version = 2)
    {
        ByteBuilder file = ByteBuilder().Header(version).U32(uint32_t(entries.size()));
        for (const auto& [index, sound] : entries) {
            if (version >= 2)
                file.U32(index);
            file.Str(sound);
        }
        return file;
    }

    void WriteBank(std::string_view name, Entries entries, uint8_t version = 2)
    {
        BankFile(entries, version).Save(home / ("Resources/SoundBanks/" + std::string(name) + ".snb"));
    }

    // "Tones": 0 is a looping tone of amplitude 0.5, 1 a tenth of a second of it, 2 a tone of another pitch in an
    // Ogg Vorbis file.
    void WriteTones()
    {
        WriteSound("Tone", WaveFile(Tone(441, kMixRate / 10)));
        WriteSound("Beep", WaveFile(Tone(441, kMixRate / 10)));
        WriteSound("Hum", Authoring::EncodeOggVorbis(Tone(220, kMixRate / 2, 0.4)));
        WriteBank("Tones", {{0, "Tone"}, {1, "Beep"}, {2, "Hum"}});
    }

    SNDDevice& device = *kernel.GetSNDDevice();
    size_t mixedFrames = 0; // since the start
};

} // namespace Corvane::Testing
