#include "EngineCore/LowLevel/Resource/PluginExtractor.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Files/ResourceFileHeader.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Text/Digests.h"
#include "EngineCore/LowLevel/Resource/PakFile.h"
#include "EngineCore/LowLevel/Resource/PluginSignature.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace Corvane::EngineCore {

namespace {

constexpr std::string_view kManifestEndMarker = "</manifest>";
constexpr uint32_t kMinTrailerSize = 3; // anything shorter is just the end of the last line
constexpr uint32_t kSignatureSection = 7;
constexpr uint32_t kSignatureSize = 128;
constexpr uint32_t kSignatureClearSize = 5; // the rest is scrambled
constexpr uint32_t kSignatureKeyMask = 0xFFFFFFFF;

constexpr uint8_t kGameVersionApplicationId = 16;

constexpr std::string_view kPlatformNames[] = {"Windows", "WinCE", "Mac",      "Linux",   "XB360", "Symbian",
                                               "iOS",     "Wii",   "Angstrom", "Android", "PSP",   "Palm",
                                               "PS3",     "NaCl",  "Airplay",  "3DS",     "Bada",  "Brew"};

// As PEM text; empty when the manifest has none.
String FindCertificate(std::string_view manifest)
{
    constexpr std::string_view kOpeningTag = "<certificate>";
    const size_t tag = manifest.find(kOpeningTag);
    const size_t end = manifest.find("</certificate>", tag);
    if (end == std::string_view::npos)
        return {};
    const size_t start = tag + kOpeningTag.size();
    return String(kCertificateBeginLine) + '\n' + manifest.substr(start, end - start) + kCertificateEndLine;
}

bool IsForThisPlatform(std::string_view name)
{
    return !name.ends_with(".a") && std::ranges::none_of(kPlatformNames, [name](std::string_view platform) {
        return platform != kPluginPlatformName && name.find(String("Contents/") + platform + '/') != name.npos;
    });
}

// Whether the name, appended to a folder, stays inside it. The system would cut a path at a zero byte.
bool IsSafeName(std::string_view name)
{
    for (size_t start = 0; start <= name.size();) {
        const size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return name.find('\0') == std::string_view::npos;
}

std::string_view FolderOf(std::string_view path)
{
    return path.substr(0, path.rfind('/'));
}

SHA1Digest DigestOf(std::span<const uint8_t> bytes)
{
    SHA1Context context;
    SHA1Input(context, bytes.data(), bytes.size());
    SHA1Digest digest{};
    SHA1Result(context, digest);
    return digest;
}

// Every file that an extraction wrote in this process, under the real path of its file, with what was written. A pack
// may be opened on any thread.
struct ExtractedFile {
    String path;
    uint64_t size = 0;
    SHA1Digest digest{};
};

struct ExtractedFiles {
    std::mutex mutex;
    Array<ExtractedFile> files;
};

ExtractedFiles& GetExtractedFiles()
{
    static ExtractedFiles extracted;
    return extracted;
}

void RecordExtractedFile(const String& destination, std::span<const uint8_t> bytes)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(destination.CStr(), nullptr), &std::free);
    if (!resolved)
        return;
    ExtractedFile file{String(resolved.get()), bytes.size(), DigestOf(bytes)};
    ExtractedFiles& extracted = GetExtractedFiles();
    const std::scoped_lock lock(extracted.mutex);
    // Those deleted since are of no use, and a game that opens many packs would gather them.
    extracted.files.RemoveIf([](const ExtractedFile& known) { return !FileExists(known.path); });
    for (ExtractedFile& known : extracted.files) {
        if (known.path == file.path)
            return void(known = std::move(file));
    }
    extracted.files.Add(std::move(file));
}

} // namespace

Array<String> PluginExtractor::FindManifests(std::span<const PakFileEntry> records)
{
    Array<String> manifests;
    for (const PakFileEntry& entry : records) {
        if (entry.name.BeginsWith("Plugins") && entry.name.EndsWith("Manifest.xml"))
            manifests.Add(entry.name);
    }
    return manifests;
}

void PluginExtractor::Run(std::span<const String> manifests, std::string_view mainEntry, String& folder)
{
    if (manifests.empty()) {
        folder.Empty();
        return;
    }
    if (const uint32_t applicationId = ReadApplicationId(mainEntry))
        folder += String::Format("%x/", applicationId);
    for (const String& manifest : manifests)
        HandlePlugin(manifest, folder);
    folder += "Plugins/";
}

// Goes to the index itself, since the pack is not enabled yet.
bool PluginExtractor::Read(uint32_t nameCrc, Buffer& content)
{
    const PakFileEntry* entry = m_pack.m_index.entries.Get(nameCrc);
    return entry && m_pack.ReadEntry(*entry, content);
}

uint32_t PluginExtractor::ReadApplicationId(std::string_view mainEntry)
{
    Buffer content;
    File game;
    ResourceFileHeader header;
    if (mainEntry.empty() || !Read(Crc32::Compute((String("Games/") + mainEntry + ".gam").View()), content) ||
        !game.OpenBytes(content.GetBytes()) || !header.Read(game) || header.version < kGameVersionApplicationId)
        return 0;
    return game.Read<uint32_t>();
}

void PluginExtractor::HandlePlugin(const String& manifestName, const String& folder)
{
    const uint32_t manifestCrc = Crc32::Compute(manifestName.View());
    Buffer manifest;
    if (!Read(manifestCrc, manifest)) {
        Log::WarningF(LogCategory::None, "Native plugin : failed to open %s", manifestName.CStr());
        return;
    }
    const size_t marker = manifest.GetText().find(kManifestEndMarker);
    if (marker == std::string_view::npos || marker == 0) {
        Log::Warning(LogCategory::None, "Plugin is invalid : cannot find manifest end marker");
        return;
    }

    // The text includes the character that ends its last line.
    const auto textSize = uint32_t(std::min<size_t>(marker + kManifestEndMarker.size() + 1, manifest.GetSize()));
    Array<uint32_t> signedFiles = {manifestCrc};
    const Verdict verdict = CheckTrailer(manifest, textSize, signedFiles);
    if (verdict == Verdict::Refused || (verdict == Verdict::Unsigned && m_needsSignature))
        return;

    const std::string_view pluginFolder = FolderOf(manifestName);
    m_pack.m_index.entries.RemoveIf([&](uint32_t nameCrc, const PakFileEntry& entry) {
        if (!entry.name.BeginsWith(pluginFolder))
            return false;
        if (!m_needsSignature || signedFiles.Contains(nameCrc))
            Extract(entry, folder);
        return true;
    });
}

PluginExtractor::Verdict PluginExtractor::CheckTrailer(const Buffer& manifest, uint32_t textSize,
                                                       Array<uint32_t>& signedFiles)
{
    File trailer;
    if (!trailer.OpenBytes(manifest.GetBytes().subspan(textSize)) || trailer.GetRemaining() < kMinTrailerSize)
        return Verdict::Unsigned;
    const String certificate = FindCertificate(manifest.GetText());
    const String digest = SHA1HexDigest(manifest.GetText().substr(0, textSize));

    Verdict verdict = Verdict::Unsigned;
    for (auto sections = trailer.Read<uint32_t>(); sections > 0 && !trailer.HasOverrun(); --sections) {
        const auto type = trailer.Read<uint32_t>();
        const auto files = trailer.Read<Array<uint32_t>>();
        if (files.IsEmpty())
            continue;
        const Buffer signature(trailer.ReadBytes(kSignatureSize));
        // A signature counts only when at least one byte follows it.
        if (type != kSignatureSection || trailer.GetRemaining() == 0 || certificate.IsEmpty())
            continue;
        if (!Verify(certificate, digest, files, signature))
            return Verdict::Refused;
        signedFiles.Append(files);
        verdict = Verdict::Verified;
    }
    return verdict;
}

bool PluginExtractor::Verify(std::string_view certificate, const String& manifestDigest,
                             std::span<const uint32_t> files, Buffer signature)
{
    Buffer signedData;
    signedData.AddData(manifestDigest.View());
    for (const uint32_t nameCrc : files) {
        if (!m_pack.m_index.entries.Contains(nameCrc)) {
            Log::Warning(LogCategory::None, "Failed to open plugin : a signed file is missing");
            return false;
        }
        if (Buffer content; Read(nameCrc, content))
            signedData.AddData(SHA1HexDigest(content.GetText()).View());
    }

    const uint32_t key = Crc32::Compute(manifestDigest.View()) & kSignatureKeyMask;
    signature.XOR(sizeof key, &key, kSignatureClearSize, kSignatureSize, 0);
    if (!ValidatePluginCertificate(certificate)) {
        Log::Warning(LogCategory::None, "Failed to open plugin : cannot validate certificate.");
        return false;
    }
    if (!VerifyPluginSignature(certificate, signature, signedData)) {
        Log::Warning(LogCategory::None, "Failed to open plugin : cannot validate signature.");
        return false;
    }
    return true;
}

void PluginExtractor::Extract(const PakFileEntry& entry, const String& folder)
{
    Buffer content;
    if (!IsForThisPlatform(entry.name) || !m_pack.ReadEntry(entry, content))
        return;
    const String destination = folder + entry.name;
    if (IsSafeName(entry.name) && CreateDirectory(String(FolderOf(destination))) && WriteFile(destination, content)) {
        RecordExtractedFile(destination, content.GetBytes());
        Log::MessageF(LogCategory::None, "Native plugin : Extract %s", destination.CStr());
    } else
        Log::WarningF(LogCategory::None, "Native plugin : Failed to extract %s", destination.CStr());
}

bool PluginExtractor::WasExtracted(std::string_view realPath, std::span<const uint8_t> bytes)
{
    const SHA1Digest digest = DigestOf(bytes);
    ExtractedFiles& extracted = GetExtractedFiles();
    const std::scoped_lock lock(extracted.mutex);
    return std::ranges::any_of(extracted.files, [&](const ExtractedFile& file) {
        return file.path == realPath && file.size == bytes.size() && file.digest == digest;
    });
}

} // namespace Corvane::EngineCore
