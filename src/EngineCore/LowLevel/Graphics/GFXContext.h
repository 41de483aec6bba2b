// What graphics objects know of the engine above them. There is one per process: the kernel hands it the services
// that it creates, and takes them back before it destroys them, so that this layer never reaches up for them.
// Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Registry.h"
#include "EngineCore/LowLevel/Core/Hook.h"

#include <string_view>

namespace Corvane::EngineCore {

class Buffer;
class GFXDevice;
class GFXIndexBuffer;
class GFXParticleSystemUpdater;
class GFXRenderTarget;
class GFXTexture;
class GFXVertexBuffer;
class Timer;

class GFXContext {
public:
    static GFXContext& Get();

    // Takes a file into the client's download cache under a name of the form "filename.ext".
    using ReceiveFileHook = Hook<bool(std::string_view name, const Buffer& bytes)>;

    // Not owned, and null outside the kernel's Init and Shutdown.
    GFXDevice* device = nullptr;
    const Timer* timer = nullptr;
    GFXParticleSystemUpdater* particleUpdater = nullptr;
    GFXRenderTarget* mainRenderTarget = nullptr;
    ReceiveFileHook receiveCacheFile;

    // Everything that may hold device memory. An object is unregistered when its Registration dies.
    Registry<GFXTexture> textures;
    Registry<GFXIndexBuffer> indexBuffers;
    Registry<GFXVertexBuffer> vertexBuffers;

    // The device, or null unless it exists and is initialised.
    GFXDevice* GetInitializedDevice() const;
    // Seconds on the kernel's clock; 0 without one.
    float GetElapsedTime() const;
};

} // namespace Corvane::EngineCore
