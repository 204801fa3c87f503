#include "checker/LinkChecker.h"

#include "checker/CrawlTransport.h"
#include "checker/LinkNode.h"
#include "checker/UrlRecord.h"

#include "foundation/links/LinkItem.h"
#include "platform/core/TickCount.h"
#include "transfer/base/TransferLogInterface.h"

#include <malloc.h>

#include <functional>
#include <utility>

namespace
{
// A parse that is the services' parse function whole: its read takes the
// engine lock for it, and its merge has nothing left to do.
class CParseUnderLock : public CPageParse
{
public:
    using ParseFunction = std::function<void(CLinkNode& node, CEngineLock& lock)>;
    CParseUnderLock(CLinkNode& node, ParseFunction parse) : m_node(node), m_parse(std::move(parse)) {}

    void Read(CEngineLock& lock) override
    {
        lock.lock();
        m_parse(m_node, lock);
        lock.unlock();
    }
    void Merge(CEngineLock&) override {}

private:
    CLinkNode& m_node;
    const ParseFunction m_parse;
};

// How long the engine thread waits for job ends at a time, so that a stop is
// noticed within about this long.
constexpr int kJobWaitMs = 100;
// While pages are being parsed and a slot is free, the wait for job ends is
// this short when the transport's wait cannot be interrupted by the parse
// threads' merges: a parse's new links are started within this long.
constexpr int kParseWaitMs = 2;
// The least time between two throttled progress calls.
constexpr uint32_t kProgressThrottleMs = 1000;
constexpr int kWaitTimedOut = 2;
} // namespace

CLinkChecker::CLinkChecker(const CLinkCheckerServices& services)
    : m_services(services), m_hostGate(*services.m_transport, *services.m_settings)
{
    m_stats.Touch();
    if (services.m_parsePage != nullptr && services.m_parseThreads != 0)
    {
        const int threads = services.m_parseThreads < 0 ? CParseStage::DefaultThreads() : services.m_parseThreads;
        m_parseStage = std::make_unique<CParseStage>(
            m_lock, [this](CLinkNode& node) { return PrepareParse(node); },
            [this](CParseStage::CParsed& parsed, CEngineLock& lock) { MergeParse(parsed, lock); }, threads,
            [this] { OnLinksMerged(); });
    }
}

CLinkChecker::~CLinkChecker()
{
    // The base destructor joins only after this part is gone, while Run may
    // still use it: stop and join here.
    Stop();
    // The freed table stays with the allocator, which gives the top of each
    // heap back by itself and reuses the rest for the next task. A full trim
    // here would touch every free page of every arena, one page-table
    // flush on each processor per hole, and took longer than freeing the
    // table itself (2 s against 0.3 s after a crawl of 75,000 links).
    CEngineLock lock(m_lock);
    if (!IsRunning())
        ClearLocked(false);
}

bool CLinkChecker::SetTaskSettings(const CTaskSettings& task)
{
    CEngineLock lock(m_lock);
    if (IsRunning())
        return false;
    m_task = task;
    ResetFromTaskLocked(lock);
    return true;
}

void CLinkChecker::Clear()
{
    CEngineLock lock(m_lock);
    // The running crawl holds pointers into the table.
    if (!IsRunning())
        ClearLocked(true);
}

void CLinkChecker::ClearLocked(bool giveMemoryBack)
{
    std::vector<int> jobs;
    std::vector<int> logs;
    for (const auto& node : m_links)
    {
        const CUrlRecord* record = node->GetUrlRecord();
        if (node->m_repetition != 1 || record == nullptr)
            continue;
        // A job still held releases its log (the URL's too) when removed.
        if (record->m_jobId != 0)
            jobs.push_back(record->m_jobId);
        else if (record->m_logId != 0)
            logs.push_back(record->m_logId);
    }
    m_services.m_transport->RemoveJobs(jobs.data(), static_cast<int>(jobs.size()));
    m_services.m_transport->ReleaseLogs(logs.data(), static_cast<int>(logs.size()));
    for (CLinkNode* node : m_links)
        m_nodePool.Release(node);
    m_links.clear();
    m_links.shrink_to_fit();
    m_nodePool.Trim();
    m_urlRecords.Clear();
    m_localPathsTaken.clear();
    m_filteredOccurrences.clear();
    m_inFlightIds.clear();
    (void)m_hostGate.TakeAll();
    m_connectGate.Clear();
    m_queueCursor = -1;
    m_stats.Clear();
    // A large task leaves much freed memory behind; hand it back to the
    // system while the program goes on with an empty table.
    if (giveMemoryBack)
        malloc_trim(0);
}

void CLinkChecker::ResetFromTask()
{
    CEngineLock lock(m_lock);
    if (!IsRunning())
        ResetFromTaskLocked(lock);
}

void CLinkChecker::SetProgressCallback(ProgressCallback callback, std::intptr_t userData)
{
    CEngineLock lock(m_lock);
    m_progressCallback = callback;
    m_progressUserData = userData;
}

int CLinkChecker::NotifyProgress(bool forced)
{
    CEngineLock lock(m_lock);
    NotifyProgressLocked(forced);
    return 0;
}

void CLinkChecker::NotifyProgressLocked(bool forced)
{
    if (m_progressCallback == nullptr)
        return;
    const uint32_t now = GetTickCount();
    if (!forced && (!m_progressPending || now - m_lastProgressCall < kProgressThrottleMs))
        return;
    if (!forced)
        m_lastProgressCall = now;
    m_progressPending = false;
    m_progressCallback(m_progressUserData);
}

int CLinkChecker::GetMaxInFlight() const
{
    CEngineLock lock(m_lock);
    return m_maxInFlight;
}

CLinkStats CLinkChecker::GetStats() const
{
    CEngineLock lock(m_lock);
    return m_stats;
}

int CLinkChecker::GetLinkCount() const
{
    CEngineLock lock(m_lock);
    return static_cast<int>(m_links.size());
}

size_t CLinkChecker::GetInFlightJobCount() const
{
    CEngineLock lock(m_lock);
    return m_inFlightIds.size();
}

uint32_t CLinkChecker::GetCrawlStart() const
{
    CEngineLock lock(m_lock);
    return m_crawlStart;
}

uint32_t CLinkChecker::GetCrawlEnd() const
{
    CEngineLock lock(m_lock);
    return m_crawlEnd;
}

CLinkNode* CLinkChecker::GetNodeAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_links.size())
        return nullptr;
    return m_links[static_cast<size_t>(index)];
}

CLinkNode* CLinkChecker::GetNodeById(int id) const
{
    return GetNodeAt(id - 100);
}

CLinkNode* CLinkChecker::AppendNode(CLinkNodePtr node)
{
    node->m_linkId = static_cast<int32_t>(m_links.size()) + 100;
    node->m_contentStamp = NextChangeStamp(node->m_contentStamp);
    node->CountInStats(m_stats);
    m_links.push_back(node.get());
    // The table holds it from here on: ClearLocked gives it back.
    return node.release();
}

// ---- The run -------------------------------------------------------------------

void CLinkChecker::OnStopRequested()
{
    std::vector<int> ids;
    {
        CEngineLock lock(m_lock);
        ids = m_inFlightIds;
    }
    // Without the engine lock: the jobs end sooner (a job waiting for a
    // credential prompt is cancelled by its stop) and the engine thread can
    // take its links back meanwhile.
    if (!ids.empty())
        m_services.m_transport->StopJobs(ids.data(), static_cast<int>(ids.size()));
}

int CLinkChecker::Run()
{
    // Held from here to the thread's exit, but for the waits inside the
    // crawl: a command that queues links takes this lock and then asks
    // IsRunning, so it either finds the crawl still taking links or the
    // thread gone and starts a new one. Nothing queued is left behind.
    CEngineLock lock(m_lock);
    m_crawlThread = std::this_thread::get_id();
    if (!IsStopRequested())
    {
        if (IsReportJob())
            RunReportJob();
        else
            Crawl(lock);
    }
    else if (!IsReportJob())
    {
        // Stopped before the crawl began (a Stop right after Continue): the
        // links queued for it end Stopped all the same, for Continue to find;
        // left Waiting, no command could take them up again.
        StopQueued(lock);
    }
    Finish(lock);
    return 0;
}

void CLinkChecker::RunReportJob()
{
    m_reportStart = m_reportEnd = GetTickCount();
    WriteReport(*m_reportSink.Get(), m_report);
    NotifyProgressLocked(true);
}

void CLinkChecker::Crawl(CEngineLock& lock)
{
    m_crawlStart = m_crawlEnd = GetTickCount();
    m_crawlEnded = false;
    // Each run asks every host again.
    m_connectGate.Clear();
    m_processedAtStart = m_stats.CountProcessed(CLinkStats::kAll);
    NotifyProgressLocked(true);
    CrawlQueued(lock);
}

void CLinkChecker::CrawlQueued(CEngineLock& lock)
{
    m_queuedWhileRunning = false;
    NodeList inFlight;
    if (!FillInFlight(inFlight, InFlightLimit(), lock))
        return;
    for (;;)
    {
        if (!IsStopRequested())
            PollTransfers(inFlight, lock);
        if (IsStopRequested())
        {
            // Take back every link still in flight (its job is stopped and
            // it ends Stopped), let the pages being parsed end (they see the
            // stop), then stop every queued link.
            CollectFinished(inFlight, lock);
            while (GetPendingParses() > 0)
                WaitForParse(kJobWaitMs, lock);
            StopQueued(lock);
            return;
        }
        NotifyProgressLocked(false);
        if (!FillInFlight(inFlight, InFlightLimit(), lock))
            return;
    }
}

void CLinkChecker::StopQueued(CEngineLock& lock)
{
    // With the stop asked for, StartLink ends each link Stopped.
    for (CLinkNode* node : m_hostGate.TakeAll())
        StartLink(node, lock);
    for (CLinkNode* node : m_connectGate.TakeAll())
        StartLink(node, lock);
    while (CLinkNode* node = GetNextQueued())
        StartLink(node, lock);
}

void CLinkChecker::Finish(CEngineLock& lock)
{
    if (m_reportSink)
    {
        if (IsStopRequested())
            m_reportSink->AppendLine(kLogRaw, "\r\nStopped...\r\n");
        m_reportSink.Reset();
        m_reportPending = false;
        m_reportEnd = GetTickCount();
        NotifyProgressLocked(true);
    }
    else
    {
        // The run's last progress call may queue links (a view re-checks
        // on it): the run takes them on instead of leaving them Waiting,
        // and after a stop ends them Stopped as it does every queued link.
        for (;;)
        {
            StoreSiteCacheBacklog(std::exchange(m_siteCacheBacklog, {}));
            SettleRedirectChains();
            m_crawlEnd = GetTickCount();
            m_crawlEnded = true;
            NotifyProgressLocked(true);
            if (!m_queuedWhileRunning)
                break;
            m_crawlEnded = false;
            CrawlQueued(lock);
        }
    }
    // Nothing is handed to the parse stage or the backlog past this point.
    m_crawlThread = {};
    // Under the lock, so that a command queueing links meanwhile sees the
    // thread gone. The owner may destroy the engine as soon as IsRunning is
    // false; its destructor joins this thread, which only lets the lock go
    // from here on.
    OnThreadExit();
}

bool CLinkChecker::FillInFlight(NodeList& inFlight, size_t limit, CEngineLock& lock)
{
    for (;;)
    {
        // With every slot taken, a link that would be its host's first
        // still starts: it waits for its host beside the others.
        const bool slotFree = SlotsTaken(inFlight) < limit;
        if (!slotFree && !NextQueuedIsProbe())
            break;
        CLinkNode* node = slotFree ? m_connectGate.TakeReleased() : nullptr;
        if (node == nullptr && slotFree)
            node = m_hostGate.TakeReleased();
        if (node != nullptr)
        {
            // A command may have stopped it while it was held.
            if (node->m_state != kStateWaiting)
                continue;
        }
        else
        {
            node = GetNextQueued();
            if (node == nullptr)
                break;
            if (HoldForHost(node))
                continue;
        }
        if (HoldForConnection(node))
            continue;
        inFlight.push_back(node);
        StartLink(node, lock);
        // A link that sent no request after all tells nothing of its host.
        if (node->m_state != kStateProcessing)
            m_connectGate.Abandon(node);
    }
    StartRequests(lock);
    // Links held only for their hosts' look-ups wait for no one: a name the
    // resolver never answers must not keep the links at the depth limit
    // (the site's own pages among them) from starting.
    const bool working = !inFlight.empty() || !m_connectGate.IsEmpty() || GetPendingParses() > 0;
    if (!working && QueueLinksAtDepthLimit())
        return FillInFlight(inFlight, limit, lock);
    return working || !m_hostGate.IsEmpty();
}

CLinkNode* CLinkChecker::GetNextQueued()
{
    CLinkNode* node = PeekNextQueued();
    if (node != nullptr)
        ++m_queueCursor;
    return node;
}

CLinkNode* CLinkChecker::PeekNextQueued()
{
    if (m_queueCursor < 0)
        m_queueCursor = 0;
    for (; static_cast<size_t>(m_queueCursor) < m_links.size(); ++m_queueCursor)
    {
        CLinkNode* node = m_links[static_cast<size_t>(m_queueCursor)];
        if (node->m_state == kStateWaiting)
            return node;
    }
    return nullptr;
}

std::unique_ptr<CPageParse> CLinkChecker::PrepareParse(CLinkNode& node)
{
    if (m_services.m_parsePage == &ParseEnginePage)
        return PrepareEnginePage(*this, node);
    return std::make_unique<CParseUnderLock>(node,
                                             [this](CLinkNode& page, CEngineLock& lock) { ParsePage(&page, lock); });
}

void CLinkChecker::MergeParse(CParseStage::CParsed& parsed, CEngineLock& lock)
{
    parsed.m_parse->Merge(lock);
    // A shorter path to the page may have been found while it was read:
    // its new children were placed from its old depth.
    if (parsed.m_node->m_depth < parsed.m_depth)
        LowerChildrenDepth(parsed.m_node);
}

size_t CLinkChecker::MergeParsed(CEngineLock& lock)
{
    return m_parseStage ? m_parseStage->MergeParsed(lock) : 0;
}

void CLinkChecker::OnLinksMerged()
{
    if (m_wakeForMergedLinks.exchange(false))
        m_services.m_transport->InterruptWait();
}

void CLinkChecker::CollectFinished(NodeList& inFlight, CEngineLock& lock)
{
    // The parse threads merge what they read themselves (ParseStage.h): the
    // crawl thread takes transfers back and starts new ones, and merges only
    // when slots stay free for want of links.
    const bool stopping = IsStopRequested() != 0;
    size_t kept = 0;
    for (size_t i = 0; i < inFlight.size(); ++i)
    {
        CLinkNode* node = inFlight[i];
        if (node->m_state == kStateProcessing)
        {
            CUrlRecord* record = node->GetUrlRecord();
            OnTransferDone(record, lock);
            const int status = record->m_status.m_state;
            // Once a stop is asked for every link is taken back: its job was
            // stopped and OnTransferDone ended it Stopped.
            if (!stopping && (status == CUrlStatus::kWaiting || status == CUrlStatus::kWorking))
            {
                inFlight[kept++] = node;
                continue;
            }
        }
        // Ended by a command, or taken back at a stop: the host's other
        // links are not left waiting for it.
        m_connectGate.Abandon(node);
    }
    inFlight.resize(kept);
    if (IsStopRequested())
        return;
    const size_t limit = InFlightLimit();
    FillInFlight(inFlight, limit, lock);
    // Slots left free while pages read wait for the parse thread that
    // merges: their links are what would fill them.
    if (SlotsTaken(inFlight) < limit && MergeParsed(lock) > 0)
        FillInFlight(inFlight, limit, lock);
}

void CLinkChecker::UnlockForWait(CEngineLock& lock)
{
    SiteCacheBacklog backlog = std::exchange(m_siteCacheBacklog, {});
    lock.unlock();
    StoreSiteCacheBacklog(std::move(backlog));
}

void CLinkChecker::WaitForParse(int timeoutMs, CEngineLock& lock)
{
    const uint64_t seen = m_parseStage->GetGeneration();
    UnlockForWait(lock);
    m_parseStage->WaitForParsed(seen, timeoutMs);
    lock.lock();
    MergeParsed(lock);
}

void CLinkChecker::PollTransfers(NodeList& inFlight, CEngineLock& lock)
{
    CollectFinished(inFlight, lock);
    if (m_inFlightIds.empty() && !m_hostGate.IsEmpty() && !IsStopRequested())
    {
        // Only links held for their hosts' answers: wait for one (the
        // pending count is the engine lock's, read before letting it go).
        const int waitMs = GetPendingParses() > 0 ? kParseWaitMs : kJobWaitMs;
        UnlockForWait(lock);
        m_hostGate.WaitForAnswer(waitMs);
        lock.lock();
        return;
    }
    if (m_inFlightIds.empty() && GetPendingParses() > 0 && !IsStopRequested())
    {
        // Only pages being parsed: their links are what comes next.
        WaitForParse(kJobWaitMs, lock);
        return;
    }
    ICrawlTransport& transport = *m_services.m_transport;
    while (!IsStopRequested() && !m_inFlightIds.empty())
    {
        const std::vector<int> ids = m_inFlightIds;
        const bool slotForParsedLinks =
            GetPendingParses() > 0 && SlotsTaken(inFlight) < InFlightLimit();
        // Set under the lock, which every merge holds: a merge that ends
        // from here on wakes the wait, and one that ended before left its
        // links to the fill that came before.
        const bool interrupted = slotForParsedLinks && transport.CanInterruptWait();
        m_wakeForMergedLinks = interrupted;
        UnlockForWait(lock);
        // Any end, not all: a slot is refilled as soon as its job ends.
        const int result =
            transport.WaitForAnyJob(ids.data(), static_cast<int>(ids.size()),
                                    slotForParsedLinks && !interrupted ? kParseWaitMs : kJobWaitMs);
        m_wakeForMergedLinks = false;
        // A slot whose job ended without starting the next prepared one (it
        // was stopped, or the manager is stopping) takes it now.
        transport.StartPreparedJobs(m_maxInFlight);
        lock.lock();
        if (IsStopRequested())
            return;
        CollectFinished(inFlight, lock);
        NotifyProgressLocked(false);
        if (result != kWaitTimedOut && m_inFlightIds.empty())
            return;
    }
}
