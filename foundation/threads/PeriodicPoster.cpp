/*
 * Posts timed window messages from one background thread that lives only while the table has
 * entries. Add appends under m_lock and, when m_running is clear, joins the previous thread and
 * begins a new one. That thread sweeps under the lock, then sleeps on m_wake for the sweep
 * interval. When a sweep finds the table empty, it clears m_running and signals m_ended. RemoveAll
 * and WaitUntilPosterEnded wait on m_ended and join.
 */
#include "foundation/threads/PeriodicPoster.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace
{
std::atomic<int> g_nextPeriodicPostId{500};

using Clock = std::chrono::steady_clock;
} // namespace

CPeriodicPoster::CPeriodicPoster(std::chrono::milliseconds sweepInterval)
    : m_sweepInterval(sweepInterval), m_wake(false)
{
}

CPeriodicPoster::~CPeriodicPoster()
{
    RemoveAll();
}

int CPeriodicPoster::Add(WindowHandle window, uint32_t message, LPARAM lParam, WPARAM wParam, int periodMs)
{
    CScopedLock lock(m_lock);
    const int id = g_nextPeriodicPostId++;
    m_entries.push_back(
        {window, message, lParam, wParam, std::chrono::milliseconds(periodMs), Clock::now(), id});
    if (m_running)
        return id;

    // A thread that cleared m_running takes the lock no more, so it is joined
    // here without a deadlock.
    m_thread.Join();
    m_running = true;
    // A RemoveAll waiting for the earlier thread compares generations, so it stops waiting once
    // this new thread has been begun.
    ++m_generation;
    if (!m_thread.Start([this] { PosterLoop(); }, THREAD_PRIORITY_LOWEST))
    {
        m_running = false;
        // The lock has been held since the push_back, so the last entry is the one just added.
        // Waiters on m_ended learn here that no thread runs.
        m_entries.pop_back();
        m_ended.notify_all();
        return 0;
    }
    return id;
}

bool CPeriodicPoster::Remove(int id)
{
    CScopedLock lock(m_lock);
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [id](const PeriodicPostEntry& entry) { return entry.m_id == id; });
    if (found == m_entries.end())
        return false;
    m_entries.erase(found);
    // Waking the thread of an emptied table lets its next sweep end it now rather than after the
    // rest of the interval.
    if (m_entries.empty())
        m_wake.Set();
    return true;
}

int CPeriodicPoster::RemoveAll()
{
    std::unique_lock<CCriticalSection> lock(m_lock);
    const int count = static_cast<int>(m_entries.size());
    m_entries.clear();
    // The wait lets m_lock go, so the thread can run its last sweep. It returns when that thread
    // has cleared m_running, or when an Add in between began a new thread, which is left running.
    const uint64_t generation = m_generation;
    m_wake.Set();
    m_ended.wait(lock, [&] { return !m_running || m_generation != generation; });
    if (!m_running)
        m_thread.Join();
    return count;
}

size_t CPeriodicPoster::GetEntryCount() const
{
    CScopedLock lock(m_lock);
    return m_entries.size();
}

bool CPeriodicPoster::IsPosterRunning() const
{
    CScopedLock lock(m_lock);
    return m_running;
}

bool CPeriodicPoster::WaitUntilPosterEnded(std::chrono::milliseconds bound)
{
    std::unique_lock<CCriticalSection> lock(m_lock);
    if (!m_ended.wait_for(lock, bound, [this] { return !m_running; }))
        return false;
    m_thread.Join();
    return true;
}

void CPeriodicPoster::SweepLocked()
{
    for (size_t i = 0; i < m_entries.size();)
    {
        PeriodicPostEntry& entry = m_entries[i];
        if (!IsWindow(entry.m_window))
        {
            // The index stays where it is, since erase moves the next entry into it.
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (Clock::now() - entry.m_lastPost > entry.m_period)
        {
            PostMessage(entry.m_window, entry.m_message, entry.m_wParam, entry.m_lParam);
            // Timing from the post itself means a late sweep shifts the schedule rather than
            // catching up: a 100 ms entry posted at 0 and again at 160 next needs a sweep after
            // 260.
            entry.m_lastPost = Clock::now();
        }
        ++i;
    }
}

void CPeriodicPoster::PosterLoop()
{
    for (;;)
    {
        {
            CScopedLock lock(m_lock);
            SweepLocked();
            if (m_entries.empty())
            {
                m_running = false;
                m_ended.notify_all();
                return;
            }
        }
        m_wake.Wait(static_cast<uint32_t>(m_sweepInterval.count()));
    }
}

CPeriodicPoster& GetPeriodicPoster()
{
    static CPeriodicPoster* poster = [] {
        auto* made = new CPeriodicPoster();
        // The entries' owners may be gone without removing them, or may have
        // removed them one by one (the thread then ended on its own and is
        // not joined until the next Add). Either way the thread is joined
        // before the process ends; the program's shutdown has usually done it.
        std::atexit([] { GetPeriodicPoster().RemoveAll(); });
        return made;
    }();
    return *poster;
}

int AddPeriodicPost(WindowHandle window, uint32_t message, LPARAM lParam, WPARAM wParam, int periodMs)
{
    return GetPeriodicPoster().Add(window, message, lParam, wParam, periodMs);
}

bool RemovePeriodicPost(int id)
{
    return GetPeriodicPoster().Remove(id);
}

int RemoveAllPeriodicPosts()
{
    return GetPeriodicPoster().RemoveAll();
}
