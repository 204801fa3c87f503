/*
 * Tests how a task's filter decides which links a check follows, and how a link node is built from
 * a task. ParseHexMask turns mask text into the integer that SetText stores. Accept then tests a
 * node's URL scheme against the protocol mask, its tag type against the tag mask, and its URL
 * against the include and exclude lists. CanResume and CanFollowExternal combine a node's state
 * and scope with that same filter. The last test builds a task's root node from its settings.
 */
#include "checker/LinkNames.h"
#include "checker/LinkNode.h"
#include "checker/TaskFilter.h"
#include "checker/TaskSettings.h"

#include "foundation/markup/LinkWalk.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace
{
// Leading zeros and at most one 'x' or 'X' are skipped, and reading stops at the first non-hex
// character. So "12g4" gives 0x12, "xx6" and "  6" give 0, and "FFFFFFFF" wraps to -1 in an
// int32_t.
TEST(ParseHexMask, Table)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"6", 6},
        {"00000006", 6},
        {"x6", 6},
        {"0x6", 6},
        {"0x0006", 6},
        {"000x006", 6},
        {"0X6", 6},
        {"FFFFFFFF", -1},
        {"ffffffff", -1},
        {"00000002", 2},
        {"1a2B", 0x1a2b},
        {"12g4", 0x12},
        {"", 0},
        {"x", 0},
        {"xx6", 0},
        {"0", 0},
        {"  6", 0},
    };
    // The text is quoted in the message so that an empty or space-led input can be seen when a
    // case fails.
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseHexMask(text), value) << '"' << text << '"';
}

// Bit n of the protocol mask stands for scheme n: the table below shows http on bit 1, https on
// bit 2 and ftp on bit 3. So 6 (0b0110) takes the first two and refuses the others.
TEST(TaskFilter, ProtocolsSixMeansHttpAndHttpsOnly)
{
    for (const char* text : {"6", "00000006", "x6", "0x06"})
    {
        CTaskFilter filter;
        // Each spelling must parse to the same mask; ASSERT ends the test at once if SetText
        // refuses one.
        ASSERT_TRUE(filter.SetText(TASK_FILTER_PROTOCOLS, text));
        CLinkNode node;
        node.m_tagType = 1;
        for (const auto& [url, accepted] : {std::pair{"http://h/", true}, {"https://h/", true},
                                            {"ftp://h/", false}, {"mailto:a@h", false}})
        {
            node.m_url = url;
            EXPECT_EQ(filter.Accept(node), accepted) << text << " " << url;
        }
    }
}

// One row of the Accept table; a mask of -1 sets every bit, so that test lets every link through.
struct AcceptCase
{
    const char* url;
    int tagType;
    int32_t protocolMask;
    int32_t tagMask;
    const char* include; // null: include off
    const char* exclude; // null: exclude off
    bool caseSensitive;
    bool accepted;
};

const AcceptCase kAcceptCases[] = {
    {"http://h/a.html", kLinkAHref, 2, -1, nullptr, nullptr, false, true},
    {"https://h/a.html", kLinkAHref, 2, -1, nullptr, nullptr, false, false},
    {"ftp://h/f.zip", kLinkAHref, 1 << 3, -1, nullptr, nullptr, false, true},
    {"ftp://h/f.zip", kLinkAHref, 2, -1, nullptr, nullptr, false, false},
    // A local path passes whatever the protocol mask holds.
    {"/home/u/a.html", kLinkAHref, 0, -1, nullptr, nullptr, false, true},
    {"file:///home/u/a.html", kLinkAHref, 0, -1, nullptr, nullptr, false, true},
    // Text without a scheme prefix passes the protocol test.
    {"a.html", kLinkAHref, 0, -1, nullptr, nullptr, false, true},
    // A scheme the table does not know has no prefix either; the table's
    // own "unknown://" is scheme 0.
    {"gopher://h/", kLinkAHref, 2, -1, nullptr, nullptr, false, true},
    {"unknown://h/", kLinkAHref, 2, -1, nullptr, nullptr, false, false},
    {"unknown://h/", kLinkAHref, 1, -1, nullptr, nullptr, false, true},
    // Tags.
    {"http://h/i.png", kLinkImgSrc, 2, ~(1 << kLinkImgSrc), nullptr, nullptr, false, false},
    {"http://h/i.png", kLinkImgSrc, 2, 1 << kLinkImgSrc, nullptr, nullptr, false, true},
    {"http://h/", kLinkNotTagged, 2, ~1, nullptr, nullptr, false, false},
    // Patterns.
    {"http://h/docs/a.html", kLinkAHref, 2, -1, "*/docs/*;", nullptr, false, true},
    {"http://h/news/a.html", kLinkAHref, 2, -1, "*/docs/*;", nullptr, false, false},
    {"http://h/DOCS/a.html", kLinkAHref, 2, -1, "*/docs/*;", nullptr, false, true},
    {"http://h/DOCS/a.html", kLinkAHref, 2, -1, "*/docs/*;", nullptr, true, false},
    {"http://h/docs/a.zip", kLinkAHref, 2, -1, "*/docs/*;", "*.zip;", false, false},
    {"http://h/a.zip", kLinkAHref, 2, -1, nullptr, "*.ZIP", false, false},
    {"http://h/a.zip", kLinkAHref, 2, -1, nullptr, "*.ZIP", true, true},
    // A text without '*' or '?' matches where it occurs in the URL, as the
    // filter page's "URL contains this text" says; with them, it is a
    // wildcard over the whole URL.
    {"http://h/skip/s1.html", kLinkAHref, 2, -1, nullptr, "/skip/", false, false},
    {"http://h/keep/s1.html", kLinkAHref, 2, -1, nullptr, "/skip/", false, true},
    {"http://h/skip/s1.html", kLinkAHref, 2, -1, nullptr, "/skip/*", false, true},
    {"http://h/skip/s1.html", kLinkAHref, 2, -1, nullptr, "*/skip/*", false, false},
    {"http://h/a.html", kLinkAHref, 2, -1, ".html", nullptr, false, true},
    {"http://h/a.zip", kLinkAHref, 2, -1, ".html", nullptr, false, false},
    {"http://h/A.HTML", kLinkAHref, 2, -1, ".html", nullptr, false, true},
    {"http://h/A.HTML", kLinkAHref, 2, -1, ".html", nullptr, true, false},
    {"http://h/a.html", kLinkAHref, 2, -1, ".zip;.html", nullptr, false, true},
    {"http://h/a.html?x=1", kLinkAHref, 2, -1, "*.html", nullptr, false, false},
    {"http://h/page1.html", kLinkAHref, 2, -1, "page?.html", nullptr, false, false},
    {"http://h/page1.html", kLinkAHref, 2, -1, "*page?.html", nullptr, false, true},
    // A '[' in a plain text is the character itself, as in an IPv6 host.
    {"http://[::1]/a.html", kLinkAHref, 2, -1, "[::1]", nullptr, false, true},
    // The protocol test comes before the patterns.
    {"https://h/docs/", kLinkAHref, 2, -1, "*", nullptr, false, false},
    // An empty URL passes the patterns.
    {"", kLinkAHref, 2, -1, "*.html", nullptr, false, true},
};

// Each row gets a new filter, so no setting from an earlier row carries over.
TEST(TaskFilter, AcceptTable)
{
    for (const AcceptCase& c : kAcceptCases)
    {
        CTaskFilter filter;
        // The masks are set as numbers on the members rather than parsed from text, so the table
        // can write them with shifts and complements.
        filter.m_protocolMask = c.protocolMask;
        filter.m_tagMask = c.tagMask;
        filter.m_caseSensitive = c.caseSensitive;
        // A list is switched on before its text is set; a row with a null pointer leaves that list
        // off, so only the masks and the other list decide.
        if (c.include)
        {
            filter.SetIncludeEnabled(true);
            filter.SetText(TASK_FILTER_INCLUDE, c.include);
        }
        if (c.exclude)
        {
            filter.SetExcludeEnabled(true);
            filter.SetText(TASK_FILTER_EXCLUDE, c.exclude);
        }
        CLinkNode node;
        node.m_url = c.url;
        node.m_tagType = c.tagType;
        EXPECT_EQ(filter.Accept(node), c.accepted)
            << c.url << " tag " << c.tagType << " include " << (c.include ? c.include : "-") << " exclude "
            << (c.exclude ? c.exclude : "-");
    }
}

TEST(TaskFilter, ResumeAndFollowExternal)
{
    CTaskFilter filter;
    CLinkNode node;
    node.m_url = "http://h/a";
    node.m_tagType = kLinkAHref;
    // Resume is allowed only for a stopped or depth-limited internal link. Following is allowed
    // for a stopped internal link or an external one marked external. Extra-external scope and a
    // downloaded link get neither.
    const std::tuple<int, int, bool, bool> cases[] = {
        {kStateStopped, kScopeInternal, true, true},
        {kStateMaxRecursion, kScopeInternal, true, false},
        {kStateIsExternal, kScopeExternal, false, true},
        {kStateStopped, kScopeExtraExternal, false, false},
        {kStateIsExternal, kScopeExtraExternal, false, false},
        {kStateDownloaded, kScopeInternal, false, false},
    };
    for (const auto& [state, scope, resume, follow] : cases)
    {
        node.m_state = state;
        node.m_scope = scope;
        EXPECT_EQ(node.CanResume(filter), resume) << state << "/" << scope;
        EXPECT_EQ(node.CanFollowExternal(filter), follow) << state << "/" << scope;
    }
    // Going back to a row that passed both checks shows that the false results below come from the
    // filter alone.
    node.m_state = kStateStopped;
    node.m_scope = kScopeInternal;
    node.m_url = "ftp://h/a"; // the filter refuses it
    EXPECT_FALSE(node.CanResume(filter));
    EXPECT_FALSE(node.CanFollowExternal(filter));
}

TEST(LinkNode, RootOfATask)
{
    CTaskSettings task("http://h/form");
    task.SetString(TASK_REFERRER, "http://r/");
    // With no TASK_NAME set, the name falls back to the URI, and the link id is the constructor's
    // second argument.
    CLinkNode unnamed(task, 100);
    EXPECT_EQ(unnamed.GetName(), "http://h/form");
    EXPECT_EQ(unnamed.m_sourceText, "http://h/form");
    EXPECT_EQ(unnamed.GetReferrer(), "http://r/");
    EXPECT_EQ(unnamed.m_linkId, 100);
    EXPECT_EQ(unnamed.GetPostDescription(), "");

    task.SetString(TASK_NAME, "Form");
    // With POST enabled and no post file, the description is "data:" plus the post data. The
    // display URL joins it to the URI with a '/'.
    task.SetInt(TASK_ENABLE_POST, 1);
    task.SetString(TASK_POST_DATA, "a=1");
    task.SetString(TASK_POST_FILE_PATH, "/tmp/body");
    CLinkNode post(task, 101);
    EXPECT_EQ(post.GetName(), "Form");
    EXPECT_EQ(post.GetPostDescription(), "data:a=1");
    EXPECT_EQ(post.GetDisplayUrl(), "http://h/form/data:a=1");

    // Turning on the post file switches the description to "file:" plus the file path; the post
    // data is then not shown.
    task.SetInt(TASK_USE_POST_FILE, 1);
    EXPECT_EQ(CLinkNode(task, 102).GetPostDescription(), "file:/tmp/body");

    // An ftp URI gets no post description even though POST is still enabled.
    task.SetString(TASK_URI, "ftp://h/form");
    EXPECT_EQ(CLinkNode(task, 103).GetPostDescription(), "");

    // A local path makes the root a local-folder link, which has no post description either.
    task.SetString(TASK_URI, "/tmp");
    const CLinkNode folder(task, 104);
    EXPECT_EQ(folder.m_linkType, kTypeLocalFolder);
    EXPECT_EQ(folder.GetPostDescription(), "");
}
} // namespace
