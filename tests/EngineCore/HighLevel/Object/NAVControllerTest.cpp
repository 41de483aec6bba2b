#include "EngineCore/HighLevel/Object/NAVController.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "support/KernelFixture.h"
#include "support/MathMatchers.h"
#include "support/SceneTesting.h"

namespace Corvane::Testing {
namespace {

Ref<Object> MakeWalker(Scene& scene)
{
    Ref<Object> object = MakeObject();
    EXPECT_TRUE(scene.AddObject(*object) && object->CreateNAVController());
    return object;
}

class NAVControllerTest : public KernelFixture {
protected:
    // Four nodes in a row along +X, one apart, with the walker on the first.
    NAVControllerTest()
    {
        ByteBuilder section = ByteBuilder().U8(3).F32(1).U32(4);
        for (int x = 0; x < 4; ++x)
            section.U16(0).F32(x, 0, 0).U32(0, 0, 0, 0);
        File file;
        EXPECT_TRUE(file.OpenBytes(section.U32(0).Get()) && grid.Load(file));
        walker.SetCurrentNode(0);
    }

    Vector3 GetPosition() const { return object->GetTransform().GetTranslation(Space::Global); }

    const Ref<Scene> scene = GetScene();
    SceneNavigationManager& grid = scene->GetNavigationManager();
    const Ref<Object> object = MakeWalker(*scene);
    NAVController& walker = *object->GetController<NAVController>();
};

TEST_F(NAVControllerTest, OneLongFramePassesSeveralNodesAndTheLastStepIsNotTaken)
{
    ASSERT_TRUE(walker.SetTargetNode(3));
    walker.SetAcceleration(5);
    // At speed 2.5 the frame covers 2.5 units: past nodes 1 and 2, and half way to 3. Without a node after 3 the
    // curve's last control point is 3 again: x = CatmullRom(1, 2, 3, 3, 0.5) = 2.5625.
    walker.Update(1);
    EXPECT_EQ(walker.GetSpeed(), 2.5f);
    EXPECT_EQ(walker.GetCurrentNode(), 2u);
    EXPECT_EQ(walker.GetNextNode(), 3u);
    EXPECT_THAT(GetPosition(), IsNear(Vector3(2.5625f, 0, 0)));
    EXPECT_FLOAT_EQ(walker.GetTargetDistance(), 0.4375f);
    EXPECT_THAT(walker.GetVelocity(), IsNear(Vector3(2.5f, 0, 0)));
    const auto inUse = [&](uint32_t node) { return grid.GetNodes()[node].IsInUse(); };
    EXPECT_TRUE(!inUse(0) && !inUse(1) && inUse(2) && inUse(3));

    // The step that would pass the last node ends the walk where the object stands.
    walker.Update(1);
    EXPECT_EQ(walker.GetCurrentNode(), 3u);
    EXPECT_THAT(GetPosition(), IsNear(Vector3(2.5625f, 0, 0)));
    walker.Update(1);
    EXPECT_EQ(walker.GetTargetNode(), NAVController::kNone);
    EXPECT_EQ(walker.GetSpeed(), 0);

    walker.Reinit();
    EXPECT_EQ(walker.GetCurrentNode(), NAVController::kNone);
    EXPECT_EQ(std::ranges::count_if(grid.GetNodes(), &SceneNavigationManager::Node::IsInUse), 0);
}

TEST_F(NAVControllerTest, TinyStepsAndASpeedLimitOfZeroGoNowhere)
{
    ASSERT_TRUE(walker.SetTargetNode(2));
    walker.Update(1e-6f);
    EXPECT_EQ(walker.GetTargetDistance(), 0);
    EXPECT_TRUE(walker.GetPath().empty());

    walker.SetSpeedLimit(-3);
    walker.Update(1);
    EXPECT_EQ(walker.GetSpeed(), 0);
    EXPECT_THAT(GetPosition(), IsNear(Vector3(0, 0, 0)));
    EXPECT_EQ(walker.GetTargetDistance(), 2);

    walker.SetHeightOffset(0.5f);
    EXPECT_THAT(GetPosition(), IsNear(Vector3(0, 0.5f, 0)));
    walker.SetPathMaxLength(7);
    walker.SetAcceleration(4);
    const Ref<Object> copy = kernel.GetObjectFactory()->CreateObjectCopy(object);
    const auto& twin = *copy->GetController<NAVController>();
    EXPECT_EQ(twin.GetSpeedLimit(), 0);
    EXPECT_EQ(twin.GetAcceleration(), 4);
    EXPECT_EQ(twin.GetPathMaxLength(), 7);
    EXPECT_EQ(twin.GetHeightOffset(), 0.5f);

    walker.Reinit();
    EXPECT_EQ(walker.GetSpeedLimit(), 10);
    EXPECT_EQ(walker.GetAcceleration(), 1);
    EXPECT_EQ(walker.GetPathMaxLength(), std::numeric_limits<float>::max());
    EXPECT_EQ(walker.GetHeightOffset(), 0.5f);
}

} // namespace
} // namespace Corvane::Testing
