// The last step of opening a pack: checks the native plug-ins that it carries, and moves the files of the accepted ones
// to the disk, where a library can be loaded from. A problem is logged and affects only its own plug-in.
//
// A plug-in's manifest is XML, which may be followed by a trailer of sections. A signature section lists files by the
// checksums of their names, and signs the SHA-1 digests of the manifest and of those files.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore {

class Buffer;
class PakFile;
struct PakFileEntry;

// The folder, under a plug-in's "Contents", whose files are for this system.
inline constexpr std::string_view kPluginPlatformName = "iOS";

class PluginExtractor {
public:
    static Array<String> FindManifests(std::span<const PakFileEntry> records);

    PluginExtractor(PakFile& pack, bool needsSignature) : m_pack(pack), m_needsSignature(needsSignature) {}

    // `folder` comes in as the place to extract under, and goes out as the folder of the plug-ins, or empty.
    void Run(std::span<const String> manifests, std::string_view mainEntry, String& folder);

    // Whether an extraction of this process wrote these bytes to the file at that real path, which nothing has changed
    // since: what else lies in a plug-in folder did not come from a pack.
    static bool WasExtracted(std::string_view realPath, std::span<const uint8_t> bytes);

private:
    enum class Verdict { Unsigned, Verified, Refused };

    bool Read(uint32_t nameCrc, Buffer& content);
    uint32_t ReadApplicationId(std::string_view mainEntry);
    void HandlePlugin(const String& manifestName, const String& folder);
    Verdict CheckTrailer(const Buffer& manifest, uint32_t textSize, Array<uint32_t>& signedFiles);
    bool Verify(std::string_view certificate, const String& manifestDigest, std::span<const uint32_t> files,
                Buffer signature);
    void Extract(const PakFileEntry& entry, const String& folder);

    PakFile& m_pack;
    bool m_needsSignature;
};

} // namespace Corvane::EngineCore
