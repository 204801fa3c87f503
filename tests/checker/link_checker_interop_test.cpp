#include "RealCrawl.h"
#include "StatsRecount.h"

#include "checker/CheckSummary.h"
#include "checker/LinkChecker.h"
#include "checker/LinkNode.h"
#include "checker/UrlRecord.h"

#include "foundation/files/FileSystem.h"
#include "foundation/properties/PropertyKeyTable.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"
#include "platform/core/RefPtr.h"
#include "platform/core/Text.h"
#include "transfer/base/LogRegistry.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferLimits.h"
#include "transfer/base/TransferLog.h"
#include "transfer/base/TransferLogInterface.h"
#include "transfer/net/HostAddress.h"

#include "tests/servers/ApacheGssServer.h"
#include "tests/servers/KerberosRealm.h"
#include "tests/servers/NginxServer.h"
#include "tests/servers/ProxyServers.h"
#include "tests/servers/ServerProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/RecordingResolver.h"
#include "tests/support/ServerSentBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TlsTestSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace std::chrono_literals;

// The first link of the table with this URL; null when there is none.
const CLinkNode* FindUrl(const CLinkChecker& engine, const std::string& url)
{
    for (int i = 0; i < engine.GetLinkCount(); ++i)
    {
        if (engine.GetNodeAt(i)->m_url == url)
            return engine.GetNodeAt(i);
    }
    return nullptr;
}

// The lines of log that are exactly line.
size_t CountLines(const std::string& log, const std::string& line)
{
    std::istringstream in(log);
    size_t count = 0;
    for (std::string each; std::getline(in, each);)
        count += each == line;
    return count;
}

size_t CountRequests(const std::string& log, const std::string& path)
{
    return CountLoggedRequests(log, path);
}

// A tiny site three levels deep on nginx, checked with the real transfer
// manager and the real page link extraction: pages are downloaded and parsed, the image is checked, the
// missing page is broken with the server's answer, each URL once.
TEST(LinkCheckerInterop, ChecksATinySiteOnNginx)
{
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    ASSERT_TRUE(web.WriteDocument("index.html",
                                  "<html><body><a href=\"a.html\">a</a> <a href=\"dir/b.html\">b</a>"
                                  " <img src=\"logo.png\"> <a href=\"missing.html\">gone</a></body></html>"));
    ASSERT_TRUE(web.WriteDocument("a.html", "<html><a href=\"dir/b.html\">b</a><img src=\"logo.png\"></html>"));
    ASSERT_TRUE(web.WriteDocument("dir/b.html", "<html><a href=\"c.html\">c</a></html>"));
    ASSERT_TRUE(web.WriteDocument("dir/c.html", "<html><img src=\"../logo.png\"></html>"));
    ASSERT_TRUE(web.WriteDocument("logo.png", std::string(300, 'p')));

    CRealCrawl crawl;
    CLinkChecker& engine = crawl.Engine();
    {
        const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
        CTaskSettings task(site + "index.html", &crawl.Settings());
        task.SetInt(TASK_RECURSION, 10);
        crawl.Check(task);

        struct Expected
        {
            std::string path;
            int state;
            int64_t size;
        };
        const std::vector<Expected> expected = {
            {"index.html", kStateDownloaded, -2},
            {"a.html", kStateDownloaded, -2},
            {"dir/b.html", kStateDownloaded, -2},
            {"dir/c.html", kStateDownloaded, -2},
            {"logo.png", kStateInfoOnly, 300},
            {"missing.html", kStateBroken, -2},
        };
        for (const Expected& e : expected)
        {
            SCOPED_TRACE(e.path);
            const CLinkNode* found = nullptr;
            for (int i = 0; i < engine.GetLinkCount() && found == nullptr; ++i)
            {
                if (engine.GetNodeAt(i)->m_url == site + e.path)
                    found = engine.GetNodeAt(i);
            }
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->m_state, e.state) << found->GetUrlRecord()->m_status.GetText();
            if (e.size != -2)
            {
                EXPECT_EQ(found->m_size, e.size);
            }
            if (e.state == kStateBroken)
            {
                EXPECT_EQ(found->GetErrorDetail(), kResultRemoteNotFound);
            }
            if (e.state == kStateDownloaded)
            {
                EXPECT_EQ(ReadWhole(found->GetUrlRecord()->m_localPath.str()), ReadWhole(web.DocumentRoot() + "/" + e.path));
            }
        }
        int waiting = 0;
        for (int i = 0; i < engine.GetLinkCount(); ++i)
        {
            const int state = engine.GetNodeAt(i)->m_state;
            waiting += state == kStateWaiting || state == kStateProcessing;
        }
        EXPECT_EQ(waiting, 0);
        EXPECT_EQ(engine.GetInFlightJobCount(), 0u);
        // Every page and file was asked for once, however often it is linked.
        const std::string log = web.AccessLog();
        for (const char* path : {"/logo.png", "/dir/b.html", "/index.html"})
            EXPECT_EQ(CountRequests(log, path), 1u) << path << "\n" << log;
        EXPECT_GT(engine.GetStats().m_bytesReceived, 0);
        // Every byte of the downloaded pages counts, however quickly each
        // one came (the image was only looked at).
        int64_t pages = 0;
        for (const char* path : {"index.html", "a.html", "dir/b.html", "dir/c.html"})
            pages += static_cast<int64_t>(ReadWhole(web.DocumentRoot() + "/" + path).size());
        EXPECT_EQ(engine.GetStats().m_bytesDownloaded, pages);
    }
}

// Redirects on the site's own host (nginx's "return 301"): a page reached
// through a redirect and also linked directly, a page reached only through
// one, a chain of two, a loop, one to a missing page and a folder named
// without its slash. Each link ends as when the transfer followed the
// redirect itself (the link Downloaded at its target, the page's links read
// relative to the target, the loop and the missing page broken), the target
// is a link of its own below the redirect, and over one connection or four
// nginx's log has every request line once: no page is fetched twice.
TEST(LinkCheckerInterop, APageReachedThroughRedirectsOnItsSiteIsFetchedOnce)
{
    CNginxServer::Options options;
    options.m_serverConfig = "location = /r/moved { return 301 /deep/page.html; }\n"
                             "location = /r/first { return 302 /deep/first.html; }\n"
                             "location = /chain/one { return 302 /chain/two; }\n"
                             "location = /chain/two { return 301 /deep/end.html; }\n"
                             "location = /loop/a { return 302 /loop/b; }\n"
                             "location = /loop/b { return 302 /loop/a; }\n"
                             "location = /r/gone { return 301 /missing.html; }\n";
    // Each run has a server of its own, and so a log of its own.
    const auto serve = [&](CNginxServer& web)
    {
        ASSERT_TRUE(web.Start(options)) << web.ErrorLog();
        ASSERT_TRUE(web.WriteDocument("index.html",
                                      "<html><a href=\"r/moved\">m</a> <a href=\"deep/page.html\">p</a>"
                                      " <a href=\"r/first\">f</a> <a href=\"chain/one\">c</a>"
                                      " <a href=\"loop/a\">l</a> <a href=\"r/gone\">g</a>"
                                      " <a href=\"docs\">d</a></html>"));
        // Relative links: read against /r/... they would all be missing.
        ASSERT_TRUE(web.WriteDocument(
            "deep/page.html", "<html><a href=\"leaf.html\">l</a> <a href=\"../r/moved\">again</a></html>"));
        ASSERT_TRUE(web.WriteDocument("deep/first.html",
                                      "<html><a href=\"leaf.html\">l</a> <img src=\"dot.png\"></html>"));
        ASSERT_TRUE(web.WriteDocument("deep/end.html", "<html><a href=\"../index.html\">home</a></html>"));
        ASSERT_TRUE(web.WriteDocument("deep/leaf.html", "<html>leaf</html>"));
        ASSERT_TRUE(web.WriteDocument("deep/dot.png", std::string(40, 'p')));
        ASSERT_TRUE(web.WriteDocument("docs/index.html", "<html><a href=\"../deep/leaf.html\">l</a></html>"));
    };

    for (const int connections : {1, 4})
    {
        SCOPED_TRACE(connections);
        CNginxServer web;
        serve(web);
        if (HasFatalFailure())
            return;
        const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
        const auto pageSize = [&](const char* path)
        { return static_cast<int64_t>(ReadWhole(web.DocumentRoot() + "/" + path).size()); };
        CRealCrawl crawl;
        crawl.Settings().SetInt(SETTING_CONNECTIONS_MAX_CONNECTS, connections);
        crawl.Settings().SetInt(SETTING_CONNECTIONS_MAX_CONNECTS_PER_SITE, connections);
        CTaskSettings task(site + "index.html", &crawl.Settings());
        task.SetInt(TASK_RECURSION, 10);
        crawl.Check(task);
        const CLinkChecker& engine = crawl.Engine();

        const struct
        {
            const char* path;
            int state;
            int detail;
            const char* target; // where its content came from; "" none
        } links[] = {
            {"r/moved", kStateDownloaded, 0, "deep/page.html"},
            {"deep/page.html", kStateDownloaded, 0, ""},
            {"r/first", kStateDownloaded, 0, "deep/first.html"},
            {"chain/one", kStateDownloaded, 0, "deep/end.html"},
            {"loop/a", kStateBroken, kResultTooManyRedirects, ""},
            {"r/gone", kStateBroken, kResultRemoteNotFound, ""},
            {"docs", kStateDownloaded, 0, "docs/"},
            {"deep/leaf.html", kStateDownloaded, 0, ""},
            {"deep/dot.png", kStateInfoOnly, 0, ""},
        };
        for (const auto& link : links)
        {
            SCOPED_TRACE(link.path);
            const CLinkNode* node = FindUrl(engine, site + link.path);
            ASSERT_NE(node, nullptr);
            ASSERT_NE(node->GetUrlRecord(), nullptr);
            EXPECT_EQ(node->m_state, link.state) << node->GetStateText();
            EXPECT_EQ(node->GetErrorDetail(), link.detail) << node->GetStateText();
            const std::string target = *link.target != 0 ? site + link.target : std::string();
            EXPECT_EQ(node->GetUrlRecord()->GetContentUrl().str(), target);
            if (*link.target == 0)
                continue;
            // The target is the redirect's child, a link of its own, and the
            // redirect shows its page: its size, its local copy.
            ASSERT_FALSE(node->GetChildren().empty());
            const CLinkNode* step = node->GetChildren().back();
            EXPECT_TRUE(step->m_redirectStep);
            EXPECT_EQ(step->m_url, std::string(link.path) == "chain/one" ? site + "chain/two" : target);
            if (std::string(link.path) != "docs")
            {
                EXPECT_EQ(node->m_size, pageSize(link.target));
                EXPECT_EQ(ReadWhole(node->GetUrlRecord()->m_localPath.str()),
                          ReadWhole(web.DocumentRoot() + "/" + link.target));
            }
        }
        EXPECT_EQ(FindUrl(engine, site + "r/gone")->GetStateText(),
                  "Broken, remote file not found (HTTP/1.1 404 Not Found)");
        EXPECT_EQ(FindUrl(engine, site + "loop/a")->GetStateText(), "Broken, too many redirects");
        // A page reached only through a redirect has its links below its
        // own link, the redirect's target.
        const CLinkNode* first = FindUrl(engine, site + "r/first")->GetChildren().back();
        ASSERT_TRUE(first->IsFirstOccurrence());
        EXPECT_EQ(first->GetChildren().size(), 2u);
        // Nothing read against the redirect's own address.
        EXPECT_EQ(FindUrl(engine, site + "r/leaf.html"), nullptr);
        EXPECT_EQ(FindUrl(engine, site + "leaf.html"), nullptr);
        EXPECT_EQ(engine.GetInFlightJobCount(), 0u);
        int unsettled = 0;
        for (int i = 0; i < engine.GetLinkCount(); ++i)
        {
            const int state = engine.GetNodeAt(i)->m_state;
            unsettled += state == kStateWaiting || state == kStateProcessing;
        }
        EXPECT_EQ(unsettled, 0);

        // Each request line once (nginx writes a line after its answer:
        // the last ones may still be on their way).
        const std::string log = web.AccessLogOf(15);
        std::map<std::string, int> requests;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
        {
            const size_t open = line.find('"');
            const size_t close = line.find('"', open + 1);
            if (open != std::string::npos && close != std::string::npos)
                ++requests[line.substr(open + 1, close - open - 1)];
        }
        EXPECT_GE(requests.size(), 15u) << log;
        for (const auto& [request, count] : requests)
            EXPECT_EQ(count, 1) << request << "\n" << log;
    }
}

// A site on an IPv6 literal: the crawl reaches nginx on [::1], its URLs keep
// the brackets, and the site cache files it under "[::1] port", where an
// offline check finds every page again without asking the server.
TEST(LinkCheckerInterop, ChecksASiteOnAnIPv6Literal)
{
    CNginxServer web;
    CNginxServer::Options options;
    options.m_moreAddresses = {"[::1]"};
    ASSERT_TRUE(web.Start(options)) << web.ErrorLog();
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><a href=\"a.html\">a</a> <a href=\"missing.html\">x</a></html>"));
    ASSERT_TRUE(web.WriteDocument("a.html", "<html><a href=\"index.html\">home</a></html>"));

    CRealCrawl crawl;
    CLinkChecker& engine = crawl.Engine();
    const std::string port = std::to_string(web.HttpPort());
    const std::string site = "http://[::1]:" + port + "/";
    CTaskSettings task(site + "index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 10);
    crawl.Check(task);
    const struct
    {
        const char* path;
        int state;
    } expected[] = {{"index.html", kStateDownloaded}, {"a.html", kStateDownloaded}, {"missing.html", kStateBroken}};
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.path);
        const CLinkNode* node = FindUrl(engine, site + e.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_state, e.state) << node->GetUrlRecord()->m_status.GetText();
        if (e.state == kStateDownloaded)
        {
            const std::string local = node->GetUrlRecord()->m_localPath.str();
            EXPECT_NE(local.find("/http/[::1] " + port + "/"), std::string::npos) << local;
            EXPECT_EQ(ReadWhole(local), ReadWhole(web.DocumentRoot() + "/" + e.path));
        }
    }
    // Every request came over IPv6 with the literal in brackets as its Host.
    const std::string requests = web.AccessLogOf(3);
    EXPECT_EQ(CountLoggedRequests(requests, "/a.html", "::1"), 1u) << requests;
    EXPECT_EQ(CountLoggedRequests(requests, "/a.html", "127.0.0.1"), 0u) << requests;
    EXPECT_NE(requests.find("host=\"[::1]:" + port + "\""), std::string::npos) << requests;

    CTaskSettings offline(site + "index.html", &crawl.Settings());
    offline.SetInt(TASK_RECURSION, 10);
    offline.SetInt(TASK_ACTION, kActionBrowseOffline);
    crawl.Check(offline);
    const CLinkNode* page = FindUrl(engine, site + "a.html");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_state, kStateDownloaded) << page->GetUrlRecord()->m_status.GetText();
    EXPECT_EQ(web.AccessLog(), requests) << "an offline check asks no server";
}

// What a crawl learned of each URL is in the site cache when it ends: an
// offline check of the same site afterwards answers every page and file from
// it (the pages from their cached copies) without asking the server, with
// the sizes and content types the crawl saw.
TEST(LinkCheckerInterop, AnOfflineCheckAfterACrawlFindsEveryUrlInTheSiteCache)
{
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><a href=\"a.html\">a</a> <a href=\"dir/b.html\">b</a>"
                                                " <img src=\"logo.png\"></html>"));
    ASSERT_TRUE(web.WriteDocument("a.html", "<html><a href=\"dir/b.html\">b</a></html>"));
    ASSERT_TRUE(web.WriteDocument("dir/b.html", "<html><img src=\"../logo.png\"></html>"));
    ASSERT_TRUE(web.WriteDocument("logo.png", std::string(300, 'p')));

    CRealCrawl crawl;
    CLinkChecker& engine = crawl.Engine();
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
    CTaskSettings task(site + "index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 10);
    crawl.Check(task);
    struct Seen
    {
        std::string path;
        int state;
        int64_t size;
        std::string contentType;
    };
    std::vector<Seen> seen;
    for (const char* path : {"index.html", "a.html", "dir/b.html", "logo.png"})
    {
        const CLinkNode* node = FindUrl(engine, site + path);
        ASSERT_NE(node, nullptr) << path;
        seen.push_back(
            {path, node->m_state, node->GetUrlRecord()->m_remoteSize, node->GetUrlRecord()->m_contentType.str()});
    }
    const std::string requests = web.AccessLog();

    CTaskSettings offline(site + "index.html", &crawl.Settings());
    offline.SetInt(TASK_RECURSION, 10);
    offline.SetInt(TASK_ACTION, kActionBrowseOffline);
    crawl.Check(offline);
    for (const Seen& s : seen)
    {
        SCOPED_TRACE(s.path);
        const CLinkNode* node = FindUrl(engine, site + s.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_state, s.state) << node->GetUrlRecord()->m_status.GetText();
        EXPECT_EQ(node->GetUrlRecord()->m_remoteSize, s.size);
        EXPECT_EQ(node->GetUrlRecord()->m_contentType.str(), s.contentType);
    }
    EXPECT_EQ(web.AccessLog(), requests) << "an offline check asks no server";
}

// The text of a log of the registry; empty when it is not listed.
std::string LogText(int logId)
{
    const auto log = CRefPtr<ITransferLog>::Adopt(GetLogManager().GetLog(logId));
    std::string text;
    if (log)
        log->GetText(text);
    return text;
}

// A crawl leaves no transfer job behind: each request is read once when it
// ends and gone from the manager then. Its log stays the URL's, for the Log
// view; a re-check writes on in the same log, and clearing the task gives
// the logs back.
TEST(LinkCheckerInterop, AnEndedRequestLeavesNoJobButItsLog)
{
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><a href=\"a.html\">a</a> <a href=\"gone.html\">g</a></html>"));
    ASSERT_TRUE(web.WriteDocument("a.html", "<html>a</html>"));

    CRealCrawl crawl;
    CLinkChecker& engine = crawl.Engine();
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
    CTaskSettings task(site + "index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 10);
    crawl.Check(task);

    std::vector<int> jobs;
    crawl.Manager().GetJobIds(0, jobs);
    EXPECT_TRUE(jobs.empty()) << jobs.size() << " jobs kept";
    const CLinkNode* page = FindUrl(engine, site + "a.html");
    const CLinkNode* gone = FindUrl(engine, site + "gone.html");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(page->m_state, kStateDownloaded);
    EXPECT_EQ(gone->m_state, kStateBroken);
    int pageLog = 0;
    int goneLog = 0;
    ASSERT_TRUE(engine.GetLinkLogId(page->m_linkId, pageLog));
    ASSERT_TRUE(engine.GetLinkLogId(gone->m_linkId, goneLog));
    EXPECT_NE(pageLog, goneLog);
    EXPECT_EQ(CountRequests(LogText(pageLog), "/a.html"), 1u) << LogText(pageLog);
    EXPECT_NE(LogText(goneLog).find("404"), std::string::npos) << LogText(goneLog);

    // The re-check starts the run itself.
    const int idleCalls = CRealCrawl::IdleCalls();
    ASSERT_EQ(engine.RecheckLink(gone->m_linkId), 1);
    ASSERT_TRUE(crawl.WaitForIdleCall(idleCalls, 60s));
    engine.Stop();
    EXPECT_EQ(gone->m_state, kStateBroken);
    crawl.Manager().GetJobIds(0, jobs);
    EXPECT_TRUE(jobs.empty());
    int again = 0;
    ASSERT_TRUE(engine.GetLinkLogId(gone->m_linkId, again));
    EXPECT_EQ(again, goneLog);
    EXPECT_EQ(CountRequests(LogText(goneLog), "/gone.html"), 2u) << LogText(goneLog);

    engine.Clear();
    EXPECT_FALSE(GetLogManager().ReleaseLog(pageLog));
    EXPECT_FALSE(GetLogManager().ReleaseLog(goneLog));
}

// The prompt queue's owner is asked whether anybody can answer as soon as a
// question is posted: that is the sign that a job waits for a prompt.
std::mutex g_askedMutex;
std::condition_variable g_askedChanged;
bool g_asked = false;

int SomebodyCouldAnswer(int)
{
    std::lock_guard<std::mutex> lock(g_askedMutex);
    g_asked = true;
    g_askedChanged.notify_all();
    return 1;
}

// Starts the task's check and waits (at most 30 s) until one of its jobs
// has put a question to the prompt queue; the question goes to pending.
bool StartAndAwaitQuestion(CRealCrawl& crawl, const CTaskSettings& task, CPromptRequest& pending)
{
    {
        std::lock_guard<std::mutex> lock(g_askedMutex);
        g_asked = false;
    }
    crawl.Prompts().SetOwner(&SomebodyCouldAnswer, 0);
    if (!crawl.Engine().SetTaskSettings(task) || !crawl.Engine().Start())
        return false;
    std::unique_lock<std::mutex> lock(g_askedMutex);
    return g_askedChanged.wait_for(lock, 30s, [] { return g_asked; }) && crawl.Prompts().GetPending(pending) == 1;
}

// A page behind a password makes its job ask for a user name and password
// and wait (up to a minute) for an answer that nobody gives. Stopping the
// crawl cancels the question: the stop returns at once, the link ends
// Stopped, nothing is left Waiting, Processing or in flight.
// The resolver through the test seam: "dead.example" stays in it until the
// test lets it go, as a name whose name server never answers; every other
// name is not found at once.
struct CDeadNameResolver
{
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline int deadLookups = 0;
    static inline bool released = false;

    static HostAddresses Lookup(const std::string& name)
    {
        if (name != "dead.example")
            return {};
        std::unique_lock<std::mutex> lock(mutex);
        ++deadLookups;
        changed.wait_for(lock, 60s, [] { return released; });
        return {};
    }

    CDeadNameResolver()
    {
        std::lock_guard<std::mutex> lock(mutex);
        deadLookups = 0;
        released = false;
        SetHostLookupFunction(&Lookup);
    }
    ~CDeadNameResolver()
    {
        Release();
        SetHostLookupFunction(nullptr);
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    int DeadLookups()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return deadLookups;
    }
};

// Links to a host whose name lookup hangs, many more than the engine keeps
// in flight and found before the site's own pages: they wait for the one
// lookup of that name without a slot, so every page of the site is checked
// while the resolver still hangs: pages read for their links, and pages at
// the depth limit, which are checked once nothing but those links is left.
// Once it answers (no address) they all end Broken.
TEST(LinkCheckerInterop, AHostWhoseLookUpHangsTakesNoSlotFromTheSite)
{
    constexpr int kPages = 30;
    constexpr int kDeadLinks = 200;
    const struct
    {
        const char* name;
        int recursion;
        bool atTheLimit; // the pages hang off a hub page, at the depth limit
        int broken;      // links to the dead host, once it has answered
    } cases[] = {
        {"pages read", 10, false, kDeadLinks + kPages},
        {"pages at the depth limit", 2, true, kDeadLinks},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CNginxServer web;
        ASSERT_TRUE(web.Start());
        std::string index = "<html><body>";
        for (int k = 0; k < kDeadLinks; ++k)
            index += "<a href=\"http://dead.example/" + std::to_string(k) + ".html\">x</a>\n";
        std::string pages;
        for (int i = 0; i < kPages; ++i)
        {
            pages += "<a href=\"p" + std::to_string(i) + ".html\">p</a>\n";
            ASSERT_TRUE(web.WriteDocument("p" + std::to_string(i) + ".html",
                                          "<html><body><a href=\"http://dead.example/" + std::to_string(i) +
                                              ".html\">x</a></body></html>"));
        }
        if (c.atTheLimit)
        {
            ASSERT_TRUE(web.WriteDocument("hub.html", "<html><body>" + pages + "</body></html>"));
            index += "<a href=\"hub.html\">hub</a>\n";
        }
        else
            index += pages;
        ASSERT_TRUE(web.WriteDocument("index.html", index + "</body></html>"));

        CDeadNameResolver resolver;
        CRealCrawl crawl;
        // A connect waits for its lookup as long as the resolver takes.
        crawl.Settings().SetInt(SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 600);
        CLinkChecker& engine = crawl.Engine();
        const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
        CTaskSettings task(site + "index.html", &crawl.Settings());
        task.SetInt(TASK_RECURSION, c.recursion);
        task.SetInt(TASK_FILTER_EXTERNAL, 1);
        ASSERT_TRUE(engine.SetTaskSettings(task));
        ASSERT_TRUE(engine.Start());
        const auto pagesServed = [&]
        { return CountRequests(web.AccessLog(), "/p" + std::to_string(kPages - 1) + ".html"); };
        const auto siteServed = [&]
        {
            const std::string log = web.AccessLog();
            for (int i = 0; i < kPages; ++i)
                if (CountRequests(log, "/p" + std::to_string(i) + ".html") == 0)
                    return false;
            return true;
        };
        // nginx gives no notice of a request: its log is read every 20 ms,
        // for at most 30 s (the site takes well under a second).
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!siteServed() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(siteServed()) << web.AccessLog();
        EXPECT_EQ(pagesServed(), 1u);
        // One lookup for all the links to the host, still hanging.
        EXPECT_EQ(resolver.DeadLookups(), 1);
        const int idleCalls = CRealCrawl::IdleCalls();
        resolver.Release();
        ASSERT_TRUE(crawl.WaitForIdleCall(idleCalls, 60s));
        engine.Stop();
        int broken = 0;
        for (int i = 0; i < engine.GetLinkCount(); ++i)
        {
            const CLinkNode* node = engine.GetNodeAt(i);
            if (node->m_url.rfind("http://dead.example/", 0) == 0)
            {
                EXPECT_EQ(node->m_state, kStateBroken) << node->m_url;
                EXPECT_EQ(node->GetErrorDetail(), kResultHostNotResolved) << node->m_url;
                ++broken;
            }
            else
            {
                EXPECT_NE(node->m_state, kStateBroken) << node->m_url;
            }
        }
        EXPECT_EQ(broken, c.broken);
    }
}

// Behind a proxy every name goes to the proxy alone: a site named
// "site.proxy-only.test", which only squid's own hosts file knows, is
// checked through squid, and a site named "localhost" through dante
// (SOCKS5), while this machine's resolver, which knows no name, is never
// asked, neither by the crawl before a link starts nor by a transfer.
TEST(LinkCheckerInterop, BehindAProxyNamesGoToTheProxyAlone)
{
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    ASSERT_TRUE(
        web.WriteDocument("index.html", "<html><a href=\"a.html\">a</a><a href=\"gone.html\">g</a></html>"));
    ASSERT_TRUE(web.WriteDocument("a.html", "<html><img src=\"logo.png\"></html>"));
    ASSERT_TRUE(web.WriteDocument("logo.png", std::string(100, 'p')));
    CSquidServer squid;
    squid.SetHosts("127.0.0.1 site.proxy-only.test\n");
    ASSERT_TRUE(squid.Start());
    CDanteServer dante;
    ASSERT_TRUE(dante.Start(false));
    const std::string squidLogin = std::string(CSquidServer::User()) + ":" + CSquidServer::Password() + "@";
    const struct
    {
        std::string proxy;
        const char* host;
    } cases[] = {
        {"http://" + squidLogin + "127.0.0.1:" + std::to_string(squid.Port()), "site.proxy-only.test"},
        {"socks5://127.0.0.1:" + std::to_string(dante.Port()), "localhost"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.proxy);
        CRecordingResolver resolver;
        CRealCrawl crawl;
        crawl.Settings().SetInt(SETTING_HTTP_ENABLE_BASIC_AUTHENTICATION, 1); // squid's login
        crawl.Settings().SetInt(SETTING_PROXY_HTTP_ENABLED, 1);
        crawl.Settings().SetString(SETTING_PROXY_HTTP, c.proxy.c_str());
        const std::string site = "http://" + std::string(c.host) + ":" + std::to_string(web.HttpPort()) + "/";
        CTaskSettings task(site + "index.html", &crawl.Settings());
        task.SetInt(TASK_RECURSION, 10);
        crawl.Check(task);
        const CLinkChecker& engine = crawl.Engine();
        const struct
        {
            const char* path;
            int state;
        } expected[] = {{"index.html", kStateDownloaded},
                        {"a.html", kStateDownloaded},
                        {"logo.png", kStateInfoOnly},
                        {"gone.html", kStateBroken}};
        for (const auto& e : expected)
        {
            const CLinkNode* node = FindUrl(engine, site + e.path);
            ASSERT_NE(node, nullptr) << e.path;
            EXPECT_EQ(node->m_state, e.state) << e.path << ": " << node->GetUrlRecord()->m_status.GetText();
        }
        EXPECT_EQ(FindUrl(engine, site + "gone.html")->GetErrorDetail(), kResultRemoteNotFound);
        EXPECT_TRUE(resolver.Asked().empty()) << resolver.Asked().front();
    }
}

TEST(LinkCheckerInterop, StopCancelsAJobWaitingForACredentialPrompt)
{
    CTempFolder scratch;
    WriteWhole(scratch / "htpasswd", "alice:{PLAIN}secret\n");
    CNginxServer web;
    CNginxServer::Options options;
    options.m_serverConfig =
        "location /private/ { auth_basic \"Private\"; auth_basic_user_file " + scratch / "htpasswd" + "; }\n";
    ASSERT_TRUE(web.Start(options));
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><a href=\"private/page.html\">p</a></html>"));
    ASSERT_TRUE(web.WriteDocument("private/page.html", "<html>secret</html>"));

    CRealCrawl crawl;
    crawl.Settings().SetInt(SETTING_HTTP_ENABLE_BASIC_AUTHENTICATION, 1);
    CLinkChecker& engine = crawl.Engine();
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
    CTaskSettings task(site + "index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 10);
    CPromptRequest pending;
    ASSERT_TRUE(StartAndAwaitQuestion(crawl, task, pending));

    const auto stopStart = std::chrono::steady_clock::now();
    engine.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopStart, 10s);
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_EQ(crawl.Prompts().GetPending(pending), 0);

    const CLinkNode* page = crawl.Find(site + "private/page.html", site + "index.html", "");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_state, kStateStopped);
    EXPECT_EQ(engine.GetStats().CountInProgress(CLinkStats::kAll), 0);
    EXPECT_EQ(engine.GetInFlightJobCount(), 0u);
}

// Basic authentication as the program's default settings have it.
void TakeDefaultAuthenticationSettings(CRealCrawl& crawl)
{
    for (int id : {SETTING_HTTP_ENABLE_BASIC_AUTHENTICATION, SETTING_HTTP_ENABLE_NTLM_AUTHENTICATION,
                   SETTING_HTTP_ENABLE_NEGOTIATE_AUTHENTICATION})
        crawl.Settings().SetInt(id, std::stoi(GetSettingDefaultText(id)));
    ASSERT_EQ(GetIntOr(crawl.Settings(), SETTING_HTTP_ENABLE_BASIC_AUTHENTICATION), 1);
}

// Links written with their login ("user:password@") on a page behind Basic
// authentication: the right one is answered, the wrong one refused; neither
// password shows in what the views get of the links or in a report, whether
// the link was answered or not.
TEST(LinkCheckerInterop, NoPasswordOfALinkIsShownWhateverItsVerdict)
{
    CTempFolder scratch;
    WriteWhole(scratch / "htpasswd", "alice:{PLAIN}secret\n");
    CNginxServer web;
    CNginxServer::Options options;
    // The wrong password goes to a realm of its own: a login a realm
    // accepted answers a refusal of another password in that realm, so in
    // one realm the wrong link's verdict would follow which link ran first.
    options.m_serverConfig =
        "location /a/ { auth_basic \"Private\"; auth_basic_user_file " + scratch / "htpasswd" + "; }\n" +
        "location /b/ { auth_basic \"Other\"; auth_basic_user_file " + scratch / "htpasswd" + "; }\n";
    ASSERT_TRUE(web.Start(options)) << web.ErrorLog();
    const std::string host = "127.0.0.1:" + std::to_string(web.HttpPort());
    const std::string wrong = "http://alice:wrong@" + host + "/b/p1.html";
    const std::string right = "http://alice:secret@" + host + "/a/p2.html";
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><a href=\"" + wrong + "\">" + wrong + "</a> <a href=\"" +
                                                    right + "\">p2</a></html>"));
    for (const char* page : {"b/p1", "a/p2"})
        ASSERT_TRUE(web.WriteDocument(std::string(page) + ".html", "<html>inside</html>"));

    CRealCrawl crawl;
    TakeDefaultAuthenticationSettings(crawl);
    const std::string site = "http://" + host + "/";
    CTaskSettings task(site + "index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 3);
    crawl.Check(task);

    CLinkChecker& engine = crawl.Engine();
    ASSERT_EQ(engine.GetLinkCount(), 3);
    EXPECT_EQ(engine.GetNodeAt(1)->m_state, kStateBroken);
    EXPECT_EQ(engine.GetNodeAt(2)->m_state, kStateDownloaded);
    for (int i = 0; i < engine.GetLinkCount(); ++i)
    {
        CLinkInfo copy;
        copy.m_linkId = 100 + i;
        ASSERT_NE(engine.QueryLinkInfo(copy), 0);
        const std::string shown = copy.m_name.str() + "|" + copy.m_url.str() + "|" + copy.m_tagText.str() + "|" +
                                  copy.m_sourceText.str() + "|" + copy.m_referrer.str() + "|" +
                                  copy.m_statusText.str() + "|" + CLinkInfo::FormatTooltip(copy);
        EXPECT_EQ(shown.find("wrong"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
        // The address keeps its user, as a typed one does, and no "****"
        // that a command using it would send as the password.
        if (i > 0)
        {
            EXPECT_EQ(copy.m_url.view().find("****"), std::string::npos) << copy.m_url;
        }
    }
    CLinkInfo broken;
    broken.m_linkId = 101;
    ASSERT_NE(engine.QueryLinkInfo(broken), 0);
    EXPECT_EQ(broken.m_url, "http://alice@" + host + "/b/p1.html");
    EXPECT_EQ(broken.m_name, "http://alice:****@" + host + "/b/p1.html");

    for (int format : {0, 1})
    {
        CReportOptions options;
        options.m_format = format;
        options.m_statistics = true;
        CRefPtr<CTransferLog> log = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
        engine.WriteReport(*log.Get(), options);
        std::string report;
        log->GetText(report);
        EXPECT_NE(report.find("p1.html"), std::string::npos) << report;
        EXPECT_EQ(report.find("wrong"), std::string::npos) << report;
        EXPECT_EQ(report.find("secret"), std::string::npos) << report;
    }
}

// With the program's default settings, a login the user keeps in Passwords
// for a site ("http://alice@host:port") serves every page of it behind Basic
// authentication without a prompt, sent only when the site asks, and from
// then on at once to the pages of the folder that asked. A redirect to
// another host takes no login with it: that host, with no login of its own
// and nobody to ask, leaves its page broken with its 401.
TEST(LinkCheckerInterop, AKeptLoginServesItsSiteAndNoOtherHost)
{
    CTempFolder scratch;
    WriteWhole(scratch / "htpasswd", "alice:{PLAIN}secret\n");
    const std::string authLog = scratch / "auth.log";
    CNginxServer web;
    CNginxServer::Options options;
    options.m_moreAddresses = {"127.0.0.2"};
    options.m_httpConfig = "log_format auth '$server_addr $status \"$http_authorization\" \"$request\"';\n";
    // /private/away exists nowhere: past the login it redirects to the
    // other address.
    options.m_serverConfig = "access_log " + authLog +
                             " auth;\n"
                             "location /private/ { auth_basic \"Private\"; auth_basic_user_file " +
                             scratch / "htpasswd" +
                             "; try_files $uri @elsewhere; }\n"
                             "location @elsewhere { return 302 http://127.0.0.2:$server_port/private/landing.html; }\n";
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><a href=\"private/a.html\">a</a> <a href=\"private/b.html\">b</a> "
                                                "<a href=\"private/c.html\">c</a> <a href=\"private/away\">away</a></html>"));
    for (const char* page : {"a", "b", "c", "landing"})
        ASSERT_TRUE(web.WriteDocument(std::string("private/") + page + ".html", "<html>inside</html>"));
    ASSERT_TRUE(web.Start(options)) << web.ErrorLog();
    const std::string port = std::to_string(web.HttpPort());

    CRealCrawl crawl;
    TakeDefaultAuthenticationSettings(crawl);
    // One request at a time per site, so that the first private page has
    // its answer before the next is asked.
    crawl.Settings().SetInt(SETTING_CONNECTIONS_MAX_CONNECTS_PER_SITE, 1);
    ASSERT_TRUE(crawl.Passwords().Set("http://alice@127.0.0.1:" + port, "secret"));
    // Nobody answers a prompt here: a page that asked would end broken.
    const std::string site = "http://127.0.0.1:" + port + "/";
    CTaskSettings task(site + "index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 10);
    task.SetInt(TASK_FILTER_EXTERNAL, 1);
    crawl.Check(task);

    for (const char* page : {"a", "b", "c"})
    {
        const CLinkNode* node = crawl.Find(site + "private/" + page + ".html", site + "index.html", "");
        ASSERT_NE(node, nullptr) << page;
        EXPECT_EQ(node->m_state, kStateDownloaded) << page;
    }
    // The link on the page takes the verdict of the end of its chain.
    const CLinkNode* away = crawl.Find(site + "private/away", site + "index.html", "");
    ASSERT_NE(away, nullptr);
    EXPECT_EQ(away->m_state, kStateBroken);
    EXPECT_NE(away->GetStateText().find("redirects to http://127.0.0.2:" + port + "/private/landing.html"),
              std::string::npos)
        << away->GetStateText();
    const CLinkNode* landing = crawl.Find("http://127.0.0.2:" + port + "/private/landing.html", "", "");
    ASSERT_NE(landing, nullptr);
    EXPECT_EQ(landing->m_state, kStateBroken);
    EXPECT_EQ(landing->GetErrorDetail(), kResultRemoteAccessDenied);

    // The first private page was asked for without a login, and only that
    // one: the others had it at once. The other host never saw one.
    const std::string log = ReadWhole(authLog);
    int otherHost = 0;
    int refusedWithout = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("127.0.0.2 ", 0) == 0)
        {
            ++otherHost;
            EXPECT_EQ(line.find("Basic"), std::string::npos) << line;
        }
        else if (line.find(" 401 \"-\" ") != std::string::npos && line.find(" /private/") != std::string::npos)
            ++refusedWithout;
    }
    EXPECT_GE(otherHost, 1) << log;
    EXPECT_EQ(refusedWithout, 1) << log;
    EXPECT_EQ(log.find(" 401 \"Basic"), std::string::npos) << "a kept login was refused: " << log;
}

// A login typed at the prompt serves the site's other pages without asking
// again, those that found the site wanted one while the user was asked
// included; a dismissed prompt ends its link broken with the 401 and the
// check goes on. The prompt names the site and the realm.
TEST(LinkCheckerInterop, ALoginIsAskedOnceAndADismissedPromptBreaksOneLink)
{
    CTempFolder scratch;
    WriteWhole(scratch / "htpasswd", "alice:{PLAIN}secret\n");
    WriteWhole(scratch / "others", "bob:{PLAIN}other\n");
    CNginxServer web;
    CNginxServer::Options options;
    options.m_serverConfig = "location /private/ { auth_basic \"Private\"; auth_basic_user_file " +
                             scratch / "htpasswd" +
                             "; }\n"
                             "location /other/ { auth_basic \"Other\"; auth_basic_user_file " +
                             scratch / "others" + "; }\n";
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><a href=\"private/a.html\">a</a> <a href=\"private/b.html\">b</a> "
                                                "<a href=\"private/c.html\">c</a> <a href=\"other/x.html\">x</a></html>"));
    for (const char* page : {"private/a.html", "private/b.html", "private/c.html", "other/x.html"})
        ASSERT_TRUE(web.WriteDocument(page, "<html>inside</html>"));
    ASSERT_TRUE(web.Start(options));
    const std::string origin = "http://127.0.0.1:" + std::to_string(web.HttpPort());
    const std::string site = origin + "/";

    CRealCrawl crawl;
    TakeDefaultAuthenticationSettings(crawl);
    CLinkChecker& engine = crawl.Engine();
    CTaskSettings task(site + "index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 10);
    {
        std::lock_guard<std::mutex> lock(g_askedMutex);
        g_asked = false;
    }
    crawl.Prompts().SetOwner(&SomebodyCouldAnswer, 0);
    ASSERT_TRUE(engine.SetTaskSettings(task));
    const int idleCalls = CRealCrawl::IdleCalls();
    ASSERT_TRUE(engine.Start());
    // The user: types alice's login for "Private", dismisses "Other".
    std::vector<std::string> asked;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!crawl.WaitForIdleCall(idleCalls, 0s) && std::chrono::steady_clock::now() < deadline)
    {
        {
            std::unique_lock<std::mutex> lock(g_askedMutex);
            g_askedChanged.wait_for(lock, 200ms, [] { return g_asked; });
            g_asked = false;
        }
        CPromptRequest request;
        while (crawl.Prompts().GetPending(request) == 1)
        {
            asked.push_back(request.m_prompt);
            if (request.m_prompt.find("Private") != std::string::npos)
            {
                request.m_user = "alice";
                request.m_password = "secret";
            }
            else
                request.m_cancelled = 1;
            EXPECT_EQ(crawl.Prompts().Answer(request), 1);
        }
    }
    engine.Stop();
    // Alice's login may be tried on "Other" before it asks: its prompt then
    // says why it asks.
    const std::string refused = ": the realm refused the password";
    for (std::string& prompt : asked)
        if (prompt.ends_with(refused) && prompt.find("\"Other\"") != std::string::npos)
            prompt.resize(prompt.size() - refused.size());
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{origin + ", realm \"Other\"", origin + ", realm \"Private\""}));

    for (const char* page : {"private/a.html", "private/b.html", "private/c.html"})
    {
        const CLinkNode* node = crawl.Find(site + page, site + "index.html", "");
        ASSERT_NE(node, nullptr) << page;
        EXPECT_EQ(node->m_state, kStateDownloaded) << page;
    }
    const CLinkNode* dismissed = crawl.Find(site + "other/x.html", site + "index.html", "");
    ASSERT_NE(dismissed, nullptr);
    EXPECT_EQ(dismissed->m_state, kStateBroken);
    EXPECT_EQ(dismissed->GetErrorDetail(), kResultRemoteAccessDenied);
    EXPECT_EQ(engine.GetStats().CountInProgress(CLinkStats::kAll), 0);
}

// A site that redirects to ever-new URLs, each on the other of two hosts (so
// the transfer hands every redirect back to the engine): the chain ends after
// twenty redirects in a row, the next link Broken with the redirect-limit
// result and no child, and the table stops growing. Every link of the chain
// takes that verdict.
TEST(LinkCheckerInterop, RedirectsToEverNewUrlsEndAfterTwentyInARow)
{
    CNginxServer web;
    CNginxServer::Options options;
    options.m_moreAddresses = {"127.0.0.2"};
    options.m_httpConfig = "map $server_addr $other_host { 127.0.0.1 127.0.0.2; default 127.0.0.1; }\n";
    options.m_serverConfig = "location ~ ^/hop/(.*)$ { return 302 http://$other_host:$server_port/hop/$1x; }\n";
    ASSERT_TRUE(web.Start(options)) << web.ErrorLog();

    CRealCrawl crawl;
    const std::string start = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/hop/x";
    CTaskSettings task(start, &crawl.Settings());
    task.SetInt(TASK_RECURSION, 100);
    task.SetInt(TASK_FILTER_EXTERNAL, 1);
    crawl.Check(task);

    CLinkChecker& engine = crawl.Engine();
    ASSERT_EQ(engine.GetLinkCount(), CLinkChecker::kMaxRedirectChain + 1);
    for (int i = 0; i < CLinkChecker::kMaxRedirectChain; ++i)
        EXPECT_EQ(engine.GetNodeAt(i)->GetStateText(), "Broken, too many redirects") << engine.GetNodeAt(i)->m_url;
    const CLinkNode* last = engine.GetNodeAt(CLinkChecker::kMaxRedirectChain);
    EXPECT_EQ(last->m_state, kStateBroken);
    EXPECT_EQ(last->GetErrorDetail(), kResultTooManyRedirects);
    EXPECT_TRUE(last->GetChildren().empty());
    EXPECT_EQ(engine.GetStats().CountInProgress(CLinkStats::kAll), 0);
    EXPECT_EQ(engine.GetInFlightJobCount(), 0u);
}
// A remote page that redirects to a file of this machine: the target is Not
// supported, as a file: link on a remote page is, and never opened or read
// (the planted page's own link never shows). "file://host/x" is not the
// local "/host/x" either.
TEST(LinkCheckerInterop, RedirectToALocalFileIsNotSupported)
{
    CTempFolder local;
    const std::string page = local / "secret.html";
    WriteWhole(page, "<html><body><a href=\"inner.html\">inner</a></body></html>");
    ASSERT_EQ(page.front(), '/');
    CServerProcess server;
    const int port = FreeTcpPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(server.Start({"/usr/bin/python3", TW_SERVERS_DIR "/http_faults_server.py", std::to_string(port)},
                             port));
    // The first folder of the path read as a host: taken for "/" and the
    // rest, it would be the planted page again.
    for (const std::string& location : {"file://" + page, "file://" + page.substr(1)})
    {
        CRealCrawl crawl;
        const std::string start = "http://127.0.0.1:" + std::to_string(port) + "/redirect?" + location;
        CTaskSettings task(start, &crawl.Settings());
        task.SetInt(TASK_RECURSION, 5);
        crawl.Check(task);

        CLinkChecker& engine = crawl.Engine();
        ASSERT_EQ(engine.GetLinkCount(), 2) << location;
        EXPECT_EQ(engine.GetNodeAt(0)->m_state, kStateRedirected) << location;
        const CLinkNode* target = engine.GetNodeAt(1);
        EXPECT_EQ(target->m_url, location);
        EXPECT_EQ(target->m_state, kStateNotSupported) << location;
        ASSERT_NE(target->GetUrlRecord(), nullptr) << location;
        EXPECT_EQ(target->GetUrlRecord()->m_status.GetText(), "Not supported") << location;
        EXPECT_TRUE(target->GetUrlRecord()->m_localPath.empty()) << target->GetUrlRecord()->m_localPath;
        EXPECT_EQ(engine.GetStats().CountInProgress(CLinkStats::kAll), 0);
    }
}
// A page without end is read only as far as its links are read: the
// connection is closed after kMaxReadForLinksSize bytes (the server sent
// little more than the sockets hold), the links in its first
// kMaxParsedPageSize bytes are taken, and the page says that more were not
// checked.
TEST(LinkCheckerInterop, EndlessPageIsReadAsFarAsItsLinks)
{
    CServerProcess server;
    const int port = FreeTcpPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(server.Start({"/usr/bin/python3", TW_SERVERS_DIR "/http_faults_server.py", std::to_string(port)},
                             port));
    CRealCrawl crawl;
    const std::string page = "http://127.0.0.1:" + std::to_string(port) + "/endless-links";
    CTaskSettings task(page, &crawl.Settings());
    task.SetInt(TASK_RECURSION, 1);
    crawl.Check(task);

    const CLinkNode* root = crawl.Engine().GetNodeAt(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_url, page);
    EXPECT_EQ(root->GetStateText(), "Downloaded, more links not checked");
    // http_faults_server.py ENDLESS_PIECE: a link ("#n00000", ...) at the
    // start of every 16 KB.
    const int64_t piece = 16384;
    ASSERT_EQ(root->GetChildren().size(), static_cast<size_t>(kMaxParsedPageSize / piece));
    const std::string last = Format("#n%05d", static_cast<int>(kMaxParsedPageSize / piece - 1));
    EXPECT_TRUE(root->GetChildren().back()->GetFragment() == last)
        << root->GetChildren().back()->GetFragment();
    // ENDLESS_LIMIT is 64 MB: a page read whole would send all of it.
    const int64_t sent = WaitForSentBytes([&] { return server.Log(); });
    EXPECT_GT(sent, kMaxParsedPageSize) << server.Log();
    EXPECT_LT(sent, kMaxReadForLinksSize + 16 * 1024 * 1024);
}

// A site mirrored into a download folder where a folder is a symbolic link
// to elsewhere: the download never goes through it, the link says why, and
// the folder it points to stays empty.
TEST(LinkCheckerInterop, DownloadNeverGoesThroughALinkedFolder)
{
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><img src=\"img/logo.png\"><img src=\"top.png\"></html>"));
    ASSERT_TRUE(web.WriteDocument("img/logo.png", std::string(300, 'p')));
    ASSERT_TRUE(web.WriteDocument("top.png", std::string(200, 't')));
    CTempFolder outside;
    CTempFolder download;
    ASSERT_EQ(::symlink(outside.Path().c_str(), (download / "img").c_str()), 0);

    CRealCrawl crawl;
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
    CTaskSettings task(site + "index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 3);
    task.SetInt(TASK_ACTION, 3);
    task.SetString(TASK_DOWNLOAD_FOLDER, download.Path().c_str());
    crawl.Check(task);

    const CLinkNode* logo = crawl.Find(site + "img/logo.png", site + "index.html", "");
    ASSERT_NE(logo, nullptr);
    // Its mirror name keeps whole folder names ("img", not "mg" after the
    // "i" it shares with "index.html").
    EXPECT_EQ(logo->GetUrlRecord()->m_localPath, download / "img/logo.png");
    EXPECT_EQ(logo->GetUrlRecord()->m_status.GetText(), "local path leads through a symbolic link");
    EXPECT_FALSE(FileExists(outside / "logo.png"));
    const CLinkNode* top = crawl.Find(site + "top.png", site + "index.html", "");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->m_state, kStateDownloaded) << top->GetUrlRecord()->m_status.GetText();
    EXPECT_EQ(ReadWhole(download / "top.png"), std::string(200, 't'));
}

// A download folder that cannot be used (a path below a file, which fails
// for root too; a folder without write permission where the bits bind)
// breaks the downloads with the system's reason as the link's status, and
// only that: no result code's words beside it.
TEST(LinkCheckerInterop, AnUnusableDownloadFolderGivesTheSystemsReason)
{
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><img src=\"top.png\"></html>"));
    CTempFolder outside;
    WriteWhole(outside / "plain", "a file");
    ASSERT_EQ(::mkdir((outside / "locked").c_str(), 0500), 0);
    std::vector<std::pair<std::string, std::string>> cases = {{outside / "plain/site", "not a directory"}};
    if (::geteuid() != 0)
        cases.emplace_back(outside / "locked", "permission denied");

    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
    for (const auto& [folder, reason] : cases)
    {
        SCOPED_TRACE(folder);
        CRealCrawl crawl;
        CTaskSettings task(site + "index.html", &crawl.Settings());
        task.SetInt(TASK_RECURSION, 3);
        task.SetInt(TASK_ACTION, 3);
        task.SetString(TASK_DOWNLOAD_FOLDER, folder.c_str());
        crawl.Check(task);

        // The start page cannot be written, so nothing below it is found.
        const CLinkNode* start = crawl.Find(site + "index.html", "", "");
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->m_state, kStateBroken);
        EXPECT_EQ(start->GetUrlRecord()->m_status.GetText(), reason);
        EXPECT_TRUE(start->IsRecheckable()) << "once the folder is mended, the link may be checked again";
    }
    ::chmod((outside / "locked").c_str(), 0700);
    EXPECT_EQ(ReadWhole(outside / "plain"), "a file");
}
} // namespace

namespace
{
// A site is scheme, host and port: a page on the same host but another port
// is another site, External and not crawled, with the task's default
// filter; the page on the task's own port is.
TEST(LinkCheckerInterop, TheSameHostOnAnotherPortIsAnotherSite)
{
    CNginxServer other;
    ASSERT_TRUE(other.Start());
    ASSERT_TRUE(other.WriteDocument("x.html", "<html><a href=\"y.html\">y</a></html>"));
    ASSERT_TRUE(other.WriteDocument("y.html", "<html>y</html>"));
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
    const std::string otherSite = "http://127.0.0.1:" + std::to_string(other.HttpPort()) + "/";
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><a href=\"a.html\">a</a><a href=\"" + otherSite +
                                                    "x.html\">x</a></html>"));
    ASSERT_TRUE(web.WriteDocument("a.html", "<html>a</html>"));

    CRealCrawl crawl;
    CTaskSettings task(site + "index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 10);
    crawl.Check(task);

    const CLinkChecker& engine = crawl.Engine();
    const CLinkNode* a = FindUrl(engine, site + "a.html");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_scope, kScopeInternal);
    EXPECT_EQ(a->m_state, kStateDownloaded);
    const CLinkNode* x = FindUrl(engine, otherSite + "x.html");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->m_scope, kScopeExternal);
    EXPECT_EQ(x->m_state, kStateIsExternal);
    EXPECT_EQ(FindUrl(engine, otherSite + "y.html"), nullptr);
    EXPECT_EQ(CountRequests(other.AccessLog(), "/y.html"), 0u) << other.AccessLog();
}

// A start address that redirects to another host is where the task's site
// is: the page it lands on is Internal and crawled, judged against its own
// host. A redirect found further on keeps its rule: its target is External,
// asked about, not crawled.
TEST(LinkCheckerInterop, TheStartAddressRedirectsToTheTasksSite)
{
    CNginxServer web;
    CNginxServer::Options options;
    options.m_moreAddresses = {"127.0.0.2"};
    options.m_serverConfig =
        "location = /start { if ($server_addr = 127.0.0.1) { return 301 "
        "http://127.0.0.2:$server_port/index.html; }"
        " return 404; }\n"
        "location = /moved.html { return 302 http://127.0.0.1:$server_port/target.html; }\n";
    ASSERT_TRUE(web.Start(options)) << web.ErrorLog();
    ASSERT_TRUE(web.WriteDocument("index.html",
                                  "<html><a href=\"a.html\">a</a> <a href=\"missing.html\">m</a>"
                                  " <a href=\"moved.html\">moved</a></html>"));
    ASSERT_TRUE(web.WriteDocument("a.html", "<html><a href=\"b.html\">b</a></html>"));
    ASSERT_TRUE(web.WriteDocument("b.html", "<html>b</html>"));
    ASSERT_TRUE(web.WriteDocument("target.html", "<html><a href=\"deep.html\">deep</a></html>"));

    CRealCrawl crawl;
    const std::string port = std::to_string(web.HttpPort());
    const std::string start = "http://127.0.0.1:" + port + "/start";
    const std::string landed = "http://127.0.0.2:" + port + "/";
    CTaskSettings task(start, &crawl.Settings());
    task.SetInt(TASK_RECURSION, 3);
    crawl.Check(task);

    const CLinkChecker& engine = crawl.Engine();
    EXPECT_EQ(engine.GetNodeAt(0)->m_state, kStateRedirected);
    const struct
    {
        std::string url;
        int scope;
        int state;
    } expected[] = {
        {landed + "index.html", kScopeInternal, kStateDownloaded},
        {landed + "a.html", kScopeInternal, kStateDownloaded},
        {landed + "b.html", kScopeInternal, kStateDownloaded},
        {landed + "missing.html", kScopeInternal, kStateBroken},
        {landed + "moved.html", kScopeInternal, kStateRedirected},
        {"http://127.0.0.1:" + port + "/target.html", kScopeExternal, kStateInfoOnly},
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.url);
        const CLinkNode* node = FindUrl(engine, e.url);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_scope, e.scope);
        EXPECT_EQ(node->m_state, e.state);
    }
    // The landing page counts as the start: its links are one level down.
    EXPECT_EQ(FindUrl(engine, landed + "index.html")->m_depth, 0);
    EXPECT_EQ(FindUrl(engine, landed + "b.html")->m_depth, 2);
    EXPECT_EQ(FindUrl(engine, "http://127.0.0.1:" + port + "/deep.html"), nullptr);
    EXPECT_EQ(engine.GetStats().CountInProgress(CLinkStats::kAll), 0);
}

// A server that refuses HEAD (405 or 501, as many application servers and
// CDNs do) but answers GET: its image and external page are asked again
// with GET and reported as they are, with their sizes; a missing file is
// still broken with the server's 404.
TEST(LinkCheckerInterop, AServerThatRefusesHeadIsAskedWithGet)
{
    for (const int refusal : {405, 501})
    {
        SCOPED_TRACE(refusal);
        CNginxServer other;
        CNginxServer::Options refuse;
        refuse.m_serverConfig = "if ($request_method = HEAD) { return " + std::to_string(refusal) + "; }\n";
        ASSERT_TRUE(other.Start(refuse)) << other.ErrorLog();
        ASSERT_TRUE(other.WriteDocument("page.html", "<html>" + std::string(200, 'x') + "</html>"));
        CNginxServer web;
        ASSERT_TRUE(web.Start(refuse)) << web.ErrorLog();
        const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
        const std::string external = "http://127.0.0.1:" + std::to_string(other.HttpPort()) + "/page.html";
        ASSERT_TRUE(
            web.WriteDocument("index.html", "<html><img src=\"logo.png\"><img src=\"none.png\"><a href=\"" +
                                                external + "\">x</a></html>"));
        ASSERT_TRUE(web.WriteDocument("logo.png", std::string(300, 'p')));

        CRealCrawl crawl;
        CTaskSettings task(site + "index.html", &crawl.Settings());
        task.SetInt(TASK_RECURSION, 5);
        task.SetInt(TASK_FILTER_EXTERNAL, 1);
        crawl.Check(task);

        const CLinkChecker& engine = crawl.Engine();
        const CLinkNode* logo = FindUrl(engine, site + "logo.png");
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->m_state, kStateInfoOnly) << logo->GetUrlRecord()->m_status.GetText();
        EXPECT_EQ(logo->m_size, 300);
        const CLinkNode* page = FindUrl(engine, external);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_state, kStateInfoOnly) << page->GetUrlRecord()->m_status.GetText();
        EXPECT_EQ(page->m_size, 213);
        const CLinkNode* none = FindUrl(engine, site + "none.png");
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->m_state, kStateBroken);
        EXPECT_EQ(none->GetErrorDetail(), kResultRemoteNotFound);
        EXPECT_EQ(CountRequests(web.AccessLog(), "/logo.png"), 2u) << web.AccessLog();
    }
}

// A server that answers HEAD with an error but GET with the file, as many
// real servers do with 403 or 404: every such answer is asked again with
// GET, and the GET's answer is the verdict, with its status line. The GET
// of a file that is not a page reads the header only: a large file is not
// downloaded. The link's log shows both requests. A 401 to HEAD keeps its
// own handling (no GET), and a file missing for GET too stays broken.
TEST(LinkCheckerInterop, AnErrorAnswerToHeadIsConfirmedWithGet)
{
    CNginxServer web;
    CNginxServer::Options options;
    options.m_serverConfig = "location /forbidden-head/ { if ($request_method = HEAD) { return 403; } }\n"
                             "location /gone/ { if ($request_method = HEAD) { return 404; } return 410; }\n"
                             "location /private/ { if ($request_method = HEAD) { return 401; } }\n";
    ASSERT_TRUE(web.Start(options)) << web.ErrorLog();
    const size_t bigSize = 8 * 1024 * 1024;
    ASSERT_TRUE(web.WriteDocument("forbidden-head/big.bin", std::string(bigSize, 'b')));
    ASSERT_TRUE(web.WriteDocument("forbidden-head/page.html", "<html><a href=\"../private/a.png\">a</a></html>"));
    ASSERT_TRUE(web.WriteDocument("private/a.png", "png"));
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><img src=\"forbidden-head/big.bin\">"
                                                "<a href=\"forbidden-head/page.html\">p</a>"
                                                "<img src=\"gone/file.png\"><img src=\"missing.png\"></html>"));
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";

    CRealCrawl crawl;
    CTaskSettings task(site + "index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 5);
    crawl.Check(task);
    const CLinkChecker& engine = crawl.Engine();

    const CLinkNode* big = FindUrl(engine, site + "forbidden-head/big.bin");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->m_state, kStateInfoOnly) << big->GetStateText();
    EXPECT_EQ(big->m_size, static_cast<int64_t>(bigSize));
    EXPECT_LT(engine.GetStats().m_bytesReceived, static_cast<int64_t>(bigSize / 4));
    int logId = 0;
    ASSERT_TRUE(engine.GetLinkLogId(big->m_linkId, logId));
    const std::string log = LogText(logId);
    EXPECT_NE(log.find("HEAD /forbidden-head/big.bin"), std::string::npos) << log;
    EXPECT_NE(log.find("HEAD answered 403, asking with GET."), std::string::npos) << log;
    EXPECT_NE(log.find("GET /forbidden-head/big.bin"), std::string::npos) << log;

    // A page behind a refused HEAD is read and followed.
    const CLinkNode* page = FindUrl(engine, site + "forbidden-head/page.html");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_state, kStateDownloaded) << page->GetStateText();

    const struct
    {
        const char* path;
        int detail;
        const char* text;
        size_t requests;
    } broken[] = {
        {"gone/file.png", kResultHttp4xx, "Broken, HTTP 4xx error (HTTP/1.1 410 Gone)", 2},
        {"missing.png", kResultRemoteNotFound, "Broken, remote file not found (HTTP/1.1 404 Not Found)", 2},
        {"private/a.png", kResultRemoteAccessDenied, "Broken, access denied to remote file (HTTP/1.1 401 Unauthorized)",
         1},
    };
    for (const auto& b : broken)
    {
        SCOPED_TRACE(b.path);
        const CLinkNode* node = FindUrl(engine, site + b.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_state, kStateBroken);
        EXPECT_EQ(node->GetErrorDetail(), b.detail);
        EXPECT_EQ(node->GetStateText(), b.text);
        EXPECT_EQ(CountRequests(web.AccessLog(), std::string("/") + b.path), b.requests) << web.AccessLog();
    }
}

// A site behind Negotiate, checked with the user's ticket: every page comes,
// the folder named without its slash too (401, token, 301 to "folder/",
// where the server's new challenge gets a new token: the used one would be
// a replay), and each page is fetched once.
TEST(LinkCheckerInterop, ANegotiateSiteIsCheckedWholeThroughItsFolderRedirects)
{
    CKerberosRealm realm;
    ASSERT_TRUE(realm.Start());
    ASSERT_TRUE(realm.GetTicket());
    CApacheGssServer apache;
    ASSERT_TRUE(apache.Start(realm.ServiceKeytab(), true)) << apache.ErrorLog();
    ASSERT_TRUE(apache.WriteDocument("start.html", "<html><a href=\"folder\">f</a> <a href=\"a.html\">a</a> "
                                                   "<a href=\"docs\">d</a></html>"));
    ASSERT_TRUE(apache.WriteDocument("a.html", "<html><a href=\"b.html\">b</a></html>"));
    ASSERT_TRUE(apache.WriteDocument("b.html", "<html>b</html>"));
    ASSERT_TRUE(apache.WriteDocument("docs/index.html", "<html><a href=\"../b.html\">b</a></html>"));
    const std::string site = "http://localhost:" + std::to_string(apache.Port()) + "/";

    CRealCrawl crawl;
    crawl.Settings().SetInt(SETTING_HTTP_ENABLE_NEGOTIATE_AUTHENTICATION, 1);
    CTaskSettings task(site + "start.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 5);
    crawl.Check(task);
    const CLinkChecker& engine = crawl.Engine();
    for (const char* page : {"start.html", "a.html", "b.html"})
    {
        const CLinkNode* node = FindUrl(engine, site + page);
        ASSERT_NE(node, nullptr) << page;
        EXPECT_EQ(node->m_state, kStateDownloaded) << page << ": " << node->GetStateText();
    }
    for (const char* folder : {"folder", "docs"})
    {
        const CLinkNode* node = FindUrl(engine, site + folder);
        ASSERT_NE(node, nullptr) << folder;
        EXPECT_NE(node->m_state, kStateBroken) << folder << ": " << node->GetStateText();
    }
    const std::string log = apache.AccessLog();
    const std::string user = std::string(CKerberosRealm::User()) + "@" + CKerberosRealm::Realm();
    for (const char* path : {"/start.html", "/a.html", "/b.html", "/folder/index.html", "/docs/index.html"})
        EXPECT_EQ(CountLines(log, "200 " + user + " " + path), 1u) << path << "\n" << log;
    EXPECT_EQ(apache.ErrorLog().find("replay"), std::string::npos) << apache.ErrorLog();
}

// A link whose login did not pass says why beside the server's 401, as the
// prompt did: what its Information page shows (Apache with Negotiate:
// switched off here, or a password the realm refuses).
TEST(LinkCheckerInterop, ALinkWhoseLoginDidNotPassSaysWhy)
{
    CKerberosRealm realm;
    ASSERT_TRUE(realm.Start());
    CApacheGssServer apache;
    ASSERT_TRUE(apache.Start(realm.ServiceKeytab())) << apache.ErrorLog();
    const std::string host = "localhost:" + std::to_string(apache.Port());
    const struct
    {
        bool negotiate;
        std::string url;
        const char* why;
    } cases[] = {
        {false, "http://" + host + "/index.html", "the server asked for Negotiate, which is switched off"},
        {true, "http://" + std::string(CKerberosRealm::User()) + ":wrong@" + host + "/index.html",
         "the realm refused the password"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        CRealCrawl crawl;
        crawl.Settings().SetInt(SETTING_HTTP_ENABLE_NEGOTIATE_AUTHENTICATION, c.negotiate ? 1 : 0);
        crawl.Settings().SetInt(SETTING_HTTP_ENABLE_NTLM_AUTHENTICATION, 1);
        crawl.Settings().SetInt(SETTING_HTTP_ENABLE_BASIC_AUTHENTICATION, 1);
        CTaskSettings task(c.url, &crawl.Settings());
        crawl.Check(task);
        ASSERT_GT(crawl.Engine().GetLinkCount(), 0);
        const CLinkNode* root = crawl.Engine().GetNodeAt(0);
        EXPECT_EQ(root->m_state, kStateBroken);
        EXPECT_EQ(root->GetStateText(),
                  std::string("Broken, access denied to remote file (HTTP/1.1 401 Unauthorized): ") + c.why);
    }
}

// A server that refuses requests naming no client (403, "please set a
// user-agent"): with the settings' defaults the check names the program and
// the site is read; a user who turned the User-Agent off gets the refusal.
TEST(LinkCheckerInterop, TheDefaultSettingsNameTheProgramToServersThatWantIt)
{
    CNginxServer web;
    CNginxServer::Options options;
    options.m_serverConfig = "if ($http_user_agent = \"\") { return 403 \"please set a user-agent\"; }\n";
    ASSERT_TRUE(web.Start(options)) << web.ErrorLog();
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><img src=\"logo.png\"></html>"));
    ASSERT_TRUE(web.WriteDocument("logo.png", std::string(100, 'p')));
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";

    CPropertyKeyTable keys;
    RegisterDefaultSettingKeys(keys);
    for (const bool sendsAgent : {true, false})
    {
        SCOPED_TRACE(sendsAgent);
        CRealCrawl crawl;
        for (int i = 0; i < keys.GetCount(); ++i)
        {
            const CPropertyKey key = keys.GetEntry(i);
            if (key.m_id == SETTING_HTTP_ENABLE_USER_AGENT || key.m_id == SETTING_HTTP_USER_AGENT)
                key.ApplyDefault(crawl.Settings());
        }
        if (!sendsAgent)
            crawl.Settings().SetInt(SETTING_HTTP_ENABLE_USER_AGENT, 0);
        CTaskSettings task(site + "index.html", &crawl.Settings());
        task.SetInt(TASK_RECURSION, 5);
        crawl.Check(task);

        const CLinkNode* root = crawl.Engine().GetNodeAt(0);
        const CLinkNode* logo = FindUrl(crawl.Engine(), site + "logo.png");
        if (sendsAgent)
        {
            EXPECT_EQ(root->m_state, kStateDownloaded) << root->GetStateText();
            ASSERT_NE(logo, nullptr);
            EXPECT_EQ(logo->m_state, kStateInfoOnly) << logo->GetStateText();
        }
        else
        {
            EXPECT_EQ(root->GetStateText(), "Broken, HTTP 4xx error (HTTP/1.1 403 Forbidden)");
            EXPECT_EQ(logo, nullptr);
        }
    }
}

// Links that redirect to another host: the link on its page takes the
// verdict of the end of its chain (a missing file, a refused connection,
// after two hosts, a loop over two hosts) and says where it led; a chain
// that ends well stays Redirected. The steps stay below the link in the
// tree; the summary, the statistics and both reports count and list each
// broken chain once, under the page that holds it.
TEST(LinkCheckerInterop, ARedirectTakesTheVerdictOfTheEndOfItsChain)
{
    // One nginx on two addresses: 127.0.0.2 is the other host.
    CDeadTcpPort refused;
    CNginxServer web;
    CNginxServer::Options options;
    options.m_moreAddresses = {"127.0.0.2"};
    const std::string refusedUrl = "http://127.0.0.1:" + std::to_string(refused.Port()) + "/x";
    const std::string toOther = "http://127.0.0.2:$server_port/";
    const std::string toWeb = "http://127.0.0.1:$server_port/";
    options.m_serverConfig = "location = /to-missing { return 301 " + toOther + "missing.html; }\n"
                             "location = /to-refused { return 302 " + refusedUrl + "; }\n"
                             "location = /to-fine { return 301 " + toOther + "fine.html; }\n"
                             "location = /to-hop { return 302 " + toOther + "hop; }\n"
                             "location = /hop { return 302 " + toWeb + "nothing.html; }\n"
                             "location = /loop-a { return 302 " + toOther + "loop-b; }\n"
                             "location = /loop-b { return 302 " + toWeb + "loop-a; }\n"
                             "location = /self-a { return 302 /self-b; }\n"
                             "location = /self-b { return 302 /self-a; }\n";
    ASSERT_TRUE(web.Start(options)) << web.ErrorLog();
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
    const std::string otherSite = "http://127.0.0.2:" + std::to_string(web.HttpPort()) + "/";
    ASSERT_TRUE(web.WriteDocument("fine.html", "<html></html>"));
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><a href=\"to-missing\">1</a><a href=\"to-refused\">2</a>"
                                                "<a href=\"to-fine\">3</a><a href=\"to-hop\">4</a>"
                                                "<a href=\"loop-a\">5</a><a href=\"self-a\">6</a></html>"));

    CRealCrawl crawl;
    CTaskSettings task(site + "index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 5);
    task.SetInt(TASK_FILTER_EXTERNAL, 1);
    crawl.Check(task);
    const CLinkChecker& engine = crawl.Engine();

    const std::string notFound = "remote file not found (HTTP/1.1 404 Not Found)";
    const struct
    {
        std::string path;
        int state;
        int detail;
        std::string text;
    } links[] = {
        {"to-missing", kStateBroken, kResultRemoteNotFound,
         "Broken, redirects to " + otherSite + "missing.html: " + notFound},
        {"to-refused", kStateBroken, kWsaConnRefused,
         "Broken, redirects to " + refusedUrl + ": Connection refused (10061)"},
        {"to-fine", kStateRedirected, 0, "Redirected"},
        {"to-hop", kStateBroken, kResultRemoteNotFound, "Broken, redirects to " + site + "nothing.html: " + notFound},
        {"loop-a", kStateBroken, kResultTooManyRedirects, "Broken, redirect loop"},
        {"self-a", kStateBroken, kResultTooManyRedirects, "Broken, too many redirects"},
    };
    for (const auto& l : links)
    {
        SCOPED_TRACE(l.path);
        const CLinkNode* node = crawl.Find(site + l.path, site + "index.html", "");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_state, l.state);
        EXPECT_EQ(node->GetErrorDetail(), l.detail);
        EXPECT_EQ(node->GetStateText(), l.text);
        EXPECT_FALSE(node->m_redirectStep);
    }
    // The chain stays in the tree below the link: the missing file is the
    // link's child, broken with its own answer.
    const CLinkNode* toMissing = crawl.Find(site + "to-missing", site + "index.html", "");
    ASSERT_EQ(toMissing->GetChildren().size(), 1u);
    const CLinkNode* missing = toMissing->GetChildren()[0];
    EXPECT_EQ(missing->m_url, otherSite + "missing.html");
    EXPECT_TRUE(missing->m_redirectStep);
    EXPECT_EQ(missing->GetStateText(), "Broken, " + notFound);

    // Five broken links, all on the start page, each counted once.
    const CLinkStats stats = engine.GetStats();
    const CCheckSummary summary = CCheckSummary::Of(stats);
    EXPECT_EQ(summary.m_broken, 5);
    EXPECT_EQ(summary.m_brokenOccurrences, 5);
    EXPECT_EQ(summary.m_brokenPages, 1);
    EXPECT_EQ(engine.GetNodeAt(0)->GetPageFields().m_brokenChildren, 5);
    CStatsRecount recount(stats);
    for (int i = 0; i < engine.GetLinkCount(); ++i)
        recount.Add(*engine.GetNodeAt(i));
    EXPECT_TRUE(stats == recount.Stats());

    // The list of broken links names each link with its page; the tree
    // report lists them below the page.
    CReportOptions list;
    list.m_statistics = true;
    list.m_template = "%link% <- %parent%";
    list.m_selection.m_stateMask = 1 << kStateBroken;
    list.m_selection.m_containsBroken = 0;
    CRefPtr<CTransferLog> listed = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
    engine.WriteReport(*listed.Get(), list);
    std::string report;
    listed->GetText(report);
    EXPECT_NE(report.find("Check finished: " + std::to_string(summary.m_links) + " links, 5 broken"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Broken links: 5\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("(5 in all, 5 unique)"), std::string::npos) << report;
    for (const auto& l : links)
    {
        const bool broken = l.state == kStateBroken;
        EXPECT_EQ(report.find(site + l.path + " <- " + site + "index.html") != std::string::npos, broken)
            << l.path << "\n" << report;
    }
    EXPECT_EQ(report.find("missing.html"), std::string::npos) << report;

    CReportOptions tree;
    tree.m_format = 2;
    tree.m_template = "%link% (%status%)";
    CRefPtr<CTransferLog> treeLog = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
    engine.WriteReport(*treeLog.Get(), tree);
    treeLog->GetText(report);
    const size_t below = report.find("  " + site + "to-missing (" + links[0].text + ")");
    EXPECT_NE(below, std::string::npos) << report;
    EXPECT_LT(report.find(site + "index.html ("), below) << report;
}

// The same site checked twice at a depth limit with 20 transfers in flight
// gives the same table both times, and the table of shortest distances: the
// short way to x goes through a slow page (nginx sends it at 8 KB/s), so x
// is first found the long way round, four links down, where its link y
// would be held at the limit; the slow page's link brings x up to two, and
// y and z are checked after all. The link at the limit, w, is asked for
// information only, once every depth is final: y, held at the limit for a
// while, is read as a page all the same.
TEST(LinkCheckerInterop, DepthLimitedCountsDoNotDependOnTiming)
{
    CNginxServer web;
    CNginxServer::Options options;
    options.m_serverConfig = "location /slow/ { limit_rate 8k; }\n";
    ASSERT_TRUE(web.Start(options)) << web.ErrorLog();
    const auto page = [&](const std::string& path, const std::string& links, size_t padding = 0)
    { ASSERT_TRUE(web.WriteDocument(path, "<html>" + links + std::string(padding, ' ') + "</html>")); };
    page("index.html", "<a href=\"slow/s.html\">s</a><a href=\"p1.html\">1</a>");
    page("slow/s.html", "<a href=\"../x.html\">x</a>", 16 * 1024);
    page("p1.html", "<a href=\"p2.html\">2</a>");
    page("p2.html", "<a href=\"p3.html\">3</a>");
    page("p3.html", "<a href=\"x.html\">x</a>");
    page("x.html", "<a href=\"y.html\">y</a>");
    page("y.html", "<a href=\"z.html\">z</a>");
    page("z.html", "<a href=\"w.html\">w</a>");
    page("w.html", "");
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";

    std::vector<std::multiset<std::string>> outcomes;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        CRealCrawl crawl;
        crawl.Settings().SetInt(SETTING_CONNECTIONS_MAX_CONNECTS, CLinkChecker::kMaxInFlight);
        crawl.Settings().SetInt(SETTING_CONNECTIONS_MAX_CONNECTS_PER_SITE, CLinkChecker::kMaxInFlight);
        CTaskSettings task(site + "index.html", &crawl.Settings());
        task.SetInt(TASK_RECURSION, 5);
        crawl.Check(task);

        const CLinkChecker& engine = crawl.Engine();
        const struct
        {
            const char* path;
            int depth;
            int state;
        } expected[] = {
            {"index.html", 0, kStateDownloaded}, {"slow/s.html", 1, kStateDownloaded},
            {"p1.html", 1, kStateDownloaded},    {"p2.html", 2, kStateDownloaded},
            {"p3.html", 3, kStateDownloaded},    {"x.html", 2, kStateDownloaded},
            {"y.html", 3, kStateDownloaded},     {"z.html", 4, kStateDownloaded},
            {"w.html", 5, kStateInfoOnly},
        };
        for (const auto& e : expected)
        {
            SCOPED_TRACE(e.path);
            const CLinkNode* node = FindUrl(engine, site + e.path);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->m_depth, e.depth);
            EXPECT_EQ(node->m_state, e.state);
        }
        EXPECT_EQ(engine.GetLinkCount(), 10); // x twice
        std::multiset<std::string> outcome;
        for (int i = 0; i < engine.GetLinkCount(); ++i)
        {
            const CLinkNode& node = *engine.GetNodeAt(i);
            outcome.insert(node.m_url + " " + std::to_string(node.m_state) + " " +
                           std::to_string(node.m_depth));
        }
        outcomes.push_back(outcome);
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
}

// A new task checks the links at the depth limit without following them:
// asked for information only (HEAD), a missing page there is broken once a
// GET confirms it, and a page there is not read, so nothing past the limit
// is found. A task that
// keeps them unchecked (a project file that stored it so) says how many it
// left and why.
TEST(LinkCheckerInterop, ANewTaskChecksTheLinksAtTheDepthLimit)
{
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    const auto page = [&](const std::string& path, const std::string& links)
    { ASSERT_TRUE(web.WriteDocument(path, "<html>" + links + "</html>")); };
    page("index.html", "<a href=\"a.html\">a</a><a href=\"gone1.html\">1</a>");
    page("a.html", "<a href=\"b.html\">b</a>");
    page("b.html", "<a href=\"c.html\">c</a><a href=\"gone3.html\">3</a>");
    page("c.html", "<a href=\"d.html\">d</a>");
    page("d.html", "");
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";

    const struct
    {
        int recursion;
        bool newTask;             // false: "FinishOnMaxRec" stored off
        const char* broken;       // the missing page at the limit
        const char* limitPage;    // the page at the limit: asked for, not read
        const char* unseen;       // the first page past the limit
        const char* summary;
        size_t requests;          // lines the server logs for the check
    } cases[] = {
        {1, true, "gone1.html", "a.html", "b.html", "3 links, 1 broken", 4},
        {3, true, "gone3.html", "c.html", "d.html", "6 links, 2 broken", 7},
        {1, false, nullptr, "a.html", "b.html",
         "3 links, 0 broken, 2 not checked (depth limit: Task > Continue Task checks them)", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.recursion) + (c.newTask ? " new task" : " stored off"));
        const std::string before = web.AccessLog();
        CRealCrawl crawl;
        CTaskSettings task(site + "index.html", &crawl.Settings());
        task.SetInt(TASK_RECURSION, c.recursion);
        if (!c.newTask)
            task.ApplyStoredAttributes("FinishOnMaxRec=\"0\"");
        crawl.Check(task);
        const CLinkChecker& engine = crawl.Engine();
        // nginx logs a request after its answer went out: the last line can
        // come after the check has ended.
        const size_t linesBefore = size_t(std::count(before.begin(), before.end(), '\n'));
        const std::string log = web.AccessLogOf(linesBefore + c.requests).substr(before.size());

        if (c.broken != nullptr)
        {
            const CLinkNode* broken = FindUrl(engine, site + c.broken);
            ASSERT_NE(broken, nullptr);
            EXPECT_EQ(broken->m_state, kStateBroken);
            EXPECT_EQ(broken->m_depth, c.recursion);
            EXPECT_EQ(CountRequests(log, std::string("/") + c.broken), 2u) << log;
            EXPECT_NE(log.find("\"HEAD /" + std::string(c.broken) + " "), std::string::npos) << log;
            EXPECT_NE(log.find("\"GET /" + std::string(c.broken) + " "), std::string::npos) << log;
        }
        const CLinkNode* limit = FindUrl(engine, site + c.limitPage);
        ASSERT_NE(limit, nullptr);
        EXPECT_EQ(limit->m_state, c.newTask ? kStateInfoOnly : kStateMaxRecursion);
        EXPECT_EQ(log.find("GET /" + std::string(c.limitPage) + " "), std::string::npos) << log;
        EXPECT_EQ(CountRequests(log, std::string("/") + c.limitPage), c.newTask ? 1u : 0u) << log;
        EXPECT_EQ(FindUrl(engine, site + c.unseen), nullptr);
        EXPECT_EQ(CCheckSummary::Of(engine.GetStats()).FinishedText(), c.summary);
    }
}

// Whether a check sends the referrer is its task's choice, whatever the
// program's own setting for downloads says: the job's run loads the
// program's request settings again and must leave the task's choice alone.
TEST(LinkCheckerInterop, TheTaskDecidesWhetherTheReferrerIsSent)
{
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><a href=\"a.html\">a</a></html>"));
    ASSERT_TRUE(web.WriteDocument("a.html", "<html></html>"));
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
    for (const bool taskSends : {true, false})
    {
        SCOPED_TRACE(taskSends ? "the task sends it" : "the task does not");
        const std::string before = web.AccessLog();
        CRealCrawl crawl;
        crawl.Settings().SetInt(SETTING_HTTP_ENABLE_REFERRER, taskSends ? 0 : 1);
        CTaskSettings task(site + "index.html", &crawl.Settings());
        task.SetInt(TASK_RECURSION, 10);
        task.SetInt(TASK_ENABLE_REFERRER, taskSends ? 1 : 0);
        crawl.Check(task);
        const size_t linesBefore = size_t(std::count(before.begin(), before.end(), '\n'));
        const std::string log = web.AccessLogOf(linesBefore + 2).substr(before.size());
        const size_t at = log.find("GET /a.html HTTP/1.");
        ASSERT_NE(at, std::string::npos) << log;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(line.find(taskSends ? "referer=\"" + site + "index.html\"" : "referer=\"-\""), std::string::npos)
            << line;
    }
}

namespace
{
// Starts tests/servers/http_rate_limit_server.py with its request log at
// log: the site's URL ("http://127.0.0.1:PORT/"), empty when it did not
// start.
std::string StartRateLimitServer(CServerProcess& server, const std::string& log)
{
    const int port = FreeTcpPort();
    if (port == 0 ||
        !server.Start({"/usr/bin/python3", TW_SERVERS_DIR "/http_rate_limit_server.py", std::to_string(port), log},
                      port))
        return {};
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}
} // namespace

// A server that rate-limits (tests/servers/http_rate_limit_server.py)
// refuses the first request for each file with 429 (with Retry-After, or
// without it) or 503 with Retry-After. The crawl waits as asked and asks
// again within its retries: the site is checked whole, nothing is reported
// broken for it, and a missing page is still broken at its first 404.
TEST(LinkCheckerInterop, ARateLimitedSiteIsCheckedMoreSlowlyNotReportedBroken)
{
    CTempFolder scratch;
    const std::string log = scratch / "requests.log";
    CServerProcess server;
    const std::string site = StartRateLimitServer(server, log);
    ASSERT_FALSE(site.empty());

    CRealCrawl crawl;
    crawl.Settings().SetInt(SETTING_CONNECTIONS_TRANSFER_RETRIES, 3);
    CTaskSettings task(site, &crawl.Settings());
    task.SetInt(TASK_RECURSION, 5);
    crawl.Check(task);

    const CLinkChecker& engine = crawl.Engine();
    const struct
    {
        std::string path;
        int state;
        int64_t size;
    } expected[] = {
        {"", kStateDownloaded, -2},
        {"a.html", kStateDownloaded, 14},
        {"img.png", kStateInfoOnly, 300},
        {"busy.png", kStateInfoOnly, 200},
        {"plain-429.png", kStateInfoOnly, 100},
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.path);
        const CLinkNode* node = FindUrl(engine, site + e.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_state, e.state) << node->GetUrlRecord()->m_status.GetText();
        if (e.size != -2)
        {
            EXPECT_EQ(node->m_size, e.size);
        }
    }
    const CLinkNode* gone = FindUrl(engine, site + "gone.html");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->m_state, kStateBroken);
    EXPECT_EQ(gone->GetErrorDetail(), kResultRemoteNotFound);
    const std::string requests = ReadWhole(log);
    EXPECT_EQ(CountRequests(requests, "/gone.html"), 1u) << requests;
    EXPECT_EQ(CountRequests(requests, "/img.png"), 2u) << requests;
}

namespace
{
// The arrival times of the requests for path in the rate-limiting server's
// log ("METHOD PATH STATUS SECONDS" lines), in order.
std::vector<double> RequestTimes(const std::string& log, const std::string& path)
{
    std::vector<double> times;
    std::istringstream lines(log);
    std::string method;
    std::string logged;
    std::string status;
    double seconds = 0;
    while (lines >> method >> logged >> status >> seconds && times.size() < 1000)
    {
        if (logged == path)
            times.push_back(seconds);
    }
    return times;
}

const char* const kDownWords = "HTTP 5xx error (HTTP/1.1 503 Service Unavailable)";
} // namespace

// A site down for maintenance (tests/servers/http_rate_limit_server.py)
// answers every request below /down/ with 503 and "Retry-After: 1". Each
// link is asked three times, whether it is asked with HEAD (a file) or GET
// (a page), each time after the site's pause, and is then broken with the
// server's words. It used to be asked 22 times, eleven HEAD and eleven GET,
// each after its own wait.
TEST(LinkCheckerInterop, ASiteThatStaysDownIsAskedAFewTimesPerLinkAfterItsPauses)
{
    CTempFolder scratch;
    const std::string log = scratch / "requests.log";
    CServerProcess server;
    const std::string site = StartRateLimitServer(server, log);
    ASSERT_FALSE(site.empty());

    CRealCrawl crawl;
    crawl.Settings().SetInt(SETTING_CONNECTIONS_TRANSFER_RETRIES, 10);
    CTaskSettings task(site + "down.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 5);
    crawl.Check(task);

    const std::string requests = ReadWhole(log);
    for (const char* name : {"a.png", "b.html", "c.png", "d.html"})
    {
        SCOPED_TRACE(name);
        const CLinkNode* node = FindUrl(crawl.Engine(), site + "down/" + name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_state, kStateBroken);
        EXPECT_EQ(node->GetErrorDetail(), kResultHttp5xx);
        EXPECT_EQ(node->GetUrlRecord()->m_status.GetText(), kDownWords);
        const std::vector<double> times = RequestTimes(requests, std::string("/down/") + name);
        ASSERT_EQ(times.size(), 3u) << requests;
        // Lower bounds only: a loaded machine makes the gaps longer, never
        // shorter than the pause the site asked for.
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_GE(times[i] - times[i - 1], 0.95) << requests;
    }
}

// The same site asking for 30 s, longer than the connection time-out that
// bounds how long a check waits for a site that keeps refusing (20 s here):
// the first link asked is refused once and broken at once, and the other
// links of the site take its answer while the site's pause runs, without a
// request and without waiting for the pause.
TEST(LinkCheckerInterop, ASiteAskingForAPauseLongerThanTheTimeOutIsNotWaitedFor)
{
    CTempFolder scratch;
    const std::string log = scratch / "requests.log";
    CServerProcess server;
    const std::string site = StartRateLimitServer(server, log);
    ASSERT_FALSE(site.empty());

    CRealCrawl crawl;
    crawl.Settings().SetInt(SETTING_CONNECTIONS_TRANSFER_RETRIES, 10);
    // One link of the site at a time: the first refusal comes before the
    // other links ask.
    crawl.Settings().SetInt(SETTING_CONNECTIONS_MAX_CONNECTS_PER_SITE, 1);
    CTaskSettings task(site + "down-long.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 5);
    crawl.Check(task);

    const std::string requests = ReadWhole(log);
    size_t asked = 0;
    for (const char* name : {"e.png", "f.html", "g.png", "h.html"})
    {
        SCOPED_TRACE(name);
        const CLinkNode* node = FindUrl(crawl.Engine(), site + "down-long/" + name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_state, kStateBroken);
        EXPECT_EQ(node->GetUrlRecord()->m_status.GetText(), kDownWords);
        asked += RequestTimes(requests, std::string("/down-long/") + name).size();
    }
    EXPECT_EQ(asked, 1u) << requests;
}

class LinkCheckerTlsInterop : public CTlsTestSuite
{
};

// The most common start of all: a plain http address that sends the
// browser to an https site (here on another port, with a certificate from
// a CA the test trusts). A task with the program's defaults follows it and
// checks the https site whole, a broken page on it included.
TEST_F(LinkCheckerTlsInterop, AnHttpStartRedirectedToHttpsChecksTheHttpsSite)
{
    CNginxServer secure;
    CNginxServer::Options tls;
    tls.m_certificate = Certificates().ServerCertificate();
    tls.m_key = Certificates().ServerKey();
    ASSERT_TRUE(secure.Start(tls)) << secure.ErrorLog();
    ASSERT_TRUE(
        secure.WriteDocument("index.html", "<html><a href=\"a.html\">a</a> <img src=\"logo.png\"></html>"));
    ASSERT_TRUE(secure.WriteDocument("a.html", "<html><a href=\"/gone.html\">gone</a></html>"));
    ASSERT_TRUE(secure.WriteDocument("logo.png", std::string(100, 'p')));
    const std::string site = "https://127.0.0.1:" + std::to_string(secure.HttpsPort()) + "/";
    CNginxServer plain;
    CNginxServer::Options redirect;
    redirect.m_serverConfig = "location / { return 301 " + site + "index.html; }\n";
    ASSERT_TRUE(plain.Start(redirect)) << plain.ErrorLog();

    CRealCrawl crawl;
    crawl.Settings().SetInt(SETTING_CONNECTIONS_SSL_TLS_VERSION, 1); // the program's default
    CTaskSettings task("http://127.0.0.1:" + std::to_string(plain.HttpPort()) + "/", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 5);
    crawl.Check(task);

    const CLinkChecker& engine = crawl.Engine();
    const struct
    {
        std::string path;
        int state;
    } expected[] = {
        {"index.html", kStateDownloaded},
        {"a.html", kStateDownloaded},
        {"logo.png", kStateInfoOnly},
        {"gone.html", kStateBroken},
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.path);
        const CLinkNode* node = FindUrl(engine, site + e.path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_scope, kScopeInternal);
        EXPECT_EQ(node->m_state, e.state) << node->GetUrlRecord()->m_status.GetText();
    }
    EXPECT_EQ(FindUrl(engine, site + "gone.html")->GetErrorDetail(), kResultRemoteNotFound);
}

// While the user is asked about a host's certificate, the host has
// answered: the status line must not count it among the hosts that do not
// answer, however long the question stays open.
TEST_F(LinkCheckerTlsInterop, AHostWhoseCertificateIsAskedAboutIsNotCountedAsSilent)
{
    CNginxServer web;
    CNginxServer::Options tls;
    tls.m_certificate = Certificates().SelfSignedCertificate();
    tls.m_key = Certificates().SelfSignedKey();
    ASSERT_TRUE(web.Start(tls)) << web.ErrorLog();
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><body>secure</body></html>"));
    CRealCrawl crawl;
    crawl.Settings().SetInt(SETTING_CONNECTIONS_SSL_TLS_VERSION, 1); // the program's default
    CLinkChecker& engine = crawl.Engine();
    CTaskSettings task("https://127.0.0.1:" + std::to_string(web.HttpsPort()) + "/index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 1);
    CPromptRequest pending;
    ASSERT_TRUE(StartAndAwaitQuestion(crawl, task, pending));
    EXPECT_EQ(pending.m_kind, kPromptServerCertificate);
    // A host counts as silent only after this long without an answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(CLinkChecker::kUnansweredAfterMs) + 500ms);
    EXPECT_EQ(engine.GetUnansweredHostCount(), 0);
    engine.Stop();
}
} // namespace

// The parse threads interrupt the crawl thread's wait for job ends when they
// merge links it may start: the wait returns at once, whether the
// interruption came before it began or while it waits, and only once.
TEST(CrawlTransport, AnInterruptionEndsTheWaitForJobEndsOnce)
{
    CRealCrawl crawl;
    ICrawlTransport& transport = crawl.Transport();
    ASSERT_TRUE(transport.CanInterruptWait());
    const int noSuchJob = 12345;
    transport.InterruptWait();
    EXPECT_EQ(transport.WaitForAnyJob(&noSuchJob, 1, 20000), 0);
    EXPECT_EQ(transport.WaitForAnyJob(&noSuchJob, 1, 1), 2) << "one interruption ended two waits";
    std::thread interrupter([&] { transport.InterruptWait(); });
    EXPECT_EQ(transport.WaitForAnyJob(&noSuchJob, 1, 20000), 0);
    interrupter.join();
}
