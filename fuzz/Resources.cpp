// The resources of meshes, effects, animation, the HUD and terrain, each file as the factory loads it: meshes,
// skeletons, materials, particle systems, polygon trails, animation clips and banks, HUD templates and height maps.
// The first byte chooses the kind, the rest is the file. Particle systems and trails that load are run for a few
// frames, the particles on the updater thread as in a game.
#include "EngineCore/HighLevel/Animation/AnimBank.h"
#include "EngineCore/HighLevel/Animation/AnimClip.h"
#include "EngineCore/HighLevel/HUD/HUDTemplate.h"
#include "EngineCore/HighLevel/Terrain/TerrainHeightMap.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystem.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemInstance.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemUpdater.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrail.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrailInstance.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "fuzz/FuzzKernel.h"

using namespace Corvane::EngineCore;
using Corvane::Fuzzing::ResourceKind;
using Type = Resource::Type;

namespace {

constexpr ResourceKind kKinds[] = {
    {Type::Mesh, "msh"},           {Type::Skeleton, "ske"},     {Type::Material, "mat"},
    {Type::ParticleSystem, "par"}, {Type::PolygonTrail, "tra"}, {Type::AnimClip, "ani"},
    {Type::AnimBank, "anb"},       {Type::HUDTemplate, "hud"},  {Type::HeightMap, "hmp"},
};

constexpr int kFrames = 3;
constexpr float kFrameTime = 1.0f / 30;

void Run(GFXParticleSystem& system)
{
    GFXParticleSystemInstance instance;
    instance.SetParticleSystem(&system);
    for (int frame = 0; frame < kFrames; ++frame) {
        (void)instance.RunOneFrame(kFrameTime, nullptr);
        Corvane::Fuzzing::StartKernel().GetParticleSystemUpdater()->WaitForEmptyQueue();
    }
}

void Run(GFXPolygonTrail& trail)
{
    GFXPolygonTrailInstance instance;
    instance.SetTrail(&trail);
    for (int frame = 0; frame < kFrames; ++frame) {
        instance.SetAnchor0(Vector3(float(frame), 0, 0));
        instance.SetAnchor1(Vector3(float(frame), 1, 0));
        (void)instance.RunOneFrame(kFrameTime);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Corvane::Fuzzing::StartKernel();
    const Corvane::Fuzzing::ResourceInput input(kKinds, {data, size});
    if (!input.resource)
        return 0;
    if (input.kind.type == Type::ParticleSystem)
        Run(static_cast<GFXParticleSystem&>(*input.resource));
    else if (input.kind.type == Type::PolygonTrail)
        Run(static_cast<GFXPolygonTrail&>(*input.resource));
    return 0;
}
