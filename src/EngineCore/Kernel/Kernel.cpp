#include "EngineCore/Kernel/KernelServices.h"

#include "EngineCore/External/LUA/LUAMemoryWrapper.h"
#include "EngineCore/HighLevel/Dynamics/ODEHandles.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Core/Math/NoiseTables.h"
#include "EngineCore/LowLevel/Core/Text/StringManager.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"

namespace Corvane::EngineCore {

namespace {

constexpr std::pair<LogCategory, const char*> kLogCategoryNames[] = {
    {LogCategory::Debug, "Debug"},         {LogCategory::Rendering, "Rendering"},
    {LogCategory::LoadSave, "Load/Save"},  {LogCategory::ImportExport, "Import/Export"},
    {LogCategory::Scripting, "Scripting"}, {LogCategory::Game, "Game"},
    {LogCategory::Sound, "Sound"},         {LogCategory::HUD, "HUD"},
    {LogCategory::Animation, "Animation"}, {LogCategory::Network, "Network"},
};

// From tag 1 on.
constexpr const char* kMemoryTagNames[] = {
    "Debug0",  "Debug1",    "Debug2",  "Debug3",     "Debug4",   "Debug5",  "Debug6",   "Debug7",
    "Debug8",  "Debug9",    "AI",      "Animations", "Dynamics", "Meshes",  "Messages", "Navigation",
    "Network", "Sectoring", "Shaders", "Sounds",     "Strings",  "Terrain", "Textures", "Editor::Scripting",
};

void RegisterNames()
{
    Log::ResetCategories();
    for (const auto& [category, name] : kLogCategoryNames)
        Log::RegisterCategory(category, name);
    for (uint8_t tag = 0; const char* name : kMemoryTagNames)
        Memory::RegisterTagName(MemoryTag(++tag), name);
}

} // namespace

Kernel& Kernel::GetInstance()
{
    // A static destructor would run after the host has dropped the graphics context.
    static Kernel& instance = *new Kernel;
    return instance;
}

Kernel::Kernel() : m_services(*new Services) {}

bool Kernel::Init(RunMode runMode)
{
    if (m_initialized)
        return true;
    m_files.runMode = runMode;

    constexpr uint32_t kRepeatableSeed = 1;
    m_fixedFrameTime > 0 ? Math::Init(kRepeatableSeed) : Math::Init();
    InitNoiseTables();
    RegisterNames();
    if (!GFXFont::InitFontEngine()) {
        Log::Error(LogCategory::None, "Could not start the font engine.");
        m_files.Reset();
        Log::ClearCategories();
        return false;
    }

    ODE::Initialize();
    LUAMemoryWrapper::Init();
    if (!CreateServices()) {
        Log::Error(LogCategory::None, "Not enough memory to create the kernel's services.");
        DestroyServices();
        LUAMemoryWrapper::Shutdown();
        ODE::Shutdown();
        GFXFont::ShutdownFontEngine();
        m_files.Reset();
        Log::ClearCategories();
        return false;
    }
    SetDefaultBasePath("");

    Log::MessageF(LogCategory::Debug, "VZRKernel initialized (memory used: %zu)", Memory::GetUsedMemory());
    m_initialized = true;
    return true;
}

void Kernel::Shutdown()
{
    if (!m_initialized)
        return;
    StopServices();
    DestroyServices();
    LUAMemoryWrapper::Shutdown();
    ODE::Shutdown();

    GFXFont::ShutdownFontEngine();

    m_defaultScene = nullptr;
    m_files.Reset();
    StringManager::GetInstance().ReportStatistics();
    Memory::ReportStatistics();
    Log::ClearCategories();
    m_initialized = false;
}

void Kernel::SetDefaultScene(Scene* scene)
{
    if (m_initialized)
        m_defaultScene = scene;
}

} // namespace Corvane::EngineCore
