#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "support/GameFixture.h"
#include "support/MathMatchers.h"

#include <ctime>

namespace Corvane::Testing {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::HasSubstr;

class RuntimeObjectsTest : public GameFixture {
protected:
    // A group of two, of which the first has a child of its own.
    Object& SpawnFamily()
    {
        const Ref<ObjectModel> model = kernel.GetObjectModelFactory()->CreateModel();
        const Ref<Object> first = MakeObject();
        Attach(*first, *MakeObject());
        Attach(*model->GetDefaultObject(), *first);
        Attach(*model->GetDefaultObject(), *MakeObject());
        Object& root = *game->CreateRuntimeObject(model);
        scene->AddObject(root);
        return root;
    }
};

TEST_F(RuntimeObjectsTest, IdentifiersRiseAndAreNeverShared)
{
    EXPECT_EQ(SpawnFamily().GetChildren()[1]->GetID(), 0x8000000B);
    EXPECT_EQ(game->GetRuntimeObjectCount(), 4u);
    Object& chosen = Spawn(nullptr, 0x80000100);
    const uint32_t living = CountLivingObjects();
    EXPECT_FALSE(game->CreateRuntimeObject(nullptr, 0x80000100));
    EXPECT_FALSE(game->CreateRuntimeObject(nullptr, 0x200));
    EXPECT_FALSE(game->DestroyRuntimeObject(0x200, true, true));
    EXPECT_THAT(log.Problems(), ElementsAre(HasSubstr("ID already in use"), HasSubstr("without the ID runtime flag"),
                                            HasSubstr("non-runtime object")));
    EXPECT_EQ(CountLivingObjects(), living);
    EXPECT_EQ(game->FindObject(0x80000100, 0), &chosen);

    EXPECT_TRUE(game->DestroyRuntimeObject(0x80000100, false, true));
    EXPECT_FALSE(game->DestroyRuntimeObject(0x80000100, false, true));
    EXPECT_TRUE(game->DestroyRuntimeObject(0x80000100, true, true));
    EXPECT_EQ(Spawn().GetID(), 0x80000101);
}

TEST_F(RuntimeObjectsTest, AGroupGoesWithOrWithoutItsChildrenNowOrAtTheEndOfTheFrame)
{
    for (const bool deferred : {false, true}) {
        for (const bool withChildren : {false, true}) {
            SCOPED_TRACE(testing::Message() << deferred << withChildren);
            const uint32_t left = withChildren ? 0 : 3;
            game->DestroyRuntimeObject(SpawnFamily().GetID(), deferred, withChildren);
            EXPECT_EQ(scene->GetObjectCount(), deferred ? 4 : left);
            Step();
            EXPECT_EQ(scene->GetObjectCount(), left);
            EXPECT_EQ(game->GetRuntimeObjectCount(), left);
            game->DestroyAllRuntimeObjects();
            EXPECT_EQ(CountLivingObjects(), 0u);
        }
    }
    EXPECT_THAT(log.Problems(), ElementsAre());
}

TEST_F(RuntimeObjectsTest, TheUsersVariablesForgetAnObjectAtOnce)
{
    AIVariable& target = *AddUserAI(AIModelWriter("Main").Object("target")).GetVariable("target");
    InGame([&] {
        Object& mob = Spawn();
        target.SetObjectValue(&mob);
        ASSERT_EQ(target.GetObjectValue(), &mob);
        game->DestroyRuntimeObject(mob.GetID(), true, true);
        EXPECT_EQ(target.GetObjectValue(), nullptr);
    });
}

TEST_F(RuntimeObjectsTest, ObjectsMadeAndDestroyedByDyingObjectsLeaveNothing)
{
    const Ref<AIModel> model =
        LoadAI(AIModelWriter("Bomb").Handler("onDeactivate", "probe.trace('bang') probe.engine()"));
    const uint32_t first = Spawn(model).GetID(), second = Spawn(model).GetID();
    engineCall = [&] {
        game->DestroyRuntimeObject(Spawn().GetID(), true, true);
        game->DestroyRuntimeObject(first, true, true);
    };
    Step();
    game->DestroyRuntimeObject(second, true, true);
    EXPECT_EQ(Step(), "bang bang");
    EXPECT_EQ(CountLivingObjects(), 0u);

    // In no scene, so that it is still active when the game gets to its table.
    Object& last = Spawn(model);
    Step();
    scene->RemoveObject(last, true);
    InGame([&] { last.Activate(); });
    engineCall = [&] { game->CreateRuntimeObject(nullptr, first); };
    game->Stop();
    EXPECT_EQ(TakeTrace(), "bang");
    EXPECT_EQ(CountLivingObjects(), 0u);
}

TEST_F(RuntimeObjectsTest, ThousandsWithMessagesWaitingComeAndGoInNearLinearTime)
{
    MessageManager& messages = game->GetMessageManager();
    const auto measure = [&](uint32_t count) {
        const std::clock_t start = std::clock();
        std::vector<uint32_t> ids;
        while (ids.size() < count) {
            Object& object = Spawn();
            ids.push_back(object.GetID());
            messages.PushMessageArgument("onTimeout");
            messages.PostMessage(MessageManager::AddressOf(object), "Mob", 1000);
        }
        for (uint32_t i = 0; i < count; i += 2)
            game->DestroyRuntimeObject(ids[i], i % 4 == 0, true);
        Step();
        game->DestroyAllRuntimeObjects();
        messages.Clear();
        EXPECT_EQ(scene->GetObjectCount(), 0u);
        return double(std::clock() - start) / CLOCKS_PER_SEC;
    };
    const double few = measure(2000), many = measure(20000);
    RecordProperty("milliseconds", int(many * 1000));
    EXPECT_LT(many, 35 * few); // quadratic would be 100
}

class CombineTest : public GameFixture {
protected:
    // Its first triangle faces +Z, with corners at the origin, +X and +Y.
    static Ref<GFXMesh> MakeTriangle(bool indexed, uint32_t vertexCount = 3)
    {
        const Ref<GFXVertexBuffer> vertices =
            GFXVertexBuffer::Create(GFXVertexFormat::PNT, BufferUsage::Static, vertexCount);
        if (const BufferLock lock{*vertices, LockMode::Write}) {
            for (uint32_t i = 0; i < 3; ++i) {
                vertices->SetPosition(i, float(i == 1), float(i == 2), 0);
                vertices->SetNormal(i, Vector3::UnitZ());
                vertices->SetTexCoord(i, 0, {1, 1});
            }
        }
        const Ref<GFXMesh> mesh = Resource::GetFactory().CreateTemporaryResource<GFXMesh>();
        GFXMeshSubset& subset = *mesh->AddSubset();
        subset.SetVB(vertices);
        if (indexed)
            subset.CreateSequentialIB();
        return mesh;
    }

    static GFXMeshInstance& InstanceOf(const Object& object)
    {
        return *object.GetAttributes<ObjectShapeAttributes>()->GetMeshInstance();
    }

    Object& AddChild(GFXMesh* mesh, const Vector3& position = {})
    {
        Object& child = Spawn();
        child.CreateAttributes(ObjectType::Shape);
        child.GetAttributes<ObjectShapeAttributes>()->SetMesh(mesh);
        Attach(*group, child);
        MoveTo(child, position);
        return child;
    }

    Object* group = &Spawn();
};

TEST_F(CombineTest, ChildrenAreBakedIntoTheGroupsSpace)
{
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed);
        group = &Spawn();
        const Ref<GFXMesh> triangle = MakeTriangle(indexed);
        Object& turned = AddChild(triangle, {5, 0, 0});
        TurnLeft(turned);
        AddSensor(turned, 7, Sphere{{0, 0, 1}, 1});
        Object& mirrored = AddChild(triangle, {0, 3, 0});
        mirrored.GetTransform().SetScale({-1, 1, 4});
        InstanceOf(mirrored).SetAdditionalBaseMapUVOffset(0, {0.5f, 0});
        InstanceOf(mirrored).SetAdditionalBaseMapUVScale(0, {2, 3});
        MoveTo(*group, {10, 20, 30});
        TurnLeft(*group);

        const Object* combined = game->CombineRuntimeObjectsGroup(group);
        ASSERT_TRUE(combined);
        EXPECT_THAT(combined->GetTransform().GetGlobalMatrix(), IsNear(group->GetTransform().GetGlobalMatrix()));
        EXPECT_THAT(combined->GetAttributes<ObjectSensorAttributes>()->GetSensors()[0].centerOrMin,
                    IsNear(Vector3(6, 0, 0)));
        ASSERT_EQ(InstanceOf(*combined).GetMesh()->GetSubsetCount(), 1u);

        const GFXMeshSubset& subset = *InstanceOf(*combined).GetMesh()->GetSubset(0);
        GFXVertexBuffer& vertices = *subset.GetVB();
        const BufferLock lock{vertices, LockMode::Read};
        const Vector3 corners[] = {{5, 0, 0}, {5, 0, -1}, {5, 1, 0}, {0, 4, 0}, {-1, 3, 0}, {0, 3, 0}};
        ASSERT_EQ(subset.GetCornerCount(), 6u);
        std::optional<BufferLock> indexLock;
        if (indexed)
            indexLock.emplace(*subset.GetIB(), LockMode::Read);
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_THAT(vertices.GetPosition(subset.GetCornerVertex(i)), IsNear(corners[i])) << i;
        EXPECT_THAT(vertices.GetNormal(0), IsNear(Vector3::UnitX()));
        EXPECT_THAT(vertices.GetNormal(3), IsNear(Vector3::UnitZ()));
        EXPECT_THAT(vertices.GetTexCoord(0, 0), FieldsAre(1, 1));
        EXPECT_THAT(vertices.GetTexCoord(3, 0), FieldsAre(2.5f, 3));
    }
}

TEST_F(CombineTest, SubsetsAreSplitByMaterialAndAtTheIndexLimit)
{
    const Ref<GFXMaterial> stone = Resource::GetFactory().CreateTemporaryResource<GFXMaterial>();
    AddChild(MakeTriangle(true, 65529));
    InstanceOf(AddChild(MakeTriangle(true))).SetMaterial(0, stone);
    AddChild(MakeTriangle(true));
    AddChild(MakeTriangle(true)); // would make 65,535

    const GFXMeshInstance& instance = InstanceOf(*game->CombineRuntimeObjectsGroup(group));
    std::vector<uint32_t> counts;
    while (const GFXMeshSubset* subset = instance.GetMesh()->GetSubset(uint32_t(counts.size())))
        counts.push_back(subset->GetVertexCount());
    EXPECT_THAT(counts, ElementsAre(65532, 3, 3));
    EXPECT_EQ(instance.GetMaterial(1), stone);
}

TEST_F(CombineTest, AllChildrenCollideOrNone)
{
    Object& first = AddChild(MakeTriangle(true));
    Object& second = AddChild(MakeTriangle(true));
    EXPECT_FALSE(game->CombineRuntimeObjectsGroup(group)->HasType(ObjectType::Collider));
    first.CreateAttributes(ObjectType::Collider);
    EXPECT_FALSE(game->CombineRuntimeObjectsGroup(group));
    second.CreateAttributes(ObjectType::Collider);
    EXPECT_TRUE(game->CombineRuntimeObjectsGroup(group)->HasType(ObjectType::Collider));
}

TEST_F(CombineTest, OneChildThatIsNoStaticShapeRefusesIt)
{
    const std::function<void(Object&)> spoilers[] = {
        [](Object& child) { child.CreateAIController(); },
        [](Object& child) { child.CreateAttributes(ObjectType::Light); },
        [](Object& child) { child.DestroyAttributes(ObjectType::Shape); },
        [](Object& child) { child.GetAttributes<ObjectShapeAttributes>()->SetMesh(nullptr); },
        [](Object& child) { InstanceOf(child).SetOverriddenOpacity(0, 0.5f, 1); },
        [](Object& child) { child.GetParent()->CreateAttributes(ObjectType::Camera); },
    };
    EXPECT_FALSE(game->CombineRuntimeObjectsGroup(group));
    for (const auto& spoil : spoilers) {
        group = &Spawn();
        AddChild(MakeTriangle(true));
        spoil(AddChild(MakeTriangle(true)));
        const uint32_t count = game->GetRuntimeObjectCount();
        EXPECT_FALSE(game->CombineRuntimeObjectsGroup(group)) << &spoil - spoilers;
        EXPECT_EQ(game->GetRuntimeObjectCount(), count);
    }
}

} // namespace
} // namespace Corvane::Testing
