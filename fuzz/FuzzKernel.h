// A running kernel for the fuzzing programs that load through it: made once for the process, in the player's mode,
// with its home folder in Home() and a graphics device that draws into memory. The home holds the small resources of
// the sample game from fuzz/library, so that what an input names is found. The log goes to the standard
// error only when CORVANE_FUZZ_LOG is set, because a line for every broken input slows the search down.
#pragma once

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "authoring/GameWriter.h"
#include "fuzz/FuzzSupport.h"
#include "platform/linux/HeadlessSurface.h"

#include <cstdlib>
#include <memory>

namespace Corvane::Fuzzing {

inline EngineCore::Kernel& StartKernel()
{
    using namespace EngineCore;
    static Kernel& kernel = [&]() -> Kernel& {
        Log::SetFile(std::getenv("CORVANE_FUZZ_LOG") ? stderr : nullptr);
        setenv("ALSOFT_DRIVERS", "null", 0); // sounds mix into memory; no sound server is looked for
        static std::unique_ptr<Linux::Surface> surface =
            Linux::CreateHeadlessSurface({64, 64}, Linux::GLESVersion::ES2);
        Kernel& started = Kernel::GetInstance();
        if (!surface || !gl.Load(DriverType::GLES2) || !started.Init(RunMode::Player))
            std::abort(); // nothing could be fuzzed
        std::filesystem::copy(CORVANE_FUZZ_LIBRARY, Home(), std::filesystem::copy_options::recursive);
        started.SetDefaultBasePath(Home().string() + "/");
        GFXDevice& device = *started.GetGFXDevice();
        if (!device.Create({.width = 64, .height = 64}))
            std::abort();
        started.SetMainRenderTarget(device.GetMainRenderTarget());
        return started;
    }();
    return kernel;
}

// The kernel, and the file of the game "Fuzz", which has no scene and a user without models.
inline EngineCore::Kernel& PrepareHome()
{
    EngineCore::Kernel& kernel = StartKernel();
    static const bool written = [] {
        const Authoring::GameWriter file{.name = "Fuzz"};
        const std::filesystem::path path = Home() / file.GetPath();
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_directories(Home() / "Scenes");
        const std::string text = file.Build();
        WriteFile(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        return true;
    }();
    (void)written;
    return kernel;
}

// A new running game "Fuzz". Each input that plays gets its own, so that what one leaves behind cannot break the next.
inline EngineCore::Ref<EngineCore::Game> StartGame()
{
    EngineCore::Ref<EngineCore::Game> game = PrepareHome().GetGameFactory()->CreateGame("Fuzz");
    if (!game || !game->Start())
        std::abort();
    return game;
}

struct ResourceKind {
    EngineCore::Resource::Type type;
    std::string_view extension;
};

// A resource file made of an input whose first byte chooses the kind: the factory loads it, and the file goes when
// this does. Each input has a name of its own, because a resource that still works in the background stays listed
// under its name.
class ResourceInput {
public:
    ResourceInput(std::span<const ResourceKind> kinds, std::span<const uint8_t> input)
    {
        if (input.empty())
            return;
        kind = kinds[input[0] % kinds.size()];
        static uint64_t count = 0;
        const std::string name = "F" + std::to_string(++count);
        EngineCore::ResourceFactory& factory = EngineCore::Resource::GetFactory();
        m_path = factory.BuildPath(kind.type, name, kind.extension).CStr();
        std::filesystem::create_directories(m_path.parent_path());
        WriteFile(m_path, input.subspan(1));
        resource = factory.GetResource(kind.type, name);
    }
    ResourceInput(const ResourceInput&) = delete;
    ResourceInput& operator=(const ResourceInput&) = delete;
    ~ResourceInput()
    {
        resource = nullptr;
        EngineCore::Resource::GetFactory().CollectGarbage();
        if (!m_path.empty())
            std::filesystem::remove(m_path);
    }

    ResourceKind kind{};
    EngineCore::Ref<EngineCore::Resource> resource; // null when it did not load

private:
    std::filesystem::path m_path;
};

} // namespace Corvane::Fuzzing
