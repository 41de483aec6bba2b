#include "DeviceDisguise.h"
#include "RenderingFixture.h"

namespace Corvane::Testing {
namespace {

// Draws nothing, and gives every query the same answer.
struct QueryBackend : GFXBackend {
    bool BeginFrame() override { return true; }
    bool CreateOcclusionQuery(uint32_t& query) override { return (query = ++created) != 0; }
    bool BeginOcclusionQuery(uint32_t) override { return ++begun != 0; }
    bool GetOcclusionQueryResult(uint32_t, uint32_t& samplesPassed) override
    {
        samplesPassed = samples;
        return ready;
    }
    void DrawIndexed(GFXDeviceContext& context, PrimitiveType, uint32_t, const void*, uint32_t) override
    {
        draws += context.states.colorWrite ? 'S' : 'q';
    }

    uint32_t created = 0;
    uint32_t begun = 0;
    uint32_t samples = 0;
    bool ready = true;
    std::string draws; // of shapes and of query boxes
};

class OcclusionTest : public RenderingFixture {
protected:
    OcclusionTest()
    {
        GetInstance(wall).SetRenderFlag(MeshRenderFlag::Occluder, true);
        disguise.capabilities.occlusionQueries = true;
        disguise.backend = &backend;
    }

    std::string Draw()
    {
        backend.draws.clear();
        kernel.Render(true);
        return backend.draws;
    }

    Object& hidden = AddShape(MakeBox({1, 1, 1}), MakeLit(kGreen), {0, 0, -5});
    Object& wall = AddShape(MakeQuad(8, 8), MakeLit(kRed));
    QueryBackend backend;
    DeviceDisguise disguise{device};
};

TEST_F(OcclusionTest, AnObjectGoesAfterTwoHiddenAnswersAndReturnsAfterOneSample)
{
    EXPECT_EQ(Draw(), "SqS");
    EXPECT_EQ(Draw(), "SqS");
    EXPECT_EQ(Draw(), "Sq");
    backend.samples = 1;
    EXPECT_EQ(Draw(), "SqS");
    EXPECT_EQ(backend.created, 1u);
}

TEST_F(OcclusionTest, LateAnswersHoldUpTheNextQueriesButNotTheFrame)
{
    Draw();
    Draw();
    backend.ready = false;
    EXPECT_EQ(Draw(), "SS");
    backend.ready = true;
    EXPECT_EQ(Draw(), "Sq");
}

TEST_F(OcclusionTest, NothingStaysHiddenWithoutAnOccluderInViewOrWhenItIsNeverCulled)
{
    Draw();
    Draw();
    wall.SetFlag(ObjectFlag::Visible, false);
    Draw();
    EXPECT_EQ(Draw(), "S");

    wall.SetFlag(ObjectFlag::Visible);
    hidden.SetFlag(ObjectFlag::NeverCulled);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(Draw(), "SS");
}

} // namespace
} // namespace Corvane::Testing
