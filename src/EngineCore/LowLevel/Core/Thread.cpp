#include "EngineCore/LowLevel/Core/Thread.h"

#include <algorithm>

namespace Corvane::EngineCore {

Thread::~Thread()
{
    Join();
}

bool Thread::Start()
{
    if (IsRunning())
        return true;
    Join();

    m_running.store(true, std::memory_order_release);
    pthread_t handle;
    if (pthread_create(&handle, nullptr, Enter, this) != 0) {
        m_running.store(false, std::memory_order_release);
        return false;
    }
    m_handle = handle;
    return true;
}

void Thread::Join()
{
    if (m_handle)
        pthread_join(*m_handle, nullptr);
    m_handle.reset();
}

void Thread::SetName(std::string_view name)
{
    m_name[name.copy(m_name, sizeof m_name - 1)] = '\0';
}

void Thread::SetPriority(float priority)
{
    m_priority = std::clamp(priority, -1.0f, 1.0f);
}

void* Thread::Enter(void* thread)
{
    auto& self = *static_cast<Thread*>(thread);
    self.Run();
    self.m_running.store(false, std::memory_order_release);
    return nullptr;
}

} // namespace Corvane::EngineCore
