// The crawl transport's prepared jobs over the real transfer manager, with
// protocol clients whose downloads wait until the test lets them go.

#include "checker/CrawlTransport.h"

#include "foundation/links/JobStatus.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/jobs/TransferManager.h"

#include "tests/support/GatedProtocolClient.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using namespace std::chrono_literals;

constexpr auto kBound = 20s;

class CrawlTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.SetInt(SETTING_LOGS_MAX_LOG_LINES, 2000);
        // More connections than slots: the slots are what limits.
        settings.SetInt(SETTING_CONNECTIONS_MAX_CONNECTS, 10);
        settings.SetInt(SETTING_CONNECTIONS_MAX_CONNECTS_PER_SITE, 10);
        settings.SetInt(SETTING_TRANSFER_MANAGER_TIMEOUT_THREADING, 1000);
        CTransferManagerOptions options;
        options.m_clientMaker = [this](int, const std::string&) { return std::make_unique<CGatedClient>(1, gate); };
        options.m_services.m_settings = &settings;
        options.m_dataFolder = folder.Path();
        // No tick: only the operations and the ends of jobs start jobs.
        options.m_tick = false;
        manager = std::make_unique<CTransferManager>(std::move(options));
        manager->Init();
        transport = std::make_unique<CManagerTransport>(*manager, manager->GetInfoCache());
    }
    void TearDown() override
    {
        gate.SetOpen(true);
        transport.reset();
        manager.reset();
    }

    // A download made and handed to the transport as a prepared job.
    int Prepare(int slots)
    {
        CLinkItem request;
        EXPECT_TRUE(request.SetUrl(("http://site.example/" + std::to_string(next) + ".html").c_str(), true));
        request.SetString(LI_LOCAL_FILE, (folder / std::to_string(next++)).c_str());
        request.SetOperationAndFlags(LI_OP_DOWNLOAD, 0);
        int id = 0;
        EXPECT_EQ(transport->AddJob(std::move(request), id), 0);
        EXPECT_EQ(transport->PrepareJob(id, slots), 0);
        return id;
    }

    // Waits for the ends of every job as the engine does, within a bound,
    // and returns their results (-1 for one that did not end).
    std::vector<int> TakeEnds(const std::vector<int>& ids)
    {
        std::vector<int> results(ids.size(), -1);
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        for (size_t taken = 0; taken < ids.size() && std::chrono::steady_clock::now() < deadline;)
        {
            transport->WaitForAnyJob(ids.data(), int(ids.size()), 100);
            for (size_t i = 0; i < ids.size(); ++i)
            {
                CJobEnd end;
                if (results[i] != -1 || transport->TakeEndedJob(ids[i], end) != 0)
                    continue;
                results[i] = end.m_status.m_result;
                transport->ReleaseLogs(&end.m_logId, 1);
                ++taken;
            }
        }
        return results;
    }

    CTempFolder folder;
    CPropertySet settings;
    CGate gate;
    std::unique_ptr<CTransferManager> manager;
    std::unique_ptr<CManagerTransport> transport;
    int next = 0;
};

// Prepared jobs never run more than their slots at once, and each end
// starts the next one prepared, so that every job ends with nothing else to
// start them (the manager has no tick here).
TEST_F(CrawlTransportTest, PreparedJobsKeepToTheirSlotsAndEachEndStartsTheNext)
{
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(Prepare(2));
    ASSERT_TRUE(gate.WaitInside(2));
    CJobStatus status;
    ASSERT_EQ(transport->GetJobStatus(ids[2], status), 0);
    EXPECT_EQ(status.m_state, kJobListNew) << "the third waits for a slot";

    gate.SetOpen(true);
    const std::vector<int> results = TakeEnds(ids);
    EXPECT_EQ(results, std::vector<int>(ids.size(), kResultOk));
    std::lock_guard<std::mutex> lock(gate.mutex);
    EXPECT_EQ(gate.most, 2);
    EXPECT_EQ(gate.entered, 6);
}

// Stopping the jobs while some are still prepared ends each of them
// stopped, and those that never started send nothing; a slot left by a
// stopped job goes to the next prepared one once asked.
TEST_F(CrawlTransportTest, AStopEndsPreparedJobsStoppedWithoutARequest)
{
    const std::vector<int> ids = {Prepare(1), Prepare(1), Prepare(1)};
    ASSERT_TRUE(gate.WaitInside(1));
    transport->StopJobs(ids.data(), int(ids.size()));
    EXPECT_EQ(TakeEnds(ids), std::vector<int>(ids.size(), kResultStopped));
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        EXPECT_EQ(gate.entered, 1);
    }

    // The running one stopped alone: its slot started nothing, until the
    // engine asks.
    const std::vector<int> more = {Prepare(1), Prepare(1)};
    ASSERT_TRUE(gate.WaitInside(1));
    transport->StopJob(more[0]);
    EXPECT_EQ(TakeEnds({more[0]}), std::vector<int>{kResultStopped});
    gate.SetOpen(true);
    transport->StartPreparedJobs(1);
    EXPECT_EQ(TakeEnds({more[1]}), std::vector<int>{kResultOk});
}
} // namespace
