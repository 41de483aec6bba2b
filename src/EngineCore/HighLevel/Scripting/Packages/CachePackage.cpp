// The `cache` package: the client's download cache, reached through the kernel.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"

namespace Corvane::EngineCore {

namespace {

using std::string_view;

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

String GetFileContentAsString(string_view name)
{
    File file;
    return file.OpenForLoad(name, File::kWholeText) ? String(file.GetBuffer().GetText()) : String();
}

// For the next two, a plug-in passes an address of its own in place of a handle.
uint8_t* ToAddress(ScriptValue value)
{
    return reinterpret_cast<uint8_t*>(value.call->GetHandle(value.index));
}

bool CopyFileIntoMemory(ScriptValue name, ScriptValue destination)
{
    File file;
    if (name.GetType() != ScriptCall::Type::String || !ToAddress(destination) || !file.OpenForLoad(name.GetText()))
        return false;
    std::ranges::copy(file.GetBuffer().GetBytes(), ToAddress(destination));
    return !file.GetBuffer().IsEmpty();
}

bool StoreFileFromMemory(Kernel& kernel, string_view name, ScriptValue source, uint32_t size)
{
    return ToAddress(source) && size > 0 && kernel.ReceiveCacheFile(name, Buffer({ToAddress(source), size})) &&
           kernel.GetCacheFileStatus(name) > 0.0f;
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&AddFile>("addFile", "", "sFileName, sFileURI, sOptionalHeader"),
    Row<&AddStreamFile>("addStreamFile", "", "sFileName, sFileURI"),
    Row<&Kernel::GetCacheFileStatus>("getFileStatus", "nStatus", "sFileName"),
    Row<&Kernel::PauseCacheFileReceiving>("pauseFileReceiving", "", "sFileName"),
    Row<&Kernel::ResumeCacheFileReceiving>("resumeFileReceiving", "", "sFileName"),
    Row<&Kernel::CancelCacheFileReceiving>("cancelFileReceiving", "", "sFileName"),
    Row<&Kernel::SendCacheFile>("sendFile", "bOK", "sFileName, sFileURI"),
    Row<&Kernel::GetCacheFileSendStatus>("getFileSendStatus", "nStatus", "sFileName"),
    Row<&RemoveFile>("removeFile", "", "sFileName"),
    Row<&Kernel::EmptyCache>("empty"),
    Row<&Kernel::GetCacheFileProperty>("getFileProperty", "...", "sFileName, kProperty"),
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
