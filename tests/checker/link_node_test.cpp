/*
 * Tests for link nodes, their display copies and the stats counters, run on nodes built by hand
 * with no engine. CLinkTable adds nodes the way the engine does: it counts each one in a shared
 * CLinkStats, links it under its parent and attaches it to the URL record for its text, so a
 * repeated URL becomes a repetition of its first node. ExpectRecountEquals rebuilds every global
 * counter and each node's child counters from the tree itself and compares them with what the
 * incremental calls kept. Most tests run a script of state, size and record changes and then check
 * a value or a recount.
 */
#include "checker/LinkNames.h"
#include "checker/LinkNode.h"
#include "checker/LinkStats.h"
#include "checker/UrlRecord.h"
#include "checker/UrlRecordIndex.h"

#include "StatsRecount.h"

#include "foundation/markup/LinkWalk.h"
#include "transfer/base/ResultCodes.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A small link table: owns its nodes and URL records as the engine does.
class CLinkTable
{
public:
    // Each new node is counted in the stats first, then placed under its parent, then attached to
    // its URL's record; the batch of nodes added by hand in the first test keeps the same order. A
    // null parent makes a root.
    CLinkNode* Add(CLinkNode* parent, const std::string& url, int tagType, int linkType = kTypeImage)
    {
        auto node = std::make_unique<CLinkNode>();
        node->m_url = url;
        node->m_tagType = tagType;
        node->m_linkType = linkType;
        node->m_scope = kScopeInternal;
        // The ids run from 100 up in the order of adding: the first node gets 100, the third 102.
        node->m_linkId = static_cast<int>(m_nodes.size()) + 100;
        CLinkNode* raw = node.get();
        // The raw pointer stays valid after the move, because the vector holds unique_ptrs and
        // moving them never moves a node.
        m_nodes.push_back(std::move(node));
        raw->CountInStats(m_stats);
        if (parent)
            parent->AddChild(raw, m_stats);
        // A second node with the same URL gets the same record from FindOrAdd and becomes a
        // repetition of the first node with that URL.
        raw->AttachToUrlRecord(Record(url), m_stats);
        return raw;
    }

    // Finds the record for this exact URL or makes one, so equal texts always share a record.
    CUrlRecord* Record(const std::string& url) { return m_records.FindOrAdd(url); }

    // Every Add and every counted change in the tests updates these counters in place.
    CLinkStats m_stats;
    std::vector<std::unique_ptr<CLinkNode>> m_nodes;
    CUrlRecordIndex m_records;
};

// Every counter and every per-node count computed from scratch.
void ExpectRecountEquals(const CLinkTable& table)
{
    // The expected totals are built by adding each node once, then compared whole with the live
    // stats at the end.
    CStatsRecount expected(table.m_stats);
    for (const auto& owned : table.m_nodes)
    {
        const CLinkNode& node = *owned;
        expected.Add(node);

        // Per-node counts are rebuilt from the direct children only: broken ones, ones with a
        // known size, and the page size.
        int broken = 0;
        int sized = 0;
        int64_t childrenSize = 0;
        for (const CLinkNode* child : node.GetChildren())
        {
            broken += child->m_state == kStateBroken;
            sized += child->m_size != -1;
            // Only the first occurrence of a page-part tag adds to the page size, so a repeated
            // image is not counted twice. An unknown size of -1 adds 0, and a frame also brings
            // its own children's size: a frame of 4000 bytes whose children sum to 1250 adds 5250.
            if (child->IsFirstOccurrence() && IsPagePartTag(child->m_tagType))
            {
                childrenSize += child->m_size < 0 ? 0 : child->m_size;
                if (IsFrameTag(child->m_tagType))
                    childrenSize += child->GetPageFields().m_childrenSize;
            }
        }
        // Counts all descendants with an explicit stack. Each node popped adds one and pushes its
        // own children, so a page with three children, one of which has two children, gives 5.
        int recursive = 0;
        std::vector<const CLinkNode*> pending(node.GetChildren().begin(), node.GetChildren().end());
        while (!pending.empty())
        {
            const CLinkNode* n = pending.back();
            pending.pop_back();
            ++recursive;
            pending.insert(pending.end(), n->GetChildren().begin(), n->GetChildren().end());
        }
        // Names the node's URL in any failure below.
        SCOPED_TRACE(node.m_url);
        EXPECT_EQ(node.GetPageFields().m_brokenChildren, broken);
        EXPECT_EQ(node.GetPageFields().m_sizedChildren, sized);
        EXPECT_EQ(node.GetPageFields().m_childrenSize, childrenSize);
        EXPECT_EQ(node.GetPageFields().m_sublinks, static_cast<int>(node.GetChildren().size()));
        EXPECT_EQ(node.GetPageFields().m_sublinksRecursive, recursive);
    }
    EXPECT_EQ(table.m_stats, expected.Stats());
}

TEST(LinkNode, CountersEqualARecountAfterScriptedOperations)
{
    CLinkTable t;
    // The tree is root with page and frame; page holds logoAgain, mail and missing; frame holds
    // logo, css and pageAgain. Because logo and page were added first, logoAgain and pageAgain are
    // repetitions of them.
    CLinkNode* root = t.Add(nullptr, "http://site/", kLinkNotTagged, kTypeHtml);
    CLinkNode* page = t.Add(root, "http://site/a.html", kLinkAHref, kTypeHtml);
    CLinkNode* frame = t.Add(root, "http://site/frame.html", kLinkFrameSrc, kTypeHtml);
    CLinkNode* logo = t.Add(frame, "http://site/logo.png", kLinkImgSrc);
    CLinkNode* logoAgain = t.Add(page, "http://site/logo.png", kLinkImgSrc);
    CLinkNode* css = t.Add(frame, "http://site/s.css", kLinkLinkHref, kTypeText);
    CLinkNode* mail = t.Add(page, "mailto:x@site", kLinkAHref, kTypeMailto);
    CLinkNode* missing = t.Add(page, "https://site/missing", kLinkAHref, kTypeUnknown);
    CLinkNode* pageAgain = t.Add(frame, "http://site/a.html", kLinkAHref, kTypeHtml);
    ExpectRecountEquals(t);

    // State changes go through the Counted setters so the stats move with them, while SetSize
    // updates the parent's counters with no stats argument.
    root->SetStateCounted(kStateDownloaded, t.m_stats);
    frame->SetStateCounted(kStateProcessing, t.m_stats);
    logo->SetSize(1000);
    // css goes from unknown to unknown and then to 250, so the first call must change nothing.
    css->SetSize(-1);
    css->SetSize(250);
    frame->SetSize(4000);
    missing->SetBrokenCounted(1004, t.m_stats);
    page->SetBrokenCounted(kResultRedirectOutside, t.m_stats);
    mail->SetStateCounted(kStateIsExternal, t.m_stats);
    ExpectRecountEquals(t);
    // The frame's page size is logo's 1000 plus css's 250; pageAgain adds nothing, being a
    // repetition and a link rather than a page part.
    EXPECT_EQ(frame->GetPageFields().m_childrenSize, 1250);
    EXPECT_EQ(root->GetPageFields().m_childrenSize, 4000 + 1250); // the frame's page size passes on up

    // A repetition takes its results from the first node.
    page->SetStateCounted(kStateDownloaded, t.m_stats);
    page->SetSize(512);
    // The two repetitions report a sync, but logo is itself a first occurrence and reports none.
    EXPECT_TRUE(pageAgain->SyncFromFirst(t.m_stats));
    EXPECT_TRUE(logoAgain->SyncFromFirst(t.m_stats));
    EXPECT_FALSE(logo->SyncFromFirst(t.m_stats));
    EXPECT_EQ(logoAgain->m_size, 1000);
    EXPECT_EQ(pageAgain->m_state, kStateDownloaded);
    ExpectRecountEquals(t);

    // The first node takes its record's results, with a URL of another scheme.
    CUrlRecord* record = missing->GetUrlRecord();
    record->m_url = "ftp://site/moved";
    record->m_remoteSize = 77;
    record->m_contentKind = kTypeArchive;
    EXPECT_TRUE(missing->ApplyUrlRecord(t.m_stats));
    EXPECT_EQ(missing->m_url, "ftp://site/moved");
    ExpectRecountEquals(t);

    // Sizes that become unknown again, and children added in one step.
    logo->SetSize(-1);
    frame->SetStateCounted(kStateBroken, t.m_stats);
    std::vector<CLinkNode*> more;
    for (const char* url : {"http://site/b.png", "http://site/c.png"})
    {
        // These nodes get their state and size before they are counted, so the count sees them
        // already broken and sized 10.
        t.m_nodes.push_back(std::make_unique<CLinkNode>());
        CLinkNode* n = t.m_nodes.back().get();
        n->m_url = url;
        n->m_tagType = kLinkImgSrc;
        n->m_state = kStateBroken;
        n->m_size = 10;
        n->CountInStats(t.m_stats);
        more.push_back(n);
    }
    // Both nodes join the frame in one call and are attached to records only afterwards, as in
    // Add.
    frame->AddChildren(more, t.m_stats);
    for (CLinkNode* n : more)
        n->AttachToUrlRecord(t.Record(n->m_url.str()), t.m_stats);
    missing->SetStateCounted(kStateDownloaded, t.m_stats);
    ExpectRecountEquals(t);
    // Eleven nodes in all: nine from Add and the two added by hand. Only logoAgain and pageAgain
    // are repetitions, so 11 - 2 = 9 are unique.
    EXPECT_EQ(t.m_stats.SumStates(CLinkStats::kAll), 11);
    EXPECT_EQ(t.m_stats.SumStates(CLinkStats::kUnique), 9);
}

TEST(LinkNode, UnknownSizesAddNothing)
{
    CLinkTable t;
    CLinkNode* root = t.Add(nullptr, "http://site/", kLinkNotTagged, kTypeHtml);
    CLinkNode* image = t.Add(root, "http://site/i.png", kLinkImgSrc);
    CLinkNode* link = t.Add(root, "http://site/x.html", kLinkAHref, kTypeHtml);

    image->SetSize(-1); // unknown to unknown
    EXPECT_EQ(root->GetPageFields().m_childrenSize, 0);
    EXPECT_EQ(root->GetPageFields().m_sizedChildren, 0);

    image->SetSize(300); // becomes known later
    EXPECT_EQ(root->GetPageFields().m_childrenSize, 300);
    EXPECT_EQ(root->GetPageFields().m_sizedChildren, 1);

    image->SetSize(-1); // unknown again: takes out only what it had added
    EXPECT_EQ(root->GetPageFields().m_childrenSize, 0);
    EXPECT_EQ(root->GetPageFields().m_sizedChildren, 0);

    link->SetSize(5000); // not a page part: counted as sized, not in the page size
    EXPECT_EQ(root->GetPageFields().m_childrenSize, 0);
    EXPECT_EQ(root->GetPageFields().m_sizedChildren, 1);
    // After the back-and-forth above, the incremental counters must still match a recount from
    // scratch.
    ExpectRecountEquals(t);
}

TEST(LinkNode, AddingAnEmptyArrayChangesNothing)
{
    CLinkTable t;
    CLinkNode* root = t.Add(nullptr, "http://site/", kLinkNotTagged, kTypeHtml);
    const CLinkStats before = t.m_stats;
    const uint32_t content = root->m_contentStamp;
    const uint32_t children = root->GetPageFields().m_childrenStamp;
    const uint32_t descendants = root->GetPageFields().m_descendantsStamp;
    // An empty list must leave the stats and all three stamps untouched, so a view that compares
    // stamps sees no change.
    root->AddChildren({}, t.m_stats);
    EXPECT_EQ(t.m_stats, before);
    EXPECT_EQ(root->m_contentStamp, content);
    EXPECT_EQ(root->GetPageFields().m_childrenStamp, children);
    EXPECT_EQ(root->GetPageFields().m_descendantsStamp, descendants);
}

TEST(LinkNode, AttachingARepetitionMovesItOutOfTheUniqueGroup)
{
    CLinkTable t;
    CLinkNode* root = t.Add(nullptr, "http://site/", kLinkNotTagged, kTypeHtml);
    CLinkNode* a = t.Add(root, "http://site/p.png", kLinkImgSrc);
    // The second node with the URL is numbered 2 and points back to the first, which counts both
    // references.
    CLinkNode* b = t.Add(root, "http://site/p.png", kLinkImgSrc);
    EXPECT_EQ(a->m_repetition, 1);
    EXPECT_EQ(b->m_repetition, 2);
    EXPECT_EQ(b->GetFirstOccurrence(), a);
    EXPECT_EQ(a->GetReferenceCount(), 2); // both found on an HTML page
    // The all-links group counts both image tags; the unique group counts only the first
    // occurrence.
    EXPECT_EQ(t.m_stats.m_tagTypes[CLinkStats::kAll][kLinkImgSrc], 2);
    EXPECT_EQ(t.m_stats.m_tagTypes[CLinkStats::kUnique][kLinkImgSrc], 1);
}

TEST(LinkNode, CopyInfoIfChangedReportsWhatMoved)
{
    CLinkTable t;
    CLinkNode* root = t.Add(nullptr, "http://site/", kLinkNotTagged, kTypeHtml);
    root->SetName("Home");
    CLinkNode* first = t.Add(root, "http://site/p.png", kLinkImgSrc);
    first->SetName("pic");
    CLinkNode* again = t.Add(root, "http://site/p.png", kLinkImgSrc);
    again->SetName("pic");
    first->SetSize(42);
    const COleDateTime stamp(2026, 12, 12, 21, 30, 5);
    first->SetTime(stamp);

    CLinkInfo copy;
    // A first copy into a fresh CLinkInfo reports all three parts as copied. Root has two image
    // children and no grandchildren, hence 2 and 2.
    EXPECT_EQ(root->CopyInfoIfChanged(copy), CLinkNode::kCopiedContent | CLinkNode::kCopiedChildren |
                                                 CLinkNode::kCopiedDescendants);
    EXPECT_EQ(copy.m_sublinks, 2);
    EXPECT_EQ(copy.m_sublinksRecursive, 2);
    EXPECT_EQ(copy.m_name, "Home");
    // A second copy with nothing changed reports 0 and leaves the earlier values in place.
    EXPECT_EQ(root->CopyInfoIfChanged(copy), 0);
    EXPECT_EQ(copy.m_linkId, root->m_linkId);
    EXPECT_EQ(copy.m_time.m_status, COleDateTime::invalid); // no time known

    CLinkInfo repetition;
    again->CopyInfoIfChanged(repetition);
    // The repetition's name carries its number, while its size, time and reference count are read
    // from the first occurrence.
    EXPECT_EQ(repetition.m_name, "pic (2)");
    EXPECT_EQ(repetition.m_size, 42); // size and time come from the first occurrence
    ASSERT_EQ(repetition.m_time.m_status, COleDateTime::valid);
    EXPECT_EQ(repetition.m_time.m_dt, stamp.m_dt);
    EXPECT_EQ(repetition.m_references, 2);

    again->SetStateCounted(kStateBroken, t.m_stats);
    // Only the broken node's content changed, so only that part is copied.
    EXPECT_EQ(again->CopyInfoIfChanged(repetition), CLinkNode::kCopiedContent);
    EXPECT_EQ(repetition.m_statusText, "Broken");
    EXPECT_EQ(root->CopyInfoIfChanged(copy), CLinkNode::kCopiedContent); // its broken-children count
    // The broken repetition raises the root's broken-children count, and that shows in the root's
    // status text.
    EXPECT_EQ(copy.m_statusText, "Unknown, contains broken links");
}

// A page keeps its links' referrer once; a link with its own (a root, a
// redirect's target, a form's submission) keeps that, an empty one too.
TEST(LinkNode, ReferrerIsTheLinksOwnElseTheOneItsPageKeepsForItsLinks)
{
    CLinkTable t;
    CLinkNode* root = t.Add(nullptr, "http://site/", kLinkNotTagged, kTypeHtml);
    // A root starts with no referrer, and its own referrer is not passed to its links.
    EXPECT_EQ(root->GetReferrer(), "");
    root->SetReferrer(CSharedText("http://from/"));
    CLinkNode* read = t.Add(root, "http://site/a.png", kLinkImgSrc);
    EXPECT_EQ(read->GetReferrer(), "");

    root->SetLinksReferrer(CSharedText("http://site/index.html"));
    CLinkNode* own = t.Add(root, "http://site/b.png", kLinkImgSrc);
    // An empty referrer set on a link is kept as its own and wins over the one its page keeps for
    // its links.
    own->SetReferrer({});
    CLinkInfo ownCopy;
    (void)own->CopyInfoIfChanged(ownCopy);
    EXPECT_EQ(ownCopy.m_referrer, "");
    CLinkInfo readCopy;
    (void)read->CopyInfoIfChanged(readCopy);
    // read was added before SetLinksReferrer and still shows the page's links referrer in its
    // copy, but GetReferrer returned empty for it earlier.
    EXPECT_EQ(readCopy.m_referrer, "http://site/index.html");
    // Setting the links referrer leaves the page's own referrer as it was.
    EXPECT_EQ(root->GetReferrer(), "http://from/");
    CLinkNode* below = t.Add(read, "http://site/c.png", kLinkImgSrc);
    EXPECT_EQ(below->GetReferrer(), "") << "the page's referrer is not its links' links'";
}

TEST(LinkNode, NumberedNames)
{
    CLinkNode node;
    node.SetName("n");
    // Repetitions -1 and 1 give the bare name; 0 and any other number get the number in brackets.
    for (const auto& [repetition, name] :
         std::vector<std::pair<int, std::string>>{{-1, "n"}, {1, "n"}, {0, "n (0)"}, {2, "n (2)"}})
    {
        node.m_repetition = repetition;
        EXPECT_EQ(node.GetNumberedName(), name) << repetition;
    }
}

// A node finds its name and fragment in the link as written where it can and
// keeps the others itself; either way they read back as set, in the node and
// in a view's copy.
TEST(LinkNode, NamesAndFragmentsReadBackAsSet)
{
    struct Case
    {
        const char* source;
        const char* name;
        const char* fragment;
    };
    // Each row gives the source text, then the name and fragment set. Some can be found in the
    // source, and some, such as an empty name or a form name with no source, cannot; all must read
    // back unchanged either way.
    const Case cases[] = {
        {"a.html", "a.html", ""},        {"a.html#x", "a.html", "#x"},
        {"#top", "#top", "#top"},        {"a#b#c", "a", "#b#c"},
        {"a#b#c", "a#b", "#c"},         // not the text's first '#'
        {" b.html#x ", "b.html", "#x"}, // white space cut
        {"//h/p", "http://h/p", ""},     {"a.html", "", ""},
        {"", "FORM Action=\"x\"", "#y"}, // no source text at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source + std::string("|") + c.name + "|" + c.fragment);
        CLinkNode node;
        node.m_sourceText = c.source;
        node.SetName(c.name);
        node.SetFragment(c.fragment);
        EXPECT_EQ(node.GetName(), c.name);
        EXPECT_EQ(node.GetFragment(), c.fragment);
        node.TouchStamps(0);
        CLinkInfo copy;
        node.CopyInfoIfChanged(copy);
        EXPECT_EQ(copy.m_name, c.name);
        EXPECT_EQ(copy.m_fragment, c.fragment);
        EXPECT_EQ(copy.m_sourceText, c.source);
    }
}

// A node keeps the result codes in 16 bits and any other code aside.
TEST(LinkNode, ErrorDetailsReadBackWhateverTheirSize)
{
    // The codes include values that fit in 16 bits, such as 32767, and values that do not, such as
    // 32768, -32769 and INT_MAX; all must read back exactly.
    for (const int code :
         {int(kResultRemoteNotFound), int(kWsaSysCallFailure), 32767, 32768, -32769, -1, INT_MAX})
    {
        CLinkNode node;
        node.SetBroken(code);
        EXPECT_EQ(node.GetErrorDetail(), code);
        CLinkInfo copy;
        node.CopyInfoIfChanged(copy);
        EXPECT_EQ(copy.m_errorDetail, code);
        node.SetState(kStateDownloaded);
        // A state other than broken reads back an error detail of 0.
        EXPECT_EQ(node.GetErrorDetail(), 0);
    }
}

// Content type, local copy and remote time are the record's once its
// results are applied to its first node, and a repetition's once it took
// them from that node; a folder entry's own date holds until then.
TEST(LinkNode, RecordFactsComeThroughTheRecordAndTheFirstOccurrence)
{
    CLinkTable t;
    CLinkNode* root = t.Add(nullptr, "http://site/", kLinkNotTagged, kTypeHtml);
    CLinkNode* first = t.Add(root, "http://site/p.png", kLinkImgSrc);
    CLinkNode* again = t.Add(root, "http://site/p.png", kLinkImgSrc);
    const COleDateTime listed(2025, 1, 2, 3, 4, 5);
    // A time set on the first node shows there before any record result; the repetition has none
    // of its own.
    first->SetTime(listed);
    EXPECT_TRUE(first->GetContentType().empty());
    EXPECT_TRUE(first->GetLocalCopy().empty());
    EXPECT_EQ(first->GetTime().m_dt, listed.m_dt);
    EXPECT_FALSE(again->GetTime().IsValid());

    CUrlRecord& record = *first->GetUrlRecord();
    const COleDateTime remote(2026, 12, 12, 21, 30, 5);
    record.m_url = "http://site/p.png";
    record.m_contentType = "image/png";
    record.m_localPath = "/cache/p.png";
    record.m_remoteSize = 7;
    record.SetRemoteTime(remote);
    // Taking the local copy gives the repetition the record's path, but not the content type,
    // before any result is applied.
    again->TakeLocalCopyFromRecord(); // as a link prepared for its request
    EXPECT_EQ(again->GetLocalCopy(), "/cache/p.png");
    EXPECT_TRUE(again->GetContentType().empty());
    // After applying the record to the first node and syncing the repetition, both show the
    // record's type, path, remote time and size of 7.
    ASSERT_TRUE(first->ApplyUrlRecord(t.m_stats));
    ASSERT_TRUE(again->SyncFromFirst(t.m_stats));
    for (const CLinkNode* node : {first, again})
    {
        EXPECT_EQ(node->GetContentType(), "image/png");
        EXPECT_EQ(node->GetLocalCopy(), "/cache/p.png");
        EXPECT_EQ(node->GetTime().m_dt, remote.m_dt);
        EXPECT_EQ(node->m_size, 7);
        CLinkInfo copy;
        node->CopyInfoIfChanged(copy);
        EXPECT_EQ(copy.m_contentType, "image/png");
        EXPECT_EQ(copy.m_localCopy, "/cache/p.png");
        EXPECT_EQ(copy.m_time.m_dt, remote.m_dt);
    }

    // A local file has no content type; its time is the file's.
    const COleDateTime local(2024, 6, 7, 8, 9, 10);
    // With no URL the record is a local file. No apply or sync follows, so both nodes read the
    // changed record directly: no content type, and the local time.
    record.m_url.clear();
    record.SetLocalTime(local);
    EXPECT_TRUE(first->GetContentType().empty());
    EXPECT_EQ(again->GetTime().m_dt, local.m_dt);
    ExpectRecountEquals(t);
}

TEST(LinkNode, CheckableAndRecheckable)
{
    struct Case
    {
        int state;
        int detail;
        int type;
        bool recheckable;
        bool checkable;
    };
    // Each row gives state, error detail, link type, recheckable and checkable. A broken link with
    // kResultInvalidParameter is neither, while one with 1004 is both. A downloaded generic URL is
    // neither, while a downloaded or waiting HTML page is only checkable.
    const Case cases[] = {
        {kStateBroken, kResultInvalidParameter, kTypeHtml, false, false},
        {kStateBroken, 1004, kTypeHtml, true, true},
        {kStateUnknown, 0, kTypeHtml, false, false},
        {kStateFiltered, 0, kTypeHtml, true, false},
        {kStateInfoOnly, 0, kTypeForm, true, false},
        {kStateStopped, 0, kTypeAnchor, true, false},
        {kStateMaxRecursion, 0, kTypeImage, true, true},
        {kStateIsExternal, 0, kTypeScript, true, false},
        {kStateDownloaded, 0, kTypeGenericUrl, false, false},
        {kStateDownloaded, 0, kTypeHtml, false, true},
        {kStateWaiting, 0, kTypeHtml, false, true},
    };
    for (const Case& c : cases)
    {
        CLinkNode node;
        node.m_state = c.state;
        // The state is set first, and SetBroken runs only for broken rows, so the other rows keep
        // an error detail of 0.
        if (c.state == kStateBroken)
            node.SetBroken(c.detail);
        node.m_linkType = c.type;
        EXPECT_EQ(node.IsRecheckable(), c.recheckable) << c.state << "/" << c.detail << "/" << c.type;
        EXPECT_EQ(node.IsCheckable(), c.checkable) << c.state << "/" << c.detail << "/" << c.type;
    }
}

TEST(LinkNode, SiteEntryStopsAtGenericUrls)
{
    CLinkTable t;
    CLinkNode* root = t.Add(nullptr, "http://site/", kLinkNotTagged, kTypeHtml);
    CLinkNode* a = t.Add(root, "http://site/a", kLinkAHref, kTypeHtml);
    CLinkNode* b = t.Add(a, "http://site/b", kLinkAHref, kTypeHtml);
    // Level 2 reaches root, two parents up from b. Level 3 goes past the root and level 0 gives
    // none, both null.
    b->m_siteLevel = 2;
    EXPECT_EQ(b->GetSiteEntry(), root);
    b->m_siteLevel = 3;
    EXPECT_EQ(b->GetSiteEntry(), nullptr);
    b->m_siteLevel = 0;
    EXPECT_EQ(b->GetSiteEntry(), nullptr);
    b->m_siteLevel = 1;
    // At level 1 the entry would be a, but a generic URL stops the search and gives null.
    a->m_linkType = kTypeGenericUrl;
    EXPECT_EQ(b->GetSiteEntry(), nullptr);
}

TEST(LinkNode, DisplayUrlAndHref)
{
    CLinkNode node;
    node.m_url = "http://h/form";
    node.SetPostDescription("data:a=1");
    // The display URL adds the POST description after a slash, while the href is the bare URL.
    EXPECT_EQ(node.GetDisplayUrl(), "http://h/form/data:a=1");
    EXPECT_EQ(node.GetLinkHref(), "http://h/form");
    node.m_url = "/tmp/x y.html";
    EXPECT_EQ(node.GetDisplayUrl(), "/tmp/x y.html");
    EXPECT_EQ(node.GetLinkHref(), "file:///tmp/x y.html");
    // What is shown never carries a login's password.
    node.m_url = "ftp://user:secret@h/a";
    node.SetPostDescription({});
    EXPECT_EQ(node.GetDisplayUrl(), "ftp://user:****@h/a");
}

TEST(LinkInfo, TooltipForms)
{
    CLinkInfo mail;
    mail.m_linkType = kTypeMailto;
    mail.m_name = "Write";
    mail.m_tagType = 1;
    mail.m_tagText = "<a href=\"mailto:x@y\">";
    mail.m_repetition = 0;
    mail.m_depth = 2;
    mail.m_statusText = "Is External";
    mail.m_index = 4;
    mail.m_linkId = 105;
    mail.m_referrer = "http://y/";
    mail.m_scope = kScopeExternal;
    // With "|" as the separator each field is "Label:\tvalue|". A mailto link has no URL, size or
    // time lines. Repetition 0 shows "?", and m_linkId 105 shows as global index 6, as 100 shows 1
    // below.
    EXPECT_EQ(CLinkInfo::FormatTooltip(mail, "|"),
              "Link:\tWrite|Tag type:\tA HREF|Tag:\t<a href=\"mailto:x@y\">|Repetition:\t?|Link depth:\t2|"
              "Status:\tIs External|Index:\t5|Global index:\t6|Referrer:\thttp://y/|Interest:\tExternal|");

    CLinkInfo page;
    page.m_linkType = kTypeHtml;
    page.m_name = "Home";
    page.m_url = "http://y/";
    page.m_contentType = "text/html";
    page.m_tagType = 0;
    page.m_repetition = 3;
    page.m_size = 100;
    page.m_childrenSize = 2000;
    page.m_references = 7;
    page.m_sublinks = 3;
    page.m_sublinksRecursive = 9;
    page.m_linkId = 100;
    page.m_time = COleDateTime(2024, 12, 31, 23, 59, 58);
    page.m_scope = kScopeInternal;
    // The default separator is CRLF. The page size is own size plus children: 100 + 2000 = 2100
    // bytes, shown as 2.05 KB since 2100 / 1024 is about 2.05.
    EXPECT_EQ(CLinkInfo::FormatTooltip(page),
              "Link:\tHome\r\nURL:\thttp://y/\r\nLocal copy:\t\r\nContent type:\ttext/html\r\n"
              "Tag type:\tNot tagged\r\nTag:\t\r\nType:\tHTML\r\nSize:\t100 Bytes\r\n"
              "Page size:\t2.05 KB (2,100 Bytes)\r\nTime:\t12/31/2024 23:59:58\r\nRepetition:\t3\r\n"
              "Link depth:\t0\r\nReferences:\t7\r\nSublinks:\t3\r\nSublinks (rec):\t9\r\nStatus:\t\r\n"
              "Index:\t0\r\nGlobal index:\t1\r\nReferrer:\t\r\nInterest:\tInternal\r\n");

    page.m_size = -1; // the page size is the children's alone
    // An unknown own size leaves the Size line empty, and the page size is 2000 bytes alone, 1.95
    // KB.
    EXPECT_NE(CLinkInfo::FormatTooltip(page).find("Size:\t\r\nPage size:\t1.95 KB (2,000 Bytes)"), std::string::npos)
        << CLinkInfo::FormatTooltip(page);
}

TEST(LinkStats, SumsOverStateGroups)
{
    CLinkStats stats;
    for (int state = 0; state < kLinkStateCount; ++state)
        stats.m_states[CLinkStats::kUnique][state] = 1 << state;
    const int g = CLinkStats::kUnique;
    EXPECT_EQ(stats.CountInProgress(g), 2 + 4);
    EXPECT_EQ(stats.CountChecked(g), 8 + 16 + 32 + 64 + 128 + 256);
    EXPECT_EQ(stats.CountSkipped(g), 512 + 1024 + 2048 + 4096);
    EXPECT_EQ(stats.CountProcessed(g), stats.CountChecked(g) + stats.CountSkipped(g));
    EXPECT_EQ(stats.CountPending(g), 2 + 4 + 2048);
    // Summed over 13 states the bits give 8191, and the kAll group, never set, stays 0.
    EXPECT_EQ(stats.SumStates(g), (1 << 13) - 1);
    EXPECT_EQ(stats.SumStates(CLinkStats::kAll), 0);

    const uint32_t stamp = stats.m_stamp;
    stats.m_bytesSent = 5;
    // Clear zeroes the counters, bytes sent included, and moves the stamp so a reader sees the
    // change.
    stats.Clear();
    EXPECT_EQ(stats.SumStates(g), 0);
    EXPECT_EQ(stats.m_bytesSent, 0);
    EXPECT_NE(stats.m_stamp, stamp);
}
} // namespace
