#include "EngineCore/HighLevel/Terrain/TerrainHeightMap.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/ByteBuilder.h"
#include "support/KernelFixture.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using testing::ElementsAre;

class TerrainHeightMapTest : public KernelFixture {};

TEST_F(TerrainHeightMapTest, LoadsSavesAndReloadsItsHeights)
{
    const std::string path = home / "Resources/HeightMaps/Hills.hmp";
    const Bytes bytes = ByteBuilder().Header(0).U16(7, 8, 9).U8(4, 5).U32(3).F32(1.5f, -2, 1e6f);
    WriteBytes(path, bytes);
    Ref<TerrainHeightMap> map = Resource::GetFactory().GetResource<TerrainHeightMap>("Hills");
    ASSERT_TRUE(map);
    EXPECT_THAT(map->GetHeights(), ElementsAre(1.5f, -2, 1e6f));
    std::filesystem::remove(path);
    ASSERT_TRUE(map->Save());
    EXPECT_EQ(ReadBytes(path), bytes);

    const Bytes empty = ByteBuilder().Header(0).U16(0, 0, 1).U8(0, 0).U32(0);
    ReplaceFile(path, empty);
    ASSERT_TRUE(map->Reload());
    EXPECT_THAT(map->GetHeights(), ElementsAre());
    ASSERT_TRUE(map->Save());
    EXPECT_EQ(ReadBytes(path), empty);
}

TEST_F(TerrainHeightMapTest, AnotherVersionOrACutFileChangesNothing)
{
    const std::string path = home / "Resources/HeightMaps/Hills.hmp";
    ByteBuilder().Header(0).U16(1, 2, 3).U8(4, 5).U32(1).F32(6).Save(path);
    Ref<TerrainHeightMap> map = Resource::GetFactory().GetResource<TerrainHeightMap>("Hills");
    ASSERT_TRUE(map);
    for (const Bytes& bytes : {Bytes(ByteBuilder().Header(1).U16(1, 2, 3).U8(4, 5).U32(1).F32(7)),
                               Bytes(ByteBuilder().Header(0).U16(1, 2, 3).U8(4, 5).U32(2).F32(7))}) {
        ReplaceFile(path, bytes);
        EXPECT_FALSE(map->Load());
        EXPECT_THAT(map->GetHeights(), ElementsAre(6));
    }
}

} // namespace
} // namespace Corvane::Testing
