#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrailInstance.h"
#include "support/KernelFixture.h"

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using Trails = KernelFixture;

TEST_F(Trails, OverwriteTheOldestPointBreakAtAPauseAndExpire)
{
    const Ref<GFXPolygonTrail> trail = MakeRef<GFXPolygonTrail>();
    trail->GetSettings().maxPointCount = 3;
    GFXPolygonTrailInstance instance;
    instance.SetTrail(trail);
    EXPECT_TRUE(instance.IsPaused());
    instance.Start();
    EXPECT_FALSE(instance.RunOneFrame(0.125f));

    const auto moveTo = [&](float x, float elapsed) {
        instance.SetAnchor0({x, 0, 0});
        return instance.RunOneFrame(elapsed);
    };
    for (const float x : {1.0f, 2.0f, 3.0f, 4.0f})
        moveTo(x, 0.125f);
    moveTo(5, 0.0625f); // too soon for a new point, so the newest follows
    ASSERT_EQ(instance.GetPointCount(), 3u);
    EXPECT_EQ(instance.GetFirstPoint(), 1u);
    const auto ring = instance.GetRing();
    EXPECT_EQ(ring[1].anchor0.x, 2.0f);
    EXPECT_EQ(ring[0].anchor0.x, 5.0f);

    instance.Pause();
    EXPECT_TRUE(ring[0].breakAfter);
    EXPECT_TRUE(moveTo(6, 0.75f));
    EXPECT_EQ(instance.GetPointCount(), 1u);
    EXPECT_EQ(ring[0].anchor0.x, 5.0f);
    EXPECT_FALSE(moveTo(7, 0.125f));
}

} // namespace
} // namespace Corvane::Testing
