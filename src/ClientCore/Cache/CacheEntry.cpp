// An entry's progress, and the steps that make its file ready for use.
#include "ClientCore/Cache/CacheEntry.h"

#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/PakFile.h"

namespace Corvane::ClientCore {

using enum CacheEntry::Flag;

namespace {

constexpr std::string_view kPackExtension = ".qmk";

float GetShare(int32_t done, uint32_t total)
{
    if (done == CacheEntry::kUnknown)
        return CacheStatus::kAbsent;
    return total == 0 ? 0.0f : std::min(float(uint32_t(done)) / float(total), CacheStatus::kAlmostReady);
}

} // namespace

void CacheEntry::SetFriendlyName(const String& name)
{
    m_friendlyName = name;
    if (name.EndsWith(kPackExtension))
        kind = Kind::Pack;
    else if (name.BeginsWith("temp/"))
        kind = Kind::Temporary;
}

void CacheEntry::SetPresent(uint32_t size)
{
    SetDownloadProgress(int32_t(size), size, true);
    flags.Set(Complete);
}

void CacheEntry::SetAbsent()
{
    SetDownloadProgress(kUnknown, 0, false);
    flags.Clear(Complete);
}

void CacheEntry::SetFailed()
{
    SetDownloadProgress(kFailed, uint32_t(kFailed), true);
    flags.Set(Complete);
}

void CacheEntry::SetDownloadProgress(int32_t newReceived, uint32_t newExpected, bool finalSeen)
{
    received = newReceived;
    expected = newExpected;
    flags.Set(FinalSeen, finalSeen);
}

void CacheEntry::SetSendProgress(int32_t newSent, bool complete)
{
    sent = newSent;
    flags.Set(SendComplete, complete);
}

float CacheEntry::GetProgress(bool loadPack)
{
    if (flags.Has(Removed))
        return CacheStatus::kAbsent;
    if (!flags.Has(Complete) || FlushBuffers())
        return GetShare(received, expected);
    if (received == kFailed)
        return CacheStatus::kFailed;
    // Every write has gone; a file that is not there failed to be written.
    if (HasHeader() && !IsInMemory() && !FileExists(path)) {
        SetFailed();
        return CacheStatus::kFailed;
    }
    return !loadPack || LoadPack() ? CacheStatus::kReady : CacheStatus::kAlmostReady;
}

float CacheEntry::GetSendProgress() const
{
    if (flags.Has(SendComplete))
        return CacheStatus::kReady;
    return sent == kFailed ? CacheStatus::kFailed : GetShare(sent, sendTotal);
}

bool CacheEntry::LoadPack()
{
    if (!flags.Has(PackLoaded) && flags.Has(Complete) && !FlushBuffers())
        flags.Set(PackLoaded, IsPack() ? OpenPack() : IsInMemory() || Preload());
    return flags.Has(PackLoaded);
}

bool CacheEntry::OpenPack()
{
    const char* name = m_friendlyName.CStr();
    String gameName;
    Owned<PakFile> pack = MakeOwned<PakFile>();
    if (!pack || !pack->Open(path, {.offset = dataOffset, .mainEntry = &gameName})) {
        Log::MessageF(LogCategory::Loading, "Packfile : %s failed to load from cache", name);
        received = kFailed;
        return false;
    }
    if (!gameName.IsEmpty() && kind != Kind::ApplicationPack) {
        Log::MessageF(LogCategory::Loading, "Packfile failed : %s contains a Game.", name);
        received = kFailed;
        return false;
    }

    Log::MessageF(LogCategory::Loading, "Packfile : %s loaded from cache", name);
    pack->SetEnabled(true);
    pack->SetMountName(m_friendlyName.View().substr(0, m_friendlyName.GetCharCount() - kPackExtension.size()));
    if (FileManager* fileManager = Kernel::GetInstance().GetFileManager())
        fileManager->AddPakFile(std::move(pack));
    return true;
}

// A file that finds the queue full is simply read when it is wanted.
bool CacheEntry::Preload()
{
    FileManager* fileManager = Kernel::GetInstance().GetFileManager();
    if (fileManager && !flags.Has(PreloadQueued))
        flags.Set(PreloadQueued, fileManager->PreloadFile(path));
    return !fileManager || !fileManager->IsFileQueuedForLoad(path);
}

void CacheEntry::Remove(bool deleteFile)
{
    flags.Clear({PackLoaded, PreloadQueued, SendComplete});
    flags.Set({Removed, HeaderDirty});
    received = sent = kUnknown;
    expected = sendTotal = 0;
    DropBuffers();
    if (!deleteFile || kind == Kind::Stream || flags.Has(Local) || path.IsEmpty())
        return;
    if (FileManager* fileManager = Kernel::GetInstance().GetFileManager())
        fileManager->AcquireCachedFile(path);
    RemoveFile(path);
}

} // namespace Corvane::ClientCore
