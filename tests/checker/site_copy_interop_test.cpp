// A "Download links" task copying a small site from nginx with the real
// transfer manager: every file lands under the name its links mean, below
// the start page's folder, byte for byte as the server has it; a run again
// fetches only what changed.

#include "RealCrawl.h"

#include "checker/LinkChecker.h"
#include "checker/TaskSettings.h"

#include "platform/core/Archive.h"

#include "tests/servers/NginxServer.h"
#include "tests/servers/ServerProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextCount.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace
{

// A "Download links" task from start into copy, five levels deep, on the
// given crawl.
void CopySite(CRealCrawl& crawl, const std::string& start, const CTempFolder& copy)
{
    CTaskSettings task(start, &crawl.Settings());
    task.SetInt(TASK_RECURSION, 5);
    task.SetInt(TASK_ACTION, kActionDownload);
    task.SetString(TASK_DOWNLOAD_FOLDER, copy.Path().c_str());
    crawl.Check(task);
}

void CopySite(const std::string& start, const CTempFolder& copy)
{
    CRealCrawl crawl;
    CopySite(crawl, start, copy);
}

// text as a JSON string.
std::string Json(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

TEST(SiteCopyInterop, FilesLandUnderTheNamesTheirLinksMean)
{
    CNginxServer web;
    CNginxServer::Options options;
    // Also for HTTP/1.0 requests, so the pages really come compressed.
    options.m_httpConfig =
        "    gzip on;\n    gzip_types text/plain text/html;\n    gzip_min_length 1;\n    gzip_http_version 1.0;\n";
    ASSERT_TRUE(web.Start(options));
    std::string picture;
    for (int i = 0; i < 5000; ++i)
        picture += static_cast<char>(i * 31 % 256);
    // Served path, then the name in the copy (below the start page's folder).
    const std::vector<std::pair<std::string, std::string>> files = {
        {"docs/index.html",
         "<html><a href=\"img/pic.png\">p</a> <a href=\"install/index.html\">i</a>"
         " <a href=\"my%20file.html\">m</a> <a href=\"100%25.html\">h</a>"
         " <a href=\"%E6%97%A5%E6%9C%AC.html\">j</a> <a href=\"section\">s</a>"
         " <a href=\"caf%C3%A9.html\">c1</a> <a href=\"caf\xC3\xA9.html\">c2</a></html>"},
        {"docs/img/pic.png", picture},
        {"docs/install/index.html", "<html>install</html>"},
        {"docs/my file.html", "<html>spaced</html>"},
        {"docs/100%.html", "<html>percent</html>"},
        {"docs/\xE6\x97\xA5\xE6\x9C\xAC.html", "<html>nihon</html>"},
        {"docs/section/index.html", "<html><a href=\"a.html\">a</a></html>"},
        {"docs/section/a.html", "<html>below the folder page</html>"},
        {"docs/caf\xC3\xA9.html", "<html>cafe</html>"},
    };
    for (const auto& [path, content] : files)
        ASSERT_TRUE(web.WriteDocument(path, content));

    CTempFolder copy;
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";
    CopySite(site + "docs/index.html", copy);
    // "section" (nginx sends the folder's page after a redirect) was saved
    // first; the page below it needed the folder and moved it inside.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"index.html", files[0].second},
        {"img/pic.png", picture},
        {"install/index.html", files[2].second},
        {"my file.html", files[3].second},
        {"100%.html", files[4].second},
        {"\xE6\x97\xA5\xE6\x9C\xAC.html", files[5].second},
        {"section/index.html", files[6].second},
        {"section/a.html", files[7].second},
        {"caf\xC3\xA9.html", files[8].second},
    };
    for (const auto& [name, content] : expected)
    {
        EXPECT_TRUE(ReadWhole(copy / name) == content) << name;
    }
    // Pages served compressed leave no compressed twin in the copy.
    std::set<std::string> names;
    for (const auto& [name, content] : expected)
        names.insert(name);
    EXPECT_EQ(FilesBelow(copy.Path()), names);
    const std::string firstRun = web.AccessLogOf(10);
    // One URL written two ways is fetched once.
    EXPECT_EQ(CountOf(firstRun, "GET /docs/caf"), 1u) << firstRun;

    // Run again with nothing changed on the server: nothing is fetched whole.
    CopySite(site + "docs/index.html", copy);
    const std::string secondRun = web.AccessLogOf(2 * CountOf(firstRun, "\n")).substr(firstRun.size());
    EXPECT_EQ(CountOf(secondRun, "\" 200 "), 0u) << secondRun;
    EXPECT_GE(CountOf(secondRun, "\" 304 "), 7u) << secondRun;
    for (const auto& [name, content] : expected)
    {
        EXPECT_TRUE(ReadWhole(copy / name) == content) << name;
    }
}

TEST(SiteCopyInterop, PagesOutsideTheCopiedFolderNeverTakeTheNameOfOneInsideIt)
{
    // "/same.html" and "/gone.html" lie outside the copied folder and come
    // out under the same names as "docs/same.html" and "docs/gone.html".
    // Each copy must stay whole: the missing one's answer once emptied the
    // page's file before the page was read, so its links were never taken.
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    const std::vector<std::pair<std::string, std::string>> files = {
        {"docs/index.html",
         "<html><a href=\"same.html\">in</a> <a href=\"/same.html\">out</a>"
         " <a href=\"gone.html\">in</a> <a href=\"/gone.html\">out, missing</a></html>"},
        {"docs/same.html", "<html>inside</html>"},
        {"same.html", "<html>outside</html>"},
        {"docs/gone.html", "<html><a href=\"deeper.html\">d</a></html>"},
        {"docs/deeper.html", "<html>deeper</html>"},
    };
    for (const auto& [path, content] : files)
        ASSERT_TRUE(web.WriteDocument(path, content));

    CTempFolder copy;
    CopySite("http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/docs/index.html", copy);
    EXPECT_EQ(ReadWhole(copy / "same.html"), files[1].second);
    EXPECT_EQ(ReadWhole(copy / "same[2].html"), files[2].second);
    EXPECT_EQ(ReadWhole(copy / "gone.html"), files[3].second);
    EXPECT_EQ(ReadWhole(copy / "deeper.html"), files[4].second) << "the page's links were taken";
}

// A copy started at a folder's address saves its start page as that
// folder's "index.html", as every folder below it is saved; a page that
// links to "index.html" by name keeps its own copy beside it.
TEST(SiteCopyInterop, AStartPageNamedByItsFolderIsSavedAsIndexHtml)
{
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><a href=\"docs/x.html\">x</a></html>"));
    ASSERT_TRUE(web.WriteDocument("docs/x.html", "<html>x</html>"));
    ASSERT_TRUE(web.WriteDocument("docs/index.html", "<html><a href=\"a.html\">a</a> <a href=\"index.html\">i</a></html>"));
    ASSERT_TRUE(web.WriteDocument("docs/a.html", "<html>a</html>"));
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort());
    const struct
    {
        std::string start;
        std::set<std::string> files;
    } cases[] = {
        {site + "/", {"index.html", "docs/x.html"}},
        {site, {"index.html", "docs/x.html"}},
        {site + "/docs/", {"index.html", "index[2].html", "a.html"}},
    };
    for (const auto& [start, files] : cases)
    {
        CTempFolder copy;
        CopySite(start, copy);
        EXPECT_EQ(FilesBelow(copy.Path()), files) << start;
        const std::string served = start.ends_with("/docs/") ? "/docs/index.html" : "/index.html";
        EXPECT_EQ(ReadWhole(copy / "index.html"), ReadWhole(web.DocumentRoot() + served)) << start;
    }
}

// A site's own "notes.txt.gz" beside a "notes.txt" served compressed: each
// is copied as the server has it, and neither takes the other's name.
TEST(SiteCopyInterop, ASitesOwnGzipFileIsKeptBesideAPageServedCompressed)
{
    CNginxServer web;
    CNginxServer::Options options;
    options.m_httpConfig =
        "    gzip on;\n    gzip_types text/plain;\n    gzip_min_length 1;\n    gzip_http_version 1.0;\n";
    ASSERT_TRUE(web.Start(options));
    std::string notes;
    for (int i = 0; i < 400; ++i)
        notes += "note " + std::to_string(i) + "\n";
    const std::string archive = std::string("\x1f\x8b\x08\x00", 4) + "the site's own archive, not these notes";
    ASSERT_TRUE(web.WriteDocument("docs/index.html",
                                  "<html><a href=\"notes.txt\">n</a> <a href=\"notes.txt.gz\">z</a></html>"));
    ASSERT_TRUE(web.WriteDocument("docs/notes.txt", notes));
    ASSERT_TRUE(web.WriteDocument("docs/notes.txt.gz", archive));
    CTempFolder copy;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run == 0 ? "a fresh copy" : "run again");
        CopySite("http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/docs/index.html", copy);
        EXPECT_TRUE(ReadWhole(copy / "notes.txt") == notes);
        EXPECT_TRUE(ReadWhole(copy / "notes.txt.gz") == archive);
        EXPECT_EQ(FilesBelow(copy.Path()), (std::set<std::string>{"index.html", "notes.txt", "notes.txt.gz"}));
    }
}

// A copy task saved as a project file and opened again is the same copy
// task: run, it updates the copy, asking only whether each file changed and
// fetching the one that did.
TEST(SiteCopyInterop, ASavedCopyTaskReopensAndUpdatesTheCopy)
{
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    const std::vector<std::pair<std::string, std::string>> files = {
        {"docs/index.html", "<html><a href=\"a.html\">a</a> <a href=\"b.html\">b</a></html>"},
        {"docs/a.html", "<html>a, first version</html>"},
        {"docs/b.html", "<html>b</html>"},
    };
    for (const auto& [path, content] : files)
        ASSERT_TRUE(web.WriteDocument(path, content));
    CTempFolder copy;
    const std::string start = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/docs/index.html";
    std::string project;
    {
        CRealCrawl crawl;
        CTaskSettings task(start, &crawl.Settings());
        task.SetInt(TASK_RECURSION, 5);
        task.SetInt(TASK_ACTION, kActionDownload);
        task.SetString(TASK_DOWNLOAD_FOLDER, copy.Path().c_str());
        crawl.Check(task);
        CArchive stored;
        ASSERT_TRUE(task.Serialize(stored));
        project.assign(stored.Data().begin(), stored.Data().end());
    }
    const std::string firstRun = web.AccessLogOf(3);
    ASSERT_EQ(CountOf(firstRun, "\" 200 "), 3u) << firstRun;

    // Changed on the server, a second later as far as its date goes.
    ASSERT_TRUE(web.WriteDocument("docs/a.html", "<html>a, second version, longer</html>"));
    const std::string served = web.DocumentRoot() + "/docs/a.html";
    const time_t later = time(nullptr) + 5;
    const timespec times[2] = {{later, 0}, {later, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, served.c_str(), times, 0), 0);

    CRealCrawl crawl;
    // Opened as a fresh program would, with no download folder of its own.
    CTaskSettings reopened;
    CArchive loading(std::span(reinterpret_cast<const uint8_t*>(project.data()), project.size()));
    ASSERT_TRUE(reopened.Serialize(loading));
    crawl.Check(reopened);
    const std::string secondRun = web.AccessLogOf(6).substr(firstRun.size());
    EXPECT_EQ(CountOf(secondRun, "GET /docs/"), 3u) << secondRun;
    EXPECT_EQ(CountOf(secondRun, "\" 304 "), 2u) << secondRun;
    EXPECT_EQ(CountOf(secondRun, "\" 200 "), 1u) << secondRun;
    EXPECT_EQ(ReadWhole(copy / "a.html"), "<html>a, second version, longer</html>");
    EXPECT_EQ(ReadWhole(copy / "b.html"), files[2].second);
    EXPECT_EQ(FilesBelow(copy.Path()), (std::set<std::string>{"index.html", "a.html", "b.html"}));
}

// "/docs" and "/lib" are pages, and pages lie below them too: each page
// becomes its folder's "index.html" whichever of the two downloads ends
// first, every link is fetched sound, and the pages' own links are taken.
// A scripted server holds one side back to force each order, with and
// without gzip.
TEST(SiteCopyInterop, APageAndAFolderOfTheSameNameAreBothKeptInEitherOrder)
{
    const std::map<std::string, std::string> pages = {
        {"/index.html", "<html><a href=\"docs\">d</a> <a href=\"docs/x.html\">x</a>"
                        " <a href=\"lib/y.html\">y</a> <a href=\"lib\">l</a></html>"},
        {"/docs", "<html>docs page <a href=\"/docs/z.html\">z</a></html>"},
        {"/docs/x.html", "<html>x below docs</html>"},
        {"/docs/z.html", "<html>z below docs</html>"},
        {"/lib", "<html>lib page <a href=\"/lib/w.html\">w</a></html>"},
        {"/lib/y.html", "<html>y below lib</html>"},
        {"/lib/w.html", "<html>w below lib</html>"},
    };
    const std::map<std::string, std::string> expected = {
        {"index.html", pages.at("/index.html")}, {"docs/index.html", pages.at("/docs")},
        {"docs/x.html", pages.at("/docs/x.html")}, {"docs/z.html", pages.at("/docs/z.html")},
        {"lib/index.html", pages.at("/lib")},     {"lib/y.html", pages.at("/lib/y.html")},
        {"lib/w.html", pages.at("/lib/w.html")},
    };
    const struct
    {
        const char* name;
        const char* delays; // JSON
    } orders[] = {
        {"as they come", "{}"},
        {"the pages first", R"({"/docs/x.html": ["before", 700], "/lib/y.html": ["before", 700]})"},
        {"the folders first", R"({"/docs": ["before", 700], "/lib": ["before", 700]})"},
        {"the folders made while the pages are written", R"({"/docs": ["middle", 700], "/lib": ["middle", 700]})"},
    };
    std::set<std::string> names;
    for (const auto& [name, content] : expected)
        names.insert(name);
    for (const bool gzip : {false, true})
    {
        for (const auto& order : orders)
        {
            // Unforced, the order differs from run to run.
            const int runs = std::string(order.delays) == "{}" ? 4 : 1;
            for (int run = 0; run < runs; ++run)
            {
                SCOPED_TRACE(std::string(order.name) + (gzip ? ", gzip" : "") + ", run " + std::to_string(run));
                CServerProcess server;
                std::string site = "{\"gzip\": " + std::string(gzip ? "true" : "false") +
                                   ", \"delays\": " + order.delays + ", \"pages\": {";
                for (const auto& [path, content] : pages)
                    site += (site.back() == '{' ? "" : ", ") + Json(path) + ": " + Json(content);
                WriteWhole(server.Folder() / "site.json", site + "}}");
                const int port = FreeTcpPort();
                ASSERT_NE(port, 0);
                ASSERT_TRUE(server.Start({"/usr/bin/python3", TW_SERVERS_DIR "/http_paced_site_server.py",
                                          std::to_string(port), server.Folder() / "site.json"},
                                         port));
                CTempFolder copy;
                CRealCrawl crawl;
                CopySite(crawl, "http://127.0.0.1:" + std::to_string(port) + "/index.html", copy);
                EXPECT_EQ(FilesBelow(copy.Path()), names);
                for (const auto& [name, content] : expected)
                {
                    EXPECT_EQ(ReadWhole(copy / name), content) << name;
                }
                for (int i = 0; i < crawl.Engine().GetLinkCount(); ++i)
                {
                    const CLinkNode* node = crawl.Engine().GetNodeAt(i);
                    EXPECT_EQ(node->m_state, kStateDownloaded) << node->m_url << ": " << node->GetStateText();
                }
            }
        }
    }
}
} // namespace


namespace
{
// A page's number in its folder counts the files the copy holds there:
// links to other sites, which a copy does not fetch, take no name in it,
// however deep the copy goes. Checked later on request, such a link takes
// its name then, beside the files already there.
TEST(SiteCopyInterop, AFolderPagesNumberCountsOnlyTheFilesOfItsFolder)
{
    CNginxServer web;
    CNginxServer::Options options;
    options.m_moreAddresses = {"127.0.0.2"};
    ASSERT_TRUE(web.Start(options));
    const std::string port = std::to_string(web.HttpPort());
    const std::string site = "http://127.0.0.1:" + port;
    ASSERT_TRUE(web.WriteDocument(
        "docs/index.html",
        "<html><a href=\"http://127.0.0.2:" + port + "/\">another site</a>"
        " <a href=\"http://127.0.0.2:" + port + "/index.html\">its page</a> <a href=\"a/\">a</a>"
        " <a href=\"b/index.html\">b</a> <a href=\"index.html\">self</a></html>"));
    for (const char* folder : {"a", "b"})
        ASSERT_TRUE(web.WriteDocument(std::string("docs/") + folder + "/index.html",
                                      "<html><a href=\"../\">up</a> <a href=\"index.html\">self</a></html>"));
    ASSERT_TRUE(web.WriteDocument("index.html", "<html>the other site's page</html>"));
    const struct
    {
        int m_depth;
        std::set<std::string> m_files;
    } cases[] = {
        {1, {"index.html", "index[2].html", "a/index.html", "b/index.html"}},
        {99, {"index.html", "index[2].html", "a/index.html", "a/index[2].html", "b/index.html"}},
    };
    for (const auto& [depth, files] : cases)
    {
        SCOPED_TRACE(depth);
        CTempFolder copy;
        CRealCrawl crawl;
        CTaskSettings task(site + "/docs/", &crawl.Settings());
        task.SetInt(TASK_RECURSION, depth);
        task.SetInt(TASK_ACTION, kActionDownload);
        task.SetString(TASK_DOWNLOAD_FOLDER, copy.Path().c_str());
        crawl.Check(task);
        EXPECT_EQ(FilesBelow(copy.Path()), files);
        EXPECT_EQ(ReadWhole(copy / "index.html"), ReadWhole(web.DocumentRoot() + "/docs/index.html"));
        if (depth != 99)
            continue;
        // The other site's two pages, asked for now (each linked from both
        // pages of the folder), come beside them.
        const int before = CRealCrawl::IdleCalls();
        ASSERT_EQ(crawl.Engine().CheckExternalLinks(), 4);
        ASSERT_TRUE(crawl.WaitForIdleCall(before, std::chrono::seconds(60)));
        crawl.Engine().Stop();
        std::set<std::string> more = files;
        more.insert({"index[3].html", "index[4].html"});
        EXPECT_EQ(FilesBelow(copy.Path()), more);
        EXPECT_EQ(ReadWhole(copy / "index[3].html"), ReadWhole(web.DocumentRoot() + "/index.html"));
    }
}
} // namespace
