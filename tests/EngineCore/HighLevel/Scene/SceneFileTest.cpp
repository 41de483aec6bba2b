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
