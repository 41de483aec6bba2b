#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectLightAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "support/KernelFixture.h"
#include "support/SceneTesting.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {
namespace {

class ObjectRecordTest : public KernelFixture {
protected:
    // Null unless the record is read to its last byte.
    static Ref<Object> Load(const ByteBuilder& record)
    {
        File file;
        EXPECT_TRUE(file.OpenBytes(record.Get()));
        Ref<Object> object = MakeObject();
        return object->Load(file) && file.GetRemaining() == 0 ? object : nullptr;
    }

    Bytes Save(Object& object)
    {
        File file;
        EXPECT_TRUE(file.OpenForSave(home / "record"));
        EXPECT_TRUE(object.Save(file) && file.Close());
        return ReadBytes(home / "record");
    }

    // `middle` is what the version has between the flags and the translation.
    static ByteBuilder OldRecord(uint32_t types, uint8_t version, const ByteBuilder& middle)
    {
        ByteBuilder record = ByteBuilder().U32(types).U8(version, 0, 0, 0).U32(1, 0).Raw(middle);
        return record.F32(1, 2, 3, 0, 0, 0, 1, 1, 1, 1).Str("").U32(0);
    }
};

TEST_F(ObjectRecordTest, TheCurrentRecordIsReadAndWrittenFieldByField)
{
    ByteBuilder record;
    record.U32(0x35).U8(43, 0, 0, 0).U32(77, 0x8013).F32(10, 20, 30, 2).U32(0x13003C);
    record.F32(1, 2, 3).F32(0, 1, 0, 0).F32(4, 5, 6).F32(0.1, 0.2, 0.3).Str("").U32(0);
    record.Begin().F32(0.5, 2, 300).Str("").F32(1, 2, 3, 4, 5, 6, 7, 8, 9).End();
    record.Begin().U32(1, 0x11223344, 0x24).F32(0.75, 0.25).End();
    record.Begin().U8(0).End();
    record.Begin().U32(1).U8(0, 9, 2, 2).F32(-1, -2, -3, 1, 2, 3, 7).End();

    const Ref<Object> object = Load(record);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetID(), 77u);
    EXPECT_EQ(object->GetActivationDistance(), 10);
    EXPECT_THAT(object->GetDistanceClipping(), testing::FieldsAre(20, 30, 2));
    EXPECT_EQ(object->GetTransform().GetScale(), Vector3(4, 5, 6));
    EXPECT_FALSE(object->GetTransform().HasFlag(Transform::kInheritsScale));

    const auto& camera = *object->GetAttributes<ObjectCameraAttributes>();
    EXPECT_EQ(camera.GetLens().maxViewDistance, 300);
    EXPECT_THAT(camera.GetPostEffects(), testing::FieldsAre(9, 1, 2, 3, 4, 5, 6, 7, 8));
    const auto& light = *object->GetAttributes<ObjectLightAttributes>();
    EXPECT_EQ(light.GetColor(), GFXColor(0x11223344));
    EXPECT_THAT(light.GetStaticFactors(), testing::FieldsAre(0.75, 0.25));
    const auto& sensor = object->GetAttributes<ObjectSensorAttributes>()->GetSensors()[0];
    EXPECT_EQ(sensor.id, 9);
    EXPECT_EQ(sensor.GetBox(), (Box{{-1, -2, -3}, {1, 2, 3}}));

    object->Update(true);
    EXPECT_EQ(Save(*object), record.Get());
}

TEST_F(ObjectRecordTest, OldDistancesAreCompleted)
{
    const std::tuple<uint8_t, ByteBuilder, float, float> cases[] = {
        {21, ByteBuilder().F32(7), 100, 125},
        {25, ByteBuilder().F32(7, 40), 40, 45},
        {30, ByteBuilder().F32(7, 20, 10, 0.5), 20, 25},
    };
    for (auto [version, distances, nearDistance, farDistance] : cases) {
        const Ref<Object> object = Load(OldRecord(0, version, distances.U32(0x1F0000)));
        ASSERT_TRUE(object) << +version;
        EXPECT_EQ(object->GetActivationDistance(), 7);
        EXPECT_THAT(object->GetDistanceClipping(), testing::FieldsAre(nearDistance, farDistance, 0.5));
    }
}

TEST_F(ObjectRecordTest, OldAttributesAreConverted)
{
    const ByteBuilder name = ByteBuilder().Str("old name");
    const ByteBuilder nameAndFlags = ByteBuilder(name).U32(0x120000);

    // Kind 2 is a shape, and old shapes have a mesh instance without saying so.
    const Ref<Object> shape = Load(OldRecord(2, 7, name).Begin().U32(2).Begin().Str("").End().U32(4, 0, 4, 0).End());
    ASSERT_TRUE(shape);
    ASSERT_EQ(shape->GetTypes(), ObjectType::Shape);
    EXPECT_TRUE(shape->GetAttributes<ObjectShapeAttributes>()->GetMeshInstance()->IsBillboard());

    const Ref<Object> light = Load(OldRecord(0x4, 15, nameAndFlags).Begin().U32(2, 0, 0x20).End());
    ASSERT_TRUE(light);
    EXPECT_EQ(light->GetTransform().GetFlags() & Transform::kFollowFlags, 0xA0000u);
    EXPECT_TRUE(light->GetAttributes<ObjectLightAttributes>()->IsActive());

    for (const auto& [version, nameCount] : {std::pair{12, 2}, {15, 1}, {16, 0}}) {
        ByteBuilder list = ByteBuilder().U32(2);
        for (const int id : {5, 6}) {
            list.U8(0, id, 2, 1).F32(0, 0, 0, 0, 0, 0, 1);
            for (int i = 0; i < nameCount; ++i)
                list.Raw(name);
        }
        const Ref<Object> object = Load(OldRecord(0x20, version, nameAndFlags).Section(list));
        ASSERT_TRUE(object) << version;
        EXPECT_EQ(object->GetAttributes<ObjectSensorAttributes>()->GetSensors()[1].id, 6) << version;
    }
}

TEST_F(ObjectRecordTest, LinksAndControllersComeFromWhatReallyLoaded)
{
    // It claims a parent, an AI controller without instances, and a sound controller without a bank.
    ByteBuilder tail = ByteBuilder().Begin().U8(3, 0).End().Begin().Fill(16).End();
    tail.Begin().U32(2, 0xFFFFFFFF, 0x4).End();
    const Ref<Object> object = Load(ObjectRecord{.types = 0x4, .flags = 0x461, .tail = tail}.Build());
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->GetControllerTypes().IsEmpty());
    EXPECT_EQ(object->GetAttributes<ObjectLightAttributes>()->GetType(), ObjectLightAttributes::Type::Directional);
    EXPECT_EQ(Save(*object)[12], 0x01);
}

TEST_F(ObjectRecordTest, AGroupLeavesOutChildrenThatAreNotSaved)
{
    const Ref<Object> group = MakeObject(), unsaved = MakeObject();
    unsaved->SetFlag(ObjectFlag::NotSaved);
    Attach(*group, *unsaved);
    Attach(*group, *MakeObject({}, {}, 5));
    Attach(*group, *MakeObject({}, {}, kRuntimeObjectIDBit | 6));

    const Ref<Object> loaded = Load(ByteBuilder().Raw(Save(*group)));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->GetChildren().size(), 1u);
    EXPECT_EQ(loaded->GetChildren()[0]->GetID(), 5u);
}

TEST_F(ObjectRecordTest, NestingIsBounded)
{
    ByteBuilder record = ObjectRecord().Build();
    for (int level = 0; level < 256; ++level)
        record = ObjectRecord::Group(0, {record});
    EXPECT_TRUE(Load(record));
    EXPECT_FALSE(Load(ObjectRecord::Group(0, {record})));
    EXPECT_EQ(CountLivingObjects(), 0u);
}

} // namespace
} // namespace Corvane::Testing
