#include "checker/LinkExtractor.h"
#include "checker/LinkNames.h"
#include "checker/LinkNode.h"
#include "checker/LinkStats.h"
#include "checker/PageParser.h"
#include "checker/TaskSettings.h"
#include "checker/UrlRecord.h"
#include "checker/UrlRecordIndex.h"

#include "foundation/properties/PropertySet.h"

#include "transfer/base/TransferLimits.h"
#include "transfer/client/PageBody.h"

#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace
{

const std::string kPages = std::string(TW_FIXTURES_DIR) + "/checker/pages";

// The engine as page parsing sees it: a link table, URL records keyed by
// URL, statistics and a stop flag. It notes whether the stop flag was read
// while the engine lock was released, which is when the parse runs.
class CFakeEngine : public IPageParseHost, public IStopSource
{
public:
    CFakeEngine() : m_lock(m_section)
    {
        m_task.GetFilter().m_protocolMask = (1 << 1) | (1 << 3);
        m_task.SetInt(TASK_RECURSION, 3);
    }
    ~CFakeEngine() override = default;

    const IStopSource& GetStopSource() const override { return *this; }
    CLinkStats& GetStats() override { return m_stats; }
    const CTaskSettings& GetTask() const override { return m_task; }
    const IPropertySet& GetSettings() const override { return m_settings; }
    CLinkNodePool& GetNodePool() override { return m_pool; }
    CLinkNode* AppendNode(CLinkNodePtr node) override
    {
        CLinkNode* raw = node.get();
        m_table.push_back(std::move(node));
        raw->m_linkId = static_cast<int>(m_table.size()) + 99;
        raw->CountInStats(m_stats);
        return raw;
    }
    void PrepareLink(CLinkNode& node, CEngineLock& lock) override
    {
        EXPECT_TRUE(lock.owns_lock());
        node.AttachToUrlRecord(Record(node.m_url.str()), m_stats);
    }
    void UpdateLocalSize(CUrlRecord& record, int64_t size) override { record.m_localSize = size; }
    bool IsStopRequested() const override
    {
        if (!m_lock.owns_lock())
            m_readUnlocked = true;
        return m_stop;
    }

    CUrlRecord* Record(const std::string& url) { return m_records.FindOrAdd(url); }

    // A downloaded first occurrence whose content is in localPath; remote
    // when url is not empty.
    CLinkNode& AddPage(const std::string& url, const std::string& localPath, int kind)
    {
        CLinkNodePtr owned = m_pool.Make();
        CLinkNode& node = *owned;
        node.m_url = url.empty() ? localPath : url;
        node.m_linkType = kind;
        node.m_state = kStateDownloaded;
        node.m_scope = kScopeInternal;
        AppendNode(std::move(owned));
        CUrlRecord* record = Record(node.m_url.str());
        record->m_url = url;
        record->m_localPath = localPath;
        record->m_contentKind = kind;
        record->m_status.SetState(CUrlStatus::kDone, 0);
        node.AttachToUrlRecord(record, m_stats);
        return node;
    }

    bool Parse(CLinkNode& node) { return CPageParser(*this).ParsePage(node, m_lock); }

    // The state and link type counters of both groups against a recount.
    void ExpectCountsMatchTable() const
    {
        CLinkStats expected;
        for (const auto& node : m_table)
            for (int g = 0; g < (node->IsFirstOccurrence() ? 2 : 1); ++g)
            {
                ++expected.m_states[g][node->m_state];
                ++expected.m_linkTypes[g][node->m_linkType];
            }
        for (int g = 0; g < CLinkStats::kGroupCount; ++g)
            for (int i = 0; i < kLinkStateCount; ++i)
                EXPECT_EQ(expected.m_states[g][i], m_stats.m_states[g][i]) << "group " << g << " state " << i;
        for (int g = 0; g < CLinkStats::kGroupCount; ++g)
            for (int i = 0; i < kLinkTypeCount; ++i)
                EXPECT_EQ(expected.m_linkTypes[g][i], m_stats.m_linkTypes[g][i]) << "group " << g << " type " << i;
    }

    std::vector<std::pair<std::string, int>> ChildUrlsAndStates(const CLinkNode& page) const
    {
        std::vector<std::pair<std::string, int>> result;
        for (const CLinkNode* child : page.GetChildren())
            result.emplace_back(child->m_url, child->m_state);
        return result;
    }

    CCriticalSection m_section;
    CEngineLock m_lock;
    CLinkStats m_stats;
    CTaskSettings m_task;
    CPropertySet m_settings;
    // Before the table: the pool outlives its nodes.
    CLinkNodePool m_pool;
    std::vector<CLinkNodePtr> m_table;
    CUrlRecordIndex m_records;
    bool m_stop = false;
    mutable bool m_readUnlocked = false;
};

TEST(PageParserTest, HtmlPageGivesItsLinksAsChildrenInDocumentOrder)
{
    CFakeEngine engine;
    CLinkNode& page = engine.AddPage("http://h.test/dir/page.html", kPages + "/page.html", kTypeHtml);

    ASSERT_TRUE(engine.Parse(page));

    const std::vector<std::pair<std::string, int>> expected = {
        {"http://h.test/dir/style.css", kStateWaiting},
        {"http://h.test/dir/bg.gif", kStateWaiting},
        {"http://h.test/dir/a.html", kStateWaiting},
        // The fragment names the page again: a repetition that takes the
        // first occurrence's state.
        {"http://h.test/dir/page.html", kStateDownloaded},
        {"http://h.test/dir/img/logo.png", kStateWaiting},
        {"http://other.test/", kStateIsExternal},
        {"http://h.test/search", kStateDownloaded},
    };
    EXPECT_EQ(expected, engine.ChildUrlsAndStates(page));
    ASSERT_EQ(expected.size() + 1, engine.m_table.size());
    for (size_t i = 0; i < engine.m_table.size(); ++i)
        EXPECT_EQ(static_cast<int>(i) + 100, engine.m_table[i]->m_linkId);
    EXPECT_EQ(2, page.GetChildren()[3]->m_repetition);
    EXPECT_EQ(kTypeForm, page.GetChildren()[6]->m_linkType);

    CUrlRecord& record = *page.GetUrlRecord();
    EXPECT_EQ(page.m_linkId, record.m_parsedNodeId);
    EXPECT_NE(0u, record.m_parseStamp);
    EXPECT_GT(record.m_localSize, 0);
    EXPECT_TRUE(record.GetLocalTime().IsValid());
    EXPECT_TRUE(engine.m_lock.owns_lock());
    EXPECT_TRUE(engine.m_readUnlocked) << "the parse ran with the engine lock held";
    engine.ExpectCountsMatchTable();

    // A page is parsed once.
    EXPECT_FALSE(engine.Parse(page));
    EXPECT_EQ(expected.size(), page.GetChildren().size());
}

// The parse stage's way: the read runs without the engine lock and leaves
// the table, the node and its record as they were; only the merge, under
// the lock, puts what it found in place.
TEST(PageParserTest, ReadChangesNothingOfTheEngineUntilTheMerge)
{
    CFakeEngine engine;
    CLinkNode& page = engine.AddPage("http://h.test/dir/page.html", kPages + "/page.html", kTypeHtml);
    CPageParser parser(engine);

    std::unique_ptr<CPageRead> read = parser.Prepare(page);
    ASSERT_NE(read, nullptr);
    engine.m_lock.unlock();
    CPageParser::Read(*read);
    EXPECT_EQ(1u, engine.m_table.size());
    EXPECT_TRUE(page.GetChildren().empty());
    EXPECT_EQ(-1, page.GetUrlRecord()->m_localSize);
    EXPECT_EQ(0, page.GetUrlRecord()->m_parsedNodeId);
    EXPECT_TRUE(engine.m_readUnlocked);

    engine.m_lock.lock();
    ASSERT_TRUE(parser.Merge(*read, engine.m_lock));
    EXPECT_EQ(7u, page.GetChildren().size());
    EXPECT_GT(page.GetUrlRecord()->m_localSize, 0);
    EXPECT_EQ(page.m_linkId, page.GetUrlRecord()->m_parsedNodeId);
    engine.ExpectCountsMatchTable();
    // Parsed once: a second parse is not even made.
    EXPECT_EQ(parser.Prepare(page), nullptr);
}

// A page the transfer reached through a redirect on its site ("/moved.html"
// answered from "/dir/page.html"): its links are relative to where the
// content came from, and they name it as their referrer.
TEST(PageParserTest, RedirectedPageResolvesItsLinksAgainstWhereItsContentCameFrom)
{
    CFakeEngine engine;
    CLinkNode& page = engine.AddPage("http://h.test/moved.html", kPages + "/page.html", kTypeHtml);
    page.GetUrlRecord()->SetContentUrl("http://h.test/dir/page.html");

    ASSERT_TRUE(engine.Parse(page));

    const std::vector<std::pair<std::string, int>> children = engine.ChildUrlsAndStates(page);
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ("http://h.test/dir/a.html", children[2].first);
    EXPECT_EQ("http://h.test/dir/page.html", page.GetChildren()[2]->GetReferrer());
}

TEST(PageParserTest, FtpListingGivesOneChildPerEntry)
{
    CFakeEngine engine;
    CLinkNode& listing = engine.AddPage("ftp://f.test/pub/", kPages + "/listing.txt", kTypeFtpList);

    ASSERT_TRUE(engine.Parse(listing));

    ASSERT_EQ(3u, listing.GetChildren().size());
    const struct
    {
        const char* url;
        int type;
    } expected[] = {
        {"ftp://f.test/pub/docs", kTypeFtpList},
        {"ftp://f.test/pub/readme.txt", kTypeText},
        {"ftp://f.test/pub/latest", kTypeFtpLink},
    };
    for (size_t i = 0; i < 3; ++i)
    {
        const CLinkNode& child = *listing.GetChildren()[i];
        EXPECT_EQ(expected[i].url, child.m_url);
        EXPECT_EQ(expected[i].type, child.m_linkType);
        EXPECT_EQ(kStateWaiting, child.m_state);
        EXPECT_EQ(1, child.m_depth);
    }
    EXPECT_EQ(1234, listing.GetChildren()[1]->m_size);
    engine.ExpectCountsMatchTable();
}

// One page or listing never gives more than kMaxLinksPerPage links: the
// first ones are taken, the rest left, and the page's state says so (in the
// link list and the report). A page of exactly that many is whole. One link
// past the cap is enough to show it; each case is a test of its own, as
// each parses a hundred thousand links.
struct LinkCapCase
{
    const char* name;
    int kind;
    const char* line; // one link, "%d" for its number
    int count;
    bool cut;
};

const LinkCapCase kLinkCapCases[] = {
    {"page.html", kTypeHtml, "<a href=\"p%d.html\">x</a>\n", kMaxLinksPerPage + 1, true},
    // The usual "ls -l" form, the listing parser's first guess.
    {"listing.txt", kTypeFtpList, "-rw-r--r--    1 0   0   1234 Jan 02 03:04 f%d.bin\r\n", kMaxLinksPerPage + 1,
     true},
    {"whole.html", kTypeHtml, "<a href=\"p%d.html\">x</a>\n", kMaxLinksPerPage, false},
};

void PrintTo(const LinkCapCase& c, std::ostream* out)
{
    *out << c.name << ", " << c.count << " links";
}

class LinkCap : public testing::TestWithParam<LinkCapCase>
{
};

TEST_P(LinkCap, LinksPastTheCapAreNotTaken)
{
    const LinkCapCase& c = GetParam();
    CTempFolder folder;
    std::string content;
    char line[128];
    for (int i = 0; i < c.count; ++i)
    {
        std::snprintf(line, sizeof line, c.line, i);
        content += line;
    }
    const std::string path = folder / c.name;
    WriteWhole(path, content);
    CFakeEngine engine;
    CLinkNode& page = engine.AddPage(std::string("http://h.test/") + c.name, path, c.kind);

    ASSERT_TRUE(engine.Parse(page));

    ASSERT_EQ(page.GetChildren().size(), static_cast<size_t>(kMaxLinksPerPage));
    EXPECT_NE(page.GetChildren().back()->m_url.find(std::to_string(kMaxLinksPerPage - 1)), std::string::npos)
        << page.GetChildren().back()->m_url;
    EXPECT_EQ(page.GetStateText(), c.cut ? "Downloaded, more links not checked" : "Downloaded");
}

INSTANTIATE_TEST_SUITE_P(PageParserTest, LinkCap, testing::ValuesIn(kLinkCapCases),
                         [](const testing::TestParamInfo<LinkCapCase>& info)
                         {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

// A page is read up to kMaxParsedPageSize bytes: a link past that is not
// taken, and the page says so.
TEST(PageParserTest, PagePastTheSizeCapIsReadToTheCap)
{
    CTempFolder folder;
    const std::string path = folder / "big.html";
    std::string content = "<a href=\"first.html\">x</a>";
    content.append(static_cast<size_t>(kMaxParsedPageSize), ' ');
    content += "<a href=\"last.html\">x</a>";
    WriteWhole(path, content);
    CFakeEngine engine;
    CLinkNode& page = engine.AddPage("http://h.test/big.html", path, kTypeHtml);

    ASSERT_TRUE(engine.Parse(page));

    ASSERT_EQ(page.GetChildren().size(), 1u);
    EXPECT_EQ(page.GetChildren()[0]->m_url, "http://h.test/first.html");
    EXPECT_EQ(page.GetStateText(), "Downloaded, more links not checked");
}

// A page's tree is built from its first kMaxParsedTokens tokens: a link
// past them is not taken, and the page says so.
TEST(PageParserTest, PagePastTheTokenCapIsParsedToTheCap)
{
    CTempFolder folder;
    for (const int64_t tokens : {kMaxParsedTokens - 4, kMaxParsedTokens})
    {
        // The first link gives three tokens, the last link as many.
        std::string content = "<a href=\"first.html\">x</a>";
        for (int64_t i = 0; i < tokens - 3; ++i)
            content += "<br>";
        content += "<a href=\"last.html\">x</a>";
        const std::string path = folder / "tokens.html";
        WriteWhole(path, content);
        CFakeEngine engine;
        CLinkNode& page = engine.AddPage("http://h.test/tokens.html", path, kTypeHtml);

        ASSERT_TRUE(engine.Parse(page));

        const bool whole = tokens + 3 < kMaxParsedTokens;
        ASSERT_EQ(page.GetChildren().size(), whole ? 2u : 1u) << tokens;
        EXPECT_EQ(page.GetChildren()[0]->m_url, "http://h.test/first.html");
        EXPECT_EQ(page.GetStateText(), whole ? "Downloaded" : "Downloaded, more links not checked") << tokens;
    }
}

TEST(PageParserTest, LocalFolderGivesItsEntries)
{
    CFakeEngine engine;
    const std::string folder = kPages + "/folder";
    CLinkNode& root = engine.AddPage("", folder, kTypeLocalFolder);

    ASSERT_TRUE(engine.Parse(root));

    ASSERT_EQ(2u, root.GetChildren().size());
    EXPECT_EQ(folder + "/a.txt", root.GetChildren()[0]->m_url);
    EXPECT_EQ(kTypeText, root.GetChildren()[0]->m_linkType);
    EXPECT_EQ(folder + "/sub", root.GetChildren()[1]->m_url);
    EXPECT_EQ(kTypeLocalFolder, root.GetChildren()[1]->m_linkType);
    EXPECT_EQ(kScopeInternal, root.GetChildren()[1]->m_scope);
    EXPECT_TRUE(engine.m_readUnlocked);
    engine.ExpectCountsMatchTable();
}

TEST(PageParserTest, LocalTextHoldingHtmlIsParsedAsAPage)
{
    CFakeEngine engine;
    const std::string path = kPages + "/sniffed.txt";
    CLinkNode& text = engine.AddPage("", path, kTypeText);

    ASSERT_TRUE(engine.Parse(text));

    EXPECT_EQ(kTypeHtml, text.m_linkType);
    EXPECT_EQ(kTypeHtml, text.GetUrlRecord()->m_contentKind);
    ASSERT_EQ(1u, text.GetChildren().size());
    // A local page's reference names a file: its escapes are decoded.
    EXPECT_EQ(kPages + "/b c.html", text.GetChildren()[0]->m_url);
    engine.ExpectCountsMatchTable();
}

TEST(PageParserTest, NulBytesDoNotEndThePage)
{
    CTempFolder folder;
    const std::string path = folder / "nul.html";
    const std::string bytes = "<p>" + std::string(2, '\0') + "</p><a href=\"after.html\">x</a>";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    CFakeEngine engine;
    CLinkNode& page = engine.AddPage("http://h.test/nul.html", path, kTypeHtml);

    ASSERT_TRUE(engine.Parse(page));

    ASSERT_EQ(1u, page.GetChildren().size());
    EXPECT_EQ("http://h.test/after.html", page.GetChildren()[0]->m_url);
}

// What a view's copy of a link shows as its tag is the tag as written in the
// page, however the node keeps it (around the link as written, or whole when
// the tag does not hold it verbatim), and it does not come from the cached
// page: with the file gone the copies show the same.
TEST(PageParserTest, CopiesShowEachTagAsWrittenAfterTheCachedPageIsGone)
{
    CTempFolder folder;
    const std::vector<std::string> tags = {"<a href=\"a.html\">", "<A HREF = \" b.html \" title=\"b.html\">",
                                           "<a href=\"c&amp;d.html\">", "<img src=\"e.png\" alt=\"\">"};
    std::string markup = "<html><body>\n";
    for (const std::string& tag : tags)
        markup += tag + "x</a>\n";
    const std::string path = folder / "page.html";
    WriteWhole(path, markup + "</body></html>\n");

    CFakeEngine engine;
    CLinkNode& page = engine.AddPage("http://h.test/page.html", path, kTypeHtml);
    ASSERT_TRUE(engine.Parse(page));
    ASSERT_EQ(std::remove(path.c_str()), 0);

    std::vector<std::string> shown;
    for (CLinkNode* child : page.GetChildren())
    {
        CLinkInfo copy;
        child->TouchStamps(0);
        child->CopyInfoIfChanged(copy);
        shown.push_back(copy.m_tagText.str());
    }
    EXPECT_EQ(shown, tags);
}

// A style sheet is read for its CSS references, by its content type when
// the server sent one, else by its ".css" name: they resolve against the
// sheet, carry their CSS text as tag text and where it ends as position.
TEST(PageParserTest, StyleSheetGivesItsCssReferencesResolvedAgainstItself)
{
    CTempFolder folder;
    const std::string css = "@import 'parts/print.css';\nbody {\n  background: url(../img/bg.png);\n}\n"
                            "/* url(no.png) */ a::after { content: 'url(no.png)' }\n";
    const std::string sheet = folder / "site.css";
    WriteWhole(sheet, css);
    const std::string named = folder / "sheet.php";
    WriteWhole(named, css);
    // Markup that a style sheet would not read and a page would.
    const std::string page = folder / "page.css";
    WriteWhole(page, "<a href=\"x.html\">x</a> b { c: url(d.png) }");

    const struct
    {
        std::string url;
        std::string path;
        std::string contentType;
        std::vector<std::string> children;
    } cases[] = {
        {"http://h.test/css/sheet.php", named, "text/css; charset=utf-8",
         {"http://h.test/css/parts/print.css", "http://h.test/img/bg.png"}},
        {"", sheet, "", {folder / "parts/print.css", folder.Path().substr(0, folder.Path().rfind('/')) + "/img/bg.png"}},
        // Served as a page: a page's links, whatever its name.
        {"http://h.test/css/page.css", page, "text/html", {"http://h.test/css/x.html"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        CFakeEngine engine;
        CLinkNode& node = engine.AddPage(c.url, c.path, kTypeHtml);
        node.GetUrlRecord()->m_contentType = c.contentType;

        ASSERT_TRUE(engine.Parse(node));

        std::vector<std::string> urls;
        for (const CLinkNode* child : node.GetChildren())
            urls.push_back(child->m_url.str());
        EXPECT_EQ(urls, c.children);
        if (c.path == page || urls.size() != 2)
            continue;
        const CLinkNode& import = *node.GetChildren()[0];
        const CLinkNode& image = *node.GetChildren()[1];
        EXPECT_EQ(kLinkCssImport, import.m_tagType);
        EXPECT_EQ("@import 'parts/print.css'", import.GetTagText());
        EXPECT_EQ(0, import.m_sourceLine);
        EXPECT_EQ(25, import.m_sourceColumn);
        EXPECT_EQ(kLinkCssUrl, image.m_tagType);
        EXPECT_EQ("url(../img/bg.png)", image.GetTagText());
        EXPECT_EQ("../img/bg.png", image.m_sourceText);
        EXPECT_EQ(2, image.m_sourceLine);
        EXPECT_EQ(32, image.m_sourceColumn);
        engine.ExpectCountsMatchTable();
    }
}

TEST(PageParserTest, RemoteFileOfAnotherKindIsNeverOpened)
{
    CFakeEngine engine;
    CLinkNode& text = engine.AddPage("http://h.test/notes.txt", kPages + "/sniffed.txt", kTypeText);

    ASSERT_TRUE(engine.Parse(text));

    EXPECT_EQ(kTypeText, text.m_linkType);
    EXPECT_TRUE(text.GetChildren().empty());
    EXPECT_EQ(-1, text.GetUrlRecord()->m_localSize);
}

// A folder standing where the page's content should be reads as missing
// content, as a missing file does.
TEST(PageParserTest, MissingContentMakesThePageBroken)
{
    for (const std::string& content : {kPages + "/gone.html", kPages + "/folder"})
    {
        for (const bool remote : {false, true})
        {
            SCOPED_TRACE(content + (remote ? " remote" : " local"));
            CFakeEngine engine;
            CLinkNode& page = engine.AddPage(remote ? "http://h.test/gone.html" : "", content, kTypeHtml);

            EXPECT_FALSE(engine.Parse(page));

            EXPECT_EQ(kStateBroken, page.m_state);
            EXPECT_EQ(kParseCannotOpen, page.GetErrorDetail());
            const CUrlRecord& record = *page.GetUrlRecord();
            EXPECT_EQ(CUrlStatus::kError, record.m_status.m_state);
            EXPECT_EQ(kParseCannotOpen, record.m_status.m_code);
            EXPECT_EQ(remote ? "Cannot open downloaded file" : "Cannot open local file", record.m_status.GetText());
            EXPECT_EQ(0, record.m_parsedNodeId);
            EXPECT_TRUE(page.GetChildren().empty());
            engine.ExpectCountsMatchTable();
        }
    }
}

TEST(PageParserTest, AStopLeavesThePageStoppedAndUnparsed)
{
    CFakeEngine engine;
    CLinkNode& page = engine.AddPage("http://h.test/dir/page.html", kPages + "/page.html", kTypeHtml);
    engine.m_stop = true;

    EXPECT_FALSE(engine.Parse(page));

    EXPECT_EQ(kStateStopped, page.m_state);
    EXPECT_TRUE(page.GetChildren().empty());
    EXPECT_EQ(1u, engine.m_table.size());
    const CUrlRecord& record = *page.GetUrlRecord();
    EXPECT_EQ(kParseStopped, record.m_status.m_code);
    EXPECT_EQ("Parsing stopped", record.m_status.GetText());
    EXPECT_EQ(0, record.m_parsedNodeId);
    EXPECT_TRUE(engine.m_lock.owns_lock());
    engine.ExpectCountsMatchTable();
}

TEST(PageParserTest, OnlyADownloadedFirstOccurrenceIsParsed)
{
    CFakeEngine engine;
    CLinkNode& page = engine.AddPage("http://h.test/dir/page.html", kPages + "/page.html", kTypeHtml);
    page.GetUrlRecord()->m_status.SetState(CUrlStatus::kWorking, 0);
    EXPECT_FALSE(engine.Parse(page));
    page.GetUrlRecord()->m_status.SetState(CUrlStatus::kDone, 0);
    page.SetStateCounted(kStateInfoOnly, engine.m_stats);
    EXPECT_FALSE(engine.Parse(page));
    EXPECT_TRUE(page.GetChildren().empty());
    EXPECT_EQ(0, page.GetUrlRecord()->m_parsedNodeId);
}

} // namespace

// A downloaded page or listing whose download kept its body in memory is
// read from there, never from its file (missing here), and gives what the
// file gives: the same links with their texts and places, the same size,
// date and cut.
TEST(PageParserTest, AKeptBodyGivesWhatItsFileGives)
{
    CTempFolder folder;
    const std::string css = "@import 'parts/print.css';\nbody {\n  background: url(../img/bg.png);\n}\n";
    WriteWhole(folder / "site.css", css);
    WriteWhole(folder / "nul.html", "<p>" + std::string(2, '\0') + "</p><a href=\"after.html\">x</a>");
    const struct
    {
        const char* url;
        std::string path;
        int kind;
        const char* contentType;
    } cases[] = {
        {"http://h.test/dir/page.html", kPages + "/page.html", kTypeHtml, "text/html"},
        {"ftp://f.test/pub/", kPages + "/listing.txt", kTypeFtpList, ""},
        {"http://h.test/css/site.css", folder / "site.css", kTypeHtml, "text/css"},
        {"http://h.test/nul.html", folder / "nul.html", kTypeHtml, "text/html"},
    };
    const auto describe = [](const CLinkNode& page) {
        std::vector<std::string> found;
        for (const CLinkNode* child : page.GetChildren())
            found.push_back(child->m_url.str() + " " + child->GetTagText() + " " +
                            std::to_string(child->m_sourceLine) + ":" + std::to_string(child->m_sourceColumn));
        return found;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        CFakeEngine fromFile;
        CLinkNode& filePage = fromFile.AddPage(c.url, c.path, c.kind);
        filePage.GetUrlRecord()->m_contentType = c.contentType;
        ASSERT_TRUE(fromFile.Parse(filePage));

        CFakeEngine fromBody;
        CLinkNode& bodyPage = fromBody.AddPage(c.url, folder / "never-written", c.kind);
        bodyPage.GetUrlRecord()->m_contentType = c.contentType;
        CPageParser parser(fromBody);
        std::unique_ptr<CPageRead> read = parser.Prepare(bodyPage);
        ASSERT_NE(read, nullptr);
        read->m_body = std::make_unique<CPageBody>();
        const std::string bytes = ReadWhole(c.path);
        ASSERT_TRUE(read->m_body->Append(bytes.data(), bytes.size()));
        struct stat status{};
        ASSERT_EQ(::stat(c.path.c_str(), &status), 0);
        read->m_body->SetModified(status.st_mtime);
        fromBody.m_lock.unlock();
        CPageParser::Read(*read);
        fromBody.m_lock.lock();
        ASSERT_TRUE(parser.Merge(*read, fromBody.m_lock));

        EXPECT_FALSE(describe(filePage).empty());
        EXPECT_EQ(describe(bodyPage), describe(filePage));
        const CUrlRecord& fileRecord = *filePage.GetUrlRecord();
        const CUrlRecord& bodyRecord = *bodyPage.GetUrlRecord();
        EXPECT_EQ(bodyRecord.m_localSize, fileRecord.m_localSize);
        EXPECT_EQ(bodyRecord.GetLocalTime(), fileRecord.GetLocalTime());
        EXPECT_EQ(bodyRecord.m_linksCut, fileRecord.m_linksCut);
        EXPECT_EQ(bodyRecord.m_linkBase, fileRecord.m_linkBase);
        fromBody.ExpectCountsMatchTable();
    }
}
