// The plug-in libraries of one game, and the functions that they offer its scripts. The game's AIStack owns it.
#pragma once

#include "EngineCore/HighLevel/Scripting/Native/Plugin.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <sys/types.h>

struct lua_State;

namespace Corvane::EngineCore {

class NativePlugins {
public:
    // Where the library of a plug-in that a game file names lies. Empty for a name that would leave the folder.
    static String GetLibraryPath(const String& pluginFolder, const String& name);
    // The library that a script names, resolved, when it is a file inside the plug-in folder, where only the plug-ins
    // that the game's packs carry are extracted. A relative path is taken against that folder. Empty, after a warning
    // naming the path, for anything else.
    static String FindInPluginFolder(const String& pluginFolder, const String& path);

    // Null, after a warning, for a library that is missing, is no plug-in or is of another version. The same file
    // again, by any path, gives the plug-in already loaded.
    const VZRX::Plugin* Load(const String& path);
    // Scripts may still hold their functions, which then do nothing.
    void UnloadAll();

    // Sets the plug-in's packages as globals. Both may raise Lua errors.
    void Expose(lua_State* state, const VZRX::Plugin& plugin);
    void ExposeAllInNewState(lua_State* state);

    // Calls the exposed function of that index with the arguments from `firstArgument` on, and pushes its results.
    int Call(lua_State* state, uint32_t index, int firstArgument) const;

private:
    // The file that a library was read from, known by its resolved path or by its inode.
    struct LibraryFile {
        bool operator==(const LibraryFile& other) const;

        String path;
        dev_t device = 0;
        ino_t inode = 0;
    };

    // A library loaded from a sealed anonymous copy of the bytes that were checked, which nothing can change. The
    // loader knows it by the copy's descriptor, which stays open for as long as the loader knows that name, so that no
    // other library is ever taken for it.
    class Library {
    public:
        Library() = default;
        explicit Library(int copy) : m_copy(copy) {}
        Library(Library&& other) noexcept;
        Library& operator=(Library&& other) noexcept;
        ~Library();

        bool HasCopy() const { return m_copy >= 0; }
        // False, with the loader's error for dlerror, when the copy is no library that can be loaded.
        bool Map();
        void* GetHandle() const { return m_handle; }

        const VZRX::Plugin* plugin = nullptr;
        LibraryFile file;

    private:
        String GetLoaderName() const;

        int m_copy = -1;
        void* m_handle = nullptr;
    };

    static int CallExposed(lua_State* state);

    Array<Library, MemoryTag::AI> m_libraries;
    Array<VZRX::AIFunctionCallback, MemoryTag::AI> m_functions;
};

} // namespace Corvane::EngineCore
