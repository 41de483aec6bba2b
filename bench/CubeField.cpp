#include "CubeField.h"

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshGenerator.h"
#include "authoring/Workshop.h"

#include <stdexcept>

namespace Corvane::Bench {

using namespace Authoring;

namespace {

Ref<Object> MakeCube(Workshop& workshop)
{
    const Ref<GFXMesh> mesh = workshop.Make<GFXMesh>("Cube", [](GFXMesh& made) {
        GFXMeshSubset& subset = *made.AddSubset();
        GFXMeshGenerator::GetInstance().GenerateBox(subset, Vector3::One(), {});
        if (subset.GetVertexCount() != 24)
            throw std::logic_error("the cube is not the bare loop's");
        made.UpdateBoundingVolumes();
    });
    const Ref<GFXMaterial> material = workshop.Make<GFXMaterial>("Cube", [](GFXMaterial& made) {
        made.SetDiffuseColor({kCubeColor.x / 2, kCubeColor.y / 2, kCubeColor.z / 2, 1});
        made.Set(MaterialFlag::DynamicLighting, true);
    });
    workshop.Save(AIModelWriter("Cube").Handler("onEnterFrame", "object.rotate(this.getObject(), 0, " +
                                                                    std::to_string(kDegreesPerFrame) +
                                                                    ", 0, object.kLocalSpace)"));

    Ref<Object> cube = workshop.MakeShape(*mesh, {material});
    workshop.AddAI(*cube, "Cube");
    return cube;
}

void MakeGame(const CubeField& field, const std::filesystem::path& folder, const AIModelWriter& main)
{
    Workshop workshop(folder / "files");
    workshop.SaveAsModel(*MakeCube(workshop), "Cube");

    const Ref<Scene> scene = workshop.MakeScene("Field");
    scene->GetEnvironment().background.color = GFXColor::Black();
    scene->GetEnvironment().ambientColor = GFXColor::Black();
    scene->AddObject(*workshop.MakeSun(-kToSun, GFXColor::White()));

    const Ref<Object> camera = workshop.MakeObject(ObjectType::Camera, {0, 0, field.GetCameraDistance()});
    auto& lens = camera->GetAttributes<ObjectCameraAttributes>()->GetLens();
    lens.fieldOfView = std::atan(kViewSlope);
    lens.minViewDistance = 1;
    lens.maxViewDistance = kFarDistance;
    scene->AddObject(*camera);
    scene->SetObjectTag("Camera", camera->GetID());
    workshop.Save(*scene);

    workshop.Save(main);
    workshop.Save(GameWriter{
        .name = "Cubes",
        .userAIModels = {main.GetName()},
        .scenes = {"Field"},
        .numberVariables = {{"Count", field.count}, {"Side", field.GetSide()}, {"Spacing", kSpacing}},
    });
    workshop.Pack(folder / "Cubes.qmk");
}

} // namespace

void MakeTurningCubes(const CubeField& field, const std::filesystem::path& folder)
{
    MakeGame(field, folder, AIModelWriter("Main").Handler("onInit", R"(
        local get = application.getCurrentUserEnvironmentVariable
        local nSide, nSpacing = get("Side"), get("Spacing")
        application.setCurrentUserScene("Field")
        local hScene = application.getCurrentUserScene()
        application.setCurrentUserActiveCamera(scene.getTaggedObject(hScene, "Camera"))

        for i = 0, get("Count") - 1 do
            local x, y = i % nSide - (nSide - 1) / 2, math.floor(i / nSide) - (nSide - 1) / 2
            local hCube = scene.createRuntimeObject(hScene, "Cube")
            object.setTranslation(hCube, x * nSpacing, y * nSpacing, 0, object.kGlobalSpace)
        end)"));
}

void MakeFleetingCubes(int count, const std::filesystem::path& folder)
{
    MakeGame({count}, folder,
             AIModelWriter("Main")
                 .Handler("onInit", R"(
        application.setCurrentUserScene("Field")
        application.setOption(application.kOptionRenderingEnabled, 0))")
                 .Handler("onEnterFrame", R"(
        local hScene, cubes = application.getCurrentUserScene(), {}
        local nCount = application.getCurrentUserEnvironmentVariable("Count")
        for i = 1, nCount do cubes[i] = scene.createRuntimeObject(hScene, "Cube") end
        local nLiving = scene.getObjectCount(hScene)
        if nLiving < nCount or nLiving >= 2 * nCount then log.error(nLiving, " objects for ", nCount, " cubes") end
        for i = 1, nCount do scene.destroyRuntimeObject(hScene, cubes[i]) end)"));
}

} // namespace Corvane::Bench
