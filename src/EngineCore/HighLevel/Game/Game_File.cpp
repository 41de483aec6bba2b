#include "EngineCore/HighLevel/Game/Game.h"

#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionUserModels = 3;
constexpr uint8_t kVersionNoSpareName = 4;
constexpr uint8_t kVersionResources = 5;
constexpr uint8_t kVersionEditionData = 6;
constexpr uint8_t kVersionFiles = 7;
constexpr uint8_t kVersionManyAIModels = 8;
constexpr uint8_t kVersionEnvironment = 9;
constexpr uint8_t kVersionSceneValues = 10;
constexpr uint8_t kVersionInfo = 11;
constexpr uint8_t kVersionOptions = 12;
constexpr uint8_t kVersionInfoText = 13;
constexpr uint8_t kVersionTextureOptions = 14;
constexpr uint8_t kVersionPlugins = 15;
constexpr uint8_t kVersionInfoFirst = 16;

constexpr uint32_t kMinNameSize = sizeof(uint32_t);
constexpr LogCategory kLog = LogCategory::LoadSave;

using enum GameOption;
constexpr GameOption kStoredOptions[] = {
    TexturesQuality,
    SwapInterval,
    TerrainsQuality,
    NetworkStreams,
    ShadersQuality,
    ViewportRotation,
    AutomaticVirtualKeyboard,
    DynamicShadowsBufferCount,
    DynamicShadowsBufferSize,
    DynamicShadowsScreenSpaceBlur,
    DynamicShadowsPCFSampleCount,
    DynamicShadowsConstantSampling,
    HardwareOcclusion,
};
constexpr GameOption kStoredTextureOptions[] = {TexturesAnisotropyLevel, TexturesMipmapBias};

} // namespace

class Game::Reader {
public:
    Reader(Game& game, File& file, uint8_t version) : m_game(game), m_file(file), m_version(version) {}

    void ReadContent()
    {
        if (m_version >= kVersionInfoFirst)
            ReadInfo();
        ReadUserAIModels();
        if (m_version >= kVersionUserModels)
            ReadUserModels();
        ReadScenes();
        if (m_version >= kVersionResources)
            ReadResources();
        if (m_version >= kVersionFiles)
            ReadNames(m_manifest.files, "file");
        ReadSection(kVersionEnvironment, [&] { ReadEnvironment(); });
        ReadSection(kVersionOptions, [&] { ReadOptions(); });
        ReadSection(kVersionEditionData, [&] { ReadEditionData(); });
        if (m_version >= kVersionInfo && m_version < kVersionInfoFirst)
            ReadInfo();
        ReadSection(kVersionPlugins, [&] { ReadNames(m_manifest.nativePlugins, "native plugin"); });
    }

private:
    void ReadSection(uint8_t firstVersion, auto read)
    {
        if (m_version < firstVersion)
            return;
        if (const FileSection section{m_file})
            read();
    }

    void ReadList(auto readItem)
    {
        for (uint32_t count = m_file.ReadCount(kMinNameSize); count > 0 && !m_file.HasOverrun(); --count)
            readItem();
    }

    bool CheckName(const String& name, const char* what) const
    {
        if (name.IsEmpty() && !m_file.HasOverrun())
            Log::WarningF(kLog, "Invalid %s reference, discarding it", what);
        return !name.IsEmpty();
    }

    void ReadNames(Array<String>& names, const char* what)
    {
        ReadList([&] {
            if (const auto name = m_file.Read<String>(); CheckName(name, what))
                names.AddIfNotPresent(name);
        });
    }

    void ReadInfo()
    {
        m_file >> m_manifest.applicationID;
        if (m_version >= kVersionInfoText)
            m_file >> m_manifest.infoText >> m_manifest.infoByte;
    }

    void ReadUserAIModels()
    {
        const auto readModel = [&] {
            if (const auto name = m_file.Read<String>(); !name.IsEmpty())
                m_game.AddUserAIModel(Resource::GetFactory().GetResource<AIModel>(name));
        };
        m_version >= kVersionManyAIModels ? ReadList(readModel) : readModel();
        if (m_version < kVersionNoSpareName)
            m_file >> Spare<String>();
    }

    void ReadUserModels()
    {
        const Kernel& kernel = Kernel::GetInstance();
        const auto load = [&](const String& name) {
            return kernel.GetObjectModelFactory()->GetObjectModel(kernel.GetBasePath() + name);
        };
        if (const auto name = m_file.Read<String>(); !name.IsEmpty()) {
            m_game.SetUserMainObjectModel(load(name));
            Log::Warning(
                kLog,
                "Detected use of a user main object model : this is a deprecated feature, please recreate your game");
        }
        if (const auto name = m_file.Read<String>(); !name.IsEmpty())
            m_game.SetUserMainCameraModel(load(name));
    }

    void ReadScenes()
    {
        ReadList([&] {
            const auto name = m_file.Read<String>();
            const uint32_t value = m_version >= kVersionSceneValues ? m_file.Read<uint32_t>() : 0;
            if (CheckName(name, "Scene"))
                m_game.AddReferencedScene(name, value);
        });
    }

    void ReadResources()
    {
        ReadList([&] {
            ResourceRef resource;
            m_file >> StoredAs<uint8_t>(resource.type) >> resource.name;
            if (CheckName(resource.name, "file"))
                m_manifest.resources.AddIfNotPresent(resource);
        });
    }

    void ReadEnvironment()
    {
        ReadList([&] {
            AIVariable* variable = m_game.GetOrAddEnvironmentVariable(m_file.Read<String>());
            if (!variable || !variable->Load(m_file))
                m_file.SetOverrun();
        });
    }

    void ReadOptions()
    {
        const auto read = [&](GameOption option) {
            if (const auto value = m_file.Read<uint32_t>(); !m_file.HasOverrun())
                m_game.SetOption(option, value);
        };
        std::ranges::for_each(kStoredOptions, read);
        if (m_version >= kVersionTextureOptions)
            std::ranges::for_each(kStoredTextureOptions, read);
    }

    void ReadEditionData()
    {
        m_file >> Spare<uint8_t>();
        for (uint32_t count = m_file.ReadCount<uint8_t>(kMinNameSize); count > 0; --count)
            m_manifest.editionData.Add(m_file.Read<String>());
    }

    Game& m_game;
    Manifest& m_manifest = m_game.m_manifest;
    File& m_file;
    const uint8_t m_version;
};

// Before version 16 the identifier follows the other blocks, which are skipped as ReadContent reads them: from version
// 11 on, all of them are there but the options.
uint32_t Game::ReadApplicationID(std::span<const uint8_t> gameFile)
{
    File file;
    ResourceFileHeader header;
    if (!file.OpenBytes(gameFile) || !header.Read(file) || header.version < kVersionInfo)
        return 0;
    const auto skipList = [&](auto skipItem) {
        for (uint32_t count = file.ReadCount(kMinNameSize); count > 0 && !file.HasOverrun(); --count)
            skipItem();
    };
    const auto skipName = [&] { file >> Spare<String>(); };
    const auto skipSection = [&] { const FileSection section(file); };

    if (header.version < kVersionInfoFirst) {
        skipList(skipName);
        file >> Spare<String>() >> Spare<String>();
        skipList([&] { file >> Spare<String>() >> Spare<uint32_t>(); });
        skipList([&] { file >> Spare<uint8_t>() >> Spare<String>(); });
        skipList(skipName);
        skipSection();
        if (header.version >= kVersionOptions)
            skipSection();
        skipSection();
    }
    const auto id = file.Read<uint32_t>();
    return file.HasOverrun() ? 0 : id;
}

bool Game::Load()
{
    Log::MessageF(kLog, "Loading game '%s'", m_name.CStr());
    if (m_name.IsEmpty()) {
        Log::Warning(kLog, "Trying to load a game file an empty file name");
        return false;
    }
    const String path = Kernel::GetInstance().GetHomeDirectory() + GameFactory::GetFolder() + m_name + '.' +
                        GameFactory::GetExtension();
    File file;
    if (!file.OpenForLoad(path)) {
        Log::WarningF(kLog, "Cannot open %s", path.CStr());
        return false;
    }

    ResourceFileHeader header;
    if (!header.Read(file)) {
        Log::WarningF(kLog, "Trying to load game file '%s' with a bad magic number", m_name.CStr());
        return false;
    }
    if (header.version > kFileVersion)
        Log::WarningF(kLog, "Trying to load file '%s' which has been saved in a more recent format...", m_name.CStr());
    m_manifest.format = header.format;

    Reader(*this, file, header.version).ReadContent();
    if (file.HasOverrun()) {
        Log::WarningF(kLog, "Trying to load corrupted game file '%s'", m_name.CStr());
        return false;
    }
    Log::MessageF(kLog, "Loaded game '%s' (memory used: %zu)", m_name.CStr(), Memory::GetUsedMemory());
    return true;
}

} // namespace Corvane::EngineCore
