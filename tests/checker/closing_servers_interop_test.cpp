// Servers that close their connections: python's http.server answers
// HTTP/1.0 and closes after every answer; nginx with a short keep-alive
// closes idle connections after a second and every connection after a few
// requests. A check of a site with many pages linking the same images must
// find exactly its missing links broken on both, every run: a connection the
// answer ended is never used again, and a request that met a kept
// connection the server had just closed goes again on a new one.

#include "RealCrawl.h"

#include "checker/LinkChecker.h"
#include "checker/LinkNode.h"
#include "checker/UrlRecord.h"

#include "transfer/base/ResultCodes.h"

#include "tests/servers/NginxServer.h"
#include "tests/servers/ServerProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace
{
constexpr int kPages = 30;
constexpr int kImages = 24;
constexpr int kImagesPerPage = 8;

// Writes the site through write (a path below the root, and its content):
// an index linking every page; pages that each show eight of the shared
// images and link the next page; two links to nothing.
void WriteSite(const std::function<void(const std::string&, const std::string&)>& write)
{
    std::string index = "<html><body>\n";
    for (int page = 0; page < kPages; ++page)
        index += "<a href=\"p" + std::to_string(page) + ".html\">page</a>\n";
    write("index.html", index + "</body></html>\n");
    for (int page = 0; page < kPages; ++page)
    {
        std::string text = "<html><body>\n";
        for (int k = 0; k < kImagesPerPage; ++k)
            text += "<img src=\"img/i" + std::to_string((page * 3 + k) % kImages) + ".png\">\n";
        text += "<a href=\"p" + std::to_string((page + 1) % kPages) + ".html\">next</a>\n";
        if (page == 5)
            text += "<img src=\"img/gone.png\">\n";
        if (page == 17)
            text += "<a href=\"gone.html\">gone</a>\n";
        write("p" + std::to_string(page) + ".html", text + "</body></html>\n");
    }
    for (int image = 0; image < kImages; ++image)
        write("img/i" + std::to_string(image) + ".png", std::string(200 + image, 'p'));
}

// The links of a whole check of site that ended broken, by path below it;
// and how many links it judged at all.
std::set<std::string> BrokenPaths(const std::string& site, int& judged)
{
    CRealCrawl crawl;
    // No job-level retries: the connection handling alone must get every
    // link right.
    crawl.Settings().SetInt(SETTING_CONNECTIONS_TRANSFER_RETRIES, 0);
    CTaskSettings task(site + "index.html", &crawl.Settings());
    task.SetInt(TASK_RECURSION, 5);
    crawl.Check(task);
    const CLinkChecker& engine = crawl.Engine();
    std::set<std::string> broken;
    judged = 0;
    for (int i = 0; i < engine.GetLinkCount(); ++i)
    {
        const CLinkNode* node = engine.GetNodeAt(i);
        ++judged;
        if (node->m_state != kStateBroken)
            continue;
        broken.insert(node->m_url.str().substr(site.size()));
        // Missing, as the server said: not a failed connection.
        EXPECT_EQ(node->GetErrorDetail(), kResultRemoteNotFound)
            << node->m_url.str() << ": " << node->GetUrlRecord()->m_status.GetText();
    }
    return broken;
}

const std::set<std::string> kMissing = {"img/gone.png", "gone.html"};

TEST(ClosingServersInterop, AnHttp10ServerThatClosesAfterEveryAnswerGivesExactlyItsMissingLinks)
{
    CTempFolder root;
    WriteSite(
        [&](const std::string& path, const std::string& content)
        {
            std::filesystem::create_directories(std::filesystem::path(root / path).parent_path());
            WriteWhole(root / path, content);
        });
    CServerProcess server;
    const int port = FreeTcpPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(server.Start({"/usr/bin/python3", "-m", "http.server", std::to_string(port), "--bind",
                              "127.0.0.1", "--directory", root.Path()},
                             port));
    const std::string site = "http://127.0.0.1:" + std::to_string(port) + "/";
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        int judged = 0;
        EXPECT_EQ(BrokenPaths(site, judged), kMissing);
        EXPECT_GE(judged, 1 + kPages + kImages + 2);
    }
}

TEST(ClosingServersInterop, NginxWithAShortKeepAliveGivesExactlyItsMissingLinks)
{
    CNginxServer web;
    CNginxServer::Options options;
    options.m_httpConfig = "keepalive_timeout 1s;\nkeepalive_requests 7;\n";
    WriteSite([&](const std::string& path, const std::string& content) { web.WriteDocument(path, content); });
    ASSERT_TRUE(web.Start(options));
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        int judged = 0;
        EXPECT_EQ(BrokenPaths(site, judged), kMissing);
        EXPECT_GE(judged, 1 + kPages + kImages + 2);
    }
}
} // namespace
