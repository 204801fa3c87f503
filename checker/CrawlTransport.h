#pragma once
// ICrawlTransport: everything the crawl engine asks of the transfer side -
// the jobs it hands requests to and the site cache it answers offline links
// from. The program gives the engine a CManagerTransport over the transfer
// manager and its site cache; unit tests give it a scripted fake.
//
// Job ids, job states (0 new, 1 stopped or failed, 2 waiting, 3 running,
// 4 finished) and result codes are those of ITransferManager. The engine
// calls these with its own lock held (lock order: engine, then transfer
// manager), except the waits, InterruptWait and the three that make and
// start a job (AddJob, UpdateJobRequest, StartJob), which it calls with its
// lock released.
//
// A job is the engine's request until it ends; then the engine takes its
// end (TakeEndedJob), and the job is gone: the transport keeps no job, no
// copy of its properties and no status of a request that ended, and the
// job's log is the engine's to release (ReleaseLogs). A crawl checks tens
// of thousands of URLs, each read once.

#include "transfer/jobs/JobEndSink.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

class CJobStatus;
class CLinkItem;
class ISiteCache;
class CTransferManager;

class ICrawlTransport
{
public:
    virtual ~ICrawlTransport() = default;

    // A new job for the request, not started; its id goes to jobId. The
    // request is the job's now: a transport may take its record rather
    // than copy it.
    virtual int AddJob(CLinkItem&& request, int& jobId) = 0;
    // 0 replaced, 1 no such job, 2 the job is running.
    virtual int UpdateJobRequest(int id, const CLinkItem& request) = 0;
    // 0 queued, 1 no such job, 2 failed.
    virtual int StartJob(int id) = 0;
    // Whether PrepareJob holds jobs until a slot frees: the engine then keeps
    // prepared requests beside those that run, so that a connection's next
    // request leaves as its answer ends instead of after the engine thread's
    // and a pool thread's wake-ups.
    virtual bool PreparesJobs() const { return false; }
    // A job made with AddJob and not started: it starts, in the order the
    // jobs were prepared, once fewer than `slots` of the jobs started this
    // way wait or run - now, or when one of them ends, on the thread that
    // filed that end. A stop ends it as it ends a waiting job. 0, or 1 for
    // no such job. A transport that holds none starts it at once.
    virtual int PrepareJob(int id, int slots) { return StartJob(id); }
    // Starts prepared jobs while fewer than `slots` of them wait or run: for
    // the slot of a job that was stopped, whose end starts none.
    virtual void StartPreparedJobs(int slots) {}
    // Stops the job and returns once it no longer runs; 1 for no such job.
    virtual int StopJob(int id) = 0;
    // Stops every listed job and returns once none of them runs.
    virtual void StopJobs(const int* ids, int count) = 0;
    // Stops and deletes the listed jobs.
    virtual void RemoveJobs(const int* ids, int count) = 0;
    // Waits until none of the jobs waits or runs: 0, or 2 when timeoutMs
    // passed first. A wait on a condition, never a poll.
    virtual int WaitForJobs(const int* ids, int count, int timeoutMs) = 0;
    // Waits until at least one of the jobs neither waits nor runs: 0, or 2
    // when timeoutMs passed first. The engine refills its slots as soon as a
    // job ends instead of waiting for the slowest of them. Waiting for all
    // of them satisfies the condition too, and is what a transport without
    // a cheaper way does.
    virtual int WaitForAnyJob(const int* ids, int count, int timeoutMs)
    {
        return WaitForJobs(ids, count, timeoutMs);
    }
    // Whether InterruptWait cuts a WaitForAnyJob short. The parse threads
    // merge new links while the engine waits for job ends; a transport that
    // cannot be interrupted leaves the engine waiting in short steps while
    // a slot is free for them.
    virtual bool CanInterruptWait() const { return false; }
    // Makes the WaitForAnyJob under way, or else the next one, return 0 at
    // once. From any thread.
    virtual void InterruptWait() {}
    // What a job that ended left, taken once: 0, and the job is gone (its
    // log, end.m_logId, is the caller's); 1 when no job has that id; 2 while
    // the job is new, waits or runs.
    virtual int TakeEndedJob(int id, CJobEnd& end) = 0;
    // Releases the logs that ended jobs left to the engine.
    virtual void ReleaseLogs(const int* ids, int count) = 0;
    // A job that waits or runs: 0, or 1 when no job has that id.
    virtual int GetJobStatus(int id, CJobStatus& status) = 0;
    // The request and response properties of a job that waits or runs; 0,
    // or 1.
    virtual int GetJobProperties(int id, CLinkItem& properties) = 0;

    // The id of the transfer log of a job that waits or runs; 0 without a
    // log or job.
    virtual int GetJobLogId(int id) { return 0; }
    // Whether a job that runs waits for the user's answer to a question
    // (a login, a server certificate): its host has answered.
    virtual bool IsJobAsking(int id) { return false; }

    // The site cache: a fresh entry's resource information into item.
    virtual bool LookupSiteCache(CLinkItem& item) = 0;
    virtual void StoreSiteCache(const CLinkItem& item) = 0;

    // Whether a job for the host would find its address without waiting for
    // a name lookup. When not, starts the lookup and calls onAnswer (when
    // given) from another thread once the answer is in. A transport that
    // looks nothing up answers true.
    virtual bool IsHostAnswerAtHand(const std::string& host, const std::function<void()>& onAnswer)
    {
        return true;
    }
};

// The transport of the running program: the transfer manager's jobs and the
// site cache it keeps. Neither is owned; both outlive the engine and the
// transport. The manager hands each job that ends to the transport
// (IJobEndSink), which queues the end and wakes the engine's wait at once:
// the engine neither polls the manager for its jobs' states nor finds a
// job kept for it after its end.
class CManagerTransport : public ICrawlTransport, private IJobEndSink
{
public:
    CManagerTransport(CTransferManager& manager, ISiteCache& siteCache);
    // Removes the jobs it still has and releases the logs of ends not taken.
    ~CManagerTransport() override;
    CManagerTransport(const CManagerTransport&) = delete;
    CManagerTransport& operator=(const CManagerTransport&) = delete;

    int AddJob(CLinkItem&& request, int& jobId) override;
    int UpdateJobRequest(int id, const CLinkItem& request) override;
    int StartJob(int id) override;
    bool PreparesJobs() const override { return true; }
    int PrepareJob(int id, int slots) override;
    void StartPreparedJobs(int slots) override;
    int StopJob(int id) override;
    void StopJobs(const int* ids, int count) override;
    void RemoveJobs(const int* ids, int count) override;
    int WaitForJobs(const int* ids, int count, int timeoutMs) override;
    // Waits on the queue of ended jobs: until any of the jobs has ended and
    // the engine is wanted (OnJobEnded), or an interruption.
    int WaitForAnyJob(const int* ids, int count, int timeoutMs) override;
    bool CanInterruptWait() const override { return true; }
    void InterruptWait() override;
    int TakeEndedJob(int id, CJobEnd& end) override;
    void ReleaseLogs(const int* ids, int count) override;
    int GetJobStatus(int id, CJobStatus& status) override;
    int GetJobProperties(int id, CLinkItem& properties) override;
    int GetJobLogId(int id) override;
    bool IsJobAsking(int id) override;
    bool LookupSiteCache(CLinkItem& item) override;
    void StoreSiteCache(const CLinkItem& item) override;
    // The transfer side's shared name lookups (HostAddress.h).
    bool IsHostAnswerAtHand(const std::string& host, const std::function<void()>& onAnswer) override;

private:
    // Under the manager lock, on the thread that filed the job.
    void OnJobEnded(CJobEnd&& end) override;
    // Under the manager lock, right after the end of a job that was not
    // stopped: the next prepared job when its slot is free.
    int TakeNextJob() override;
    // Under m_endLock: the next prepared job, moved to the started ones,
    // while fewer than m_slots of those wait or run; 0 for none.
    int TakePreparedLocked();
    // Whether an end of any of the jobs is queued; under m_endLock.
    bool HasEndOfAny(const int* ids, int count) const;

    CTransferManager& m_manager;
    ISiteCache& m_siteCache;
    // A leaf lock: the manager calls OnJobEnded with its own lock held.
    std::mutex m_endLock;
    std::condition_variable m_endChanged;
    // The jobs added and not yet ended or removed, and the ends not yet
    // taken (no more than the engine has in flight).
    std::unordered_set<int> m_jobs;
    std::vector<CJobEnd> m_ended;
    // InterruptWait was called and no wait has returned for it yet.
    bool m_interrupted = false;
    // The prepared jobs not started yet, oldest first, and those started
    // from them that have not ended (a few dozen at most), and how many of
    // those may wait or run at once.
    std::vector<int> m_prepared;
    std::vector<int> m_slotJobs;
    size_t m_slots = 0;
    // An end the engine is to be woken for has come since its last wait.
    bool m_wakeDue = false;
};
