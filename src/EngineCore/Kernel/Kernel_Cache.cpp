#include "EngineCore/Kernel/Kernel.h"

#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/HighLevel/Scene/SceneFactory.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Images/ImageFileInfo.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr size_t kExtensionLength = 3;
constexpr float kNoSuchFile = -1.0f;

constexpr struct {
    std::string_view extension;
    std::optional<ImageInfo> (*read)(const String& path);
} kImageHeaderReaders[] = {
    {"tga", ImageUtils::GetTGAFileInfo},
    {"jpg", ImageUtils::GetJPGFileInfo},
    {"dds", ImageUtils::GetDDSFileInfo},
    {"ddz", ImageUtils::GetDDZFileInfo},
};

bool CheckCacheName(std::string_view name)
{
    if (name.size() > kExtensionLength + 1 && name[name.size() - kExtensionLength - 1] == '.')
        return true;
    Log::WarningF(LogCategory::Debug, "Cache : invalid file name ( '%s' ) : format must be 'filename.ext'",
                  String(name).CStr());
    return false;
}

// Of a checked name.
String LowerCaseExtension(std::string_view name)
{
    String extension(name.substr(name.size() - kExtensionLength));
    extension.ToLower();
    return extension;
}

template <class Hook>
bool CheckCacheAvailable(const Hook& hook)
{
    if (!hook)
        Log::Warning(LogCategory::None, "Cache system not available...");
    return bool(hook);
}

// Calls an installed hook with the cache's own name of the file. Nothing for a name that has none.
template <class Hook>
void ForwardAction(const Hook& hook, std::string_view name, const auto&... arguments)
{
    if (const String cacheName = Kernel::GetInstance().BuildCacheFileName(name); !cacheName.IsEmpty())
        hook(cacheName, arguments...);
}

template <class Hook, class Result>
Result ForwardQuery(const Hook& hook, Result neutral, std::string_view name, const auto&... arguments)
{
    const String cacheName = Kernel::GetInstance().BuildCacheFileName(name);
    return cacheName.IsEmpty() ? neutral : hook(cacheName, arguments...);
}

} // namespace

String Kernel::BuildCacheFileName(std::string_view name) const
{
    if (!CheckCacheName(name))
        return {};
    const String extension = LowerCaseExtension(name);
    if (extension == SceneFactory::GetExtension())
        return String(SceneFactory::GetFolder()) + name;
    if (extension == ObjectModelFactory::GetExtension())
        return String(ObjectModelFactory::GetFolder()) + name;

    const Resource::Type type = ResourceFactory::GetTypeFromExtension(extension);
    if (type == Resource::Type::None || !GetResourceFactory())
        return String(name);
    return String("Resources/") + GetResourceFactory()->GetDirectory(type) + name;
}

void Kernel::AddCacheFile(std::string_view name, const String& uri, const String& header, bool stream)
{
    if (!m_addFile || !CheckCacheName(name))
        return;
    const bool isMovie = ResourceFactory::GetTypeFromExtension(LowerCaseExtension(name)) == Resource::Type::Movie;
    ForwardAction(m_addFile, name, uri, header, stream && isMovie);
}

float Kernel::GetCacheFileStatus(std::string_view name)
{
    return CheckCacheAvailable(m_fileStatus) ? ForwardQuery(m_fileStatus, kNoSuchFile, name) : kNoSuchFile;
}

float Kernel::GetCacheFileSendStatus(std::string_view name)
{
    return CheckCacheAvailable(m_fileSendStatus) ? ForwardQuery(m_fileSendStatus, kNoSuchFile, name) : kNoSuchFile;
}

void Kernel::PauseCacheFileReceiving(std::string_view name)
{
    if (CheckCacheAvailable(m_pauseFileReceiving))
        ForwardAction(m_pauseFileReceiving, name);
}

void Kernel::ResumeCacheFileReceiving(std::string_view name)
{
    if (CheckCacheAvailable(m_resumeFileReceiving))
        ForwardAction(m_resumeFileReceiving, name);
}

void Kernel::CancelCacheFileReceiving(std::string_view name)
{
    if (GetCacheFileStatus(name) < 1.0f)
        RemoveCacheFile(name);
}

bool Kernel::ReceiveCacheFile(std::string_view name, const Buffer& bytes)
{
    return m_receiveFile && ForwardQuery(m_receiveFile, false, name, bytes);
}

bool Kernel::RemoveCacheFile(std::string_view name)
{
    return m_removeFile && ForwardQuery(m_removeFile, false, name);
}

bool Kernel::SendCacheFile(std::string_view name, const String& uri)
{
    return m_sendFile && ForwardQuery(m_sendFile, false, name, uri);
}

std::optional<float> Kernel::GetCacheFileProperty(std::string_view name, CacheFileProperty property,
                                                  std::string_view path) const
{
    if (!CheckCacheName(name))
        return std::nullopt;
    if (property == CacheFileProperty::Size) {
        File file;
        return file.OpenForLoad(path.empty() ? BuildCacheFileName(name) : String(path))
                   ? std::optional<float>(file.GetBuffer().GetSize())
                   : std::nullopt;
    }
    if (property != CacheFileProperty::Width && property != CacheFileProperty::Height)
        return std::nullopt;

    for (const auto& [extension, readHeader] : kImageHeaderReaders) {
        if (LowerCaseExtension(name) != extension)
            continue;
        if (const std::optional<ImageInfo> image =
                readHeader(path.empty() ? GetHomeDirectory() + BuildCacheFileName(name) : String(path)))
            return float(property == CacheFileProperty::Width ? image->width : image->height);
    }
    return std::nullopt;
}

} // namespace Corvane::EngineCore
