#include "EngineCore/HighLevel/AI/AIController.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Core/Files/FileManager.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "authoring/AIModelWriter.h"
#include "support/KernelFixture.h"
#include "support/MathMatchers.h"
#include "support/SceneTesting.h"

#include <gmock/gmock.h>

#include <thread>

namespace Corvane::Testing {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

class SceneFileTest : public KernelFixture {
protected:
    using KernelFixture::KernelFixture;

    void WriteRenderMap(const std::string& path) { ByteBuilder().Header(1).U32(0).U16(8, 8).Save(home / path); }

    // Version 7 has only the fog, ambient, background and shadow sections before its objects.
    static ByteBuilder Version7(std::initializer_list<ByteBuilder> objects, uint32_t cameraID)
    {
        ByteBuilder file = ByteBuilder().Header(7).U32(0, 0, 0, 0, objects.size());
        for (const ByteBuilder& object : objects)
            file.Section(object);
        return file.U32(cameraID, 0);
    }

    static ByteBuilder Version6()
    {
        ByteBuilder file = ByteBuilder().Header(6).U32(0, 0, 0, 0, 3);
        for (const uint32_t id : {1, 1, 5})
            file.Section(ObjectRecord{.id = id}.Build());
        return file.U32(0, 0, 0, 0, 0, 0).U32(0xFFFFFFFF, 0);
    }

    // One object of every kind that can be made, and one with everything that refers to a resource.
    Bytes SaveFullScene()
    {
        ResourceFactory& resources = Resource::GetFactory();
        WriteRenderMap("Resources/RenderMaps/Mirror.rmp");
        for (const char* folder : {"Scenes", "Resources/Meshes"})
            std::filesystem::create_directories(home / folder);
        Authoring::AIModelWriter("Brain").Save(home.Path());
        Ref<GFXMesh> box = MakeBoxMesh({{-1, -2, -3}, {1, 2, 3}});
        box->SetName("Box");
        box->SetSavable(true);
        EXPECT_TRUE(box->Save());
        box = nullptr; // or the factory would hand it out in place of the file's

        const Ref<Scene> full = GetScene("Full");
        const Ref<Object> hero = MakeObject({ObjectType::Camera, ObjectType::Shape}, {1, 2, 3});
        hero->GetAttributes<ObjectCameraAttributes>()->SetRenderMap(resources.GetResource<GFXRenderMap>("Mirror"));
        hero->GetAttributes<ObjectShapeAttributes>()->SetMesh(resources.GetResource<GFXMesh>("Box"));
        hero->CreateAIController();
        hero->GetAIController()->AddAIInstance(resources.GetResource<AIModel>("Brain"));
        AddSensor(*hero, 3, Sphere{{}, 2});
        for (const ObjectType type : kObjectTypes)
            Attach(*hero, *MakeObject(type));
        full->AddObject(*hero);
        full->SetCurrentCamera(hero);
        full->SetObjectTag("hero", hero->GetID());
        EXPECT_TRUE(full->Save());

        // Loading adds the sectors.
        EXPECT_TRUE(full->Load() && full->Save());
        return ReadBytes(home / "Scenes/Full.scn");
    }

    const Ref<Scene> scene = GetScene();
    const std::string path = home / "Scenes/Level.scn";
};

TEST_F(SceneFileTest, AFullSceneLoadsAndSavesUnchanged)
{
    const Bytes bytes = SaveFullScene();
    WriteBytes(path, bytes);
    log.Clear();
    ASSERT_TRUE(scene->Load() && scene->Save());
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_THAT(log.Problems(), ElementsAre());

    const Object* hero = scene->GetTaggedObject("hero");
    ASSERT_TRUE(hero);
    EXPECT_EQ(scene->GetCurrentCamera(), hero);
    EXPECT_EQ(hero->GetChildren().size(), kObjectTypeCount);
    const float projectorReach = 50 * std::tan(Math::kPi / 6);
    EXPECT_THAT(hero->GetBoundingBox().max, IsNear(Vector3(1 + projectorReach, 2 + projectorReach, 6), 0.01f));

    ByteBuilder list = ByteBuilder().U32(3).U8(8).Str("Brain").U8(22).Str("Mirror").U8(2).Str("Box");
    const Bytes start = ByteBuilder().Header(35).Section(list);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + start.size()), start);
}

TEST_F(SceneFileTest, ACutFileFailsAndLeavesNoObject)
{
    const Bytes bytes = SaveFullScene();
    for (size_t size = 0; size < bytes.size(); ++size) {
        const std::string name = "Cut" + std::to_string(size);
        WriteBytes(home / ("Scenes/" + name + ".scn"), std::span(bytes).first(size));
        const Ref<Scene> cut = GetScene(name);
        ASSERT_FALSE(cut->Load() || cut->IsLoaded()) << size;
        ASSERT_EQ(CountLivingObjects(), 0u) << size;
    }
}

TEST_F(SceneFileTest, TheEnvironmentIsReadAndWrittenFieldByField)
{
    const auto settings = [](const std::array<const char*, 6>& faces) {
        ByteBuilder file = ByteBuilder().Header(35, "VhP").Begin().U32(0).End();
        file.Begin().F32(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11).End().Begin().F32(12).U32(13).U8(3).F32(14).End();
        file.Begin().F32(15, 16, 17, 18).End().Begin().F32(19, 20, 21, 22).End().Begin().F32(23, 1, 1).End();
        file.Begin().F32(24, 25, 26, 27, 0.5).End().Begin().F32(28, 29, 30, 31).End();
        file.Begin().F32(32, 33, 34, 35, 36).End().Begin().F32(37, 38, 39, 40, 41).End().Begin().U32(42).End();
        file.Begin().U32(43).Str("").F32(44, 45, 46, 47).End().Begin().U32(48);
        for (const char* face : faces)
            file.Str(face);
        return file.End();
    };
    ByteBuilder file = settings({"", "", "", "Missing", "", ""});
    file.U32(0).Begin().U32(49).U8(1).End().U32(0, 0xFFFFFFFF).Begin().U32(0).End().U32(0, 0, 0, 0, 0, 0).Save(path);

    ASSERT_TRUE(scene->Load());
    EXPECT_TRUE(log.Contains("Could not load skybox texture"));
    const SceneEnvironment& loaded = scene->GetEnvironment();
    EXPECT_THAT(loaded.quality, FieldsAre(5, FieldsAre(6, 7), FieldsAre(8, 9), 3, 10, 11, ElementsAre(4, 2, 1)));
    EXPECT_THAT(loaded.fog, FieldsAre(12, GFXColor(13), testing::_, 14));
    EXPECT_THAT(loaded.colorLevels, FieldsAre(15, 16, 17, 18));
    EXPECT_THAT(loaded.colorSaturation, FieldsAre(19, 20, 21, 22));
    EXPECT_EQ(loaded.colorContrast, 23);
    EXPECT_THAT(loaded.bloom, FieldsAre(24, 25, 26, 27, 0.5));
    EXPECT_THAT(loaded.monochrome, FieldsAre(28, 29, 30, 31));
    EXPECT_EQ(loaded.ambientColor, GFXColor(42));
    EXPECT_THAT(loaded.background, FieldsAre(GFXColor(43), Vector2(44, 45), Vector2(46, 47), 1, 1, 1));
    EXPECT_EQ(loaded.shadowAmbientColor, GFXColor(49));
    EXPECT_EQ(loaded.shadowOption, 1);

    const char* const faceNames[] = {"front", "right", "back", "left", "top", "@@ImPOrT@@bottom"};
    for (uint8_t face = 0; face < kSkyBoxFaceCount; ++face) {
        const Ref<GFXTexture> texture = Resource::GetFactory().CreateTemporaryResource<GFXTexture>();
        texture->SetName(faceNames[face]);
        scene->SetSkyBoxFaceMap(SkyBoxFace(face), texture);
    }
    ASSERT_TRUE(scene->Save());
    const Bytes saved = ReadBytes(path), expected = settings({"left", "bottom", "front", "right", "top", "back"});
    constexpr size_t kHeaderAndEmptyList = 16;
    EXPECT_FALSE(std::ranges::search(saved, std::span(expected).subspan(kHeaderAndEmptyList)).empty());
    EXPECT_EQ(saved[6], 'P');
    EXPECT_FALSE(std::ranges::search(saved, ByteBuilder().U8(1).Str("bottom").Get()).empty());
}

// A scene of that version with a camera, and a value of its own in the last field that each version added.
ByteBuilder SceneOfVersion(uint8_t version)
{
    const auto since = [version](int first, const ByteBuilder& bytes) {
        return version >= first ? bytes : ByteBuilder();
    };
    ByteBuilder file = ByteBuilder().Header(version);
    const auto section = [&](int first, const ByteBuilder& payload) {
        file.Raw(since(first, ByteBuilder().Section(payload)));
    };
    const auto floats = [](auto... values) { return ByteBuilder().F32(values...); };

    section(24, ByteBuilder().U32(0));
    section(10, floats(10, 10)
                    .Raw(since(14, floats(14, 0)))
                    .Raw(since(26, floats(0, 0, 0, 26)))
                    .Raw(since(27, floats(27)))
                    .Raw(since(28, floats(0, 28))));
    section(1, floats(1).U32(0).Raw(since(21, ByteBuilder().U8(0).F32(21))));
    section(17, floats(17, 0, 0, 0));
    section(17, floats(17, 0, 0, 0));
    section(32, floats(32, 1, 1));
    section(13, floats(13, 0, 0).Raw(since(15, floats(15))).Raw(since(25, floats(25))));
    section(20, floats(20, 0, 0, 0));
    section(29, floats(29, 0, 0, 0, 0));
    section(29, floats(29, 0, 0, 0, 0));
    section(2, ByteBuilder().U32(2));
    section(3, ByteBuilder().U32(3).Raw(since(11, ByteBuilder().Str("Gone"))).Raw(since(23, floats(0, 0, 0, 23))));
    section(19, ByteBuilder().U32(19).Fill(6 * 4));
    section(31, ByteBuilder().U8(0).F32(0, 31, 0).Fill(70).Raw(since(33, floats(33))));
    section(4, ByteBuilder().U32(4).Raw(since(34, ByteBuilder().U8(34))));

    file.U32(1).Section(ObjectRecord{.types = 0x1, .id = 5, .tail = ByteBuilder().U32(0)}.Build());
    file.Fill(version < 7 ? 6 * 4 : 0).Raw(since(6, ByteBuilder().U32(5)));
    section(12, ByteBuilder().U32(1).Str("eye").U32(5));
    section(8, ByteBuilder().U8(6).F32(8).U32(0, 0, 0));
    section(9, ByteBuilder().U8(1).U32(0));
    section(16, ByteBuilder().U8(2).U32(0));
    section(18, {});
    section(22, since(30, ByteBuilder().U32(1))
                    .U16(22, 0)
                    .F32(1, 1, 1)
                    .Raw(since(35, ByteBuilder().U16(35, 1).F32(0, 0, 0, 1, 1, 1)))
                    .U32(0));
    return file.U32(0);
}

TEST_F(SceneFileTest, EachVersionHoldsItsOwnFields)
{
    for (uint8_t version = 1; version <= Scene::kFileVersion; ++version) {
        const std::string name = "V" + std::to_string(version);
        SceneOfVersion(version).Save(home / ("Scenes/" + name + ".scn"));
        log.Clear();
        const Ref<Scene> old = GetScene(name);
        ASSERT_TRUE(old->Load() && old->FindObject(5)) << name;
        EXPECT_TRUE(log.Contains("No edition data found")) << name;

        const SceneEnvironment& look = old->GetEnvironment();
        const auto& ocean = old->GetOcean().GetSettings();
        const auto& sectors = old->GetSectorManager().GetSettings();
        const std::pair<int, bool> fieldsByFirstVersion[] = {
            {1, look.fog.density == 1},
            {2, look.ambientColor == GFXColor(2)},
            {3, look.background.color == GFXColor(3)},
            {4, look.shadowAmbientColor == GFXColor(4)},
            {6, old->GetCurrentCamera() != nullptr},
            {8, old->GetNavigationManager().GetSpacing() == 8},
            {10, look.quality.reserved[1] == 10},
            {11, log.Contains("Could not load texture")},
            {12, old->GetTaggedObject("eye") != nullptr},
            {13, look.bloom.intensity == 13},
            {14, look.quality.shadowCasterMinScreenSize == 14},
            {15, look.bloom.coloring == 15},
            {17, look.colorSaturation.factor == 17},
            {19, look.skyBoxColor == GFXColor(19)},
            {20, look.monochrome.factor == 20},
            {21, look.fog.height == 21},
            {22, sectors.maxDepth == 22},
            {23, look.background.uvScale.y == 23},
            {25, look.bloom.motionBlurFactor == 1}, // clamped
            {26, look.quality.normalMapping.minScreenSize == 26},
            {27, look.quality.normalMapping.fadeScreenSize == 27},
            {28, look.quality.dynamicShadowsMaxDistance == 28},
            {29, look.reservedEffects[1][0] == 29},
            {30, !sectors.flags.IsEmpty()},
            {31, ocean.wavesMeanHeight == 31},
            {32, look.colorContrast == 32},
            {33, ocean.reflectorBias == 33},
            {34, look.shadowOption == 34},
            {35, sectors.reserved == 35},
        };
        for (const auto& [first, wasRead] : fieldsByFirstVersion)
            EXPECT_EQ(wasRead, version >= first) << name << ", the field of version " << first;
    }
}

TEST_F(SceneFileTest, AFolderInTheNameComesBeforeTheScenesFolderOnlyWhenLoading)
{
    SceneOfVersion(Scene::kFileVersion).Save(home / "Zone/Scenes/Cave.scn");
    const Ref<Scene> cave = GetScene("Zone/Cave");
    ASSERT_TRUE(cave->Load());
    std::filesystem::create_directories(home / "Scenes/Zone");
    ASSERT_TRUE(cave->Save());
    EXPECT_TRUE(std::filesystem::exists(home / "Scenes/Zone/Cave.scn"));
}

TEST_F(SceneFileTest, CollidingObjectsAreRenumberedAfterAllOthers)
{
    const auto object = [](uint32_t id) { return ObjectRecord{.id = id}.Build(); };
    Version7({object(2), ObjectRecord::Group(1, {object(2)}), {}, object(0), object(6)}, 6).Save(path);

    ASSERT_TRUE(scene->Load());
    EXPECT_EQ(scene->GetObjectCount(), 5u);
    EXPECT_EQ(scene->FindObject(8)->GetParent(), scene->FindObject(7));
    EXPECT_TRUE(log.Contains("Changed ID of object '' to 0x00000009"));
    EXPECT_EQ(scene->GetCurrentCamera(), nullptr) << "object 6 is no camera";

    scene->Clear();
    EXPECT_EQ(CountLivingObjects(), 0u);

    // A run-time identifier in a file does not make the next ones run-time ones, which would not be saved.
    Version7({object(kRuntimeObjectIDBit | 5), object(2), object(2)}, 0xFFFFFFFF).Save(home / "Scenes/Odd.scn");
    const Ref<Scene> odd = GetScene("Odd");
    ASSERT_TRUE(odd->Load());
    ASSERT_TRUE(odd->FindObject(3));
    EXPECT_TRUE(odd->FindObject(3)->IsSaved());
}

TEST_F(SceneFileTest, ThePlayerReadsAnOldFileWithoutRewritingIt)
{
    Version6().Save(path);
    ASSERT_TRUE(scene->Load());
    EXPECT_EQ(scene->GetObjectCount(), 3u);
    EXPECT_EQ(ReadBytes(path), Version6().Get());
}

TEST_F(SceneFileTest, FailuresAreReported)
{
    EXPECT_FALSE(scene->Load() || GetScene("")->Load() || GetScene("")->Save());
    ByteBuilder().Header(35, "Bad").Save(path);
    EXPECT_FALSE(scene->Load());
    EXPECT_TRUE(log.Contains("with a bad magic number"));

    std::filesystem::create_directories(home / "Scenes/Blocked.scn/by a folder");
    EXPECT_FALSE(GetScene("Blocked")->Save());
}

TEST_F(SceneFileTest, PreloadingTakesTheResourcesOfTheScenesFolderAndEnds)
{
    WriteRenderMap("Zone/Resources/RenderMaps/First.rmp");
    WriteRenderMap("Zone/Resources/RenderMaps/Last.rmp");
    const ByteBuilder list = ByteBuilder().U32(3).U8(22).Str("First").U8(2).Str("Missing").U8(22).Str("Last");
    ByteBuilder().Header(35).Section(list).Save(home / "Zone/Scenes/Cave.scn");

    const Ref<Scene> cave = GetScene("Zone/Cave");
    ASSERT_TRUE(cave->PrepareResourcePreloading());
    std::vector<float> progress = {cave->PreloadNextResource()};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (progress.back() < 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        kernel.GetFileManager()->Update();
        if (const float now = cave->PreloadNextResource(); now != progress.back())
            progress.push_back(now);
    }
    EXPECT_THAT(progress, ElementsAre(0, 1 / 3.0f, 0.5f, 1));

    EXPECT_TRUE(Resource::GetFactory().FindResource<GFXRenderMap>("Zone/First"));
    cave->ClearReferencedResources();
    EXPECT_FALSE(Resource::GetFactory().FindResource<GFXRenderMap>("Zone/First"));
}

TEST_F(SceneFileTest, PreloadingNeverReadsOutsideTheScenesFolder)
{
    const ByteBuilder list = ByteBuilder().U32(1).U8(22).Str("../../Secret");
    ByteBuilder().Header(35).Section(list).Save(home / "Zone/Scenes/Cave.scn");
    const String outside = Resource::GetFactory().BuildPath(Resource::Type(22), "Zone/../../Secret");

    log.Clear();
    const Ref<Scene> cave = GetScene("Zone/Cave");
    ASSERT_TRUE(cave->PrepareResourcePreloading());
    EXPECT_EQ(cave->PreloadNextResource(), 1);
    EXPECT_THAT(log.Problems(), ElementsAre(testing::HasSubstr("Resource '../../Secret' leads out of its folder")));
    EXPECT_FALSE(kernel.GetFileManager()->IsFileQueuedForLoad(outside) ||
                 kernel.GetFileManager()->FindCachedFile(outside));
}

class SceneFileInEditorTest : public SceneFileTest {
protected:
    SceneFileInEditorTest() : SceneFileTest(RunMode::Editor) {}
};

TEST_F(SceneFileInEditorTest, AnOldFileIsRewritten)
{
    constexpr size_t kVersionOffset = 7;
    Version6().Save(path);
    ASSERT_TRUE(scene->Load());
    EXPECT_EQ(ReadBytes(path)[kVersionOffset], 35);
}

} // namespace
} // namespace Corvane::Testing
