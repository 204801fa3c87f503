/*
 * These tests check that Init puts a CLinkViewFilter back to its default-constructed state, and
 * run a table of cases through Match. In each case a default filter gets a few fields set and is
 * then matched against one record, with a pass or fail expected. The cases cover hiding
 * repetitions, the page, file and type-0 modes, the state and contains-broken interplay, and the
 * type, tag, scope and protocol masks.
 */
#include "checker/LinkInfo.h"
#include "checker/LinkNames.h"
#include "checker/LinkViewFilter.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Fixes the URL, internal scope and tag type 1, so each case differs only in the fields passed in
// or changed afterwards. The cases treat repetition 1 as a first occurrence, 2 or 3 as a
// repetition and -1 as an unattached node.
CLinkInfo Record(int type, int state, int repetition = 1, int brokenChildren = 0)
{
    CLinkInfo record;
    record.m_linkType = type;
    record.m_state = state;
    record.m_repetition = repetition;
    record.m_brokenChildren = brokenChildren;
    record.m_url = "http://example.com/x";
    record.m_scope = kScopeInternal;
    record.m_tagType = 1;
    return record;
}

// Gives a mask with every bit set but the one named. For example, AllBut(3) is ~8, which is -9 as
// an int32_t. The shift is done on int32_t to match the mask fields' width.
int32_t AllBut(int bit)
{
    return ~(int32_t{1} << bit);
}

// setFilter changes a default-constructed filter, passes is Match's expected result, and what
// labels a failed expectation.
struct MatchCase
{
    const char* what;
    std::function<void(CLinkViewFilter&)> setFilter;
    CLinkInfo record;
    bool passes;
};

TEST(LinkViewFilter, InitShowsEverything)
{
    CLinkViewFilter filter;
    // Clearing a mask first gives Init something to reset. The equality check then shows that Init
    // and the default constructor agree on every compared field.
    filter.m_stateMask = 0;
    filter.Init();
    EXPECT_EQ(filter, CLinkViewFilter());
    EXPECT_EQ(filter.m_containsBroken, 1);
    EXPECT_EQ(filter.m_hideRepeats, 0);
    // -1 has every bit set, so no tag is filtered out.
    EXPECT_EQ(filter.m_tagMask, -1);
}

TEST(LinkViewFilter, MatchTable)
{
    // The local record has a file path as its URL. The protocol cases expect it to pass while HTTP
    // is cleared.
    auto local = Record(kTypeText, kStateDownloaded);
    local.m_url = "/tmp/a.txt";
    auto extraExternal = Record(kTypeText, kStateDownloaded);
    extraExternal.m_scope = kScopeExtraExternal;
    auto imageTag = Record(kTypeImage, kStateDownloaded);
    imageTag.m_tagType = 3;
    // No default mask lets state 40 through, as the last case checks.
    auto badState = Record(kTypeText, 40);

    const MatchCase cases[] = {
        {"default passes", [](CLinkViewFilter&) {}, Record(kTypeHtml, kStateDownloaded), true},
        {"default passes a repetition", [](CLinkViewFilter&) {}, Record(kTypeHtml, kStateDownloaded, 3), true},
        {"hide repeats drops a repetition", [](CLinkViewFilter& f) { f.m_hideRepeats = 1; },
         Record(kTypeHtml, kStateDownloaded, 2), false},
        {"hide repeats keeps a first occurrence", [](CLinkViewFilter& f) { f.m_hideRepeats = 1; },
         Record(kTypeHtml, kStateDownloaded, 1), true},
        {"hide repeats keeps an unattached node", [](CLinkViewFilter& f) { f.m_hideRepeats = 1; },
         Record(kTypeHtml, kStateDownloaded, -1), true},
        {"hide repeats wins over always shown",
         [](CLinkViewFilter& f) {
             // Even with pages always shown, hiding repeats still drops the repetition.
             f.m_hideRepeats = 1;
             f.m_pageMode = CLinkViewFilter::kAlwaysShown;
         },
         Record(kTypeHtml, kStateDownloaded, 2), false},
        {"page mode never", [](CLinkViewFilter& f) { f.m_pageMode = CLinkViewFilter::kNeverShown; },
         Record(kTypeFtpList, kStateDownloaded), false},
        {"page mode never leaves files", [](CLinkViewFilter& f) { f.m_pageMode = CLinkViewFilter::kNeverShown; },
         Record(kTypeImage, kStateDownloaded), true},
        {"page mode always skips the masks",
         [](CLinkViewFilter& f) {
             // With pages always shown, the state and type masks are skipped, so a broken record
             // passes even though both masks are 0.
             f.m_pageMode = CLinkViewFilter::kAlwaysShown;
             f.m_stateMask = 0;
             f.m_typeMask = 0;
         },
         Record(kTypeUrlList, kStateBroken), true},
        {"file mode never", [](CLinkViewFilter& f) { f.m_fileMode = CLinkViewFilter::kNeverShown; },
         Record(kTypeAnchor, kStateDownloaded), false},
        {"file mode never leaves type 0", [](CLinkViewFilter& f) { f.m_fileMode = CLinkViewFilter::kNeverShown; },
         Record(kTypeUnknown, kStateDownloaded), true},
        {"type-0 mode never", [](CLinkViewFilter& f) { f.m_type0Mode = CLinkViewFilter::kNeverShown; },
         Record(kTypeUnknown, kStateDownloaded), false},
        {"state bit cleared", [](CLinkViewFilter& f) { f.m_stateMask = AllBut(kStateStopped); },
         Record(kTypeHtml, kStateStopped), false},
        {"state bit cleared, broken children and contains-broken",
         [](CLinkViewFilter& f) { f.m_stateMask = AllBut(kStateStopped); },
         Record(kTypeHtml, kStateStopped, 1, 2), true},
        {"state bit cleared, broken children without contains-broken",
         [](CLinkViewFilter& f) {
             // Broken children let a record past a cleared state bit only while m_containsBroken
             // is set.
             f.m_stateMask = AllBut(kStateStopped);
             f.m_containsBroken = 0;
         },
         Record(kTypeHtml, kStateStopped, 1, 2), false},
        {"contains-broken does not pass a cleared type bit",
         [](CLinkViewFilter& f) {
             // Contains-broken does not rescue a record whose type bit is cleared.
             f.m_stateMask = 0;
             f.m_typeMask = AllBut(kTypeHtml);
         },
         Record(kTypeHtml, kStateStopped, 1, 2), false},
        {"only Broken chosen, no type: a broken link of any type",
         [](CLinkViewFilter& f) {
             // Only the Broken state is chosen here.
             f.m_stateMask = 1 << kStateBroken;
             f.m_containsBroken = 0;
             // The chained assignment zeroes the type, tag, scope and protocol masks together, yet
             // the broken image still passes.
             f.m_typeMask = f.m_tagMask = f.m_scopeMask = f.m_protocolMask = 0;
         },
         Record(kTypeImage, kStateBroken), true},
        {"only Broken chosen, no type: a good link stays out",
         [](CLinkViewFilter& f) {
             f.m_stateMask = 1 << kStateBroken;
             f.m_containsBroken = 0;
             // The other masks keep their defaults here. The record fails on its state alone.
             f.m_typeMask = 0;
         },
         Record(kTypeImage, kStateDownloaded), false},
        {"no state chosen, only Image: every image",
         [](CLinkViewFilter& f) {
             f.m_stateMask = 0;
             f.m_containsBroken = 0;
             // With no state chosen, the type mask alone decides.
             f.m_typeMask = 1 << kTypeImage;
         },
         Record(kTypeImage, kStateStopped), true},
        {"no state chosen, only Image: other types stay out",
         [](CLinkViewFilter& f) {
             f.m_stateMask = 0;
             f.m_containsBroken = 0;
             f.m_typeMask = 1 << kTypeImage;
         },
         Record(kTypeText, kStateStopped), false},
        {"only contains-broken chosen: a link without broken children stays out",
         [](CLinkViewFilter& f) { f.m_stateMask = 0; },
         Record(kTypeHtml, kStateDownloaded), false},
        {"type bit cleared", [](CLinkViewFilter& f) { f.m_typeMask = AllBut(kTypeImage); },
         Record(kTypeImage, kStateDownloaded), false},
        {"tag bit cleared", [](CLinkViewFilter& f) { f.m_tagMask = AllBut(3); }, imageTag, false},
        {"other tag bit cleared", [](CLinkViewFilter& f) { f.m_tagMask = AllBut(1); }, imageTag, true},
        {"scope bit cleared", [](CLinkViewFilter& f) { f.m_scopeMask = AllBut(kScopeExtraExternal); },
         extraExternal, false},
        {"protocol HTTP cleared", [](CLinkViewFilter& f) { f.m_protocolMask = AllBut(kProtocolHttp); },
         Record(kTypeText, kStateDownloaded), false},
        {"protocol HTTP cleared leaves local", [](CLinkViewFilter& f) { f.m_protocolMask = AllBut(kProtocolHttp); },
         local, true},
        {"protocol local only", [](CLinkViewFilter& f) { f.m_protocolMask = 1 << kProtocolLocal; }, local, true},
        {"a state outside every mask", [](CLinkViewFilter&) {}, badState, false},
    };
    for (const MatchCase& c : cases)
    {
        // Each case gets a fresh filter, so no case's settings carry over into the next.
        CLinkViewFilter filter;
        c.setFilter(filter);
        // The case's label is printed with any mismatch.
        EXPECT_EQ(filter.Match(c.record), c.passes) << c.what;
    }
}
} // namespace
