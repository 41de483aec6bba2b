// A pack file as it stands: its index, the plug-ins' manifests and every entry, whole and in parts.
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Resource/PakFile.h"
#include "fuzz/FuzzSupport.h"

using namespace Corvane::EngineCore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const String path = Corvane::Fuzzing::WriteInput("input.qmk", data, size);
    const std::filesystem::path plugins = Corvane::Fuzzing::Home() / "Plugins";
    String mainEntry = "Games/";
    String pluginFolder(plugins.string() + "/");
    PakFile pack;
    pack.SetEnabled(true);
    if (pack.Open(path, {.mainEntry = &mainEntry, .pluginFolder = &pluginFolder})) {
        Buffer content;
        uint32_t totalSize = 0;
        for (const PakFileEntry& entry : pack.GetEntries()) {
            (void)pack.OpenFile(entry.name.View(), content, totalSize);
            (void)pack.OpenFile(entry.name.View(), content, totalSize, 0, 16);
            (void)pack.OpenFile(entry.name.View(), content, totalSize, 40, 100);
        }
    }
    (void)PakFile::CheckFile(path);
    std::filesystem::remove_all(plugins);
    return 0;
}
