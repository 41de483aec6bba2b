#include "EngineCore/LowLevel/Movie/MOVPlayer.h"

#include "EngineCore/LowLevel/Core/Timer.h"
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
        const double now = Clock::Get().Now();
        const auto listed = std::ranges::find(m_movies, &movie, &Entry::movie);
        if (listed == m_movies.end())
            m_movies.push_back({&movie, now});
        else
            listed->lastPass = now;
    }
    if (m_stepsWithFrames)
        return;
    m_wake.notify_all();
    Start();
}

void MOVPlayer::RemoveMovie(MOVMovie& movie)
{
    const std::scoped_lock lock(m_mutex);
    std::erase_if(m_movies, [&](const Entry& entry) { return entry.movie == &movie; });
}

size_t MOVPlayer::GetMovieCount() const
{
    const std::scoped_lock lock(m_mutex);
    return m_movies.size();
}

void MOVPlayer::Update()
{
    if (m_stepsWithFrames)
        UpdateMovies();
}

// A movie that its owner is rewinding is left for this pass, and its time waits for the next.
bool MOVPlayer::UpdateMovies()
{
    const std::scoped_lock lock(m_mutex);
    const double now = Clock::Get().Now();
    for (Entry& entry : m_movies) {
        if (entry.movie->TryLockUpdate()) {
            entry.movie->Step(std::max(0.0, now - entry.lastPass));
            entry.movie->UnlockUpdate();
            entry.lastPass = now;
        }
    }
    return !m_movies.empty();
}

// The time of a pass is the clock's since the previous one began, sleep included, so a slow pass makes the movies
// skip ahead rather than slow down.
void MOVPlayer::Run()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_movies.empty(); });
            if (m_stop)
                return;
        }
        UpdateMovies();
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_stop; });
    }
}

} // namespace Corvane::EngineCore
