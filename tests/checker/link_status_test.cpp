/*
 * Table-driven tests for how a link is shown: each case builds a CLinkNode with a link type,
 * state, error detail, repetition and broken children, copies it into a CLinkInfo, and checks the
 * icon LinkTypeIcon picks and the text GetStateText gives. More tables check the job status text,
 * icon and group from LinkStatusText and LinkStateGroup, the state, scope and protocol name tables
 * with out-of-range values, and GetLinkProtocol on URL schemes. Each case builds its own node and
 * stats, so no case sees another's state.
 */
#include "checker/LinkNames.h"
#include "checker/LinkNode.h"
#include "checker/LinkStats.h"
#include "checker/LinkStatus.h"
#include "checker/UrlRecord.h"
#include "checker/UrlRecordIndex.h"

#include "transfer/base/ResultCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The error detail matters only in broken rows, since SetBroken is called only when the state is
// kStateBroken.
struct IconCase
{
    int type;
    int state;
    int detail;
    int repetition;
    int brokenChildren;
    const char* url;
    int icon;
    const char* statusText;
};

// The URL form can pick the icon: a kTypeText Info only row gets 22 with kWeb but 5 with kLocal.
const char kWeb[] = "http://example.com/a";
const char kLocal[] = "/tmp/a.txt";

// Rows follow the order the mapping decides in. Example: kTypeHtml Downloaded gives 11 at
// repetition 1, 12 at repetition 3, and 26 with two broken children, whose text also gets ",
// contains broken links".
const IconCase kIconCases[] = {
    // The link type decides first, whatever the state.
    {kTypeMailto, kStateBroken, 7, 1, 0, "mailto:a@b.c", 17, "Broken"},
    {kTypeScript, kStateDownloaded, 0, 1, 0, "javascript:x()", 19, "Downloaded"},
    {kTypeGenericUrl, kStateWaiting, 0, 1, 0, kWeb, 25, "Waiting"},
    {kTypeUrlList, kStateWaiting, 0, 1, 0, kLocal, 25, "Waiting"},
    {kTypeForm, kStateDownloaded, 0, 1, 0, kWeb, 9, "Downloaded"},
    {kTypeAnchor, kStateUnknown, 0, 1, 0, kWeb, 21, "Unknown"},
    {kTypeHttpRedirect, kStateRedirected, 0, 1, 0, kWeb, 10, "Redirected"},
    // Then some states.
    {kTypeHtml, kStateRedirected, 0, 1, 0, kWeb, 10, "Redirected"},
    {kTypeImage, kStateFiltered, 0, 2, 0, kWeb, 27, "Filtered"},
    {kTypeHtml, kStateNotAvailableOffline, 0, 1, 0, kWeb, 24, "Not available offline"},
    {kTypeFtpList, kStateMaxRecursion, 0, 1, 0, "ftp://h/d/", 16, "Max recursion"},
    {kTypeLocalFolder, kStateMaxRecursion, 0, 1, 0, "/tmp/", 15, "Max recursion"},
    {kTypeHtml, kStateMaxRecursion, 0, 1, 0, kWeb, 18, "Max recursion"},
    // Then folders and listings.
    {kTypeFtpList, kStateDownloaded, 0, 1, 0, "ftp://h/d/", 13, "Downloaded"},
    {kTypeLocalFolder, kStateInfoOnly, 0, 1, 0, "/tmp/", 14, "Info only"},
    // Then by state.
    {kTypeHtml, kStateUnknown, 0, -1, 0, kWeb, 0, "Unknown"},
    {kTypeHtml, kStateWaiting, 0, 1, 0, kWeb, 2, "Waiting"},
    {kTypeHtml, kStateProcessing, 0, 1, 0, kWeb, 3, "Processing"},
    {kTypeHtml, kStateDownloaded, 0, 1, 0, kWeb, 11, "Downloaded"},
    {kTypeHtml, kStateDownloaded, 0, 3, 0, kWeb, 12, "Downloaded"},
    {kTypeHtml, kStateDownloaded, 0, 1, 2, kWeb, 26, "Downloaded, contains broken links"},
    {kTypeHtml, kStateDownloaded, 0, 2, 1, kWeb, 26, "Downloaded, contains broken links"},
    {kTypeImage, kStateDownloaded, 0, 1, 0, kWeb, 4, "Downloaded"},
    {kTypeImage, kStateDownloaded, 0, 2, 0, kWeb, 8, "Downloaded"},
    {kTypeText, kStateInfoOnly, 0, 1, 0, kLocal, 5, "Info only"},
    {kTypeText, kStateInfoOnly, 0, 2, 0, kLocal, 5, "Info only"},
    {kTypeText, kStateInfoOnly, 0, 1, 0, kWeb, 22, "Info only"},
    {kTypeText, kStateInfoOnly, 0, 4, 0, kWeb, 23, "Info only"},
    {kTypeText, kStateBroken, 0, 1, 0, kWeb, 20, "Broken"},
    {kTypeText, kStateBroken, kResultStopped, 1, 0, kWeb, 1, "Broken"},
    {kTypeText, kStateBroken, kResultAborted, 1, 0, kWeb, 6, "Broken"},
    {kTypeText, kStateBroken, kResultRedirectOutside, 1, 0, kWeb, 10, "Broken"},
    {kTypeText, kStateBroken, 1004, 1, 0, kWeb, 7, "Broken"},
    {kTypeHtml, kStateBroken, 1004, 1, 1, kWeb, 7, "Broken, contains broken links"},
    {kTypeText, kStateStopped, 0, 1, 0, kWeb, 1, "Stopped"},
    {kTypeText, kStateIsExternal, 0, 1, 0, kWeb, 6, "Is External"},
    {kTypeText, kStateNotSupported, 0, 1, 0, kWeb, 5, "Not supported"},
};

TEST(LinkTypeIcon, FollowsTypeThenStateThenOccurrence)
{
    for (const IconCase& c : kIconCases)
    {
        // Before the node: its children outlive it.
        std::vector<CLinkNode> brokenChildren(static_cast<size_t>(c.brokenChildren));
        CLinkStats stats;
        CLinkNode node;
        node.m_linkType = c.type;
        node.m_state = c.state;
        // The broken rows show the detail choosing the icon: kResultStopped gives 1,
        // kResultAborted 6, kResultRedirectOutside 10, and 1004 gives 7.
        if (c.state == kStateBroken)
            node.SetBroken(c.detail);
        node.m_repetition = c.repetition;
        node.m_url = c.url;
        for (CLinkNode& child : brokenChildren)
        {
            // The state is set before AddChild, so each child counts as broken when it is added.
            child.m_state = kStateBroken;
            node.AddChild(&child, stats);
        }
        CLinkInfo copy;
        // The stamps are touched before the copy, and the result of CopyInfoIfChanged is ignored,
        // so the icon is read from whatever the copy holds.
        node.TouchStamps(0);
        (void)node.CopyInfoIfChanged(copy);
        SCOPED_TRACE(testing::Message() << "type " << c.type << " state " << c.state << " detail " << c.detail
                                        << " repetition " << c.repetition << " url " << c.url);
        EXPECT_EQ(LinkTypeIcon(copy), c.icon);
        EXPECT_EQ(node.GetStateText(), c.statusText);
    }
}

// The record's text is set after the node is attached and still appears, so the node reads it when
// GetStateText runs. Going back to Downloaded drops the record text but keeps the broken-children
// suffix.
TEST(LinkStateText, BrokenAddsTheRecordsStatusText)
{
    CUrlRecordIndex records;
    CUrlRecord* record = records.FindOrAdd("http://h/gone");
    CLinkStats stats;
    CLinkNode node;
    node.AttachToUrlRecord(record, stats);
    record->SetText("404 Not Found");
    node.m_state = kStateBroken;
    CLinkNode child;
    child.m_state = kStateBroken;
    node.AddChild(&child, stats);
    EXPECT_EQ(node.GetStateText(), "Broken, 404 Not Found, contains broken links");
    node.m_state = kStateDownloaded;
    EXPECT_EQ(node.GetStateText(), "Downloaded, contains broken links");
}

// One job status row: status, result code, kind, and the expected text, icon and state group.
struct JobCase
{
    int status;
    int code;
    int kind;
    const char* text;
    int icon;
    int group;
};

// Status 1 text depends on the code: 0 is "suspended" and an unlisted 99999 becomes "Error 99999".
// Status 4 depends on the kind: 6 gives "info OK" with icon 22, 2 "uploaded", 3 "finished".
// Statuses 7 and -1 fall back to "unknown", icon 5, group 1.
const JobCase kJobCases[] = {
    {0, 0, 1, "new", 0, 0},
    {1, 0, 1, "suspended", 20, 1},
    {1, kResultStopped, 1, "stopped", 1, 1},
    {1, kResultAborted, 1, "skipped", 6, 1},
    {1, kResultRedirectOutside, 1, "external redirect", 10, 1},
    {1, 99999, 1, "Error 99999", 7, 1},
    {2, 0, 1, "waiting", 2, 2},
    {3, 0, 1, "working", 3, 3},
    {4, 0, 6, "info OK", 22, 4},
    {4, 0, 1, "downloaded", 4, 4},
    {4, 0, 8, "downloaded", 4, 4},
    {4, 0, 2, "uploaded", 4, 4},
    {4, 0, 3, "finished", 4, 4},
    {7, 0, 1, "unknown", 5, 1},
    {-1, 0, 1, "unknown", 5, 1},
};

TEST(LinkStatusText, TableOfJobStatuses)
{
    for (const JobCase& c : kJobCases)
    {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " code " << c.code << " kind " << c.kind);
        std::string text;
        const int icon = LinkStatusText(c.status, c.code, c.kind, &text);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(text, c.text);
        // The call without a text pointer must return the same icon as the call with one.
        EXPECT_EQ(LinkStatusText(c.status, c.code, c.kind), c.icon);
        EXPECT_EQ(LinkStateGroup(icon), c.group);
    }
}

TEST(LinkStatusText, OtherCodesUseTheTransferErrorText)
{
    std::string text;
    // A code with no entry of its own takes its text from TransferErrorText.
    LinkStatusText(1, kResultInvalidParameter, 1, &text);
    EXPECT_EQ(text, TransferErrorText(kResultInvalidParameter));
    EXPECT_FALSE(text.empty());
    // A failed connection reaches the queue and the link in words, the
    // stored number after them.
    LinkStatusText(1, kWsaConnRefused, 1, &text);
    EXPECT_EQ(text, "Connection refused (10061)");
}

// The valid ranges end at 12 for states, 4 for scopes and 6 for protocols; the next value and the
// int extremes give an empty name.
TEST(LinkNames, TablesAndOutOfRange)
{
    EXPECT_EQ(LinkStateName(0), "Unknown");
    EXPECT_EQ(LinkStateName(8), "Not available offline");
    EXPECT_EQ(LinkStateName(12), "Is External");
    EXPECT_EQ(LinkScopeName(3), "Extra external");
    EXPECT_EQ(LinkScopeName(4), "Not supported");
    EXPECT_EQ(LinkProtocolName(5), "SMPT(E-mail)");
    EXPECT_EQ(LinkProtocolName(6), "Script");
    // Values from stored data or a damaged view never read past a table.
    for (int bad : {-1, 13, 1000, -2147483647 - 1})
        EXPECT_EQ(LinkStateName(bad), "") << bad;
    for (int bad : {-1, 5, 77})
        EXPECT_EQ(LinkScopeName(bad), "") << bad;
    for (int bad : {-1, 7, 2147483647})
        EXPECT_EQ(LinkProtocolName(bad), "") << bad;
}

TEST(LinkNames, DisplayProtocolOfUrls)
{
    // Plain paths, "~/" and "file:" count as local. Schemes with no entry, such as ftps, socks5
    // and news, and the empty string are unknown.
    const std::pair<const char*, int> cases[] = {
        {"/home/u/a.html", kProtocolLocal}, {"~/a.html", kProtocolLocal},
        {"file:///a", kProtocolLocal},      {"http://h/", kProtocolHttp},
        {"https://h/", kProtocolHttps},     {"ftp://h/", kProtocolFtp},
        {"mailto:a@b", kProtocolMail},      {"javascript:go()", kProtocolScript},
        {"ftps://h/", kProtocolUnknown},    {"socks5://h/", kProtocolUnknown},
        {"news:x", kProtocolUnknown},       {"", kProtocolUnknown},
    };
    for (const auto& [url, protocol] : cases)
        EXPECT_EQ(GetLinkProtocol(url), protocol) << url;
    // Only the scheme at the front counts, however long the rest.
    const std::string path(300, 'p');
    EXPECT_EQ(GetLinkProtocol("https://" + path), kProtocolHttps);
    EXPECT_EQ(GetLinkProtocol("javascript:" + path), kProtocolScript);
    // A scheme after a prefix is not recognised, so only the start of the URL is matched.
    EXPECT_EQ(GetLinkProtocol(path + "http://h/"), kProtocolUnknown);
}
} // namespace
