#include "EngineCore/LowLevel/Movie/MOVPlayer.h"

#include "EngineCore/LowLevel/Movie/MOVMovie.h"

#include <algorithm>
#include <chrono>

namespace Corvane::EngineCore {

MOVContext& MOVContext::Get()
{
    static MOVContext context;
    return context;
}

MOVPlayer::MOVPlayer()
{
    m_movies.reserve(32);
    SetName("MOVPlayerThread");
}

MOVPlayer::~MOVPlayer()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    Join();
}

void MOVPlayer::AddMovie(MOVMovie& movie)
{
    {
        const std::scoped_lock lock(m_mutex);
        if (std::find(m_movies.begin(), m_movies.end(), &movie) == m_movies.end())
            m_movies.push_back(&movie);
    }
    m_wake.notify_all();
    Start();
}

void MOVPlayer::RemoveMovie(MOVMovie& movie)
{
    const std::scoped_lock lock(m_mutex);
    std::erase(m_movies, &movie);
}

size_t MOVPlayer::GetMovieCount() const
{
    const std::scoped_lock lock(m_mutex);
    return m_movies.size();
}

bool MOVPlayer::UpdateMovies(double elapsed)
{
    const std::scoped_lock lock(m_mutex);
    for (MOVMovie* movie : m_movies) {
        if (movie->TryLockUpdate()) {
            movie->Step(elapsed);
            movie->UnlockUpdate();
        }
    }
    return !m_movies.empty();
}

// The elapsed time of a pass is the real time since the previous one began, sleep included, so a slow pass makes the
// movies skip ahead rather than slow down.
void MOVPlayer::Run()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_movies.empty() && !m_stop) {
                m_wake.wait(lock, [this] { return m_stop || !m_movies.empty(); });
                last = Clock::now();
            }
            if (m_stop)
                return;
        }
        const Clock::time_point now = Clock::now();
        UpdateMovies(std::chrono::duration<double>(now - last).count());
        last = now;
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_stop; });
    }
}

} // namespace Corvane::EngineCore
