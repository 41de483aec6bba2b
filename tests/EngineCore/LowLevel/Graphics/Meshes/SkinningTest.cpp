#include "EngineCore/LowLevel/Graphics/Meshes/GFXSkinningData.h"
#include "MeshTesting.h"

#include <zlib.h>

namespace Corvane::Testing {
namespace {

constexpr uint32_t kRoot = 0xFFFFFFFF;
const float kHalfRoot2 = std::sqrt(0.5f);
// Stored rotations turn the opposite way: these take +X to +Y and +X to +Z.
const Quaternion kXToY(0, 0, -kHalfRoot2, kHalfRoot2);
const Quaternion kXToZ(0, kHalfRoot2, 0, kHalfRoot2);

struct StoredJoint {
    uint32_t key;
    uint32_t parentKey;
    Vector3 translation = {};
    Quaternion rotation = {};
    Quaternion orientation = {};
};

ByteBuilder RestPose(const StoredJoint& joint, float scale)
{
    ByteBuilder pose = ByteBuilder().F32(joint.translation.x, joint.translation.y, joint.translation.z);
    for (const Quaternion& q : {joint.rotation, joint.orientation})
        pose.F32(q.x, q.y, q.z, q.w);
    return pose.F32(scale, scale, scale);
}

Bytes SkeletonFile(const std::vector<StoredJoint>& joints, int version = 3, float scale = 1, const char* name = "Bone")
{
    ByteBuilder file = ByteBuilder().Header(uint8_t(version)).U32(0xABCD, joints.size());
    for (const StoredJoint& joint : joints) {
        file.Begin().U32(joint.key).Raw(RestPose(joint, scale)).U32(joint.parentKey);
        if (version >= 3)
            file.Str(name);
        file.End();
    }
    return file;
}

using Skeletons = MeshFixture;

TEST_F(Skeletons, AreOrderedByKeyAndSavedWithUnitScales)
{
    const StoredJoint root{20, kRoot, {0, 5, 0}, kXToZ};
    const StoredJoint child{10, 20, {1, 0, 0}};
    for (const int version : {2, 3}) {
        const auto skeleton = LoadFrom<GFXSkeleton>(SkeletonFile({root, child}, version, 2));
        ASSERT_TRUE(skeleton);
        EXPECT_EQ(skeleton->FindJoint(10), 0);
        EXPECT_THAT(skeleton->GetJointAt(0).modelTranslation, IsNear(Vector3(0, 5, 1)));
        EXPECT_THAT(skeleton->GetJointAt(0).modelRotation, IsNear(kXToZ));
        EXPECT_EQ(Resaved(*skeleton), SkeletonFile({child, root}, 3, 1, version == 3 ? "Bone" : ""));
    }
}

TEST_F(Skeletons, OfTheFirstVersionAreLinkedByName)
{
    ByteBuilder file = ByteBuilder().Header(1).U32(0, 2);
    file.Begin().Str("Hip").Raw(RestPose({0, 0, {0, 1, 0}}, 1)).Str("").End();
    file.Begin().Str("Knee").Raw(RestPose({0, 0, {2, 0, 0}}, 1)).Str("Hip").End();
    const auto skeleton = LoadFrom<GFXSkeleton>(file.Get());
    ASSERT_TRUE(skeleton);

    uint8_t knee = 0;
    ASSERT_TRUE(skeleton->GetJointIndex("Knee", knee));
    EXPECT_EQ(skeleton->GetJointKeyAt(knee), crc32(0, reinterpret_cast<const Bytef*>("Knee"), 4));
    EXPECT_EQ(skeleton->GetJointAt(knee).modelTranslation, Vector3(2, 1, 0));
    EXPECT_FALSE(skeleton->GetJointIndex("Toe", knee));
    ExpectEveryCutToFail<GFXSkeleton>(file);
}

TEST_F(Skeletons, FailWhenCutCyclicOrTooLarge)
{
    ExpectEveryCutToFail<GFXSkeleton>(SkeletonFile({{1, kRoot}, {2, 1}}));
    EXPECT_FALSE(LoadFrom<GFXSkeleton>(SkeletonFile({{1, 1}})));
    EXPECT_FALSE(LoadFrom<GFXSkeleton>(SkeletonFile({{1, 2}, {2, 3}, {3, 2}})));

    std::vector<StoredJoint> chain;
    for (uint32_t key = 1; key <= 255; ++key)
        chain.push_back({key, key - 1});
    EXPECT_TRUE(LoadFrom<GFXSkeleton>(SkeletonFile(chain)));
    chain.push_back({256, 255});
    EXPECT_FALSE(LoadFrom<GFXSkeleton>(SkeletonFile(chain)));
}

class Skinning : public MeshFixture {
protected:
    // An arm along +X, with the keys in such an order that children come before their parents.
    static constexpr uint8_t kHand = 0, kElbow = 1, kShoulder = 2;

    Ref<GFXSkinningData> Make(const std::vector<StoredJoint>& joints)
    {
        auto data = MakeRef<GFXSkinningData>();
        data->SetSkeleton(LoadFrom<GFXSkeleton>(SkeletonFile(joints)));
        return data;
    }
    Vector3 Hand() const { return arm->GetJointAt(kHand).translation; }

    Ref<GFXSkinningData> arm = Make({{3, kRoot, {1, 0, 0}}, {2, 3, {2, 0, 0}}, {1, 2, {3, 0, 0}}});
};

TEST_F(Skinning, LeavesTheBindPoseWhereItIs)
{
    const Quaternion tilt = Quaternion::FromAxisAngle({1, 2, 3}, 0.7f);
    const auto data =
        Make({{3, kRoot, {1, 2, 3}, kXToY, tilt}, {2, 3, {2, 0, 1}, tilt, kXToZ}, {1, 2, {0, 3, 0}, kXToZ, kXToY}});
    for (const uint8_t index : {0, 1, 2, 255}) {
        EXPECT_THAT(data->GetSkinningMatrix(index).m, testing::Pointwise(testing::FloatNear(1e-5f), Matrix44().m))
            << int(index);
    }
    EXPECT_EQ(arm->GetBoundingBox(), (Box{{1, 0, 0}, {6, 0, 0}}));
}

TEST_F(Skinning, MovesVerticesWithAPosedChain)
{
    arm->GetJointAt(kShoulder).pose.localRotation = kXToY;
    arm->GetJointAt(kElbow).pose.localRotation = kXToZ;
    arm->Update();
    // The upper arm points along +Y and the forearm along +Z, where its own +Y has come to point along -X.
    EXPECT_THAT(arm->GetSkinningMatrix(kShoulder).TransformPoint({2, 0, 0}), IsNear(Vector3(1, 1, 0)));
    EXPECT_THAT(arm->GetSkinningMatrix(kElbow).TransformPoint({4, 0.5f, 0}), IsNear(Vector3(0.5f, 2, 1)));
    EXPECT_THAT(arm->GetSkinningMatrix(kHand).TransformPoint({7, 0, 0}), IsNear(Vector3(1, 2, 4)));

    arm->ResetToBindPose();
    EXPECT_EQ(Hand(), Vector3(6, 0, 0));
}

TEST_F(Skinning, AppliesCustomValuesAndOverrides)
{
    // A scale reaches the children's offsets but not the grandchildren's, and a root ignores its custom translation.
    arm->GetJointAt(kShoulder).pose.customScale = {2, 2, 2};
    arm->GetJointAt(kShoulder).customTranslation = {0, 100, 0};
    arm->Update();
    EXPECT_THAT(Hand(), IsNear(Vector3(8, 0, 0)));

    arm->SetJointAbsoluteRotationOverrideAt(kElbow, kXToY, 1);
    arm->GetJointAt(kHand).customTranslation = {1, 0, 0};
    arm->Update();
    EXPECT_THAT(Hand(), IsNear(Vector3(5, 4, 0)));

    arm->SetJointAbsoluteTranslationOverrideAt(kHand, {5, 0, 2}, 0.5f);
    arm->SetUpdateMode(GFXSkinningData::UpdateMode::Read);
    arm->Update();
    EXPECT_THAT(Hand(), IsNear(Vector3(5, 4, 0)));
    arm->Update();
    EXPECT_THAT(Hand(), IsNear(Vector3(5, 2, 1)));
}

TEST_F(Skinning, DrivesClonesByJointKeyAndRefusesCycles)
{
    const auto twin = MakeRef<GFXSkinningData>();
    twin->SetSkeleton(arm->GetSkeleton());
    const auto sleeve = Make({{3, kRoot}, {9, 3, {4, 0, 0}}});
    for (GFXSkinningData* clone : {twin.Get(), twin.Get(), sleeve.Get(), arm.Get()})
        arm->AddCloneModifier(clone);
    sleeve->AddCloneModifier(arm);
    arm->AddCloneModifier(MakeRef<GFXSkinningData>());
    EXPECT_EQ(twin->GetRefCount(), 2u);
    EXPECT_EQ(arm->GetRefCount(), 1u);

    arm->GetJointAt(kShoulder).pose.localRotation = kXToY;
    arm->Update();
    EXPECT_EQ(twin->GetSkinningMatrix(kHand), arm->GetSkinningMatrix(kHand));
    EXPECT_THAT(sleeve->GetJointAt(1).translation, IsNear(Vector3(1, 4, 0)));
}

} // namespace
} // namespace Corvane::Testing
