#include "EngineCore/LowLevel/Core/Math/Transform.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemInstance.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemUpdater.h"
#include "EngineCore/LowLevel/Graphics/Effects/MarchingCubes.h"
#include "EngineCore/LowLevel/Graphics/Effects/ParticleObstacles.h"
#include "support/KernelFixture.h"
#include "support/MathMatchers.h"

#include <ctime>
#include <deque>
#include <limits>
#include <map>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

// Ten particles at once, straight down -Z at 8 units a second, for two seconds.
Ref<GFXParticleSystem> MakeJet(bool threaded)
{
    Ref<GFXParticleSystem> system = MakeRef<GFXParticleSystem>();
    ParticleSettings& s = system->GetSettings();
    s.flags.Set(ParticleFlag::StepOnMainThread, !threaded);
    s.emitterType = EmitterType::Cone;
    s.maxParticleCount = 10;
    s.initialParticleRatio = s.initialSpeed = 255;
    s.emissionRate = 0;
    s.lifeTime = 16;
    s.initialSpeedRandomness = s.lifeTimeRandomness = s.gravityRandomness = s.sizeRandomness = 0;
    return system;
}

class Particles : public KernelFixture {
protected:
    explicit Particles(bool threaded = false) : system(MakeJet(threaded))
    {
        Math::SetRandomSeed(7);
        emitter.SetParticleSystem(system);
    }

    void Run(int frames, const ParticleObstacles* obstacles = nullptr)
    {
        while (frames-- > 0)
            emitter.RunOneFrame(0.125f, obstacles);
    }
    const GFXParticle& First() const { return emitter.GetParticles()[0]; }

    Ref<GFXParticleSystem> system;
    ParticleSettings& settings = system->GetSettings();
    GFXParticleSystemInstance emitter;
};

TEST_F(Particles, FlyBallisticallyFadeAndDie)
{
    settings.gravity = 64;
    settings.colorPhase1End = 255;
    emitter.GetSettings().translation = {1, 2, 3};
    Run(1 + 8);
    ASSERT_EQ(emitter.GetParticleCount(), 10u);
    // The position moves before the velocity does: the drop is g h^2 n (n - 1) / 2.
    EXPECT_THAT(First().position, IsNear(Vector3(1, 2 - 2.0f / 64 * 28, -5), 0.01f));
    EXPECT_THAT(First().velocity, IsNear(Vector3(0, -2, -8), 0.01f));
    EXPECT_NEAR(First().size, 0.55f, 1e-4f);

    Run(8);
    EXPECT_EQ(emitter.GetParticleCount(), 10u);
    EXPECT_FALSE(emitter.RunOneFrame(0.125f, nullptr));
}

TEST_F(Particles, AreBornAtTheirRateUntilPausedOrStopped)
{
    settings.maxParticleCount = 100;
    settings.initialParticleRatio = 3;
    settings.emissionRate = 51; // 20 a second, each from the time of earlier steps
    Run(1 + 8);
    EXPECT_EQ(emitter.GetParticleCount(), 1u + 17);
    emitter.Pause();
    Run(4);
    EXPECT_EQ(emitter.GetParticleCount(), 18u);

    emitter.Stop();
    EXPECT_EQ(emitter.GetParticleCount(), 0u);
    emitter.Start();
    Run(1);
    EXPECT_EQ(emitter.GetParticleCount(), 1u) << "a restart within one frame bursts";
}

TEST_F(Particles, SlideOnTheGroundOrDieThere)
{
    struct Floor final : ParticleObstacles {
        std::optional<Vector3> CastRay(const Vector3&, const Vector3&, float) const override { return {}; }
        std::optional<Ground> FindGround(float, float) const override { return Ground{-0.1f, Vector3::UnitY()}; }
    } floor;
    settings.gravity = 127;
    settings.flags.Set(ParticleFlag::CollideWithTerrain, true);
    Run(1 + 8, &floor);
    ASSERT_EQ(emitter.GetParticleCount(), 10u);
    EXPECT_THAT(First().position, IsNear(Vector3(0, -0.1f, -8), 0.01f));

    settings.flags.Set(ParticleFlag::DieOnCollision, true);
    Run(2, &floor);
    EXPECT_EQ(emitter.GetParticleCount(), 0u);
}

// Each shape in the emitter's frame, turned a quarter about Y, which takes -Z to -X. The sines are approximations.
TEST_F(Particles, AreBornOnTheirShapeAndTurnedWithTheEmitter)
{
    struct Case {
        EmitterType type;
        float a, b;
        Vector3 origin;
    };
    const Case cases[] = {
        {EmitterType::Point, 0, 0, {1, 2, 3}},   {EmitterType::Cone, 0.4f, 0, {1, 2, 3}},
        {EmitterType::Disc, 0.5f, 2, {1, 2, 3}}, {EmitterType::Ring, -0.5f, 2, {1, 2, 3}},
        {EmitterType::Sphere, -1, 2, {0, 0, 0}}, // its velocity would also take the origin along
        {EmitterType(5), 1, 2, {1, 2, 3}},       // unknown, and so a point
    };
    const auto unturn = [](const Vector3& v) { return Vector3(-v.z, v.y, v.x); };
    settings.maxParticleCount = 64;
    emitter.GetSettings().rotation = Quaternion::FromAxisAngle(Vector3::UnitY(), Math::kHalfPi);
    Run(1);
    for (const auto& [type, a, b, origin] : cases) {
        SCOPED_TRACE(int(type));
        settings.emitterType = type;
        settings.emitterParamA = a;
        settings.emitterParamB = b;
        emitter.GetSettings().translation = origin;
        emitter.Reset();
        ASSERT_EQ(emitter.GetParticleCount(), 64u);

        float widest = 0;
        for (const GFXParticle& particle : emitter.GetParticles()) {
            const Vector3 offset = unturn(particle.position - origin);
            const Vector3 heading = unturn(particle.velocity) / 8.0f;
            ASSERT_NEAR(particle.velocity.Length(), 8.0f, 1e-4f);
            switch (type) {
            case EmitterType::Cone:
                ASSERT_THAT(offset, IsNear(Vector3::Zero()));
                ASSERT_GE(-heading.z, std::cos(a) - 0.005f);
                widest = std::max(widest, std::acos(std::min(-heading.z, 1.0f)));
                break;
            case EmitterType::Disc:
            case EmitterType::Ring:
                ASSERT_NEAR(offset.z, 0, 1e-4f);
                ASSERT_LE(offset.Length(), b + 0.01f);
                if (type == EmitterType::Ring) {
                    ASSERT_NEAR(offset.Length(), b, 0.01f);
                }
                ASSERT_NEAR(heading.z, -std::cos(a), 0.005f);
                // Leaning outwards, or inwards for a negative tilt.
                ASSERT_NEAR(heading.x * offset.y - heading.y * offset.x, 0, 0.01f);
                ASSERT_GE((heading.x * offset.x + heading.y * offset.y) * a, 0);
                widest = std::max(widest, offset.Length());
                break;
            case EmitterType::Sphere:
                ASSERT_NEAR(offset.Length(), b, 0.01f);
                ASSERT_THAT(heading, IsNear(-offset.Normalized(), 0.005f));
                break;
            default:
                ASSERT_THAT(offset, IsNear(Vector3::Zero()));
                widest = std::max(widest, heading.z); // any way, backwards too
                break;
            }
        }
        if (type == EmitterType::Cone) {
            EXPECT_GT(widest, 0.3f);
        }
        if (type == EmitterType::Disc) {
            EXPECT_GT(widest, 1.5f);
        }
        if (type > EmitterType::Sphere) {
            EXPECT_GT(widest, 0.5f);
        }
    }
}

TEST_F(Particles, SpinAndFeelTheirDragGrowWithAge)
{
    settings.rotationSpeed = 255;
    settings.rotationSpeedRandomness = 0;
    settings.lifeTime = 255;
    settings.drag = 127;
    emitter.RunOneFrame(0, nullptr);
    std::vector<GFXParticle> born(emitter.GetParticles().begin(), emitter.GetParticles().end());

    // A drag of 127 takes 16 times the step's time, times the share of the life that is gone: 0.5 * 0.25 / 255 here.
    emitter.RunOneFrame(1.0f / 32, nullptr);
    const float kept = 1 - 0.5f * 0.25f / 255;
    for (size_t i = 0; i < born.size(); ++i) {
        const GFXParticle& particle = emitter.GetParticles()[i];
        ASSERT_EQ(std::abs(born[i].rotationSpeed), 127);
        EXPECT_THAT(particle.velocity, IsNear(born[i].velocity * kept));
        EXPECT_THAT(particle.position, IsNear(born[i].position + born[i].velocity / 32));
        // A full speed is one turn of 65535 a second.
        const int step = born[i].rotationSpeed > 0 ? 2047 : 65535 - 2047;
        EXPECT_EQ(particle.angle, (born[i].angle + step) % 65535);
    }
}

// A life of 0, or a last phase that has no length, ends on the last key rather than dividing 0 by 0.
TEST_F(Particles, TakeTheLastKeyAtTheEndOfAPhaseWithoutLength)
{
    settings.colors = {GFXColor(0x10101010), GFXColor(0x20202020), GFXColor(0x30303030), GFXColor(0x40404040)};
    settings.sizes = {1, 2, 3, 4};
    settings.colorPhase1End = settings.colorPhase2End = 255;
    settings.drag = 100;
    Run(1);
    for (const uint8_t life : {0, 16}) {
        SCOPED_TRACE(int(life));
        settings.lifeTime = life;
        emitter.Reset();
        // The age of the oldest equals its life.
        emitter.RunOneFrame(life / 8.0f, nullptr);
        ASSERT_EQ(emitter.GetParticleCount(), 10u);
        EXPECT_EQ(First().color, settings.colors[3]);
        EXPECT_EQ(First().size, 4.0f);
        EXPECT_TRUE(std::isfinite(First().velocity.z));
    }
}

// A script that has reseeded the random numbers gets those that follow a reset's. A reset draws one for its delay,
// unless it has a system that bursts at once; a paused emitter draws none for a burst.
TEST_F(Particles, ResetDrawsADelayUnlessItsSystemBurstsAtOnce)
{
    const auto drawsOfReset = [](GFXParticleSystemInstance& each) {
        Math::SetRandomSeed(11);
        const float first = Math::Rand01();
        const float second = Math::Rand01();
        Math::SetRandomSeed(11);
        each.Reset();
        const float next = Math::Rand01();
        return next == first ? 0 : next == second ? 1 : -1;
    };
    const struct {
        bool withSystem;
        uint8_t burstRatio;
        bool paused;
        int draws;
    } cases[] = {
        {false, 0, false, 1},
        {true, 255, true, 0},
        {true, 0, true, 1},
        {true, 0, false, 1}, // a burst of none draws nothing more
    };
    for (const auto& [withSystem, burstRatio, paused, draws] : cases) {
        SCOPED_TRACE(testing::Message() << withSystem << " " << int(burstRatio) << " " << paused);
        GFXParticleSystemInstance each;
        settings.initialParticleRatio = burstRatio;
        if (withSystem)
            each.SetParticleSystem(system);
        each.RunOneFrame(0.125f, nullptr);
        if (paused)
            each.Pause();
        EXPECT_EQ(drawsOfReset(each), draws);
    }
}

TEST_F(Particles, BoundTheirFlightAndShrinkTheBoxNoFurtherThanTheyAre)
{
    settings.emitterParamA = 0; // all together
    settings.lifeTime = 255;
    emitter.GetSettings().translation = {1, 2, 3};
    emitter.RunOneFrame(0.125f, nullptr);
    EXPECT_EQ(emitter.GetBoundingBox(), (Box{{1, 2, 3}, {1, 2, 3}}));

    // Growing takes the new extent at once, and shrinking only the frame's share of the way.
    emitter.RunOneFrame(0.125f, nullptr);
    EXPECT_EQ(emitter.GetBoundingBox(), (Box{{1, 2, 2}, {1, 2, 3 - 0.125f}}));

    // A frame longer than a second takes the whole way, and no further.
    emitter.RunOneFrame(2.0f, nullptr);
    EXPECT_EQ(emitter.GetBoundingBox(), (Box{{1, 2, -14}, {1, 2, -14}}));
}

TEST(Isosurface, OfOneParticleIsAClosedSphere)
{
    GFXParticle particle;
    particle.position = {0.02f, 0.01f, 0.03f}; // off the grid, whose points feel nothing of a particle right on them
    particle.size = 0.5f;
    particle.color = GFXColor(0xFFFFFFFF);
    ParticleIsosurface surface;
    surface.Build({&particle, 1}, Box{});
    const auto vertices = surface.GetVertices();
    ASSERT_FALSE(vertices.empty());

    // Neighbouring cells round a shared vertex differently.
    std::vector<Vector3> welded;
    const auto weld = [&](size_t i) {
        const auto same = [&](const Vector3& v) { return v.IsEqualTo(vertices[i].position, 1e-5f); };
        const size_t index = std::ranges::find_if(welded, same) - welded.begin();
        if (index == welded.size())
            welded.push_back(vertices[i].position);
        return index;
    };
    std::map<std::pair<size_t, size_t>, int> edges;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const Vector3 radius = vertices[i].position - particle.position;
        ASSERT_NEAR(radius.Length(), std::sqrt(0.5f / 0.9f), 0.01f);
        ASSERT_THAT(vertices[i].normal, IsNear(radius.Normalized(), 0.02f));
        const size_t from = weld(i), to = weld(i - i % 3 + (i + 1) % 3);
        ++edges[{from, to}];
    }
    for (const auto& [edge, count] : edges)
        ASSERT_TRUE(count == 1 && edges.contains({edge.second, edge.first}));
}

TEST(Isosurface, OfParticlesThatAllHaveNoStrengthIsEmpty)
{
    GFXParticle particle;
    particle.size = 0.0f;
    particle.color = GFXColor(0xFFFFFFFF);
    ParticleIsosurface surface;
    surface.Build({&particle, 1}, Box{});
    EXPECT_TRUE(surface.GetVertices().empty());
}

GFXParticle MakeSource(const Vector3& position, float size)
{
    GFXParticle particle;
    particle.position = position;
    particle.size = size;
    particle.color = GFXColor(0xFFFFFFFF);
    return particle;
}

// Each vertex has one in the other list within the distance, and the counts agree.
void ExpectSameSurface(std::span<const ParticleIsosurface::Vertex> actual,
                       std::span<const ParticleIsosurface::Vertex> expected, float distance)
{
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(actual.size(), expected.size());

    for (const auto& [from, to] : {std::pair{actual, expected}, std::pair{expected, actual}}) {
        for (const ParticleIsosurface::Vertex& vertex : from) {
            const auto near = [&](const ParticleIsosurface::Vertex& other) {
                return vertex.position.IsEqualTo(other.position, distance) &&
                       vertex.normal.IsEqualTo(other.normal, 0.01f);
            };
            ASSERT_TRUE(std::ranges::any_of(to, near)) << vertex.position.x << " " << vertex.position.y;
        }
    }
}

// Sources in one place add up, so a third of each particle three times over has the field of the particle. Past a
// hundred and twenty-eight, the tripled cloud takes the tree, which must give the surface of the particles one by one.
TEST(Isosurface, ALargeCloudGivesTheSurfaceOfItsParticlesOneByOne)
{
    std::vector<GFXParticle> few, many;
    Box bounds{{-1, -1, -1}, {1, 1, 1}};
    uint32_t seed = 12345;
    const auto next = [&] { return float((seed = seed * 1664525 + 1013904223) >> 8) / float(1 << 24) * 2 - 1; };
    for (int i = 0; i < 64; ++i) {
        few.push_back(MakeSource({next(), next(), next()}, 0.004f + 0.004f * (next() + 1)));
        for (int copy = 0; copy < 3; ++copy)
            many.push_back(MakeSource(few.back().position, few.back().size / 3));
    }
    ParticleIsosurface exact, tree;
    exact.Build(few, bounds);
    tree.Build(many, bounds);
    // A cell is (2 + 20 / 9) / 32 = 0.13 wide: within a hundredth of it.
    ExpectSameSurface(tree.GetVertices(), exact.GetVertices(), 1e-3f);
}

// Particles without a place or a finite strength add nothing, where they made the whole field undefined and, among
// many, kept the tree from dividing the others, so that every grid point summed every particle. So do those too weak
// for a normal float, whose sums the tree could not divide by: 65,535 of them took minutes.
TEST(Isosurface, IgnoresParticlesWithoutAPlaceOrAFiniteOrNormalStrength)
{
    std::vector<GFXParticle> clean, damaged;
    uint32_t seed = 777;
    const auto next = [&] { return float((seed = seed * 1664525 + 1013904223) >> 8) / float(1 << 24) * 2 - 1; };
    for (int i = 0; i < 200; ++i)
        clean.push_back(MakeSource({next(), next(), next()}, 0.002f + 0.002f * (next() + 1)));
    damaged = clean;
    const float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    for (const Vector3& place : {Vector3(nan, 0, 0), Vector3(0, infinity, 0), Vector3(0, 0, -infinity)})
        damaged.insert(damaged.begin() + 50, MakeSource(place, 0.01f));
    damaged.push_back(MakeSource({0.5f, 0.5f, 0.5f}, infinity));
    damaged.push_back(MakeSource({0.5f, 0.5f, 0.5f}, nan));
    for (uint32_t i = damaged.size(); i < 65535; ++i)
        damaged.push_back(MakeSource({next() / 4, next() / 4, next() / 4}, 3e-42f));

    const Box bounds{{-1, -1, -1}, {1, 1, 1}};
    ParticleIsosurface expected, actual;
    const auto timeBuild = [&](ParticleIsosurface& built, std::span<const GFXParticle> particles) {
        const std::clock_t start = std::clock();
        built.Build(particles, bounds);
        return double(std::clock() - start);
    };
    const double cleanTime = timeBuild(expected, clean);
    EXPECT_LT(timeBuild(actual, damaged), 64 * std::max(cleanTime, 1.0));
    ExpectSameSurface(actual.GetVertices(), expected.GetVertices(), 1e-6f);
}

// A shell of particles spread evenly over the unit sphere has the field of a smooth shell of the same strength W:
// W / (2r) ln((r + 1) / |r - 1|) at a distance r from the centre. It is below the level at the centre and far away,
// so its surfaces are two spheres, one each side of the shell.
TEST(Isosurface, AShellOfTheMostParticlesThatAFileCanAskForTakesLittleTimeAndHasItsSurface)
{
    constexpr uint32_t kCount = 65535;
    constexpr double kStrength = 0.85;
    const auto field = [](double r) { return kStrength / (2 * r) * std::log((r + 1) / std::abs(r - 1)); };
    const auto solve = [&](double low, double high) { // field(r) = 0.9, the field rising from low to high
        for (int i = 0; i < 60; ++i)
            (field((low + high) / 2) < 0.9 ? low : high) = (low + high) / 2;
        return low;
    };
    const double inner = solve(0.01, 0.999), outer = solve(3, 1.001);

    std::vector<GFXParticle> shell;
    const double golden = M_PI * (3 - std::sqrt(5.0));
    for (uint32_t i = 0; i < kCount; ++i) {
        const double y = 1 - 2 * (i + 0.5) / kCount, ring = std::sqrt(1 - y * y);
        shell.push_back(
            MakeSource(Vector3(float(ring * std::cos(golden * i)), float(y), float(ring * std::sin(golden * i))),
                       float(kStrength / kCount)));
    }
    // Summed one by one, 65535 particles would take 512 times as long as 128 do.
    ParticleIsosurface surface, few;
    const auto timeBuild = [](ParticleIsosurface& built, std::span<const GFXParticle> particles) {
        const std::clock_t start = std::clock();
        built.Build(particles, Box{{-1, -1, -1}, {1, 1, 1}});
        return double(std::clock() - start);
    };
    const double fewTime = timeBuild(few, std::span(shell).first(128));
    EXPECT_LT(timeBuild(surface, shell), 64 * std::max(fewTime, 1.0)); // about 8 here

    // Linear steps along the edges of the 0.13 wide cells miss the curve by a little, most where the field is steep.
    uint32_t inside = 0, outside = 0;
    for (const ParticleIsosurface::Vertex& vertex : surface.GetVertices()) {
        const double radius = vertex.position.Length();
        const bool isInner = radius < 1;
        ASSERT_NEAR(radius, isInner ? inner : outer, 0.02) << vertex.position.x << " " << vertex.position.y;
        if (!isInner) { // inside, the pulls of the shell's two sides cancel, as gravity does in a hollow planet
            ASSERT_THAT(vertex.normal, IsNear(vertex.position.Normalized(), 0.05f));
        }
        ++(isInner ? inside : outside);
    }
    EXPECT_GT(inside, 100u);
    EXPECT_GT(outside, 100u);
}

// As a disc emitter gives birth, seen a thirtieth of a second later: a flat cloud twice `radius` wide and 0.13 thick,
// its strengths between `strength` and a tenth of it.
std::vector<GFXParticle> MakeDisc(uint32_t count, float radius, float strength)
{
    uint32_t seed = 4242;
    const auto next = [&] { return double((seed = seed * 1664525 + 1013904223) >> 8) / double(1 << 24); };
    std::vector<GFXParticle> disc;
    for (uint32_t i = 0; i < count; ++i) {
        const double rho = next() * radius, theta = (next() * 2 - 1) * M_PI;
        const Vector3 place(float(rho * std::cos(theta)), float(rho * std::sin(theta)), float(-next() * 0.13));
        disc.push_back(MakeSource(place, strength * float(0.1 + 0.9 * next())));
    }
    return disc;
}

Box BoundsOf(std::span<const GFXParticle> particles)
{
    Box bounds{particles[0].position, particles[0].position};
    for (const GFXParticle& particle : particles)
        bounds.Extend(particle.position);
    return bounds;
}

// Against every particle summed in double at grid points, which begin ten ninths before the box and step by a
// thirty-second of the widened box. The tree leaves out a little of each box's field that it takes as one source.
TEST(Isosurface, HasTheFieldOfItsParticlesSummedOneByOne)
{
    std::vector<GFXParticle> ball;
    uint32_t seed = 99;
    const auto next = [&] { return float((seed = seed * 1664525 + 1013904223) >> 8) / float(1 << 24) * 2 - 1; };
    while (ball.size() < 4096) {
        const Vector3 place(next(), next(), next());
        if (place.SqrLength() <= 1)
            ball.push_back(MakeSource(place * 3, 5e-4f + 4e-4f * next()));
    }
    const std::vector<GFXParticle> clouds[] = {ball, MakeDisc(4096, 10, 0.02f), MakeDisc(100, 10, 0.5f)};
    for (const std::vector<GFXParticle>& cloud : clouds) {
        const Box bounds = BoundsOf(cloud);
        ParticleIsosurface surface;
        surface.Build(cloud, bounds);
        double worst = 0;
        for (uint32_t x = 0; x < ParticleIsosurface::kGridSize; x += 3) {
            for (uint32_t y = 0; y < ParticleIsosurface::kGridSize; y += 3) {
                for (uint32_t z = 0; z < ParticleIsosurface::kGridSize; ++z) {
                    const uint32_t index[3] = {x, y, z};
                    double point[3]; // in float, as the grid has it: near a particle, its rounding shows
                    for (int axis = 0; axis < 3; ++axis) {
                        const float low = bounds.min[axis] - 10.0f / 9, high = bounds.max[axis] + 10.0f / 9;
                        point[axis] = low + (high - low) / 32 * float(index[axis]);
                    }
                    double exact = 0;
                    for (const GFXParticle& particle : cloud) {
                        double d2 = 0;
                        for (int axis = 0; axis < 3; ++axis)
                            d2 += (point[axis] - particle.position[axis]) * (point[axis] - particle.position[axis]);
                        exact += d2 < 1e-6 ? 0 : particle.size / d2;
                    }
                    worst = std::max(worst, std::abs(surface.GetFieldValue(x, y, z) - exact) / exact);
                }
            }
        }
        EXPECT_LT(worst, 5e-4) << cloud.size();
        EXPECT_FALSE(surface.GetVertices().empty()) << cloud.size();
    }
}

// Particles 1e18 apart each raise a field of about 1e-37 at the next grid point, below the smallest normal float, and
// on most processors each step of arithmetic on such a value costs many times an ordinary one: 4,096 of them took four
// times as long as in a disc 20 wide, and 65,535 over eleven seconds.
TEST(Isosurface, OfAWideCloudTakesNoLongerThanOfASoundOne)
{
    const auto timeBuild = [](ParticleIsosurface& built, std::span<const GFXParticle> particles) {
        const std::clock_t start = std::clock();
        built.Build(particles, BoundsOf(particles));
        return double(std::clock() - start);
    };
    const std::vector<GFXParticle> sound = MakeDisc(4096, 10, 0.5f), wide = MakeDisc(4096, 1e18f, 0.5f);
    ParticleIsosurface surface;
    double soundTime = HUGE_VAL, wideTime = HUGE_VAL;
    for (int round = 0; round < 2; ++round) {
        soundTime = std::min(soundTime, timeBuild(surface, sound));
        wideTime = std::min(wideTime, timeBuild(surface, wide));
    }
    EXPECT_LT(wideTime, 2 * soundTime);
    EXPECT_TRUE(surface.GetVertices().empty()) << "its particles' fields end far short of a cell's width";
}

// A particle file whose sizes lie near the smallest normal float: each box of the tree took its particles' places times
// their strengths as 0, so that its centre fell on the origin and none stood for its particles, and each grid point
// summed them all: a step of 40,000 such particles took 80 times as long as of the same cloud with sound strengths.
// Near the largest float, the same products went beyond it, as did the squared radii of boxes wider than 1e19, such as
// those of a burst that has flown far beyond the box of its last frame.
TEST(Isosurface, OfParticlesOfTheWeakestOrStrongestSizesOrFarApartTakesNoLongerThanOfSoundOnes)
{
    std::vector<GFXParticle> ball;
    uint32_t seed = 7;
    const auto next = [&] { return float((seed = seed * 1664525 + 1013904223) >> 8) / float(1 << 24) * 2 - 1; };
    while (ball.size() < 8192) {
        const Vector3 place(next(), next(), next());
        if (place.SqrLength() <= 1)
            ball.push_back(MakeSource(place, 1 + 0.3f * next()));
    }
    const auto changed = [&](float sizeFactor, float placeFactor) {
        std::vector<GFXParticle> cloud = ball;
        for (GFXParticle& particle : cloud) {
            particle.size *= sizeFactor;
            particle.position = (particle.position + Vector3(1.5f, 0, 0)) * placeFactor;
        }
        return cloud;
    };
    const std::vector<GFXParticle> sound = changed(1e-4f, 0.4f), flown = changed(1e-4f, 1e3f);
    const std::pair<std::vector<GFXParticle>, const std::vector<GFXParticle>&> cases[] = {
        {changed(1.2e-38f, 0.4f), sound}, {changed(2e38f, 0.4f), sound}, {changed(1e-4f, 1e35f), flown}};
    const Box bounds = BoundsOf(sound);
    const auto timeBuild = [&](ParticleIsosurface& built, std::span<const GFXParticle> particles) {
        const std::clock_t start = std::clock();
        built.Build(particles, bounds);
        return double(std::clock() - start);
    };
    ParticleIsosurface surface;
    for (const auto& [cloud, soundCloud] : cases) {
        double soundTime = HUGE_VAL, time = HUGE_VAL;
        for (int round = 0; round < 3; ++round) {
            soundTime = std::min(soundTime, timeBuild(surface, soundCloud));
            time = std::min(time, timeBuild(surface, cloud));
        }
        EXPECT_LT(time, 2 * soundTime) << cloud[0].size << " " << cloud[0].position.x; // about 1 here, and 5-19 before
        for (const ParticleIsosurface::Vertex& vertex : surface.GetVertices()) {
            const Vector3& p = vertex.position;
            ASSERT_TRUE(std::isfinite(p.x + p.y + p.z + vertex.normal.x + vertex.normal.y + vertex.normal.z));
        }
    }
}

// A box of the tree that stands for its particles from afar keeps their spread about its centre; in a cloud 1e12 wide
// or more, squared offsets times squared distances went beyond a float, and every value of the field came out infinite
// or undefined, as did the vertices around a single far particle.
TEST(Isosurface, OfACloudFarWiderThanItsParticlesHasAFiniteFieldAndSurface)
{
    std::vector<GFXParticle> line = MakeDisc(1000, 10, 0.5f);
    for (GFXParticle& particle : line)
        particle.position.x *= 1e17f;
    std::vector<GFXParticle> strayed = MakeDisc(1000, 10, 0.5f);
    strayed.push_back(MakeSource({1e18f, 0, 0}, 0.3f));
    const std::vector<GFXParticle> clouds[] = {MakeDisc(1000, 1e12f, 0.5f), MakeDisc(1000, 1e18f, 0.5f), line, strayed};
    for (const std::vector<GFXParticle>& cloud : clouds) {
        ParticleIsosurface surface;
        surface.Build(cloud, BoundsOf(cloud));
        uint32_t broken = 0;
        for (uint32_t x = 0; x < ParticleIsosurface::kGridSize; ++x) {
            for (uint32_t y = 0; y < ParticleIsosurface::kGridSize; ++y) {
                for (uint32_t z = 0; z < ParticleIsosurface::kGridSize; ++z)
                    broken += !(surface.GetFieldValue(x, y, z) >= 0 && std::isfinite(surface.GetFieldValue(x, y, z)));
            }
        }
        for (const ParticleIsosurface::Vertex& vertex : surface.GetVertices()) {
            const Vector3& p = vertex.position;
            broken += !std::isfinite(p.x + p.y + p.z + vertex.normal.x + vertex.normal.y + vertex.normal.z);
        }
        EXPECT_EQ(broken, 0u) << BoundsOf(cloud).max.x;
    }
}

// One particle meets only the simplest cubes. Here each of the 256 stands amid empty space.
TEST(Isosurface, EnclosesTheInsideCornersOfEveryCube)
{
    using namespace MarchingCubes;
    const auto offset = [](unsigned i) { return Vector3(kCorners[i].x, kCorners[i].y, kCorners[i].z); };
    using Place = std::array<float, 3>;
    for (unsigned pattern = 1; pattern < 256; ++pattern) {
        std::map<std::pair<Place, Place>, int> balance;
        float volume = 0;
        for (int cell = 0; cell < 27; ++cell) {
            const Vector3 origin(float(cell % 3 - 1), float(cell / 3 % 3 - 1), float(cell / 9 - 1));
            uint8_t cubeIndex = 0;
            for (unsigned corner = 0; corner < 8; ++corner) {
                for (unsigned inside = 0; inside < 8; ++inside)
                    cubeIndex |= (pattern >> inside & 1 && origin + offset(corner) == offset(inside)) << corner;
            }
            const Triangles& triangles = GetTriangles(cubeIndex);
            const auto vertex = [&](unsigned i) {
                const Edge edge = kEdges[triangles.edges[i]];
                return origin + (offset(edge.from) + offset(edge.to)) * 0.5f;
            };
            for (unsigned i = 0; i < triangles.edgeCount; ++i) {
                const auto from = std::bit_cast<Place>(vertex(i));
                const auto to = std::bit_cast<Place>(vertex(i - i % 3 + (i + 1) % 3));
                ++balance[{from, to}];
                --balance[{to, from}];
                if (i % 3 == 0)
                    volume += vertex(i).DotProduct(vertex(i + 1).CrossProduct(vertex(i + 2)));
            }
        }
        EXPECT_TRUE(std::ranges::all_of(balance, [](const auto& edge) { return edge.second == 0; })) << pattern;
        EXPECT_LT(volume, 0) << pattern; // the triangles face the inside corners
    }
}

class ParticleThreads : public Particles {
protected:
    ParticleThreads() : Particles(true) {}
};

TEST_F(ParticleThreads, DrawOneFrameBehind)
{
    Run(1);
    for (int frame = 0; frame < 4; ++frame) {
        Run(1);
        kernel.GetParticleSystemUpdater()->WaitForEmptyQueue();
        EXPECT_NEAR(First().position.z, -float(frame), 0.01f);
    }
}

// As runs at a fixed frame rate have them: a frame then draws what the step before it made, however busy the machine.
TEST_F(ParticleThreads, StepsThatFinishBeforeTheirFrameGoesOnNeedNoWait)
{
    kernel.GetParticleSystemUpdater()->SetFinishesEachStep(true);
    Run(1);
    for (int frame = 0; frame < 4; ++frame) {
        Run(1);
        EXPECT_NEAR(First().position.z, -float(frame), 0.01f);
    }
    kernel.GetParticleSystemUpdater()->SetFinishesEachStep(false);
}

TEST_F(ParticleThreads, SurviveChangesWhileStepsRun)
{
    // More emitters than the queue holds.
    std::vector<std::unique_ptr<GFXParticleSystemInstance>> emitters(300);
    Transform transform;
    settings.emissionRate = 255;
    for (uint32_t frame = 0; frame < 60; ++frame) {
        for (uint32_t i = 0; i < emitters.size(); ++i) {
            auto& each = emitters[i];
            if (!each) {
                each = std::make_unique<GFXParticleSystemInstance>();
                each->SetTransform(&transform);
                each->SetParticleSystem(system);
            }
            each->RunOneFrame(0.125f, nullptr);
            ASSERT_LE(each->GetParticleCount(), 10u);
            switch ((frame + i) % 17) {
            case 3: each->Stop(); break;
            case 5: each->Start(); break;
            case 8: each->SetParticleSystem(MakeJet(true)); break;
            case 11: each->GetSettings().uniformScale += 1.0f; break;
            case 13: ++settings.drag; break;
            case 16: each.reset(); break;
            }
        }
    }
}

// Isosurface steps are slow, so most are still queued when the updater goes.
TEST(ParticleUpdater, MarksTheStepsThatItDropsAsDone)
{
    ParticleStepInputs inputs;
    inputs.system.flags.Set(ParticleFlag::Isosurface, true);
    inputs.system.maxParticleCount = 64;
    inputs.system.initialParticleRatio = 255;
    inputs.system.sizes[0] = 0.005f; // small enough for a surface inside the grid
    std::deque<ParticleSimulation> simulations(GFXParticleSystemUpdater::kQueueCapacity);
    {
        GFXParticleSystemUpdater updater;
        for (ParticleSimulation& simulation : simulations) {
            ASSERT_TRUE(simulation.Allocate(64));
            simulation.SetInputs(inputs);
            simulation.Restart();
            ASSERT_TRUE(updater.QueueStep(simulation));
        }
        EXPECT_FALSE(updater.QueueStep(simulations.front())) << "the queue is full";
    }
    EXPECT_TRUE(std::ranges::all_of(simulations, [](const ParticleSimulation& simulation) {
        return simulation.GetState() == ParticleSimulation::State::Done;
    }));
    EXPECT_TRUE(simulations.back().GetIsosurface().GetVertices().empty()) << "a dropped step does not run";
}

} // namespace
} // namespace Corvane::Testing
