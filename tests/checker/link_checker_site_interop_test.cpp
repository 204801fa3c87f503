// The fixture site of tests/fixtures/checker/site checked with the crawl
// engine, the real transfer manager and the real page link extraction:
// once over HTTP (nginx on 127.0.0.1 and 127.0.0.2), once over FTP
// (vsftpd) and once as a local folder. Every link of each check is in a
// table with its final state, referrer and size, and the broken links
// found, and those the text report lists, equal the fixture's own list.

#include "FixtureSite.h"
#include "RealCrawl.h"
#include "StatsRecount.h"

#include "checker/CheckSummary.h"
#include "checker/LinkChecker.h"
#include "checker/LinkNode.h"
#include "checker/UrlRecord.h"

#include "foundation/links/UrlParts.h"
#include "foundation/text/Escaping.h"
#include "platform/core/RefPtr.h"
#include "transfer/base/TransferLog.h"

#include "tests/support/FileContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One link of a check: its URL, referrer and fragment, its final state and
// its size. The size column: "" none known (-1), "=" the size of the file
// the URL names, "*" a listing the server makes (more than 0 bytes), a
// number that size, else a URL whose file gives the size.
struct CExpectedLink
{
    const char* url;
    const char* referrer;
    const char* fragment;
    int state;
    const char* size;
};

// Checked from @WEB@/ (index.html), external links and FTP included.
const CExpectedLink kWebLinks[] = {
    {"@WEB@/", "", "", kStateDownloaded, "@WEB@/index.html"},
    {"@WEB@/css/site.css", "@WEB@/", "", kStateDownloaded, "="},
    {"@WEB@/js/app.js", "@WEB@/", "", kStateInfoOnly, "="},
    {"@WEB@/images/logo.png", "@WEB@/", "", kStateInfoOnly, "="},
    {"@WEB@/docs/guide.html", "@WEB@/", "", kStateDownloaded, "="},
    {"@WEB@/docs/guide.html", "@WEB@/", "#install", kStateDownloaded, "="},
    {"@WEB@/", "@WEB@/", "#top", kStateDownloaded, "@WEB@/index.html"},
    {"@WEB@/frames.html", "@WEB@/", "", kStateDownloaded, "="},
    {"@WEB@/forms.html", "@WEB@/", "", kStateDownloaded, "="},
    {"@WEB@/missing.html", "@WEB@/", "", kStateBroken, ""},
    {"@WEB@/fail/report.html", "@WEB@/", "", kStateBroken, ""},
    {"http://127.0.0.1:@REFUSED@/", "@WEB@/", "", kStateBroken, ""},
    // A redirect on the same host ends as the page it leads to, which is a
    // link of its own below it (fetched once, by its own link): the page
    // has the target's content, and its links are relative to the target.
    {"@WEB@/moved.html", "@WEB@/", "", kStateDownloaded, "@WEB@/docs/new-place.html"},
    {"@WEB@/docs/new-place.html", "@WEB@/", "", kStateDownloaded, "="},
    // Redirects to another host end Redirected with the target as a child;
    // a chain that comes back to where it began is a broken link.
    {"@WEB@/away.html", "@WEB@/", "", kStateRedirected, ""},
    {"@WEB@/loop-a.html", "@WEB@/", "", kStateBroken, ""},
    {"@OTHER@/other/welcome.html", "@WEB@/", "", kStateInfoOnly, "="},
    // nginx's autoindex folder, and a name with a blank in it.
    {"@WEB@/pub/", "@WEB@/", "", kStateDownloaded, "*"},
    {"@WEB@/pub/read%20me.txt", "@WEB@/", "", kStateInfoOnly, "="},
    // The FTP server on the same host is another site (another scheme and
    // port): asked about, not crawled.
    {"@FTPURL@/pub/", "@WEB@/", "", kStateInfoOnly, ""},
    {"@FTPURL@/pub/gone.zip", "@WEB@/", "", kStateBroken, ""},
    // mailto and javascript links are never requested.
    {"mailto:webmaster@example.invalid", "@WEB@/", "", kStateNotSupported, ""},
    {"", "@WEB@/", "", kStateNotSupported, ""},
    {"@WEB@/frames/menu.html", "@WEB@/frames.html", "", kStateDownloaded, "="},
    {"@WEB@/frames/content.html", "@WEB@/frames.html", "", kStateDownloaded, "="},
    // GET and POST forms: kept with their form, never requested.
    {"@WEB@/search.html", "@WEB@/forms.html", "", kStateDownloaded, ""},
    {"@WEB@/cgi/submit", "@WEB@/forms.html", "", kStateDownloaded, ""},
    {"@WEB@/", "@WEB@/docs/new-place.html", "", kStateDownloaded, "@WEB@/index.html"},
    {"@WEB@/docs/api/details.html", "@WEB@/docs/new-place.html", "", kStateDownloaded, "="},
    {"@OTHER@/other/welcome.html", "", "", kStateInfoOnly, "="},
    // The steps of the redirect loop across two hosts take its verdict.
    {"@OTHER@/loop-b.html", "", "", kStateBroken, ""},
    // An autoindex page's "../" names the folder above, closing '/' kept.
    {"@WEB@/", "@WEB@/pub/", "", kStateDownloaded, "@WEB@/index.html"},
    {"@WEB@/pub/sub/", "@WEB@/pub/", "", kStateDownloaded, "*"},
    {"@WEB@/pub/data.csv", "@WEB@/pub/", "", kStateInfoOnly, "="},
    {"@WEB@/pub/read%20me.txt", "@WEB@/pub/", "", kStateInfoOnly, "="},
    {"@WEB@/css/site.css", "@WEB@/docs/guide.html", "", kStateDownloaded, "="},
    {"@WEB@/images/logo.png", "@WEB@/docs/guide.html", "", kStateInfoOnly, "="},
    {"@WEB@/images/photo.jpg", "@WEB@/docs/guide.html", "", kStateInfoOnly, "="},
    {"@WEB@/docs/api/index.html", "@WEB@/docs/guide.html", "", kStateDownloaded, "="},
    {"@WEB@/", "@WEB@/docs/guide.html", "#top", kStateDownloaded, "@WEB@/index.html"},
    {"@WEB@/missing.html", "@WEB@/docs/guide.html", "", kStateBroken, ""},
    {"@WEB@/images/photo.jpg", "@WEB@/frames/content.html", "", kStateInfoOnly, "="},
    {"@WEB@/frames/gone.html", "@WEB@/frames/content.html", "", kStateBroken, ""},
    {"@WEB@/js/app.js", "@WEB@/docs/api/details.html", "", kStateInfoOnly, "="},
    {"@WEB@/docs/api/index.html", "@WEB@/docs/api/details.html", "", kStateDownloaded, "="},
    {"@WEB@/docs/api/diagram.png", "@WEB@/docs/api/details.html", "", kStateInfoOnly, "="},
    {"@WEB@/loop-a.html", "", "", kStateBroken, ""},
    {"@WEB@/pub/", "@WEB@/pub/sub/", "", kStateDownloaded, "*"},
    {"@WEB@/pub/sub/deep.txt", "@WEB@/pub/sub/", "", kStateInfoOnly, "="},
    {"@WEB@/docs/guide.html", "@WEB@/frames/menu.html", "", kStateDownloaded, "="},
    {"@WEB@/docs/api/details.html", "@WEB@/docs/api/index.html", "", kStateDownloaded, "="},
    {"@WEB@/docs/guide.html", "@WEB@/docs/api/index.html", "", kStateDownloaded, "="},
    {"@WEB@/files/notes.txt", "@WEB@/docs/api/index.html", "", kStateInfoOnly, "="},
};

// Checked from the FTP server's root.
const CExpectedLink kFtpLinks[] = {
    {"@FTPURL@/", "", "", kStateDownloaded, "*"},
    {"@FTPURL@/pub", "@FTPURL@/", "", kStateDownloaded, "*"},
    {"@FTPURL@/readme.txt", "@FTPURL@/", "", kStateInfoOnly, "="},
    {"@FTPURL@/pub/old", "@FTPURL@/pub", "", kStateDownloaded, "*"},
    {"@FTPURL@/pub/tool-1.0.zip", "@FTPURL@/pub", "", kStateInfoOnly, "="},
    {"@FTPURL@/pub/old/changes.txt", "@FTPURL@/pub/old", "", kStateInfoOnly, "="},
};

// The same tree as a local folder.
const CExpectedLink kLocalLinks[] = {
    {"@ROOT@", "", "", kStateDownloaded, ""},
    {"@ROOT@/css", "@ROOT@", "", kStateDownloaded, "0"},
    {"@ROOT@/docs", "@ROOT@", "", kStateDownloaded, "0"},
    {"@ROOT@/files", "@ROOT@", "", kStateDownloaded, "0"},
    {"@ROOT@/forms.html", "@ROOT@", "", kStateDownloaded, "="},
    {"@ROOT@/frames", "@ROOT@", "", kStateDownloaded, "0"},
    {"@ROOT@/frames.html", "@ROOT@", "", kStateDownloaded, "="},
    {"@ROOT@/images", "@ROOT@", "", kStateDownloaded, "0"},
    {"@ROOT@/index.html", "@ROOT@", "", kStateDownloaded, "="},
    {"@ROOT@/js", "@ROOT@", "", kStateDownloaded, "0"},
    {"@ROOT@/other", "@ROOT@", "", kStateDownloaded, "0"},
    {"@ROOT@/pub", "@ROOT@", "", kStateDownloaded, "0"},
    {"@ROOT@/css/site.css", "@ROOT@/css", "", kStateDownloaded, "="},
    {"@ROOT@/docs/api", "@ROOT@/docs", "", kStateDownloaded, "0"},
    {"@ROOT@/docs/guide.html", "@ROOT@/docs", "", kStateDownloaded, "="},
    {"@ROOT@/docs/new-place.html", "@ROOT@/docs", "", kStateDownloaded, "="},
    {"@ROOT@/files/notes.txt", "@ROOT@/files", "", kStateDownloaded, "="},
    // The forms of a local page name local files, as a browser resolves
    // them; never asked for.
    {"@ROOT@/search.html", "@ROOT@/forms.html", "", kStateDownloaded, ""},
    {"/cgi/submit", "@ROOT@/forms.html", "", kStateDownloaded, ""},
    {"@ROOT@/frames/content.html", "@ROOT@/frames", "", kStateDownloaded, "="},
    {"@ROOT@/frames/menu.html", "@ROOT@/frames", "", kStateDownloaded, "="},
    {"@ROOT@/frames/menu.html", "@ROOT@/frames.html", "", kStateDownloaded, "="},
    {"@ROOT@/frames/content.html", "@ROOT@/frames.html", "", kStateDownloaded, "="},
    {"@ROOT@/images/logo.png", "@ROOT@/images", "", kStateDownloaded, "="},
    {"@ROOT@/images/photo.jpg", "@ROOT@/images", "", kStateDownloaded, "="},
    {"@ROOT@/css/site.css", "@ROOT@/index.html", "", kStateDownloaded, "="},
    {"@ROOT@/js/app.js", "@ROOT@/index.html", "", kStateDownloaded, "="},
    {"@ROOT@/images/logo.png", "@ROOT@/index.html", "", kStateDownloaded, "="},
    {"@ROOT@/docs/guide.html", "@ROOT@/index.html", "", kStateDownloaded, "="},
    {"@ROOT@/docs/guide.html", "@ROOT@/index.html", "#install", kStateDownloaded, "="},
    {"@ROOT@/index.html", "@ROOT@/index.html", "#top", kStateDownloaded, "="},
    {"@ROOT@/frames.html", "@ROOT@/index.html", "", kStateDownloaded, "="},
    {"@ROOT@/forms.html", "@ROOT@/index.html", "", kStateDownloaded, "="},
    {"@ROOT@/missing.html", "@ROOT@/index.html", "", kStateBroken, ""},
    // On a local page a reference beginning with '/' names a local file.
    {"/fail/report.html", "@ROOT@/index.html", "", kStateBroken, ""},
    {"http://127.0.0.1:@REFUSED@/", "@ROOT@/index.html", "", kStateBroken, ""},
    {"@ROOT@/moved.html", "@ROOT@/index.html", "", kStateBroken, ""},
    {"@ROOT@/away.html", "@ROOT@/index.html", "", kStateBroken, ""},
    {"@ROOT@/loop-a.html", "@ROOT@/index.html", "", kStateBroken, ""},
    // "//host/x" takes the page's scheme: another host's file is none of
    // this machine's, as a browser on a "file:" page sees it.
    {"file://127.0.0.2:@PORT@/other/welcome.html", "@ROOT@/index.html", "", kStateNotSupported, ""},
    // A folder named from a page (not from a folder) is not walked.
    {"@ROOT@/pub/", "@ROOT@/index.html", "", kStateNotSupported, ""},
    {"@ROOT@/pub/read me.txt", "@ROOT@/index.html", "", kStateDownloaded, "="},
    {"@FTPURL@/pub/", "@ROOT@/index.html", "", kStateInfoOnly, ""},
    {"@FTPURL@/pub/gone.zip", "@ROOT@/index.html", "", kStateBroken, ""},
    {"mailto:webmaster@example.invalid", "@ROOT@/index.html", "", kStateNotSupported, ""},
    {"", "@ROOT@/index.html", "", kStateNotSupported, ""},
    {"@ROOT@/js/app.js", "@ROOT@/js", "", kStateDownloaded, "="},
    {"@ROOT@/other/welcome.html", "@ROOT@/other", "", kStateDownloaded, "="},
    {"@ROOT@/pub/data.csv", "@ROOT@/pub", "", kStateDownloaded, "="},
    {"@ROOT@/pub/read me.txt", "@ROOT@/pub", "", kStateDownloaded, "="},
    {"@ROOT@/pub/sub", "@ROOT@/pub", "", kStateDownloaded, "0"},
    {"@ROOT@/docs/api/details.html", "@ROOT@/docs/api", "", kStateDownloaded, "="},
    {"@ROOT@/docs/api/diagram.png", "@ROOT@/docs/api", "", kStateDownloaded, "="},
    {"@ROOT@/docs/api/index.html", "@ROOT@/docs/api", "", kStateDownloaded, "="},
    {"@ROOT@/css/site.css", "@ROOT@/docs/guide.html", "", kStateDownloaded, "="},
    {"/images/logo.png", "@ROOT@/docs/guide.html", "", kStateBroken, ""},
    {"@ROOT@/images/photo.jpg", "@ROOT@/docs/guide.html", "", kStateDownloaded, "="},
    {"@ROOT@/docs/api/index.html", "@ROOT@/docs/guide.html", "", kStateDownloaded, "="},
    {"@ROOT@/", "@ROOT@/docs/guide.html", "#top", kStateNotSupported, ""},
    {"@ROOT@/missing.html", "@ROOT@/docs/guide.html", "", kStateBroken, ""},
    {"@ROOT@/", "@ROOT@/docs/new-place.html", "", kStateNotSupported, ""},
    {"@ROOT@/docs/api/details.html", "@ROOT@/docs/new-place.html", "", kStateDownloaded, "="},
    {"@ROOT@/images/photo.jpg", "@ROOT@/frames/content.html", "", kStateDownloaded, "="},
    {"@ROOT@/frames/gone.html", "@ROOT@/frames/content.html", "", kStateBroken, ""},
    {"@ROOT@/docs/guide.html", "@ROOT@/frames/menu.html", "", kStateDownloaded, "="},
    {"@ROOT@/", "@ROOT@/other/welcome.html", "", kStateNotSupported, ""},
    {"@ROOT@/other/nowhere.html", "@ROOT@/other/welcome.html", "", kStateBroken, ""},
    {"@ROOT@/pub/sub/deep.txt", "@ROOT@/pub/sub", "", kStateDownloaded, "="},
    {"/js/app.js", "@ROOT@/docs/api/details.html", "", kStateBroken, ""},
    {"@ROOT@/docs/api/index.html", "@ROOT@/docs/api/details.html", "", kStateDownloaded, "="},
    {"@ROOT@/docs/api/diagram.png", "@ROOT@/docs/api/details.html", "", kStateDownloaded, "="},
    {"@ROOT@/docs/api/details.html", "@ROOT@/docs/api/index.html", "", kStateDownloaded, "="},
    {"@ROOT@/docs/guide.html", "@ROOT@/docs/api/index.html", "", kStateDownloaded, "="},
    {"@ROOT@/files/notes.txt", "@ROOT@/docs/api/index.html", "", kStateDownloaded, "="},
};

std::string Describe(const CLinkNode& node)
{
    std::ostringstream out;
    out << node.m_url << " from \"" << node.GetReferrer() << "\" " << node.GetFragment() << ": state "
        << node.m_state << ", size " << node.m_size << ", detail " << node.GetErrorDetail() << " ("
        << (node.GetUrlRecord() ? node.GetUrlRecord()->m_status.GetText() : std::string("no record")) << ")";
    return out.str();
}

class SiteCheck : public testing::Test
{
protected:
    void SetUp() override { m_site.Start(); }

    void Check(const std::string& start)
    {
        CTaskSettings task(m_site.Fill(start), &m_crawl.Settings());
        task.SetInt(TASK_RECURSION, 10);
        // External links are checked; a new task checks them over HTTP,
        // HTTPS and FTP.
        task.SetInt(TASK_FILTER_EXTERNAL, 1);
        m_crawl.Check(task);
    }

    // The report the engine writes of the check.
    std::string Report(const CReportOptions& options)
    {
        CRefPtr<CTransferLog> log = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
        m_crawl.Engine().WriteReport(*log.Get(), options);
        std::string report;
        log->GetText(report);
        return report;
    }

    int64_t ExpectedSize(const CExpectedLink& row) const
    {
        const std::string size = row.size;
        if (size.empty())
            return -1;
        if (size[0] == '-' || (size[0] >= '0' && size[0] <= '9'))
            return std::stoll(size);
        const std::string file = m_site.ServedFile(m_site.Fill(size == "=" ? row.url : size));
        EXPECT_FALSE(file.empty()) << row.url;
        return static_cast<int64_t>(ReadWhole(file).size());
    }

    // Every link of the table is one row, every row one link.
    template <size_t N>
    void ExpectLinks(const CExpectedLink (&rows)[N])
    {
        CLinkChecker& engine = m_crawl.Engine();
        std::vector<bool> used(N, false);
        for (int i = 0; i < engine.GetLinkCount(); ++i)
        {
            const CLinkNode& node = *engine.GetNodeAt(i);
            SCOPED_TRACE(Describe(node));
            size_t row = 0;
            for (; row < N; ++row)
            {
                if (!used[row] && m_site.Fill(rows[row].url) == node.m_url &&
                    m_site.Fill(rows[row].referrer) == node.GetReferrer() &&
                    rows[row].fragment == node.GetFragment())
                    break;
            }
            if (row == N)
            {
                ADD_FAILURE() << "a link the table does not have";
                continue;
            }
            used[row] = true;
            EXPECT_EQ(node.m_state, rows[row].state);
            if (std::string(rows[row].size) == "*")
                EXPECT_GT(node.m_size, 0);
            else
                EXPECT_EQ(node.m_size, ExpectedSize(rows[row]));
        }
        for (size_t row = 0; row < N; ++row)
            EXPECT_TRUE(used[row]) << "no link " << rows[row].url << " from " << rows[row].referrer << " "
                                   << rows[row].fragment;
    }

    // The fixture's list of broken links: each URL with its result code.
    std::set<std::string> BrokenList(const std::string& listName) const
    {
        std::set<std::string> expected;
        std::istringstream list(ReadWhole(kSiteFolder + "/" + listName));
        for (std::string line; std::getline(list, line);)
        {
            if (!line.empty() && line[0] != '#')
                expected.insert(m_site.Fill(line));
        }
        return expected;
    }

    // The broken links found (each URL once, with its result code) are the
    // fixture's list. A step of a redirect chain is no link of a page: the
    // link that starts the chain stands for it.
    void ExpectBrokenList(const std::string& listName)
    {
        const std::set<std::string> expected = BrokenList(listName);
        std::set<std::string> found;
        CLinkChecker& engine = m_crawl.Engine();
        for (int i = 0; i < engine.GetLinkCount(); ++i)
        {
            const CLinkNode& node = *engine.GetNodeAt(i);
            if (node.m_state == kStateBroken && !node.m_redirectStep)
                found.insert(node.m_url + " " + std::to_string(node.GetErrorDetail()));
        }
        EXPECT_EQ(found, expected);
    }

    // No link is left Waiting or Processing, no job in flight, and the
    // statistics equal a recount of the table.
    void ExpectSettled()
    {
        CLinkChecker& engine = m_crawl.Engine();
        const CLinkStats stats = engine.GetStats();
        CStatsRecount recount(stats);
        for (int i = 0; i < engine.GetLinkCount(); ++i)
            recount.Add(*engine.GetNodeAt(i));
        EXPECT_TRUE(stats == recount.Stats());
        EXPECT_EQ(stats.CountInProgress(CLinkStats::kAll), 0);
        EXPECT_EQ(engine.GetInFlightJobCount(), 0u);
    }

    CFixtureSite m_site;
    CRealCrawl m_crawl;
};

TEST_F(SiteCheck, OverHttpEveryLinkEndsAsTheFixtureSays)
{
    Check("@WEB@/");
    ExpectLinks(kWebLinks);
    ExpectBrokenList("broken-web.txt");
    ExpectSettled();
    // Each URL was asked for once, however often it is linked or redirected
    // to: the log's request lines are all different.
    std::map<std::string, int> requests;
    std::istringstream log(m_site.AccessLog());
    for (std::string line; std::getline(log, line);)
    {
        const size_t open = line.find('"');
        const size_t close = line.find('"', open + 1);
        if (open != std::string::npos && close != std::string::npos)
            ++requests[line.substr(open + 1, close - open - 1)];
    }
    EXPECT_GE(requests.size(), 20u);
    for (const auto& [request, count] : requests)
        EXPECT_EQ(count, 1) << request;
}

// The text report of broken links, written by the engine after the check,
// names exactly the fixture's broken links, each once with the page it was
// first found on as the fixture's table gives it.
TEST_F(SiteCheck, OverHttpTheTextReportListsTheBrokenLinksWithTheirPages)
{
    Check("@WEB@/");
    CReportOptions options;
    options.m_format = 0;
    options.m_statistics = true;
    options.m_groupKind = 1;
    options.m_template = "%link% <- %parent%";
    options.m_selection.m_stateMask = 1 << kStateBroken;
    options.m_selection.m_containsBroken = 0;
    options.m_selection.m_hideRepeats = 1;
    const std::string report = Report(options);

    std::set<std::string> listed;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t arrow = line.find(" <- ");
        if (arrow == std::string::npos)
            continue;
        const std::string url = line.substr(0, arrow);
        const std::string parent = line.substr(arrow + 4, line.find('\r') - arrow - 4);
        EXPECT_TRUE(std::any_of(std::begin(kWebLinks), std::end(kWebLinks), [&](const CExpectedLink& row) {
            return row.state == kStateBroken && m_site.Fill(row.url) == url && m_site.Fill(row.referrer) == parent;
        })) << line;
        EXPECT_TRUE(listed.insert(url).second) << "listed twice: " << url;
    }
    std::set<std::string> expected;
    for (const std::string& entry : BrokenList("broken-web.txt"))
        expected.insert(entry.substr(0, entry.rfind(' ')));
    EXPECT_EQ(listed, expected) << report;
    // Broken links are counted as the list names them, once each, with every
    // occurrence beside them.
    const CLinkStats stats = m_crawl.Engine().GetStats();
    const int occurrences = CCheckSummary::Of(stats).m_brokenOccurrences;
    ASSERT_GT(occurrences, static_cast<int>(expected.size()));
    EXPECT_NE(report.find("\r\nBroken links: " + std::to_string(expected.size()) + " (" +
                          std::to_string(occurrences) + " occurrences)\r\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("Link group: Downloaded"), std::string::npos) << report;
}

// One count everywhere, redirect chains included: the header's totals, the
// link groups of the task window (the statistics) and each group a report
// lists, grouped every way, count the same links; a state group counts the
// broken step of a chain as the summary does, once, on the link that starts
// the chain.
TEST_F(SiteCheck, OverHttpAReportCountsTheLinksAsTheHeaderAndTheLinkGroupsDo)
{
    Check("@WEB@/");
    const CLinkStats stats = m_crawl.Engine().GetStats();
    ASSERT_GT(stats.m_brokenRedirectSteps[CLinkStats::kAll], 0) << "the site has a chain that ends broken";
    const int total = stats.SumStates(CLinkStats::kAll);
    const int unique = stats.SumStates(CLinkStats::kUnique);
    for (int kind = 0; kind <= 5; ++kind)
    {
        SCOPED_TRACE(kind);
        CReportOptions options;
        options.m_format = 0;
        options.m_statistics = true;
        options.m_groupKind = kind;
        options.m_template = "line";
        options.m_selection.m_stateMask = -1;
        options.m_selection.m_containsBroken = 0;
        options.m_selection.m_hideRepeats = 1;
        const std::string report = Report(options);
        EXPECT_NE(report.find("\r\nTotal links: " + std::to_string(total) + "\r\n"), std::string::npos);
        EXPECT_NE(report.find("\r\nUnique links: " + std::to_string(unique) + "\r\n"), std::string::npos);

        // Each group: its header's counts, the lines under it (unique links,
        // repeats hidden), and the statistics' own count of the group.
        int allSum = 0;
        int uniqueSum = 0;
        int groups = 0;
        std::istringstream lines(report);
        std::string line;
        int listed = -1;
        int headedUnique = 0;
        const auto closeGroup = [&] {
            if (listed >= 0)
            {
                EXPECT_EQ(listed, headedUnique) << "the lines under a header are its unique links";
            }
        };
        while (std::getline(lines, line))
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind("Link group: ", 0) == 0)
            {
                closeGroup();
                const size_t open = line.rfind(" (");
                int all = 0;
                ASSERT_EQ(std::sscanf(line.c_str() + open, " (%d in all, %d unique)", &all, &headedUnique), 2)
                    << line;
                allSum += all;
                uniqueSum += headedUnique;
                listed = 0;
                ++groups;
            }
            else if (line == "line" && listed >= 0)
            {
                ++listed;
            }
        }
        closeGroup();
        ASSERT_GT(groups, 0) << report;
        if (kind == 1)
        {
            // The broken steps of chains are in no state group, as in the
            // task window's link groups.
            EXPECT_EQ(allSum, total - stats.m_brokenRedirectSteps[CLinkStats::kAll]) << report;
            EXPECT_EQ(uniqueSum, unique - stats.m_brokenRedirectSteps[CLinkStats::kUnique]) << report;
            EXPECT_NE(report.find("Link group: Broken (" +
                                  std::to_string(CCheckSummary::Of(stats).m_brokenOccurrences) + " in all, " +
                                  std::to_string(CCheckSummary::Of(stats).m_broken) + " unique)"),
                      std::string::npos)
                << report;
        }
        else if (kind == 5)
        {
            // A URL is unique once in each tag it was found in: the tag
            // groups' unique counts add up to more than the unique links
            // where the site links a URL in two tags, as the statistics'.
            EXPECT_EQ(allSum, total) << report;
            const int tagUnique = std::accumulate(std::begin(stats.m_tagTypes[CLinkStats::kUnique]),
                                                  std::end(stats.m_tagTypes[CLinkStats::kUnique]), 0);
            EXPECT_EQ(uniqueSum, tagUnique) << report;
            EXPECT_GE(uniqueSum, unique) << report;
        }
        else
        {
            EXPECT_EQ(allSum, total) << report;
            EXPECT_EQ(uniqueSum, unique) << report;
        }
    }
}

// The same site checked over one connection and over four, its pages met
// in other orders: the same counts in every group, interest and tags
// included.
TEST_F(SiteCheck, OverHttpTheCountsOfEveryGroupAreTheSameWhateverTheConnections)
{
    std::vector<CLinkStats> runs;
    for (const int connections : {1, 4})
    {
        m_crawl.Settings().SetInt(SETTING_CONNECTIONS_MAX_CONNECTS, connections);
        m_crawl.Settings().SetInt(SETTING_CONNECTIONS_MAX_CONNECTS_PER_SITE, connections);
        Check("@WEB@/");
        runs.push_back(m_crawl.Engine().GetStats());
    }
    for (int group : {CLinkStats::kAll, CLinkStats::kUnique})
    {
        SCOPED_TRACE(group);
        const auto same = [](const auto& first, const auto& second) {
            return std::equal(std::begin(first), std::end(first), std::begin(second));
        };
        EXPECT_TRUE(same(runs[0].m_scopes[group], runs[1].m_scopes[group]));
        EXPECT_TRUE(same(runs[0].m_states[group], runs[1].m_states[group]));
        EXPECT_TRUE(same(runs[0].m_linkTypes[group], runs[1].m_linkTypes[group]));
        EXPECT_TRUE(same(runs[0].m_protocols[group], runs[1].m_protocols[group]));
        EXPECT_TRUE(same(runs[0].m_tagTypes[group], runs[1].m_tagTypes[group]));
    }
    EXPECT_GT(runs[0].m_scopes[CLinkStats::kUnique][kScopeInternal], 20);
}

TEST_F(SiteCheck, OverFtpEveryLinkEndsAsTheFixtureSays)
{
    Check("@FTPURL@/");
    ExpectLinks(kFtpLinks);
    ExpectBrokenList("broken-ftp.txt");
    ExpectSettled();
}

TEST_F(SiteCheck, AsALocalFolderEveryLinkEndsAsTheFixtureSays)
{
    Check("@ROOT@");
    ExpectLinks(kLocalLinks);
    ExpectBrokenList("broken-local.txt");
    ExpectSettled();
}
} // namespace
