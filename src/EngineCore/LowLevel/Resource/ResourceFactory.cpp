#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Files/GamePaths.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

using Type = Resource::Type;

constexpr std::string_view kRootFolder = "Resources/";
constexpr std::string_view kFallbackFolder = "Unknown/";
constexpr std::string_view kFallbackExtension[] = {"xxx"};
constexpr size_t kExtensionLength = 3;

// Files that name one another without end must not use up the stack.
constexpr uint32_t kMaxLoadDepth = 64;

struct TypeFiles {
    Type type;
    std::string_view folder;
    std::array<std::string_view, 8> extensions;
};

constexpr TypeFiles kTypeFiles[] = {
    {Type::Texture, "Textures/", {"tga", "jpg", "dds", "ddz", "pvr", "etc"}},
    {Type::Mesh, "Meshes/", {"msh"}},
    {Type::Material, "Materials/", {"mat"}},
    {Type::Font, "Fonts/", {"fnt"}},
    {Type::Script, "Scripts/", {"lua", "lub"}},
    {Type::AIModel, "AIModels/", {"aim"}},
    {Type::AnimClip, "AnimClips/", {"ani"}},
    {Type::AnimBank, "AnimBanks/", {"anb"}},
    {Type::Skeleton, "Skeletons/", {"ske"}},
    {Type::Sound, "Sounds/", {"snd"}},
    {Type::Music, "Musics/", {"mus"}},
    {Type::ParticleSystem, "Particles/", {"par"}},
    {Type::Cursor, "Cursors/", {"cur"}},
    {Type::Movie, "Movies/", {"ogg"}},
    {Type::TextureClip, "TextureClips/", {"txc"}},
    {Type::SoundBank, "SoundBanks/", {"snb"}},
    {Type::HUDTemplate, "HUD/", {"hud"}},
    {Type::PolygonTrail, "Trails/", {"tra"}},
    {Type::TextureCube, "TextureCubes/", {"tcm"}},
    {Type::RenderMap, "RenderMaps/", {"rmp"}},
    {Type::HeightMap, "HeightMaps/", {"hmp"}},
    {Type::PixelMap, "PixelMaps/", {"pmp"}},
};

void WarnUnknownType()
{
    Log::Warning(LogCategory::None, "Unknown resource type");
}

Resource* FindByName(std::span<Resource* const> resources, std::string_view name)
{
    const auto found = std::ranges::find_if(resources, [&](Resource* resource) { return resource->GetName() == name; });
    return found == resources.end() ? nullptr : *found;
}

} // namespace

ResourceFactory::ResourceFactory()
{
    for (const TypeFiles& files : kTypeFiles)
        SetDirectory(files.type, files.folder);
}

ResourceFactory::~ResourceFactory()
{
    m_pending.RemoveAll();
    // Whatever is still in use outlives the factory.
    for (TypeState& state : m_types) {
        for (Resource* resource : state.named.GetValues())
            resource->m_listedBy = nullptr;
        for (Resource* resource : state.temporary)
            resource->m_listedBy = nullptr;
    }
}

void ResourceFactory::SetCreator(Type type, Creator creator)
{
    if (IsKnown(type))
        StateOf(type).creator = creator;
    else
        WarnUnknownType();
}

// Look-up and loading

Ref<Resource> ResourceFactory::GetResource(Type type, std::string_view name)
{
    if (name.empty()) {
        Log::Warning(LogCategory::LoadSave, "Bad resource file name");
        return nullptr;
    }
    if (Resource* resource = FindOfType(type, name))
        return resource;
    // Its file lies under the folder of its type, which the name may not climb out of.
    if (!CheckNameStaysInFolder(name, "Resource"))
        return nullptr;

    const String ownName(name); // the caller's text may not survive a load
    Ref<Resource> resource = LoadResource(type, ownName);
    if (!resource)
        Log::WarningF(LogCategory::LoadSave, "Cannot load Resource '%s'", ownName.CStr());
    return resource;
}

Ref<Resource> ResourceFactory::GetReferencedResource(Type type, std::string_view name)
{
    return name.empty() ? nullptr : GetResource(type, FileContext::Get().GetBasePath() + name);
}

Resource* ResourceFactory::FindResource(Type type, std::string_view name) const
{
    if (Resource* const* named = StateOf(type).named.Get(name))
        return *named;
    for (const TypeState& state : m_types) {
        if (Resource* temporary = FindByName(state.temporary, name))
            return temporary;
    }
    return nullptr;
}

Resource* ResourceFactory::FindOfType(Type type, std::string_view name) const
{
    Resource* const* named = StateOf(type).named.Get(name);
    return named ? *named : FindByName(StateOf(type).temporary, name);
}

std::span<Resource* const> ResourceFactory::GetNamedResources(Type type) const
{
    return StateOf(type).named.GetValues();
}

Ref<Resource> ResourceFactory::Create(Type type) const
{
    const Creator creator = StateOf(type).creator;
    Ref<Resource> resource = creator ? creator() : nullptr;
    if (!resource)
        Log::Warning(LogCategory::None, "Cannot allocate memory for a resource");
    return resource;
}

Ref<Resource> ResourceFactory::LoadResource(Type type, const String& name)
{
    if (FileContext::Get().willShutdown) {
        Log::Warning(LogCategory::LoadSave, "Cancelled resource loading because engine will shutdown");
        return nullptr;
    }
    if (type == Type::None) {
        Log::Warning(LogCategory::LoadSave, "Could not load resource : unknown file extension");
        return nullptr;
    }

    Ref<Resource> resource = Create(type);
    if (!resource || m_loading.GetCount() >= kMaxLoadDepth || !m_loading.AddIfNotPresent({type, name}))
        return nullptr;
    resource->SetName(name);
    resource->m_flags.Set(Resource::Flag::Named);
    const bool loaded = resource->Load();
    m_loading.RemoveLast();

    if (!loaded || !StateOf(type).named.Add(name, resource))
        return nullptr;
    resource->m_flags.Set(Resource::Flag::Loaded);
    resource->m_listedBy = this;
    return resource;
}

Ref<Resource> ResourceFactory::CreateTemporaryResource(Type type)
{
    Ref<Resource> resource = Create(type);
    if (!resource || StateOf(type).temporary.Add(resource) == kNoIndex)
        return nullptr;
    resource->m_listedBy = this;
    resource->SetName("Temporary resource");
    return resource;
}

Ref<Resource> ResourceFactory::CopyResource(Type type, std::string_view sourceName, std::string_view destinationName)
{
    if (sourceName == destinationName)
        return nullptr;

    bool copied = false;
    if (type == Type::AIModel) {
        const Ref<Resource> source = GetResource(type, sourceName);
        copied = source && source->CopyFiles(String(destinationName));
    }
    if (copied || CheckFileAvailable(BuildSavePath(type, sourceName), BuildSavePath(type, destinationName)))
        return GetResource(type, destinationName);
    return nullptr;
}

void ResourceFactory::Unlist(Resource& resource)
{
    TypeState& state = StateOf(resource.GetType());
    if (!resource.IsNamed()) {
        state.temporary.Remove(&resource);
        return;
    }
    // A resource that was renamed is still listed under the name it was loaded by.
    const uint32_t index = state.named.SearchIndex(resource.GetName());
    if (index != kNoIndex && state.named.GetAt(index) == &resource)
        state.named.RemoveAt(index);
    else
        state.named.RemoveIf([&](const String&, const Resource* listed) { return listed == &resource; });
}

// Background work

void ResourceFactory::AddPending(Resource& resource)
{
    m_pending.AddIfNotPresent(&resource);
}

uint32_t ResourceFactory::CollectGarbage()
{
    // By index: a resource that finishes its work may make another one pending.
    for (uint32_t index = 0; index < m_pending.GetCount();) {
        if (const Ref<Resource> resource = m_pending[index]; resource->CanBeReleased())
            m_pending.RemoveAt(index);
        else
            ++index;
    }
    return m_pending.GetCount();
}

// Files

String ResourceFactory::BuildPath(Type type, std::string_view name, std::string_view extension) const
{
    const size_t plainName = name.rfind('/') + 1; // 0 without a slash
    return JoinPath(type, name.substr(0, plainName), name.substr(plainName), extension);
}

String ResourceFactory::BuildSavePath(Type type, std::string_view name, std::string_view extension) const
{
    return JoinPath(type, "", name, extension);
}

String ResourceFactory::JoinPath(Type type, std::string_view prefix, std::string_view name,
                                 std::string_view extension) const
{
    if (const auto extensions = GetExtensions(type); extension.empty() && !extensions.empty())
        extension = extensions.front();
    return FileContext::Get().GetHomeDirectory() + prefix + kRootFolder + GetDirectory(type) + name + '.' + extension;
}

void ResourceFactory::SetDirectory(Type type, std::string_view folder)
{
    if (IsKnown(type))
        StateOf(type).folder = folder;
    else
        WarnUnknownType();
}

std::string_view ResourceFactory::GetDirectory(Type type) const
{
    if (IsKnown(type))
        return StateOf(type).folder;
    WarnUnknownType();
    return kFallbackFolder;
}

std::span<const std::string_view> ResourceFactory::GetExtensions(Type type)
{
    if (!IsKnown(type))
        return kFallbackExtension;
    const TypeFiles* files = std::ranges::find(kTypeFiles, type, &TypeFiles::type);
    if (files == std::end(kTypeFiles))
        return {};
    return {files->extensions.begin(), std::ranges::find(files->extensions, "")};
}

Type ResourceFactory::GetTypeFromExtension(std::string_view extension)
{
    if (extension.size() != kExtensionLength) {
        Log::WarningF(LogCategory::LoadSave, "Invalid file extension ( '%s' )", String(extension).CStr());
        return Type::None;
    }
    for (const TypeFiles& files : kTypeFiles) {
        if (std::ranges::count(files.extensions, extension) > 0)
            return files.type;
    }
    return Type::None;
}

bool ResourceFactory::IsPreloadable(Type type)
{
    // With several extensions the file is not known beforehand, and movies are streamed.
    return IsKnown(type) && type != Type::Movie && GetExtensions(type).size() == 1;
}

void ResourceFactory::Dump() const
{
    constexpr const char* kRule = "==========================";
    Log::Message(LogCategory::Debug, kRule);
    Log::Message(LogCategory::Debug, "Dumping Resource Factory :");
    Log::Message(LogCategory::Debug, kRule);

    int number = 0;
    const auto list = [&number](std::span<Resource* const> resources, char kind) {
        for (const Resource* resource : resources) {
            const String& name = resource->GetName();
            Log::MessageF(LogCategory::Debug, "    [%.3d] '%s' (type: %c, cat: %d, ref: %d)", number++,
                          name.IsEmpty() ? "Unknown" : name.CStr(), kind, int(resource->GetType()),
                          int(resource->GetRefCount()));
        }
    };
    for (const TypeState& state : m_types) {
        list(state.temporary, 'T');
        list(state.named.GetValues(), 'P');
    }
    Log::Message(LogCategory::Debug, kRule);
}

} // namespace Corvane::EngineCore
