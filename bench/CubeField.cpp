#include "CubeField.h"

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshGenerator.h"
#include "authoring/Workshop.h"

#include <fstream>
#include <functional>
#include <iterator>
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

using SceneExtras = std::function<void(Workshop&, Scene&)>;

void MakeGame(const CubeField& field, const std::filesystem::path& folder, const AIModelWriter& main,
              const SceneExtras& addExtras = {})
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
    if (addExtras)
        addExtras(workshop, *scene);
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

void Put(std::string& file, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        file += char(value >> (8 * i) & 0xFF);
}

// A dynamic font of the system's DejaVu outlines: the resource header, the font's type, its page size, its outlines.
void SaveFont(std::string_view name)
{
    constexpr const char* kOutlines = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream source(kOutlines, std::ios::binary);
    const std::string outlines{std::istreambuf_iterator<char>(source), {}};
    if (outlines.empty())
        throw std::runtime_error(std::string("cannot read ") + kOutlines);
    std::string file;
    Put(file, 3, 4);
    file += "VhX";
    Put(file, 3, 1);
    Put(file, uint8_t(GFXFontType::Dynamic), 1);
    Put(file, 0, 1 + 2 + 4);
    Put(file, 256, 2);
    Put(file, outlines.size(), 4);
    file += outlines;
    const std::filesystem::path path = Resource::GetFactory().BuildSavePath(GFXFont::kType, name).CStr();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << file;
}

// A collider behind the field, facing the camera, whose front lies `kFloorGap` behind the cubes' backs.
void AddFloor(Workshop& workshop, Scene& scene, const CubeField& field)
{
    const float half = (field.GetSide() + 1) * kSpacing / 2;
    const Ref<GFXMesh> mesh = workshop.Make<GFXMesh>("Floor", [&](GFXMesh& made) {
        GFXMeshSubset& subset = *made.AddSubset();
        GFXMeshGenerator::GetInstance().GenerateBox(subset, Vector3(2 * half, 2 * half, 1), {});
        made.UpdateBoundingVolumes();
    });
    const Ref<GFXMaterial> material = workshop.Make<GFXMaterial>("Floor", [](GFXMaterial& made) {
        made.SetDiffuseColor({0.1f, 0.1f, 0.1f, 1});
        made.Set(MaterialFlag::DynamicLighting, true);
    });
    const Ref<Object> floor = workshop.MakeShape(*mesh, {material}, {0, 0, -0.5f - kFloorGap - 0.5f});
    if (!floor->CreateAttributes(ObjectType::Collider))
        throw std::runtime_error("the floor has no collider");
    scene.AddObject(*floor);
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

void MakeFallingCubes(const CubeField& field, const std::filesystem::path& folder)
{
    // Gravity runs away from the camera, so that every cube lands on the floor in its own place.
    MakeGame(field, folder, AIModelWriter("Main").Handler("onInit", R"(
        local get = application.getCurrentUserEnvironmentVariable
        local nSide, nSpacing = get("Side"), get("Spacing")
        application.setCurrentUserScene("Field")
        local hScene = application.getCurrentUserScene()
        application.setCurrentUserActiveCamera(scene.getTaggedObject(hScene, "Camera"))
        scene.setDynamicsGravity(hScene, 0, 0, -9.81)

        local hUser = application.getCurrentUser()
        for i = 0, get("Count") - 1 do
            local x, y = i % nSide - (nSide - 1) / 2, math.floor(i / nSide) - (nSide - 1) / 2
            local hCube = scene.createRuntimeObject(hScene, "Cube")
            object.setTranslation(hCube, x * nSpacing, y * nSpacing, 0, object.kGlobalSpace)
            dynamics.createBoxBody(hCube, 1, 1, 1)
            dynamics.enableDynamics(hCube, true)
            dynamics.enableCollisions(hCube, true)
            if i % 100 == 0 then
                local hLabel = hud.newComponent(hUser, hud.kComponentTypeLabel)
                hud.setComponentPosition(hLabel, 5 + (i / 100) % 10 * 10, 95 - math.floor(i / 1000) * 4)
                hud.setComponentSize(hLabel, 9, 4)
                hud.setLabelFont(hLabel, "Sans")
                hud.setLabelText(hLabel, string.format("%d", i))
            end
        end)"),
             [&](Workshop& workshop, Scene& scene) {
                 SaveFont("Sans");
                 AddFloor(workshop, scene, field);
             });
}

} // namespace Corvane::Bench
