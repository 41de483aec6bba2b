#include "EngineCore/HighLevel/AI/AIFixture.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Math/Ray3.h"
#include "support/SceneTesting.h"

#include <random>
#include <set>

namespace Corvane::Testing {
namespace {

class SceneFrameTest : public AIFixture {
protected:
    SceneFrameTest()
    {
        engineCall = [] {};
    }

    // It traces its name when it is stepped, and the name after a sign when its activity changes.
    Object& AddActor(const std::string& name, ObjectTypes types = {}, const Vector3& position = {})
    {
        const Ref<Object> object = MakeObject(types, position);
        scene->AddObject(*object);
        object->CreateAIController();
        AIInstance* instance = object->GetAIController()->AddAIInstance(
            Load(AIModelWriter(name)
                     .Handler("onActivate", "probe.trace('+" + name + "')")
                     .Handler("onDeactivate", "probe.trace('-" + name + "')")
                     .Handler("onEnterFrame", "probe.trace('" + name + "') probe.engine()")));
        instance->Start();
        return *object;
    }

    std::string Step()
    {
        TakeTrace();
        scene->RunOneFrame(0.125f);
        scene->PreRender();
        return TakeTrace();
    }

    void WhenStepping(const Object& object, std::function<void()> action)
    {
        engineCall = [&object, action] {
            if (AIInstance::GetRunningInstance()->GetObject() == &object)
                action();
        };
    }

    Ref<Scene> scene = GetScene();
};

TEST_F(SceneFrameTest, TheCameraDecidesWhatIsActiveAndIsSteppedLast)
{
    Object& camera = AddActor("eye", ObjectType::Camera);
    Object& near = AddActor("near", {}, {0, 0, -9});
    Object& seen = AddActor("seen", {}, {0, 0, -20});
    near.SetFlag(ObjectFlag::ActivateByDistance);
    near.SetActivationDistance(10);
    seen.SetFlag(ObjectFlag::ActivateByFrustum);
    seen.SetFlag(ObjectFlag::DistanceClipping);
    EXPECT_EQ(Step(), "eye near seen");

    scene->SetCurrentCamera(&camera);
    camera.GetAttributes<ObjectCameraAttributes>()->ComputeProjectionMatrix(1, 0);
    EXPECT_EQ(Step(), "near seen eye");

    MoveTo(near, {0, 0, -10});
    MoveTo(seen, {0, 0, 200});
    scene->PreRender();
    EXPECT_EQ(Step(), "-near -seen eye");
    EXPECT_EQ(seen.GetClippingOpacity(), 0.75f);

    MoveTo(camera, {0, 0, -1});
    scene->SetPaused(true);
    EXPECT_EQ(Step(), "");
    scene->SetPaused(false);
    EXPECT_EQ(Step(), "+near near eye");

    near.SetPendingDestruction(true);
    EXPECT_EQ(Step(), "eye");
}

TEST_F(SceneFrameTest, HandlersMayAddRemoveAndReparentObjects)
{
    Object& camera = AddActor("eye", ObjectType::Camera);
    Object& a = AddActor("a");
    Object& b = AddActor("b");
    Object& c = AddActor("c");
    Object& d = AddActor("d");
    Object& e = AddActor("e");
    scene->SetCurrentCamera(&camera);

    const Ref<Object> outsider = MakeObject();
    WhenStepping(b, [&] {
        scene->SetCurrentCamera(nullptr);
        for (Object* object : {&camera, &a, &b})
            scene->RemoveObject(*object, true);
        Attach(*outsider, c);
        Attach(e, d);
        AddActor("new");
    });
    // The camera is still stepped. Leaving the scene has reset its script, which starts anew.
    EXPECT_EQ(Step(), "a b +new d e +eye");
    engineCall = [] {};
    EXPECT_EQ(Step(), "d e new");

    WhenStepping(d, [&] { scene->Clear(); });
    EXPECT_EQ(Step(), "d");
    EXPECT_EQ(CountLivingObjects(), 2u);
}

TEST_F(SceneFrameTest, BothSidesOfAContactHearItBeginLastAndEnd)
{
    const Ref<Game> game = MakeRef<Game>({}, "Game");
    std::filesystem::create_directories(home / "Scenes");
    ASSERT_TRUE(scene->Save() && game->AddReferencedScene("Level")->Load());
    kernel.SetCurrentGame(game);
    AIStack::SetCurrent(&stack);

    const Ref<AIModel> listener =
        Load(AIModelWriter("Listener")
                 .Handler("onSensorCollisionBegin(own, other, id)", "probe.trace('begin', own, other, id)")
                 .Handler("onSensorCollision(own, other, id)", "probe.trace('touch', own)")
                 .Handler("onSensorCollisionEnd(own, other, id)", "probe.trace('end', own, other, id)"));
    const Ref<Object> a = MakeObject(), b = MakeObject({}, {1, 0, 0});
    AddSensor(*a, 1, Sphere{{}, 1});
    AddSensor(*a, 1, Sphere{{}, 2});
    AddSensor(*b, 2, Sphere{{}, 1});
    for (Object* object : {a, b}) {
        scene->AddObject(*object);
        object->CreateAIController();
        object->GetAIController()->AddAIInstance(listener);
    }
    const auto events = [&] {
        Step();
        game->GetMessageManager().DispatchMessages();
        return TakeTrace();
    };

    EXPECT_EQ(events(), "begin,1,handle,2 touch,1 begin,2,handle,1 touch,2");
    EXPECT_EQ(events(), "touch,1 touch,2");
    scene->RemoveObject(*b, true);
    EXPECT_EQ(events(), "end,1,nil,2");
    EXPECT_EQ(events(), "");
    kernel.SetCurrentGame(nullptr);
}

// A sphere, or a box turned by quarter turns: either way a world-aligned box with rounded edges.
struct Body {
    Ref<Object> object;
    Vector3 offset;
    Vector3 halfSize;
    float radius = 0;

    bool Touches(const Body& other) const
    {
        const auto center = [](const Body& body) {
            return body.object->GetTransform().GetTranslation(Space::Global) + body.offset;
        };
        const Vector3 gap = (center(*this) - center(other)).Abs() - halfSize - other.halfSize;
        return Vector3::Max(gap, {}).Length() <= radius + other.radius;
    }
};

TEST_F(SceneFrameTest, MovingVolumesGiveTheEventsOfAnAllPairsTest)
{
    std::mt19937 random(7);
    const auto around = [&](float reach) {
        std::uniform_real_distribution<float> coordinate(-reach, reach);
        return Vector3{coordinate(random), coordinate(random), coordinate(random)};
    };

    SensorContacts contacts;
    std::vector<Body> bodies;
    for (uint32_t i = 0; i < 60; ++i) {
        // Identifiers that differ only in their high bits.
        Body body = {MakeObject({}, around(10), (i + 1) << 24), {0, 0, -2}, {}};
        TurnLeft(*body.object);
        body.object->GetTransform().SetScale({2, 2, 2});
        if (i % 2) {
            AddSensor(*body.object, 0, Sphere{{1, 0, 0}, 0.75f});
            body.radius = 1.5f;
        } else {
            AddSensor(*body.object, 0, Box{{0, -0.5, -0.25}, {2, 0.5, 0.25}});
            body.halfSize = {0.5, 1, 2};
        }
        if (i % 3)
            body.object->CreateAIController();
        scene->AddObjectKeepID(*body.object);
        contacts.AddActiveObject(body.object->GetID());
        bodies.push_back(body);
    }

    using Phase = SensorContacts::Phase;
    using Events = std::vector<std::tuple<uint32_t, uint32_t, Phase>>;
    std::set<std::pair<size_t, size_t>> touching;
    std::map<Phase, int> seen;
    for (int frame = 0; frame < 40; ++frame) {
        for (const Body& body : bodies)
            body.object->GetTransform().Translate(around(1), Space::Parent);
        scene->PreRender();

        Events expected, actual;
        for (size_t i = 0; i < bodies.size(); ++i) {
            for (size_t j = i + 1; j < bodies.size(); ++j) {
                const uint32_t a = bodies[i].object->GetID(), b = bodies[j].object->GetID();
                if ((i % 3 || j % 3) && bodies[i].Touches(bodies[j]))
                    expected.emplace_back(a, b, touching.emplace(i, j).second ? Phase::Begin : Phase::Continue);
                else if (touching.erase({i, j}))
                    expected.emplace_back(a, b, Phase::End);
            }
        }
        for (const auto& [contact, phase] : contacts.Update(*scene)) {
            actual.emplace_back(contact.first.objectID, contact.second.objectID, phase);
            ++seen[phase];
        }
        ASSERT_EQ(actual, expected) << frame;
    }
    EXPECT_GT(std::min({seen[Phase::Begin], seen[Phase::Continue], seen[Phase::End]}), 50);
}

TEST_F(SceneFrameTest, SensorsInSectorsOfOtherBranchesNeverTouch)
{
    const Ref<Object> a = MakeObject({}, {-0.75f, 0, 0}), b = MakeObject({}, {0.75f, 0, 0});
    for (Object* object : {a, b}) {
        AddSensor(*object, 0, Sphere{{}, 1.25f});
        object->CreateAIController();
        scene->AddObject(*object);
    }
    scene->PreRender();

    // A root with two children that overlap: each object fits into one of them only.
    const auto loadTree = [&](bool split) {
        ByteBuilder section = ByteBuilder().U16(1, 0).F32(1, 1, 1).U32(split ? 3 : 1);
        section.U32(-1, split ? 1 : -1, split ? 2 : -1).U8(1).F32(0).U32(0).F32(-10, -10, -10, 10, 10, 10);
        if (split) {
            section.U32(0, -1, -1).U8(0).F32(0).U32(0).F32(-10, -10, -10, 1, 10, 10);
            section.U32(0, -1, -1).U8(0).F32(0).U32(0).F32(-1, -10, -10, 10, 10, 10);
        }
        File file;
        ASSERT_TRUE(file.OpenBytes(section.Get()) && scene->GetSectorManager().Load(file, 29));
        scene->UpdateObjectSectors();
    };
    SensorContacts contacts;
    const auto touches = [&] {
        contacts.RemoveActiveObjects();
        contacts.AddActiveObject(a->GetID());
        contacts.AddActiveObject(b->GetID());
        return !contacts.Update(*scene).empty();
    };

    loadTree(true);
    ASSERT_EQ(std::pair(a->GetSector(), b->GetSector()), std::pair(1, 2));
    EXPECT_FALSE(touches());
    loadTree(false);
    ASSERT_EQ(std::pair(a->GetSector(), b->GetSector()), std::pair(0, 0));
    EXPECT_TRUE(touches());
}

TEST_F(SceneFrameTest, ARayFindsTheNearestWantedSensor)
{
    const Ref<Object> ball = MakeObject({}, {20, 0, 0}), wall = MakeObject({}, {10, 0, 0});
    AddSensor(*ball, 5, Sphere{{}, 2});
    TurnLeft(*wall);
    wall->GetTransform().SetScale({1, 1, 3});
    AddSensor(*wall, 9, Box{{-8, -8, -1}, {8, 8, 0}});
    scene->AddObject(*ball);
    scene->AddObject(*wall);

    const auto hits = [](Object* object, float distance, uint8_t id) {
        return testing::Optional(testing::FieldsAre(object, testing::FloatNear(distance * distance, 0.01f), id));
    };
    const Ray3 ray({0, 0, 0}, {50, 0, 0});
    EXPECT_THAT(scene->GetFirstHitSensor(ray), hits(wall, 7, 9));
    EXPECT_THAT(scene->GetFirstHitSensorWithID(ray, 5), hits(ball, 18, 5));
    EXPECT_THAT(scene->GetFirstHitSensorWithIDInRange(ray, 5, 8), hits(ball, 18, 5));
    EXPECT_THAT(scene->GetFirstHitSensor({{20, 1, 0}, {0, 1, 0}}), hits(ball, 0, 5));

    wall->GetAttributes<ObjectSensorAttributes>()->SetSensorActiveAt(0, false);
    ball->SetActive(false);
    EXPECT_FALSE(scene->GetFirstHitSensor(ray));
}

TEST_F(SceneFrameTest, ASteadyFrameAllocatesNothing)
{
    const Ref<Game> game = MakeRef<Game>({}, "Game");
    kernel.SetCurrentGame(game);
    scene->SetCurrentCamera(MakeObject(ObjectType::Camera));
    for (int i = 0; i < 50; ++i) {
        const Ref<Object> object = MakeObject({}, {float(i), 0, 0});
        object->SetFlag(ObjectFlag::ActivateByDistance);
        object->CreateAIController();
        AddSensor(*object, 0, Sphere{{}, 1.25f});
        Attach(*object, *MakeObject(ObjectType::Light));
        scene->AddObject(*object);
    }
    const auto moveAndStep = [&] {
        for (Object& object : scene->GetObjects())
            object.GetTransform().Translate({0, 0.125, 0}, Space::Parent);
        Step();
    };
    moveAndStep();
    moveAndStep();
    const uint64_t allocations = Memory::GetAllocationCount();
    moveAndStep();
    EXPECT_EQ(Memory::GetAllocationCount(), allocations);
    kernel.SetCurrentGame(nullptr);
}

} // namespace
} // namespace Corvane::Testing
