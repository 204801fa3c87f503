// Hosts that give no answer, in a real crawl: closed ports beside a site on
// nginx, and a silent host (a listening socket whose connections never get
// a byte) counted connection by connection.

#include "RealCrawl.h"

#include "checker/LinkChecker.h"
#include "checker/LinkNode.h"
#include "checker/UrlRecord.h"

#include "platform/core/RefPtr.h"
#include "transfer/base/LogRegistry.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferLogInterface.h"

#include "tests/servers/NginxServer.h"
#include "tests/servers/ServerProcess.h"
#include "tests/support/DroppingListener.h"
#include "tests/support/FixedResolver.h"
#include "tests/support/TextCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace std::chrono_literals;

// A host on 127.0.0.1 that takes every connection and never sends a byte,
// counting the connections it took.
class CSilentHost
{
public:
    CSilentHost()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_listener, 64) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Accept(); });
    }
    ~CSilentHost()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : m_taken)
            close(fd);
        if (m_listener >= 0)
            close(m_listener);
    }
    CSilentHost(const CSilentHost&) = delete;
    CSilentHost& operator=(const CSilentHost&) = delete;

    int Port() const { return m_port; }
    int Connections() const { return m_connections.load(); }

private:
    void Accept()
    {
        // Looks for the stop every 20 ms.
        while (!m_stop)
        {
            pollfd ready{m_listener, POLLIN, 0};
            if (poll(&ready, 1, 20) != 1)
                continue;
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            m_taken.push_back(fd);
            ++m_connections;
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::vector<int> m_taken; // the accepting thread's until it is joined
    std::thread m_thread;
};

// A task on the index page of web, any depth, links to other sites checked.
CTaskSettings SiteTask(CRealCrawl& crawl, const CNginxServer& web)
{
    CTaskSettings task("http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/index.html",
                       &crawl.Settings());
    task.SetInt(TASK_RECURSION, 10);
    task.SetInt(TASK_FILTER_EXTERNAL, 1);
    return task;
}

// An index page on web linking to each of `links` first, then to `pages`
// pages p0.html, p1.html, ... of its own, which are written too.
bool WriteSite(CNginxServer& web, const std::vector<std::string>& links, int pages)
{
    std::string index = "<html><body>";
    for (const std::string& link : links)
        index += "<a href=\"" + link + "\">x</a>\n";
    for (int i = 0; i < pages; ++i)
    {
        index += "<a href=\"p" + std::to_string(i) + ".html\">p</a>\n";
        if (!web.WriteDocument("p" + std::to_string(i) + ".html", "<html><body>page</body></html>"))
            return false;
    }
    return web.WriteDocument("index.html", index + "</body></html>");
}

std::vector<const CLinkNode*> LinksTo(const CLinkChecker& engine, const std::string& prefix)
{
    std::vector<const CLinkNode*> links;
    for (int i = 0; i < engine.GetLinkCount(); ++i)
    {
        if (engine.GetNodeAt(i)->m_url.rfind(prefix, 0) == 0)
            links.push_back(engine.GetNodeAt(i));
    }
    return links;
}

// Forty links to ten closed ports, with the program's own retry settings (5
// connection retries, 10 s apart): each port is asked once, its links are
// broken with the refusal, and the site's pages are checked as ever. Each
// link's own retry series took minutes.
TEST(DeadHostsInterop, ClosedPortsAreAskedOnceEachAndTheirLinksAreBrokenAtOnce)
{
    constexpr int kPorts = 10;
    constexpr int kLinksPerPort = 4;
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    std::vector<std::unique_ptr<CDeadTcpPort>> closed;
    std::vector<std::string> links;
    for (int p = 0; p < kPorts; ++p)
    {
        closed.push_back(std::make_unique<CDeadTcpPort>());
        ASSERT_NE(closed.back()->Port(), 0);
        for (int k = 0; k < kLinksPerPort; ++k)
            links.push_back("http://127.0.0.1:" + std::to_string(closed.back()->Port()) + "/" +
                            std::to_string(k) + ".html");
    }
    ASSERT_TRUE(WriteSite(web, links, 10));

    CRealCrawl crawl;
    crawl.Settings().SetInt(SETTING_CONNECTIONS_CONNECTION_RETRIES, 5);
    crawl.Settings().SetInt(SETTING_CONNECTIONS_CONNECTION_DELAY, 10);
    crawl.Check(SiteTask(crawl, web));

    CLinkChecker& engine = crawl.Engine();
    for (const auto& port : closed)
    {
        const std::vector<const CLinkNode*> links =
            LinksTo(engine, "http://127.0.0.1:" + std::to_string(port->Port()) + "/");
        ASSERT_EQ(links.size(), size_t(kLinksPerPort));
        int asked = 0;
        for (const CLinkNode* link : links)
        {
            EXPECT_EQ(link->m_state, kStateBroken) << link->m_url;
            EXPECT_EQ(link->GetErrorDetail(), kWsaConnRefused) << link->m_url;
            // A request that was made left its log with the URL.
            asked += link->GetUrlRecord()->m_logId != 0 ? 1 : 0;
        }
        EXPECT_EQ(asked, 1) << port->Port();
    }
    const std::string log = web.AccessLog();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(CountLoggedRequests(log, "/p" + std::to_string(i) + ".html"), 1u) << i;
}

// A silent host is asked once. Its links behind the first wait without a
// slot, so the site's pages are all checked while that first connection
// still waits for its time-out, and the engine says it waits for one host
// that does not answer.
TEST(DeadHostsInterop, ASilentHostIsAskedOnceWhileTheSiteIsChecked)
{
    constexpr int kPages = 30;
    constexpr int kSilentLinks = 6;
    CSilentHost silent;
    ASSERT_NE(silent.Port(), 0);
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    const std::string silentSite = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/";
    std::vector<std::string> silentLinks;
    for (int k = 0; k < kSilentLinks; ++k)
        silentLinks.push_back(silentSite + std::to_string(k) + ".html");
    ASSERT_TRUE(WriteSite(web, silentLinks, kPages));

    CRealCrawl crawl;
    // Long enough for the site's pages and for the silence to be noticed.
    crawl.Settings().SetInt(SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 6);
    CLinkChecker& engine = crawl.Engine();
    ASSERT_TRUE(engine.SetTaskSettings(SiteTask(crawl, web)));
    const int idleCalls = CRealCrawl::IdleCalls();
    ASSERT_TRUE(engine.Start());
    const auto siteServed = [&]
    {
        const std::string log = web.AccessLog();
        int served = 0;
        for (int i = 0; i < kPages; ++i)
            served += CountLoggedRequests(log, "/p" + std::to_string(i) + ".html") != 0 ? 1 : 0;
        return served == kPages;
    };
    // Neither nginx nor the engine tells of these: looked at every 20 ms,
    // for at most the time-out.
    const auto deadline = std::chrono::steady_clock::now() + 6s;
    while (!(siteServed() && engine.GetUnansweredHostCount() == 1) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(siteServed()) << web.AccessLog();
    EXPECT_EQ(engine.GetUnansweredHostCount(), 1);
    EXPECT_EQ(silent.Connections(), 1);

    ASSERT_TRUE(crawl.WaitForIdleCall(idleCalls, 60s));
    engine.Stop();
    EXPECT_EQ(silent.Connections(), 1);
    EXPECT_EQ(engine.GetUnansweredHostCount(), 0);
    const std::vector<const CLinkNode*> links = LinksTo(engine, silentSite);
    ASSERT_EQ(links.size(), size_t(kSilentLinks));
    for (const CLinkNode* link : links)
    {
        EXPECT_EQ(link->m_state, kStateBroken) << link->m_url;
        EXPECT_EQ(link->GetErrorDetail(), kResultTimeout) << link->m_url;
    }
}

// More silent hosts than transfer connections: each host's first connection
// waits for its answer beside "Max Connects", so the site's pages are all
// checked while every silent host still has its one connection open, and
// the status names them with the time left. Then each silent link ends
// broken with the time-out. Before, the silent hosts took both connections
// and the site waited for their time-out.
TEST(DeadHostsInterop, SilentHostsBeyondMaxConnectsKeepNoOtherLinkWaiting)
{
    constexpr int kSilentHosts = 5;
    constexpr int kPages = 12;
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    std::vector<std::unique_ptr<CSilentHost>> silent;
    std::vector<std::string> silentSites;
    std::vector<std::string> links;
    for (int h = 0; h < kSilentHosts; ++h)
    {
        silent.push_back(std::make_unique<CSilentHost>());
        ASSERT_NE(silent.back()->Port(), 0);
        silentSites.push_back("http://127.0.0.1:" + std::to_string(silent.back()->Port()) + "/");
        links.push_back(silentSites.back() + "x.html");
    }
    // The silent links first, so that their requests are made first.
    ASSERT_TRUE(WriteSite(web, links, kPages));

    CRealCrawl crawl;
    crawl.Settings().SetInt(SETTING_CONNECTIONS_MAX_CONNECTS, 2);
    // Far longer than the site's pages take.
    crawl.Settings().SetInt(SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 8);
    CLinkChecker& engine = crawl.Engine();
    ASSERT_TRUE(engine.SetTaskSettings(SiteTask(crawl, web)));
    const int idleCalls = CRealCrawl::IdleCalls();
    ASSERT_TRUE(engine.Start());
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/p";
    // The states of the site's pages and of the silent links, under the
    // engine's lock.
    const auto pagesDone = [&]
    {
        CEngineLock lock(engine.GetLock());
        const std::vector<const CLinkNode*> pages = LinksTo(engine, site);
        return pages.size() == size_t(kPages) &&
               std::all_of(pages.begin(), pages.end(), [](const CLinkNode* page)
                           { return page->m_state != kStateWaiting && page->m_state != kStateProcessing; });
    };
    const auto silentInProgress = [&]
    {
        CEngineLock lock(engine.GetLock());
        int inProgress = 0;
        for (const std::string& prefix : silentSites)
            for (const CLinkNode* link : LinksTo(engine, prefix))
                inProgress += link->m_state == kStateProcessing ? 1 : 0;
        return inProgress;
    };
    // Neither the engine nor nginx tells of these: looked at every 20 ms,
    // for at most the time-out.
    const auto deadline = std::chrono::steady_clock::now() + 8s;
    while (!pagesDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(pagesDone()) << web.AccessLog();
    EXPECT_EQ(silentInProgress(), kSilentHosts);
    for (const auto& host : silent)
        EXPECT_EQ(host->Connections(), 1) << host->Port();
    for (int i = 0; i < kPages; ++i)
        EXPECT_EQ(CountLoggedRequests(web.AccessLog(), "/p" + std::to_string(i) + ".html"), 1u) << i;
    // Named once they have been silent for a while, with the time left.
    while (engine.GetUnansweredHostCount() < kSilentHosts && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    const CLinkChecker::CUnansweredHosts unanswered = engine.GetUnansweredHosts();
    std::vector<std::string> named;
    for (const std::string& prefix : silentSites)
        named.push_back(prefix.substr(std::strlen("http://"), prefix.size() - std::strlen("http://") - 1));
    EXPECT_EQ(std::set<std::string>(unanswered.m_hosts.begin(), unanswered.m_hosts.end()),
              std::set<std::string>(named.begin(), named.end()));
    EXPECT_GT(unanswered.m_secondsLeft, 0);
    EXPECT_LE(unanswered.m_secondsLeft, 8);

    ASSERT_TRUE(crawl.WaitForIdleCall(idleCalls, 60s));
    engine.Stop();
    for (size_t h = 0; h < silent.size(); ++h)
    {
        EXPECT_EQ(silent[h]->Connections(), 1) << silentSites[h];
        const std::vector<const CLinkNode*> links = LinksTo(engine, silentSites[h]);
        ASSERT_EQ(links.size(), 1u) << silentSites[h];
        EXPECT_EQ(links[0]->m_state, kStateBroken) << silentSites[h];
        EXPECT_EQ(links[0]->GetErrorDetail(), kResultTimeout) << silentSites[h];
        EXPECT_EQ(links[0]->GetUrlRecord()->m_status.m_text.str(), TransferErrorText(kResultTimeout))
            << silentSites[h];
    }
}

// The text of a link's log; empty when it has none.
std::string LinkLogText(const CLinkChecker& engine, const CLinkNode* node)
{
    int logId = 0;
    if (!engine.GetLinkLogId(node->m_linkId, logId))
        return {};
    const auto log = CRefPtr<ITransferLog>::Adopt(GetLogManager().GetLog(logId));
    std::string text;
    if (log)
        log->GetText(text);
    return text;
}

// A site whose name has a silent address first (::1, its connection requests
// dropped) and nginx's second: the run's first connection tries the silent
// address a moment before the other one connects; every later connection
// goes to the address that answered. Each one took half the time-out on the
// silent address before.
TEST(DeadHostsInterop, ANameWhoseFirstAddressIsSilentCostsOneShortWaitPerRun)
{
    constexpr int kPages = 6;
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    const int port = web.HttpPort();
    CDroppingListener silent(CIpAddress::Loopback(CIpAddress::kIPv6), port);
    ASSERT_EQ(silent.Port(), port);
    ASSERT_TRUE(WriteSite(web, {}, kPages));
    CFixedResolver resolver(
        {CIpAddress::Loopback(CIpAddress::kIPv6), CIpAddress::Loopback(CIpAddress::kIPv4)});

    CRealCrawl crawl;
    CTaskSettings task("http://h.test:" + std::to_string(port) + "/index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 10);
    crawl.Check(task);

    CLinkChecker& engine = crawl.Engine();
    const std::vector<const CLinkNode*> links = LinksTo(engine, "http://h.test:");
    ASSERT_EQ(links.size(), size_t(kPages + 1));
    size_t silentTries = 0;
    size_t answeredTries = 0;
    for (const CLinkNode* link : links)
    {
        EXPECT_EQ(link->m_state, kStateDownloaded) << link->m_url;
        const std::string log = LinkLogText(engine, link);
        silentTries += CountOf(log, "Connecting to [::1]:" + std::to_string(port));
        answeredTries += CountOf(log, "Connecting to 127.0.0.1:" + std::to_string(port));
    }
    EXPECT_EQ(silentTries, 1u);
    // More than the first connection was made, each straight to nginx.
    EXPECT_GT(answeredTries, 1u);
}

// A start page on a silent host is asked once, not once for each of the
// transfer retries.
TEST(DeadHostsInterop, ASilentStartPageIsAskedOnce)
{
    CSilentHost silent;
    ASSERT_NE(silent.Port(), 0);
    CRealCrawl crawl;
    crawl.Settings().SetInt(SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 1);
    crawl.Settings().SetInt(SETTING_CONNECTIONS_CONNECTION_RETRIES, 5);
    crawl.Settings().SetInt(SETTING_CONNECTIONS_TRANSFER_RETRIES, 10);
    CTaskSettings task("http://127.0.0.1:" + std::to_string(silent.Port()) + "/index.html",
                       &crawl.Settings());
    task.SetInt(TASK_RECURSION, 10);
    crawl.Check(task);

    EXPECT_EQ(silent.Connections(), 1);
    const CLinkNode* start = crawl.Engine().GetNodeAt(0);
    EXPECT_EQ(start->m_state, kStateBroken);
    EXPECT_EQ(start->GetErrorDetail(), kResultTimeout);
}

// Stop on a link whose host has not answered, then Re-check at once: the
// stopped transfer has ended by the time Stop returns, so the re-check asks
// the host again and the link is in progress, not given up as Stopped.
TEST(DeadHostsInterop, ARecheckRightAfterStopAsksTheHostAgain)
{
    CSilentHost silent;
    ASSERT_NE(silent.Port(), 0);
    CRealCrawl crawl;
    CTaskSettings task("http://127.0.0.1:" + std::to_string(silent.Port()) + "/index.html",
                       &crawl.Settings());
    task.SetInt(TASK_RECURSION, 1);
    CLinkChecker& engine = crawl.Engine();
    ASSERT_TRUE(engine.SetTaskSettings(task));
    ASSERT_TRUE(engine.Start());
    // The host tells nothing: looked at every 20 ms, for at most 10 s.
    const auto waitFor = [](const auto& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return silent.Connections() == 1; }));
    // The run goes on: the start link is read under the engine's lock.
    const auto startState = [&]
    {
        CEngineLock lock(engine.GetLock());
        return engine.GetNodeAt(0)->m_state;
    };
    const int start = [&]
    {
        CEngineLock lock(engine.GetLock());
        return engine.GetNodeAt(0)->m_linkId;
    }();
    for (int round = 2; round <= 4; ++round)
    {
        EXPECT_EQ(engine.StopLink(start), 1);
        EXPECT_EQ(engine.RecheckLink(start), 1);
        EXPECT_TRUE(waitFor([&] { return silent.Connections() == round; }))
            << "round " << round << ": " << silent.Connections() << " connections";
        EXPECT_NE(startState(), kStateStopped) << "round " << round;
    }
    engine.Stop();
}

} // namespace
