#include "checker/ParseStage.h"

#include "checker/LinkNode.h"
#include "transfer/client/PageBody.h"

#include <algorithm>
#include <chrono>
#include <utility>

CParseStage::CParseStage(CCriticalSection& engineLock, PrepareFunction prepare, MergeFunction merge, int threads,
                         MergedFunction merged)
    : m_engineLock(engineLock), m_prepare(std::move(prepare)), m_merge(std::move(merge)),
      m_merged(std::move(merged)), m_threadCount(std::max(1, threads))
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
    return std::clamp(cores / 2, 1, 4);
}

void CParseStage::Submit(CLinkNode& node, std::unique_ptr<CPageBody> body)
{
    CParsed parse;
    parse.m_node = &node;
    parse.m_depth = node.m_depth;
    parse.m_parse = m_prepare(node);
    if (!parse.m_parse)
        return;
    if (body)
        parse.m_parse->UseBody(std::move(body));
    ++m_pending;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_queue.push_back(std::move(parse));
        if (m_threads.size() < static_cast<size_t>(m_threadCount))
            m_threads.emplace_back([this] { ThreadMain(); });
    }
    m_queued.notify_one();
}

size_t CParseStage::MergeParsed(CEngineLock& lock)
{
    std::vector<CParsed> parsed;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        parsed.swap(m_done);
    }
    for (CParsed& one : parsed)
    {
        m_merge(one, lock);
        // Only now: a merge may let the lock go, and the crawl must not
        // take the page for done meanwhile.
        --m_pending;
    }
    return parsed.size();
}

uint64_t CParseStage::GetGeneration() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_generation;
}

void CParseStage::WaitForParsed(uint64_t seen, int timeoutMs)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    m_parsed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_generation != seen; });
}

void CParseStage::ThreadMain()
{
    for (;;)
    {
        CParsed parse;
        {
            std::unique_lock<std::mutex> guard(m_mutex);
            m_queued.wait(guard, [this] { return m_quit || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            parse = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Not held: the read takes it only if its kind of parse needs it.
        CEngineLock lock(m_engineLock, std::defer_lock);
        parse.m_parse->Read(lock);
        bool merge = false;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_done.push_back(std::move(parse));
            ++m_generation;
            merge = !std::exchange(m_merging, true);
        }
        m_parsed.notify_all();
        if (merge)
            MergeAsThread();
    }
}

void CParseStage::MergeAsThread()
{
    for (bool more = true; more;)
    {
        CEngineLock lock(m_engineLock);
        MergeParsed(lock);
        {
            // Still under the engine lock: whoever read the pending count
            // before this merge read the generation before it too. A page
            // read from here on finds the part taken and is left to this
            // loop, or finds it free and merges itself.
            std::lock_guard<std::mutex> guard(m_mutex);
            more = !m_done.empty();
            m_merging = more;
            ++m_generation;
        }
        lock.unlock();
        m_parsed.notify_all();
        if (m_merged)
            m_merged();
    }
}
