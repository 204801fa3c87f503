#pragma once
// CLinkChecker: the engine that checks one task. It owns the link table
// (every CLinkNode of the task; a node's link id is its index + 100 and never
// changes), the index of URL records that joins the nodes of one URL, the ids
// of the transfer jobs in flight, a private copy of the task and the
// statistics with the byte totals. Its thread (CWorkerThread) runs one crawl:
// it hands each waiting link to the transfer side, at most GetMaxInFlight at
// a time (a link whose host's name is still being looked up waits outside
// that count, HostGate.h, and so does one whose host has not yet answered
// the run's first connection to it, ConnectGate.h; a host that gave no
// answer is not asked again in the run), takes the results back and hands
// downloaded pages to the parse stage (ParseStage.h), whose threads parse
// them beside it, until no link waits, none is in flight and no page is
// being parsed, or a stop is asked for.
//
// Locks: one engine lock guards everything here. Each public entry takes it
// once; the internal steps run with the caller's hold and pass it on, so
// that the page parser can really release it around a long parse. The engine
// calls the transfer side with its lock held (lock order: engine, then
// transfer manager) except for the wait for job ends and the making and
// starting of jobs, which it does with the lock released.
//
// Lifetime: the owner may destroy the engine as soon as IsRunning is false.
// The destructor stops and joins a running thread first. After a stop no
// link is Waiting or Processing and no job id is left in flight, so a later
// run picks up the Stopped links instead of waiting on jobs that are gone.

#include "checker/ConnectGate.h"
#include "checker/HostGate.h"
#include "checker/LinkNodePool.h"
#include "checker/LinkStats.h"
#include "checker/LinkTreeItem.h"
#include "checker/PageParse.h"
#include "checker/ParseStage.h"
#include "checker/ReportWriter.h"
#include "checker/TaskSettings.h"
#include "checker/UrlRecordIndex.h"

#include "foundation/text/SharedText.h"
#include "foundation/threads/WorkerThread.h"
#include "platform/core/CriticalSection.h"
#include "platform/core/RefPtr.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CFormData;
class CJobStatus;
class CLinkItem;
class CLinkNode;
class CUrlRecord;
class ICrawlTransport;
class IPropertySet;
class ITransferLog;

// The result text of a link whose POST file the user did not allow to send.
inline constexpr const char* kPostFileWithheldText = "POST file not sent: not allowed by the user";

// What the engine is handed: none of it is owned, all of it outlives the
// engine.
struct CLinkCheckerServices
{
    ICrawlTransport* m_transport = nullptr; // required
    const IPropertySet* m_settings = nullptr; // the program's settings; required
    // Parses a page, folder or listing that reached Downloaded; null leaves
    // content unparsed (the link keeps its state, no children are added).
    // The parse stage takes the program's own parse apart (its threads read
    // pages without the engine lock); any other runs whole on its threads
    // under the lock.
    PageParseFunction m_parsePage = &ParseEnginePage;
    // Threads that parse the pages a crawl downloads beside the crawl
    // thread (ParseStage.h): below 0 as many as suit the machine, 0 none
    // (each page is parsed on the crawl thread as it arrives).
    int m_parseThreads = -1;
};

class CLinkChecker : public CWorkerThread
{
public:
    // userData is as wide as a pointer, so a window handle fits.
    using ProgressCallback = void (*)(std::intptr_t userData);

    // The most links one engine keeps in flight.
    static constexpr int kMaxInFlight = 20;
    // Beside them, the most requests prepared for the moment one of theirs
    // ends, with a transport that holds them (ICrawlTransport::PrepareJob):
    // the transfer thread that files an end starts the next at once, while
    // the engine thread refills the queue in its own time (it wakes later
    // and less often on a busy machine, and waits for the parse threads'
    // merges).
    static constexpr int kPreparedRequests = 20;
    // While this many downloaded pages wait to be read or merged, no new
    // request starts. One thread merges at a time, and pages came faster
    // than it merged them: on a 10,000-page site up to 6,000 read pages
    // waited with their links, each parse thread's heap holding its share
    // (about 20 MB of the peak). A few hundred keep the merging thread busy.
    static constexpr size_t kMaxPendingParses = 256;
    // A chain of this many redirect links in a row ends Broken: a site that
    // redirects to ever-new URLs must not grow the table for ever.
    static constexpr int kMaxRedirectChain = 20;

    explicit CLinkChecker(const CLinkCheckerServices& services);
    // Stops and joins a running thread, then clears as Clear does, leaving
    // the freed memory to the allocator.
    ~CLinkChecker() override;
    CLinkChecker(const CLinkChecker&) = delete;
    CLinkChecker& operator=(const CLinkChecker&) = delete;

    // ---- Public entries (each takes the engine lock) ------------------------
    // Takes a copy of the task and rebuilds the table from it; false, with
    // nothing changed, while a run goes on.
    bool SetTaskSettings(const CTaskSettings& task);
    // Removes the jobs of the table's links, deletes every node and URL
    // record, zeroes the statistics and gives freed memory back. Nothing
    // while a run goes on (it holds pointers into the table); the same for
    // ResetFromTask.
    void Clear();
    // Rebuilds the table from the task copy: the root, and for a ".urls"
    // list, a ".vbb" project or a URL template (with "Misc/Enable Generic
    // URLs" on) one child per URL.
    void ResetFromTask();
    void SetProgressCallback(ProgressCallback callback, std::intptr_t userData);
    // Forced: calls the callback now. Otherwise only while a change is
    // pending and at most once a second.
    int NotifyProgress(bool forced);
    int GetMaxInFlight() const;

    // Copies for views and tests.
    CLinkStats GetStats() const;
    int GetLinkCount() const;
    size_t GetInFlightJobCount() const;
    // The hosts the run waits for that have not answered its first
    // connection for a while (kUnansweredAfterMs): each holds its other links
    // back until it answers or its time-out passes. m_hosts: "host:port",
    // the one asked first first; m_secondsLeft: until the time-out of the
    // one asked last has passed.
    struct CUnansweredHosts
    {
        std::vector<std::string> m_hosts;
        int m_secondsLeft = 0;
    };
    CUnansweredHosts GetUnansweredHosts() const;
    int GetUnansweredHostCount() const { return static_cast<int>(GetUnansweredHosts().m_hosts.size()); }
    static constexpr uint32_t kUnansweredAfterMs = 2000;
    // The times of the last run (tick counts).
    uint32_t GetCrawlStart() const;
    uint32_t GetCrawlEnd() const;

    // ---- Queries for the views (LinkCheckerQueries.cpp) ----------------------
    // Each takes the lock, copies what is asked for and lets go; the caller
    // owns every copy. A link id is valid when id - 100 is inside the table;
    // for any other id a query answers 0, false or nothing.

    // One item for the root, when the table is not empty. Either container
    // may be null.
    void GetRootLink(CLinkTreeItemArray* items, CLinkTreeItemMap* map) const;
    // The children of link id (with recursive, all its descendants) that the
    // filter accepts (null: all) and whose content stamp is above stamp, as
    // items; stamp becomes the greatest stamp found, 0 when none was newer.
    // Nothing, stamp unchanged, without a container or for a bad id.
    void UpdateLinkTree(int id, uint32_t& stamp, CLinkTreeItemArray* items, CLinkTreeItemMap* map, bool recursive,
                        const CLinkViewFilter* filter) const;
    // UpdateLinkTree from stamp 0: every matching child.
    void RefreshLinkTree(int id, CLinkTreeItemArray* items, CLinkTreeItemMap* map, bool recursive,
                         const CLinkViewFilter* filter) const;
    void GetStatistics(CLinkStats& stats) const;
    // The page the link was found on; false and 0 for the root.
    bool GetReferrerId(int id, int& referrerId) const;
    // The first link with the same URL (the link itself when it is first).
    bool GetFirstOccurrence(int id, int& firstId) const;
    // The transfer-log id of the job of the link's URL; false and 0 without.
    bool GetLinkLogId(int id, int& logId) const;
    // Refreshes copy (its m_linkId picks the link): CLinkNode::CopyInfoIfChanged
    // bits, 0 for a bad id.
    int QueryLinkInfo(CLinkInfo& copy) const;
    // The state of the link that reference, found on link id's page, points
    // to. A URL the task never met is Broken when no link stopped at the
    // recursion limit (the whole site was reached), else Unknown.
    int GetLinkStateByHref(int id, const std::string& reference) const;
    // Renews every link's content and children stamps so that views re-read
    // them all.
    void TouchAllLinks();
    int GetRecursion() const;
    // Every file below the folder of a local HTML or folder root that no
    // link reached, with their total size; nothing for any other root or
    // while links are still pending.
    void FindOrphanFiles(std::vector<std::string>& names, int64_t& totalSize) const;

    // ---- Commands for the views (LinkCheckerCommands.cpp) -------------------
    // Those that queue links reset the queue cursor and start the thread
    // when it is idle; those that change states call the progress callback.
    // Whether there are Stopped links, or, with room below Recursion 1000,
    // Max recursion links or pages read for information only at the limit.
    bool CanContinueTask() const;
    // Re-queues every Stopped link the filter accepts, whatever its depth;
    // when links wait at the depth limit, or pages there were asked for
    // information only ("FinishOnMaxRec"), and Recursion is below 1000,
    // raises it by n (at most to 1000), re-queues those links and has those
    // pages read whole. The number re-queued.
    int ContinueTask(int n);
    bool CanCheckExternalLinks() const;
    // Re-queues every Stopped or Is External link (not Extra external) the
    // filter accepts; they keep their scope. The number re-queued.
    int CheckExternalLinks();
    // With all: every id valid and re-checkable; else any. False while a
    // report job is pending and for count 0.
    bool CanRecheckLinks(const int* ids, int count, bool all) const;
    bool CanRecheckLink(int id) const;
    // Re-queues the first occurrence of each link; an Info only link is
    // downloaded this time. The number re-queued.
    int RecheckLinks(const int* ids, int count);
    int RecheckLink(int id);
    bool CanStopLinks(const int* ids, int count, bool all) const;
    bool CanStopLink(int id) const;
    // Ends the first occurrence of each Waiting or Processing link as
    // Stopped (its job is stopped at once); the run goes on for the others.
    int StopLinks(const int* ids, int count);
    int StopLink(int id);
    // Submits a FORM link's form as a new link one level below it: for GET
    // the action without its fragment and with its query replaced by the
    // submit string, for POST the action with "data:" and the submit pairs
    // as POST data. The new link's id, or 0.
    int AddFormSubmitLink(int formId, const CFormData& form);

    // ---- Saving links (LinkSaving.cpp) --------------------------------------
    // With all: every valid id has a local copy (and one at least); else
    // any. The lock is taken per id. False while a report job is pending.
    bool CanSaveLinks(const int* ids, int count, bool all) const;
    bool CanSaveLink(int id) const;
    // Copies the local copies of the links out: a single link to the file
    // target, several into the folder target (created when missing), each
    // under a name that cannot leave it. Failures go to messages (may be
    // null) and the next link is tried. The number of files saved.
    int SaveLinksAs(const int* ids, int count, const std::string& target, ITransferLog* messages);

    // ---- Reports (ReportWriter.h) -------------------------------------------
    // Stores the job with a reference on sink and starts the thread, which
    // writes the report instead of crawling. False, with nothing stored, for
    // a null sink or while the thread runs.
    [[nodiscard]] bool StartReportJob(ITransferLog* sink, const CReportOptions& job);
    // No crawl and no report job is between its start and its end. The
    // thread may still be on its way out (IsRunning), but the run's last
    // progress call has been made: a view takes that call for the end.
    bool IsRunFinished() const;
    // A report job is pending or being written.
    bool IsReportJob() const { return m_reportPending.load(); }
    // How far the report job is, in per cent: read without the lock, which
    // the report holds for its whole run.
    int GetReportPercent() const { return m_reportPercent.load(); }
    // Writes the report into sink now, under the lock.
    void WriteReport(ITransferLog& sink, const CReportOptions& job) const;

    // The node at index, or null outside the table. The pointer stays valid
    // until Clear; read it only with the lock held or while no run goes on.
    CLinkNode* GetNodeAt(int index) const;
    // The node of a link id (callers check the range first).
    CLinkNode* GetNodeById(int id) const;

    // ---- For the page parser: call with the engine lock held ----------------
    CCriticalSection& GetLock() { return m_lock; }
    const CTaskSettings& GetTask() const { return m_task; }
    const IPropertySet& GetSettings() const { return *m_services.m_settings; }
    CLinkStats& Stats() { return m_stats; }
    // A new node from the table's pool, for AppendNode.
    CLinkNodePtr NewNode() { return m_nodePool.Make(); }
    CLinkNodePool& GetNodePool() { return m_nodePool; }
    // Appends a node to the table: its link id, a fresh content stamp, and
    // its counters in the statistics. The caller places it in the tree.
    CLinkNode* AppendNode(CLinkNodePtr node);
    // A look on disk for the copy a new remote URL may have in the cache
    // from an earlier run.
    struct CLocalCopyProbe
    {
        CUrlRecord* m_record = nullptr;
        std::string m_path;
    };
    // Joins a new node to the URL record of its key (made and examined when
    // new); null for a node that is not checked (a filtered one is numbered
    // among the filtered occurrences of its URL). With probesLater, a new
    // remote record's look for its local copy is added there instead of
    // made at once.
    CUrlRecord* PrepareLink(CLinkNode* node, CEngineLock& lock, std::vector<CLocalCopyProbe>* probesLater = nullptr);
    // PrepareLink for each of a page's new links, then the looks for their
    // local copies with the lock let go: one file-system look per new URL
    // was a third of what page parses did under the engine lock, which the
    // crawl thread waits on to start the next links.
    void PrepareLinks(const std::vector<CLinkNode*>& nodes, CEngineLock& lock);
    void UpdateLocalSize(CUrlRecord* record, int64_t size);
    void UpdateRemoteSize(CUrlRecord* record, int64_t size);
    void SetLinkStatus(CUrlRecord* record, int status, int code, const std::string& text);

protected:
    // Cancels every transfer in flight; runs on the stopping thread.
    void OnStopRequested() override;
    int Run() override;

private:
    using NodeList = std::vector<CLinkNode*>;

    // ---- Run loop (LinkChecker.cpp) -----------------------------------------
    // One crawl, under the engine lock; Run calls Finish after it.
    void Crawl(CEngineLock& lock);
    // The crawl's loop: until no link waits and none is in flight, or a stop.
    void CrawlQueued(CEngineLock& lock);
    // Starts links until limit are in flight; true while any is in flight or
    // held for its host's answer.
    bool FillInFlight(NodeList& inFlight, size_t limit, CEngineLock& lock);
    // Hands the requests SubmitRequest set aside to the transfer side with
    // the lock let go, then files their job ids (LinkRequests.cpp).
    void StartRequests(CEngineLock& lock);
    struct CRequestToStart;
    // Without the lock.
    void MakeAndStartJobs(std::vector<CRequestToStart>& requests);
    // With the lock again: job ids into the records and the jobs in flight.
    void FileStartedJobs(const std::vector<CRequestToStart>& requests);
    // For a command that stops links: until the jobs being started are
    // filed (at once on the crawl thread, which files them itself).
    void WaitForRequestsFiled(CEngineLock& lock);
    // A parse thread merged links: wakes the crawl thread's wait when it
    // has a slot free for them. Without the engine lock.
    void OnLinksMerged();
    CLinkNode* GetNextQueued();
    // The link GetNextQueued would give, left queued.
    CLinkNode* PeekNextQueued();
    // The slots the links in flight take: their hosts' probes (ConnectGate.h)
    // take none, up to kMaxFirstContacts of them.
    size_t SlotsTaken(const NodeList& inFlight) const;
    // The links the run keeps in flight: kMaxInFlight, and the prepared
    // requests the transport holds for them; none while kMaxPendingParses
    // pages wait for their parse.
    size_t InFlightLimit() const;
    // Whether the next queued link would be its host's probe: it may start
    // while every slot is taken, up to kMaxFirstContacts probes at once.
    bool NextQueuedIsProbe();
    // The record of a link that asks its host (the gates' concern): a first
    // occurrence of a remote URL to be checked online; null for any other.
    CUrlRecord* GatedRecord(CLinkNode* node) const;
    // After a stop: every link held for its host or still queued ends
    // Stopped (none is left Waiting for a run that will not come).
    void StopQueued(CEngineLock& lock);
    // Whether the link would start a transfer to a host whose name is still
    // being looked up; the gate then holds it (see HostGate.h).
    bool HoldForHost(CLinkNode* node);
    // Whether the link is kept from starting by what the run knows of its
    // host and port (ConnectGate.h): held until the host's first connection
    // has its verdict, or answered at once from a host that gave none.
    bool HoldForConnection(CLinkNode* node);
    // A request that ended tells the gate of its host's verdict when it was
    // the host's first; received: the bytes the host sent, -1 unknown.
    void SettleConnection(const CLinkNode* node, const CJobStatus& status, bool known, int64_t received);
    void CollectFinished(NodeList& inFlight, CEngineLock& lock);
    void PollTransfers(NodeList& inFlight, CEngineLock& lock);
    // With the engine lock released: until a page being parsed is read or
    // merged, or timeoutMs passed; then merges what is read.
    void WaitForParse(int timeoutMs, CEngineLock& lock);
    // The parse stage's parse of a node (see m_parsePage).
    std::unique_ptr<CPageParse> PrepareParse(CLinkNode& node);
    // Merges one page the parse stage has read into the table.
    void MergeParse(CParseStage::CParsed& parsed, CEngineLock& lock);
    // Merges every page the parse stage has read so far.
    // Returns how many pages it merged.
    size_t MergeParsed(CEngineLock& lock);
    size_t GetPendingParses() const { return m_parseStage ? m_parseStage->GetPending() : 0; }
    // The end of a run, ending with OnThreadExit under the lock; links
    // queued meanwhile are crawled first.
    void Finish(CEngineLock& lock);
    void NotifyProgressLocked(bool forced);
    // giveMemoryBack: trims the allocator's free memory afterwards.
    void ClearLocked(bool giveMemoryBack);
    void ResetFromTaskLocked(CEngineLock& lock);

    // ---- Start kinds (LinkCheckerStart.cpp) ---------------------------------
    bool AddListChildren(CLinkNode* root, const std::string& path, int recursion, CEngineLock& lock);
    bool AddProjectChild(CLinkNode* root, const std::string& path, int recursion, CEngineLock& lock);
    bool AddTemplateChildren(CLinkNode* root, const std::string& uri, int recursion, CEngineLock& lock);
    // One child of a list or template root, as a ".urls" line makes it.
    void AddStartChild(CLinkNode* root, const std::string& text, int recursion, CEngineLock& lock);
    // Depth, site level, scope, state by Recursion; appended, added, prepared.
    void PlaceStartChild(CLinkNode* root, CLinkNodePtr child, int recursion, CEngineLock& lock);

    // ---- Link requests (LinkRequests.cpp) -----------------------------------
    void CheckLocalLink(CLinkNode* node, bool parseNow, CEngineLock& lock);
    // CheckLocalLink's steps for a local file (not a folder).
    void CheckLocalFile(CLinkNode* node, CUrlRecord* record, bool parseNow, CEngineLock& lock);
    int StartLink(CLinkNode* node, CEngineLock& lock);
    // The request of a remote link; false when its URL does not parse.
    bool BuildRequest(const CLinkNode* node, const CUrlRecord* record, CLinkItem& request) const;
    void AnswerOffline(CLinkNode* node, CUrlRecord* record, CLinkItem& request, CEngineLock& lock);
    int ChooseRequestKind(const CLinkNode* node, const CUrlRecord* record, CLinkItem& request) const;
    // Whether a link at the depth limit is checked without being followed:
    // a remote one is asked for its headers, a local one looked at, and
    // neither read for links, so one depth gives one tree over either.
    bool IsCheckedAtDepthLimit(const CLinkNode* node, const CUrlRecord* record) const;
    // The link is in flight from here on; its request is set aside for
    // StartRequests, which makes and starts its job.
    void SubmitRequest(CLinkNode* node, CUrlRecord* record, CLinkItem&& request);
    // Takes the end of the record's job when it has ended (a stopped link's
    // job is stopped first); a job that still runs is left in flight.
    int OnTransferDone(CUrlRecord* record, CEngineLock& lock);
    // The log an ended request left becomes the URL's (one log a URL).
    void KeepJobLog(CUrlRecord* record, int logId);
    void TakeTransferTotals(CUrlRecord* record, const CLinkItem& response);
    void FollowRedirect(CLinkNode* node, CUrlRecord* record, const CLinkItem& response, CEngineLock& lock);
    // When step is the latest target of a redirect on its own site and has
    // ended (checked, broken or not supported), the redirect's link takes
    // what became of it: state, content URL, local copy, sizes, times and
    // kind, as if the transfer had followed the redirect itself; then so do
    // its repetitions and a redirect leading to it in turn
    // (LinkCheckerRedirects.cpp).
    void SettleRedirectTo(CLinkNode* step);
    // At the end of a run: every redirect chain that ends broken or loops
    // makes its links broken with the chain's verdict
    // (LinkCheckerRedirects.cpp).
    void SettleRedirectChains();
    void ApplyResponse(CUrlRecord* record, const CLinkItem& response);
    void PropagateToRepeats(CLinkNode* node);
    // The repetition of node's URL after node (node a first occurrence or a
    // repetition), in the order they joined the record; null after the last.
    CLinkNode* NextRepeat(const CLinkNode* node) const;
    void RemoveInFlightId(int jobId);
    std::string MakeLocalPath(const CLinkNode* node) const;
    // path for a new URL record, or "name[2].ext" (3, 4, ...) beside it when
    // another record of the table has it: two URLs made into one name (a
    // page outside the copied folder and one inside it, "/a.html" and
    // "/docs/a.html") would otherwise overwrite each other's copy.
    CSharedText TakeLocalPath(const std::string& path);
    void ParsePage(CLinkNode* node, CEngineLock& lock);
    // A finished job's answer goes into the site cache. On the crawl thread
    // it waits in a backlog that the thread stores while it has let the
    // engine lock go for its next wait: the store builds the answer's URL
    // and files it in the cache's tree, which took a quarter of the crawl
    // thread's time under the lock, the lock every page parse waits on.
    using SiteCacheBacklog = std::vector<std::unique_ptr<CLinkItem>>;
    void StoreInSiteCacheLater(std::unique_ptr<CLinkItem> response);
    // Without the engine lock (or at the end of a run).
    void StoreSiteCacheBacklog(SiteCacheBacklog backlog);
    // On the crawl thread with a parse stage: hands the page to the stage;
    // otherwise ParsePage.
    // body: the page as its download kept it in memory (null: read from
    // its file).
    void ParsePageLater(CLinkNode* node, CEngineLock& lock, std::unique_ptr<CPageBody> body = nullptr);
    void SetContentKind(CUrlRecord* record, int kind);
    // What a look on disk found of a local copy (size -1: none).
    struct CLocalCopyInfo
    {
        int64_t m_size = -1;
        COleDateTime m_time;
        uint32_t m_attributes = 0;
    };
    static CLocalCopyInfo LookAtLocalCopy(const std::string& path);
    // The local copy's size, time and attributes on the record.
    void SetLocalCopyInfo(CUrlRecord* record, const CLocalCopyInfo& info);
    // Takes the site-cache backlog and lets the engine lock go for a wait,
    // then files the backlog without the lock.
    void UnlockForWait(CEngineLock& lock);

    // ---- Depth (LinkCheckerDepth.cpp) ----------------------------------------
    // A new link of a URL the table has. A depth is the URL's shortest
    // distance from the start, shown by each of its links: a link farther
    // than the URL takes the URL's depth; one nearer gives its depth to the
    // URL's links and the links below them, and those at the recursion
    // limit that are now within it are queued.
    void OfferDepth(CLinkNode* node);
    // Gives link (and what hangs below it) depth when that is shorter.
    void LowerDepth(CLinkNode* link, int depth);
    // After a parse during which the page moved up: its new children were
    // placed from its old depth.
    void LowerChildrenDepth(CLinkNode* page);
    void QueueWithinLimit(CLinkNode* link);
    // With "FinishOnMaxRec", once nothing else is left to fetch or parse:
    // the links held at the depth limit (not those past it) become Waiting,
    // to be asked for information only. Not before: a link's depth is final only when every
    // page within the limit is read, and one checked at the limit that a
    // later page brings within it would never be followed. True when any
    // link was queued.
    bool QueueLinksAtDepthLimit();
    void SetDepth(CLinkNode* node, int depth);

    // ---- Views' helpers (LinkCheckerQueries.cpp, LinkCheckerCommands.cpp) ---
    bool IsValidId(int id) const { return static_cast<unsigned>(id - 100) < m_links.size(); }
    // Items for the matching children of node newer than stamp (and, with
    // recursive, of their descendants); the greatest stamp found, else 0.
    uint32_t CollectNewerChildren(const CLinkNode& node, uint32_t stamp, CLinkTreeItemArray* items,
                                  CLinkTreeItemMap* map, bool recursive, const CLinkViewFilter* filter) const;
    // The folder searched, empty when the search does not apply.
    std::string FindOrphanFilesLocked(std::vector<std::string>& names, int64_t& totalSize) const;
    // The first node of the node's URL, as a node of the table.
    CLinkNode* FirstOccurrenceOf(CLinkNode* node) const;
    // Sets a re-queued link Waiting; the caller counts it.
    void Requeue(CLinkNode* node, CEngineLock& lock);
    // Re-queues a first occurrence and its repeats; one checked for
    // information only is fetched whole this time.
    void RequeueWhole(CLinkNode* first, CEngineLock& lock);
    // A page of the site checked at the depth limit for information only
    // ("FinishOnMaxRec"): going deeper has it read whole.
    bool IsPageCheckedAtLimit(const CLinkNode& node, int recursion) const;
    // Whether going deeper has anything to take up.
    bool HasDeeperWork(int recursion) const;
    // The end of a command that queued count links: progress, and when any
    // was queued a fresh cursor and a started thread.
    void AfterQueueing(int count);
    // Saves one link under the lock; false for a link with nothing to save
    // and, with the message, for a failed copy.
    bool SaveOneLink(int id, const std::string& target, bool single, ITransferLog* messages) const;
    void RunReportJob();

    CLinkCheckerServices m_services;

    mutable CCriticalSection m_lock;
    CUrlRecordIndex m_urlRecords;
    // Before the table and the parse stage: both hold its nodes.
    CLinkNodePool m_nodePool;
    // Every node of the table, made by m_nodePool and given back to it by
    // ClearLocked.
    std::vector<CLinkNode*> m_links;
    std::vector<int> m_inFlightIds;
    // A request of a link put in flight, whose job is made and started once
    // the engine lock is let go: making a job and waking a pool thread for
    // it took a third of the crawl thread's time under the lock, which the
    // parse threads wait for to merge their links.
    struct CRequestToStart
    {
        CLinkNode* m_node = nullptr;
        int m_jobId = 0; // a job the URL kept from its last request, reused
        std::unique_ptr<CLinkItem> m_request;
        // Handed to the transport to start when a slot frees (PrepareJob).
        bool m_prepare = false;
        bool m_started = false;
    };
    std::vector<CRequestToStart> m_requestsToStart;
    // Requests whose jobs are being made and started with the lock let go,
    // and the signal that they are filed: a command that stops links waits
    // for it, so that it finds every job it has to stop.
    int m_requestsStarting = 0;
    std::condition_variable_any m_requestsFiled;
    // The crawl thread waits for job ends with a slot free for the links
    // the parse threads merge: their merge interrupts the wait.
    std::atomic<bool> m_wakeForMergedLinks{false};
    CHostGate m_hostGate;
    CConnectGate m_connectGate;
    int m_queueCursor = -1;
    const int m_maxInFlight = kMaxInFlight;
    CTaskSettings m_task;
    CLinkStats m_stats; // with the byte totals

    uint32_t m_crawlStart = 0;
    uint32_t m_crawlEnd = 0;
    bool m_crawlEnded = true; // no crawl is between its start and its Finish
    // Links were queued while the thread ran: Finish crawls them.
    bool m_queuedWhileRunning = false;
    int m_processedAtStart = 0;

    // The pending report job; the sink is set only while one is pending.
    CRefPtr<ITransferLog> m_reportSink;
    CReportOptions m_report;
    std::atomic<bool> m_reportPending{false};
    mutable std::atomic<int> m_reportPercent{0}; // written by the const WriteReport
    uint32_t m_reportStart = 0;
    uint32_t m_reportEnd = 0;

    ProgressCallback m_progressCallback = nullptr;
    std::intptr_t m_progressUserData = 0;
    bool m_progressPending = false;
    uint32_t m_lastProgressCall = 0;

    // The records' local paths (TakeLocalPath), held as the records hold
    // them: one shared text per path rather than a second copy of each.
    struct CSharedTextHash
    {
        size_t operator()(const CSharedText& text) const { return std::hash<std::string_view>()(text.view()); }
    };
    std::unordered_set<CSharedText, CSharedTextHash> m_localPathsTaken;
    // Each filtered URL, which has no record: its occurrences met so far
    // and the first of them.
    struct CFilteredUrl
    {
        int32_t m_occurrences = 0;
        const CLinkNode* m_first = nullptr;
    };
    std::unordered_map<CSharedText, CFilteredUrl, CSharedTextHash> m_filteredOccurrences;
    std::thread::id m_crawlThread; // the thread of the running crawl
    SiteCacheBacklog m_siteCacheBacklog;
    // Last, so that it goes first: its threads use the lock and the table.
    std::unique_ptr<CParseStage> m_parseStage;
};
