// Steps every open movie in the background. The kernel owns the one player; movies register themselves when their
// texture is set up and leave before they close. The worker waits while no movie is registered; registration and
// removal wait for the pass in progress, so a removed movie is never touched again.
#pragma once

#include "EngineCore/LowLevel/Core/Thread.h"

#include <condition_variable>
#include <vector>

namespace Corvane::EngineCore {

class MOVMovie;

class MOVPlayer final : private Thread {
public:
    MOVPlayer();
    ~MOVPlayer() override;

    void AddMovie(MOVMovie& movie);
    void RemoveMovie(MOVMovie& movie);
    size_t GetMovieCount() const;
    // Called each frame after the sound device's update, and when the game resets. Nothing to do in either.
    void Update() {}
    void Reset() {}

    // One pass over the movies. False when none is registered.
    bool UpdateMovies(double elapsed);

private:
    void Run() override;

    mutable Mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<MOVMovie*> m_movies; // registration order; not owned
    bool m_stop = false;
};

// What movies know of the engine above them: the kernel hands over its player, and takes it back before it goes.
struct MOVContext {
    static MOVContext& Get();
    MOVPlayer* player = nullptr; // not owned
};

} // namespace Corvane::EngineCore
