// The base of long-running loaders: how far the work has come, and the flags through which another thread cancels it.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Text/String.h"
#include "EngineCore/LowLevel/Core/Thread.h"

#include <array>
#include <condition_variable>

namespace Corvane::EngineCore {

class ProgressData {
public:
    using Callback = void (*)();

    ProgressData() = default;
    ProgressData(const ProgressData&) = delete;
    ProgressData& operator=(const ProgressData&) = delete;
    virtual ~ProgressData() { Cancel(); }

    // Both first wait for the loader to leave its busy section. Reset keeps the callback; Cancel marks the last child
    // or, without children, this record.
    void Reset();
    bool Cancel();
    bool IsCancelled() const { return m_cancelled; }

    // Around work that must not be interrupted.
    void SetBusy(bool busy);

    uint32_t GetProgressCurrent() const { return m_current; }
    uint32_t GetProgressTotal() const { return m_total; }
    // Both call the callback.
    void SetProgressCurrent(uint32_t current);
    void SetProgressTotal(uint32_t total);
    void SetProgressCallback(Callback callback) { m_callback = callback; }

    // Not owned: the child outlives this record, or its next Reset.
    void AddChild(ProgressData& child) { m_children.Add(&child); }

    // What a loader has to say to whoever shows its progress.
    struct Report {
        Array<String> messages;
        std::array<String, 3> texts;
        uint32_t value = 0;
    };
    Report& GetReport() { return m_report; }

private:
    void WaitWhileBusy();

    std::atomic<uint32_t> m_current = 0;
    std::atomic<uint32_t> m_total = 0;
    std::atomic<bool> m_cancelled = false;
    Callback m_callback = nullptr;
    Report m_report;
    Array<ProgressData*> m_children;

    Mutex m_busyMutex;
    std::condition_variable m_idle;
    bool m_busy = false;
};

} // namespace Corvane::EngineCore
