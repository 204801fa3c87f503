#pragma once
// CParseStage: parses a crawl's downloaded pages on threads of its own. The
// crawl thread hands a page over and goes straight back to starting links
// and taking results; reading a page, walking its markup and making its
// links then runs beside it (on a 10,000-page site that work was most of
// the crawl thread's time, and the crawl thread was what every transfer
// waited on).
//
// A page is parsed exactly as the crawl thread would parse it: the parse
// function gets the engine lock held once and may let it go around the
// reading, as the page parser does. Pages are taken in the order handed
// over; each is counted pending from its Submit until its parse has
// returned, so a crawl is not over while any is pending.
//
// Threads start with the first page and stay until the stage goes; the
// owner makes sure nothing is pending then (a crawl waits for its pages
// before it ends).

#include "checker/PageParse.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CLinkNode;

class CParseStage
{
public:
    using ParseFunction = std::function<void(CLinkNode& node, CEngineLock& lock)>;

    CParseStage(CCriticalSection& engineLock, ParseFunction parse, int threads);
    ~CParseStage();
    CParseStage(const CParseStage&) = delete;
    CParseStage& operator=(const CParseStage&) = delete;

    // The number of parse threads for this machine: two where there are
    // cores to spare, else one. The links of a parse are merged into the
    // table under the engine lock, one page at a time, so more threads only
    // contend for it: a 10,000-page crawl took 3.6 s with two, 3.9 s with
    // four and 4.0 s with one.
    static int DefaultThreads();

    // Both with the engine lock held.
    void Submit(CLinkNode& node);
    size_t GetPending() const { return m_pending; }

    // A count that moves on whenever a parse ends. Read it with the engine
    // lock held, let the lock go, then wait with it: a parse that ended in
    // between is not missed.
    uint64_t GetGeneration() const;
    // Without the engine lock: until the generation is no longer seen, or
    // timeoutMs passed.
    void WaitForParse(uint64_t seen, int timeoutMs);

private:
    void ThreadMain();

    CCriticalSection& m_engineLock;
    const ParseFunction m_parse;
    const int m_threadCount;
    size_t m_pending = 0; // under the engine lock

    mutable std::mutex m_mutex; // the queue, the generation and m_quit
    std::condition_variable m_queued;
    std::condition_variable m_parsed;
    std::deque<CLinkNode*> m_queue;
    uint64_t m_generation = 0;
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};
