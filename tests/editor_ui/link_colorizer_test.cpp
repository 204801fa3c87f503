/*
 * Tests the link colorizer and the HTML colour scheme on a bare text buffer without a view.
 * CColoredPage installs a colorizer for a page path into a buffer, sets the text and runs one
 * colouring pass. KindAt then reads the span kind at a substring, and Flags reads the line's
 * marker bits. The cases cover the mapping from link states to kinds 17 to 20, how targets beside
 * the page are resolved, which attributes count as links, the auto-highlight switch, and the
 * scheme's gutter markers and link tints.
 */
#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"
#include "editor/EditDisplayList.h"
#include "editor/EditTextBuffer.h"
#include "editor/ui/HTMLColorScheme.h"
#include "editor/ui/LinkColorizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The kind of the span covering the first character of `needle` on a line.
int KindAt(const CEditTextBuffer& buffer, int line, const std::string& needle)
{
    const CEditLine& edit = *buffer.GetLine(line);
    // Only the first occurrence on the line is used; a missing needle fails the check.
    const size_t at = std::string(edit.GetText()).find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    // Spans are half-open: a span covers m_start up to but not including m_start + m_length.
    for (const CEditColorSpan& span : edit.GetSpans())
        if (static_cast<int>(at) >= span.m_start && static_cast<int>(at) < span.m_start + span.m_length)
            return span.m_color;
    // No span covers that character.
    return -1;
}

struct CColoredPage
{
    CEditTextBuffer m_buffer;
    CLinkColorizer* m_colorizer = nullptr;

    CColoredPage(const std::string& basePath, const std::string& text, bool autoHighlight = true)
    {
        auto owned = std::make_unique<CLinkColorizer>(basePath, nullptr, 0);
        // The buffer owns the colorizer after the move; the raw pointer stays valid only while
        // m_buffer holds it.
        m_colorizer = owned.get();
        // Set before the text and the pass, so it governs the first colouring.
        m_colorizer->SetAutoHighlight(autoHighlight);
        m_buffer.SetColorizer(std::move(owned));
        m_buffer.SetText(text);
        m_colorizer->Colorize(m_buffer);
    }
    int Flags(int line) const { return m_buffer.GetLine(line)->GetFlags(); }
};
}

TEST(LinkColorizer, StatesMapToTheirKinds)
{
    const struct
    {
        int state;
        int kind;
    } cases[] = {{0, 19}, {1, 20}, {2, 20}, {3, 17}, {4, 17}, {5, 18}, {6, 17}, {7, 17},
                 {8, 17}, {9, 20}, {10, 18}, {11, 19}, {12, 20}, {13, 20}, {40, 20}};
    for (const auto& c : cases)
        EXPECT_EQ(CLinkColorizer::KindOfState(c.state), c.kind) << "state " << c.state;
}

TEST(LinkColorizer, LinksBesideAPageAreColouredByWhatTheyReach)
{
    CTempFolder folder;
    WriteWhole(folder / "there.html", "x");
    WriteWhole(folder / "Upper.html", "x");
    WriteWhole(folder / "100%.html", "x");
    WriteWhole(folder / "my file.html", "x");
    const struct
    {
        const char* link;
        int kind;
        int flag;
    } cases[] = {
        {"there.html", 17, 1},
        {"missing.html", 18, 2},
        {"upper.html", 18, 2},  // paths compare exactly: only "Upper.html" exists
        {"Upper.html", 17, 1},
        {"there%2Ehtml", 17, 1}, // decoded before the test
        // Read as the crawl reads them: escapes once, no query or fragment
        // in a file name, the page's own folder.
        {"100%25.html", 17, 1},
        {"my%20file.html", 17, 1},
        {" there.html#part", 17, 1},
        {"there.html?x=1", 17, 1},
        {"./", 17, 1},
        {"news:comp.ai", 17, 1},
        {"http://example.com/", 19, 4},
        {"ftp://example.com/a", 19, 4},
        {"mailto:a@example.com", 17, 1},
    };
    for (const auto& c : cases)
    {
        // A fresh page for each case, so flags from different links never combine.
        CColoredPage page(folder / "page.html", std::string("<a href=\"") + c.link + "\">x</a>");
        EXPECT_EQ(KindAt(page.m_buffer, 0, c.link), c.kind) << c.link;
        EXPECT_EQ(page.Flags(0), c.flag) << c.link;
    }
}

TEST(LinkColorizer, OnlyLinkAttributesAreHighlighted)
{
    CTempFolder folder;
    CColoredPage page(folder / "page.html",
                      "<img SRC=\"gone.png\" alt=\"gone.png\">\n<body background=\"b.png\">\n<a href=\"\">\n");
    // The uppercase SRC value counts as a link and is broken, while the same text in alt is a
    // plain value of kind 9.
    EXPECT_EQ(KindAt(page.m_buffer, 0, "gone.png\" alt"), 18);
    EXPECT_EQ(KindAt(page.m_buffer, 0, "gone.png\">"), 9);
    EXPECT_EQ(KindAt(page.m_buffer, 1, "b.png"), 18);
    // An empty href sets no marker flag.
    EXPECT_EQ(page.Flags(2), 0);
}

TEST(LinkColorizer, AutoHighlightOffGivesPlainValuesAndNoMarkers)
{
    CTempFolder folder;
    CColoredPage page(folder / "page.html", "<a href=\"missing.html\">x</a>", false);
    // With auto-highlight off, the link value gets the plain kind 9 and the line gets no flag.
    EXPECT_EQ(KindAt(page.m_buffer, 0, "missing.html"), 9);
    EXPECT_EQ(page.Flags(0), 0);
}

TEST(LinkColorizer, WithoutEngineOrBasePathLinksAreUndetermined)
{
    CColoredPage page("", "<a href=\"missing.html\">x</a>");
    // With an empty base path the link is undetermined, like an http address.
    EXPECT_EQ(KindAt(page.m_buffer, 0, "missing.html"), 19);
    EXPECT_EQ(page.Flags(0), 4);
}

TEST(HTMLColorScheme, BrokenLinkImageWinsOnALine)
{
    CTempFolder folder;
    WriteWhole(folder / "ok.html", "x");
    CColoredPage page(folder / "page.html", "<a href=\"ok.html\">a</a> <a href=\"bad.html\">b</a>");
    // Both links on one line set both bits, 1 | 2 = 3.
    EXPECT_EQ(page.Flags(0), 1 | 2);
    const struct
    {
        int flags;
        int resource;
    } cases[] = {{1, 184}, {2, 239}, {4, 174}, {8, 185}, {1 | 2, 239}, {1 | 4, 174}, {8 | 1, 185}, {15, 239}};
    for (const auto& c : cases)
    {
        ASSERT_NE(CHTMLColorScheme::MarkerFor(c.flags), nullptr);
        EXPECT_EQ(CHTMLColorScheme::MarkerFor(c.flags)->m_resourceId, c.resource) << c.flags;
    }
    EXPECT_EQ(CHTMLColorScheme::MarkerFor(0), nullptr);
    CHTMLColorScheme scheme;
    CEditDisplayList list;
    // Flags 0 draw nothing; flags 2 draw an item whose background is that marker's colour.
    scheme.DrawMarker(list, 0, 0, 14, 14, 0);
    EXPECT_TRUE(list.GetItems().empty());
    scheme.DrawMarker(list, 0, 0, 14, 14, 2);
    bool drewImageColour = false;
    for (const CEditDisplayItem& item : list.GetItems())
        drewImageColour |= item.m_background == CHTMLColorScheme::MarkerFor(2)->m_color;
    EXPECT_TRUE(drewImageColour);
}

TEST(HTMLColorScheme, LinkKindsAreDrawnOnTintsThatStayTheSame)
{
    CHTMLColorScheme scheme;
    // System colour mode is turned off before the reset and the derive step, so the text colour
    // read next is the one the tints blend from.
    scheme.m_systemColorMode = false;
    scheme.ResetDefaultColors();
    scheme.UpdateDerivedColors();
    const COLORREF text = scheme.GetBaseColor(kSlotText);
    for (int kind = 17; kind <= 20; ++kind)
    {
        const COLORREF own = CHTMLColorScheme::GetLinkDefault(kind);
        // 80% text and 20% of the kind's own colour per channel, cut toward zero; for example,
        // text 0 and own 200 give int(40.0) = 40.
        const COLORREF expected = EditRgb(int(0.8 * RedOf(text) + 0.2 * RedOf(own)),
                                          int(0.8 * GreenOf(text) + 0.2 * GreenOf(own)),
                                          int(0.8 * BlueOf(text) + 0.2 * BlueOf(own)));
        EXPECT_EQ(scheme.GetColor(kind, false, true, 0), expected) << kind;
        // Selected runs use the selection colours of every kind.
        EXPECT_EQ(scheme.GetColor(kind, true, true, 0), scheme.GetColor(0, true, true, 0));
    }
    const COLORREF before = scheme.GetColor(18, false, true, 0);
    // Deriving again must not blend the tint over itself, so the colour stays put.
    for (int i = 0; i < 5; ++i)
        scheme.UpdateDerivedColors();
    EXPECT_EQ(scheme.GetColor(18, false, true, 0), before);
    // The plain value kind 9 is drawn in the base text colour.
    EXPECT_EQ(scheme.GetColor(9, false, true, 0), text);
}

TEST(HTMLColorScheme, OkAndBrokenLinksHaveTheirOwnTextColours)
{
    CHTMLColorScheme scheme;
    // With the third argument false, kinds 17 and 18 return their own text colours rather than the
    // blended tints.
    EXPECT_EQ(scheme.GetColor(17, false, false, 0), 0xFF0000u);
    EXPECT_EQ(scheme.GetColor(18, false, false, 0), 0x0000FFu);
}
