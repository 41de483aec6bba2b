// A fixture with files and resources but no kernel: an empty home directory, a file manager and a resource factory.
#pragma once

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Files/FileManager.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace Corvane::Testing {

inline Bytes BytesOf(const EngineCore::Buffer& buffer)
{
    return {buffer.GetBytes().begin(), buffer.GetBytes().end()};
}

// Bytes that do not compress, and that show any piece out of place.
inline Bytes Noise(size_t size, uint32_t seed = 1)
{
    std::mt19937 generator(seed);
    Bytes bytes(size);
    std::ranges::generate(bytes, std::ref(generator));
    return bytes;
}

class FileServices : public testing::Test {
protected:
    FileServices()
    {
        context.SetHomeDirectory(home.Path().string());
        context.fileManager = &manager;
        context.resourceFactory = &factory;
    }
    ~FileServices() override { context.Reset(); }

    // Runs the file manager's frames until the condition holds. False when it never does.
    bool UpdateUntil(auto condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (manager.Update(), !condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    LogCapture log;
    TemporaryFolder home;
    EngineCore::FileContext& context = EngineCore::FileContext::Get();
    EngineCore::FileManager manager;
    EngineCore::ResourceFactory factory;
};

} // namespace Corvane::Testing
