// Where the paths that a game names may lead: into its home, where it saves and caches, and, only to read, into the
// folder that holds its packs. Nothing else of the user's is the game's to read, write or list. The engine keeps files
// of its own in the home (its configuration, its log, its download cache, the plug-ins that it extracts): a game may
// read them, as it reads the rest of its home, but never write them. Any thread.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Text/String.h"
#include "EngineCore/LowLevel/Core/Thread.h"

#include <optional>
#include <span>

namespace Corvane::EngineCore {

enum class LogCategory : uint8_t;
enum class PathUse : uint8_t { Read, Write };

struct GameFolders {
    std::string_view home;
    std::string_view packs; // empty while no pack is open
    // Files and folders of the engine's, which need not exist yet. A path that is one of them or lies in one, links
    // followed, is not the game's to write.
    std::span<const String> engineOwn = {};
};

// The path as the system will find it, links followed: absolute, and inside one of the folders that the use allows.
// A leading "file://" is dropped. A relative path lies in the home or, to read one that is there, beside the packs;
// never in the working folder. Nothing when it leads outside, by "..", as an absolute path or through a link, and
// when it is empty or holds a zero byte, and, to write, when it leads to the engine's own files. A path that does not
// exist yet, as a file about to be written, is placed by the part of it that does.
std::optional<String> ResolveGamePath(std::string_view path, PathUse use, const GameFolders& folders);

// Whether a name that stands for a file in one of the game's folders, as a resource's, a scene's or a model's does,
// stays in that folder: it is not absolute, has no ".." part and holds no zero byte. Warns, naming it, when it does
// not.
bool CheckNameStaysInFolder(std::string_view name, std::string_view kind);

// The refusals of a game's paths that were told, so that a game that names one path each frame, as it polls a file's
// status, writes one line for it and not one a frame. The file context keeps one, and the kernel empties it as a new
// game is made; a service that tells failures of its own keeps another, so that they use up no allowance of the
// paths. The texts come from the game, so that only so many are told; past them, one line says that the next go
// untold. Any thread.
class RefusalLog {
public:
    // The line past the allowance says "256 <told> were told : <untold>".
    explicit RefusalLog(const char* told = "refused paths", const char* untold = "the next are refused untold")
        : m_toldName(told), m_untold(untold)
    {}

    // Logs the warning unless its very text was told since the log was last emptied.
    void Warn(LogCategory category, const char* text);
    // The same for a formatted text, cut as a log line is.
    [[gnu::format(printf, 3, 4)]] void WarnF(LogCategory category, const char* format, ...);
    void Forget();

    static constexpr uint32_t kMaxTold = 256;

private:
    const char* m_toldName;
    const char* m_untold;
    Mutex m_mutex;
    StringHashTable<bool> m_told;
    bool m_full = false;
};

// Warns, through the file context's log of refusals, that a path or a name that the game gave was refused. The text
// is cut as a log line is.
[[gnu::format(printf, 2, 3)]] void WarnRefusalF(LogCategory category, const char* format, ...);

} // namespace Corvane::EngineCore
