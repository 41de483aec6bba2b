#include "authoring/Workshop.h"

#include "EngineCore/HighLevel/AI/AIController.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Model/ObjectModel.h"
#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectLightAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Scene/SceneFactory.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "authoring/PackWriter.h"
#include "platform/linux/HeadlessSurface.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace Corvane::Authoring {

namespace {

constexpr uint16_t kSurfaceSide = 16;
constexpr uint32_t kMixRate = 22050;

constexpr const char* kFolders[] = {
    "Games",
    "Models",
    "Scenes",
    "Resources/AnimBanks",
    "Resources/AnimClips",
    "Resources/Materials",
    "Resources/Meshes",
    "Resources/Musics",
    "Resources/Particles",
    "Resources/SoundBanks",
    "Resources/Sounds",
    "Resources/Textures",
    "Resources/Trails",
};

Vector3 NormalAt(const Patch& patch, float u, float v)
{
    // Taken a little inside the rim, where a patch may shrink to a point.
    constexpr float kStep = 1.0f / 256;
    u = std::clamp(u, 2 * kStep, 1 - 2 * kStep);
    v = std::clamp(v, 2 * kStep, 1 - 2 * kStep);
    const Vector3 right = (patch.point(u + kStep, v) - patch.point(u - kStep, v)) / kStep;
    const Vector3 up = (patch.point(u, v + kStep) - patch.point(u, v - kStep)) / kStep;
    return right.CrossProduct(up).Normalized();
}

Ref<GFXVertexBuffer> MakeVertices(const Patch& patch)
{
    Ref<GFXVertexBuffer> vertices =
        GFXVertexBuffer::Create(GFXVertexFormat::PNT, BufferUsage::Static, (patch.columns + 1) * (patch.rows + 1));
    const BufferLock lock(*vertices, LockMode::Write);
    for (uint32_t i = 0; i < vertices->GetVertexCount(); ++i) {
        const float u = float(i % (patch.columns + 1)) / patch.columns;
        const float v = float(i / (patch.columns + 1)) / patch.rows;
        vertices->SetPosition(i, patch.point(u, v));
        vertices->SetNormal(i, NormalAt(patch, u, v));
        vertices->SetTexCoord(i, 0, {u, v});
    }
    return vertices;
}

Ref<GFXIndexBuffer> MakeIndices(const Patch& patch)
{
    const uint32_t cellCount = patch.columns * patch.rows;
    Ref<GFXIndexBuffer> indices = GFXIndexBuffer::Create(sizeof(uint16_t), BufferUsage::Static, 6 * cellCount);
    const BufferLock lock(*indices, LockMode::Write);
    for (uint32_t cell = 0, next = 0; cell < cellCount; ++cell) {
        const uint32_t low = cell + cell / patch.columns;
        const uint32_t high = low + patch.columns + 1;
        for (const uint32_t corner : {low, low + 1, high, high, low + 1, high + 1})
            indices->SetIndex(next++, corner);
    }
    return indices;
}

bool WriteFile(const std::filesystem::path& path, std::string_view content)
{
    return bool(std::ofstream(path, std::ios::binary) << content << std::flush);
}

} // namespace

Workshop::Workshop(const std::filesystem::path& folder, const WorkshopPaths& paths)
    : m_folder(folder, paths.sources, paths.packs),
      m_surface(Linux::CreateHeadlessSurface({kSurfaceSide, kSurfaceSide}, Linux::GLESVersion::ES2))
{
    for (const char* subfolder : kFolders)
        std::filesystem::create_directories(m_folder.Path() / subfolder);

    // The workshop only mixes into memory, so no sound server is looked for (nor its threads started).
    setenv("ALSOFT_DRIVERS", "null", 0);
    Kernel& kernel = Kernel::GetInstance();
    Require(m_surface && kernel.Init(RunMode::Player) &&
                kernel.GetGFXDevice()->Create({.width = kSurfaceSide, .height = kSurfaceSide}),
            "a graphics device");
    kernel.SetDefaultBasePath(m_folder.Path().string());
    // Sounds and musics load only on a started device. This one mixes nothing unless asked.
    SNDDevice& sound = *kernel.GetSNDDevice();
    sound.UseLoopbackOutput(kMixRate);
    Require(sound.Init(), "a sound device");
}

Workshop::~Workshop()
{
    Kernel::GetInstance().Shutdown();
}

void Workshop::Require(bool succeeded, std::string_view what)
{
    if (!succeeded)
        throw std::runtime_error("could not make " + std::string(what));
}

Ref<GFXMesh> Workshop::MakeMesh(std::string_view name, std::initializer_list<Patch> patches)
{
    return Make<GFXMesh>(name, [&](GFXMesh& mesh) {
        for (const Patch& patch : patches) {
            GFXMeshSubset& subset = *mesh.AddSubset();
            subset.SetVB(MakeVertices(patch));
            subset.SetIB(MakeIndices(patch));
        }
        mesh.UpdateBoundingVolumes();
    });
}

Ref<GFXTexture> Workshop::MakeTexture(std::string_view name, uint32_t side, const Painter& paint)
{
    std::vector<uint8_t> pixels;
    bool opaque = true;
    for (uint32_t i = 0; i < side * side; ++i) {
        const GFXColor color = paint(float(i % side) / (side - 1), float(i / side) / (side - 1));
        pixels.insert(pixels.end(), {color.GetR(), color.GetG(), color.GetB(), color.GetA()});
        opaque &= color.GetA() == 255;
    }
    // An alpha channel would have the texture blended.
    if (opaque)
        std::erase_if(pixels, [&](const uint8_t& byte) { return (&byte - pixels.data()) % 4 == 3; });

    const auto file =
        ImageUtils::Encode({side, side, opaque ? GFXPixelFormat::RGB : GFXPixelFormat::RGBA, pixels}, "tga");
    const String path = Resource::GetFactory().BuildSavePath(GFXTexture::kType, name, "tga");
    Require(file && WriteFile(path.CStr(), {reinterpret_cast<const char*>(file->GetData()), file->GetSize()}), name);
    return Load<GFXTexture>(name);
}

Ref<Object> Workshop::MakeObject(ObjectTypes types, const Vector3& position)
{
    Ref<Object> object = Kernel::GetInstance().GetObjectFactory()->CreateObject(types);
    object->SetFlag(ObjectFlag::Visible);
    object->GetTransform().SetTranslation(position, Space::Global);
    return object;
}

Ref<Object> Workshop::MakeShape(GFXMesh& mesh, std::initializer_list<GFXMaterial*> materials, const Vector3& position)
{
    Ref<Object> object = MakeObject(ObjectType::Shape, position);
    auto& shape = *object->GetAttributes<ObjectShapeAttributes>();
    shape.SetMesh(&mesh);
    for (uint32_t subset = 0; GFXMaterial * material : materials)
        shape.GetMeshInstance()->SetMaterial(subset++, material);
    return object;
}

Ref<Object> Workshop::MakeSun(const Vector3& direction, GFXColor color)
{
    Ref<Object> sun = MakeObject(ObjectType::Light);
    sun->GetTransform().LookAt(direction, Vector3::UnitY(), 1, Space::Global);
    auto& light = *sun->GetAttributes<ObjectLightAttributes>();
    light.SetType(ObjectLightAttributes::Type::Directional);
    light.SetColor(color);
    light.SetFlag(ObjectLightAttributes::Flag::Dynamic);
    light.SetFlag(ObjectLightAttributes::Flag::Active);
    return sun;
}

void Workshop::AddAI(Object& object, std::string_view modelName)
{
    Require(object.CreateAIController() && object.GetAIController()->AddAIInstance(Load<AIModel>(modelName)),
            modelName);
}

Ref<Scene> Workshop::MakeScene(std::string_view name)
{
    return Kernel::GetInstance().GetSceneFactory()->GetScene(name);
}

Ref<SNDSound> Workshop::SaveSound(std::string_view name, std::span<const uint8_t> file)
{
    const String path = Resource::GetFactory().BuildSavePath(SNDSound::kType, name);
    Require(WriteFile(path.CStr(), {reinterpret_cast<const char*>(file.data()), file.size()}), name);
    return Load<SNDSound>(name);
}

Ref<SNDMusic> Workshop::SaveMusic(std::string_view name, std::span<const uint8_t> file)
{
    const String path = Resource::GetFactory().BuildSavePath(SNDMusic::kType, name);
    Require(WriteFile(path.CStr(), {reinterpret_cast<const char*>(file.data()), file.size()}), name);
    return Load<SNDMusic>(name);
}

void Workshop::Save(const AIModelWriter& model)
{
    Require(model.Save(m_folder.Path()), model.GetName());
}

void Workshop::Save(const GameWriter& game)
{
    Require(WriteFile(m_folder.Path() / game.GetPath(), game.Build()), game.name);
}

void Workshop::Save(Scene& scene)
{
    Require(scene.Save(), scene.GetName());
}

void Workshop::SaveAsModel(const Object& object, std::string_view name)
{
    const Ref<ObjectModel> model = Kernel::GetInstance().GetObjectModelFactory()->CreateModel();
    model->SetName(name);
    Require(model->GetDefaultObject()->Copy(object, false) && model->Save(), name);
}

void Workshop::Pack(const std::filesystem::path& path) const
{
    // A bare file name is a pack in the working folder.
    const std::filesystem::path target = m_folder.PackPath(path);
    std::filesystem::create_directories(target.parent_path());
    const std::filesystem::path mark = WorkFolder::kMarkName;
    PackWriter pack;
    Require(pack.AddFolder(m_folder.Path(), {&mark, 1}) && pack.Save(target), path.string());
}

} // namespace Corvane::Authoring
