// Thread, the base of the engine's workers, and Mutex, their lock. A worker is started and joined by its owner.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string_view>

namespace Corvane::EngineCore {

// Not recursive. Hold it with std::scoped_lock, or with std::unique_lock to wait on a condition or to try it.
using Mutex = std::mutex;

// A derived class keeps its own stop condition. Its destructor raises that condition and calls Join, before the
// members that Run uses go away.
class Thread {
public:
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Does nothing while the body runs; a finished thread starts again. False when the system has no thread to give.
    bool Start();
    void Join();
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }

    // Set before Start. At most 63 characters are kept.
    void SetName(std::string_view name);
    const char* GetName() const { return m_name; }

    // From -1 to 1. Only recorded: every worker runs with the system's default scheduling.
    void SetPriority(float priority);
    float GetPriority() const { return m_priority; }

protected:
    Thread() = default;
    virtual ~Thread();

    virtual void Run() = 0;

private:
    static void* Enter(void* thread);

    std::optional<pthread_t> m_handle;
    std::atomic<bool> m_running = false;
    float m_priority = 0.0f;
    char m_name[64] = "";
};

} // namespace Corvane::EngineCore
