#pragma once
// IJobEndSink: where a job added with a sink (CTransferManager::AddJob) goes
// when it ends. The link checker's requests are made this way: a crawl
// checks one job per URL, tens of thousands in a run, and the engine reads
// each answer once, so a job kept until its removal (with its properties,
// its status and its place in the job table) only held memory, and the
// engine's polls of its status held the manager lock against every pool
// thread filing its job.
//
// A job with a sink that ends (finished, failed or stopped, not one queued
// again for another attempt) is taken out of the job table in the same hold
// of the manager lock that files it, and what it learned is handed to the
// sink: from then on no id of the manager names it, and its log is no
// longer the manager's to release but the sink's (the log stays listed in
// the log registry under the same id).

#include "foundation/links/JobStatus.h"
#include "foundation/links/LinkItem.h"

#include "transfer/client/PageBody.h"

#include <memory>

// What a job with a sink leaves behind when it ends.
struct CJobEnd
{
    int m_jobId = 0;
    // The status as the job ended; m_state is 1 (stopped or failed) or 4
    // (finished).
    CJobStatus m_status;
    // The request and every response property (as GetJobProperties gave
    // them), but the log id, which is m_logId.
    std::unique_ptr<CLinkItem> m_response;
    // The job's log in the log registry; 0 for none. The sink releases it
    // (CLogRegistry::ReleaseLog) once it needs it no more.
    int m_logId = 0;
    // The downloaded page's body, kept for its parse (CTransferJob::
    // TakePageBody); null when none was kept.
    std::unique_ptr<CPageBody> m_pageBody;

};

class IJobEndSink
{
public:
    virtual ~IJobEndSink() = default;
    // Called with the manager lock held, on whichever thread filed the job
    // (a pool thread, or the thread that stopped a waiting job): take the
    // record, wake whoever waits for it, and take no lock but a leaf lock
    // of one's own.
    virtual void OnJobEnded(CJobEnd&& end) = 0;
    // Called with the manager lock held on the pool thread that has just
    // handed the sink a job that ended on its own (not stopped) while the
    // manager starts jobs: the id of one of the sink's jobs that is added and
    // not started, for the manager to queue now, or 0 for none. That thread
    // then runs it itself when it is the first job that may start: the
    // connection the ended job leaves carries the next request without a
    // wake-up of the sink's owner or of another pool thread. Take no lock but
    // a leaf lock of one's own.
    virtual int TakeNextJob() { return 0; }
};
