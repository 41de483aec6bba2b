// Builds the sample game: a boat sails round an island and rings the buoys that it passes, and a gull circles the
// lighthouse. Coconuts drop from a palm onto the island.
#include "EngineCore/HighLevel/Game/GameOption.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectLightAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/Kernel/Kernel.h"
#include "Ground.h"
#include "Hud.h"
#include "Landscape.h"
#include "Props.h"
#include "Sounds.h"
#include "authoring/AIModelSource.h"

#include <iostream>

using namespace Corvane::Lagoon;

namespace {

struct Spot {
    float x;
    float z;
    float scale = 1.0f;
};

constexpr Spot kPalms[] = {{-5, 2.5f}, {-6.8f, -0.5f, 1.2f}, {-2.5f, -4.5f, 0.9f}, {7.5f, 2.5f, 0.95f}};
// The scale is the height above the ground.
constexpr Spot kCoconuts[] = {{-4.3f, 2.9f, 4.5f}, {-4.6f, 2.0f, 5.2f}, {-4.0f, 2.4f, 6.0f}};
constexpr Spot kRocks[] = {{9.5f, 5, 1.3f}, {11.3f, 3.6f}, {-9, 5.5f}, {-7.6f, 6.6f, 0.6f}, {6, -9, 1.7f}};

// Stands a copy of the object on the ground at every spot, each facing away from the middle of the island.
void Scatter(Scene& scene, const Object& object, std::span<const Spot> spots)
{
    for (const Spot& spot : spots) {
        const Ref<Object> copy = Kernel::GetInstance().GetObjectFactory()->CreateObjectCopy(&object);
        const Vector3 ground = GroundAt(spot.x, spot.z);
        Transform& transform = copy->GetTransform();
        transform.SetTranslation(ground, Space::Global);
        transform.LookAt(ground + Vector3(spot.z, 0, -spot.x), Vector3::UnitY(), 1, Space::Global);
        transform.SetScale(Vector3::One() * spot.scale);
        scene.AddObject(*copy);
    }
}

void Stand(Scene& scene, Object& object, float x, float z)
{
    object.GetTransform().SetTranslation(GroundAt(x, z), Space::Global);
    scene.AddObject(object);
}

void AddSky(Workshop& workshop, Scene& scene)
{
    for (uint8_t i = 0; i < kSkyBoxFaceCount; ++i) {
        const auto paint = [i](float u, float v) { return SkyColor(SkyBoxFace(i), u, v); };
        scene.SetSkyBoxFaceMap(SkyBoxFace(i), workshop.MakeTexture("Sky" + std::to_string(i), 256, paint));
    }

    const Ref<Object> sun = workshop.MakeSun(-kToSun, GFXColor(0xFFEACCFF));
    sun->GetAttributes<ObjectLightAttributes>()->SetFlag(ObjectLightAttributes::Flag::CastsDynamicShadows);
    scene.AddObject(*sun);

    SceneEnvironment& environment = scene.GetEnvironment();
    environment.ambientColor = GFXColor(0x707C90FF);
    environment.quality.shadowCasterMinScreenSize = 0;
    environment.quality.dynamicShadowsFadeDistance = 60;
    environment.quality.dynamicShadowsMaxDistance = 70;
}

void MakeScene(Workshop& workshop)
{
    const Ref<Scene> scene = workshop.MakeScene("Lagoon");
    AddSky(workshop, *scene);
    LayGround(workshop, *scene);
    Stand(*scene, *MakeLighthouse(workshop), 3, -2);
    Stand(*scene, *MakeCampfire(workshop), 1, 6);
    Scatter(*scene, *MakePalm(workshop), kPalms);
    Scatter(*scene, *MakeRock(workshop), kRocks);
    const Ref<Object> coconut = MakeCoconut(workshop);
    for (const Spot& spot : kCoconuts) {
        const Ref<Object> copy = Kernel::GetInstance().GetObjectFactory()->CreateObjectCopy(coconut.Get());
        copy->GetTransform().SetTranslation(GroundAt(spot.x, spot.z) + Vector3(0, spot.scale, 0), Space::Global);
        scene->AddObject(*copy);
    }
    scene->AddObject(*MakeGull(workshop));

    const Ref<Object> camera = workshop.MakeObject(ObjectType::Camera);
    workshop.AddAI(*camera, "Camera");
    scene->AddObject(*camera);
    scene->SetObjectTag("Camera", camera->GetID());
    scene->SetCurrentCamera(camera);
    scene->GetSoundManager().AddMusic(MakeTune(workshop));
    workshop.Save(*scene);
}

void MakeGame(Workshop& workshop, const std::filesystem::path& scripts, const std::filesystem::path& folder)
{
    for (const auto& script : std::filesystem::directory_iterator(scripts))
        workshop.Save(ReadAIModelSource(script));

    MakeSoundBanks(workshop);
    MakeHudFont(folder);
    MakeHelm(folder);
    workshop.SaveAsModel(*MakeBoat(workshop), "Boat");
    workshop.SaveAsModel(*MakeBuoy(workshop), "Buoy");
    workshop.SaveAsModel(*MakeSparks(workshop), "Sparks");
    workshop.SaveAsModel(*MakeKite(workshop), "Kite");
    MakeScene(workshop);
    workshop.Save(GameWriter{
        .name = "Lagoon",
        .userAIModels = {"Lagoon"},
        .scenes = {"Lagoon"},
        .options = {{ToUnderlying(GameOption::DynamicShadowsQuality), 2}},
    });
}

} // namespace

int main(int argc, char** argv)
try {
    if (argc != 4) {
        std::cerr << "usage: make-lagoon SCRIPTS WORK-FOLDER PACK\n";
        return 2;
    }
    // Nothing is emptied or replaced unless the three are apart and PACK is new or an old pack.
    Workshop workshop(argv[2], {.sources = {argv[1]}, .packs = {argv[3]}});
    MakeGame(workshop, argv[1], argv[2]);
    workshop.Pack(argv[3]);
} catch (const std::exception& failure) {
    std::cerr << "make-lagoon: " << failure.what() << '\n';
    return 1;
}
