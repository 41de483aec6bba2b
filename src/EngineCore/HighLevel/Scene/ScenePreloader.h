// Loads the resources that a scene file lists, one at a time, so that loading the scene itself finds them ready.
// Each scene has its own. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Resource/Resource.h"

namespace Corvane::EngineCore {

class File;

class ScenePreloader {
public:
    // The scene file's list of resources. A broken one leaves nothing to preload.
    [[nodiscard]] bool LoadList(File& file);
    static void SaveList(File& file, std::span<const ResourceRef> resources);

    // From the end of the list. Does nothing while the file manager is still reading the resource's file.
    void PreloadNext(std::string_view sceneFolder);
    // Stays below 1 until nothing is left.
    float GetProgress() const;
    void Clear();

private:
    Array<ResourceRef> m_pending;
    Array<Ref<Resource>> m_loaded;
};

} // namespace Corvane::EngineCore
