// The `cache` package: the client's download cache, reached through the kernel.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/GamePaths.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

using std::string_view;

constexpr string_view kFileScheme = "file://";
constexpr float kNoFile = -1.0f;

void AddFile(Kernel& kernel, string_view name, const String& uri, const String& header)
{
    kernel.AddCacheFile(name, uri, header, false);
}

void AddStreamFile(Kernel& kernel, string_view name, const String& uri)
{
    kernel.AddCacheFile(name, uri, {}, true);
}

void RemoveFile(Kernel& kernel, string_view name)
{
    kernel.RemoveCacheFile(name);
}

// A file that a script reads by its path is one of the game's folders, or is named in a warning and not read. The
// warning names the file as the script did.
std::optional<String> ResolveReadPath(Kernel& kernel, const char* function, string_view path, string_view named = {})
{
    const Game* game = kernel.GetCurrentGame();
    const GameFolders folders{.home = kernel.GetHomeDirectory().View(),
                              .packs = game ? game->GetApplicationFolder().View() : string_view()};
    std::optional<String> resolved = ResolveGamePath(path, PathUse::Read, folders);
    if (named.empty())
        named = path;
    if (!resolved)
        WarnRefusalF(LogCategory::Scripting, "cache.%s : '%.*s' is outside the game's folders", function,
                     int(named.size()), named.data());
    return resolved;
}

// A cache name may stand for a local file, which is then read in place: the cache is given the address of the file
// that the name leads to.
std::optional<String> GetReadableName(Kernel& kernel, const char* function, string_view name)
{
    if (!name.starts_with(kFileScheme))
        return String(name);
    const std::optional<String> path = ResolveReadPath(kernel, function, name);
    return path ? std::optional(String(kFileScheme) + *path) : std::nullopt;
}

float GetFileStatus(Kernel& kernel, string_view name)
{
    const std::optional<String> readable = GetReadableName(kernel, "getFileStatus", name);
    return readable ? kernel.GetCacheFileStatus(readable->View()) : kNoFile;
}

void CancelFileReceiving(Kernel& kernel, string_view name)
{
    if (const std::optional<String> readable = GetReadableName(kernel, "cancelFileReceiving", name))
        kernel.CancelCacheFileReceiving(readable->View());
}

// The file is the one that the cache's name of it leads to: in the home or beside the packs, never in the working
// folder.
std::optional<float> GetFileProperty(Kernel& kernel, string_view name, CacheFileProperty property)
{
    const String cacheName = kernel.BuildCacheFileName(name);
    if (cacheName.IsEmpty())
        return std::nullopt;
    const std::optional<String> path = ResolveReadPath(kernel, "getFileProperty", cacheName.View(), name);
    return path ? kernel.GetCacheFileProperty(name, property, path->View()) : std::nullopt;
}

String GetFileContentAsString(Kernel& kernel, string_view name)
{
    const std::optional<String> path = ResolveReadPath(kernel, "getFileContentAsString", name);
    File file;
    return path && file.OpenForLoad(*path, File::kWholeText) ? String(file.GetBuffer().GetText()) : String();
}

// For the next two, a plug-in passes an address of its own in place of a handle.
uint8_t* ToAddress(ScriptValue value)
{
    return reinterpret_cast<uint8_t*>(value.call->GetHandle(value.index));
}

bool CopyFileIntoMemory(Kernel& kernel, ScriptValue name, ScriptValue destination)
{
    File file;
    if (name.GetType() != ScriptCall::Type::String || !ToAddress(destination))
        return false;
    const std::optional<std::string_view> text = name.GetWholeText();
    const std::optional<String> path = text ? ResolveReadPath(kernel, "copyFileIntoMemory", *text) : std::nullopt;
    if (!path || !file.OpenForLoad(*path))
        return false;
    std::ranges::copy(file.GetBuffer().GetBytes(), ToAddress(destination));
    return !file.GetBuffer().IsEmpty();
}

// The cache may keep the copy in memory, where it counts for the scripts: past their bound it is not made.
bool StoreFileFromMemory(ScriptCall& call, Kernel& kernel, string_view name, ScriptValue source, uint32_t size)
{
    return ToAddress(source) && size > 0 && call.HasRoomFor(size) &&
           kernel.ReceiveCacheFile(name, Buffer({ToAddress(source), size})) && kernel.GetCacheFileStatus(name) > 0.0f;
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&AddFile>("addFile", "", "sFileName, sFileURI, sOptionalHeader"),
    Row<&AddStreamFile>("addStreamFile", "", "sFileName, sFileURI"),
    Row<&GetFileStatus, kNoFile>("getFileStatus", "nStatus", "sFileName"),
    Row<&Kernel::PauseCacheFileReceiving>("pauseFileReceiving", "", "sFileName"),
    Row<&Kernel::ResumeCacheFileReceiving>("resumeFileReceiving", "", "sFileName"),
    Row<&CancelFileReceiving>("cancelFileReceiving", "", "sFileName"),
    Row<&Kernel::SendCacheFile>("sendFile", "bOK", "sFileName, sFileURI"),
    Row<&Kernel::GetCacheFileSendStatus, kNoFile>("getFileSendStatus", "nStatus", "sFileName"),
    Row<&RemoveFile>("removeFile", "", "sFileName"),
    Row<&Kernel::EmptyCache>("empty"),
    Row<&GetFileProperty>("getFileProperty", "...", "sFileName, kProperty"),
    Row<&GetFileContentAsString>("getFileContentAsString", "sContent", "sFileName"),
    NativeOnly(Row<&CopyFileIntoMemory>("copyFileIntoMemory", "bOK", "sFileName, hDestination")),
    NativeOnly(Row<&StoreFileFromMemory>("storeFileFromMemory", "bOK", "sFileName, hSource, nSize")),
};

constexpr ScriptAPIConstant kConstants[] = {
    Constant("kPropertyWidth", CacheFileProperty::Width),
    Constant("kPropertyHeight", CacheFileProperty::Height),
    Constant("kPropertySize", CacheFileProperty::Size),
};

} // namespace

constexpr ScriptAPIPackage kCachePackage("cache", kFunctions, kConstants);

} // namespace Corvane::EngineCore
