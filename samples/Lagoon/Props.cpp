#include "Props.h"

#include "EngineCore/HighLevel/Animation/AnimController.h"
#include "EngineCore/HighLevel/Dynamics/DYNController.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectGroupAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSensorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSfxAttributes.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystem.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrail.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrailInstance.h"
#include "Landscape.h"

#include <cmath>

namespace Corvane::Lagoon {

namespace {

constexpr Vector3 kWhite = {0.97f, 0.95f, 0.90f};
constexpr Vector3 kRed = {0.82f, 0.16f, 0.12f};
constexpr Vector3 kWood = {0.45f, 0.30f, 0.18f};

// In a material, half intensity is full brightness.
Ref<GFXMaterial> MakeLit(Workshop& workshop, std::string_view name, const Vector3& color, GFXTexture* map = nullptr)
{
    return workshop.Make<GFXMaterial>(name, [&](GFXMaterial& material) {
        material.SetDiffuseColor(ToColor(color * 0.5f));
        material.SetAmbientColor(ToColor(color * 0.5f));
        material.SetBaseMap(map);
        material.SetTwoSided(true);
        material.Set(MaterialFlag::DynamicLighting, true);
        material.SetCastsDynamicShadows(true);
    });
}

Ref<GFXMaterial> MakePainted(Workshop& workshop, std::string_view name, uint32_t side, const Painter& paint)
{
    return MakeLit(workshop, name, Vector3::One(), workshop.MakeTexture(name, side, paint));
}

Painter Stripes(float count, const Vector3& first, const Vector3& second)
{
    return
        [=](float, float v) { return ToColor(Mix(first, second, Ramp(-0.1f, 0.1f, std::sin(v * count * kTurn / 2)))); };
}

// A band around the Y axis, between two rings that are given by radius and height.
Patch Band(Vector2 low, Vector2 high)
{
    const auto point = [=](float u, float v) {
        const float radius = std::lerp(low.x, high.x, v);
        return Vector3(radius * std::sin(u * kTurn), std::lerp(low.y, high.y, v), radius * std::cos(u * kTurn));
    };
    return {point, 20, 1};
}

Vector3 OnSphere(float u, float v)
{
    const float radius = std::sin(v * kTurn / 2);
    return {radius * std::sin(u * kTurn), -std::cos(v * kTurn / 2), radius * std::cos(u * kTurn)};
}

ObjectSfxAttributes& AddSfx(Object& object)
{
    object.CreateAttributes(ObjectType::Sfx);
    return *object.GetAttributes<ObjectSfxAttributes>();
}

void AddSensor(Object& object, float radius)
{
    object.CreateAttributes(ObjectType::Sensor);
    auto& sensors = *object.GetAttributes<ObjectSensorAttributes>();
    if (uint32_t index; sensors.AddSensor(index))
        sensors.SetSensorSphereAt(index, {{}, radius});
}

void AddParticles(Workshop& workshop, Object& object, std::string_view name, const ParticleSettings& settings)
{
    const Ref<GFXTexture> puff = workshop.MakeTexture("Puff", 32, [](float u, float v) {
        return ToColor(Vector3::One(), 1 - Ramp(0, 0.5f, std::hypot(u - 0.5f, v - 0.5f)));
    });
    AddSfx(object).AddParticleSystem(workshop.Make<GFXParticleSystem>(name, [&](GFXParticleSystem& system) {
        system.GetSettings() = settings;
        system.SetTexture(puff);
    }));
}

// Between two points to the left and right of the object's origin.
void AddTrail(Workshop& workshop, Object& object, std::string_view name, const Vector3& anchor,
              const TrailSettings& settings, GFXTexture* texture = nullptr)
{
    GFXPolygonTrailInstance& trail =
        *AddSfx(object).AddTrail(workshop.Make<GFXPolygonTrail>(name, [&](GFXPolygonTrail& made) {
            made.GetSettings() = settings;
            made.SetTexture(texture);
        }));
    trail.SetAnchor0(anchor);
    trail.SetAnchor1({-anchor.x, anchor.y, anchor.z});
}

} // namespace

Ref<Object> MakeLighthouse(Workshop& workshop)
{
    const Ref<GFXMaterial> tower = MakePainted(workshop, "Tower", 64, Stripes(5, kRed, kWhite));
    const Ref<GFXMaterial> iron = MakeLit(workshop, "Iron", {0.20f, 0.24f, 0.28f});
    const Ref<GFXMaterial> lamp = workshop.Make<GFXMaterial>("Lamp", [](GFXMaterial& material) {
        material.SetEmissiveColor(GFXColor(0x807040FF));
        material.SetCastsDynamicShadows(true);
    });
    const Ref<GFXMesh> mesh = workshop.MakeMesh("Lighthouse", {
                                                                  Band({1.45f, -0.5f}, {0.85f, 7.0f}),
                                                                  Band({0.85f, 6.7f}, {1.35f, 7.2f}),
                                                                  Band({1.35f, 7.2f}, {0.0f, 7.3f}),
                                                                  Band({0.62f, 7.2f}, {0.62f, 8.3f}),
                                                                  Band({0.95f, 8.3f}, {0.0f, 9.3f}),
                                                              });
    return workshop.MakeShape(*mesh, {tower, iron, iron, lamp, iron});
}

Ref<Object> MakePalm(Workshop& workshop)
{
    constexpr Vector3 kCrown = {1.1f, 4.2f, 0};
    const auto trunk = [=](float u, float v) {
        const float radius = 0.22f - 0.1f * v;
        return Vector3(kCrown.x * v * v + radius * std::sin(u * kTurn), (kCrown.y + 0.3f) * v - 0.3f,
                       radius * std::cos(u * kTurn));
    };
    const auto frond = [=](float u, float v) {
        const float side = (0.5f - u) * std::sin(v * kTurn / 2);
        return Vector3(0.9f * side, 1.7f * v - 2.3f * v * v - 0.5f * std::fabs(side), 2.3f * v);
    };

    const Ref<GFXMaterial> bark = MakePainted(workshop, "Bark", 64, Stripes(22, kWood, kWood * 1.35f));
    Ref<Object> palm = workshop.MakeShape(*workshop.MakeMesh("Trunk", {{trunk, 8, 8}}), {bark});
    palm->CreateAttributes(ObjectType::Group);

    const Ref<GFXMesh> mesh = workshop.MakeMesh("Frond", {{frond, 2, 8}});
    const Ref<GFXMaterial> leaf = MakeLit(workshop, "Leaf", {0.22f, 0.55f, 0.20f});
    constexpr int kFrondCount = 8;
    for (int i = 0; i < kFrondCount; ++i) {
        const Ref<Object> child = workshop.MakeShape(*mesh, {leaf}, kCrown);
        const float angle = i * kTurn / kFrondCount;
        child->GetTransform().LookAt(kCrown + Vector3(std::sin(angle), i % 2 ? -0.4f : 0.05f, std::cos(angle)),
                                     Vector3::UnitY(), 1, Space::Global);
        palm->GetAttributes<ObjectGroupAttributes>()->AddChild(*child, true);
    }
    return palm;
}

Ref<Object> MakeCoconut(Workshop& workshop)
{
    constexpr float kRadius = 0.2f;
    const auto husk = [=](float u, float v) { return OnSphere(u, v) * kRadius; };
    Ref<Object> coconut = workshop.MakeShape(*workshop.MakeMesh("Coconut", {{husk, 10, 6}}),
                                             {MakeLit(workshop, "Husk", {0.35f, 0.22f, 0.10f})});
    coconut->CreateDYNController();
    DYNController& body = *coconut->GetController<DYNController>();
    body.CreateSphereBody(kRadius);
    body.SetMass(1.5f);
    body.SetBounce(0.3f);
    body.SetBounceThreshold(0.5f);
    // A husk hardly rolls, and settles once it creeps.
    body.SetAngularDamping(Vector3::One() * 30.0f);
    body.SetAutoIdleLinearThreshold(0.05f);
    body.SetAutoIdleAngularThreshold(0.15f);
    body.EnableDynamics(true);
    body.EnableCollisions(true);
    body.EnableAutoIdle(true);
    return coconut;
}

Ref<Object> MakeRock(Workshop& workshop)
{
    const auto boulder = [](float u, float v) {
        const Vector3 way = OnSphere(u, v);
        return way * (0.55f + 0.8f * Noise(way.x + way.y + 7, way.z - way.y));
    };
    const auto granite = [](float u, float v) {
        return ToColor(Vector3(0.62f, 0.58f, 0.55f) * (0.6f + 0.6f * Noise(12 * u, 8 * v)));
    };
    return workshop.MakeShape(*workshop.MakeMesh("Rock", {{boulder, 12, 8}}),
                              {MakePainted(workshop, "Rock", 64, granite)});
}

Ref<Object> MakeCampfire(Workshop& workshop)
{
    Ref<Object> fire = workshop.MakeObject({});
    fire->GetTransform().LookAt(Vector3::UnitY(), Vector3::UnitZ(), 1, Space::Global); // a cone emits along -Z
    AddParticles(workshop, *fire, "Smoke",
                 {
                     .emitterType = EmitterType::Cone,
                     .emitterParamA = 0.2f,
                     .maxParticleCount = 48,
                     .initialParticleRatio = 0,
                     .emissionRate = 60,
                     .initialSpeed = 70,
                     .lifeTime = 32,
                     .lifeTimeRandomness = 60,
                     .gravity = -16,
                     .colors = {GFXColor(0x60606000), GFXColor(0x70707080), GFXColor(0x80808050), GFXColor(0x80808000)},
                     .sizes = {0.5f, 1.0f, 1.6f, 2.2f},
                 });
    AddParticles(workshop, *fire, "Flames",
                 {
                     .flags = {ParticleFlag::AutoStart, ParticleFlag::Additive},
                     .emitterType = EmitterType::Disc,
                     .emitterParamB = 0.3f,
                     .maxParticleCount = 48,
                     .emissionRate = 255,
                     .initialSpeed = 60,
                     .lifeTime = 8,
                     .gravity = -32,
                     .colors = {GFXColor(0x80601080), GFXColor(0x803008C0), GFXColor(0x60100480), GFXColor(0x20000000)},
                     .sizes = {0.7f, 0.8f, 0.55f, 0.2f},
                 });
    return fire;
}

// It heads along -Z.
Ref<Object> MakeBoat(Workshop& workshop)
{
    const auto beam = [](float v) {
        return 0.85f * std::sqrt(std::max(std::sin((0.04f + 0.96f * v) * kTurn / 2), 0.0f));
    };
    const auto sheer = [](float v) { return Vector3(0, 0.5f + 0.35f * v * v, 2.2f - 4.6f * v); };
    const auto hull = [=](float u, float v) {
        return sheer(v) + Vector3(std::cos(u * kTurn / 2), -1.1f * std::sin(u * kTurn / 2), 0) * beam(v);
    };
    const auto deck = [=](float u, float v) { return sheer(v) + Vector3((2 * u - 1) * beam(v), 0, 0); };
    // From the mast to the corner, which lies aft or, below 0, ahead.
    const auto sail = [](float foot) {
        const auto point = [=](float u, float v) {
            const float reach = u * (1 - 0.97f * v);
            return Vector3(0.4f * std::sin(u * kTurn / 2) * (1 - v) + 0.4f * reach, 1.1f + 3.8f * v, foot * reach);
        };
        return Patch{point, 6, 8};
    };

    const Ref<GFXMaterial> wood = MakeLit(workshop, "Wood", kWood * 1.5f);
    const Ref<GFXMaterial> canvas = MakePainted(workshop, "Canvas", 64, Stripes(3, {1.0f, 0.62f, 0.15f}, kWhite));
    const Ref<GFXMesh> mesh = workshop.MakeMesh(
        "Boat", {{hull, 8, 12}, {deck, 1, 12}, Band({0.06f, 0.4f}, {0.04f, 5.1f}), sail(2.1f), sail(-1.9f)});
    Ref<Object> boat =
        workshop.MakeShape(*mesh, {MakeLit(workshop, "Hull", {0.12f, 0.22f, 0.48f}), wood, wood, canvas, canvas});
    AddSensor(*boat, 2.0f);
    // Across the wake (u) the two bow waves break white and fade out at its sides; along it (v, repeated) the foam
    // between them comes and goes.
    const Ref<GFXTexture> foam = workshop.MakeTexture("Foam", 64, [](float u, float v) {
        const float across = std::fabs(2 * u - 1);
        const float crest = 1 - Ramp(0, 0.3f, std::fabs(across - 0.65f));
        const float churn = 0.5f + 0.5f * std::sin(kTurn * (2 * v + 0.15f * std::sin(kTurn * (3 * u + v))));
        const float sides = 1 - Ramp(0.7f, 1, across);
        return ToColor(Vector3::One(), sides * (0.15f + 0.65f * crest + 0.3f * churn * (1 - across)));
    });
    AddTrail(workshop, *boat, "Wake", {0.35f, 0.2f, 1.6f},
             {
                 .flags = TrailFlag::AutoStart,
                 .pointLifeTime = 2.8f,
                 .colors = {GFXColor(0x808080E0), GFXColor(0x80808060), GFXColor(0x80808000)},
                 .endWidth = 3.5f,
             },
             foam);
    workshop.AddAI(*boat, "Boat");
    return boat;
}

Ref<Object> MakeBuoy(Workshop& workshop)
{
    const Ref<GFXMaterial> paint = MakePainted(workshop, "Buoy", 32, Stripes(3, kRed, kWhite));
    const auto body = [](float u, float v) { return OnSphere(u, v) * 0.55f; };
    Ref<Object> buoy = workshop.MakeShape(
        *workshop.MakeMesh("Buoy", {{body, 12, 8}, Band({0.35f, 0.3f}, {0.04f, 1.5f})}), {paint, paint});
    AddSensor(*buoy, 1.5f);
    workshop.AddAI(*buoy, "Buoy");
    return buoy;
}

Ref<Object> MakeSparks(Workshop& workshop)
{
    Ref<Object> sparks = workshop.MakeObject({});
    AddParticles(workshop, *sparks, "Sparks",
                 {
                     .flags = {ParticleFlag::AutoStart, ParticleFlag::Additive},
                     .maxParticleCount = 64,
                     .initialParticleRatio = 255,
                     .emissionRate = 0,
                     .initialSpeed = 255,
                     .lifeTime = 14,
                     .drag = -20,
                     .colors = {GFXColor(0x808060FF), GFXColor(0x807020FF), GFXColor(0x803010C0), GFXColor(0x40100000)},
                     .sizes = {0.35f, 0.3f, 0.2f, 0.1f},
                 });
    return sparks;
}

Ref<Object> MakeKite(Workshop& workshop)
{
    const auto diamond = [](float u, float v) {
        return Vector3(0.7f * (u - v), -0.2f * std::fabs(u - v), 0.9f * (1 - u - v));
    };
    Ref<Object> kite =
        workshop.MakeShape(*workshop.MakeMesh("Kite", {{diamond, 2, 2}}), {MakeLit(workshop, "Kite", kRed)});
    AddTrail(workshop, *kite, "Ribbon", {0.2f, 0, 0.8f},
             {
                 .flags = TrailFlag::AutoStart,
                 .maxPointCount = 48,
                 .pointLifeTime = 2.0f,
                 .pointInterval = 0.05f,
                 .colors = {GFXColor(0x801810FF), GFXColor(0x805010E0), GFXColor(0x80702000)},
                 .endWidth = 0.5f,
             });
    workshop.AddAI(*kite, "Kite");
    return kite;
}

// It circles the lighthouse, as its one clip says.
Ref<Object> MakeGull(Workshop& workshop)
{
    constexpr Vector3 kCentre = {3, 11, -2};
    constexpr float kRadius = 4.5f;
    constexpr uint32_t kKeyCount = 24;
    constexpr uint32_t kKeyFramesPerKey = 20; // a round in eight seconds
    const auto along = [&](float turn) {
        return kCentre + Vector3(std::sin(turn * kTurn), 0.4f * std::sin(2 * turn * kTurn), std::cos(turn * kTurn)) *
                             Vector3(kRadius, 1, kRadius);
    };

    const Ref<AnimClip> clip = workshop.Make<AnimClip>("Glide", [&](AnimClip& made) {
        made.AddChannel(Crc32::Compute("Gull"), String("Gull"));
        AnimChannel& channel = *made.GetChannel(Crc32::Compute("Gull"));
        channel.AddTrack(AnimTrack::Type::Translation);
        channel.AddTrack(AnimTrack::Type::Rotation);
        AnimTrack& path = *channel.GetTrack(AnimTrack::Type::Translation);
        AnimTrack& heading = *channel.GetTrack(AnimTrack::Type::Rotation);
        path.SetCurveType(AnimCurveType::Vector3);
        heading.SetCurveType(AnimCurveType::Quaternion);
        for (uint32_t i = 0; i <= kKeyCount; ++i) {
            const uint32_t time = i * kKeyFramesPerKey;
            const float turn = float(i) / kKeyCount;
            Transform placed;
            placed.SetTranslation(along(turn), Space::Parent);
            placed.LookAt(along(turn + 0.02f), Vector3::UnitY(), 1, Space::Parent);
            const Vector3 position = along(turn);
            const Quaternion rotation = placed.GetRotation(Space::Parent);
            path.GetKeys().AddData(sizeof(time), &time);
            path.GetKeys().AddData(sizeof(position), &position);
            heading.GetKeys().AddData(sizeof(time), &time);
            heading.GetKeys().AddData(sizeof(rotation), &rotation);
        }
    });
    const Ref<AnimBank> bank = workshop.Make<AnimBank>("Gull", [&](AnimBank& made) { made.SetClip(0, clip); });

    const auto wings = [](float u, float v) {
        const float across = 2 * u - 1;
        return Vector3(across, 0.3f * std::fabs(across) - 0.15f * v, 0.6f * (1 - std::fabs(across)) * v);
    };
    Ref<Object> gull = workshop.MakeShape(*workshop.MakeMesh("Gull", {{wings, 2, 1}}),
                                          {MakeLit(workshop, "Gull", {0.95f, 0.95f, 0.92f})});
    gull->CreateAnimController();
    AnimController& flight = *gull->GetController<AnimController>();
    flight.SetAnimBank(bank);
    flight.SetObjectChannel("Gull");
    return gull;
}

} // namespace Corvane::Lagoon
