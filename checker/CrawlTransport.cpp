#include "checker/CrawlTransport.h"

#include "foundation/links/LinkItem.h"
#include "foundation/stores/SiteCache.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/jobs/TransferManager.h"
#include "transfer/net/HostAddress.h"

#include <algorithm>
#include <chrono>

CManagerTransport::CManagerTransport(CTransferManager& manager, ISiteCache& siteCache)
    : m_manager(manager), m_siteCache(siteCache)
{
}

CManagerTransport::~CManagerTransport()
{
    std::vector<int> jobs;
    {
        std::lock_guard<std::mutex> lock(m_endLock);
        jobs.assign(m_jobs.begin(), m_jobs.end());
    }
    // Stopping them queues the ends of those that ran; their logs go with
    // the ends not taken.
    m_manager.RemoveJobs(jobs.data(), static_cast<int>(jobs.size()), nullptr);
    std::lock_guard<std::mutex> lock(m_endLock);
    for (const CJobEnd& end : m_ended)
        m_manager.ReleaseLog(end.m_logId);
}

int CManagerTransport::AddJob(CLinkItem&& request, int& jobId)
{
    const int result = m_manager.AddJob(std::move(request), *this, &jobId);
    std::lock_guard<std::mutex> lock(m_endLock);
    m_jobs.insert(jobId);
    return result;
}

namespace
{
// Takes id out of a short list; whether it was there.
bool EraseId(std::vector<int>& ids, int id)
{
    const auto found = std::find(ids.begin(), ids.end(), id);
    if (found == ids.end())
        return false;
    ids.erase(found);
    return true;
}
} // namespace

void CManagerTransport::OnJobEnded(CJobEnd&& end)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_endLock);
        m_jobs.erase(end.m_jobId);
        // A prepared job ends without a start when it is stopped.
        const bool slotJob = EraseId(m_slotJobs, end.m_jobId);
        if (!slotJob)
            EraseId(m_prepared, end.m_jobId);
        // The end of a job that ran in a slot is taken up with others while
        // the slots have prepared jobs to go on with: the engine thread is
        // woken once no more are left than half the slots, not at every end
        // (a wake-up and a hold of the engine lock per request). Any other
        // end (a probe's, a stopped job's) may be what the engine waits for.
        wake = !slotJob || end.m_status.m_result == kResultStopped || m_prepared.size() <= m_slots / 2;
        m_wakeDue = m_wakeDue || wake;
        m_ended.push_back(std::move(end));
    }
    if (wake)
        m_endChanged.notify_all();
}

int CManagerTransport::TakePreparedLocked()
{
    if (m_prepared.empty() || m_slotJobs.size() >= m_slots)
        return 0;
    const int id = m_prepared.front();
    m_prepared.erase(m_prepared.begin());
    m_slotJobs.push_back(id);
    return id;
}

int CManagerTransport::TakeNextJob()
{
    std::lock_guard<std::mutex> lock(m_endLock);
    return TakePreparedLocked();
}

int CManagerTransport::PrepareJob(int id, int slots)
{
    {
        std::lock_guard<std::mutex> lock(m_endLock);
        if (m_jobs.count(id) == 0)
            return 1;
        m_prepared.push_back(id);
    }
    StartPreparedJobs(slots);
    return 0;
}

void CManagerTransport::StartPreparedJobs(int slots)
{
    std::vector<int> ids;
    {
        std::lock_guard<std::mutex> lock(m_endLock);
        m_slots = static_cast<size_t>(std::max(slots, 1));
        while (const int id = TakePreparedLocked())
            ids.push_back(id);
    }
    // A job stopped since it was taken is gone, and its end has freed its
    // slot.
    if (!ids.empty())
        m_manager.StartJobs(ids.data(), static_cast<int>(ids.size()), nullptr);
}

bool CManagerTransport::HasEndOfAny(const int* ids, int count) const
{
    for (const CJobEnd& end : m_ended)
    {
        if (std::find(ids, ids + count, end.m_jobId) != ids + count)
            return true;
    }
    return false;
}

int CManagerTransport::TakeEndedJob(int id, CJobEnd& end)
{
    {
        std::lock_guard<std::mutex> lock(m_endLock);
        const auto found =
            std::find_if(m_ended.begin(), m_ended.end(), [id](const CJobEnd& ended) { return ended.m_jobId == id; });
        if (found != m_ended.end())
        {
            end = std::move(*found);
            *found = std::move(m_ended.back());
            m_ended.pop_back();
            return 0;
        }
        if (m_jobs.count(id) == 0)
            return 1;
    }
    return 2;
}

void CManagerTransport::ReleaseLogs(const int* ids, int count)
{
    for (int i = 0; i < count; ++i)
        m_manager.ReleaseLog(ids[i]);
}

int CManagerTransport::UpdateJobRequest(int id, const CLinkItem& request)
{
    return m_manager.UpdateJobRequest(id, request);
}

int CManagerTransport::StartJob(int id)
{
    return m_manager.StartJob(id);
}

int CManagerTransport::StopJob(int id)
{
    return m_manager.StopJob(id);
}

void CManagerTransport::StopJobs(const int* ids, int count)
{
    m_manager.StopJobs(ids, count, nullptr);
}

void CManagerTransport::RemoveJobs(const int* ids, int count)
{
    m_manager.RemoveJobs(ids, count, nullptr);
    // A job that ran until the removal stopped it has left an end nobody
    // will take.
    std::vector<int> logs;
    {
        std::lock_guard<std::mutex> lock(m_endLock);
        for (int i = 0; i < count; ++i)
        {
            m_jobs.erase(ids[i]);
            EraseId(m_prepared, ids[i]);
            EraseId(m_slotJobs, ids[i]);
        }
        const auto removed = std::remove_if(m_ended.begin(), m_ended.end(), [&](const CJobEnd& end) {
            if (std::find(ids, ids + count, end.m_jobId) == ids + count)
                return false;
            logs.push_back(end.m_logId);
            return true;
        });
        m_ended.erase(removed, m_ended.end());
    }
    ReleaseLogs(logs.data(), static_cast<int>(logs.size()));
}

int CManagerTransport::WaitForJobs(const int* ids, int count, int timeoutMs)
{
    return m_manager.WaitForJobs(ids, count, timeoutMs);
}

int CManagerTransport::WaitForAnyJob(const int* ids, int count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_endLock);
    const bool ended =
        m_endChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                              [&] { return count <= 0 || m_interrupted || (m_wakeDue && HasEndOfAny(ids, count)); });
    m_interrupted = false;
    m_wakeDue = false;
    return ended ? 0 : 2;
}

void CManagerTransport::InterruptWait()
{
    {
        std::lock_guard<std::mutex> lock(m_endLock);
        m_interrupted = true;
    }
    m_endChanged.notify_all();
}

int CManagerTransport::GetJobStatus(int id, CJobStatus& status)
{
    return m_manager.GetJobStatus(id, status);
}

int CManagerTransport::GetJobProperties(int id, CLinkItem& properties)
{
    return m_manager.GetJobProperties(id, properties);
}

bool CManagerTransport::LookupSiteCache(CLinkItem& item)
{
    return m_siteCache.Lookup(item);
}

void CManagerTransport::StoreSiteCache(const CLinkItem& item)
{
    m_siteCache.Store(item);
}

int CManagerTransport::GetJobLogId(int id)
{
    int logId = 0;
    m_manager.GetJobAttribute(&id, 1, kJobAttributeLogId, &logId);
    return logId;
}

bool CManagerTransport::IsJobAsking(int id)
{
    int asking = 0;
    m_manager.GetJobAttribute(&id, 1, kJobAttributeAsking, &asking);
    return asking != 0;
}

bool CManagerTransport::IsHostAnswerAtHand(const std::string& host, const std::function<void()>& onAnswer)
{
    return ::IsHostAnswerAtHand(host, onAnswer);
}
