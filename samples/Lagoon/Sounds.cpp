#include "Sounds.h"

#include "EngineCore/HighLevel/Sound/SoundBank.h"
#include "authoring/OggVorbisWriter.h"

#include <cmath>
#include <random>

namespace Corvane::Lagoon {

namespace {

constexpr double kTurn = 2 * M_PI;

std::vector<int16_t> ToPCM(const std::vector<double>& signal)
{
    std::vector<int16_t> pcm(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        pcm[i] = int16_t(std::lround(32767 * std::clamp(signal[i], -1.0, 1.0)));
    return pcm;
}

// Noise through two low-pass stages, swelling twice in six seconds and quietest where the loop joins.
std::vector<int16_t> Waves()
{
    constexpr uint32_t kRate = 22050;
    constexpr double kLength = 6;
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> signal(size_t(kRate * kLength));
    double first = 0, second = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
        const double t = double(i) / kRate;
        first += 0.08 * (noise(random) - first);
        second += 0.3 * (first - second);
        const double swell = std::pow(std::sin(M_PI * t / (kLength / 2)), 2);
        signal[i] = second * (0.15 + 1.4 * swell);
    }
    return ToPCM(signal);
}

// A struck bell: partials at a bell's own ratios, the higher ones dying sooner, and all gone by its end.
std::vector<int16_t> Bell()
{
    constexpr uint32_t kRate = 44100;
    constexpr double kFundamental = 587.33;
    constexpr std::pair<double, double> kPartials[] = {{0.5, 0.35}, {1, 0.5},     {1.183, 0.3}, {1.506, 0.25},
                                                       {2, 0.2},    {2.514, 0.1}, {2.662, 0.08}};
    std::vector<double> signal(kRate * 5 / 2);
    for (size_t i = 0; i < signal.size(); ++i) {
        const double t = double(i) / kRate;
        double sum = 0;
        for (const auto& [ratio, level] : kPartials)
            sum += level * std::exp(-t * 1.2 * ratio) * std::sin(kTurn * kFundamental * ratio * t);
        const double left = double(signal.size() - i) / kRate;
        signal[i] = 0.9 * sum * std::min({1.0, t * 400, left * 2});
    }
    return ToPCM(signal);
}

// Two bars of eight notes over a bass, in a pentatonic scale, sixteen seconds to the loop.
std::vector<int16_t> Tune()
{
    constexpr uint32_t kRate = 44100;
    constexpr double kBeat = 0.5;
    constexpr int kMelody[] = {0, 2, 4, 7, 9, 7, 4,  2, 4, 7, 9, 12, 9, 7, 4, 0,
                               2, 4, 7, 4, 2, 0, -3, 0, 0, 4, 7, 9,  7, 4, 2, 0};
    constexpr int kBass[] = {-12, -12, -8, -8, -5, -5, -10, -10};
    const auto hertz = [](int semitones) { return 293.66 * std::pow(2.0, semitones / 12.0); };
    const size_t beatFrames = size_t(kBeat * kRate);
    std::vector<double> signal(std::size(kMelody) * beatFrames);
    for (size_t i = 0; i < signal.size(); ++i) {
        const size_t beat = i / beatFrames;
        const double t = double(i % beatFrames) / kRate;
        const double note = hertz(kMelody[beat]);
        const double melody = std::exp(-3 * t) * (std::sin(kTurn * note * t) + 0.3 * std::sin(2 * kTurn * note * t));
        const size_t bar = beat / 4;
        const double barTime = double(i - bar * 4 * beatFrames) / kRate;
        const double bass = hertz(kBass[bar % std::size(kBass)]);
        const double low = std::exp(-0.8 * barTime) * std::sin(kTurn * bass * barTime);
        signal[i] = 0.3 * melody * std::min(1.0, t * 200) + 0.25 * low * std::min(1.0, barTime * 200);
    }
    return ToPCM(signal);
}

Ref<SoundBank> MakeBank(Workshop& workshop, std::string_view name, SNDSound* sound)
{
    return workshop.Make<SoundBank>(name, [&](SoundBank& bank) { bank.SetSound(0, sound); });
}

} // namespace

void MakeSoundBanks(Workshop& workshop)
{
    const Ref<SNDSound> waves = workshop.SaveSound("Waves", EncodeOggVorbis(Waves(), {.rate = 22050, .quality = 0.1f}));
    const Ref<SNDSound> bell = workshop.SaveSound("Bell", EncodeOggVorbis(Bell(), {.quality = 0.3f}));
    MakeBank(workshop, "Shore", waves);
    MakeBank(workshop, "Buoy", bell);
}

Ref<SNDMusic> MakeTune(Workshop& workshop)
{
    return workshop.SaveMusic("Tune", EncodeOggVorbis(Tune(), {.quality = 0.1f}));
}

} // namespace Corvane::Lagoon
