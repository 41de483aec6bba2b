#include "DynamicsFixture.h"

#include "EngineCore/LowLevel/Core/Files/File.h"

namespace Corvane::Testing {
namespace {

class DYNControllerRecordTest : public DynamicsFixture {
protected:
    Bytes Save(DYNController& body)
    {
        File file;
        EXPECT_TRUE(file.OpenForSave(home / "record"));
        const bool saved = body.Save(file);
        const auto bytes = file.GetBuffer().GetBytes();
        return saved ? Bytes(bytes.begin(), bytes.end()) : Bytes();
    }

    bool Load(DYNController& body, const ByteBuilder& record, uint8_t version = Object::kRecordVersion)
    {
        File file;
        return file.OpenBytes(record.Get()) && body.Load(file, version);
    }

    const Ref<Object> object = MakeObject();
    DYNController& body = AddBody(*object);
};

// A composite of a sphere and a capsule, with every setting off its default.
ByteBuilder CompositeRecord()
{
    const auto part = [](uint8_t kind, uint16_t value, Vector3 sizes, Vector3 offset) {
        return ByteBuilder().U8(kind).U16(value).F32(sizes.x, sizes.y, sizes.z).F32(offset.x, offset.y, offset.z);
    };
    ByteBuilder payload;
    payload.U8(4).F32(1, 1, 1).U16(2);
    payload.Section(part(1, 7, {0.5f, 1, 1}, {-1, 0, 0})).Section(part(3, 9, {0.25f, 2, 1}, {3, 0, 0}));
    payload.F32(0, 1, 0).F32(0, 0, 0).U16(0x6E);
    payload.F32(12, 0.5f, 0.001f, 0.25f, 2).F32(0.1f, 0.2f, 0.3f).F32(0.4f, 0.5f, 0.6f).F32(40);
    payload.F32(0.02f, 0.03f, 0.5f).F32(-5, -6, -7).F32(5, 6, 7);
    return ByteBuilder().Section(payload);
}

TEST_F(DYNControllerRecordTest, ACompositeRecordLoadsEveryFieldAndSavesTheSameBytes)
{
    body.SetAngularSpeedLimit(12);
    ASSERT_TRUE(Load(body, CompositeRecord()));
    EXPECT_EQ(body.GetShape(), DYNController::Shape::Composite);
    ASSERT_EQ(body.GetCompositeParts().size(), 2u);
    const DYNController::Geom& capsule = body.GetCompositeParts()[1];
    EXPECT_EQ(capsule.kind, DYNController::Shape::Capsule);
    EXPECT_EQ(capsule.value, 9);
    EXPECT_EQ(capsule.sizes, Vector3(0.25f, 2, 1));
    EXPECT_EQ(capsule.offset, Vector3(3, 0, 0));
    EXPECT_EQ(body.GetOffset(), Vector3(0, 1, 0));
    EXPECT_EQ(body.GetOptions().GetBits(), 0x6E);
    EXPECT_EQ(body.GetMass(), 12);
    EXPECT_EQ(body.GetBounceThreshold(), 2);
    EXPECT_EQ(body.GetAngularDamping(), Vector3(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(body.GetLinearSpeedLimit(), 40);
    EXPECT_EQ(body.GetAutoIdleTime(), 0.5f);
    EXPECT_EQ(body.GetGuardBox().max, Vector3(5, 6, 7));
    EXPECT_EQ(body.GetAngularSpeedLimit(), 12); // not in the record
    EXPECT_EQ(body.GetChangeMask(), 0xFFFFFFFFu);
    EXPECT_EQ(Save(body), CompositeRecord().Get());

    // The composite is built around its centre of mass.
    RunSteps(1);
    EXPECT_TRUE(body.HasBody());
}

TEST_F(DYNControllerRecordTest, OldRecordsArePassedOverAndTooManyPartsFailTheSave)
{
    body.CreateSphereBody(2);
    ASSERT_TRUE(Load(body, ByteBuilder().Section(ByteBuilder().U8(2).F32(9, 9, 9)), 30));
    EXPECT_EQ(body.GetShape(), DYNController::Shape::Sphere);
    EXPECT_EQ(body.GetSizes().x, 2);

    // A part count beyond 16 bits cannot be written.
    body.CreateCompositeBody();
    for (uint32_t i = 0; i <= 0xFFFF; ++i)
        ASSERT_TRUE(body.AddCompositeBodySphereGeometry({}, 1));
    EXPECT_TRUE(Save(body).empty());
}

TEST_F(DYNControllerRecordTest, CopyTakesTheDescriptionAndBuildsItAnew)
{
    body.CreateBoxBody({1, 2, 3});
    body.SetFriction(0.25f);
    RunSteps(1);
    const Ref<Object> other = MakeObject();
    DYNController& copy = AddBody(*other, {5, 0, 0});
    copy.CreateSphereBody(1);
    RunSteps(1);
    ASSERT_TRUE(copy.Copy(body));
    EXPECT_FALSE(copy.HasBody());
    EXPECT_EQ(copy.GetShape(), DYNController::Shape::Box);
    EXPECT_EQ(copy.GetFriction(), 0.25f);
    RunSteps(1);
    EXPECT_TRUE(copy.HasBody());
    EXPECT_NEAR(PositionOf(*other).x, 5, 1e-5);
}

// A scene file whose one object is a composite of a small sphere far from its object: the scene loads, the body is
// built about the part and falls, and the physics library has nothing to say.
TEST_F(DYNControllerRecordTest, ASmallPartFarOffInASceneFileFallsAboutItsOwnCentre)
{
    ByteBuilder payload = ByteBuilder().U8(4).F32(1, 1, 1).U16(1);
    payload.Section(ByteBuilder().U8(1).U16(0).F32(0.001f, 0, 0).F32(1e5f, 0, 0));
    payload.F32(0, 0, 0).F32(0, 0, 0).U16(0x2E).F32(1, 1, 0, 0, 0).F32(0, 0, 0).F32(0, 0, 0).F32(9999);
    payload.F32(0.01f, 0.01f, 0.1f).F32(-9999, -9999, -9999).F32(9999, 9999, 9999);
    const ObjectRecord record{.id = 1, .flags = 0x200, .tail = ByteBuilder().Section(payload)};
    // Version 7 has only the fog, ambient, background and shadow sections before its objects.
    ByteBuilder()
        .Header(7)
        .U32(0, 0, 0, 0, 1)
        .Section(record.Build())
        .U32(0xFFFFFFFF, 0)
        .Save(home / "Scenes/Fall.scn");

    const Ref<Scene> fall = GetScene("Fall");
    ASSERT_TRUE(fall->Load());
    Object* object = fall->FindObject(1);
    ASSERT_TRUE(object);
    DYNController* loaded = object->GetController<DYNController>();
    ASSERT_TRUE(loaded);
    log.Clear();
    for (int frame = 0; frame < 120; ++frame)
        fall->GetDynamicsManager().Update(kStep);
    EXPECT_TRUE(loaded->HasBody());
    EXPECT_THAT(loaded->GetCompositeCentre(), IsNear(Vector3(1e5f, 0, 0)));
    EXPECT_NEAR(PositionOf(*object).y, -9.81f * kStep * kStep * 119 * 120 / 2, 1e-3f);
    EXPECT_FALSE(log.Contains("Physics library"));
}

// Every stored value on which the physics library would end the process. The record loads, and the body steps.
TEST_F(DYNControllerRecordTest, NoRecordEndsTheProcessThroughThePhysicsLibrary)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Part {
        uint8_t kind;
        Vector3 sizes, offset;
    };
    struct Case {
        uint8_t kind;
        Vector3 sizes;
        std::vector<Part> parts = {};
        float mass = 1;
        Vector3 offset = {};
        Vector3 damping = {};
    };
    const Case kCases[] = {
        {1, {0, 1, 1}},
        {1, {-1, 1, 1}},
        {1, {kNaN, 1, 1}},
        {1, {1e30f, 1, 1}},
        {2, {0, 0, 1}},
        {2, {kInf, -kInf, kNaN}},
        {3, {0, 0, 7}},
        {3, {1, -2, -1}},
        {3, {kNaN, kNaN, kNaN}},
        {4, {1, 1, 1}},
        {4, {1, 1, 1}, {{9, {1, 1, 1}, {}}}},
        {4, {1, 1, 1}, {{0, {1, 1, 1}, {}}, {5, {1, 1, 1}, {}}}},
        {4, {1, 1, 1}, {{1, {0, 0, 0}, {kNaN, 0, 0}}, {2, {kInf, 0, 0}, {1e30f, 0, 0}}}},
        {4, {1, 1, 1}, {{3, {1, 1, 42}, {}}}},
        {4, {1, 1, 1}, {{1, {0.001f, 0, 0}, {1e5f, 0, 0}}}},
        {4, {1, 1, 1}, {{1, {0.001f, 0, 0}, {1e5f, 1e5f, 0}}, {1, {0.001f, 0, 0}, {-1e5f, -1e5f, 0}}}},
        {5, {1, 1, 1}},
        {255, {1, 1, 1}},
        {1, {1, 1, 1}, {}, 0},
        {1, {1, 1, 1}, {}, -3},
        {1, {1, 1, 1}, {}, kNaN},
        {1, {1, 1, 1}, {}, kInf},
        {1, {1, 1, 1}, {}, 1e-30f},
        {2, {1, 1, 1}, {}, 1, {kNaN, kInf, 0}},
        {2, {1, 1, 1}, {}, 1, {1e30f, 0, 0}, {kNaN, -1, kInf}},
    };
    AddFloor();
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.sizes.x << " " << c.mass);
        log.Clear();
        ByteBuilder payload;
        payload.U8(c.kind).F32(c.sizes.x, c.sizes.y, c.sizes.z);
        if (c.kind == 4) {
            payload.U16(c.parts.size());
            for (const Part& part : c.parts) {
                payload.Section(ByteBuilder()
                                    .U8(part.kind)
                                    .U16(0)
                                    .F32(part.sizes.x, part.sizes.y, part.sizes.z)
                                    .F32(part.offset.x, part.offset.y, part.offset.z));
            }
        }
        // Dynamics and collisions on, with a guard box that is inside out.
        payload.F32(c.offset.x, c.offset.y, c.offset.z).F32(0, 0, 0).U16(0x3E);
        payload.F32(c.mass, kNaN, kInf, kNaN, -kInf).F32(c.damping.x, c.damping.y, c.damping.z).F32(0, 0, 0);
        payload.F32(kNaN).F32(kNaN, kInf, kNaN).F32(5, 5, 5).F32(-5, -5, -5);
        ASSERT_TRUE(Load(body, ByteBuilder().Section(payload)));
        MoveTo(*object, {0, 2, 0});
        RunSteps(20);
        body.Reinit();
        RunSteps(2);
        EXPECT_FALSE(log.Contains("Physics library"));
    }
}

} // namespace
} // namespace Corvane::Testing
