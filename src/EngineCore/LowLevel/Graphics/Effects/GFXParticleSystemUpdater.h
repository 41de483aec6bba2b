// Runs the emitters' steps, one after the other, on a thread of its own that starts with the first step.
// Owned by the kernel; its operations are for the main thread.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Queue.h"
#include "EngineCore/LowLevel/Core/Thread.h"

#include <condition_variable>

namespace Corvane::EngineCore {

class ParticleSimulation;

class GFXParticleSystemUpdater final : public Thread {
public:
    static constexpr uint32_t kQueueCapacity = 256;

    GFXParticleSystemUpdater();
    // Steps that have not begun are marked done without being run.
    ~GFXParticleSystemUpdater() override;

    // False when the queue is full or the thread cannot start. Otherwise the simulation is the updater's until its
    // state is Done.
    bool QueueStep(ParticleSimulation& simulation);
    void WaitForStep(const ParticleSimulation& simulation);
    void WaitForEmptyQueue();
    // Each step is then finished before QueueStep returns, so that no step overlaps the rest of the frame. Slower, but
    // the particles and the random numbers that they draw no longer depend on how busy the machine is.
    void SetFinishesEachStep(bool finishes) { m_finishesEachStep = finishes; }

private:
    void Run() override;
    void FinishFirstStep();

    Mutex m_mutex;
    std::condition_variable m_stepQueued;
    std::condition_variable m_stepFinished;
    Queue<ParticleSimulation*> m_steps; // the first stays here while it runs
    bool m_stop = false;
    bool m_finishesEachStep = false;
};

} // namespace Corvane::EngineCore
