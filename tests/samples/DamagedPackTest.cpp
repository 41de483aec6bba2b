// Valid packs that hold one broken file. What the game then does is open; the engine has to survive it.
#include "EngineCore/LowLevel/Core/Memory/Memory.h"
#include "SampleFixture.h"
#include "authoring/PackWriter.h"
#include "support/ByteBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using Files = std::map<std::string, Bytes>;

constexpr Platform::ScreenSize kScreen = {48, 32};
constexpr size_t kMemoryLimit = 64 << 20; // the sound game takes about 3 MB

// CORVANE_DAMAGE_ROUNDS asks for a longer search, CORVANE_DAMAGE_FIRST for one that starts later (a round's number is
// its seed, so one round can be played again alone).
uint32_t GetSetting(const char* name, uint32_t fallback)
{
    const char* wanted = std::getenv(name);
    return wanted ? std::strtoul(wanted, nullptr, 10) : fallback;
}

Files ReadSampleFiles()
{
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSampleFiles)) {
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(kSampleFiles).string()] = ReadBytes(entry);
    }
    return files;
}

// Counts and sizes gather at the start of a file, so half of the damage goes there. The draws are taken one at a time,
// because operands are evaluated in no fixed order and a round must damage the same bytes in every build.
size_t PickOffset(const Bytes& bytes, std::mt19937& random)
{
    const bool anywhere = random() % 2;
    return random() % (anywhere ? bytes.size() : std::min<size_t>(bytes.size(), 64));
}

void Cut(Bytes& bytes, std::mt19937& random)
{
    bytes.resize(PickOffset(bytes, random));
}

void ChangeBytes(Bytes& bytes, std::mt19937& random)
{
    for (uint32_t count = 1 + random() % 6; count > 0; --count) {
        const size_t offset = PickOffset(bytes, random);
        bytes[offset] = random();
    }
}

// The ends of the integers, and as floats NaN, infinity, the largest and the smallest.
void PlantExtremes(Bytes& bytes, std::mt19937& random)
{
    constexpr uint32_t kExtremes[] = {0, 1, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7F800000, 0x7F7FFFFF};
    for (uint32_t count = 1 + random() % 3; count > 0; --count) {
        const size_t offset = PickOffset(bytes, random);
        std::memcpy(&bytes[offset], &kExtremes[random() % std::size(kExtremes)],
                    std::min<size_t>(4, bytes.size() - offset));
    }
}

// Takes out or puts in a few bytes, so that everything behind them is read as the wrong field.
void Shift(Bytes& bytes, std::mt19937& random)
{
    const size_t offset = PickOffset(bytes, random);
    const size_t length = 1 + random() % 16;
    if (random() % 2) {
        bytes.erase(bytes.begin() + offset, bytes.begin() + std::min(offset + length, bytes.size()));
    } else {
        Bytes added(length);
        std::ranges::generate(added, [&] { return uint8_t(random()); });
        bytes.insert(bytes.begin() + offset, added.begin(), added.end());
    }
}

constexpr void (*kDamages[])(Bytes&, std::mt19937&) = {Cut, ChangeBytes, PlantExtremes, Shift};
constexpr const char* kKinds[] = {"gam", "scn", "mdo", "aim", "lub", "msh", "mat", "tga",
                                  "par", "tra", "ani", "anb", "snd", "mus", "snb"};

class DamagedPackTest : public SampleFixture, public testing::WithParamInterface<const char*> {
protected:
    void PlayPackOf(const Files& files, DriverType driver)
    {
        Authoring::PackWriter pack;
        for (const auto& [name, bytes] : files)
            pack.Add(name, bytes, Authoring::PackWriter::Storage::Stored);
        ASSERT_TRUE(pack.Save(home / "Damaged.qmk"));

        const GLContext context(driver, kScreen);
        Authoring::HeadlessClient client(home / "Damaged.qmk", home.Path(), kScreen);
        Play(client, 4);
        EXPECT_LT(Memory::GetUsedMemory(), kMemoryLimit);
    }
};

TEST_P(DamagedPackTest, LeavesTheEngineStanding)
{
    const Files sound = ReadSampleFiles();
    std::vector<std::string> victims;
    for (const auto& [name, bytes] : sound) {
        if (name.ends_with(GetParam()))
            victims.push_back(name);
    }
    ASSERT_FALSE(victims.empty());

    const uint32_t first = GetSetting("CORVANE_DAMAGE_FIRST", 0);
    const uint32_t count = GetSetting("CORVANE_DAMAGE_ROUNDS", 12);
    for (uint32_t round = first; round - first < count; ++round) {
        std::mt19937 random(round);
        const std::string& victim = victims[random() % victims.size()];
        std::cout << "round " << round << ": " << victim << std::endl; // a crash prints no trace

        Files files = sound;
        kDamages[round % std::size(kDamages)](files[victim], random);
        PlayPackOf(files, round / std::size(kDamages) % 2 ? DriverType::GLES : DriverType::GLES2);
    }
    EXPECT_FALSE(log.Problems().empty()) << "no damage was ever noticed";
}

// The bodies of the scene's coconuts, damaged in place: their records begin with a sphere of radius 0.2.
TEST_F(DamagedPackTest, LeavesTheEngineStandingWithDamagedBodies)
{
    const Files sample = ReadSampleFiles();
    const Bytes& scene = sample.at("Scenes/Lagoon.scn");
    const Bytes head = ByteBuilder().U8(1).F32(0.2f, 1, 1).Get();
    constexpr size_t kRecordSize = 123; // with its parts of nothing: a sphere has none
    std::vector<size_t> records;
    for (auto at = scene.begin(); (at = std::search(at, scene.end(), head.begin(), head.end())) != scene.end(); ++at)
        records.push_back(at - scene.begin());
    ASSERT_EQ(records.size(), 3u);

    const uint32_t first = GetSetting("CORVANE_DAMAGE_FIRST", 0);
    const uint32_t count = GetSetting("CORVANE_DAMAGE_ROUNDS", 12);
    for (uint32_t round = first; round - first < count; ++round) {
        std::mt19937 random(round);
        const size_t start = records[random() % records.size()];
        std::cout << "round " << round << ": the body at " << start << std::endl;

        Files files = sample;
        Bytes& bytes = files["Scenes/Lagoon.scn"];
        Bytes record(bytes.begin() + start, bytes.begin() + start + kRecordSize);
        kDamages[round % std::size(kDamages)](record, random);
        bytes.erase(bytes.begin() + start, bytes.begin() + start + kRecordSize);
        bytes.insert(bytes.begin() + start, record.begin(), record.end());
        PlayPackOf(files, round / std::size(kDamages) % 2 ? DriverType::GLES : DriverType::GLES2);
    }
}

INSTANTIATE_TEST_SUITE_P(, DamagedPackTest, testing::ValuesIn(kKinds), [](const auto& info) { return info.param; });

TEST(DamagedPackKinds, CoverTheWholeSample)
{
    for (const auto& [name, bytes] : ReadSampleFiles())
        EXPECT_TRUE(std::ranges::any_of(kKinds, [&](const char* kind) { return name.ends_with(kind); })) << name;
}

} // namespace
} // namespace Corvane::Testing
