#include "EngineCore/HighLevel/Animation/AnimController.h"
#include "RenderingFixture.h"
#include "support/AnimationFiles.h"
#include "support/Picture.h"

#include <zlib.h>

namespace Corvane::Testing {
namespace {

uint32_t JointID(std::string_view name)
{
    return crc32(0, reinterpret_cast<const Bytef*>(name.data()), uInt(name.size()));
}

class AnimatedSkinTest : public RenderingOnBothDrivers {
protected:
    // A strip from y = -3 to y = 3. Its lower half hangs on the shoulder at (0, -3, 0), its top on the elbow at the
    // origin.
    Object& AddArm()
    {
        ByteBuilder skeleton = ByteBuilder().Header(3).U32(0, 2);
        const auto joint = [&](const char* name, float y, uint32_t parent) {
            skeleton.Begin().U32(JointID(name)).F32(0, y, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1).U32(parent).Str(name);
            skeleton.End();
        };
        joint("Shoulder", -3, GFXSkeleton::kNoParentKey);
        joint("Elbow", 3, JointID("Shoulder"));
        WriteBytes(home.Path() / "Resources/Skeletons/Arm.ske", skeleton.Get());

        const Ref<GFXVertexBuffer> vertices = GFXVertexBuffer::Create(GFXVertexFormat::PNTW, BufferUsage::Static, 6);
        vertices->Lock(LockMode::Write);
        for (uint32_t i = 0; i < 6; ++i) {
            vertices->SetPosition(i, i % 2 ? 0.5f : -0.5f, 3.0f * (int(i / 2) - 1), 0);
            vertices->SetNormal(i, Vector3::UnitZ());
            vertices->SetWeights(i, {255, 0, 0, 0});
            vertices->SetJointIndices(i, {uint8_t(i < 4 ? 0 : 1), 0, 0, 0});
        }
        vertices->Unlock();

        const Ref<GFXMesh> mesh = Make<GFXMesh>();
        GFXMeshSubset& subset = *mesh->AddSubset();
        subset.SetVB(vertices);
        subset.SetIB(MakeIndices({0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5}));
        subset.AddJoint(JointID("Shoulder"));
        subset.AddJoint(JointID("Elbow"));
        mesh->SetSkeleton(Resource::GetFactory().GetResource<GFXSkeleton>("Arm"));
        mesh->UpdateBoundingVolumes();
        return AddShape(mesh, MakeGlowing(kRed));
    }
};

TEST_P(AnimatedSkinTest, AClipBendsASkinnedArmAtItsElbow)
{
    // A quarter turn of the elbow that takes +Y to -X, reached at key frame 60.
    const std::string half = std::to_string(std::sqrt(0.5));
    WriteAnimationFile(home.Path() / "Resources/AnimClips/Bend.ani",
                       R"({"kind": "clip", "version": 4, "channels": [{"name": "Elbow", "tracks": [
                           {"type": 2, "curve": 2, "keys": [[0, [0, 0, 0, 1]], [60, [0, 0, -)" +
                           half + ", " + half + "]]]}]}]}");
    WriteAnimationFile(home.Path() / "Resources/AnimBanks/Arm.anb",
                       R"({"kind": "bank", "version": 2, "clips": [[0, "Bend"]]})");

    Object& arm = AddArm();
    const Picture straight = Render();
    EXPECT_THAT(At(straight, 0, 2), IsColor(255, 0, 0));
    EXPECT_THAT(At(straight, -2, 0), IsColor(0, 0, 0));

    ASSERT_TRUE(arm.CreateAnimController());
    AnimController& controller = *arm.GetController<AnimController>();
    controller.SetAnimBank(Resource::GetFactory().GetResource<AnimBank>("Arm"));
    controller.SetPlaybackCursor(0, 60);
    scene->RunOneFrame(0);

    const Picture bent = Render();
    EXPECT_THAT(At(bent, 0, -2), IsColor(255, 0, 0));
    EXPECT_THAT(At(bent, -2, 0), IsColor(255, 0, 0));
    EXPECT_THAT(At(bent, 0, 2), IsColor(0, 0, 0));
    EXPECT_THAT(At(bent, 2, 0), IsColor(0, 0, 0));
}

CORVANE_TEST_ON_BOTH_DRIVERS(AnimatedSkinTest);

} // namespace
} // namespace Corvane::Testing
