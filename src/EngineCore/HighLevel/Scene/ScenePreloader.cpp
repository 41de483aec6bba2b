#include "EngineCore/HighLevel/Scene/ScenePreloader.h"

#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/FileManager.h"
#include "EngineCore/LowLevel/Core/Files/GamePaths.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kSmallestStoredEntry = sizeof(uint8_t) + sizeof(uint32_t);
constexpr float kMaxProgressWhilePending = 0.99f;

// Asks the file manager for the file when it has not been asked yet.
bool RequestFile(Resource::Type type, std::string_view name)
{
    FileManager* manager = Kernel::GetInstance().GetFileManager();
    if (!manager || !ResourceFactory::IsPreloadable(type))
        return true;

    const String path = Resource::GetFactory().BuildPath(type, name);
    if (manager->IsFileQueuedForLoad(path))
        return false;
    // An incomplete entry stands for a file that is missing or too large. Waiting would not change that.
    if (const FileManager::FileEntry* entry = manager->FindCachedFile(path); entry && !entry->busy)
        return true;
    manager->PreloadFile(path);
    return false;
}

} // namespace

bool ScenePreloader::LoadList(File& file)
{
    Clear();
    const bool whole = TransferSection(file, [&] {
        const uint32_t count = file.ReadCount(kSmallestStoredEntry);
        for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i) {
            ResourceRef resource;
            file >> StoredAs<uint8_t>(resource.type) >> resource.name;
            // The preload reads the file itself, before the factory would refuse it.
            if (CheckNameStaysInFolder(resource.name.View(), "Resource"))
                m_pending.Add(std::move(resource));
        }
    });
    if (!whole)
        Clear();
    return whole;
}

void ScenePreloader::SaveList(File& file, std::span<const ResourceRef> resources)
{
    const FileSection section{file};
    file << uint32_t(resources.size());
    for (const ResourceRef& resource : resources)
        file << StoredAs<uint8_t>(resource.type) << Resource::WithoutImportMarker(resource.name);
}

void ScenePreloader::PreloadNext(std::string_view sceneFolder)
{
    if (m_pending.IsEmpty())
        return;
    const ScopedBasePath basePath(sceneFolder);
    const Resource::Type type = m_pending.GetLast().type;
    const String name = String(sceneFolder) + m_pending.GetLast().name;
    if (!RequestFile(type, name))
        return;

    if (Ref<Resource> resource = Resource::GetFactory().GetResource(type, name))
        m_loaded.Add(std::move(resource));
    m_pending.RemoveLast();
}

float ScenePreloader::GetProgress() const
{
    if (m_pending.IsEmpty())
        return 1.0f;
    const auto loaded = float(m_loaded.GetCount());
    return std::min(loaded / (loaded + float(m_pending.GetCount())), kMaxProgressWhilePending);
}

void ScenePreloader::Clear()
{
    m_loaded.RemoveAll();
    m_pending.RemoveAll();
}

} // namespace Corvane::EngineCore
