// The sample game, played by the real client on a clock that the test drives.
#pragma once

#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemUpdater.h"
#include "authoring/HeadlessClient.h"
#include "support/DrivenClock.h"
#include "support/GLContext.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

namespace Corvane::Testing {

inline const std::filesystem::path kSamplePack = CORVANE_SAMPLES_DIR "/Lagoon/VZRMain.qmk";
inline const std::filesystem::path kSampleFiles = CORVANE_SAMPLES_DIR "/LagoonFiles";

class SampleFixture : public testing::Test {
protected:
    static constexpr double kFrameTime = 0.1;
    static constexpr uint32_t kSeed = 1;

    // False when the client has no game to run.
    bool Play(Authoring::HeadlessClient& client, int frameCount)
    {
        // A step that the updater has not finished by the time the frame draws is drawn a frame later, which would
        // make the pictures depend on how busy the machine is.
        EngineCore::Kernel::GetInstance().GetParticleSystemUpdater()->SetFinishesEachStep(true);
        // The kernel seeds its random numbers from the time of day, and they move the smoke and the sparks: each
        // stretch of play starts from the same seed instead.
        EngineCore::Math::Init(kSeed);
        for (int frame = 0; frame < frameCount; ++frame) {
            clock.Advance(kFrameTime);
            if (!client.RunFrame())
                return false;
        }
        return true;
    }

    TemporaryFolder home;
    DrivenClock clock;
    LogCapture log;
};

} // namespace Corvane::Testing
