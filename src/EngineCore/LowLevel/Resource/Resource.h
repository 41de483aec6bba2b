// The base of every loadable asset: a type, a name, and the file that the two lead to. Resources are shared through
// Ref, made by the ResourceFactory and used on the main thread. A class adds its type and its file's body:
//
//     static constexpr Type kType = Type::Mesh;
//     GFXMesh() : Resource(kType) { SetSavable(true); }
//
//     bool Load() override
//     {
//         File file;
//         uint8_t version;
//         if (!OpenForLoad(file, version, kVersion))
//             return false;
//         file >> ...;
//         return FinishLoad(file);
//     }
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Files/ResourceFileHeader.h"
#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore {

class EditionData;
class File;
class ResourceFactory;
struct ResourceSearch;

class Resource : public RefCounter {
public:
    // Files store these numbers. 6 and 7 are reserved.
    enum class Type : uint32_t {
        None,
        Texture,
        Mesh,
        Material,
        Font,
        Script,
        AIModel = 8,
        AnimClip,
        AnimBank,
        Skeleton,
        Sound,
        Music,
        ParticleSystem,
        Cursor,
        Movie,
        TextureClip,
        SoundBank,
        HUDTemplate,
        PolygonTrail,
        TextureCube,
        RenderMap,
        HeightMap,
        PixelMap,

        Any = 0x7FFFFFFF, // only as the filter of a search
    };

    // The kernel's factory.
    static ResourceFactory& GetFactory();

    Type GetType() const { return m_type; }
    // A plain name, or a folder, "/" and a plain name.
    const String& GetName() const { return m_name; }
    virtual void SetName(const String& name) { m_name = name; }
    // The name by which files refer to this resource: without the marker of an imported one.
    String GetNameForSave() const { return String(WithoutImportMarker(m_name)); }
    static std::string_view WithoutImportMarker(std::string_view name);

    // Named: made by the factory for a file, unlike a temporary resource. Loaded: that file has been read.
    bool IsNamed() const { return m_flags.Has(Flag::Named); }
    bool IsLoaded() const { return m_flags.Has(Flag::Loaded); }
    bool IsSavable() const { return m_flags.Has(Flag::Savable); }
    void SetSavable(bool savable) { m_flags.Set(Flag::Savable, savable); }
    virtual bool IsModified() const { return m_flags.Has(Flag::Modified); }
    void SetModified(bool modified) { m_flags.Set(Flag::Modified, modified); }
    ResourceFormat GetResourceFormat() const { return m_format; }

    [[nodiscard]] virtual bool Load() = 0;
    [[nodiscard]] virtual bool Reload() = 0;
    [[nodiscard]] virtual bool Save() = 0;
    // False while background work still needs the resource. The factory asks the pending ones every frame.
    virtual bool CanBeReleased() { return true; }
    // Copies the resource's files under another name.
    virtual bool CopyFiles(const String& /*newName*/) { return false; }

    // Adds the resources that this one refers to, and answers whether any was new to the search.
    virtual bool GetReferencedResources(ResourceSearch&) const { return false; }
    virtual uint32_t GetBufferMemorySize() const { return 0; }
    virtual uint32_t GetMemorySize() const { return sizeof(Resource); }

    // Opens the resource's file, by default the one with its type's first extension. Movies are streamed.
    [[nodiscard]] bool OpenResourceFile(File& file, bool binary, std::string_view extension = {}) const;
    // Also reads the header. A version above the newest known one is only warned of.
    [[nodiscard]] bool OpenForLoad(File& file, uint8_t& version, uint8_t newestVersion);
    [[nodiscard]] bool OpenResourceFileForSave(File& file, bool binary) const;
    // Also writes the header.
    [[nodiscard]] bool OpenForSave(File& file, uint8_t version) const;

    // Null except in the editor.
    EditionData* GetEditionData() const { return m_editionData.get(); }
    [[nodiscard]] bool LoadEditionData();
    [[nodiscard]] bool SaveEditionData();

protected:
    explicit Resource(Type type);
    ~Resource() override;

    // Both close the file and, when all went well, clear the modified flag. A load fails, with a warning, on an
    // overrun.
    bool FinishLoad(File& file);
    bool FinishSave(File& file);

private:
    friend class ResourceFactory;

    enum class Flag : uint32_t { Loaded = 0x1, Savable = 0x2, Modified = 0x4, Named = 0x8 };

    Type m_type;
    String m_name;
    Flags<Flag> m_flags;
    ResourceFormat m_format;
    Owned<EditionData> m_editionData;
    ResourceFactory* m_listedBy = nullptr;
};

struct ResourceRef {
    Resource::Type type = Resource::Type::None;
    String name;

    bool operator==(const ResourceRef&) const = default;
};

// Gathers what a resource, an object or a scene refers to, each resource once, in the order met.
struct ResourceSearch {
    Resource::Type type = Resource::Type::Any;
    bool modifiedOnly = false;
    // Objects do not look into their models.
    bool skipModels = false;
    Array<ResourceRef> found = {};

    bool Wants(Resource::Type candidate) const { return type == Resource::Type::Any || type == candidate; }
    // Each answers whether anything was added. Add takes the resource if it passes the filters; Visit then goes on to
    // what it refers to, whether it passed or not. Null is passed over.
    bool Add(const Resource* resource);
    bool Visit(const Resource* resource);
};

} // namespace Corvane::EngineCore
