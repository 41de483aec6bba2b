#include "EngineCore/HighLevel/Game/GamePlayer.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "EngineCore/LowLevel/Sound/SNDMusic.h"
#include "ScriptFixture.h"
#include "support/InjectedMicrophone.h"
#include "support/SoundTesting.h"

#include <chrono>
#include <thread>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

// The kernel's sound device mixes on a loopback output and hears an injected microphone. Published recordings land
// in the home folder, where the cache would put them. A function of no result traces nil.
class MicrophonePackage : public ScriptFixture {
protected:
    MicrophonePackage()
    {
        Owned<InjectedMicrophone> input = MakeOwned<InjectedMicrophone>();
        microphone = input.get();
        sound.UseCaptureInput(std::move(input));
        sound.UseLoopbackOutput(kMixRate);
        EXPECT_TRUE(sound.Init());
        kernel.SetReceiveFileCallback(Kernel::ReceiveFileHook(
            [](const String& name, const Buffer& bytes, void* folder) {
                WriteBytes(*static_cast<TemporaryFolder*>(folder) / name.View(), bytes.GetBytes());
                return true;
            },
            &home));
    }
    ~MicrophonePackage() override { kernel.SetReceiveFileCallback({}); }

    SNDDevice& sound = *kernel.GetSNDDevice();
    InjectedMicrophone* microphone = nullptr;
};

TEST_F(MicrophonePackage, SnapsRatesWidthsAndQualities)
{
    for (const auto& [asked, rate] :
         {std::pair{48000, 44100}, {30000, 22050}, {16000, 11025}, {9000, 8000}, {100, 5000}}) {
        Run("microphone.setRate(" + std::to_string(asked) + ")");
        EXPECT_EQ(sound.GetMicrophoneRate(), uint32_t(rate)) << asked;
    }
    Expect({
        {"microphone.setSpectrumWidth(100), microphone.getSpectrumWidth()", "nil,128"},
        {"microphone.setSpectrumWidth(96), microphone.getSpectrumWidth()", "nil,64"},
        {"microphone.setSpectrumWidth(1000), microphone.getSpectrumWidth()", "nil,256"},
        {"microphone.setSpectrumWidth(0), microphone.getSpectrumWidth()", "nil,2"},
    });
    Run("microphone.setRecordingQuality(2)");
    EXPECT_EQ(sound.GetRecordingQuality(), 1.0f);
    Run("microphone.setRecordingQuality(-1)");
    EXPECT_EQ(sound.GetRecordingQuality(), 0.0f);
}

TEST_F(MicrophonePackage, HearsTheMicrophoneAndAppendsTheSpectrumToATable)
{
    Expect({
        {"microphone.getSpectrumLevels(list)", "false"},
        {"microphone.enable(true), microphone.enableSpectrumAnalyzer(true)", "true,true"},
        {"microphone.setSpectrumWidth(4), table.add(list, 'kept'), microphone.getSpectrumLevels(map)", "nil,nil,false"},
    });
    ASSERT_TRUE(microphone->Inject(Tone(1000, 2048, 0.5, sound.GetMicrophoneRate())));
    sound.Update({});
    EXPECT_NEAR(std::stof(Evaluate("microphone.getActivityLevel()")), 0.5f, 0.01f);
    Expect({
        {"microphone.getSpectrumLevels(list), table.getSize(list), table.getFirst(list)", "true,5,kept"},
        {"microphone.enableSpectrumAnalyzer(false), microphone.getSpectrumLevels(list)", "true,false"},
    });
}

TEST_F(MicrophonePackage, StopDiffusionEndsARecordingWhichThenLoadsAsAMusic)
{
    Expect({
        {"microphone.enable(true), microphone.startRecordingAsMusic('Voice')", "true,true"},
        {"microphone.startDiffusion(), microphone.startRecordingAsMusic('Other')", "false,false"},
    });
    ASSERT_TRUE(microphone->Inject(Tone(300, sound.GetMicrophoneRate(), 0.5, sound.GetMicrophoneRate())));
    sound.Update({});
    Run("microphone.stopDiffusion()");
    EXPECT_FALSE(sound.IsRecording());
    const Ref<SNDMusic> music = Resource::GetFactory().GetResource<SNDMusic>("Voice");
    ASSERT_TRUE(music);
    EXPECT_NEAR(music->GetLength(), 1.0f, 0.1f);

    Expect({{"microphone.startDiffusion()", "true"}});
    EXPECT_TRUE(sound.IsDiffusing());
    Run("microphone.stopRecording()");
    EXPECT_FALSE(sound.IsDiffusing());
}

// The converter thread encodes what the main thread captured, and the network takes it from the user.
using MicrophoneDiffusionThreads = MicrophonePackage;

TEST_F(MicrophoneDiffusionThreads, TheUserTakesTheVoiceThatTheDiffusionEncoded)
{
    Buffer voice;
    uint8_t channels = 0;
    uint16_t rate = 0;
    EXPECT_FALSE(GetUser().TakeMicrophoneData(voice, channels, rate));
    Expect({{"microphone.enable(true), microphone.startDiffusion()", "true,true"}});
    ASSERT_TRUE(microphone->Inject(Tone(300, sound.GetMicrophoneRate(), 0.5, sound.GetMicrophoneRate())));
    sound.Update({});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (voice.GetSize() < 4000 && std::chrono::steady_clock::now() < end) {
        GetUser().TakeMicrophoneData(voice, channels, rate);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(voice.GetSize(), 4000u);
    EXPECT_EQ(voice.GetData()[0], 0x55);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, sound.GetMicrophoneRate());
    Run("microphone.stopDiffusion()");
}

TEST_F(MicrophonePackage, KeepsTheCurrentUsersDiffusionList)
{
    GamePlayer& user = GetUser();
    Expect({
        {"microphone.addUserToDiffusionList(7), microphone.addUserToDiffusionList(7)", "true,true"},
        {"microphone.addUserToDiffusionList(3), microphone.getDiffusionListUserCount()", "true,2"},
        {"microphone.getDiffusionListUserIDAt(1), microphone.getDiffusionListUserIDAt(2)", "3,nil"},
        {"microphone.isUserInDiffusionList(7), microphone.isUserInDiffusionList(8)", "true,false"},
        {"microphone.removeUserFromDiffusionList(7), microphone.getDiffusionListUserIDAt(0)", "nil,3"},
    });
    EXPECT_TRUE(user.IsSoundDiffusionListModified());
    user.SetSoundDiffusionListModified(false);
    Run("microphone.removeUserFromDiffusionList(7)");
    Run("microphone.emptyDiffusionList()");
    EXPECT_TRUE(user.IsSoundDiffusionListModified());
    user.SetSoundDiffusionListModified(false);
    Expect({{"microphone.emptyDiffusionList(), microphone.getDiffusionListUserCount()", "nil,0"}});
    EXPECT_FALSE(user.IsSoundDiffusionListModified()) << "an empty list that stays empty";
}

} // namespace
} // namespace Corvane::Testing
