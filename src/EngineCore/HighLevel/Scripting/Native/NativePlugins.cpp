#include "EngineCore/HighLevel/Scripting/Native/NativePlugins.h"

#include "EngineCore/HighLevel/Scripting/LuaValues.h"
#include "EngineCore/HighLevel/Scripting/Native/AINativeAPI.h"
#include "EngineCore/HighLevel/Scripting/Native/NativeValues.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/PluginExtractor.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace Corvane::EngineCore {

namespace {

using Type = VZRX::AIVariable::Type;

VZRX::AIFunctionCallback FindEngineFunction(uint32_t identifier)
{
    AINativeAPI* api = Kernel::GetInstance().GetNativeAPI();
    return api ? api->FindFunction(identifier) : nullptr;
}

VZRX::AIVariable ToNative(lua_State* state, int index)
{
    switch (lua_type(state, index)) {
    case LUA_TBOOLEAN: return lua_toboolean(state, index) != 0;
    case LUA_TLIGHTUSERDATA: return VZRX::AIVariable::FromHandle(ToHandle(state, index));
    case LUA_TNUMBER: return ToFloat(state, index);
    case LUA_TSTRING: return lua_tostring(state, index);
    default: return {};
    }
}

// False for a type that there is not.
bool PushNative(lua_State* state, const VZRX::AIVariable& value)
{
    switch (value.type) {
    case Type::Nil: return lua_pushnil(state), true;
    case Type::Number: return lua_pushnumber(state, value.number), true;
    case Type::String: return lua_pushstring(state, VZRX::GetStringValue(value)), true;
    case Type::Boolean: return lua_pushboolean(state, value.boolean), true;
    case Type::Handle: return lua_pushlightuserdata(state, reinterpret_cast<void*>(value.handle)), true;
    }
    return false;
}

// With every link and dot resolved; empty for a path that leads nowhere.
String RealPath(const String& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.CStr(), nullptr), &std::free);
    return resolved ? String(resolved.get()) : String();
}

std::nullptr_t Refuse(const String& path, const char* reason)
{
    Log::WarningF(LogCategory::Scripting, "Could not load native plugin '%s' : %s", path.CStr(), reason);
    return nullptr;
}

constexpr const char* kNotCarried = "only the plug-ins that the game's packs carry may be loaded";

struct OpenFile {
    explicit OpenFile(const String& path) : descriptor(open(path.CStr(), O_RDONLY | O_CLOEXEC)) {}
    OpenFile(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (descriptor >= 0)
            close(descriptor);
    }

    const int descriptor;
};

// A sealed anonymous file holding those bytes, named for what /proc/self/maps shows; -1, with errno, on failure.
int MakeSealedCopy(std::string_view name, std::span<const uint8_t> bytes)
{
    constexpr size_t kMaxNameLength = 200; // the kernel takes 249 bytes
    const String shown(name.substr(0, kMaxNameLength));
    const int copy = memfd_create(shown.CStr(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (copy < 0)
        return -1;
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t count = write(copy, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int error = count < 0 ? errno : EIO;
            close(copy);
            errno = error;
            return -1;
        }
        written += size_t(count);
    }
    if (fcntl(copy, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        const int error = errno;
        close(copy);
        errno = error;
        return -1;
    }
    return copy;
}

// All of an open regular file; false for anything else or what no buffer holds.
bool ReadOpenFile(int file, Buffer& bytes)
{
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || uint64_t(status.st_size) > UINT32_MAX ||
        !bytes.Reserve(uint32_t(status.st_size)))
        return false;
    uint8_t chunk[65536];
    for (ssize_t count; (count = read(file, chunk, sizeof(chunk))) != 0;) {
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 || !bytes.AddData(uint32_t(count), chunk))
            return false;
    }
    return true;
}

} // namespace

NativePlugins::Library::Library(Library&& other) noexcept
    : plugin(std::exchange(other.plugin, nullptr)),
      file(std::move(other.file)),
      m_copy(std::exchange(other.m_copy, -1)),
      m_handle(std::exchange(other.m_handle, nullptr))
{}

NativePlugins::Library& NativePlugins::Library::operator=(Library&& other) noexcept
{
    std::swap(plugin, other.plugin);
    std::swap(file, other.file);
    std::swap(m_copy, other.m_copy);
    std::swap(m_handle, other.m_handle);
    return *this;
}

NativePlugins::Library::~Library()
{
    if (m_handle) {
        dlclose(m_handle);
        // A library that the loader keeps, as it does one with unique symbols, keeps its name and so its descriptor.
        if (void* kept = dlopen(GetLoaderName().CStr(), RTLD_LAZY | RTLD_NOLOAD)) {
            dlclose(kept);
            return;
        }
    }
    if (m_copy >= 0)
        close(m_copy);
}

String NativePlugins::Library::GetLoaderName() const
{
    return String::Format("/proc/self/fd/%d", m_copy);
}

bool NativePlugins::Library::Map()
{
    m_handle = dlopen(GetLoaderName().CStr(), RTLD_NOW | RTLD_LOCAL);
    return m_handle != nullptr;
}

bool NativePlugins::LibraryFile::operator==(const LibraryFile& other) const
{
    return path == other.path || (device == other.device && inode == other.inode);
}

String NativePlugins::GetLibraryPath(const String& pluginFolder, const String& name)
{
    if (name.Contains('/') || name == "..")
        return {};
    return pluginFolder + name + "/Contents/" + kPluginPlatformName + '/' + name + ".so";
}

String NativePlugins::FindInPluginFolder(const String& pluginFolder, const String& path)
{
    const String folder = RealPath(pluginFolder);
    const String library = folder.IsEmpty() ? String() : RealPath(path.BeginsWith("/") ? path : folder + '/' + path);
    struct stat status {};
    if (folder.IsEmpty() || library.IsEmpty() || !library.BeginsWith((folder + '/').View()) ||
        stat(library.CStr(), &status) != 0 || !S_ISREG(status.st_mode)) {
        Refuse(path, kNotCarried);
        return {};
    }
    return library;
}

const VZRX::Plugin* NativePlugins::Load(const String& path)
{
    // The bytes are read once, from one open file, checked, and mapped from a sealed copy: whatever takes the file's
    // name or writes over it meanwhile, or while the library runs, is never mapped.
    const OpenFile file(path);
    if (file.descriptor < 0)
        return Refuse(path, strerror(errno));
    struct stat status {};
    if (fstat(file.descriptor, &status) != 0)
        return Refuse(path, strerror(errno));
    const LibraryFile identity{RealPath(String::Format("/proc/self/fd/%d", file.descriptor)), status.st_dev,
                               status.st_ino};
    Buffer bytes;
    if (!ReadOpenFile(file.descriptor, bytes) || !PluginExtractor::WasExtracted(identity.path.View(), bytes.GetBytes()))
        return Refuse(path, kNotCarried);

    // As the loader would, by the file: another file with the same bytes is another library, with its own state.
    for (const Library& loaded : m_libraries) {
        if (loaded.file == identity)
            return loaded.plugin;
    }

    const std::string_view view = path.View();
    Library library(MakeSealedCopy(view.substr(view.rfind('/') + 1), bytes.GetBytes()));
    if (!library.HasCopy())
        return Refuse(path, strerror(errno));
    if (!library.Map())
        return Refuse(path, dlerror());
    const auto entryPoint = reinterpret_cast<decltype(&GetPlugin)>(dlsym(library.GetHandle(), "GetPlugin"));
    const VZRX::Plugin* plugin = entryPoint ? entryPoint() : nullptr;
    if (!plugin)
        return Refuse(path, "it has no entry point");
    if (plugin->sdkVersion != VZRX::kSDKVersion)
        return Refuse(path, "it was built for another version of the engine");

    if (plugin->engine)
        *plugin->engine = {FindEngineFunction, VZRX::CopyStringToPool};
    library.plugin = plugin;
    library.file = identity;
    return m_libraries.Add(std::move(library)) != kNoIndex ? plugin : nullptr;
}

void NativePlugins::UnloadAll()
{
    m_functions.RemoveAll();
    m_libraries.RemoveAll();
}

void NativePlugins::Expose(lua_State* state, const VZRX::Plugin& plugin)
{
    for (const VZRX::AIPackage& package : std::span(plugin.packages, plugin.packageCount)) {
        if (!package.name || !*package.name)
            continue;
        lua_newtable(state);
        for (const auto& [name, callback] : std::span(package.functions, package.functionCount)) {
            if (!name)
                continue;
            lua_pushlightuserdata(state, this);
            lua_pushinteger(state, m_functions.Add(callback));
            lua_pushcclosure(state, CallExposed, 2);
            lua_setfield(state, -2, name);
        }
        for (const auto& [name, value] : std::span(package.constants, package.constantCount)) {
            if (name && (value.type == Type::Number || value.type == Type::String) && PushNative(state, value))
                lua_setfield(state, -2, name);
        }
        lua_setglobal(state, package.name);
    }
}

void NativePlugins::ExposeAllInNewState(lua_State* state)
{
    m_functions.RemoveAll();
    for (const Library& library : m_libraries)
        Expose(state, *library.plugin);
}

// Upvalues: the NativePlugins and the function's index.
int NativePlugins::CallExposed(lua_State* state)
{
    const auto& self = *static_cast<const NativePlugins*>(lua_touserdata(state, lua_upvalueindex(1)));
    return self.Call(state, uint32_t(lua_tointeger(state, lua_upvalueindex(2))), 1);
}

int NativePlugins::Call(lua_State* state, uint32_t index, int firstArgument) const
{
    if (index >= m_functions.GetCount() || !m_functions[index])
        return 0;

    VZRX::AIVariable arguments[VZRX::kMaxValueCount], results[VZRX::kMaxValueCount];
    const int argumentCount = std::clamp(lua_gettop(state) - firstArgument + 1, 0, VZRX::kMaxValueCount);
    for (int i = 0; i < argumentCount; ++i)
        arguments[i] = ToNative(state, firstArgument + i);

    const int resultCount = std::min(m_functions[index](argumentCount, arguments, results), VZRX::kMaxValueCount);
    luaL_checkstack(state, VZRX::kMaxValueCount, "plug-in results");
    int pushed = 0;
    while (pushed < resultCount && PushNative(state, results[pushed]))
        ++pushed;
    return pushed;
}

} // namespace Corvane::EngineCore
