// A game's scripts, played by the client from a pack on the disk, and the files of the user around its folders.
#include "ClientCore/ClientFixture.h"
#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scene/SceneFactory.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Files/FileManager.h"
#include "EngineCore/LowLevel/Core/Files/GamePaths.h"

#include <filesystem>
#include <vector>

namespace Corvane::Testing {
namespace {

namespace fs = std::filesystem;

// A TGA 2 pixels high, written out by hand.
Bytes MakeImage(uint8_t width = 3)
{
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, width, 0, 2, 0, 24, 0};
    tga.resize(tga.size() + width * 2 * 3);
    return tga;
}

class GameFoldersTest : public ClientFixture {
protected:
    void SetUp() override
    {
        WriteText(outside / "secret.txt", "the user's");
        WriteBytes(outside / "pic.tga", MakeImage());
        ASSERT_TRUE(Authoring::PackWriter().Add("Other.txt", "another game's").Save(outside / "other.qmk"));
        fs::create_directory_symlink(outside.Path(), home.Path() / "out");
        WriteText(home / "VZRClient.cfg", "PluginAuthorityFile=" + home / "Authorities.pem" + "\n");
        Play(MainModel()
                 .XML("doc")
                 .XML("reply")
                 .Table("list")
                 .Handler("onInit", "xml.createFromString(this.doc(), '<save/>')")
                 .Function("set(name, value)", "application.setCurrentUserEnvironmentVariable(name, value)")
                 .Handler("onSend(target)", "this.set('xml', xml.send(this.doc(), target)) "
                                            "this.set('cache', cache.sendFile('Sent.txt', target .. '.txt'))")
                 .Handler("onOverwrite(target)", "this.set('xml', xml.send(this.doc(), target)) "
                                                 "this.set('cache', cache.sendFile('Sent.txt', target))")
                 .Handler("onPeek(source)", "this.set('direct', cache.getFileContentAsString(source))")
                 .Handler("onZero(before, after)",
                          "local path = before .. '\\0' .. after "
                          "this.set('xml', xml.send(this.doc(), 'file://' .. path)) "
                          "this.set('cache', cache.sendFile('Sent.txt', 'file://' .. path)) "
                          "this.set('direct', cache.getFileContentAsString(path)) "
                          "this.set('files', system.findFiles(this.list(), path, '*')) "
                          "local c = hud.newComponent(application.getCurrentUser(), hud.kComponentTypeContainer) "
                          "this.set('texture', hud.setComponentBackgroundImage(c, path)) "
                          "this.set('status', cache.getFileStatus(path)) "
                          "this.set('sending', cache.getFileSendStatus(path)) "
                          "this.set('installation', system.getInstallationStatus('file://' .. path))")
                 .Function("showIn(tag, first)",
                           "local u = application.getCurrentUser() "
                           "local a = hud.newAction(u, tag) "
                           "hud.beginActionCommand(a, hud.kCommandTypeSetBackgroundImage) "
                           "hud.pushActionCommandArgument(a, hud.newComponent(u, hud.kComponentTypeContainer, tag)) "
                           "if first then hud.pushActionCommandArgument(a, first) "
                           "else hud.pushActionCommandRuntimeArgument(a, hud.kRuntimeValueCallArgument0) end "
                           "hud.endActionCommand(a)")
                 .Handler("onShow(before, after)",
                          "local path = before .. '\\0' .. after "
                          "this.showIn('own', before) this.showIn('pushed', path) this.showIn('called') "
                          "hud.callAction(application.getCurrentUser(), 'own') "
                          "hud.callAction(application.getCurrentUser(), 'pushed') "
                          "this.set('called', hud.callAction(application.getCurrentUser(), 'called', path))")
                 .Handler("onShown()", "for _, tag in ipairs({'own', 'pushed', 'called'}) do "
                                       "this.set(tag, hud.getComponentBackgroundImageName("
                                       "hud.getComponent(application.getCurrentUser(), tag))) end")
                 .Handler("onTexture(name)", "local c = hud.newComponent(application.getCurrentUser(), "
                                             "hud.kComponentTypeContainer) "
                                             "this.set('texture', hud.setComponentBackgroundImage(c, name))")
                 .Handler("onScene(name)", "application.setCurrentUserScene(name) "
                                           "this.set('scene', application.getCurrentUserScene() ~= nil)")
                 .Handler("onModel(name)", "this.set('model', scene.createRuntimeObject("
                                           "application.getCurrentUserScene(), name) ~= nil)")
                 .Handler("onAdd(source)", "cache.addFile('Taken.txt', source) xml.receive(this.reply(), source)")
                 .Handler("onRead(source)", "this.set('status', cache.getFileStatus('Taken.txt')) "
                                            "this.set('taken', cache.getFileContentAsString('Taken.txt')) "
                                            "this.set('direct', cache.getFileContentAsString(source)) "
                                            "this.set('receiving', xml.getReceiveStatus(this.reply()))")
                 .Handler("onList(folder)", "table.empty(this.list()) "
                                            "this.set('files', system.findFiles(this.list(), folder, '*')) "
                                            "this.set('folders', system.findDirectories(this.list(), folder)) "
                                            "this.set('listed', table.getSize(this.list()))")
                 .Handler("onProperty(name)",
                          "this.set('size', cache.getFileProperty(name, cache.kPropertySize) or -1) "
                          "this.set('width', cache.getFileProperty(name, cache.kPropertyWidth) or -1)")
                 .Handler("onPack(address)", "cache.cancelFileReceiving(address) "
                                             "this.set('installed', system.isInstalled(address)) "
                                             "this.set('installation', system.getInstallationStatus(address))")
                 .Handler("onLaunch(pack, configuration)", "this.set('launched', system.launch(pack, configuration))")
                 .Handler("onLua(path)", "runs = 0 this.set('loaded', loadfile(path) ~= nil) "
                                         "local ran, result = pcall(dofile, path) "
                                         "this.set('done', ran and result == 7) this.set('runs', runs)")
                 .Handler("onRequire(name, path)", "runs = 0 _LOADED[name] = nil "
                                                   "if path ~= '' then LUA_PATH = path else LUA_PATH = nil end "
                                                   "this.set('required', pcall(require, name)) this.set('runs', runs)")
                 .Handler("onLuaZero(before, after)",
                          "local path = before .. '\\0' .. after "
                          "runs = 0 local loaded, failure = loadfile(path) this.set('loaded', loaded ~= nil) "
                          "this.set('loadfile', failure) local done, failure = pcall(dofile, path) "
                          "this.set('done', done) this.set('dofile', failure) "
                          "LUA_PATH = nil local required, failure = pcall(require, path) "
                          "this.set('required', required) this.set('require', failure) "
                          "LUA_PATH = path .. '/?' this.set('searched', (pcall(require, 'x'))) "
                          "LUA_PATH = nil this.set('runs', runs)")
                 .Handler("onLoadedZero(before, after)",
                          "local path = before .. '\\0' .. after "
                          "runs = 0 _LOADED[before] = nil _LOADED[path] = nil LUA_PATH = '?.lua' require(before) "
                          "this.set('required', (pcall(require, path))) "
                          "_LOADED[before] = nil LUA_PATH = before .. '.lua' require(path) "
                          "this.set('stored', _LOADED[path] ~= nil and _LOADED[before] == nil) "
                          "LUA_PATH = nil this.set('runs', runs)"));
        // What the engine itself stored, as a screenshot is.
        ASSERT_TRUE(kernel.ReceiveCacheFile(
            "Sent.txt", Buffer(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("sent"), 4))));
    }

    // The problems that the handler's run logged.
    LogCapture::Lines Call(const char* handler, const std::vector<std::string>& arguments)
    {
        log.Clear();
        std::vector<VZRX::AIVariable> values;
        for (const std::string& argument : arguments)
            values.emplace_back(argument.c_str());
        EXPECT_TRUE(ClientEngine_PostAIEvent("Main", handler, uint8_t(values.size()), values.data()));
        RunFrames(2);
        return log.Problems();
    }
    LogCapture::Lines Call(const char* handler, const std::string& argument)
    {
        return Call(handler, std::vector{argument});
    }
    bool GetBoolean(std::string_view name) const { return GetVariable(name).GetBooleanValue(); }
    float GetNumber(std::string_view name) const { return GetVariable(name).GetNumberValue(); }

    static testing::Matcher<std::string> WarnedOf(const std::string& path)
    {
        return testing::HasSubstr("'" + path + "' is outside the game's folders");
    }

    TemporaryFolder outside;
};

TEST_F(GameFoldersTest, ScriptsNeitherWriteNorReadNorListOutsideTheGameFolders)
{
    // The home and the other temporary folders share a parent.
    const std::string up = "../" + outside.Path().filename().string() + "/";
    for (const std::string& target : {"file://" + outside / "sent.xml", "file://" + up + "sent.xml",
                                      std::string("file://out/sent.xml"), "file://" + packs / "sent.xml"}) {
        SCOPED_TRACE(target);
        EXPECT_THAT(Call("onSend", target), testing::ElementsAre(WarnedOf(target), WarnedOf(target + ".txt")));
        EXPECT_FALSE(GetBoolean("xml"));
        EXPECT_FALSE(GetBoolean("cache"));
        EXPECT_EQ(kernel.GetCacheFileSendStatus("Sent.txt"), -2.0f);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.Path()), fs::directory_iterator()), 3);
    EXPECT_FALSE(fs::exists(packs / "sent.xml") || fs::exists(packs / "sent.xml.txt"));

    for (const std::string& source : {outside / "secret.txt", "file://" + outside / "secret.txt", up + "secret.txt",
                                      std::string("out/secret.txt"), std::string("/etc/hostname")}) {
        SCOPED_TRACE(source);
        // cache.addFile and xml.receive refuse it in the same words, which are told once.
        EXPECT_THAT(Call("onAdd", source), testing::ElementsAre(WarnedOf(source)));
        EXPECT_THAT(Call("onRead", source), testing::ElementsAre(WarnedOf(source)));
        EXPECT_EQ(GetNumber("status"), -2.0f);
        EXPECT_EQ(GetNumber("receiving"), -2.0f);
        EXPECT_EQ(GetText("taken"), "");
        EXPECT_EQ(GetText("direct"), "");
    }

    for (const std::string& folder : {outside.Path().string(), std::string("/"), up, std::string("out")}) {
        SCOPED_TRACE(folder);
        const std::string named =
            folder.size() > 1 && folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder;
        EXPECT_THAT(Call("onList", folder),
                    testing::ElementsAre(testing::HasSubstr("system.findFiles : '" + named),
                                         testing::HasSubstr("system.findDirectories : '" + named)));
        EXPECT_FALSE(GetBoolean("files"));
        EXPECT_FALSE(GetBoolean("folders"));
        EXPECT_EQ(GetNumber("listed"), 0.0f);
    }
}

TEST_F(GameFoldersTest, ScriptsNeitherMeasureNorOpenNorLaunchOutsideTheGameFolders)
{
    const std::string up = "../" + outside.Path().filename().string() + "/";
    // Image headers are read under the folder of the textures.
    for (const std::string& name : {up + "secret.txt", "../../" + up + "pic.tga", "file://" + outside / "secret.txt",
                                    std::string("out/secret.txt")}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(Call("onProperty", name), testing::ElementsAre(WarnedOf(name))); // asked twice, told once
        EXPECT_EQ(GetNumber("size"), -1.0f);
        EXPECT_EQ(GetNumber("width"), -1.0f);
    }

    // Neither is a pack outside opened, nor does a script learn which files are there.
    for (const std::string& address : {"file://" + outside / "other.qmk", "file://" + up + "other.qmk",
                                       std::string("file://out/other.qmk"), "file://" + outside / "secret.txt"}) {
        SCOPED_TRACE(address);
        EXPECT_THAT(Call("onPack", address),
                    testing::ElementsAre(WarnedOf(address), WarnedOf(address), WarnedOf(address)));
        EXPECT_FALSE(GetBoolean("installed"));
        EXPECT_EQ(GetNumber("installation"), -1.0f);
    }
    EXPECT_EQ(kernel.GetFileManager()->GetPakFileCRC("file://" + outside / "other/Other.txt"), 0u);

    const std::string main = "file://" + packs / "VZRMain.qmk";
    const std::string other = "file://" + outside / "other.qmk";
    const std::string environment = "file://" + outside / "secret.txt";
    for (const auto& [pack, configuration, named] :
         {std::tuple(other, std::string("none"), other), {main, environment, environment}}) {
        SCOPED_TRACE(pack + " " + configuration);
        EXPECT_THAT(Call("onLaunch", std::vector{pack, configuration}), testing::ElementsAre(WarnedOf(named)));
        EXPECT_FALSE(GetBoolean("launched"));
    }
}

TEST_F(GameFoldersTest, ScriptsKeepTheirHomeAndReadBesideTheirPack)
{
    fs::create_directories(home.Path() / "Saves/Old");
    for (const std::string& target :
         {std::string("file://Saves/relative.xml"), "file://" + home / "Saves/absolute.xml"}) {
        SCOPED_TRACE(target);
        EXPECT_THAT(Call("onSend", target), testing::IsEmpty());
        EXPECT_TRUE(GetBoolean("xml"));
        EXPECT_TRUE(GetBoolean("cache"));
    }
    for (const char* name : {"Saves/relative.xml", "Saves/absolute.xml"}) {
        EXPECT_THAT(ReadText(home / name), testing::EndsWith("<save/>"));
        EXPECT_EQ(ReadText(home / (name + std::string(".txt"))), "sent");
    }

    WriteText(home / "Saves/mine.txt", "<home/>");
    WriteText(packs / "News.txt", "<beside/>");
    WriteText(packs / "Saves/mine.txt", "<behind/>");
    for (const auto& [source, content] : {std::pair("Saves/mine.txt", "<home/>"), {"News.txt", "<beside/>"}}) {
        SCOPED_TRACE(source);
        EXPECT_THAT(Call("onAdd", source), testing::IsEmpty());
        // The file worker takes real time.
        EXPECT_TRUE(RunFramesUntil([&] { return Call("onRead", source).empty() && GetNumber("status") == 1.0f; }));
        EXPECT_EQ(GetText("taken"), content);
        EXPECT_EQ(GetText("direct"), content);
        EXPECT_EQ(GetNumber("receiving"), 1.0f);
    }
    // A file of the game's that is not there stays absent: it fails no transfer.
    for (const char* source : {"Levle.txt", "file://Levle.txt"}) {
        SCOPED_TRACE(source);
        EXPECT_THAT(Call("onAdd", source), testing::IsEmpty());
        RunFrames(3);
        EXPECT_THAT(Call("onRead", source), testing::IsEmpty());
        EXPECT_EQ(GetNumber("status"), -1.0f);
        EXPECT_EQ(GetNumber("receiving"), -1.0f);
    }

    EXPECT_THAT(Call("onList", "Saves"), testing::IsEmpty());
    EXPECT_TRUE(GetBoolean("files") && GetBoolean("folders"));
    EXPECT_EQ(GetNumber("listed"), 7.0f); // the five files and Old, then Old again
    EXPECT_THAT(Call("onList", packs.Path().string()), testing::IsEmpty());
    EXPECT_TRUE(GetBoolean("files"));

    WriteBytes(home / "Resources/Textures/pic.tga", MakeImage());
    for (const auto& [name, size, width] : {std::tuple("pic.tga", 36.0f, 3.0f), {"Saves/mine.txt", 7.0f, -1.0f}}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(Call("onProperty", name), testing::IsEmpty());
        EXPECT_EQ(GetNumber("size"), size);
        EXPECT_EQ(GetNumber("width"), width);
    }

    ASSERT_TRUE(Authoring::PackWriter().Add("Extra.txt", "more").Save(packs / "Extra.qmk"));
    EXPECT_THAT(Call("onPack", "file://Extra.qmk"), testing::IsEmpty());
    EXPECT_TRUE(GetBoolean("installed"));
    EXPECT_EQ(GetNumber("installation"), 1.0f);

    EXPECT_THAT(Call("onLaunch", std::vector<std::string>{"file://VZRMain.qmk", "file://Saves/mine.txt"}),
                testing::IsEmpty());
    EXPECT_TRUE(GetBoolean("launched"));
}

TEST_F(GameFoldersTest, ScriptsReadButNeverWriteTheEnginesOwnFiles)
{
    const std::string configuration = ReadText(home / "VZRClient.cfg");
    fs::path stored; // what the engine stored under Sent.txt
    for (const fs::directory_entry& file : fs::directory_iterator(home.Path() / "Cache"))
        stored = file.path();
    ASSERT_EQ(ReadText(stored), "SEC2sent");
    fs::create_directories(home.Path() / "Plugins");
    fs::create_symlink(home.Path() / "VZRClient.cfg", home.Path() / "settings");

    const std::string cached = "Cache/" + stored.filename().string();
    for (const std::string& target :
         {std::string("file://VZRClient.cfg"), "file://" + home / "VZRClient.log", std::string("file://settings"),
          std::string("file://Saves/../VZRClient.cfg"), "file://" + cached, std::string("file://Cache/new.txt"),
          std::string("file://Cache"), std::string("file://Plugins/libnative.so"),
          std::string("file://Authorities.pem")}) {
        SCOPED_TRACE(target);
        EXPECT_THAT(Call("onOverwrite", target), testing::ElementsAre(WarnedOf(target))); // both in the cache's words
        EXPECT_FALSE(GetBoolean("xml"));
        EXPECT_FALSE(GetBoolean("cache"));
        EXPECT_EQ(kernel.GetCacheFileSendStatus("Sent.txt"), -2.0f);
    }
    EXPECT_EQ(ReadText(home / "VZRClient.cfg"), configuration);
    EXPECT_TRUE(fs::is_symlink(home.Path() / "settings"));
    EXPECT_THAT(ReadText(home / "VZRClient.log"), testing::HasSubstr("Plugin Version release"));
    EXPECT_EQ(ReadText(stored), "SEC2sent");
    EXPECT_TRUE(fs::is_directory(home.Path() / "Cache"));
    EXPECT_TRUE(fs::is_empty(home.Path() / "Plugins"));
    for (const char* name : {"Cache/new.txt", "Authorities.pem"})
        EXPECT_FALSE(fs::exists(home.Path() / name)) << name;

    // Its own files may be named like them.
    for (const char* name : {"VZRClient.cfg.old", "Cached.txt", "Plugins.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(Call("onOverwrite", std::string("file://") + name), testing::IsEmpty());
        EXPECT_TRUE(GetBoolean("xml") && GetBoolean("cache"));
        EXPECT_EQ(ReadText(home / name), "sent");
    }
    // Neither holds a secret.
    for (const char* name : {"VZRClient.cfg", "VZRClient.log"}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(Call("onPeek", name), testing::IsEmpty());
        EXPECT_EQ(GetText("direct"), ReadText(home / name).substr(0, GetText("direct").size()));
        EXPECT_FALSE(GetText("direct").empty());
    }
}

// Lua's texts may hold a zero byte, where the system's would end: such a path is refused, not cut short.
TEST_F(GameFoldersTest, APathWithAZeroByteWritesAndReadsNothing)
{
    WriteText(home / "own", "mine");
    WriteBytes(home / "Resources/Textures/own.tga", MakeImage(4));
    const std::string after = "/../../" + outside.Path().filename().string() + "/x";
    const auto warning = [](const char* row) {
        return testing::StartsWith(std::string(row) + " is a text with a zero byte in it where a text is read");
    };
    EXPECT_THAT(Call("onZero", std::vector<std::string>{"own", after}),
                testing::ElementsAre(warning("xml.send : argument 2 (sURI)"),
                                     warning("cache.sendFile : argument 2 (sFileURI)"),
                                     warning("cache.getFileContentAsString : argument 1 (sFileName)"),
                                     warning("system.findFiles : argument 2 (sDirectory)"),
                                     warning("hud.setComponentBackgroundImage : argument 2 (sImageName)"),
                                     warning("cache.getFileStatus : argument 1 (sFileName)"),
                                     warning("cache.getFileSendStatus : argument 1 (sFileName)"),
                                     warning("system.getInstallationStatus : argument 1 (sPackURI)")));
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        EXPECT_FALSE(GetBoolean("xml") || GetBoolean("cache") || GetBoolean("files") || GetBoolean("texture"));
        EXPECT_EQ(GetText("direct"), "");
        // As for a name that is not one: 0 would say that the transfer runs.
        EXPECT_EQ(GetNumber("status"), -1.0f);
        EXPECT_EQ(GetNumber("sending"), -1.0f);
        EXPECT_EQ(GetNumber("installation"), -1.0f);
        EXPECT_THAT(Call("onZero", std::vector<std::string>{"own", after}), testing::IsEmpty()); // told once
    }
    EXPECT_EQ(ReadText(home / "own"), "mine");
    EXPECT_FALSE(fs::exists(outside / "x"));
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.Path()), fs::directory_iterator()), 3);
}

// An action's program takes its texts as a script's rows do: such a path is refused too, not cut short.
TEST_F(GameFoldersTest, AnActionGivenAPathWithAZeroByteShowsNothing)
{
    WriteBytes(home / "Resources/Textures/own.tga", MakeImage(4));
    const std::string after = "/../../" + outside.Path().filename().string() + "/pic";
    const auto warning = [](const char* row) {
        return testing::StartsWith(std::string(row) + " is a text with a zero byte in it where a text is read");
    };
    EXPECT_THAT(Call("onShow", std::vector<std::string>{"own", after}),
                testing::ElementsAre(warning("hud.pushActionCommandArgument : argument 2 (vArgument)"),
                                     warning("hud.callAction : argument 3 (...)")));
    EXPECT_THAT(Call("onShown", std::vector<std::string>{}), testing::IsEmpty());
    EXPECT_EQ(GetText("own"), "own");
    EXPECT_EQ(GetText("pushed"), "");
    EXPECT_EQ(GetText("called"), "");
    EXPECT_FALSE(GetBoolean("called"));
}

TEST_F(GameFoldersTest, ScriptsRunLuaFilesOfTheGameFoldersAlone)
{
    constexpr const char* kChunk = "runs = runs + 1 return 7";
    WriteText(outside / "evil.lua", kChunk);
    WriteText(home / "mine.lua", kChunk);
    WriteText(packs / "beside.lua", kChunk);

    const std::string up = "../" + outside.Path().filename().string() + "/";
    for (const std::string& path : {outside / "evil.lua", up + "evil.lua", std::string("out/evil.lua")}) {
        SCOPED_TRACE(path);
        EXPECT_THAT(Call("onLua", path), testing::ElementsAre(WarnedOf(path), WarnedOf(path)));
        EXPECT_FALSE(GetBoolean("loaded") || GetBoolean("done"));
        EXPECT_EQ(GetNumber("runs"), 0.0f);
    }
    for (const std::string& path : {outside / "?.lua", up + "?.lua", std::string("out/?.lua")}) {
        SCOPED_TRACE(path);
        const std::string named = path.substr(0, path.size() - 5) + "evil.lua";
        EXPECT_THAT(Call("onRequire", std::vector<std::string>{"evil", "nowhere/?.lua;" + path}),
                    testing::ElementsAre(WarnedOf(named)));
        EXPECT_FALSE(GetBoolean("required"));
        EXPECT_EQ(GetNumber("runs"), 0.0f);
    }

    // Neither the working folder nor the user's environment leads elsewhere.
    const fs::path working = fs::current_path();
    fs::current_path(outside.Path());
    setenv("LUA_PATH", (outside / "?.lua").c_str(), 1);
    EXPECT_THAT(Call("onLua", "evil.lua"), testing::IsEmpty());
    EXPECT_FALSE(GetBoolean("loaded") || GetBoolean("done"));
    EXPECT_THAT(Call("onRequire", std::vector<std::string>{"evil", ""}), testing::IsEmpty());
    EXPECT_FALSE(GetBoolean("required"));
    EXPECT_EQ(GetNumber("runs"), 0.0f);

    for (const std::string& path : {std::string("mine.lua"), home / "mine.lua", packs / "beside.lua"}) {
        SCOPED_TRACE(path);
        EXPECT_THAT(Call("onLua", path), testing::IsEmpty());
        EXPECT_TRUE(GetBoolean("loaded") && GetBoolean("done"));
        EXPECT_EQ(GetNumber("runs"), 1.0f);
    }
    for (const char* name : {"mine", "beside"}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(Call("onRequire", std::vector<std::string>{name, ""}), testing::IsEmpty());
        EXPECT_TRUE(GetBoolean("required"));
        EXPECT_EQ(GetNumber("runs"), 1.0f);
    }
    unsetenv("LUA_PATH");
    fs::current_path(working);
}

// The names that Lua's loaders take are a script's texts too: one with a zero byte is refused, not cut short.
TEST_F(GameFoldersTest, ALuaFileNamedWithAZeroByteIsNotRun)
{
    WriteText(home / "mine.lua", "runs = runs + 1 return 7");
    const std::string after = "/../../" + outside.Path().filename().string() + "/x";
    // Each message names the whole text, its zero byte written out, and the place of the call.
    const std::string shown = "mine.lua\\0" + after;
    const auto refused = [](const std::string& function, const std::string& path) {
        return function + " : '" + path + "' is a path with a zero byte in it, in [Handler] Main.onLuaZero (line 1).";
    };
    EXPECT_THAT(Call("onLuaZero", std::vector<std::string>{"mine.lua", after}),
                testing::UnorderedElementsAre(refused("loadfile", shown), refused("dofile", shown),
                                              refused("require", shown), refused("require", shown + ".lua"),
                                              refused("require", shown + "/x")));
    EXPECT_FALSE(GetBoolean("loaded") || GetBoolean("done") || GetBoolean("required") || GetBoolean("searched"));
    EXPECT_EQ(GetNumber("runs"), 0.0f);
    EXPECT_EQ(GetText("loadfile"), "cannot read " + shown);
    EXPECT_EQ(GetText("dofile"), "[Handler] Main.onLuaZero (line 1): cannot read " + shown);
    EXPECT_EQ(GetText("require"),
              "[Handler] Main.onLuaZero (line 1): could not load package `" + shown + "' from path `?;?.lua'");

    // Nor is it taken for the package named by its first part, loaded before, nor recorded under that part.
    EXPECT_THAT(Call("onLoadedZero", std::vector<std::string>{"mine", after}),
                testing::ElementsAre(testing::StartsWith("require : 'mine")));
    EXPECT_FALSE(GetBoolean("required"));
    EXPECT_TRUE(GetBoolean("stored"));
    EXPECT_EQ(GetNumber("runs"), 2.0f);
}

TEST_F(GameFoldersTest, EachRefusedPathIsToldOnceWhileTheGameIsLoaded)
{
    const auto play = [this] {
        Play(MainModel()
                 .Function("set(name, value)", "application.setCurrentUserEnvironmentVariable(name, value)")
                 .Handler("onPeek(source)", "this.set('direct', cache.getFileContentAsString(source))")
                 .Handler("onPeekMany(prefix, count)",
                          "for i = 1, tonumber(count) do cache.getFileContentAsString(prefix .. i) end"));
    };
    play();
    WriteText(home / "mine.txt", "mine");
    const std::string secret = "file://" + outside / "secret.txt";
    const std::string other = "file://" + outside / "pic.tga";
    EXPECT_THAT(Call("onPeek", secret), testing::ElementsAre(WarnedOf(secret)));
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_THAT(Call("onPeek", secret), testing::IsEmpty());
        EXPECT_EQ(GetText("direct"), "");
    }
    EXPECT_THAT(Call("onPeek", other), testing::ElementsAre(WarnedOf(other)));
    EXPECT_THAT(Call("onPeek", "mine.txt"), testing::IsEmpty());
    EXPECT_EQ(GetText("direct"), "mine");

    // So many are told, then one line says that the next are not.
    const std::string many = "file://" + outside / "many";
    const LogCapture::Lines told = Call("onPeekMany", std::vector<std::string>{many, "300"});
    ASSERT_EQ(told.size(), EngineCore::RefusalLog::kMaxTold - 1);
    EXPECT_THAT(told.front(), WarnedOf(many + "1"));
    EXPECT_THAT(told[told.size() - 2], WarnedOf(many + std::to_string(EngineCore::RefusalLog::kMaxTold - 2)));
    EXPECT_THAT(told.back(), testing::HasSubstr("the next are refused untold"));
    EXPECT_THAT(Call("onPeek", "file:///etc/hostname"), testing::IsEmpty());
    EXPECT_EQ(GetText("direct"), "");

    // A new game is told again.
    play();
    EXPECT_THAT(Call("onPeek", secret), testing::ElementsAre(WarnedOf(secret)));
}

TEST_F(GameFoldersTest, ResourceScenesAndModelsAreNamedOnlyWithinTheirFolders)
{
    for (const fs::path& folder :
         {home.Path() / "Resources/Textures", home.Path() / "Sub/Resources/Textures", home.Path() / "Scenes",
          home.Path() / "Models", outside.Path() / "Resources/Textures", outside.Path() / "Scenes",
          outside.Path() / "Models"})
        fs::create_directories(folder);
    for (const fs::path& texture :
         {home.Path() / "Resources/Textures/pic.tga", home.Path() / "Resources/Textures/..pic.tga",
          home.Path() / "Sub/Resources/Textures/pic.tga", outside.Path() / "Resources/Textures/pic.tga"})
        WriteBytes(texture, MakeImage(4));
    // Files as the engine writes them, the lost ones then moved out of the home.
    for (const char* name : {"Here", "Lost"}) {
        const Ref<Scene> scene = kernel.GetSceneFactory()->CreateScene(name);
        ASSERT_TRUE(scene && scene->Save());
    }
    if (const Ref<ObjectModel> model = kernel.GetObjectModelFactory()->CreateModel()) {
        model->SetName("Crate");
        ASSERT_TRUE(model->Save());
    }
    fs::copy_file(home.Path() / "Models/Crate.mdo", outside.Path() / "Models/Crate.mdo");
    fs::rename(home.Path() / "Scenes/Lost.scn", outside.Path() / "Scenes/Lost.scn");
    // A name without a folder is one of the game's scenes.
    fs::create_directories(home.Path() / "Sub/Scenes");
    fs::rename(home.Path() / "Scenes/Here.scn", home.Path() / "Sub/Scenes/Here.scn");

    const std::string up = "../" + outside.Path().filename().string() + "/";
    const auto warning = [](const char* kind, const std::string& name) {
        return testing::HasSubstr(std::string(kind) + " '" + name + "' leads out of its folder");
    };
    for (const std::string& name : {up + "pic", "Sub/../" + up + "pic", outside / "pic"}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(Call("onTexture", name), testing::ElementsAre(warning("Resource", name)));
        EXPECT_FALSE(GetBoolean("texture"));
    }
    EXPECT_THAT(Call("onScene", up + "Lost"), testing::ElementsAre(warning("Scene", up + "Lost")));
    EXPECT_FALSE(GetBoolean("scene"));

    // The names that packs use.
    for (const char* name : {"pic", "..pic", "Sub/pic"}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(Call("onTexture", name), testing::IsEmpty());
        EXPECT_TRUE(GetBoolean("texture"));
    }
    EXPECT_THAT(Call("onScene", "Sub/Here"), testing::IsEmpty());
    ASSERT_TRUE(GetBoolean("scene"));
    EXPECT_THAT(Call("onModel", up + "Crate"), testing::ElementsAre(warning("Object model", up + "Crate")));
    EXPECT_FALSE(GetBoolean("model"));
    EXPECT_THAT(Call("onModel", "Crate"), testing::IsEmpty());
    EXPECT_TRUE(GetBoolean("model"));
}

} // namespace
} // namespace Corvane::Testing
