// What files and resources know of the engine above them. There is one per process; the kernel fills it, and its own
// accessors for these values read it. Main thread only, except where noted.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Files/GamePaths.h"
#include "EngineCore/LowLevel/Core/Files/ResourceFileHeader.h"
#include "EngineCore/LowLevel/Core/Text/String.h"
#include "EngineCore/LowLevel/Core/Thread.h"

namespace Corvane::EngineCore {

class FileManager;
class ResourceFactory;

enum class RunMode : uint32_t { Editor, Player };

class FileContext {
public:
    static FileContext& Get();

    // The root of the application's files, with its final "/".
    const String& GetHomeDirectory() const { return m_homeDirectory; }
    void SetHomeDirectory(std::string_view path);
    // The path without the home directory, when it begins with it. Any thread.
    std::string_view WithoutHomeDirectory(std::string_view path) const;

    // The folder that loaders put in front of the resource names in the file being read; empty when none was pushed.
    const String& GetBasePath() const;
    void PushBasePath(std::string_view path) { m_basePaths.Emplace(path); }
    void PopBasePath() { m_basePaths.RemoveLast(); }

    // Back to the state of a new process, holding no memory.
    void Reset();

    bool IsPlayerMode() const { return runMode != RunMode::Editor; }

    RunMode runMode = RunMode::Player;
    bool embedded = false;
    bool willShutdown = false;
    ResourceFormat resourceFormat = ResourceFormat::X;

    // A PEM file with the authorities that may vouch for native plug-ins. While it is empty, none may.
    String pluginAuthorityFile;

    // Not owned. Files work without a manager, but then see neither packs nor the cache, and cannot stream.
    FileManager* fileManager = nullptr;
    ResourceFactory* resourceFactory = nullptr;

    // The refusals of the current game's paths that were told. Any thread.
    RefusalLog refusals;

private:
    mutable Mutex m_homeMutex;
    String m_homeDirectory;
    Array<String> m_basePaths;
};

class ScopedBasePath {
public:
    explicit ScopedBasePath(std::string_view path) { FileContext::Get().PushBasePath(path); }
    ScopedBasePath(const ScopedBasePath&) = delete;
    ScopedBasePath& operator=(const ScopedBasePath&) = delete;
    ~ScopedBasePath() { FileContext::Get().PopBasePath(); }
};

} // namespace Corvane::EngineCore
