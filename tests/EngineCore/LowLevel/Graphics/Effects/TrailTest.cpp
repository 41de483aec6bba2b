#include "EngineCore/LowLevel/Core/Math/Transform.h"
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

TEST_F(Trails, RecordTheWorldPlacesOfTheirAnchorsAndVanishWhenStopped)
{
    const Ref<GFXPolygonTrail> trail = MakeRef<GFXPolygonTrail>();
    trail->GetSettings().flags.Set(TrailFlag::AutoStart, true);
    Transform transform;
    transform.SetTranslation({10, 0, 0}, Space::Global);
    GFXPolygonTrailInstance instance;
    instance.SetTransform(&transform);
    instance.SetTrail(trail);
    EXPECT_FALSE(instance.IsPaused());

    // Without points the box spans the anchors, (0, 0, 0) and (0, 0, -1) by default.
    EXPECT_FALSE(instance.RunOneFrame(0.125f));
    EXPECT_EQ(instance.GetBoundingBox(), (Box{{10, 0, -1}, {10, 0, 0}}));
    EXPECT_TRUE(instance.RunOneFrame(0.125f));
    transform.SetTranslation({20, 0, 0}, Space::Global);
    EXPECT_TRUE(instance.RunOneFrame(0.125f));
    ASSERT_EQ(instance.GetPointCount(), 2u);
    EXPECT_EQ(instance.GetRing()[0].anchor1, Vector3(10, 0, -1));
    EXPECT_EQ(instance.GetRing()[1].anchor0, Vector3(20, 0, 0));
    EXPECT_EQ(instance.GetBoundingBox(), (Box{{10, 0, -1}, {20, 0, 0}}));

    instance.Stop();
    EXPECT_EQ(instance.GetPointCount(), 0u);
    EXPECT_FALSE(instance.RunOneFrame(0.125f));
    EXPECT_FALSE(instance.RunOneFrame(0.125f));
    instance.Start();
    EXPECT_TRUE(instance.RunOneFrame(0.125f));
}

} // namespace
} // namespace Corvane::Testing
