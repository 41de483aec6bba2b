// Runs the player as a person would, from a shell.
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scene/SceneFactory.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshGenerator.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "authoring/OggTheoraWriter.h"
#include "support/Picture.h"
#include "support/TestGames.h"
#include "support/TestImages.h"

#include <chrono>
#include <random>
#include <regex>
#include <sstream>
#include <sys/wait.h>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using namespace std::chrono_literals;
using testing::EndsWith;
using testing::HasSubstr;
namespace fs = std::filesystem;

#ifdef __SANITIZE_ADDRESS__
constexpr auto kAtOnce = 30s; // the leak check alone takes seconds on a busy machine
#else
constexpr auto kAtOnce = 2s;
#endif

// A single engine call is not cut short, and an unoptimised build with its sanitizers makes each several times slower:
// the games that loop on slow calls make each call this many times smaller there.
#ifdef NDEBUG
constexpr int kSlowCallShrink = 1;
#else
constexpr int kSlowCallShrink = 5;
#endif

// A stop ends the player within a second; an unoptimised build with its sanitizers runs what remains of the frame, the
// farewell and the shutdown several times slower. The tests time it from the moment that the player receives the stop,
// and give a loaded machine, whose other work the player waits for, as long again.
#ifdef NDEBUG
constexpr int kStopMilliseconds = 1000;
#else
constexpr int kStopMilliseconds = 2000;
#endif
constexpr int kStopBoundMilliseconds = 2 * kStopMilliseconds;

template <class T>
Ref<T> MakeNamed(const char* name)
{
    Ref<T> resource = Resource::GetFactory().CreateTemporaryResource<T>();
    resource->SetName(name);
    resource->SetSavable(true);
    return resource;
}

void SaveRedBox()
{
    const Ref<GFXMesh> mesh = MakeNamed<GFXMesh>("Box");
    const Ref<GFXMaterial> material = MakeNamed<GFXMaterial>("Red");
    GFXMeshGenerator::GetInstance().GenerateBox(*mesh->AddSubset(), {3, 3, 3}, {});
    mesh->UpdateBoundingVolumes();
    material->SetEmissiveColor(GFXColor::FromBytes(128, 0, 0));
    EXPECT_TRUE(mesh->Save() && material->Save());
}

// The box in the upper left, before a blue background, turned about the line of sight by that many radians.
void SaveScene(Kernel& kernel, float turn)
{
    const Ref<Scene> scene = kernel.GetSceneFactory()->CreateScene("Level");
    scene->GetEnvironment().background.color = GFXColor::FromBytes(0, 0, 255);
    scene->GetEnvironment().ambientColor = GFXColor::Black();
    const auto add = [&](ObjectType type, const Vector3& position) {
        const Ref<Object> object = kernel.GetObjectFactory()->CreateObject(type);
        object->SetFlag(ObjectFlag::Visible);
        object->GetTransform().SetTranslation(position, Space::Global);
        scene->AddObject(*object);
        return object.Get();
    };
    Object* camera = add(ObjectType::Camera, {0, 0, 10});
    camera->GetAttributes<ObjectCameraAttributes>()->GetLens().fieldOfView = std::atan(0.5f);
    scene->SetCurrentCamera(camera);
    Object* box = add(ObjectType::Shape, {-3.75f, 2.5f, 0});
    box->GetTransform().SetRotation(Quaternion::FromAxisAngle({0, 0, 1}, turn), Space::Global);
    auto& shape = *box->GetAttributes<ObjectShapeAttributes>();
    shape.SetMesh(Resource::GetFactory().GetResource<GFXMesh>("Box"));
    shape.GetMeshInstance()->SetMaterial(0, Resource::GetFactory().GetResource<GFXMaterial>("Red"));
    EXPECT_TRUE(scene->Save());
}

class PlayerTest : public testing::Test {
protected:
    struct Outcome {
        int status;
        std::string errors;
    };

    // The launcher is a command that runs the player.
    Outcome Run(const std::string& arguments, const std::string& launcher = "")
    {
        const std::string command = "cd '" + folder.Path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                    "XDG_DATA_HOME=\"$PWD/data\" timeout -s KILL 120 " + launcher +
                                    " '" CORVANE_PLAYER "' " + arguments + " >errors.txt 2>&1";
        const int status = std::system(command.c_str());
        return {WEXITSTATUS(status), ReadText(folder / "errors.txt")};
    }

    void SaveGame(const Authoring::PackWriter& pack, const std::string& name = "Game/VZRMain.qmk")
    {
        WriteBytes(folder / name, pack.Build());
    }

    void SaveGameWithScene(Authoring::AIModelWriter model = MainModel(), float turn = 0)
    {
        const TemporaryFolder content;
        for (const char* subFolder : {"Scenes", "Resources/Meshes", "Resources/Materials"})
            fs::create_directories(content / subFolder);
        Kernel& kernel = Kernel::GetInstance();
        ASSERT_TRUE(kernel.Init(RunMode::Player));
        kernel.SetDefaultBasePath(content.Path().string());
        SaveRedBox();
        SaveScene(kernel, turn);
        kernel.Shutdown();

        model.Handler("onInit", "application.setCurrentUserScene('Level')");
        Authoring::PackWriter pack = MakeGamePack(model, {.name = "Test", .scenes = {"Level"}});
        pack.AddFolder(content.Path());
        SaveGame(pack);
    }

    void ExpectScene(const std::string& extension)
    {
        const Bitmap picture = MagickDecode(ReadBytes(folder / ("shot." + extension)), extension, 4);
        ASSERT_EQ(std::pair(picture.width, picture.height), std::pair(96u, 64u));
        const auto at = [&](int x, int y) {
            const uint8_t* pixel = &picture.pixels[4 * (y * picture.width + x)];
            return Pixel{pixel[0], pixel[1], pixel[2], pixel[3]};
        };
        EXPECT_THAT(at(24, 16), IsColor(255, 0, 0, 12));
        EXPECT_THAT(at(24, 48), IsColor(0, 0, 255, 12));
        EXPECT_THAT(at(72, 16), IsColor(0, 0, 255, 12));
        EXPECT_EQ(at(72, 16)[3], 255);
    }

    TemporaryFolder folder;
};

TEST_F(PlayerTest, ShowsTheSceneOnBothDriversWithAndWithoutAWindow)
{
    // D-Bus and the display's driver keep blocks that nobody can free once SDL has unloaded them.
    const std::string inWindow = "xvfb-run -a env LSAN_OPTIONS=detect_leaks=0";
    SaveGameWithScene();
    const struct {
        std::string launcher, options, extension;
    } cases[] = {
        {"", "--headless", "bmp"},
        {"", "--headless --gles1", "tga"},
        {inWindow, "", "jpg"},
        {inWindow, "--gles1", "bmp"},
    };
    for (const auto& [launcher, options, extension] : cases) {
        SCOPED_TRACE(launcher + " " + options);
        const Outcome outcome =
            Run(options + " --verbose --size 96x64 --frames 3 --screenshot shot." + extension + " Game", launcher);
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
        EXPECT_EQ(outcome.errors.find("OpenGL ES-CM") != std::string::npos, options.ends_with("--gles1"));
        ExpectScene(extension);
    }
}

TEST_F(PlayerTest, AntiAliasingSmoothsEdgesOnBothDriversWithAndWithoutAWindow)
{
    const std::string inWindow = "xvfb-run -a env LSAN_OPTIONS=detect_leaks=0";
    SaveGameWithScene(MainModel(), 0.4f); // so that its edges cross rows and columns
    // Only a pixel that the edge crosses mixes the box's red with the background's blue.
    const auto countMixed = [&] {
        const Bitmap picture = MagickDecode(ReadBytes(folder / "shot.bmp"), "bmp", 4);
        int mixed = 0;
        for (size_t pixel = 0; pixel < size_t(picture.width) * picture.height; ++pixel)
            mixed += picture.pixels[4 * pixel] > 24 && picture.pixels[4 * pixel + 2] > 24;
        return mixed;
    };
    // Levels 2 and 3 ask for 2 and 4 samples per pixel, and the lowest render level but one for none.
    const struct {
        std::string launcher, options, configuration;
        bool smoothed;
    } cases[] = {
        {"", "--headless", "AALevel=0", false},
        {"", "--headless", "AALevel=1", false},
        {"", "--headless", "AALevel=2", true},
        {"", "--headless", "AALevel=3", true},
        {"", "--headless", "AALevel=3\nRenderLevel=1", false},
        {"", "--headless --gles1", "AALevel=0", false},
        {"", "--headless --gles1", "AALevel=3", true},
        {inWindow, "", "AALevel=0", false},
        {inWindow, "", "AALevel=3", true},
        {inWindow, "--gles1", "AALevel=0", false},
        {inWindow, "--gles1", "AALevel=3", true},
    };
    for (const auto& [launcher, options, configuration, smoothed] : cases) {
        SCOPED_TRACE(launcher + " " + options + " " + configuration);
        WriteText(folder / "home/VZRClient.cfg", configuration + "\n");
        const Outcome outcome =
            Run(options + " --home home --size 96x64 --frames 2 --screenshot shot.bmp Game", launcher);
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
        // The box's edges are some 70 pixels long.
        if (smoothed)
            EXPECT_GT(countMixed(), 30);
        else
            EXPECT_EQ(countMixed(), 0);
    }
}

// A movie at ten frames a second of flat greys, one to a frame, played over the scene: at a fixed frame rate it moves
// on with the game's time, however fast the frames are drawn, and the same frame ends both runs.
TEST_F(PlayerTest, TwoRunsAtAFixedFrameRateDrawTheSameFramesOfAMovie)
{
    const Authoring::OggTheoraSettings settings{
        .width = 32, .height = 32, .frameRate = 10, .frameCount = 30, .quality = 63, .audio = {}};
    const std::vector<uint8_t> clip = Authoring::EncodeOggTheora(settings, [](uint32_t frame, auto y, auto u, auto v) {
        std::ranges::fill(y, uint8_t(20 + 7 * frame)), std::ranges::fill(u, 128), std::ranges::fill(v, 128);
    });
    Authoring::PackWriter pack =
        MakeGamePack(MainModel().Handler("onInit", "application.playOverlayMovie('Clip')"), {.name = "Test"});
    pack.Add("Resources/Movies/Clip.ogg", clip, Authoring::PackWriter::Storage::Stored);
    SaveGame(pack);

    std::vector<Bytes> shots;
    for (const char* name : {"first.bmp", "second.bmp"}) {
        const Outcome outcome =
            Run(std::string("--headless --size 96x64 --fixed-fps 30 --frames 45 --screenshot ") + name + " Game");
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
        shots.push_back(ReadBytes(folder / name));
    }
    EXPECT_EQ(shots[0], shots[1]);
    // The movie started in the first frame: the 45th draws it 44 / 30 s later, in its 15th frame.
    const Bitmap picture = MagickDecode(shots[0], "bmp", 4);
    ASSERT_EQ(std::pair(picture.width, picture.height), std::pair(96u, 64u));
    const uint8_t* middle = &picture.pixels[4 * (32 * picture.width + 48)];
    EXPECT_THAT((Pixel{middle[0], middle[1], middle[2], middle[3]}), IsColor(20 + 7 * 14, 20 + 7 * 14, 20 + 7 * 14, 3));
}

// The scene's monochrome filter draws from a copy of the screen, and the script reads the screen back before the frame
// is drawn; with samples per pixel both see the averaged pixels, and the frame goes on with them.
TEST_F(PlayerTest, AntiAliasingKeepsCopiesAndReadBacksOfTheScreen)
{
    SaveGameWithScene(MainModel().Handler("onEnterFrame", R"(
        scene.setMonochromeFilter(application.getCurrentUserScene(), 1, 1, 1, 1)
        application.saveCurrentUserScreen("read.bmp", 0, 0))"),
                      0.4f);
    const auto find = [&](const std::string& name) {
        for (const auto& entry : fs::recursive_directory_iterator(folder / "home"))
            if (entry.path().filename() == name)
                return MagickDecode(ReadBytes(entry.path()), "bmp", 4);
        ADD_FAILURE() << name << " not saved";
        return Bitmap{};
    };
    const std::string inWindow = "xvfb-run -a env LSAN_OPTIONS=detect_leaks=0";
    const struct {
        std::string launcher, options;
        int level;
        bool filtered;
    } cases[] = {
        {"", "--headless", 0, true},
        {"", "--headless", 3, true},
        {"", "--headless --gles1", 0, false}, // draws no effect that copies the screen
        {"", "--headless --gles1", 3, false},
        {inWindow, "", 0, true},
        {inWindow, "", 3, true},
        {inWindow, "--gles1", 3, false},
    };
    for (const auto& [launcher, options, level, filtered] : cases) {
        SCOPED_TRACE(launcher + " " + options + " AALevel=" + std::to_string(level));
        fs::remove_all(folder / "home");
        WriteText(folder / "home/VZRClient.cfg", "AALevel=" + std::to_string(level) + "\n");
        // The third frame's script reads what the second drew, which the last one draws again.
        const Outcome outcome =
            Run(options + " --home home --size 96x64 --frames 3 --screenshot shot.bmp Game", launcher);
        ASSERT_EQ(outcome.status, 0) << outcome.errors;
        const Bitmap shot = MagickDecode(ReadBytes(folder / "shot.bmp"), "bmp", 4);

        const auto at = [&](int x, int y) {
            const uint8_t* pixel = &shot.pixels[4 * (y * shot.width + x)];
            return Pixel{pixel[0], pixel[1], pixel[2], pixel[3]};
        };
        // The grey of each is its brightness.
        const Pixel box = filtered ? Pixel{76, 76, 76, 255} : Pixel{255, 0, 0, 255};
        const Pixel background = filtered ? Pixel{29, 29, 29, 255} : Pixel{0, 0, 255, 255};
        EXPECT_THAT(at(20, 16), IsColor(box[0], box[1], box[2], 3));
        EXPECT_THAT(at(72, 48), IsColor(background[0], background[1], background[2], 3));
        // Only a pixel that an edge crosses has a red between the box's and the background's.
        int mixed = 0;
        for (size_t pixel = 0; pixel < size_t(shot.width) * shot.height; ++pixel)
            mixed += shot.pixels[4 * pixel] > background[0] + 6 && shot.pixels[4 * pixel] + 6 < box[0];
        if (level > 0)
            EXPECT_GT(mixed, 30);
        else
            EXPECT_EQ(mixed, 0);
        const Bitmap read = find("read.bmp");
        EXPECT_EQ(std::pair(read.width, read.height), std::pair(96u, 64u));
        EXPECT_TRUE(read.pixels == shot.pixels);
    }
}

TEST_F(PlayerTest, TheScreenshotOfAGameThatQuitsStillShowsIt)
{
    SaveGameWithScene(MainModel().Number("frames").Handler(
        "onEnterFrame", "this.frames(this.frames() + 1) if this.frames() == 3 then application.quit() end"));
    SaveGame(MakeStartUpPack(), "Game/VZRStartup.qmk");
    fs::rename(folder / "Game", folder / "Tom & Jerry");
    const Outcome outcome = Run("--headless --verbose --size 96x64 --screenshot shot.tga 'Tom & Jerry'");
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_THAT(outcome.errors, HasSubstr("Plugin Version release : 2.1.8.8\n"));
    EXPECT_THAT(outcome.errors, HasSubstr("VZRStartup.qmk loaded"));
    ExpectScene("tga");
}

// What another program prints, without its last line feed.
std::string Shell(const std::string& command)
{
    std::string output;
    const std::shared_ptr<FILE> pipe(popen(command.c_str(), "r"), pclose);
    for (int character; pipe && (character = std::fgetc(pipe.get())) != EOF;)
        output += char(character);
    return output.ends_with('\n') ? output.substr(0, output.size() - 1) : output;
}

TEST_F(PlayerTest, TheLogDescribesThisMachineAndTheSurfaceDrawnOn)
{
    SaveGame(MakeGamePack(MainModel()));
    const Outcome outcome = Run("--headless --verbose --size 40x24 --frames 1 Game");
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    const std::string model = Shell("lscpu | sed -n 's/^Model name: *//p' | head -n 1");
    ASSERT_FALSE(model.empty());
    EXPECT_THAT(outcome.errors, HasSubstr("\nProcessor Type : " + model + "\n"));
    EXPECT_THAT(outcome.errors, testing::ContainsRegex("\nProcessor Speed : [1-9][0-9]*MHz\n"));
    EXPECT_THAT(outcome.errors, HasSubstr("\nOSVersion : " + Shell("uname -sr") + "\n"));
    EXPECT_THAT(outcome.errors, HasSubstr("\nDisplay Settings : 40 x 24\n"));
}

TEST_F(PlayerTest, TheTerminalShowsWhatScriptsSayAndWhatWentWrongAndTheLogFileEverything)
{
    SaveGame(MakeGamePack(MainModel()
                              .Handler("onInit", "log.message('said ', 1) log.warning('warned') log.error('failed')")
                              .Handler("onEnterFrame", "missing()")));
    const Outcome quiet = Run("--headless --size 16x16 --frames 3 Game");
    ASSERT_EQ(quiet.status, 0) << quiet.errors;
    EXPECT_EQ(quiet.errors,
              "said 1\nwarned\nfailed\n[Handler] Main.onEnterFrame (line 1): attempt to call global 'missing' (a nil "
              "value)\n");
    const std::string logFile = ReadText(fs::directory_iterator(folder / "data/corvane")->path() / "VZRClient.log");
    EXPECT_THAT(logFile, HasSubstr("Registered AIModel 'Main'"));
    EXPECT_THAT(logFile, HasSubstr("!!! [Handler] Main.onEnterFrame (line 1)"));

    const Outcome verbose = Run("--headless --verbose --size 16x16 --frames 3 Game");
    EXPECT_THAT(verbose.errors, HasSubstr("Registered AIModel 'Main'\n"));
    EXPECT_THAT(verbose.errors, HasSubstr("\nsaid 1\n"));
}

TEST_F(PlayerTest, EveryWayToStopSavesForTheNextRun)
{
    SaveGame(MakeGamePack(MainModel()
                              .Handler("onInit", R"(application.loadCurrentUserEnvironment("Runs")
                                  local runs = (application.getCurrentUserEnvironmentVariable("runs") or 0) + 1
                                  application.setCurrentUserEnvironmentVariable("runs", runs)
                                  log.message("run ", string.format("%d", runs)))")
                              .Handler("onApplicationWillQuit", "application.saveCurrentUserEnvironment()")),
             "any name.pak");
    // The signal is sent once the script has run.
    WriteText(folder / "stop.sh", R"(signal=$1; shift; "$@" &
        until grep -q '^run ' errors.txt; do sleep 0.02; done; kill -$signal $!; wait $!)");

    const std::pair<const char*, const char*> runs[] = {
        {"", "--frames 2"}, {"sh stop.sh INT", ""}, {"sh stop.sh TERM", ""}, {"", "--frames 1"}};
    for (int run = 1; const auto& [launcher, options] : runs) {
        const Outcome outcome = Run(options + std::string(" --headless --size 16x16 'any name.pak'"), launcher);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_THAT(outcome.errors, HasSubstr("run " + std::to_string(run++)));
    }
    EXPECT_TRUE(fs::exists(fs::directory_iterator(folder / "data/corvane")->path() / "Saves/Runs.qms"));
}

// However often a script makes the same warning, in a frame or until a stop, the terminal and the log file show it once
// and then how many times more it came.
TEST_F(PlayerTest, AWarningMadeInALoopIsWrittenOnceAndThenHowManyTimesMoreItCame)
{
    const std::string make = "hud.newComponent(application.getCurrentUser(), hud.kComponentTypeContainer, 't')";
    const std::string loop = " for i = 1, 300000 do " + make + " end";
    const std::string inUse = "Could not create component : tag 't' already in use\n";
    const std::string logFolder = "data/corvane";
    const auto readLog = [&] { return ReadText(fs::directory_iterator(folder / logFolder)->path() / "VZRClient.log"); };
    const std::string stamp = R"(\[[0-9/: ]{14}\] )";

    SaveGame(MakeGamePack(MainModel().Handler("onInit", make + loop + " log.message('next')")));
    const Outcome once = Run("--headless --size 16x16 --frames 2 Game");
    ASSERT_EQ(once.status, 0) << once.errors;
    EXPECT_EQ(once.errors, inUse + "(the last line came 299,999 times more)\nnext\n");
    std::string logFile = readLog();
    EXPECT_THAT(logFile, testing::ContainsRegex(stamp + "!!! " + inUse + stamp +
                                                R"(!!! \(the last line came 299,999 times more\))" + "\n" + stamp +
                                                R"(\.\.\. next)" + "\n"));
    EXPECT_LT(logFile.size(), 16'000u);

    // The first frame's count comes at its end, the second's, of the same line, with the next line; the count of a
    // loop without end, at the stop.
    WriteText(folder / "stop.sh", R"("$@" & player=$!
        until grep -q '^ready' errors.txt; do sleep 0.02; done; sleep 0.5; kill -TERM $player; wait $player)");
    fs::remove_all(folder / "data");
    SaveGame(MakeGamePack(MainModel()
                              .Number("frames")
                              .Handler("onInit", make)
                              .Handler("onEnterFrame", R"(this.frames(this.frames() + 1)
                                  if this.frames() <= 2 then )" +
                                                           loop +
                                                           " elseif this.frames() == 3 then log.message('ready') "
                                                           "else while true do " +
                                                           make + " end end")
                              .Handler("onApplicationWillQuit", "log.message('farewell')")));
    const Outcome stopped = Run("--headless --size 16x16 Game", "sh stop.sh");
    ASSERT_EQ(stopped.status, 0) << stopped.errors;
    ASSERT_THAT(stopped.errors, testing::StartsWith(inUse + "(the last line came 299,999 times more)\n"
                                                            "(the last line came 300,000 times more, 600,000 in all)\n"
                                                            "ready\n"));
    const std::string untilTheStop = stopped.errors.substr(stopped.errors.find("ready\n") + 6);
    EXPECT_THAT(untilTheStop,
                testing::ContainsRegex("^" + inUse + R"(\(the last line came [0-9,]+ times more\))" + "\n"));
    EXPECT_THAT(untilTheStop, HasSubstr("farewell\n"));
    logFile = readLog();
    EXPECT_THAT(logFile.substr(logFile.find("... ready\n")),
                testing::ContainsRegex(R"(!!! \(the last line came [0-9,]+ times more\))" + std::string("\n")));
    EXPECT_LT(logFile.size(), 16'000u);
}

// A handler that sends itself an event on every delivery goes past the limit of bounces in every frame: its log grows
// by a line now and then, which says how many times the warning came, and not by a line a frame.
TEST_F(PlayerTest, AWarningOfEveryFrameIsCountedNowAndThen)
{
    constexpr int kFrames = 2000;
    SaveGame(MakeGamePack(
        MainModel()
            .Number("frames")
            .Number("bouncing")
            .Handler("onInit", "this.sendEvent('onBounce')")
            .Handler("onBounce", R"(if this.bouncing() == 0 then this.bouncing(this.frames() + 1) end
                                                      this.sendEvent('onBounce'))")
            .Handler("onEnterFrame", "this.frames(this.frames() + 1)")
            .Handler("onApplicationWillQuit", "log.message('frames ', this.bouncing(), ' to ', this.frames())")));
    const Outcome outcome = Run("--headless --size 16x16 --frames " + std::to_string(kFrames) + " Game");
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    const std::string log = ReadText(fs::directory_iterator(folder / "data/corvane")->path() / "VZRClient.log");
    EXPECT_LT(log.size(), 20'000u);

    // The warning once, or again, or how many times more: together, once in each frame from the first bounce on. Each
    // frame delivers the messages before it enters the frame, which the game counts.
    const std::string limit = "New messages limit per frame reached, delaying some messages to next frame\n";
    int times = 0;
    int lines = 0;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);) {
        line += '\n';
        if (line.ends_with("!!! " + limit)) {
            ++times;
            ++lines;
        } else if (const size_t count = line.find("!!! (the last line came "); count != std::string::npos) {
            times += std::stoi(std::regex_replace(line.substr(count + 24), std::regex("[, ].*\n|,"), ""));
            ++lines;
        }
    }
    std::smatch frames;
    ASSERT_TRUE(std::regex_search(outcome.errors, frames, std::regex("frames ([0-9]+) to ([0-9]+)\n")))
        << outcome.errors;
    EXPECT_GT(std::stoi(frames[2]), kFrames - 10);
    EXPECT_EQ(times, std::stoi(frames[2]) - std::stoi(frames[1]) + 1) << log;
    EXPECT_LT(lines, 20) << log;
}

// It says farewell before it saves: a save syncs its file to the disk, which on a busy one can outlast the farewell's
// time, so that a line after it would not run. The save is seen on the disk.
constexpr const char* kFarewell = "log.message('farewell') application.saveCurrentUserEnvironment()";
constexpr const char* kReady = "application.loadCurrentUserEnvironment('Runs') log.message('ready')";
constexpr const char* kBounce = "user.sendEvent(application.getCurrentUser(), 'Main', 'onBounce')";
constexpr const char* kEndless = " while true do end";

// The games that hold their frame for ever, or long enough: each says it is ready, and saves in its farewell.
std::vector<std::pair<std::string, Authoring::AIModelWriter>> GamesThatHoldTheirFrame(bool withSlowHandlers)
{
    const std::string ready = kReady;
    const std::string farewell = kFarewell;
    const auto sound = [&](const std::string& onInit) {
        return MainModel().Handler("onInit", onInit).Handler("onApplicationWillQuit", farewell);
    };
    // The user handler that holds the frame.
    const auto bouncing = [&](const std::string& onBounce) {
        return sound(ready + " " + kBounce).Handler("onBounce", onBounce);
    };
    const std::string manyBounces = "application.setOption(application.kOptionMaxEventBouncesPerFrame, 1e9) ";
    std::vector<std::pair<std::string, Authoring::AIModelWriter>> games = {
        {"a frame time of 1e300", sound("application.setMinFrameTime(1e300) " + ready)},
        {"bounces", sound(manyBounces + kBounce + " " + ready).Handler("onBounce", kBounce)},
        {"a user handler", sound(ready + " " + kBounce).Handler("onBounce", kEndless)},
        {"onEnterFrame", sound(ready).Handler("onEnterFrame", kEndless)},
        {"a state's onLoop", sound(ready).State("Busy", {.onLoop = kEndless})},
        {"onInit", sound(ready + kEndless)},
        {"a chunk's top level", sound("").Function("f", "end " + ready + kEndless + " local function g()")},
        {"the farewell", MainModel().Handler("onInit", ready).Handler("onApplicationWillQuit", farewell + kEndless)},
        // Slow calls, to the engine or to Lua's library, in a loop of few instructions.
        {"string.rep of 1 MB", bouncing("while true do local s = string.rep('x', 1000000) end")},
        {"string.rep of 10 MB", bouncing("while true do local s = string.rep('x', 10000000) end")},
        {"xml.createFromString",
         bouncing("local text = '<a>' .. string.rep('<b/>', " + std::to_string(100000 / kSlowCallShrink) +
                  ") .. '</a>' "
                  "while true do xml.createFromString(this.document(), text) end")
             .XML("document")},
        {"collectgarbage", sound("heap = {} for i = 1, " + std::to_string(2000000 / kSlowCallShrink) +
                                 " do heap[i] = {} end " + ready + " " + kBounce)
                               .Handler("onBounce", "while true do collectgarbage() end")},
        // Scripts that wait for their events in a loop of dispatches.
        {"flushAIEvents", bouncing("while true do user.sendEvent(this.getUser(), 'Main', 'onPing') "
                                   "application.flushAIEvents() end")
                              .Handler("onPing", "")},
        {"flushAIEvents until ready", bouncing("this.sendEvent('onEcho') "
                                               "while not this.ready() do application.flushAIEvents() end")
                                          .Boolean("ready")
                                          .Handler("onEcho", "this.sendEvent('onEcho')")},
        // What Lua runs where no hook does.
        {"an error handler", bouncing("while true do xpcall(function() while true do end end, "
                                      "function() while true do end end) end")},
        {"a finalizer", sound(ready + " local p = newproxy(true) getmetatable(p).__gc = function() while true do end "
                                      "end p = nil collectgarbage()")},
    };
    if (withSlowHandlers) {
        // The loop is timed against the clock's seconds first, so that a handler takes about 150 ms.
        const std::string count =
            "local n = 0 while system.getTimeOfDay() == t do for j = 1, 100 do end n = n + 1 end ";
        const std::string calibrate =
            "local t = system.getTimeOfDay() " + count + "t = system.getTimeOfDay() " + count + "this.rate(n) ";
        const std::string slow = "local t, n = -1, 0 local m = this.rate() * 0.15 "
                                 "while n < m and system.getTimeOfDay() ~= t do for j = 1, 100 do end n = n + 1 end " +
                                 std::string(kBounce);
        games.emplace_back(
            "150 ms handlers",
            sound(calibrate + manyBounces + kBounce + " " + ready).Number("rate").Handler("onBounce", slow));
    }
    return games;
}

// However long a frame waits, however many events it has to deliver, and whatever a script runs, a signal ends the run
// at once, and the game still says farewell, and saves.
TEST_F(PlayerTest, ASignalEndsAFrameThatWouldNeverEnd)
{
    // The player gets half a second to settle into its frame, then the signal, and is killed if it takes far too long
    // to end. The clock is read without starting a program, which a loaded machine could be slow to do.
    WriteText(folder / "stop.sh", R"(signal=$1; shift; "$@" & player=$!
        until grep -q '^ready' errors.txt; do sleep 0.02; done; sleep 0.5
        (sleep 10; kill -KILL $player) 2>/dev/null & guard=$!
        start=${EPOCHREALTIME/./}; kill -$signal $player; wait $player; status=$? end=${EPOCHREALTIME/./}
        echo $(( (end - start) / 1000 )) >took.txt; kill $guard; exit $status)");
    for (const auto& [holder, model] : GamesThatHoldTheirFrame(false)) {
        for (const char* signal : {"TERM", "INT"}) {
            SCOPED_TRACE(std::string(signal) + ", " + holder);
            fs::remove_all(folder / "data");
            SaveGame(MakeGamePack(model));
            const Outcome outcome = Run("--headless --size 16x16 Game", std::string("bash stop.sh ") + signal);
            EXPECT_EQ(outcome.status, 0) << outcome.errors;
            EXPECT_THAT(outcome.errors, HasSubstr("farewell"));
            EXPECT_LT(std::stoi(ReadText(folder / "took.txt")), kStopBoundMilliseconds);
            EXPECT_TRUE(fs::exists(fs::directory_iterator(folder / "data/corvane")->path() / "Saves/Runs.qms"));
        }
    }
}

// The window's close button asks its client to delete the window; without a window manager the script asks the same.
TEST_F(PlayerTest, ClosingTheWindowEndsAFrameThatWouldNeverEnd)
{
    WriteText(folder / "close.py", R"(import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
event = Event()
event.xclient.type = 33
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
# The player has the request from now on: starting this program is not its part.
open("sent.txt", "w").write(str(time.time_ns() // 1000))
)");
    // As the signals' test: half a second to settle into the frame, then the request, timed from when it was sent.
    WriteText(folder / "close.sh", R"("$@" & player=$!
        until grep -q '^ready' errors.txt; do sleep 0.02; done
        window=$(xdotool search --sync --onlyvisible --pid $player | head -n 1); sleep 0.5
        (sleep 10; kill -KILL $player) 2>/dev/null & guard=$!
        python3 close.py $window; wait $player; status=$? end=${EPOCHREALTIME/./}
        echo $(( (end - $(cat sent.txt)) / 1000 )) >took.txt; kill $guard; exit $status)");
    for (const auto& [holder, model] : GamesThatHoldTheirFrame(true)) {
        SCOPED_TRACE(holder);
        fs::remove_all(folder / "data");
        SaveGame(MakeGamePack(model));
        const Outcome outcome = Run("--size 16x16 Game", "xvfb-run -a env LSAN_OPTIONS=detect_leaks=0 bash close.sh");
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
        EXPECT_THAT(outcome.errors, HasSubstr("farewell"));
        EXPECT_LT(std::stoi(ReadText(folder / "took.txt")), kStopBoundMilliseconds);
        EXPECT_TRUE(fs::exists(fs::directory_iterator(folder / "data/corvane")->path() / "Saves/Runs.qms"));
    }
}

TEST_F(PlayerTest, ACopiedGameFindsTheSavesOfItsOriginal)
{
    const auto save = [&](const std::string& name, uint32_t id) {
        SaveGame(MakeGamePack(MainModel().Handler("onInit", R"(application.loadCurrentUserEnvironment("Runs")
                                  local runs = (application.getCurrentUserEnvironmentVariable("runs") or 0) + 1
                                  application.setCurrentUserEnvironmentVariable("runs", runs)
                                  application.saveCurrentUserEnvironment()
                                  log.message("run ", string.format("%d", runs)))"),
                              {.name = name, .applicationID = id}));
    };
    const auto play = [&](const std::string& game) { return Run("--headless --size 16x16 --frames 1 '" + game + "'"); };

    save("../Tale", 0xC0FFEE);
    EXPECT_THAT(play("Game").errors, HasSubstr("run 1\n"));
    fs::create_directories(folder / "Elsewhere");
    fs::copy(folder / "Game", folder / "Elsewhere/Tale copy", fs::copy_options::recursive);
    EXPECT_THAT(play("Elsewhere/Tale copy").errors, HasSubstr("run 2\n"));
    EXPECT_TRUE(fs::exists(folder / "data/corvane/_.._Tale-00c0ffee/Saves/Runs.qms"));

    // Another game of the same name is another game.
    save("../Tale", 0xBEEF);
    EXPECT_THAT(play("Game").errors, HasSubstr("run 1\n"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "data/corvane"), {}), 2);
}

TEST_F(PlayerTest, ABadGameEndsTheRunAtOnceWithItsNameAndTheCause)
{
    const Bytes whole = MakeGamePack(MainModel().Handler("onInit", "")).Build();
    Bytes noise(4096);
    std::ranges::generate(noise, [random = std::mt19937(1)]() mutable { return uint8_t(random()); });
    WriteBytes(folder / "empty.qmk", {});
    WriteBytes(folder / "cut.qmk", std::span(whole).first(whole.size() - 1));
    WriteBytes(folder / "noise.qmk", noise);
    SaveGame(Authoring::PackWriter().Add("hello.txt", "no game here"), "Data/VZRMain.qmk");
    SaveGame(MakeStartUpPack(), "Data/VZRStartup.qmk");
    SaveGame(MakeStartUpPack(), "Lonely/VZRStartup.qmk");

    const std::pair<std::string, std::string> cases[] = {
        {"missing.qmk", "missing.qmk: No such file or directory"},
        {"empty.qmk", "empty.qmk: not a game pack, or not a whole one"},
        {"cut.qmk", "cut.qmk: not a game pack, or not a whole one"},
        {"noise.qmk", "noise.qmk: not a game pack, or not a whole one"},
        {"Lonely", "Lonely/VZRMain.qmk: No such file or directory"},
    };
    for (const auto& [game, line] : cases) {
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = Run("--headless --frames 1 " + game);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kAtOnce);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.errors, "corvane-player: " + folder / line + "\n");
    }

    // The frames that a launching game draws meanwhile do not count.
    SaveGame(MakeGamePack(MainModel().Handler("onInit", "system.launch('file://no/such.qmk', 'none')")), "lost.qmk");
    for (const auto& [game, line] : {std::pair("Data", "Data/VZRMain.qmk: Cannot load Application\n"),
                                     {"lost.qmk", "/no/such.qmk: the pack never became ready\n"}}) {
        const Outcome outcome = Run(std::string("--headless --size 16x16 --frames 1 ") + game);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_THAT(outcome.errors, EndsWith(line));
    }
}

TEST_F(PlayerTest, InAWindowScriptsGetTheClicksTheWheelTheKeysAndTheTilt)
{
    SaveGame(MakeGamePack(
        MainModel()
            .Handler("onInit", "log.message('ready')")
            .Handler("onMouseButtonDown(b, x, y)", "log.message(string.format('down %d %.2f %.2f', b, x, y))")
            .Handler("onMouseButtonUp(b, x, y)", "log.message(string.format('up %d %.2f %.2f', b, x, y))")
            .Handler("onMouseWheel(step)", "log.message('wheel ', step)")
            .Handler("onJoypadMove(j, s, x, y)", "log.message(string.format('tilt %.2f %.2f', x, y))")
            .Handler("onKeyboardKeyDown(key)", R"(log.message('key ', key)
                                  if key == input.kKeyEscape then application.quit() end)")));
    // Without a window manager the keys go to the window under the pointer.
    WriteText(folder / "drive.sh", R"("$@" & player=$!
        until grep -q '^ready' errors.txt; do sleep 0.05; done
        window=$(xdotool search --sync --onlyvisible --pid $player | head -n 1)
        xdotool mousemove --window $window 72 48 sleep 0.2 click 1 sleep 0.2 click 4 sleep 0.2 click 5 sleep 0.2 \
            key a sleep 0.2 keydown Right sleep 0.3 keyup Right sleep 0.2 key Escape
        wait $player)");
    const Outcome outcome = Run("--size 96x64 Game", "xvfb-run -a env LSAN_OPTIONS=detect_leaks=0 sh drive.sh");
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    for (const char* line : {"down 0 0.51 -0.52\n", "up 0 0.51 -0.52\n", "wheel 1\n", "wheel -1\n", "key 0\n",
                             "key 32\n", "tilt 0.50 0.00\n", "key 34\n"})
        EXPECT_THAT(outcome.errors, HasSubstr(line));
    EXPECT_LT(outcome.errors.find("wheel 1"), outcome.errors.find("wheel -1"));
}

// On a German layout: its own letters, the key that it adds, AltGr, and a letter that it lacks, which xdotool types on
// a spare key without a code. Holding a key repeats it in the edit box only.
TEST_F(PlayerTest, InAWindowTextAndHeldKeysReachTheFocusedEditBox)
{
    SaveGame(MakeGamePack(
        MainModel()
            .Handler("onInit",
                     R"(local box = hud.newComponent(application.getCurrentUser(), hud.kComponentTypeEdit, 'box')
                                  hud.setComponentSize(box, 100, 100)
                                  hud.setEditTextEncoding(box, hud.kEncodingUTF8)
                                  hud.setFocus(box)
                                  log.message('ready'))")
            .Handler("onKeyboardKeyDown(key)", R"(log.message('key ', key)
                                  if key == input.kKeyEscape then
                                      local box = hud.getComponent(application.getCurrentUser(), 'box')
                                      log.message('text [', hud.getEditText(box), ']')
                                      application.quit()
                                  end)")));
    WriteText(folder / "drive.sh", R"("$@" & player=$!
        until grep -q '^ready' errors.txt; do sleep 0.05; done
        window=$(xdotool search --sync --onlyvisible --pid $player | head -n 1)
        setxkbmap de
        xdotool mousemove --window $window 48 32 sleep 0.2 type --delay 150 'h)"
                                   "\xC3\xA9"
                                   R"(llo)"
                                   "\xC3\x9F<\xC3\xA4@\xE2\x82\xAC"
                                   R"(Zy'
        xdotool sleep 0.2 keydown x sleep 1.5 keyup x sleep 0.3 key Escape
        wait $player)");
    const Outcome outcome = Run("--size 96x64 Game", "xvfb-run -a env LSAN_OPTIONS=detect_leaks=0 sh drive.sh");
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_THAT(outcome.errors, testing::ContainsRegex("text \\[h\xC3\xA9llo\xC3\x9F<\xC3\xA4@\xE2\x82\xACZyx(x)+\\]"));
    // The scripts saw x go down once.
    ASSERT_THAT(outcome.errors, HasSubstr("key 23\n"));
    EXPECT_EQ(outcome.errors.find("key 23\n"), outcome.errors.rfind("key 23\n")) << outcome.errors;
}

// The desktop's opener, xdg-open, here one that records what it gets and fails as one without a browser does for
// "fails": it gets web pages with a host alone, escaped, and the terminal says why one did not open, once.
TEST_F(PlayerTest, InAWindowTheDesktopOpensWebPagesAndTheLogSaysWhyOneDidNot)
{
    fs::create_directories(folder / "opener");
    fs::create_directories(folder / "none");
    WriteText(folder / "opener/xdg-open",
              "#!/bin/sh\nprintf '%s\\n' \"$1\" >>opened.txt\ncase $1 in *fails*) exit 3; esac\n");
    fs::permissions(folder / "opener/xdg-open", fs::perms::owner_all);
    const std::string hostless[] = {"http://evil@/etc/passwd", "http://:80/x", "http://?q=/etc/passwd",
                                    "http://#/etc/passwd", "http://@/etc/passwd"};
    std::string calls = "log.message('ready')";
    for (const std::string& address : hostless)
        calls += " system.openURL('" + address + "', '')";
    calls += R"( system.openURL("https://a.example/b?c=d e", "") system.openURL("https://fails.example/", "")
                 system.openURL("https://a.example/" .. string.rep("a", 131074), ""))";
    SaveGame(MakeGamePack(MainModel().Handler("onInit", calls)));
    // The opener ends after the call: the player runs until its failure is told.
    WriteText(folder / "open.sh", R"("$@" & player=$!
        for i in $(seq 400); do grep -q 'did not open' errors.txt && break; sleep 0.05; done
        kill -TERM $player; wait $player)");
    Outcome outcome = Run("--size 16x16 Game", "xvfb-run -a env LSAN_OPTIONS=detect_leaks=0 "
                                               "PATH=\"$PWD/opener:$PATH\" sh open.sh");
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    std::istringstream lines(ReadText(folder / "opened.txt"));
    std::vector<std::string> opened;
    for (std::string line; std::getline(lines, line);)
        opened.push_back(line);
    EXPECT_THAT(opened, testing::UnorderedElementsAre("https://a.example/b?c=d%20e", "https://fails.example/"));
    for (const std::string& address : hostless)
        EXPECT_THAT(outcome.errors,
                    HasSubstr("system.openURL : '" + address + "' is not the address of a web page or a mail\n"));
    EXPECT_THAT(outcome.errors, HasSubstr("system.openURL : an address of 131092 bytes is too long for the desktop's "
                                          "opener, xdg-open: 'https://a.example/aaa"));
    EXPECT_THAT(outcome.errors,
                HasSubstr("system.openURL : the desktop's opener, xdg-open, did not open "
                          "'https://fails.example/': it found no program to open it with (status 3)\n"));

    // With no opener at all, from two places and twice from one.
    SaveGame(MakeGamePack(MainModel().Handler("onInit", R"(system.openURL("https://a.example/", "")
                                                       for i = 1, 2 do system.openURL("mailto:me@a.example", "") end)")));
    outcome = Run("--size 16x16 --frames 2 Game", "xvfb-run -a env LSAN_OPTIONS=detect_leaks=0 PATH=\"$PWD/none\"");
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    const std::string noOpener =
        "system.openURL : the desktop has no opener: xdg-open is not on the PATH, and no address opens\n";
    EXPECT_THAT(outcome.errors, HasSubstr(noOpener));
    EXPECT_EQ(outcome.errors.find(noOpener), outcome.errors.rfind(noOpener));
}

TEST_F(PlayerTest, TellsWrongUsageFromAFailure)
{
    SaveGame(MakeGamePack(MainModel()));
    EXPECT_EQ(Run("--version").errors, "corvane-player 2.1.8.8\n");
    EXPECT_EQ(Run("-h").errors, Run("--help").errors);
    EXPECT_THAT(Run("--help").errors,
                testing::AllOf(HasSubstr("$XDG_DATA_HOME/corvane/NAME"), HasSubstr("Exit status")));
    const std::pair<const char*, int> cases[] = {
        {"--help", 0},
        {"--fixed-fps 9 Game", 2},
        {"--fixed-fps 60x Game", 2},
        {"", 2},
        {"Game Game", 2},
        {"--fast Game", 2},
        {"Game --frames", 2},
        {"--frames 0 Game", 2},
        {"--size 960 Game", 2},
        {"--size 70000x10 Game", 2},
        {"--screenshot shot.png Game", 2},
        {"--frames 1 Game", 1}, // there is no display
        {"--headless --frames 1 --home errors.txt Game", 1},
        {"--headless --frames 1 --screenshot no/such/folder.bmp Game", 1},
    };
    for (const auto& [arguments, status] : cases)
        EXPECT_EQ(Run(arguments).status, status) << arguments;
}

} // namespace
} // namespace Corvane::Testing
