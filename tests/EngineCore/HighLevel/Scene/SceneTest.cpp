#include "EngineCore/HighLevel/Scene/SceneObjectIterator.h"
#include "support/KernelFixture.h"
#include "support/SceneTesting.h"

#include <gmock/gmock.h>

#include <map>
#include <random>

namespace Corvane::Testing {
namespace {

using testing::ElementsAre;

class SceneTest : public KernelFixture {
protected:
    std::vector<uint32_t> IDsOf(ObjectTypes mask) const
    {
        std::vector<uint32_t> ids;
        SceneObjectIterator objects(*scene);
        for (Object* object = objects.GetFirstObject(mask); object; object = objects.GetNextObject())
            ids.push_back(object->GetID());
        return ids;
    }

    const Ref<Scene> scene = GetScene();
};

TEST_F(SceneTest, ObjectsAreNumberedAndListedByKind)
{
    constexpr uint32_t kRuntimeID = kRuntimeObjectIDBit | 8;
    const Ref<Object> group = MakeObject({}, {}, 50), dummy = MakeObject();
    Attach(*group, *MakeObject(ObjectType::Light, {}, 60));
    scene->AddObject(*MakeObject(ObjectType::Light, {}, kRuntimeID));
    scene->AddObject(*dummy);
    scene->AddObject(*group);
    EXPECT_FALSE(scene->AddObject(*dummy));

    EXPECT_THAT(IDsOf(kAllObjectTypes), ElementsAre(1, 2, 3, kRuntimeID));
    EXPECT_THAT(IDsOf({}), ElementsAre(1));
    EXPECT_THAT(IDsOf({ObjectType::Group, ObjectType::Camera}), ElementsAre(2));
    EXPECT_EQ(scene->GetSavedObjectCount(kAllObjectTypes), 2u);

    dummy->CreateAttributes(ObjectType::Light);
    dummy->CreateAIController();
    EXPECT_THAT(IDsOf(ObjectType::Light), ElementsAre(1, 3, kRuntimeID));
    EXPECT_EQ(scene->GetObjects(ObjectControllerType::AI).GetAt(0), dummy);

    scene->RemoveObject(*group, false);
    scene->RemoveObject(*dummy, true);
    EXPECT_THAT(IDsOf(ObjectType::Light), ElementsAre(3, kRuntimeID));
    EXPECT_FALSE(scene->FindObject(3)->HasParent());
    EXPECT_TRUE(scene->GetObjects(ObjectControllerType::AI).IsEmpty());
    EXPECT_FALSE(scene->RemoveObject(*MakeObject({}, {}, 3), true)) << "another object with the same identifier";
}

TEST_F(SceneTest, AGroupIsAddedWholeOrNotAtAll)
{
    scene->AddObjectKeepID(*MakeObject({}, {}, 3));
    const Ref<Object> group = MakeObject({}, {}, 1), first = MakeObject(ObjectType::Light, {}, 2);
    Attach(*group, *first);
    Attach(*group, *MakeObject({}, {}, 3));

    EXPECT_FALSE(scene->AddObjectKeepID(*group));
    EXPECT_THAT(log.Problems(), ElementsAre("Could not add group object sub objects"));
    EXPECT_THAT(IDsOf(kAllObjectTypes), ElementsAre(3));
    EXPECT_FALSE(scene->ContainsObjectOfType(ObjectType::Light));
    EXPECT_EQ(group->GetRefCount(), 1);
    EXPECT_EQ(first->GetParent(), group);
}

TEST_F(SceneTest, TagsNameOneObjectEachAndGoWithIt)
{
    const Ref<Object> a = MakeObject(), b = MakeObject();
    scene->AddObject(*a);
    scene->AddObject(*b);

    EXPECT_TRUE(scene->SetObjectTag("old", 1) && scene->SetObjectTag("alpha", 1) && scene->SetObjectTag("alpha", 1));
    EXPECT_TRUE(scene->SetObjectTag("z", 2));
    EXPECT_FALSE(scene->SetObjectTag("alpha", 2) || scene->SetObjectTag("nobody", 9));
    EXPECT_THAT(log.Problems(), ElementsAre("Tag 'alpha' already in use"));
    EXPECT_EQ(scene->GetTaggedObject("old"), nullptr);
    EXPECT_EQ(*scene->GetObjectTag(*a), "alpha");
    EXPECT_EQ(scene->GetTaggedObjectAt(0), b);

    scene->RemoveObject(*a, true);
    EXPECT_EQ(scene->GetTaggedObjectCount(), 1u);
    EXPECT_EQ(a->GetRefCount(), 1);
}

// Many objects go one after the other, as a scene's do when it is unloaded, and in between tags are looked up, given
// again and read by index.
TEST_F(SceneTest, TagsOfRemovedObjectsGoAndTheOthersKeepTheirOrder)
{
    constexpr uint32_t kCount = 300;
    std::vector<Ref<Object>> objects;
    for (uint32_t i = 0; i < kCount; ++i) {
        objects.push_back(MakeObject());
        scene->AddObject(*objects.back());
        ASSERT_TRUE(scene->SetObjectTag("t" + std::to_string(i), objects.back()->GetID()));
    }
    std::vector<std::pair<std::string, Object*>> expected;
    for (uint32_t i = 0; i < kCount; i += 3)
        expected.emplace_back("t" + std::to_string(i), objects[i].Get());

    for (uint32_t i = kCount; i-- > 0;) {
        if (i % 3 == 0)
            continue;
        scene->RemoveObject(*objects[i], true);
        EXPECT_EQ(scene->GetObjectTag(*objects[i]), nullptr);
        EXPECT_EQ(scene->GetTaggedObject("t" + std::to_string(i)), nullptr);
        EXPECT_EQ(objects[i]->GetRefCount(), 1);
    }
    EXPECT_EQ(*scene->GetObjectTag(*objects[3]), "t3");
    // A removed object's tag goes to another, and a removed object comes back with a new one.
    ASSERT_TRUE(scene->SetObjectTag("t1", objects[3]->GetID()));
    scene->AddObject(*objects[1]);
    ASSERT_TRUE(scene->SetObjectTag("back", objects[1]->GetID()));
    expected[1].first = "t1";
    expected.emplace_back("back", objects[1].Get());
    std::ranges::sort(expected, [](const auto& a, const auto& b) {
        return std::pair(a.first.size(), a.first) < std::pair(b.first.size(), b.first);
    });

    ASSERT_EQ(scene->GetTaggedObjectCount(), expected.size());
    for (uint32_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(scene->GetTaggedObjectTagAt(i), expected[i].first.c_str());
        EXPECT_EQ(scene->GetTaggedObjectAt(i), expected[i].second);
        EXPECT_EQ(*scene->GetObjectTag(*expected[i].second), expected[i].first.c_str());
    }
    EXPECT_EQ(scene->GetTaggedObject("t3"), nullptr);
}

TEST_F(SceneTest, ARenumberedObjectIsFoundAndCorrected)
{
    const Ref<Object> object = MakeObject();
    scene->AddObject(*object);
    object->SetID(40);
    EXPECT_FALSE(scene->CheckIntegrity(false));
    EXPECT_TRUE(scene->CheckIntegrity(true));
    EXPECT_EQ(object->GetID(), 1u);
}

TEST_F(SceneTest, ClearingFreesTheObjectsAndKeepsSomeSettings)
{
    scene->AddObject(*MakeObject(ObjectType::Camera));
    scene->SetCurrentCamera(scene->FindObject(1));
    scene->SetObjectTag("eye", 1);
    scene->SetColorContrast(500);
    scene->SetBloomIntensity(2);
    scene->SetPaused(true);
    kernel.SetDefaultScene(scene);

    scene->Clear();
    EXPECT_EQ(CountLivingObjects(), 0u);
    EXPECT_FALSE(scene->ContainsObjectOfType(ObjectType::Camera) || scene->IsPaused());
    EXPECT_EQ(kernel.GetDefaultScene(), nullptr);
    EXPECT_EQ(scene->GetEnvironment().colorContrast, 100);
    EXPECT_EQ(scene->GetEnvironment().bloom.intensity, 0);
    EXPECT_EQ(scene->GetEnvironment().background.color, GFXColor(0x8C808CFF));
    for (const auto& [size, factor] : {std::pair{0.01f, 0.0f}, {0.035f, 0.5f}, {0.06f, 1.0f}})
        EXPECT_NEAR(scene->GetSpecularLightingFactorFromScreenSize(size), factor, 1e-5f);
}

TEST_F(SceneTest, TheFactorySharesASceneWhileItLives)
{
    EXPECT_EQ(GetScene(), scene);
    EXPECT_FALSE(kernel.GetSceneFactory()->CreateScene("Level"));
    EXPECT_EQ(GetScene("123456789")->GetID(), 0xCBF43926);

    log.Clear();
    kernel.GetSceneFactory()->Dump();
    const std::string rule(24, '=');
    EXPECT_THAT(log.Messages(),
                ElementsAre(rule, "Dumping Scene Factory :", rule, "Scenes (1) :", "    -> 'Level' (1)", rule));
}

TEST_F(SceneTest, AnObjectTableAgreesWithAMapWhileItIsWalkedAndChanged)
{
    std::vector<Ref<Object>> objects;
    for (uint32_t id = 0; id < 40; ++id)
        objects.push_back(MakeObject({}, {}, id));
    ObjectTable table;
    std::map<uint32_t, Object*> expected;
    std::mt19937 random(1);

    for (int walk = 0; walk < 300; ++walk) {
        ObjectTable::Cursor cursor(table);
        auto next = expected.begin();
        while (true) {
            const Object* object = cursor.Next();
            ASSERT_EQ(object, next == expected.end() ? nullptr : next->second);
            for (int change = 0; change < 3; ++change) {
                const uint32_t id = random() % objects.size();
                if (random() % 2) {
                    ASSERT_EQ(table.Add(id, *objects[id]), expected.emplace(id, objects[id]).second);
                } else {
                    table.Remove(id);
                    expected.erase(id);
                }
            }
            ASSERT_EQ(table.GetCount(), expected.size());
            if (!object)
                break;
            next = expected.upper_bound(object->GetID());
        }
        ASSERT_EQ(table.GetAt(0), expected.empty() ? nullptr : expected.begin()->second);
    }
}

TEST_F(SceneTest, APlainWalkOfAnObjectTableMeetsItsObjectsInOrderAndPassesOverTheHoles)
{
    std::vector<Ref<Object>> objects;
    ObjectTable table;
    for (uint32_t id = 0; id < 10; ++id) {
        objects.push_back(MakeObject({}, {}, id));
        ASSERT_TRUE(table.Add(id * 3, *objects.back()));
    }
    for (const uint32_t id : {0, 9, 12, 27})
        table.Remove(id);

    std::vector<const Object*> met;
    table.ForEach([&](Object& object) { met.push_back(&object); });
    EXPECT_THAT(met, ElementsAre(objects[1].Get(), objects[2].Get(), objects[5].Get(), objects[6].Get(),
                                 objects[7].Get(), objects[8].Get()));
}

// Notes the object two places ahead of each that the walk comes to.
struct RecordingLookAhead {
    static constexpr uint32_t kReach = 2;
    std::vector<const Object*>* seen;
    void operator()(auto objectAhead) const { seen->push_back(objectAhead(kReach)); }
};

TEST_F(SceneTest, AWalkWithALookAheadShowsItEachObjectSoManyPlacesEarlierAndLeavesTheLastPlacesWithout)
{
    std::vector<Ref<Object>> objects;
    ObjectTable table;
    for (uint32_t id = 0; id < 10; ++id) {
        objects.push_back(MakeObject({}, {}, id));
        ASSERT_TRUE(table.Add(id * 3, *objects.back()));
    }
    for (const uint32_t id : {0, 9, 12, 27})
        table.Remove(id);

    std::vector<const Object*> met, seen;
    table.ForEach([&](Object& object) { met.push_back(&object); }, RecordingLookAhead{&seen});
    EXPECT_THAT(met, ElementsAre(objects[1].Get(), objects[2].Get(), objects[5].Get(), objects[6].Get(),
                                 objects[7].Get(), objects[8].Get()));
    // Holes show as null, and the look-ahead stops when the table's last place is in reach.
    EXPECT_THAT(seen, ElementsAre(objects[2].Get(), nullptr, nullptr, objects[5].Get(), objects[6].Get(),
                                  objects[7].Get(), objects[8].Get(), nullptr));
}

} // namespace
} // namespace Corvane::Testing
