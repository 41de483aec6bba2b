// Valid packs that hold one broken file. What the game then does is open; the engine has to survive it.
#include "ClientCore/Cache/CacheEntry.h"
#include "ClientCore/Engine/ClientInterface.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Core/Memory/Memory.h"
#include "SampleFixture.h"
#include "authoring/PackWriter.h"
#include "support/ByteBuilder.h"
#include "support/Damage.h"
#include "support/MovieHeaders.h"
#include "support/ServerProcess.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <random>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using Files = std::map<std::string, Bytes>;

constexpr Platform::ScreenSize kScreen = {48, 32};
constexpr size_t kMemoryLimit = 64 << 20; // the sound game takes about 3 MB

Files ReadSampleFiles()
{
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSampleFiles)) {
        // The work folder's mark stays out of the pack.
        if (entry.is_regular_file() && entry.path().filename() != ".workshop")
            files[entry.path().lexically_relative(kSampleFiles).string()] = ReadBytes(entry);
    }
    return files;
}

// Damages the bytes from `start` on in place. A section's size in front of them is made to fit, so that the damage
// stays with the reader of that section.
void DamageInPlace(Bytes& bytes, size_t start, size_t length, uint32_t round, std::mt19937& random,
                   bool sizedSection = false)
{
    Bytes part(bytes.begin() + start, bytes.begin() + start + length);
    Damage::Apply(round, part, random);
    bytes.erase(bytes.begin() + start, bytes.begin() + start + length);
    bytes.insert(bytes.begin() + start, part.begin(), part.end());
    if (sizedSection) {
        const auto size = uint32_t(part.size());
        std::memcpy(&bytes[start - sizeof(size)], &size, sizeof(size)); // little-endian, as the files are
    }
}

DriverType DriverOfRound(uint32_t round)
{
    return round / std::size(Damage::kDamages) % 2 ? DriverType::GLES : DriverType::GLES2;
}
constexpr const char* kKinds[] = {"gam", "scn", "mdo", "aim", "lub", "msh", "mat", "tga", "par", "tra",
                                  "ani", "anb", "snd", "mus", "snb", "fnt", "hud", "ogg", "hmp"};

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

    const uint32_t first = Damage::FirstRound();
    const uint32_t count = Damage::RoundCount();
    for (uint32_t round = first; round - first < count; ++round) {
        std::mt19937 random(round);
        const std::string& victim = victims[random() % victims.size()];
        std::cout << "round " << round << ": " << victim << std::endl; // a crash prints no trace

        Files files = sound;
        Damage::Apply(round, files[victim], random);
        PlayPackOf(files, DriverOfRound(round));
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

    const uint32_t first = Damage::FirstRound();
    const uint32_t count = Damage::RoundCount();
    for (uint32_t round = first; round - first < count; ++round) {
        std::mt19937 random(round);
        const size_t start = records[random() % records.size()];
        std::cout << "round " << round << ": the body at " << start << std::endl;

        Files files = sample;
        DamageInPlace(files["Scenes/Lagoon.scn"], start, kRecordSize, round, random);
        PlayPackOf(files, DriverOfRound(round));
    }
}

// The island's terrain, the section of the scene that begins with the terrain's version: its chunks, node tree,
// vegetation and flags.
TEST_F(DamagedPackTest, LeavesTheEngineStandingWithADamagedTerrain)
{
    const Files sample = ReadSampleFiles();
    const Bytes& scene = sample.at("Scenes/Lagoon.scn");
    std::vector<std::pair<size_t, uint32_t>> sections;
    for (size_t at = 0; at + sizeof(uint32_t) < scene.size(); ++at) {
        uint32_t size;
        std::memcpy(&size, &scene[at], sizeof(size));
        if (size > 1000 && size <= scene.size() - at - sizeof(size) &&
            scene[at + sizeof(size)] == Terrain::kFileVersion)
            sections.emplace_back(at + sizeof(size), size);
    }
    ASSERT_EQ(sections.size(), 1u);
    const auto [start, size] = sections[0];

    const uint32_t first = Damage::FirstRound();
    const uint32_t count = Damage::RoundCount();
    for (uint32_t round = first; round - first < count; ++round) {
        std::mt19937 random(round);
        std::cout << "round " << round << ": the terrain" << std::endl;
        Files files = sample;
        DamageInPlace(files["Scenes/Lagoon.scn"], start, size, round, random, true);
        PlayPackOf(files, DriverOfRound(round));
    }
    EXPECT_FALSE(log.Problems().empty()) << "no damage was ever noticed";
}

// The lamp's movie with a header that passes its page's checksum and declares a frame that no texture holds: each is
// refused before the decoder allocates, so that no round holds a gigabyte for it.
TEST_F(DamagedPackTest, LeavesTheEngineStandingWithHugeMovieFrames)
{
    const Files sample = ReadSampleFiles();
    std::string victim;
    for (const auto& [name, bytes] : sample) {
        if (name.ends_with(".ogg"))
            victim = name;
    }
    ASSERT_FALSE(victim.empty());
    const std::pair<uint32_t, uint32_t> sides[] = {{32768, 32768}, {16384, 16384}, {1048560, 16}, {16, 1048560}};
    const uint64_t peakBefore = PeakResidentBytes();
    for (const auto& [width, height] : sides) {
        std::cout << victim << " of " << width << " x " << height << std::endl;
        Files files = sample;
        ASSERT_TRUE(SetMovieFrameSides(files[victim], width, height));
        log.Clear();
        PlayPackOf(files, DriverType::GLES2);
        EXPECT_THAT(log.Problems(), testing::Contains(testing::HasSubstr("Error while opening movie")));
    }
    EXPECT_LT(PeakResidentBytes() - peakBefore, uint64_t(512) << 20);
}

// The pack as a server sends it, header and all, damaged on its way: the client downloads it into its cache, then
// plays what arrived.
TEST_F(DamagedPackTest, LeavesTheEngineStandingWithADamagedDownload)
{
    const Bytes pack = ReadBytes(kSamplePack);
    const std::string header =
        "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(pack.size()) +
        "\r\nLast-Modified: Mon, 28 Dec 2026 10:00:00 GMT\r\n\r\n";
    Bytes reply(header.begin(), header.end());
    reply.insert(reply.end(), pack.begin(), pack.end());
    std::filesystem::create_directories(home / "served");
    ServerProcess server;
    ASSERT_TRUE(server.StartHTTP(home / "served"));

    const uint32_t first = Damage::FirstRound();
    const uint32_t count = Damage::RoundCount();
    uint32_t played = 0;
    for (uint32_t round = first; round - first < count; ++round) {
        std::mt19937 random(round);
        std::cout << "round " << round << ": the pack's reply" << std::endl;
        Bytes damaged = reply;
        Damage::Apply(round, damaged, random);
        WriteBytes(home / "served/Reply", damaged);

        const GLContext context(DriverOfRound(round), kScreen);
        // A cache of its own, or the pack of the round before would be found there.
        Authoring::HeadlessClient client(server.GetURL("/rawfile/Reply"), home / ("client" + std::to_string(round)),
                                         kScreen);
        const auto start = std::chrono::steady_clock::now();
        bool started = false;
        // A download that failed is the host's to report.
        while (!started && !*ClientCore::ClientEngine_GetFailure() && !ClientCore::ClientEngine_ShouldQuit() &&
               ClientCore::ClientEngine_GetAwaitedPackStatus() != ClientCore::CacheStatus::kFailed) {
            ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60))
                << "the download hangs: " << testing::PrintToString(log.Problems());
            clock.Advance(kFrameTime); // the cache's waits run on the engine's clock
            started = client.RunFrame();
        }
        if (started)
            played += Play(client, 4);
        EXPECT_LT(Memory::GetUsedMemory(), kMemoryLimit);
    }
    EXPECT_GT(played, 0u) << "no damaged pack ever arrived";
}

INSTANTIATE_TEST_SUITE_P(, DamagedPackTest, testing::ValuesIn(kKinds), [](const auto& info) { return info.param; });

TEST(DamagedPackKinds, CoverTheWholeSample)
{
    for (const auto& [name, bytes] : ReadSampleFiles())
        EXPECT_TRUE(std::ranges::any_of(kKinds, [&](const char* kind) { return name.ends_with(kind); })) << name;
}

} // namespace
} // namespace Corvane::Testing
