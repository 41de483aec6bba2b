#include "EngineCore/LowLevel/Resource/Resource.h"

#include "EngineCore/LowLevel/Core/EditionData.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr std::string_view kImportMarker = "@@ImPOrT@@";
constexpr std::string_view kEditionExtension = "edf";

bool WarnCorrupted(const String& name)
{
    Log::WarningF(LogCategory::LoadSave, "Trying to load corrupted resource file '%s'", name.CStr());
    return false;
}

} // namespace

Resource::Resource(Type type) : m_type(type), m_format(FileContext::Get().resourceFormat)
{
    if (FileContext::Get().runMode == RunMode::Editor)
        m_editionData = MakeOwned<EditionData>();
}

Resource::~Resource()
{
    if (m_listedBy)
        m_listedBy->Unlist(*this);
}

ResourceFactory& Resource::GetFactory()
{
    assert(FileContext::Get().resourceFactory);
    return *FileContext::Get().resourceFactory;
}

std::string_view Resource::WithoutImportMarker(std::string_view name)
{
    return name.starts_with(kImportMarker) ? name.substr(kImportMarker.size()) : name;
}

bool Resource::OpenResourceFile(File& file, bool binary, std::string_view extension) const
{
    if (m_name.IsEmpty()) {
        Log::Warning(LogCategory::LoadSave, "Trying to load a resource file with an empty name");
        return false;
    }

    const String path = GetFactory().BuildPath(m_type, m_name, extension);
    LoadOptions options = binary ? LoadOptions() : File::kWholeText;
    options.streamed = m_type == Type::Movie;
    if (!file.OpenForLoad(path, options)) {
        Log::WarningF(LogCategory::LoadSave, "Cannot open resource file '%s' for load", path.CStr());
        return false;
    }

    if (const auto lock = file.Lock(); !file.GetBuffer().IsEmpty())
        return true;
    file.Close();
    return false;
}

bool Resource::OpenForLoad(File& file, uint8_t& version, uint8_t newestVersion)
{
    if (!OpenResourceFile(file, true))
        return false;
    ResourceFileHeader header;
    if (!header.Read(file))
        return WarnCorrupted(m_name);

    m_format = header.format;
    version = header.version;
    if (version > newestVersion) {
        Log::WarningF(LogCategory::LoadSave,
                      "Trying to load resource file '%s' which has been saved in a more recent format", m_name.CStr());
    }
    return true;
}

bool Resource::OpenResourceFileForSave(File& file, bool binary) const
{
    if (m_name.IsEmpty()) {
        Log::Warning(LogCategory::LoadSave, "Trying to save a resource with no file name");
        return false;
    }
    if (!IsSavable()) {
        Log::Warning(LogCategory::LoadSave, "Trying to save a resource that cannot be saved");
        return false;
    }
    return file.OpenForSave(GetFactory().BuildSavePath(m_type, GetNameForSave()), binary);
}

bool Resource::OpenForSave(File& file, uint8_t version) const
{
    if (!OpenResourceFileForSave(file, true))
        return false;
    ResourceFileHeader{m_format, version}.Write(file);
    return true;
}

bool Resource::FinishLoad(File& file)
{
    file.Close();
    if (file.HasOverrun())
        return WarnCorrupted(m_name);
    SetModified(false);
    return true;
}

bool Resource::FinishSave(File& file)
{
    if (!file.Close())
        return false;
    SetModified(false);
    return true;
}

bool Resource::LoadEditionData()
{
    return m_editionData && m_editionData->Load(GetFactory().BuildSavePath(m_type, m_name, kEditionExtension));
}

bool Resource::SaveEditionData()
{
    if (!m_editionData)
        return false;
    const String path = GetFactory().BuildSavePath(m_type, GetNameForSave(), kEditionExtension);
    if (!m_editionData->IsEmpty())
        return m_editionData->Save(path);
    RemoveFile(path);
    return true;
}

bool ResourceSearch::Add(const Resource* resource)
{
    return resource && Wants(resource->GetType()) && (!modifiedOnly || resource->IsModified()) &&
           found.AddIfNotPresent({resource->GetType(), resource->GetName()});
}

bool ResourceSearch::Visit(const Resource* resource)
{
    const bool added = Add(resource);
    return (resource && resource->GetReferencedResources(*this)) || added;
}

} // namespace Corvane::EngineCore
