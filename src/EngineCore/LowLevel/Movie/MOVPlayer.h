// Steps every open movie in the background. The kernel owns the one player; movies register themselves when their
// texture is set up and leave before they close. The worker waits while no movie is registered; registration and
// removal wait for the pass in progress, so a removed movie is never touched again. Time is the engine's clock.
#pragma once

#include "EngineCore/LowLevel/Core/Thread.h"

#include <atomic>
#include <condition_variable>
#include <vector>

namespace Corvane::EngineCore {

class MOVMovie;

class MOVPlayer final : private Thread {
public:
    MOVPlayer();
    ~MOVPlayer() override;

    // A movie's time runs from here on, also for one that is listed already, as after a rewind.
    void AddMovie(MOVMovie& movie);
    void RemoveMovie(MOVMovie& movie);
    size_t GetMovieCount() const;
    // Under a fixed frame time movies move on only with the game's frames, so that two runs draw the same pictures:
    // each Update then makes the pass itself, on the main thread, and the worker is not started. Before the first
    // movie comes.
    void SetStepsWithFrames(bool steps) { m_stepsWithFrames = steps; }
    // Called each frame after the sound device's update, and when the game resets.
    void Update();
    void Reset() {}

    // One pass over the movies, each moved on by the clock's time since its last pass. False when none is registered.
    bool UpdateMovies();

private:
    struct Entry {
        MOVMovie* movie; // not owned
        double lastPass; // on the engine's clock
    };

    void Run() override;

    mutable Mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Entry> m_movies; // registration order
    bool m_stop = false;
    std::atomic<bool> m_stepsWithFrames = false;
};

// What movies know of the engine above them: the kernel hands over its player, and takes it back before it goes.
struct MOVContext {
    static MOVContext& Get();
    MOVPlayer* player = nullptr; // not owned
};

} // namespace Corvane::EngineCore
