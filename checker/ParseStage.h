#pragma once
// CParseStage: parses a crawl's downloaded pages on threads of its own. The
// crawl thread hands a page over and goes straight back to starting links
// and taking results; reading a page, walking its markup and making its
// links then runs beside it (on a 10,000-page site that work was most of
// the crawl thread's time, and the crawl thread was what every transfer
// waited on).
//
// A page's parse is made under the engine lock when the page is handed
// over (CPageParse, PageParse.h), and a parse thread reads it without the
// lock. The pages that are read are merged into the table in batches by
// one parse thread at a time: the thread that has read a page while no
// other merges takes the lock once for every page read by then, and goes on
// with the pages read meanwhile until none is left, so that every page read
// is merged without the crawl thread's help. Parse threads that took the
// lock for each page, to read it and again for its links, kept the crawl
// thread from its transfers most of the crawl; the crawl thread merging
// pages itself put that work (a third of its time on a 10,000-page site) on
// the path of every transfer it had to take back and start. The owner may
// still merge what is read while it holds the lock (MergeParsed). Pages are
// read in the order handed over; each is counted pending from its Submit
// until it is merged, so a crawl is not over while any is pending. After
// each merge the stage calls the owner's merged function without the lock:
// the links just merged may be waiting for a free slot.
//
// Threads start with the first page and stay until the stage goes; the
// owner makes sure nothing is pending then (a crawl waits for its pages
// before it ends).

#include "checker/PageParse.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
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

    // A parse that is read, to be merged.
    struct CParsed
    {
        CLinkNode* m_node = nullptr;
        int m_depth = 0; // the page's depth when it was handed over
        std::unique_ptr<CPageParse> m_parse;
    };

    // Merges a parse into the table with the engine lock held.
    using MergeFunction = std::function<void(CParsed& parsed, CEngineLock& lock)>;

    // Called on a parse thread after its merge, without the engine lock.
    using MergedFunction = std::function<void()>;

    CParseStage(CCriticalSection& engineLock, PrepareFunction prepare, MergeFunction merge, int threads,
                MergedFunction merged = {});
    ~CParseStage();
    CParseStage(const CParseStage&) = delete;
    CParseStage& operator=(const CParseStage&) = delete;

    // The number of parse threads for this machine: one for every two cores,
    // from one to four. While one thread merges, the others go on reading;
    // with two, pages waited for a reader longer than their download took.
    static int DefaultThreads();

    // All three with the engine lock held. body: the page's content as its
    // download kept it, handed to its parse (CPageParse::UseBody).
    void Submit(CLinkNode& node, std::unique_ptr<CPageBody> body = nullptr);
    size_t GetPending() const { return m_pending; }
    // Merges the parses read so far, in the order their reads ended; how
    // many.
    size_t MergeParsed(CEngineLock& lock);

    // A count that moves on whenever a read or a parse thread's merge ends.
    // Read it with the engine lock held, let the lock go, then wait with
    // it: nothing that ended in between is missed.
    uint64_t GetGeneration() const;
    // Without the engine lock: until the generation is no longer seen, or
    // timeoutMs passed.
    void WaitForParsed(uint64_t seen, int timeoutMs);

private:
    void ThreadMain();
    // On the parse thread that took the merger's part: merges until no page
    // read is left, letting the engine lock go between batches.
    void MergeAsThread();

    CCriticalSection& m_engineLock;
    const PrepareFunction m_prepare;
    const MergeFunction m_merge;
    const MergedFunction m_merged;
    const int m_threadCount;
    size_t m_pending = 0; // under the engine lock

    mutable std::mutex m_mutex; // the queues, the generation and the flags
    std::condition_variable m_queued;
    std::condition_variable m_parsed;
    std::deque<CParsed> m_queue;
    std::vector<CParsed> m_done;
    uint64_t m_generation = 0;
    bool m_merging = false; // a parse thread is merging
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};
