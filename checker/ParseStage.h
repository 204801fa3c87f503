#pragma once
// CParseStage: parses a crawl's downloaded pages on threads of its own. The
// crawl thread hands a page over and goes straight back to starting links
// and taking results; reading a page, walking its markup and making its
// links then runs beside it (on a 10,000-page site that work was most of
// the crawl thread's time, and the crawl thread was what every transfer
// waited on).
//
// A page's parse is made under the engine lock when the page is handed
// over (CPageParse, PageParse.h); a parse thread reads it without ever
// taking that lock, and the crawl thread, the table's one owner, merges the
// parses that are read into the table in a batch whenever it holds the lock
// anyway. Parse threads that took the lock for each page's links kept the
// crawl thread from its transfers most of the crawl. Pages are read in the
// order handed over; each is counted pending from its Submit until it is
// taken for its merge, so a crawl is not over while any is pending.
//
// Threads start with the first page and stay until the stage goes; the
// owner makes sure nothing is pending then (a crawl waits for its pages
// before it ends).

#include "checker/PageParse.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CLinkNode;

class CParseStage
{
public:
    // Makes a node's parse with the engine lock held; null when there is
    // nothing to parse.
    using PrepareFunction = std::function<std::unique_ptr<CPageParse>(CLinkNode& node)>;

    // A parse that is read, for the owner to merge.
    struct CParsed
    {
        CLinkNode* m_node = nullptr;
        int m_depth = 0; // the page's depth when it was handed over
        std::unique_ptr<CPageParse> m_parse;
    };

    CParseStage(CCriticalSection& engineLock, PrepareFunction prepare, int threads);
    ~CParseStage();
    CParseStage(const CParseStage&) = delete;
    CParseStage& operator=(const CParseStage&) = delete;

    // The number of parse threads for this machine: two where there are
    // cores to spare, else one.
    static int DefaultThreads();

    // All three with the engine lock held.
    void Submit(CLinkNode& node);
    size_t GetPending() const { return m_pending; }
    // The parses read so far, in the order their reads ended; they no longer
    // count as pending, and the caller merges each before it lets the lock
    // go for a wait.
    std::vector<CParsed> TakeParsed();

    // Without the engine lock: until a read has ended that is not taken yet,
    // or timeoutMs passed.
    void WaitForParsed(int timeoutMs);

private:
    void ThreadMain();

    CCriticalSection& m_engineLock;
    const PrepareFunction m_prepare;
    const int m_threadCount;
    size_t m_pending = 0; // under the engine lock

    mutable std::mutex m_mutex; // the queues and m_quit
    std::condition_variable m_queued;
    std::condition_variable m_parsed;
    std::deque<CParsed> m_queue;
    std::vector<CParsed> m_done;
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};
