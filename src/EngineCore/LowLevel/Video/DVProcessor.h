// The camera-image processor: a worker that would take the video device's current frame once a second and analyse it
// zone by zone, keeping each zone's results in its record. Zones are never added and the worker is never started, so
// for now it holds its flags and its empty table; the game suspends and resumes it with its own pause and resume. The
// kernel owns the one processor. Main thread, but for the worker's own pass.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Thread.h"
#include "EngineCore/LowLevel/Core/Timer.h"

#include <array>
#include <condition_variable>

namespace Corvane::EngineCore {

class VIDDevice;

class DVProcessorThread final : public Thread {
public:
    // Copied by value between the shared table and the worker's own copy.
    struct Zone {
        std::array<uint8_t, 16> description{}; // given by whoever adds the zone
        std::array<uint8_t, 3> flags{};        // not copied back
        uint8_t result = 0;
        std::array<uint32_t, 13> values{};
    };
    using Zones = StringHashTable<Zone>;

    static constexpr float kDefaultPeriod = 0.15f; // seconds between two analyses, at least

    explicit DVProcessorThread(VIDDevice* video);
    ~DVProcessorThread() override;

    void SetSuspended(bool suspended) { m_suspended = suspended; }
    bool IsSuspended() const { return m_suspended; }
    void RequestStop();
    bool IsStopRequested() const;

    void RemoveAllZones();
    uint32_t GetZoneCount() const;

    // One analysis of the worker's: the new zones join its own copy, and when there are any and the camera has a
    // frame, their results go back to the shared records.
    void Analyse();

private:
    void Run() override;
    // What a zone's analysis computes is not settled yet, so it computes nothing.
    void AnalyseZones(uint16_t width, uint16_t height, std::span<const uint8_t> frame, Zones& zones) const;

    VIDDevice* const m_video; // not owned
    std::atomic<bool> m_suspended = false;
    float m_period = kDefaultPeriod;
    Timer m_periodTimer;
    mutable Mutex m_zoneMutex;
    Zones m_zones;

    // The worker's own.
    Zones m_ownZones;
    Array<uint8_t> m_frame;

    mutable Mutex m_stopMutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};

class DVProcessor {
public:
    explicit DVProcessor(VIDDevice* video) : m_thread(video) {}
    ~DVProcessor() { Stop(); }

    // Whether or not the worker is in use.
    void Suspend(bool suspended) { m_thread.SetSuspended(suspended); }
    // Each acts only while the worker is in use.
    void ClearZones();
    void Stop();

    bool IsRunning() const { return m_running; }
    DVProcessorThread& GetThread() { return m_thread; }
    const DVProcessorThread& GetThread() const { return m_thread; }

private:
    bool m_running = false;
    DVProcessorThread m_thread;
};

} // namespace Corvane::EngineCore
