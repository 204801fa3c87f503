// A "Download links" task copying a small site from nginx with the real
// transfer manager: every file lands under the name its links mean, below
// the start page's folder, byte for byte as the server has it; a run again
// fetches only what changed.

#include "RealCrawl.h"

#include "checker/LinkChecker.h"
#include "checker/TaskSettings.h"

#include "tests/servers/NginxServer.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A "Download links" task from start into copy, five levels deep.
void CopySite(const std::string& start, const CTempFolder& copy)
{
    CRealCrawl crawl;
    CTaskSettings task(start, &crawl.Settings());
    task.SetInt(TASK_RECURSION, 5);
    task.SetInt(TASK_ACTION, kActionDownload);
    task.SetString(TASK_DOWNLOAD_FOLDER, copy.Path().c_str());
    crawl.Check(task);
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST(SiteCopyInterop, FilesLandUnderTheNamesTheirLinksMean)
{
    CNginxServer web;
    CNginxServer::Options options;
    options.m_httpConfig = "    gzip on;\n    gzip_types text/plain text/html;\n    gzip_min_length 1;\n";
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
    const std::string firstRun = web.AccessLogOf(10);
    // One URL written two ways is fetched once.
    EXPECT_EQ(Count(firstRun, "GET /docs/caf"), 1u) << firstRun;

    // Run again with nothing changed on the server: nothing is fetched whole.
    CopySite(site + "docs/index.html", copy);
    const std::string secondRun = web.AccessLogOf(2 * Count(firstRun, "\n")).substr(firstRun.size());
    EXPECT_EQ(Count(secondRun, "\" 200 "), 0u) << secondRun;
    EXPECT_GE(Count(secondRun, "\" 304 "), 7u) << secondRun;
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
} // namespace
