// A site whose pages write their links in every form browsers accept
// (tests/fixtures/checker/resolve: "./" and "." for a page's own folder,
// dot segments, a query or a fragment alone, white space and line ends in
// an href, a scheme and host in capitals, %XX escapes, blanks and
// non-ASCII names in UTF-8 and Latin-1 pages, a <base href>, schemes that
// are never fetched, a name longer than a cache file name may be) checked
// with the crawl engine over HTTP (nginx), over FTP (vsftpd, the same
// files) and as a local folder. Each check finds exactly the fixture's
// broken links and settles; over HTTP every URL is asked for once.

#include "FixtureSite.h"
#include "RealCrawl.h"

#include "checker/LinkChecker.h"
#include "checker/LinkNode.h"
#include "checker/UrlRecord.h"

#include "foundation/links/UrlParts.h"

#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace
{

const std::string kResolveFolder = std::string(TW_FIXTURES_DIR) + "/checker/resolve";

class ResolutionCheck : public testing::Test
{
protected:
    void SetUp() override { m_site.Start(); }

    void Check(const std::string& start)
    {
        CTaskSettings task(m_site.Fill(start), &m_crawl.Settings());
        task.SetInt(TASK_RECURSION, 10);
        task.SetInt(TASK_FILTER_EXTERNAL, 1);
        task.SetInt(TASK_FILTER_PROTOCOLS, (1 << URL_SCHEME_HTTP) | (1 << URL_SCHEME_FTP));
        m_crawl.Check(task);
    }

    // The broken links found (each URL once, with its result code) are the
    // fixture's list, and nothing is left pending.
    void ExpectBrokenList(const std::string& listName)
    {
        std::set<std::string> expected;
        std::istringstream list(ReadWhole(kResolveFolder + "/" + listName));
        for (std::string line; std::getline(list, line);)
        {
            if (!line.empty() && line[0] != '#')
                expected.insert(m_site.Fill(line));
        }
        std::set<std::string> found;
        CLinkChecker& engine = m_crawl.Engine();
        for (int i = 0; i < engine.GetLinkCount(); ++i)
        {
            const CLinkNode& node = *engine.GetNodeAt(i);
            if (node.m_state == kStateBroken)
                found.insert(node.m_url + " " + std::to_string(node.GetErrorDetail()));
            EXPECT_NE(node.m_state, kStateWaiting) << node.m_url;
            // A reference never becomes a URL with a dot segment or a
            // fragment: those are what made a crawl run away.
            EXPECT_EQ(node.m_url.find("/./"), std::string::npos) << node.m_url;
            EXPECT_EQ(node.m_url.find("/../"), std::string::npos) << node.m_url;
            if (node.m_url.starts_with("http") || node.m_url.starts_with("ftp") || node.m_url.starts_with("/"))
            {
                EXPECT_EQ(node.m_url.find('#'), std::string::npos) << node.m_url;
            }
        }
        EXPECT_EQ(found, expected);
        EXPECT_EQ(engine.GetStats().CountInProgress(CLinkStats::kAll), 0);
    }

    // The states of the links whose URL is this one.
    std::set<int> StatesOf(const std::string& url)
    {
        std::set<int> states;
        CLinkChecker& engine = m_crawl.Engine();
        for (int i = 0; i < engine.GetLinkCount(); ++i)
        {
            if (engine.GetNodeAt(i)->m_url == m_site.Fill(url))
                states.insert(engine.GetNodeAt(i)->m_state);
        }
        return states;
    }

    // The link id of the first link with this URL; 0 when none.
    int IdOf(const std::string& url)
    {
        CLinkChecker& engine = m_crawl.Engine();
        for (int i = 0; i < engine.GetLinkCount(); ++i)
        {
            if (engine.GetNodeAt(i)->m_url == m_site.Fill(url))
                return engine.GetNodeAt(i)->m_linkId;
        }
        return 0;
    }

    CFixtureSite m_site{kResolveFolder, "www"};
    CRealCrawl m_crawl;
};

TEST_F(ResolutionCheck, OverHttpOnlyTheTrulyBrokenLinksAreBroken)
{
    Check("@WEB@/");
    ExpectBrokenList("broken-web.txt");
    // Schemes that are not fetched are shown as they are written.
    for (const char* url : {"news:comp.ai", "tel:+123", "irc://irc.example.invalid/chan"})
        EXPECT_EQ(StatesOf(url), std::set<int>{kStateNotSupported}) << url;
    // The names that need escapes were found, and the long one too.
    EXPECT_EQ(StatesOf("@WEB@/my%20file.html"), std::set<int>{kStateDownloaded});
    EXPECT_EQ(StatesOf("@WEB@/caf%C3%A9.html"), std::set<int>{kStateDownloaded});
    EXPECT_EQ(StatesOf("@WEB@/sub/target.html"), std::set<int>{kStateDownloaded});

    // Each request line of the log is there once: every form of a link
    // came to the same URL, and no page was asked for twice.
    std::map<std::string, int> requests;
    std::istringstream log(m_site.AccessLog());
    for (std::string line; std::getline(log, line);)
    {
        const size_t open = line.find('"');
        const size_t close = line.find('"', open + 1);
        if (open != std::string::npos && close != std::string::npos)
            ++requests[line.substr(open + 1, close - open - 1)];
    }
    EXPECT_GE(requests.size(), 10u);
    EXPECT_LE(requests.size(), 30u);
    for (const auto& [request, count] : requests)
        EXPECT_EQ(count, 1) << request;
}

// The HTML view colours a page's links by the same resolver: what the link
// list says Downloaded is not Broken in the view, whatever form the href
// has, and a page's <base href> counts there too.
TEST_F(ResolutionCheck, TheViewReadsEveryHrefAsTheCrawlDid)
{
    Check("@WEB@/");
    CLinkChecker& engine = m_crawl.Engine();
    const int index = IdOf("@WEB@/");
    ASSERT_NE(index, 0);
    struct ViewCase
    {
        const char* href;
        int state;
    };
    const ViewCase cases[] = {
        {"./", kStateDownloaded},           {".", kStateDownloaded},
        {"#top", kStateDownloaded},         {"index.html#top", kStateDownloaded},
        {"?x=1", kStateDownloaded},         {" docs/page.html\n", kStateDownloaded},
        {"my%20file.html", kStateDownloaded}, {"100%25.html", kStateDownloaded},
        {"caf\xC3\xA9.html", kStateDownloaded}, {"docs/../docs/page.html?x=1#part", kStateDownloaded},
        {"HTTP://127.0.0.1:@PORT@/docs/page.html", kStateDownloaded},
        {"news:comp.ai", kStateNotSupported}, {"javascript:void(0)", kStateNotSupported},
        {"missing.html", kStateBroken},
    };
    for (const ViewCase& c : cases)
        EXPECT_EQ(engine.GetLinkStateByHref(index, m_site.Fill(c.href)), c.state) << c.href;
    const int based = IdOf("@WEB@/docs/");
    ASSERT_NE(based, 0);
    EXPECT_EQ(engine.GetLinkStateByHref(based, "target.html"), kStateDownloaded);
    EXPECT_EQ(engine.GetLinkStateByHref(based, "./"), kStateDownloaded);
}

TEST_F(ResolutionCheck, OverFtpOnlyTheTrulyBrokenLinksAreBroken)
{
    Check("@FTPURL@/index.html");
    ExpectBrokenList("broken-ftp.txt");
    EXPECT_EQ(StatesOf("@FTPURL@/my%20file.html"), std::set<int>{kStateDownloaded});
    EXPECT_EQ(StatesOf("@FTPURL@/100%25.html"), std::set<int>{kStateDownloaded});
}

TEST_F(ResolutionCheck, AsALocalFolderOnlyTheTrulyBrokenLinksAreBroken)
{
    Check("@ROOT@/index.html");
    ExpectBrokenList("broken-local.txt");
    EXPECT_EQ(StatesOf("@ROOT@/my file.html"), std::set<int>{kStateDownloaded});
    EXPECT_EQ(StatesOf("@ROOT@/100%.html"), std::set<int>{kStateDownloaded});
    EXPECT_EQ(StatesOf("@ROOT@/café.html"), std::set<int>{kStateDownloaded});
}

} // namespace
