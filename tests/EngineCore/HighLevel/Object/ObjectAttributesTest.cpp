#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectColliderAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectOccluderAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectProjectorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectReflectorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSfxAttributes.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemInstance.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrailInstance.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "support/KernelFixture.h"
#include "support/MathMatchers.h"
#include "support/SceneTesting.h"

namespace Corvane::Testing {
namespace {

class ObjectAttributesTest : public KernelFixture {
protected:
    // Into a new object at (10, 0, 0).
    template <class Attributes>
    Attributes& Load(uint8_t version, const ByteBuilder& payload)
    {
        object = MakeObject(Attributes::kType, {10, 0, 0});
        Attributes& attributes = *object->GetAttributes<Attributes>();
        File file;
        EXPECT_TRUE(file.OpenBytes(ByteBuilder().Section(payload).Get()));
        EXPECT_TRUE(attributes.Load(file, version));
        object->Update(true);
        return attributes;
    }

    Ref<Object> object;
};

TEST_F(ObjectAttributesTest, AnOrthographicProjectorAndAnOccluderAreBoundedByTheirRecords)
{
    Load<ObjectProjectorAttributes>(38, ByteBuilder().U32(1).F32(1, 5, 1.5, 0.3, 2).U32(0).U8(0, 0).Str(""));
    EXPECT_THAT(object->GetBoundingBox().min, IsNear(Vector3(8.5f, -1, -5)));
    EXPECT_THAT(object->GetBoundingBox().max, IsNear(Vector3(11.5f, 1, -1)));

    Load<ObjectOccluderAttributes>(43, ByteBuilder().U32(1).F32(1, 1, 1, 2, 1, 1, 1, 3, 4));
    EXPECT_EQ(object->GetBoundingBox(), (Box{{11, 1, 1}, {12, 3, 4}}));
}

TEST_F(ObjectAttributesTest, EachVersionHoldsItsOwnFields)
{
    EXPECT_EQ(Load<ObjectReflectorAttributes>(27, ByteBuilder().F32(7).Str("Gone")).GetRefraction().farDistance, 7);
    EXPECT_TRUE(log.Contains("Could not load render map : 'Gone'"));
    const auto& reflector = Load<ObjectReflectorAttributes>(
        34, ByteBuilder().F32(1, 2).U32(3, 4, 5, 6).F32(7, 8).Str("").Str("").U32(0).F32(9, 10));
    EXPECT_THAT(reflector.GetRefraction(), testing::FieldsAre(2, GFXColor(4), GFXColor(6), 8, 10));

    EXPECT_FALSE(Load<ObjectColliderAttributes>(42, ByteBuilder().U32(1)).FollowsActivation());
    EXPECT_TRUE(Load<ObjectColliderAttributes>(43, ByteBuilder().U32(1)).FollowsActivation());
    EXPECT_EQ(Load<ObjectSfxAttributes>(24, ByteBuilder().U8(0)).GetTrailCount(), 0u);
}

TEST_F(ObjectAttributesTest, EffectsAreBoundedCopiedAndSavedUpToTheRecordsLimit)
{
    const Ref<GFXParticleSystem> smoke = Resource::GetFactory().CreateTemporaryResource<GFXParticleSystem>();
    const Ref<GFXPolygonTrail> wake = Resource::GetFactory().CreateTemporaryResource<GFXPolygonTrail>();
    smoke->SetName("Smoke");
    wake->SetName("Wake");
    const auto emitter = [](const char* name) { return ByteBuilder().U8(1).Str(name).F32(1, 2, 3, 0, 0, 0, 1); };
    const ByteBuilder trails = ByteBuilder().U8(1).Begin().U8(1).Str("Wake").F32(-1, 0, 0, 0, -5, 0).End();

    const Ref<Object> copy = kernel.GetObjectFactory()->CreateObjectCopy(
        &Load<ObjectSfxAttributes>(25,
                                   ByteBuilder().U8(2).Section(emitter("Gone")).Section(emitter("Smoke")).Raw(trails))
             .GetOwner());
    copy->Update(true);
    EXPECT_EQ(copy->GetBoundingBox(), (Box{{9, -5, 0}, {11, 2, 3}}));

    auto& sfx = *copy->GetAttributes<ObjectSfxAttributes>();
    ASSERT_EQ(sfx.GetParticleSystemCount(), 1u);
    ByteBuilder expected = ByteBuilder().Begin().U8(255);
    for (int i = 0; i < 255; ++i) {
        sfx.AddParticleSystem(smoke)->GetSettings().translation = {1, 2, 3};
        expected.Section(emitter("Smoke"));
    }
    File file;
    ASSERT_TRUE(file.OpenForSave(home / "record") && sfx.Save(file) && file.Close());
    EXPECT_EQ(ReadBytes(home / "record"), expected.Raw(trails).End().Get());
    EXPECT_TRUE(log.Contains("255 of 256"));
}

TEST_F(ObjectAttributesTest, AColliderFollowsActivationOnlyWhenAskedToAndOnlyInAScene)
{
    object = MakeObject(ObjectType::Collider);
    auto& collider = *object->GetAttributes<ObjectColliderAttributes>();
    collider.SetEnabled(false);
    EXPECT_TRUE(collider.IsEnabled()) << "outside a scene nothing changes";

    const Ref<Scene> scene = GetScene();
    ASSERT_TRUE(scene->AddObject(*object));
    object->Deactivate();
    EXPECT_TRUE(collider.IsEnabled());
    collider.SetFollowActivation(true);
    object->Deactivate();
    EXPECT_FALSE(collider.IsEnabled());
    object->Activate();
    EXPECT_TRUE(collider.IsEnabled());

    object->SetActive(false);
    collider.SetFollowActivation(false);
    collider.SetFollowActivation(true);
    EXPECT_FALSE(collider.IsEnabled()) << "following starts from the object's state";
    collider.SetFollowActivation(false);
    EXPECT_TRUE(collider.IsEnabled());
}

TEST_F(ObjectAttributesTest, AProjectorKeepsItsLensInRangeAndOneMap)
{
    object = MakeObject(ObjectType::Projector, {1, 2, 3});
    auto& projector = *object->GetAttributes<ObjectProjectorAttributes>();
    const auto lens = [&] { return projector.GetLens(); };
    projector.SetFieldOfView(10);
    EXPECT_EQ(lens().fieldOfView, 6.2831855f);
    projector.SetFieldOfView(0);
    EXPECT_EQ(lens().fieldOfView, 0.001f);
    projector.SetMinClipDistance(0);
    EXPECT_EQ(lens().minClipDistance, 0.001f);
    projector.SetMaxClipDistance(-1);
    EXPECT_EQ(lens().maxClipDistance, -1);

    // Half height far x tan(fov), half width that over the aspect, from near to far along -Z.
    File file;
    EXPECT_TRUE(file.OpenBytes(
        ByteBuilder().Section(ByteBuilder().U32(0).F32(1, 8, 2, std::atan(0.5f), 2).U32(0).U8(0, 0).Str("")).Get()));
    ASSERT_TRUE(projector.Load(file, 38));
    object->Update(true);
    EXPECT_THAT(object->GetBoundingBox().min, IsNear(Vector3(1 - 2, 2 - 4, 3 - 8), 1e-4f));
    EXPECT_THAT(object->GetBoundingBox().max, IsNear(Vector3(1 + 2, 2 + 4, 3 - 1), 1e-4f));

    const Ref<GFXTexture> texture = Resource::GetFactory().CreateTemporaryResource<GFXTexture>();
    projector.SetMapTexture(texture);
    const int32_t references = texture->GetRefCount();
    projector.SetMapTexture(texture);
    EXPECT_EQ(texture->GetRefCount(), references);
    EXPECT_EQ(projector.GetMapKind(), MapKind::Texture);
    projector.SetMapTexture(nullptr);
    EXPECT_EQ(projector.GetMapKind(), MapKind::None);
    EXPECT_EQ(texture->GetRefCount(), references - 1);
}

} // namespace
} // namespace Corvane::Testing
