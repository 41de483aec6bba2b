// What sound resources and recordings know of the engine above them: the kernel hands over its sound device and its
// download cache when it creates the device, and takes them back before it destroys it. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Hook.h"

#include <string_view>

namespace Corvane::EngineCore {

class Buffer;
class SNDDevice;

struct SNDContext {
    // Takes a file into the client's download cache under a name of the form "filename.ext".
    using ReceiveFileHook = Hook<bool(std::string_view name, const Buffer& bytes)>;

    static SNDContext& Get();

    SNDDevice* device = nullptr; // not owned
    // Where finished recordings go, to load as musics.
    ReceiveFileHook receiveCacheFile;

    // Null unless the device exists and has started.
    SNDDevice* GetInitializedDevice() const;
};

} // namespace Corvane::EngineCore
