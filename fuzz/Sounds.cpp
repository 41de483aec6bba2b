// The resources of sound and pictures in time, each file as the factory loads it: sounds, musics, sound banks and
// movies. The first byte chooses the kind, the rest is the file. The sound device mixes into memory; a movie that
// loads is played for a few frames.
#include "EngineCore/HighLevel/Sound/SoundBank.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "EngineCore/LowLevel/Sound/SNDMusic.h"
#include "EngineCore/LowLevel/Sound/SNDSound.h"
#include "fuzz/FuzzKernel.h"

#include <chrono>
#include <thread>
#include <vector>

using namespace Corvane::EngineCore;
using Corvane::Fuzzing::ResourceKind;
using Type = Resource::Type;

namespace {

constexpr ResourceKind kKinds[] = {
    {Type::Sound, "snd"}, {Type::Music, "mus"}, {Type::SoundBank, "snb"}, {Type::Movie, "ogg"}};
constexpr uint32_t kMixRate = 22050;
constexpr int kSteps = 8;

SNDDevice& StartSound()
{
    static SNDDevice& device = [&]() -> SNDDevice& {
        SNDDevice& started = *Corvane::Fuzzing::StartKernel().GetSNDDevice();
        started.UseLoopbackOutput(kMixRate);
        if (!started.Init())
            std::abort();
        return started;
    }();
    return device;
}

void Play(MOVMovie& movie)
{
    if (!movie.Play())
        return;
    for (int step = 0; step < kSteps && !movie.IsPaused(); ++step) {
        if (movie.TryLockUpdate()) {
            movie.Step(1.0f / 8);
            movie.UnlockUpdate();
        }
        (void)movie.GetTexture();
        if (movie.IsBuffering())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    movie.Stop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SNDDevice& device = StartSound();
    const Corvane::Fuzzing::ResourceInput input(kKinds, {data, size});
    if (input.resource && input.kind.type == Type::Movie)
        Play(static_cast<MOVMovie&>(*input.resource));
    std::vector<float> mixed(kMixRate / 50);
    (void)device.Render(mixed);
    return 0;
}
