// The memory a check spends on hostile input: one page or FTP listing far
// larger than any real one, checked by the crawl engine over the real
// transfer manager in a fresh process of its own, as the program checks a
// start link. The run is watched until the start link's links are in the
// table, then stopped: what is measured is the page's own cost (receiving,
// caching, parsing it and taking its links), not the check of the links it
// gave.
//
//   hostile_input_bench [--to-end]
//
// With --to-end each run goes on until every link it took is checked (the
// links of the pages answer 404, the listing's entries are files the FTP
// server refuses), which measures the check of 100,000 links as well.
//
// Cases: a page of 3,000,000 links (about 89 MB, its length announced), the
// same with every link to a closed port (refused once, the rest answered with
// that refusal without a request: the table's cost without the checks), a
// page of 90,000 links (2 MB), a page without end, and an FTP listing of
// 1,000,000 entries (about 73 MB), served by the scripted servers of the
// tests (tests/servers/http_faults_server.py and ftp_faults_server.py) on
// 127.0.0.1. Printed per case: the worker's resident size once the engine
// and the transfer manager are built (idle), its peak (VmHWM at its exit),
// the peak above idle, the links taken, the start link's state, and the
// bytes the server sent before the client went.
//
// What can flatter the figures: the cache folder lies on /dev/shm, whose
// pages count for nobody's RSS; the links are never checked.

#include "BenchProcess.h"
#include "BenchProgramSettings.h"
#include "BenchTransferSide.h"

#include "checker/CrawlTransport.h"
#include "checker/LinkChecker.h"
#include "checker/LinkNode.h"
#include "checker/TaskSettings.h"
#include "checker/UrlRecord.h"

#include "transfer/jobs/TransferManager.h"
#include "transfer/net/Connection.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr const char* kWorkerFlag = "--tw-hostile-worker";

#ifndef TW_SERVERS_DIR
#error "TW_SERVERS_DIR names the tests' scripted servers"
#endif

CLinkChecker* g_engine = nullptr;
std::atomic<bool> g_parsed{false};

// Called with the engine lock held: the start link may be looked at.
void OnProgress(std::intptr_t)
{
    const CLinkNode* root = g_engine->GetLinkCount() > 0 ? g_engine->GetNodeAt(0) : nullptr;
    if (root && root->GetUrlRecord() && root->GetUrlRecord()->m_parsedNodeId != 0)
        g_parsed = true;
}

// The worker: checks url until its page is parsed and its links are in the
// table (toEnd: until they are checked too, or the run ends otherwise), then
// writes "idle-kB links state" to resultFile.
int RunWorker(const std::string& url, const std::string& cacheFolder, const std::string& resultFile, bool toEnd)
{
    SocketsStartup(1);
    CPropertySet& settings = LoadBenchProgramSettings(cacheFolder + "-home", cacheFolder, 4);
    CBenchTransferSide<> side(settings, cacheFolder);
    long idleKb = 0;
    int links = 0;
    std::string state;
    {
        CLinkChecker engine(side.GetServices());
        g_engine = &engine;
        engine.SetProgressCallback(&OnProgress, 0);
        CTaskSettings task(url, &settings);
        task.IncludeStartScheme();
        task.SetInt(TASK_RECURSION, 1);
        if (!engine.SetTaskSettings(task))
            return 1;
        idleKb = ProcStatusKb("/proc/self/status", "VmRSS");
        if (!engine.Start())
            return 1;
        // A poll: the engine's progress calls are throttled, and this is a
        // benchmark's watch, not a test's wait. Ten minutes at most.
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while ((toEnd || !g_parsed) && engine.IsRunning() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        engine.Stop();
        links = engine.GetLinkCount() - 1;
        state = engine.GetNodeAt(0)->GetStateText();
    }
    side.Stop();
    std::ofstream(resultFile) << idleKb << " " << links << " " << state << "\n";
    return 0;
}

std::string SelfPath()
{
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).string();
}

// The count of the last "SENT " line of a server's log; -1 when none.
long long LastSent(const fs::path& log)
{
    std::ifstream in(log);
    long long sent = -1;
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("SENT ", 0) == 0)
            sent = std::atoll(line.c_str() + 5);
    }
    return sent;
}

struct CCase
{
    std::string m_name;
    std::string m_url;
    pid_t m_server;
    fs::path m_serverLog;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], kWorkerFlag) == 0)
        return RunWorker(argv[2], argv[3], argv[4], std::strcmp(argv[5], "to-end") == 0);
    const bool toEnd = argc > 1 && std::strcmp(argv[1], "--to-end") == 0;

    const fs::path work = MakeScratchFolder("tw-hostile-bench");
    if (work.empty())
        return 1;
    const int httpPort = FreePort();
    const fs::path httpLog = work / "http.log";
    const pid_t http = Spawn({"/usr/bin/python3", TW_SERVERS_DIR "/http_faults_server.py", std::to_string(httpPort)},
                             httpLog.string());
    const int ftpPort = FreePort();
    const fs::path ftpLog = work / "ftp.log";
    const pid_t ftp = Spawn({"/usr/bin/python3", TW_SERVERS_DIR "/ftp_faults_server.py", std::to_string(ftpPort),
                             "huge-listing", "1000000"},
                            ftpLog.string());
    if (http < 0 || ftp < 0 || !AwaitListening("127.0.0.1", httpPort) || !AwaitListening("127.0.0.1", ftpPort))
    {
        std::cerr << "the scripted servers did not start\n";
        EndChild(http);
        EndChild(ftp);
        return 1;
    }
    const std::string site = "http://127.0.0.1:" + std::to_string(httpPort);
    const std::vector<CCase> cases = {
        {"page of 3,000,000 links", site + "/many-links?3000000", http, httpLog},
        {"the same, links to a closed port", site + "/many-dead-links?3000000", http, httpLog},
        {"page of 90,000 links", site + "/many-links?90000", http, httpLog},
        {"page without end", site + "/endless-links", http, httpLog},
        {"FTP listing of 1,000,000 entries", "ftp://127.0.0.1:" + std::to_string(ftpPort) + "/pub/", ftp, ftpLog},
    };
    std::printf("%-34s %9s %9s %11s %8s %12s  %s\n", "case", "idle MB", "peak MB", "above idle", "links",
                "server sent", "state");
    int failed = 0;
    for (const CCase& c : cases)
    {
        const fs::path cache = work / "cache";
        const fs::path result = work / "result.txt";
        std::error_code error;
        fs::remove_all(cache, error);
        fs::remove_all(work / "cache-home", error);
        fs::create_directories(cache);
        fs::remove(result, error);
        const CRunFigures figures =
            RunProcesses({{SelfPath(), kWorkerFlag, c.m_url, cache.string(), result.string(), toEnd ? "to-end" : "parsed"}},
                         c.m_server);
        // The server prints what it sent once it notices that the client went.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        long idleKb = 0;
        int links = 0;
        std::string state;
        std::ifstream in(result);
        if (!(in >> idleKb >> links) || figures.m_failedProcesses != 0)
        {
            std::printf("%-34s the worker failed\n", c.m_name.c_str());
            ++failed;
            continue;
        }
        std::getline(in >> std::ws, state);
        std::printf("%-34s %9.1f %9.1f %11.1f %8d %12lld  %s\n", c.m_name.c_str(), idleKb / 1024.0,
                    figures.m_peakKb / 1024.0, (figures.m_peakKb - idleKb) / 1024.0, links, LastSent(c.m_serverLog),
                    state.c_str());
    }
    EndChild(http);
    EndChild(ftp);
    std::error_code error;
    fs::remove_all(work, error);
    return failed == 0 ? 0 : 1;
}
