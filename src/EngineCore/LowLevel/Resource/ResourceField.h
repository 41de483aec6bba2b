// A reference to a resource as a field of a file: its name, or the empty string for none. Reading loads the resource
// from under the current base path; one that cannot be loaded leaves the reference null.
//
//     file >> m_skeleton;     // a Ref<GFXSkeleton>
#pragma once

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

template <std::derived_from<Resource> T>
File& operator>>(File& file, Ref<T>& resource)
{
    resource = Resource::GetFactory().GetReferencedResource<T>(file.Read<String>());
    return file;
}

template <std::derived_from<Resource> T>
File& operator<<(File& file, const Ref<T>& resource)
{
    return file << (resource ? resource->GetNameForSave() : String());
}

} // namespace Corvane::EngineCore
