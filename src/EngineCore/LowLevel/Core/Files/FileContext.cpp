#include "EngineCore/LowLevel/Core/Files/FileContext.h"

namespace Corvane::EngineCore {

FileContext& FileContext::Get()
{
    // Never destroyed: the kernel may shut down during static destruction, and closes files as it does.
    alignas(FileContext) static std::byte storage[sizeof(FileContext)];
    static FileContext* const context = ::new (storage) FileContext;
    return *context;
}

void FileContext::SetHomeDirectory(std::string_view path)
{
    String home(path);
    if (path.size() > 1 && !path.ends_with('/') && !path.ends_with('\\'))
        home += '/';
    const std::scoped_lock lock(m_homeMutex);
    m_homeDirectory = std::move(home);
}

std::string_view FileContext::WithoutHomeDirectory(std::string_view path) const
{
    const std::scoped_lock lock(m_homeMutex);
    return path.starts_with(m_homeDirectory.View()) ? path.substr(m_homeDirectory.GetCharCount()) : path;
}

const String& FileContext::GetBasePath() const
{
    static const String none;
    return m_basePaths.IsEmpty() ? none : m_basePaths.GetLast();
}

void FileContext::Reset()
{
    SetHomeDirectory("");
    m_basePaths.RemoveAll(true);
    runMode = RunMode::Player;
    embedded = false;
    willShutdown = false;
    resourceFormat = ResourceFormat::X;
    pluginAuthorityFile.Empty();
    fileManager = nullptr;
    resourceFactory = nullptr;
    refusals.Forget();
}

} // namespace Corvane::EngineCore
