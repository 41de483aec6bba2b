#include "../Meshes/MeshTesting.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystem.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrail.h"

namespace Corvane::Testing {
namespace {

using EffectFiles = MeshFixture;

ByteBuilder DiscSystem(int version)
{
    ByteBuilder file = ByteBuilder().Header(version).U32(0x1).U8(2);
    if (version >= 3)
        file.F32(0.5, 6, 7);
    // The first colour is stored alpha first, then blue, green and red.
    file.U16(300).U8(1, 2, 3, 4, 5, 6, -7, 8, -9, 10, 11).U8(255, 34, 255, 255).U32(13, 14, 15).F32(1, 2, 3, 4).Str("");
    if (version >= 4)
        file.F32(2.5);
    if (version >= 5)
        file.U8(20, 21, 22);
    if (version >= 6)
        file.U8(23);
    if (version >= 7)
        file.U8(24);
    return file;
}

TEST_F(EffectFiles, HoldParticleSystemsInEveryVersion)
{
    for (int version = 1; version <= 7; ++version) {
        SCOPED_TRACE(version);
        const auto system = LoadFrom<GFXParticleSystem>(DiscSystem(version).Get());
        ASSERT_TRUE(system);
        const ParticleSettings& s = system->GetSettings();
        EXPECT_EQ(s.flags.Has(ParticleFlag::AutoStart), version == 1);
        EXPECT_EQ(s.emitterParamB, version >= 3 ? 6 : 50);
        EXPECT_EQ(std::tuple(s.maxParticleCount, s.emissionRate, s.lifeTime, s.gravity, s.drag, s.colorPhase2End),
                  std::tuple(300, 2, 5, -7, -9, 11));
        EXPECT_EQ(s.colors[0], GFXColor::FromBytes(255, 255, 34, 255));
        EXPECT_EQ(s.sizeFactor, version >= 4 ? 2.5f : 1.0f);
        EXPECT_EQ(s.rotationSpeed, version >= 5 ? 21 : 0);
        EXPECT_EQ(s.renderOrder, version >= 6 ? 23 : 127);
        EXPECT_EQ(s.sizeRandomness, version >= 7 ? 24 : 128);
        if (version == 7) {
            EXPECT_EQ(Resaved(*system), DiscSystem(7).Get());
        }
    }
    ExpectEveryCutToFail<GFXParticleSystem>(DiscSystem(7));
}

TEST_F(EffectFiles, HoldTrails)
{
    const ByteBuilder file =
        ByteBuilder().Header(1).U32(5).U16(9).F32(2).U8(77).F32(0.25).U32(1, 2, 3).F32(0.5).Str("");
    const auto trail = LoadFrom<GFXPolygonTrail>(file.Get());
    ASSERT_TRUE(trail);
    const TrailSettings& s = trail->GetSettings();
    EXPECT_EQ(std::tuple(s.maxPointCount, s.pointLifeTime, s.middleColorPosition, s.pointInterval, s.endWidth),
              std::tuple(9, 2.0f, 77, 0.25f, 0.5f));
    EXPECT_EQ(Resaved(*trail), file.Get());
    ExpectEveryCutToFail<GFXPolygonTrail>(file);
}

} // namespace
} // namespace Corvane::Testing
