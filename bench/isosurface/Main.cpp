// Times the step of a particle system that builds an isosurface, for disc emitters of several radii side by side: how
// much more a wide cloud costs than a sound one of the same count. Each step's figure is the median of its emitter's
// steps, each step a thirtieth of a second, after the burst that gives birth to all its particles.
//   corvane-bench-isosurface [COUNT...]     4096 and 65535 when none is given

#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemInstance.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace Corvane::EngineCore;

namespace {

constexpr int kSteps = 3;
constexpr int kRounds = 3;
constexpr float kFrameTime = 1.0f / 30;

// What a file of flags 0x184 asks for: an isosurface, stepped on the main thread, all its particles born at once.
Ref<GFXParticleSystem> MakeDisc(uint16_t count, float radius)
{
    Ref<GFXParticleSystem> system = MakeRef<GFXParticleSystem>();
    ParticleSettings& s = system->GetSettings();
    s.flags = ParticleFlag::AutoStart;
    s.flags.Set(ParticleFlag::Isosurface, true);
    s.flags.Set(ParticleFlag::StepOnMainThread, true);
    s.emitterType = EmitterType::Disc;
    s.emitterParamB = radius;
    s.maxParticleCount = count;
    s.initialParticleRatio = 255;
    s.emissionRate = 0;
    return system;
}

double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The median of a few steps, in seconds.
double TimeStep(uint16_t count, float radius)
{
    Math::SetRandomSeed(1);
    const Ref<GFXParticleSystem> system = MakeDisc(count, radius);
    GFXParticleSystemInstance emitter;
    emitter.SetParticleSystem(system);
    emitter.RunOneFrame(kFrameTime, nullptr); // allocates and gives birth
    std::vector<double> times;
    for (int i = 0; i < kSteps; ++i) {
        const double start = NowSeconds();
        emitter.RunOneFrame(kFrameTime, nullptr);
        times.push_back(NowSeconds() - start);
    }
    std::ranges::sort(times);
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<uint16_t> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(uint16_t(std::clamp(std::atoi(argv[i]), 1, 65535)));
    if (counts.empty())
        counts = {4096, 65535};

    const std::filesystem::path home = std::filesystem::temp_directory_path() / "corvane-bench-isosurface";
    std::filesystem::create_directories(home);
    Kernel& kernel = Kernel::GetInstance();
    if (!kernel.Init(RunMode::Player))
        return EXIT_FAILURE;
    kernel.SetDefaultBasePath(home.string() + "/");

    // The radii take turns, and each keeps its best round: whatever else runs on the machine only ever adds time.
    const float radii[] = {10, 100, 1e3f, 1e6f, 1e18f};
    std::printf("%-10s", "particles");
    for (const float radius : radii)
        std::printf("   radius %-8g", double(radius));
    std::printf("\n");
    for (const uint16_t count : counts) {
        std::vector<double> best(std::size(radii), HUGE_VAL);
        for (int round = 0; round < kRounds; ++round) {
            for (size_t i = 0; i < std::size(radii); ++i)
                best[i] = std::min(best[i], TimeStep(count, radii[i]));
        }
        std::printf("%-10u", count);
        for (const double seconds : best)
            std::printf(" %7.3f s %5.2fx", seconds, seconds / best[0]);
        std::printf("\n");
        std::fflush(stdout);
    }
    kernel.Shutdown();
    std::filesystem::remove_all(home);
    return EXIT_SUCCESS;
}
