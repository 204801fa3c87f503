#include "checker/ParseStage.h"

#include <algorithm>
#include <chrono>

CParseStage::CParseStage(CCriticalSection& engineLock, ParseFunction parse, int threads)
    : m_engineLock(engineLock), m_parse(std::move(parse)), m_threadCount(std::max(1, threads))
{
}

CParseStage::~CParseStage()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_quit = true;
    }
    m_queued.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

int CParseStage::DefaultThreads()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, 2);
}

void CParseStage::Submit(CLinkNode& node)
{
    ++m_pending;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_queue.push_back(&node);
        if (m_threads.size() < static_cast<size_t>(m_threadCount))
            m_threads.emplace_back([this] { ThreadMain(); });
    }
    m_queued.notify_one();
}

uint64_t CParseStage::GetGeneration() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_generation;
}

void CParseStage::WaitForParse(uint64_t seen, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    m_parsed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_generation != seen; });
}

void CParseStage::ThreadMain()
{
    for (;;)
    {
        CLinkNode* node = nullptr;
        {
            std::unique_lock<std::mutex> guard(m_mutex);
            m_queued.wait(guard, [this] { return m_quit || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            node = m_queue.front();
            m_queue.pop_front();
        }
        CEngineLock lock(m_engineLock);
        m_parse(*node, lock);
        --m_pending;
        {
            // Still under the engine lock: whoever read the pending count
            // before this parse ended read the generation before it too.
            std::lock_guard<std::mutex> guard(m_mutex);
            ++m_generation;
        }
        m_parsed.notify_all();
    }
}
