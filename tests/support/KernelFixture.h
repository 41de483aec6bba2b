// A running kernel with an empty home folder, for the length of a test. The graphics device is not started.
#pragma once

#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/FileManager.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

namespace Corvane::Testing {

class KernelFixture : public testing::Test {
protected:
    explicit KernelFixture(EngineCore::RunMode runMode = EngineCore::RunMode::Player)
    {
        EXPECT_TRUE(kernel.Init(runMode));
        kernel.SetDefaultBasePath(home.Path().string());
    }
    ~KernelFixture() override { kernel.Shutdown(); }

    // For a file that the engine may have read before, which it would otherwise serve from its content cache.
    void ReplaceFile(const std::string& path, const Bytes& bytes)
    {
        WriteBytes(path, bytes);
        if (kernel.GetFileManager()->FindCachedFile(path))
            kernel.GetFileManager()->AddToCache(path, bytes);
    }

    TemporaryFolder home;
    LogCapture log;
    EngineCore::Kernel& kernel = EngineCore::Kernel::GetInstance();
};

} // namespace Corvane::Testing
