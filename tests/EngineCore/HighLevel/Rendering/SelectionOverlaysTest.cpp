#include "EditionOverlaysFixture.h"
#include "EngineCore/HighLevel/Dynamics/DYNController.h"
#include "EngineCore/HighLevel/Sound/SoundController.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "support/SceneTesting.h"

#include <numbers>

namespace Corvane::Testing {
namespace {

class SelectionOverlaysTest : public EditionOverlaysTest {
protected:
    // Rebuilding the selection takes what is flagged since the last time.
    Object& AddSelected(ObjectTypes types, const Vector3& position)
    {
        Object& object = AddObject(types, position);
        Select(object);
        return object;
    }

    // The brightest value of one channel within a few pixels of a point of the plane z = 0.
    static int Brightest(const Picture& picture, float x, float y, int channel, int reach = 1)
    {
        int brightest = 0;
        CountAround(picture, x, y, reach, [&](Pixel p) {
            brightest = std::max<int>(brightest, p[channel]);
            return true;
        });
        return brightest;
    }
};
CORVANE_TEST_ON_BOTH_DRIVERS(SelectionOverlaysTest);

TEST_P(SelectionOverlaysTest, SelectedShapesAreOutlinedAndTheLastOneInGreen)
{
    const Ref<GFXMaterial> black = MakeGlowing(GFXColor::Black());
    Object& first = AddShape(MakeBox({2, 2, 2}), black, {-4, 0, 0});
    Object& last = AddShape(MakeBox({2, 2, 2}), black, {4, 0, 0});
    Select(first);
    Select(last);
    edition.RebuildSelection();
    ASSERT_EQ(edition.GetLastObject(kAllObjectTypes, false), &last);
    const Picture picture = Render();

    // OpenGL ES 1.1 draws no outline pass; 2.0 fills the whole shape, as it applies no wireframe.
    if (IsES2()) {
        EXPECT_THAT(At(picture, -4, 0), IsColor(255, 255, 255));
        const Pixel& green = At(picture, 4, 0);
        EXPECT_EQ(green[1], 255);
        EXPECT_GT(green[2], green[0] + 40);
    } else {
        EXPECT_TRUE(IsBlack(At(picture, -4, 0)));
        EXPECT_TRUE(IsBlack(At(picture, 4, 0)));
    }

    tools.selectionDimmed = true;
    const Picture dimmed = Render();
    for (const float x : {-4.0f, 4.0f}) {
        const Pixel& grey = At(dimmed, x, 0);
        if (IsES2()) {
            EXPECT_GT(grey[0], 10);
            EXPECT_LT(grey[0], 80);
            EXPECT_EQ(grey[0], grey[1]);
        } else {
            EXPECT_TRUE(IsBlack(grey));
        }
    }
}

TEST_P(SelectionOverlaysTest, BoundsRingAndBoxTheSelectedObject)
{
    Object& box = AddShape(MakeBox({2, 2, 2}), MakeGlowing(GFXColor::Black()));
    Select(box);
    edition.RebuildSelection();
    tools.selectionDimmed = true; // the outline out of the way
    edition.SetDisplayFlags(Manager::kShowBounds);
    const Picture picture = Render();

    // The ring facing the camera, of the sphere's radius of sqrt(3), and the box's front edges, a tenth nearer.
    const float radius = std::sqrt(3.0f);
    EXPECT_EQ(Brightest(picture, 0, radius, 2), 255);
    EXPECT_EQ(Brightest(picture, 0, radius, 0), 0);
    EXPECT_GT(Brightest(picture, 0.5f, 10.0f / 9, 1), 200);
    EXPECT_GT(Brightest(picture, 0.5f, 10.0f / 9, 2), 200);
    EXPECT_TRUE(IsBlack(At(picture, 0, 2.5f)));

    edition.SetDisplayFlags(0);
    EXPECT_EQ(Brightest(Render(), 0, radius, 2), 0);
}

TEST_P(SelectionOverlaysTest, BodiesShowTheirShapesWhereAndHowTheyAreTurned)
{
    // A box on an unturned child of a turned parent has the parent's turn.
    Object& parent = AddObject({}, {-5, 0, 0});
    parent.GetTransform().SetRotation(Quaternion::FromAxisAngle(Vector3::UnitZ(), std::numbers::pi_v<float> / 4),
                                      Space::Global);
    Object& child = AddSelected({}, {});
    ASSERT_TRUE(Attach(parent, child));
    child.GetTransform().SetTranslation({-5, 0, 0}, Space::Global);
    ASSERT_TRUE(child.CreateDYNController());
    child.GetController<DYNController>()->CreateBoxBody({3, 0.4f, 0.4f});

    // A capsule along Z, seen end on, and one along X; the first is at rest.
    Object& endOn = AddSelected({}, {0, 2, 0});
    ASSERT_TRUE(endOn.CreateDYNController());
    DYNController& resting = *endOn.GetController<DYNController>();
    resting.CreateCapsuleBody(0.5f, 2, 5);
    resting.SetIdle(true);
    Object& lying = AddSelected({}, {4, 2, 0});
    ASSERT_TRUE(lying.CreateDYNController());
    lying.GetController<DYNController>()->CreateCapsuleBody(0.5f, 2, 0);

    // A ball joint, drawn from the object to its anchor.
    Object& hanging = AddSelected({}, {3, -3, 0});
    ASSERT_TRUE(hanging.CreateDYNController());
    DYNController& swing = *hanging.GetController<DYNController>();
    swing.CreateSphereBody(0.3f);
    ASSERT_TRUE(swing.CreateBallJoint(Crc32::Compute("Rope"), nullptr));
    swing.SetJointVector(Crc32::Compute("Rope"), {DYNController::JointKind::Ball, DYNController::JointLayout::kAnchor},
                         {0, 2, 0});
    edition.RebuildSelection();
    const Picture picture = Render();

    const auto isMoving = [](Pixel p) { return p[1] > 100 && p[0] > 30 && p[1] > p[0] + 40 && p[1] > p[2] + 40; };
    const auto isResting = [](Pixel p) { return p[0] > 100 && p[0] > p[1] + 40 && p[0] > p[2] + 40; };
    // Along the child's own X axis, and neither unturned nor turned the other way.
    const Vector3 along = child.GetTransform().GetXAxis(Space::Global);
    EXPECT_TRUE(isMoving(At(picture, -5 + 1.2f * along.x, 1.2f * along.y)));
    EXPECT_TRUE(IsBlack(At(picture, -5 + 1.2f * along.x, -1.2f * along.y)));
    EXPECT_TRUE(IsBlack(At(picture, -3.8f, 0)));
    EXPECT_TRUE(isResting(At(picture, 0, 2)));
    EXPECT_TRUE(IsBlack(At(picture, 1.2f, 2)));
    EXPECT_TRUE(isMoving(At(picture, 5.2f, 2)));
    EXPECT_TRUE(IsNear(picture, 3, -1.5f, [](Pixel p) { return p[1] > 200 && p[1] > p[0] + 60; }));
}

TEST_P(SelectionOverlaysTest, CompositeBodiesDrawEachPartAndHingesTheirAxes)
{
    // Parts sit at the body's offset plus their own, turned with the object.
    Object& raft = AddSelected({}, {-4, 0, 0});
    raft.GetTransform().SetRotation(Quaternion::FromAxisAngle(Vector3::UnitZ(), 1), Space::Global);
    ASSERT_TRUE(raft.CreateDYNController());
    DYNController& body = *raft.GetController<DYNController>();
    body.CreateCompositeBody();
    body.SetOffset({0, 1, 0});
    ASSERT_TRUE(body.AddCompositeBodySphereGeometry({2, 0, 0}, 0.4f));
    ASSERT_TRUE(body.AddCompositeBodyBoxGeometry({-2, 0, 0}, {0.6f, 0.6f, 0.6f}));
    ASSERT_TRUE(body.FinalizeCompositeBody());

    // A hinge-2 shows its two axes, a third of half the object's diagonal long.
    Object& wheel = AddShape(MakeBox({2, 2, 2}), MakeGlowing(GFXColor::Black()), {4, 0, 0});
    Select(wheel);
    ASSERT_TRUE(wheel.CreateDYNController());
    DYNController& axle = *wheel.GetController<DYNController>();
    axle.CreateBoxBody({2, 2, 2});
    const uint32_t hinge = Crc32::Compute("Axle");
    ASSERT_TRUE(axle.CreateHinge2Joint(hinge, nullptr));
    using Layout = DYNController::JointLayout;
    constexpr auto kHinge2 = DYNController::JointKind::Hinge2;
    axle.SetJointVector(hinge, {kHinge2, Layout::kAnchor}, {0, 0, 1});
    axle.SetJointVector(hinge, {kHinge2, Layout::kAxis1}, {1, 0, 0});
    axle.SetJointVector(hinge, {kHinge2, Layout::kAxis2}, {0, -1, 0});
    edition.RebuildSelection();
    tools.selectionDimmed = true;
    const Picture picture = Render();

    const auto isMoving = [](Pixel p) { return p[1] > 100 && p[1] > p[0] + 40 && p[1] > p[2] + 40; };
    const Transform& turned = raft.GetTransform();
    for (const Vector3& part : {Vector3(2, 1, 0), Vector3(-2, 1, 0)}) {
        const Vector3 at = turned.LocalToGlobal(part, {.scale = false});
        EXPECT_TRUE(isMoving(At(picture, at))) << at.x << " " << at.y;
    }
    EXPECT_TRUE(IsBlack(At(picture, turned.LocalToGlobal({2, 0, 0}, {.scale = false}))));

    // From the anchor on the box's front face.
    const auto isJoint = [](Pixel p) { return p[1] > 200 && p[1] > p[0] + 60; };
    const auto nearSeen = [&](const Vector3& point) {
        const Vector3 seen = camera.GetAttributes<ObjectCameraAttributes>()->ProjectPoint(point);
        const int column = int((seen.x + 1) / 2 * width);
        const int row = int((seen.y + 1) / 2 * height);
        return Count(picture, column - 1, row - 1, column + 1, row + 1, isJoint) > 0;
    };
    const Vector3 anchor(4, 0, 1);
    const float reach = std::sqrt(12.0f) / 2 / 3;
    EXPECT_TRUE(nearSeen(anchor + Vector3(0.8f * reach, 0, 0)));
    EXPECT_TRUE(nearSeen(anchor + Vector3(0, -0.8f * reach, 0)));
    EXPECT_FALSE(nearSeen(anchor + Vector3(-0.8f * reach, 0, 0)));
    EXPECT_FALSE(nearSeen(anchor + Vector3(1.5f * reach, 0, 0)));
}

TEST_P(SelectionOverlaysTest, SoundRangesFadeRingByRing)
{
    Object& source = AddSelected({}, {});
    ASSERT_TRUE(source.CreateSoundController());
    SoundController& sound = *source.GetController<SoundController>();
    sound.EnableSpatialization(true);
    sound.SetSpatializationReferenceDistance(1);
    sound.SetSpatializationRolloffFactor(1);
    edition.RebuildSelection();
    const Picture picture = Render();

    // Radii 1 to 8 at gains 1, 1/2, 1/3...; the ring that faces the camera passes through the diagonals.
    const float diagonal = std::numbers::sqrt2_v<float> / 2;
    const int first = Brightest(picture, diagonal, diagonal, 2);
    const int second = Brightest(picture, 2 * diagonal, 2 * diagonal, 2);
    const int fourth = Brightest(picture, 4 * diagonal, -4 * diagonal, 2);
    EXPECT_EQ(first, 255);
    EXPECT_NEAR(second, 127, 10);
    EXPECT_NEAR(fourth, 64, 10);
    EXPECT_EQ(Brightest(picture, 2 * diagonal, 2 * diagonal, 0), 0);

    // Without rolloff all eight lie at the reference distance, at full strength.
    sound.SetSpatializationRolloffFactor(0);
    const Picture flat = Render();
    EXPECT_EQ(Brightest(flat, diagonal, diagonal, 2), 255);
    EXPECT_EQ(Brightest(flat, 2 * diagonal, 2 * diagonal, 2), 0);

    sound.EnableSpatialization(false);
    EXPECT_EQ(Count(Render(), 0, 0, width - 1, height - 1, IsBlack), width * height);
}

TEST_P(SelectionOverlaysTest, SkeletonsShowTheirBonesAndTheirJointsNamesAndAxes)
{
    // A hip at the object, and a knee 3 above it.
    ByteBuilder file = ByteBuilder().Header(3).U32(0, 2);
    file.Begin().U32(1).F32(0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1).U32(GFXSkeleton::kNoParentKey).Str("Hip").End();
    file.Begin().U32(2).F32(0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1).U32(1).Str("Knee").End();
    WriteBytes(home / "Resources/Skeletons/Leg.ske", file.Get());
    const Ref<GFXMesh> mesh = MakeQuad(0.1f, 0.1f);
    mesh->SetSkeleton(Resource::GetFactory().GetResource<GFXSkeleton>("Leg"));
    Object& leg = AddShape(mesh, MakeGlowing(GFXColor::Black()), {-3, -1, 0});
    ASSERT_TRUE(GetInstance(leg).GetSkinningData());
    Select(leg);
    edition.RebuildSelection();
    tools.selectionDimmed = true;

    const auto isMagenta = [](Pixel p) { return p[0] > 200 && p[2] > 200 && p[1] < 50; };
    const auto isRed = [](Pixel p) { return p[0] > 200 && p[1] < 50 && p[2] < 50; };
    const auto isGreen = [](Pixel p) { return p[1] > 200 && p[0] < 50 && p[2] < 50; };
    const auto isWhite = [](Pixel p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };

    // Shown only when its kind of object is.
    edition.SetDisplayFlags(Manager::kShowSkeletons | Manager::kShowJoints);
    const Picture hidden = Render();
    const auto anywhere = [&](const std::function<bool(Pixel)>& test) {
        return Count(hidden, 0, 0, width - 1, height - 1, test);
    };
    EXPECT_EQ(anywhere(isMagenta) + anywhere(isRed) + anywhere(isGreen) + anywhere(isWhite), 0);

    edition.SetDisplayFlags(Manager::kShowSkeletons | Manager::kShowShapes);
    const Picture bones = Render();
    EXPECT_TRUE(IsNear(bones, -3, 0.5f, isMagenta));
    EXPECT_EQ(CountAround(bones, -3, -1, 10, isRed), 0);

    // Each joint's axes, one tenth of its distance to the camera long, and its name over it; the hip has no bone.
    edition.SetDisplayFlags(Manager::kShowJoints | Manager::kShowShapes);
    const Picture joints = Render();
    EXPECT_FALSE(IsNear(joints, -3, 0.5f, isMagenta));
    for (const float y : {-1.0f, 2.0f}) {
        EXPECT_TRUE(IsNear(joints, -2.3f, y, isRed));
        EXPECT_TRUE(IsNear(joints, -3, y + 0.7f, isGreen));
        EXPECT_GT(CountAround(joints, -3, y, 2, isWhite), 0);
    }
}

} // namespace
} // namespace Corvane::Testing
