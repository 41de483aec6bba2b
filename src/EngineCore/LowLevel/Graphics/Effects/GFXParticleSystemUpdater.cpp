#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemUpdater.h"

#include "EngineCore/LowLevel/Graphics/Effects/ParticleSimulation.h"

namespace Corvane::EngineCore {

using State = ParticleSimulation::State;

GFXParticleSystemUpdater::GFXParticleSystemUpdater()
{
    SetName("GFXParticleSystemUpdaterThread");
    m_steps.Create(kQueueCapacity);
}

GFXParticleSystemUpdater::~GFXParticleSystemUpdater()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_stop = true;
    }
    m_stepQueued.notify_one();
    Join();
    while (!m_steps.IsEmpty())
        FinishFirstStep();
}

bool GFXParticleSystemUpdater::QueueStep(ParticleSimulation& simulation)
{
    {
        const std::scoped_lock lock(m_mutex);
        if (!Start() || !m_steps.PushBack(&simulation))
            return false;
        simulation.SetState(State::Stepping);
    }
    m_stepQueued.notify_one();
    if (m_finishesEachStep)
        WaitForStep(simulation);
    return true;
}

void GFXParticleSystemUpdater::WaitForStep(const ParticleSimulation& simulation)
{
    std::unique_lock lock(m_mutex);
    m_stepFinished.wait(lock, [&] { return simulation.GetState() != State::Stepping; });
}

void GFXParticleSystemUpdater::WaitForEmptyQueue()
{
    std::unique_lock lock(m_mutex);
    m_stepFinished.wait(lock, [&] { return m_steps.IsEmpty(); });
}

void GFXParticleSystemUpdater::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_stepQueued.wait(lock, [&] { return m_stop || !m_steps.IsEmpty(); });
        if (m_stop)
            return;
        ParticleSimulation& simulation = **m_steps.GetAt(0);
        lock.unlock();
        simulation.UpdateParticles();
        lock.lock();
        FinishFirstStep();
    }
}

void GFXParticleSystemUpdater::FinishFirstStep()
{
    (*m_steps.GetAt(0))->SetState(State::Done);
    m_steps.PopFirst();
    m_stepFinished.notify_one();
}

} // namespace Corvane::EngineCore
