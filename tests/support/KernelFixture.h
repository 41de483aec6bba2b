// A running kernel with an empty home folder, for the length of a test. The graphics device is not started.
#pragma once

#include "EngineCore/Kernel/Kernel.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

namespace Corvane::Testing {

class KernelFixture : public testing::Test {
protected:
    explicit KernelFixture(EngineCore::RunMode runMode = EngineCore::RunMode::Player)
    {
        kernel.Init(runMode);
        kernel.SetDefaultBasePath(home.Path().string());
    }
    ~KernelFixture() override { kernel.Shutdown(); }

    TemporaryFolder home;
    LogCapture log;
    EngineCore::Kernel& kernel = EngineCore::Kernel::GetInstance();
};

} // namespace Corvane::Testing
