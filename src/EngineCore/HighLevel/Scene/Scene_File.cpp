// The scene file.
#include "EngineCore/HighLevel/Scene/Scene.h"

#include "EngineCore/EditionLevel/SceneEditionManager.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Object/RecordPath.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/HighLevel/Scene/SceneFactory.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionCurrentCamera = 6;
constexpr uint8_t kVersionOneObjectList = 7;
constexpr uint8_t kVersionNavigation = 8;
constexpr uint8_t kVersionMusic = 9;
constexpr uint8_t kVersionTags = 12;
constexpr uint8_t kVersionLightmaps = 16;
constexpr uint8_t kVersionTerrain = 18;
constexpr uint8_t kVersionSectors = 22;
constexpr uint8_t kVersionResourceList = 24;
constexpr uint8_t kVersionOcean = 31;

// Older files have a list of objects for each of the kinds that there were.
constexpr int kOldObjectListCount = 7;
constexpr uint32_t kNoCameraID = 0xFFFFFFFF;
constexpr uint32_t kSmallestStoredTag = 2 * sizeof(uint32_t);

template <class Function>
void ReadObjectList(File& file, Function take)
{
    ObjectFactory& factory = *Kernel::GetInstance().GetObjectFactory();
    const uint32_t count = file.ReadCount(kEmptySectionSize);
    for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i) {
        if (const Ref<Object> object = factory.LoadObject(file))
            take(*object);
    }
}

int CountStoredObjects(const Scene& scene)
{
    return int(scene.GetObjectCount() - scene.GetUnsavedObjectCount(kAllObjectTypes));
}

} // namespace

bool Scene::Load()
{
    if (m_loaded) {
        Log::Warning(LogCategory::LoadSave, "Scene already loaded...");
        return true;
    }
    Clear();

    File file;
    uint8_t version;
    if (!LoadHeader(file, version))
        return false;
    if (!LoadContents(file, version)) {
        Log::WarningF(LogCategory::LoadSave, "Scene '%s' could not be loaded", m_name.CStr());
        Clear();
        return false;
    }
    file.Close();
    FinishLoading();

    // Outside the editor a rewrite would drop the edition data.
    // The scene loaded; a rewrite that fails is tried again at the next load.
    if (version < kVersionOneObjectList && !Kernel::GetInstance().IsPlayerMode())
        (void)Save();
    ClearReferencedResources();
    return true;
}

bool Scene::LoadHeader(File& file, uint8_t& version)
{
    if (m_name.IsEmpty()) {
        Log::Warning(LogCategory::LoadSave, "Trying to load a scene file an empty file name");
        return false;
    }
    const String path = BuildRecordLoadPath(m_name, SceneFactory::GetFolder(), SceneFactory::GetExtension());
    if (!file.OpenForLoad(path))
        return false;

    ResourceFileHeader header;
    if (!header.Read(file)) {
        Log::WarningF(LogCategory::LoadSave, "Trying to load scene file '%s' with a bad magic number", path.CStr());
        return false;
    }
    if (header.version > kFileVersion) {
        Log::WarningF(LogCategory::LoadSave, "Trying to load file '%s' which has been saved in a more recent format...",
                      path.CStr());
    }
    m_format = header.format;
    version = header.version;
    return true;
}

bool Scene::LoadContents(File& file, uint8_t version)
{
    const ScopedBasePath basePath(GetFolderOfName(m_name));
    if (version >= kVersionResourceList)
        SkipSection(file);
    TransferEnvironment(file, version);

    if (version >= kVersionOneObjectList)
        LoadObjects(file);
    else
        LoadOldObjectLists(file);
    if (version >= kVersionCurrentCamera)
        LoadCurrentCamera(file);
    if (version >= kVersionTags)
        TransferSection(file, [&] { LoadTags(file); });

    LoadManagers(file, version);
    return !file.HasOverrun();
}

void Scene::TransferEnvironment(File& file, uint8_t version)
{
    m_environment.TransferSections(file, version);
    if (version >= kVersionOcean)
        (void)(file.IsReadOnly() ? m_ocean.Load(file, version) : m_ocean.Save(file));
    m_environment.TransferShadowSection(file, version);
}

void Scene::LoadObjects(File& file)
{
    // New identifiers can be given only once all of the file's own are known.
    Array<Ref<Object>> rejected;
    ReadObjectList(file, [&](Object& object) {
        if (!AddObjectKeepID(object))
            rejected.Add(&object);
    });
    ComputeNextObjectID();

    for (Object* object : rejected) {
        if (AddObject(*object, Numbering::Anew)) {
            Log::WarningF(LogCategory::LoadSave, "Changed ID of object '%s' to %#.8x", object->GetEditionName(),
                          object->GetID());
        }
    }
}

void Scene::LoadOldObjectLists(File& file)
{
    for (int list = 0; list < kOldObjectListCount; ++list) {
        ReadObjectList(file, [&](Object& object) {
            if (AddObjectKeepID(object))
                return;
            Log::WarningF(LogCategory::LoadSave, "Changed ID of object '%s'", object.GetEditionName());
            ComputeNextObjectID();
            AddObject(object, Numbering::Anew);
        });
    }
    ComputeNextObjectID();
}

void Scene::LoadCurrentCamera(File& file)
{
    const auto id = file.Read<uint32_t>();
    Object* camera = id == kNoCameraID ? nullptr : FindObject(id);
    SetCurrentCamera(camera && camera->HasType(ObjectType::Camera) ? camera : nullptr);
}

void Scene::LoadTags(File& file)
{
    const uint32_t count = file.ReadCount(kSmallestStoredTag);
    for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i) {
        const auto tag = file.Read<String>();
        SetObjectTag(tag, file.Read<uint32_t>());
    }
}

// A manager whose section does not load stays empty, and the scene goes on with the next section.
void Scene::LoadManagers(File& file, uint8_t version)
{
    if (version >= kVersionNavigation)
        TransferSection(file, [&] { (void)m_navigation.Load(file); });
    if (version >= kVersionMusic)
        TransferSection(file, [&] { (void)m_music.Load(file); });
    if (version >= kVersionLightmaps)
        TransferSection(file, [&] { (void)m_lightmaps.Load(file); });
    if (version >= kVersionTerrain)
        TransferSection(file, [&] {
            if (Terrain* terrain = CreateTerrain())
                (void)terrain->Load(file);
        });
    if (version >= kVersionSectors)
        TransferSection(file, [&] { (void)m_sectors.Load(file, version); });

    bool hasEditionData = false;
    TransferSection(file, [&] {
        hasEditionData = true;
        if (m_edition)
            (void)m_edition->Load(file);
    });
    if (!hasEditionData && !file.HasOverrun())
        Log::Message(LogCategory::LoadSave, "No edition data found");
}

void Scene::FinishLoading()
{
    if (m_edition)
        m_edition->RebuildSelection();
    PreRender();
    if (!m_sectors.HasUsableTree()) {
        Log::MessageF(LogCategory::LoadSave, "Sectorizing scene '%s'", m_name.CStr());
        if (!m_sectors.Sectorize())
            Log::WarningF(LogCategory::LoadSave, "Scene '%s' sectorization failed", m_name.CStr());
    }
    if (m_terrain)
        m_terrain->GetChunkTree().UpdateNodeObjects();
    Reinit();

    Log::MessageF(LogCategory::LoadSave, "Scene '%s' loaded (%d objects, memory used: %d)", m_name.CStr(),
                  CountStoredObjects(*this), int(Memory::GetUsedMemory()));
    m_loaded = true;
}

bool Scene::Save()
{
    if (m_name.IsEmpty()) {
        Log::Warning(LogCategory::LoadSave, "Trying to save a scene file an empty file name");
        return false;
    }
    CheckIntegrity(true);

    File file;
    if (!file.OpenForSave(BuildRecordSavePath(m_name, SceneFactory::GetFolder(), SceneFactory::GetExtension())))
        return false;
    ResourceFileHeader{.format = m_format, .version = kFileVersion}.Write(file);
    if (!SaveContents(file)) {
        file.Discard();
        return false;
    }
    if (!file.Close())
        return false;
    Log::MessageF(LogCategory::LoadSave, "Saved scene '%s' ( %d objects )", m_name.CStr(), CountStoredObjects(*this));
    return true;
}

bool Scene::SaveContents(File& file)
{
    ResourceSearch search = {.skipModels = true};
    SearchReferencedResources(kAllObjectTypes, search, true);
    ScenePreloader::SaveList(file, search.found);
    TransferEnvironment(file, kFileVersion);

    if (!SaveObjects(file))
        return false;
    file << (m_currentCamera ? m_currentCamera->GetID() : kNoCameraID);
    TransferSection(file, [&] { SaveTags(file); });
    return SaveManagers(file);
}

bool Scene::SaveObjects(File& file)
{
    file << GetSavedObjectCount(kAllObjectTypes);
    bool saved = true;
    for (Object& object : m_objects) {
        if (object.IsSaved() && !object.HasParent())
            TransferSection(file, [&] { saved &= object.Save(file); });
    }
    return saved;
}

void Scene::SaveTags(File& file) const
{
    file << GetTaggedObjectCount();
    for (uint32_t i = 0; i < GetTaggedObjectCount(); ++i)
        file << GetTaggedObjectTagAt(i) << GetTaggedObjectAt(i)->GetID();
}

// The file records a failed write, and FinishSave reports it.
bool Scene::SaveManagers(File& file)
{
    TransferSection(file, [&] { (void)m_navigation.Save(file); });
    TransferSection(file, [&] { (void)m_music.Save(file); });
    TransferSection(file, [&] { (void)m_lightmaps.Save(file); });
    bool terrainSaved = true;
    TransferSection(file, [&] {
        if (m_terrain)
            terrainSaved = m_terrain->Save(file);
    });
    TransferSection(file, [&] { (void)m_sectors.Save(file); });
    TransferSection(file, [&] {
        if (m_edition)
            (void)m_edition->Save(file);
    });
    return terrainSaved && !file.HasOverrun();
}

bool Scene::SearchReferencedResources(ObjectTypes objectMask, ResourceSearch& search, bool skipTerrain) const
{
    bool added = false;
    for (const Object& object : m_objects) {
        if (object.MatchesTypes(objectMask))
            added |= object.SearchReferencedResources(search);
    }
    added |= m_music.SearchReferencedResources(search);
    added |= m_environment.SearchReferencedResources(search);
    if (m_terrain && !skipTerrain)
        added |= m_terrain->SearchReferencedResources(search, search.skipModels);
    if (m_ocean.Exists())
        added |= search.Add(m_ocean.GetFoamMap());
    return added;
}

bool Scene::PrepareResourcePreloading()
{
    File file;
    uint8_t version;
    if (m_loaded || !LoadHeader(file, version))
        return false;
    return version < kVersionResourceList || m_preloader.LoadList(file);
}

float Scene::PreloadNextResource()
{
    m_preloader.PreloadNext(GetFolderOfName(m_name));
    return GetPreloadingProgress();
}

} // namespace Corvane::EngineCore
