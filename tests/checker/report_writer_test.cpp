// The report writer over a fixed table built by hand: two golden reports,
// the placeholders, the escaping of HTML reports, and the report job on the
// engine thread.

#include "EngineFixture.h"

#include "checker/LinkChecker.h"
#include "checker/LinkNode.h"
#include "checker/ReportWriter.h"
#include "checker/UrlRecord.h"

#include "foundation/markup/LinkWalk.h"
#include "platform/core/RefPtr.h"
#include "platform/core/Text.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferLog.h"

#include "tests/support/FileContents.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XmlLint.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

namespace
{
const std::string kGoldenDir = std::string(TW_FIXTURES_DIR) + "/checker/reports";

constexpr int kTagA = 1;   // A HREF
constexpr int kTagImg = 3; // IMG SRC

// A task's table as a finished check of a small site leaves it, made by hand
// so that every field is known.
struct CReportTable : CEngineFixture
{
    CReportTable()
    {
        SetTask("http://site/index.html", 3);
        CEngineLock lock(engine->GetLock());
        CLinkStats& stats = engine->Stats();
        CLinkNode* root = Node(0);
        root->SetLinkTypeCounted(kTypeHtml, stats);
        root->SetStateCounted(kStateDownloaded, stats);
        root->SetSize(2048);

        CLinkNode* p1 =
            Add(root, "http://site/p1.html", "p1.html", "<a href=\"p1.html\">One & <b>two</b></a>", kTypeHtml,
                kStateDownloaded, kTagA, 1000, lock);
        CLinkNode* missing = Add(root, "http://site/missing.html", "missing \"quoted\" <x>",
                                 "<a href=\"missing.html\">", kTypeHtml, kStateWaiting, kTagA, -1, lock);
        engine->SetLinkStatus(missing->GetUrlRecord(), 1, kResultRemoteNotFound, "HTTP/1.1 404 Not Found");
        missing->SetBrokenCounted(kResultRemoteNotFound, stats);
        Add(root, "http://site/logo.png", "logo.png", "<img src=\"logo.png\">", kTypeImage, kStateInfoOnly,
            kTagImg, 512, lock);
        Add(root, "http://other/x.html", "http://other/x.html", "<a href=\"http://other/x.html\">",
            kTypeUnknown, kStateIsExternal, kTagA, -1, lock, kScopeExternal);
        CLinkNode* again = Add(root, "http://site/p1.html", "p1.html", "<a href=\"p1.html\">", kTypeUnknown,
                               kStateWaiting, kTagA, -1, lock);
        again->SyncFromFirst(stats);
        Add(root, "javascript:alert(1)", "javascript:alert(1)", "<a href=\"javascript:alert(1)\">",
            kTypeScript, kStateNotSupported, kTagA, -1, lock);
        Add(p1, "http://site/deep.html", "deep.html", "<a href=\"deep.html\">", kTypeHtml, kStateMaxRecursion,
            kTagA, -1, lock);
        Add(p1, "http://user:secret@site/private.html", "<script>alert(\"name\")</script>",
            "<a href=\"http://user:secret@site/private.html\"><script>alert(1)</script>", kTypeHtml,
            kStateDownloaded, kTagA, 300, lock);
    }

    // A child as the page link extraction leaves it, then joined to its URL
    // record and given its final state.
    CLinkNode* Add(CLinkNode* parent, const std::string& url, const std::string& name, const std::string& tag,
                   int linkType, int state, int tagType, int64_t size, CEngineLock& lock,
                   int scope = kScopeInternal)
    {
        CLinkNodePtr made = engine->NewNode();
        made->m_url = url;
        made->SetName(name);
        made->m_sourceText = url.substr(url.rfind('/') + 1);
        made->SetTagText(tag);
        made->m_tagType = tagType;
        made->m_linkType = linkType;
        made->m_depth = parent->m_depth + 1;
        made->SetScope(scope);
        made->SetState(kStateWaiting);
        made->SetSize(size);
        CLinkNode* node = engine->AppendNode(std::move(made));
        parent->AddChild(node, engine->Stats());
        engine->PrepareLink(node, lock);
        if (node->IsFirstOccurrence())
            node->SetStateCounted(state, engine->Stats());
        return node;
    }

    std::string Report(const CReportOptions& options) const
    {
        CRefPtr<CTransferLog> log = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
        engine->WriteReport(*log.Get(), options);
        std::string text;
        log->GetText(text);
        return text;
    }
};

std::string MaskDates(const std::string& report)
{
    static const std::regex kDate("generated on [0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(report, kDate, "generated on DATE");
}

void ExpectGolden(const std::string& name, const std::string& actual)
{
    ExpectGoldenFile(kGoldenDir + "/" + name, actual);
}

// ---- Golden reports -------------------------------------------------------------

TEST(ReportWriter, TextListWithStatisticsMatchesItsGoldenFile)
{
    CReportTable f;
    f.ExpectStatsEqualRecount();
    CReportOptions options;
    options.m_format = 0;
    options.m_statistics = true;
    options.m_groupKind = 1;
    ExpectGolden("list_with_statistics.txt", MaskDates(f.Report(options)));
}

TEST(ReportWriter, HtmlTreeMatchesItsGoldenFileAndParsesCleanly)
{
    CReportTable f;
    CReportOptions options;
    options.m_format = 3;
    options.m_template = "%order%. %link% [%disp%] %tag% %src% %type% (%status%) parent=%parent% d=%depth% "
                         "r=%rep% %size% %timedate% refs=%refs% %sizebytes% %pagesize% %pagesizebytes%\r\n";
    const std::string report = MaskDates(f.Report(options));
    ExpectGolden("tree.html", report);

    CTempFolder folder;
    WriteWhole(folder / "tree.html", report);
    EXPECT_TRUE(IsCleanHtml(folder / "tree.html"));
}

// ---- What an HTML report may not carry ---------------------------------------------

TEST(ReportWriter, HtmlReportsEscapeCrawledTextAndHidePasswords)
{
    CReportTable f;
    CTempFolder folder;
    for (const int format : {1, 3})
    {
        SCOPED_TRACE(format);
        CReportOptions options;
        options.m_format = format;
        options.m_statistics = true;
        options.m_template = "%link% %disp% %tag% %src% %status% %parent%";
        const std::string report = f.Report(options);
        EXPECT_EQ(report.find("<script"), std::string::npos);
        EXPECT_EQ(report.find("<b>two"), std::string::npos);
        EXPECT_EQ(report.find("<x>"), std::string::npos);
        EXPECT_NE(report.find("&lt;script&gt;alert(&quot;name&quot;)&lt;/script&gt;"), std::string::npos);
        EXPECT_NE(report.find("One &amp; &lt;b&gt;two&lt;/b&gt;"), std::string::npos);
        EXPECT_EQ(report.find("secret"), std::string::npos);
        EXPECT_NE(report.find("http://user:****@site/private.html"), std::string::npos);
        // An anchor leaves the password out: a browser would send "****".
        EXPECT_NE(report.find("href=\"http://user@site/private.html\""), std::string::npos);
        EXPECT_EQ(report.find("href=\"http://user:"), std::string::npos);
        // A script address leads nowhere.
        EXPECT_EQ(report.find("href=\"javascript:"), std::string::npos);
        EXPECT_NE(report.find("href=\"#\""), std::string::npos);
        WriteWhole(folder / "report.html", report);
        EXPECT_TRUE(IsCleanHtml(folder / "report.html"));
    }
    CReportOptions text;
    text.m_template = "%link% %tag% %parent%";
    EXPECT_EQ(f.Report(text).find("secret"), std::string::npos);
}

// ---- Placeholders and lines ---------------------------------------------------------

TEST(ReportWriter, PlaceholdersMatchTheFirstRowTheyBegin)
{
    CReportTable f;
    const CLinkNode& logo = *f.engine->GetNodeById(103);
    const CLinkNode& root = *f.engine->GetNodeById(100);
    std::vector<CLinkNode*> none;
    CReportSource source;
    source.m_links = &none;
    CRefPtr<CTransferLog> log = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
    CReportOptions options;
    const CReportWriter writer(source, *log.Get(), options);

    struct Case
    {
        const CLinkNode* node;
        const char* placeholder;
        const char* text;
    };
    const Case cases[] = {
        {&logo, "disp", "logo.png"},
        {&logo, "DiSp", "logo.png"},
        {&logo, "", "logo.png"}, // an empty name begins the first row
        {&logo, "d", "logo.png"},
        {&logo, "de", "1"},       // depth
        {&logo, "s", "logo.png"}, // src comes before size and status
        {&logo, "st", "Info only"},
        {&logo, "size", "512 Bytes"}, // not sizebytes
        {&logo, "sizeb", "512"},
        {&logo, "page", "512 Bytes"}, // pagesize
        {&logo, "pagesizeb", "512"},
        {&logo, "t", "<img src=\"logo.png\">"}, // tag
        {&logo, "ty", "IMG SRC"},
        {&logo, "ti", "?"},
        {&logo, "o", "4"},
        {&logo, "r", "1"}, // rep before refs
        {&logo, "ref", "1"},
        {&logo, "link", "http://site/logo.png"},
        {&logo, "par", "http://site/index.html"},
        {&root, "parent", "N/A"},
        {&logo, "nosuch", "nosuch"},
        {&logo, "sizebytesx", "sizebytesx"},
    };
    for (const Case& c : cases)
    {
        std::string out = "<";
        writer.FormatPlaceholder(*c.node, out, c.placeholder);
        EXPECT_EQ(out, std::string("<") + c.text) << '"' << c.placeholder << '"';
    }

    const struct
    {
        const char* recordTemplate;
        const char* line;
    } lines[] = {
        {"x %disp% y", "x logo.png y\r\n"},
        {"a %dis", "a logo.png\r\n"}, // unclosed: the rest is the name
        {"a%%b", "alogo.pngb\r\n"},
        {"%nope% and %size%", "nope and 512 Bytes\r\n"},
        {"", ""},
    };
    for (const auto& l : lines)
        EXPECT_EQ(writer.FormatLinkLine(logo, l.recordTemplate), l.line) << l.recordTemplate;
}

TEST(ReportWriter, GroupKindsOutsideTheTableReportAllLinks)
{
    CReportTable f;
    CReportOptions nine;
    nine.m_groupKind = 9;
    CReportOptions zero;
    const std::string report = MaskDates(f.Report(nine));
    EXPECT_EQ(report, MaskDates(f.Report(zero)));
    EXPECT_NE(report.find("Link group: All links (9 in all, 8 unique)"), std::string::npos) << report;

    // Hiding repeats leaves the second p1.html out of a list.
    CReportOptions hidden;
    hidden.m_selection.m_hideRepeats = 1;
    hidden.m_template = "%order%";
    const std::string list = f.Report(hidden);
    EXPECT_NE(list.find("\r\n2\r\n"), std::string::npos);
    EXPECT_EQ(list.find("\r\n6\r\n"), std::string::npos);
    EXPECT_NE(f.Report(zero).find("Link 6: http://site/p1.html"), std::string::npos);
}

// A group's header counts the links the group lists (every occurrence, then
// unique links), and a Downloaded group that only the contains-broken flag
// brings in is named for what it holds.
TEST(ReportWriter, GroupHeadersCountWhatTheyList)
{
    CReportTable f;
    constexpr int kBroken = 1 << kStateBroken;
    constexpr int kDownloaded = 1 << kStateDownloaded;
    const struct
    {
        int kind;
        int stateMask;
        int containsBroken;
        std::vector<std::string> headers; // every group header, in order
    } cases[] = {
        {0, -1, 1, {"All links (9 in all, 8 unique)"}},
        // Without groups the header names the choices that narrow the list.
        {0, kBroken, 1, {"Broken, pages containing broken links (2 in all, 2 unique)"}},
        {0, kBroken, 0, {"Broken (1 in all, 1 unique)"}},
        {0, kBroken | kDownloaded, 0, {"Downloaded, Broken (5 in all, 4 unique)"}},
        {0, 0, 1, {"Pages containing broken links (1 in all, 1 unique)"}},
        {0, 0, 0, {"All links (9 in all, 8 unique)"}},
        {1, kBroken, 1, {"Pages containing broken links (1 in all, 1 unique)", "Broken (1 in all, 1 unique)"}},
        {1, kBroken, 0, {"Broken (1 in all, 1 unique)"}},
        {1, kBroken | kDownloaded, 1, {"Downloaded (4 in all, 3 unique)", "Broken (1 in all, 1 unique)"}},
    };
    for (const auto& c : cases)
    {
        CReportOptions options;
        options.m_groupKind = c.kind;
        options.m_selection.m_stateMask = c.stateMask;
        options.m_selection.m_containsBroken = c.containsBroken;
        const std::string report = f.Report(options);
        std::vector<std::string> headers;
        for (size_t at = report.find("Link group: "); at != std::string::npos;
             at = report.find("Link group: ", at + 1))
            headers.push_back(report.substr(at + 12, report.find("\r\n", at) - at - 12));
        EXPECT_EQ(headers, c.headers) << report;
    }

    // The other choices name the list too, after the states.
    CReportOptions http;
    http.m_selection.m_stateMask = kBroken;
    http.m_selection.m_containsBroken = 0;
    http.m_selection.m_protocolMask = 1 << kProtocolHttp;
    EXPECT_NE(f.Report(http).find("Link group: Broken; HTTP ("), std::string::npos) << f.Report(http);
}

// Grouped by tag type, a URL is unique once in each tag it was found in, as
// the statistics count it: logo.png, an image first, is linked by <a href>
// too. Hiding repeats lists that link in the A HREF group.
TEST(ReportWriter, TagGroupsCountAUrlOnceInEachTag)
{
    CReportTable f;
    {
        CEngineLock lock(f.engine->GetLock());
        CLinkNode* p1 = const_cast<CLinkNode*>(f.Find("http://site/p1.html"));
        CLinkNode* logo = f.Add(p1, "http://site/logo.png", "logo", "<a href=\"../logo.png\">", kTypeUnknown,
                                kStateWaiting, kTagA, -1, lock);
        logo->SyncFromFirst(f.engine->Stats());
    }
    f.ExpectStatsEqualRecount();
    const CLinkStats stats = f.engine->GetStats();
    EXPECT_EQ(stats.m_tagTypes[CLinkStats::kUnique][kTagA], 7);
    EXPECT_EQ(stats.m_tagTypes[CLinkStats::kUnique][kTagImg], 1);

    CReportOptions options;
    options.m_groupKind = 5;
    options.m_template = "%link%";
    const std::string report = f.Report(options);
    for (int tag : {kTagA, kTagImg})
    {
        const std::string header = Format("Link group: %s (%d in all, %d unique)", GetLinkKindName(tag),
                                          stats.m_tagTypes[CLinkStats::kAll][tag],
                                          stats.m_tagTypes[CLinkStats::kUnique][tag]);
        EXPECT_NE(report.find(header), std::string::npos) << header << "\n" << report;
    }
    options.m_selection.m_hideRepeats = 1;
    options.m_selection.m_tagMask = 1 << kTagA;
    const std::string hidden = f.Report(options);
    EXPECT_NE(hidden.find("http://site/logo.png"), std::string::npos) << hidden;
    EXPECT_EQ(hidden.find("http://site/p1.html"), hidden.rfind("http://site/p1.html")) << hidden;
}

// A list of sub links counts the links it lists below each page, and lists
// them group by group when asked to group.
TEST(ReportWriter, SubLinkListsCountWhatTheyHoldAndHonourTheGrouping)
{
    CReportTable f;
    const struct
    {
        int kind;
        const char* rootBlock; // from the root's line to the blank line after its links
    } cases[] = {
        {0, "http://site/index.html\r\n(sublinks: 3)\r\n  http://site/p1.html\r\n  http://site/missing.html\r\n"
            "  http://site/p1.html\r\n\r\n"},
        {1, "http://site/index.html\r\n(sublinks: 3)\r\n  Downloaded (2)\r\n  http://site/p1.html\r\n"
            "  http://site/p1.html\r\n  Broken (1)\r\n  http://site/missing.html\r\n\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        CReportOptions options;
        options.m_format = 2;
        options.m_groupKind = c.kind;
        options.m_template = "%link%";
        options.m_selection.m_stateMask = (1 << kStateBroken) | (1 << kStateDownloaded);
        options.m_selection.m_containsBroken = 0;
        const std::string report = f.Report(options);
        EXPECT_NE(report.find("\r\n" + std::string(c.rootBlock)), std::string::npos) << report;
        // p1.html has two links, one of them listed.
        EXPECT_NE(report.find("http://site/p1.html\r\n(sublinks: 1)\r\n"), std::string::npos) << report;
    }
}

// The headers of an HTML report stand each on its own line: the summary is
// a paragraph of its own after the starting link's heading.
TEST(ReportWriter, HtmlSummaryFollowsTheHeadingOnItsOwnLine)
{
    CReportTable f;
    CReportOptions options;
    options.m_format = 1;
    const std::string report = f.Report(options);
    const size_t heading = report.find("<h2>Starting link:");
    ASSERT_NE(heading, std::string::npos) << report;
    const size_t headingEnd = report.find("</h2>", heading);
    const size_t summary = report.find("Check finished:");
    ASSERT_NE(summary, std::string::npos);
    EXPECT_LT(headingEnd, summary);
    EXPECT_NE(report.substr(headingEnd, summary - headingEnd).find("<div>"), std::string::npos) << report;
    EXPECT_NE(report.find("</span><br></div>", summary), std::string::npos) << report;
}

// ---- The report job ------------------------------------------------------------------

TEST(ReportWriter, ReportJobRunsOnTheEngineThread)
{
    CReportTable f;
    CReportOptions options;
    options.m_format = 2;
    EXPECT_FALSE(f.engine->StartReportJob(nullptr, options));
    CRefPtr<CTransferLog> log = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
    const int before = ProgressCalls();
    ASSERT_TRUE(f.engine->StartReportJob(log.Get(), options));
    ASSERT_TRUE(WaitForProgressCalls(before + 2, 20s));
    f.engine->Stop();
    EXPECT_FALSE(f.engine->IsReportJob());
    std::string text;
    log->GetText(text);
    EXPECT_EQ(MaskDates(text), MaskDates(f.Report(options)));
    EXPECT_NE(text.find("Orphan files: available only for local HTML files"), std::string::npos);
    // The table is as it was: a report changes no link.
    f.ExpectStatsEqualRecount();
    EXPECT_EQ(f.transport.JobCount(), 0);
}

namespace
{
// Writes the report of links and expects the progress it tells to go ever
// further, always out of one total, up to that total, and to follow the
// work: each share it tells is near the share of the report's text written
// by then (the passes over the table that write nothing are work too, a
// fifth of it at most here), so that it never stands at half and then jumps
// to the end.
void ExpectProgressFollowsTheText(const std::vector<CLinkNode*>& links, const CLinkStats& stats,
                                  const CReportOptions& options)
{
    CRefPtr<CTransferLog> log = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
    const auto written = [&log] {
        size_t bytes = 0;
        log->GetStats(nullptr, &bytes, nullptr, nullptr);
        return bytes;
    };
    struct Told
    {
        int64_t m_done;
        int64_t m_total;
        size_t m_bytes;
    };
    std::vector<Told> told;
    CReportSource source;
    source.m_links = &links;
    source.m_stats = &stats;
    source.m_stopRequested = [] { return false; };
    source.m_progress = [&](int64_t done, int64_t all) { told.push_back({done, all, written()}); };
    ASSERT_TRUE(CReportWriter(source, *log.Get(), options).Write());
    ASSERT_GT(told.size(), 3u);
    const double all = static_cast<double>(written());
    for (size_t i = 0; i < told.size(); ++i)
    {
        EXPECT_EQ(told[i].m_total, told.front().m_total);
        if (i > 0)
        {
            EXPECT_GT(told[i].m_done, told[i - 1].m_done);
        }
        EXPECT_NEAR(static_cast<double>(told[i].m_done) / static_cast<double>(told[i].m_total),
                    static_cast<double>(told[i].m_bytes) / all, 0.25)
            << "told " << told[i].m_done << " of " << told[i].m_total << " with " << told[i].m_bytes << " of " << all
            << " bytes written";
    }
    EXPECT_EQ(told.back().m_done, told.back().m_total);
}
} // namespace

// A long list tells how far it is as it goes, the groups that list nothing
// (here the broken, chosen but empty) passed over quickly.
TEST(ReportWriter, ALongListTellsItsProgressUpToTheEnd)
{
    CReportTable f;
    const CLinkStats stats = f.engine->GetStats();
    const std::vector<CLinkNode*> links(5000, f.Node(0));
    CReportOptions options;
    options.m_groupKind = 1; // one pass for each of the two states chosen
    options.m_selection.m_stateMask = (1 << kStateBroken) | (1 << kStateDownloaded);
    options.m_selection.m_containsBroken = 0;
    ExpectProgressFollowsTheText(links, stats, options);
}

// A tree report's work is in its pages and the links it lists below them,
// which come early in the table, before the many links that only pass by:
// its progress reaches its end with them, not at half of it.
TEST(ReportWriter, ATreeReportsProgressFollowsThePagesItWrites)
{
    CReportTable f;
    const CLinkStats stats = f.engine->GetStats();
    // A thousand pages with their links, then many links that only pass by.
    ASSERT_GT(f.Node(0)->GetChildren().size(), 2u);
    std::vector<CLinkNode*> links(1000, f.Node(0));
    ASSERT_EQ(f.Node(3)->m_url, "http://site/logo.png");
    links.resize(21000, f.Node(3));
    CReportOptions options;
    options.m_format = 2;
    ExpectProgressFollowsTheText(links, stats, options);
}

TEST(ReportWriter, OrphanSectionListsTheFilesOfALocalSite)
{
    CEngineFixture f(true, &ParseEnginePage);
    CTempFolder folder;
    ::mkdir((folder / "sub").c_str(), 0700);
    WriteWhole(folder / "index.html", "<html><a href=\"a.html\">a</a></html>");
    WriteWhole(folder / "a.html", "<html></html>");
    WriteWhole(folder / "b.txt", "12345");
    WriteWhole(folder / "sub/c & d.html", "123");
    f.SetTask(folder / "index.html", 5);

    CReportOptions options;
    options.m_format = 2;
    CRefPtr<CTransferLog> pending = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
    f.engine->WriteReport(*pending.Get(), options);
    std::string text;
    pending->GetText(text);
    EXPECT_NE(text.find("Orphan files: test is not complete, unchecked internal files: 1\r\n"),
              std::string::npos);

    f.RunToEnd();
    for (const int format : {2, 3})
    {
        options.m_format = format;
        CRefPtr<CTransferLog> log = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
        f.engine->WriteReport(*log.Get(), options);
        log->GetText(text);
        if (format == 2)
        {
            EXPECT_NE(text.find("Orphan (unreferenced) files relative to the starting link: " +
                                folder.Path() + " quantity: 2, size: 8 Bytes\r\n" + (folder / "b.txt") +
                                "\r\n" + (folder / "sub/c & d.html") + "\r\n"),
                      std::string::npos)
                << text;
        }
        else
        {
            EXPECT_NE(text.find("<a class=\"xorphan\" href=\"" + folder.Path() +
                                "/sub/c%20&amp;%20d.html\" "
                                "target=\"_blank\">" +
                                folder.Path() + "/sub/c &amp; d.html</a><br>\r\n"),
                      std::string::npos)
                << text;
        }
    }
}
} // namespace
