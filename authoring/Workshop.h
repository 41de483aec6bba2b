// Makes the files of a game in a folder, and packs them. Meshes, materials, models and scenes are built as engine
// objects and saved by the engine itself, so a workshop runs the kernel, on a headless surface, for as long as it
// lives.
//
// Whatever cannot be written throws std::runtime_error: these are build tools, and have nothing to go on with.
#pragma once

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "EngineCore/LowLevel/Sound/SNDMusic.h"
#include "EngineCore/LowLevel/Sound/SNDSound.h"
#include "authoring/AIModelWriter.h"
#include "authoring/GameWriter.h"
#include "authoring/WorkFolder.h"
#include "platform/linux/Surface.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Corvane::Authoring {

using namespace EngineCore;

// A surface given by its points for u and v from 0 to 1, which are its texture coordinates too.
// It faces the side from which u points right and v up.
struct Patch {
    std::function<Vector3(float u, float v)> point;
    uint32_t columns = 16;
    uint32_t rows = 16;
};

using Painter = std::function<GFXColor(float u, float v)>;

// What a workshop uses beside its folder: the folders that it reads the game's files from, which the folder may
// neither hold nor lie in, and the packs that it is to make, which may lie in neither.
struct WorkshopPaths {
    std::vector<std::filesystem::path> sources;
    std::vector<std::filesystem::path> packs;
};

class Workshop {
public:
    // The folder must be new or empty, or one that a workshop made before: that one is emptied. Any other is refused,
    // with the reason, as is one that another workshop is using, and so are paths that overlap or a pack that would
    // replace a file that is not a pack; all before anything is changed. The workshop marks the folder as its own,
    // and holds it for as long as it lives.
    explicit Workshop(const std::filesystem::path& folder, const WorkshopPaths& paths = {});
    Workshop(const Workshop&) = delete;
    Workshop& operator=(const Workshop&) = delete;
    ~Workshop();

    // `fill` gets a blank resource. The result is read back from the saved file, as only such a one can be referred to.
    template <class T, class Fill>
    Ref<T> Make(std::string_view name, Fill fill)
    {
        Ref<T> draft = Resource::GetFactory().CreateTemporaryResource<T>();
        draft->SetName(String(name));
        fill(*draft);
        Require(draft->Save(), name);
        draft = nullptr; // or the factory would find it by its name
        return Load<T>(name);
    }

    // One subset for each patch.
    Ref<GFXMesh> MakeMesh(std::string_view name, std::initializer_list<Patch> patches);
    Ref<GFXTexture> MakeTexture(std::string_view name, uint32_t side, const Painter& paint);

    // Sound files as they stand, such as OggVorbisWriter's.
    Ref<SNDSound> SaveSound(std::string_view name, std::span<const uint8_t> file);
    Ref<SNDMusic> SaveMusic(std::string_view name, std::span<const uint8_t> file);

    // Visible, and in no scene yet.
    Ref<Object> MakeObject(ObjectTypes types, const Vector3& position = {});
    // With one material for each subset.
    Ref<Object> MakeShape(GFXMesh& mesh, std::initializer_list<GFXMaterial*> materials, const Vector3& position = {});
    Ref<Object> MakeSun(const Vector3& direction, GFXColor color);
    // The AI model has been saved before.
    void AddAI(Object& object, std::string_view modelName);
    Ref<Scene> MakeScene(std::string_view name);

    void Save(const AIModelWriter& model);
    void Save(const GameWriter& game);
    void Save(Scene& scene);
    void SaveAsModel(const Object& object, std::string_view name);

    // Refused, with the reason, where it would replace a file that is not a pack or lie in the folder or a source. An
    // old pack stays whole until the new one is.
    void Pack(const std::filesystem::path& path) const;

private:
    template <class T>
    static Ref<T> Load(std::string_view name)
    {
        Ref<T> resource = Resource::GetFactory().GetResource<T>(name);
        Require(resource, name);
        return resource;
    }

    static void Require(bool succeeded, std::string_view what);

    WorkFolder m_folder;
    std::unique_ptr<Linux::Surface> m_surface;
};

} // namespace Corvane::Authoring
