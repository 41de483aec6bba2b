#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectLightAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "support/KernelFixture.h"
#include "support/MathMatchers.h"
#include "support/SceneTesting.h"

namespace Corvane::Testing {
namespace {

using testing::ElementsAre;
using ObjectTest = KernelFixture;

auto IsBox(const Vector3& min, const Vector3& max)
{
    return testing::FieldsAre(IsNear(min), IsNear(max));
}

TEST_F(ObjectTest, BoundsFollowATurnedAndScaledHierarchy)
{
    const Ref<Object> root = MakeObject({}, {10, 0, 0});
    TurnLeft(*root);
    root->GetTransform().SetScale({2, 2, 2});

    const Ref<Object> shape = MakeObject(ObjectType::Shape, {1, 0, 0});
    shape->GetAttributes<ObjectShapeAttributes>()->SetMesh(MakeBoxMesh({{0, 0, 0}, {1, 2, 3}}));
    const Ref<Object> light = MakeObject(ObjectType::Light, {0, 5, 0});
    light->GetAttributes<ObjectLightAttributes>()->SetType(ObjectLightAttributes::Type::Point);
    light->GetTransform().SetScale({1, 2, 3});
    const Ref<Object> sensor = MakeObject({}, {0, 0, 1});
    sensor->GetTransform().SetScale({3, 1, 1});
    AddSensor(*sensor, 0, Box{{0, 0, 0}, {1, 1, 1}});
    const Ref<Object> camera = MakeObject(ObjectType::Camera, {0, -4, 0});
    for (Object* child : {shape, light, sensor, camera})
        Attach(*root, *child);

    // Before the update the cached matrices are behind; the result must not depend on that.
    shape->ComputeBoundingVolumes();
    EXPECT_THAT(shape->GetBoundingBox(), IsBox({10, 0, -4}, {16, 4, -2}));

    EXPECT_TRUE(root->Update(false));
    EXPECT_THAT(shape->GetBoundingBox(), IsBox({10, 0, -4}, {16, 4, -2}));
    EXPECT_THAT(shape->GetBoundingSphere().center, IsNear(Vector3(13, 2, -3)));
    EXPECT_FLOAT_EQ(shape->GetBoundingSphere().radius, std::sqrt(14.0f));
    EXPECT_THAT(light->GetBoundingBox(), IsBox({6, 6, -4}, {14, 14, 4}));
    EXPECT_THAT(sensor->GetBoundingBox(), IsBox({12, 0, -3}, {13, 1, 0})) << "only its own scale applies";
    EXPECT_THAT(camera->GetBoundingBox(), IsBox({9.5, -8.5, -0.5}, {10.5, -7.5, 0.5}));
    EXPECT_THAT(root->GetBoundingBox(), IsBox({6, -8.5, -4}, {16, 14, 4}));
    EXPECT_TRUE(root->IsUpToDate(true));
    EXPECT_FALSE(root->Update(false));
}

TEST_F(ObjectTest, BillboardsAndCurvesHaveTheirOwnBounds)
{
    const Ref<Object> billboard = MakeObject(ObjectType::Shape);
    auto& shape = *billboard->GetAttributes<ObjectShapeAttributes>();
    shape.SetMesh(MakeBoxMesh({{0, 0, 0}, {2, 4, 4}}));
    shape.GetMeshInstance()->SetRenderFlag(MeshRenderFlag::AxialBillboard, true);
    billboard->Update(true);
    EXPECT_THAT(billboard->GetBoundingBox(), IsBox({-2, -1, -1}, {4, 5, 5}));

    const Ref<Object> line = MakeObject(ObjectType::Shape);
    GFXCurve& curve = *line->GetAttributes<ObjectShapeAttributes>()->AddCurve();
    curve.AddPoint({-5, -5, -5});
    curve.AddPoint({-2, -2, -2});
    line->Update(true);
    EXPECT_THAT(line->GetBoundingBox(), IsBox({-5, -5, -5}, {0, 0, 0}));
}

TEST_F(ObjectTest, TouchingAChildDoesNotHideThatItsAncestorMoved)
{
    const std::function<void(Object&, Object&)> touches[] = {
        [](Object&, Object& leaf) { leaf.Update(false); },
        [](Object& branch, Object&) { Attach(branch, *MakeObject()); },
        [](Object& branch, Object& leaf) { branch.GetAttributes<ObjectGroupAttributes>()->RemoveChild(leaf, true); },
    };
    for (const auto& touch : touches) {
        const Ref<Object> root = MakeObject(), branch = MakeObject(), leaf = MakeObject(), sibling = MakeObject();
        Attach(*root, *sibling);
        Attach(*root, *branch);
        Attach(*branch, *leaf);
        root->Update(true);

        MoveTo(*root, {7, 0, 0});
        touch(*branch, *leaf);
        EXPECT_FALSE(root->IsUpToDate(false));
        root->Update(false);
        EXPECT_THAT(sibling->GetBoundingSphere().center, IsNear(Vector3(7, 0, 0)));
    }
}

TEST_F(ObjectTest, AChildMovesBetweenGroupsAndScenes)
{
    const Ref<Scene> here = GetScene("Here"), there = GetScene("There");
    const Ref<Object> from = MakeObject({}, {1, 0, 0}), to = MakeObject({}, {0, 5, 0}), child = MakeObject();
    Attach(*from, *child);
    here->AddObject(*from);
    there->AddObject(*to);
    const int32_t references = child->GetRefCount();

    EXPECT_TRUE(Attach(*to, *child, true));
    EXPECT_TRUE(from->GetChildren().empty());
    EXPECT_THAT(to->GetChildren(), ElementsAre(child));
    EXPECT_EQ(here->GetObjectCount(), 1u);
    EXPECT_EQ(there->FindObject(child->GetID()), child);
    EXPECT_EQ(child->GetRefCount(), references);
    EXPECT_THAT(child->GetTransform().GetTranslation(Space::Global), IsNear(Vector3(1, 0, 0)));

    EXPECT_FALSE(Attach(*child, *to));
    EXPECT_FALSE(Attach(*to, *to));
    EXPECT_FALSE(to->HasParent());

    child->SetFlag(ObjectFlag::Visible);
    EXPECT_FALSE(child->IsVisible());
    to->SetFlag(ObjectFlag::Visible);
    to->SetFlag(ObjectFlag::NotReflectable);
    EXPECT_TRUE(child->IsVisible() && child->IsRefractable());
    EXPECT_FALSE(child->IsReflectable());
}

TEST_F(ObjectTest, ACopyTakesTheTreeAndKeepsItsOwnParent)
{
    const Ref<Object> source = MakeObject(ObjectType::Camera, {1, 2, 3});
    source->SetFlag(ObjectFlag::NeverCulled);
    source->GetAttributes<ObjectCameraAttributes>()->GetLens() = {.fieldOfView = 0.5f, .aspectRatioScale = 2};
    const Ref<Object> branch = MakeObject();
    Attach(*branch, *MakeObject(ObjectType::Light));
    Attach(*source, *branch);
    Attach(*source, *MakeObject());

    const Ref<Object> copy = kernel.GetObjectFactory()->CreateObjectCopy(source, 20);
    const auto children = copy->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_NE(children[0], branch);
    EXPECT_EQ(children[0]->GetID(), 21u);
    EXPECT_EQ(children[0]->GetChildren()[0]->GetID(), 22u);
    EXPECT_EQ(children[1]->GetID(), 23u);

    const Ref<Object> parent = MakeObject({}, {10, 0, 0}), target = MakeObject(ObjectType::Light, {}, 9);
    target->CreateAIController();
    Attach(*parent, *target);
    target->Copy(*source, true);
    EXPECT_EQ(target->GetTypes(), source->GetTypes());
    EXPECT_EQ(target->GetAIController(), nullptr);
    EXPECT_EQ(target->GetID(), 9u);
    EXPECT_TRUE(target->HasFlag(ObjectFlag::NeverCulled));
    EXPECT_THAT(target->GetTransform().GetTranslation(Space::Global), IsNear(Vector3(11, 2, 3)));
    const auto& lens = target->GetAttributes<ObjectCameraAttributes>()->GetLens();
    EXPECT_EQ(lens.fieldOfView, 0.5f);
    EXPECT_EQ(lens.aspectRatioScale, 1.0f);
}

TEST_F(ObjectTest, AShapeListsItsMeshAndTheMaterialsOfItsSubsets)
{
    const Ref<Object> rock = MakeObject(ObjectType::Shape);
    auto& shape = *rock->GetAttributes<ObjectShapeAttributes>();
    ResourceSearch nothing;
    EXPECT_FALSE(rock->SearchReferencedResources(nothing));

    const Ref<GFXMesh> mesh = MakeBoxMesh({{0, 0, 0}, {1, 1, 1}});
    const Ref<GFXMaterial> stone = Resource::GetFactory().CreateTemporaryResource<GFXMaterial>();
    const Ref<GFXTexture> moss = Resource::GetFactory().CreateTemporaryResource<GFXTexture>();
    mesh->SetName("Rock");
    stone->SetName("Stone");
    moss->SetName("Moss");
    stone->SetBaseMap(moss);
    shape.SetMesh(mesh);
    shape.GetMeshInstance()->SetMaterial(0, stone);

    using enum Resource::Type;
    ResourceSearch all;
    EXPECT_TRUE(rock->SearchReferencedResources(all));
    EXPECT_THAT(std::span(all.found),
                ElementsAre(ResourceRef{Mesh, "Rock"}, ResourceRef{Material, "Stone"}, ResourceRef{Texture, "Moss"}));
    ResourceSearch textures{.type = Texture};
    EXPECT_TRUE(rock->SearchReferencedResources(textures));
    EXPECT_THAT(std::span(textures.found), ElementsAre(ResourceRef{Texture, "Moss"}));
    for (Resource* resource : std::initializer_list<Resource*>{mesh, stone, moss})
        resource->SetModified(resource == moss);
    ResourceSearch modified{.modifiedOnly = true};
    EXPECT_TRUE(rock->SearchReferencedResources(modified));
    EXPECT_THAT(std::span(modified.found), ElementsAre(ResourceRef{Texture, "Moss"}));
}

TEST_F(ObjectTest, ClippingFadesWithHysteresis)
{
    const Ref<Object> object = MakeObject();
    object->SetFlag(ObjectFlag::DistanceClipping);
    const auto opacityAt = [&](float distance) {
        object->UpdateDistanceClipping(distance, 0.125f);
        return object->GetClippingOpacity();
    };
    // The fourth step reverses the fade, which starts over from the other end.
    const std::pair<float, float> fading[] = {{110, 0},    {100, 0.25}, {110, 0.5}, {125, 0.75}, {110, 0.5},
                                              {200, 0.25}, {200, 0},    {110, 0},   {50, 0.25}};
    for (const auto& [distance, opacity] : fading)
        EXPECT_EQ(opacityAt(distance), opacity) << distance;

    object->GetDistanceClipping().fadeTime = 0;
    for (const auto& [distance, opacity] : {std::pair{100.0f, 1.0f}, {110, 1}, {125, 0}, {110, 0}})
        EXPECT_EQ(opacityAt(distance), opacity) << distance;
}

TEST_F(ObjectTest, ACameraProjectsAsTheClosedFormSays)
{
    const Ref<Object> rig = MakeObject({}, {10, 0, 0}), object = MakeObject(ObjectType::Camera, {0, 1, 2});
    TurnLeft(*rig);
    Attach(*rig, *object);
    auto& camera = *object->GetAttributes<ObjectCameraAttributes>();
    camera.GetLens() = {.fieldOfView = std::atan(0.5f), .minViewDistance = 1, .maxViewDistance = 9};

    // From (12, 1, 0) it looks down -X. The point lies 4 ahead, 0.5 to the right and 1 up.
    const Vector3 point = {8, 2, -0.5};
    const float depth = (10 * 4 - 18) / (8.0f * 4);
    const std::pair<int16_t, Vector3> screens[] = {
        {0, {0.5, 0.5, depth}}, {180, {-0.5, -0.5, depth}}, {90, {0.5, -0.125, depth}}, {-90, {-0.5, 0.125, depth}}};
    for (const auto& [rotation, projected] : screens) {
        camera.ComputeProjectionMatrix(2, rotation);
        EXPECT_THAT(camera.ProjectPoint(point), IsNear(projected)) << rotation;
        EXPECT_THAT(camera.UnProjectPoint(projected), IsNear(point)) << rotation;
    }

    EXPECT_TRUE(camera.GetFrustum().IsInside(point, 0));
    EXPECT_FALSE(camera.GetFrustum().IsInside({16, 1, 0}, 0));
    EXPECT_NEAR(camera.ComputeScreenSize(Sphere{{4, 1, 0}, 1}), 0.25f, 1e-5f);
    EXPECT_EQ(camera.ComputeScreenSize(Box{{-99, -99, -99}, {99, 99, 99}}), 1.0f);
}

TEST_F(ObjectTest, MergedSensorsArePlacedByTheMatrix)
{
    const Ref<Object> source = MakeObject(), merged = MakeObject(ObjectType::Sensor);
    AddSensor(*source, 1, Sphere{{1, 0, 0}, 2});
    AddSensor(*source, 2, Box{{0, 0, 0}, {1, 2, 3}});
    const Matrix44 matrix = Matrix44::FromRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {10, 0, 0});

    auto& sensors = *merged->GetAttributes<ObjectSensorAttributes>();
    EXPECT_TRUE(sensors.AddSensorCopy(*source, 0, &matrix) && sensors.AddSensorCopy(*source, 1, &matrix));
    EXPECT_FALSE(sensors.AddSensorCopy(*source, 2));
    EXPECT_EQ(sensors.GetSensorSphereAt(0), (Sphere{{10, 0, -1}, 2}));
    EXPECT_THAT(sensors.GetSensors()[1].GetBox(), IsBox({10, 0, -1}, {13, 2, 0}));
}

TEST_F(ObjectTest, TheFactoryUsesTheHeapOnlyBeyondItsPool)
{
    std::vector<Ref<Object>> objects;
    const uint64_t allocations = Memory::GetAllocationCount();
    while (objects.size() < ObjectFactory::kPoolSize)
        objects.push_back(MakeObject());
    EXPECT_EQ(Memory::GetAllocationCount(), allocations);

    const size_t used = Memory::GetUsedMemory();
    objects.push_back(MakeObject());
    EXPECT_GT(Memory::GetUsedMemory(), used);
    objects = {objects[3], objects[700], objects[700]};
    EXPECT_EQ(Memory::GetUsedMemory(), used);

    log.Clear();
    kernel.GetObjectFactory()->Dump();
    const std::string rule(24, '=');
    EXPECT_THAT(log.Messages(), ElementsAre(rule, "Dumping Object Factory :", rule, "2 Objects :", "    -> '' (2)",
                                            "    -> '' (1)", rule));
}

} // namespace
} // namespace Corvane::Testing
