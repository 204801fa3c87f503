// Hosts that give no answer, in a real crawl: closed ports beside a site on
// nginx, and a silent host (a listening socket whose connections never get
// a byte) counted connection by connection.

#include "RealCrawl.h"

#include "checker/LinkChecker.h"
#include "checker/LinkNode.h"
#include "checker/UrlRecord.h"

#include "transfer/base/ResultCodes.h"

#include "tests/servers/NginxServer.h"
#include "tests/servers/ServerProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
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
    std::string index = "<html><body>";
    for (int p = 0; p < kPorts; ++p)
    {
        closed.push_back(std::make_unique<CDeadTcpPort>());
        ASSERT_NE(closed.back()->Port(), 0);
        for (int k = 0; k < kLinksPerPort; ++k)
            index += "<a href=\"http://127.0.0.1:" + std::to_string(closed.back()->Port()) + "/" +
                     std::to_string(k) + ".html\">x</a>\n";
    }
    for (int i = 0; i < 10; ++i)
    {
        index += "<a href=\"p" + std::to_string(i) + ".html\">p</a>\n";
        ASSERT_TRUE(web.WriteDocument("p" + std::to_string(i) + ".html", "<html><body>page</body></html>"));
    }
    ASSERT_TRUE(web.WriteDocument("index.html", index + "</body></html>"));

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
            EXPECT_EQ(link->m_errorDetail, kWsaConnRefused) << link->m_url;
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
    std::string index = "<html><body>";
    for (int k = 0; k < kSilentLinks; ++k)
        index += "<a href=\"" + silentSite + std::to_string(k) + ".html\">x</a>\n";
    for (int i = 0; i < kPages; ++i)
    {
        index += "<a href=\"p" + std::to_string(i) + ".html\">p</a>\n";
        ASSERT_TRUE(web.WriteDocument("p" + std::to_string(i) + ".html", "<html><body>page</body></html>"));
    }
    ASSERT_TRUE(web.WriteDocument("index.html", index + "</body></html>"));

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
        EXPECT_EQ(link->m_errorDetail, kResultTimeout) << link->m_url;
    }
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
    EXPECT_EQ(start->m_errorDetail, kResultTimeout);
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
