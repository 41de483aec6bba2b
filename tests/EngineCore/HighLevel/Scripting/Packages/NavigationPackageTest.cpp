#include "SceneScriptFixture.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "support/MathMatchers.h"

namespace Corvane::Testing {
namespace {

// A floor of 7 by 7 nodes, numbered 7 x + z, and far from it an island with the nodes 49 and 50.
// The walker stands on the node at 0, 0, 0.
class NavigationPackageTest : public SceneScriptFixture {
protected:
    NavigationPackageTest()
    {
        // Of an old version, whose links the loader works out.
        ByteBuilder grid = ByteBuilder().U8(3).F32(1).U32(51);
        const auto addNode = [&](int x, int z) { grid.U16(0).F32(x, 0, z).U32(-1, -1, -1, -1); };
        for (int i = 0; i < 49; ++i)
            addNode(i / 7, i % 7);
        addNode(20, 0);
        addNode(20, 1);
        grid.U32(0).Save(home / "grid");

        File file;
        EXPECT_TRUE(file.OpenForLoad(home / "grid") && scene->GetNavigationManager().Load(file));
        EXPECT_EQ(OnWalker("show(navigation.getNode(o), navigation.setNearestNode(o, o), navigation.getNode(o))"),
                  "nil,true,0");
    }

    std::string OnWalker(const std::string& code) { return Run("local o = get('walker') " + code); }

    Object& walker = AddTagged("walker");
};

TEST_F(NavigationPackageTest, AWalkerReachesItsTargetAroundDisabledNodes)
{
    // A wall along x = 3, open at z = 6 only.
    EXPECT_EQ(OnWalker("navigation.enableNodesInBox(S, 3, 1, 6, 3, -1, 0, false) navigation.enableNode(S, 27, true)"
                       "show(navigation.isNodeEnabled(S, 26), navigation.isNodeEnabled(S, 27))"
                       "local goal = new() object.setTranslation(goal, 6.2, 0, 0.1, G)"
                       "navigation.setHeightOffset(o, 0.5) navigation.setAcceleration(o, 100)"
                       "navigation.setSpeedLimit(o, 2)"
                       "show(navigation.setNearestTargetNode(o, goal), navigation.getTargetNode(o))"),
              "false,true true,42");
    Step(4);
    EXPECT_EQ(
        OnWalker("local count = navigation.getPathNodeCount(o)"
                 "show(navigation.getSpeed(o), navigation.getPathNodeAt(o, 0), navigation.getPathNodeAt(o, count))"),
        "2,42,nil");

    for (int frame = 0; frame < 200; ++frame) {
        Step();
        const Vector3 position = walker.GetTransform().GetTranslation(Space::Global);
        EXPECT_FALSE(std::abs(position.x - 3) < 0.4f && position.z < 5.4f) << "in the wall at frame " << frame;
    }
    // It stops up to one step short.
    EXPECT_THAT(walker.GetTransform().GetTranslation(Space::Global), IsNear(Vector3(6, 0.5f, 0), 2 * kFrameTime));
    EXPECT_EQ(OnWalker("show(navigation.getNode(o), navigation.getSpeed(o))"), "42,0");
}

TEST_F(NavigationPackageTest, AnUnknownNodeKeepsTheTargetAndAnUnreachableOneDropsIt)
{
    EXPECT_EQ(OnWalker("for _, node in ipairs({1e10, 8, 51, 49}) do "
                       "    show(navigation.setTargetNode(o, node), navigation.getTargetNode(o)) end "
                       "show(navigation.setRandomTargetNode(o), navigation.getTargetNode(o) < 49)"),
              "false,nil true,8 false,8 false,nil true,true");
    EXPECT_EQ(OnWalker("navigation.enableNode(S, 51, false) show(navigation.getNodeTranslation(S, 9))"
                       "show(navigation.getNodeTranslation(S, 51))"
                       "show(navigation.isNodeOnBorder(S, nil), navigation.isNodeOnBorder(S, 8),"
                       "     navigation.isNodeEnabled(S, 51), navigation.getPathMaxLength(new()) > 3.4e38)"),
              "1,0,2 nil,nil,nil true,false,false,true");
}

} // namespace
} // namespace Corvane::Testing
