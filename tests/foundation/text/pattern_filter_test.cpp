/*
 * Builds CPatternFilter objects from include and exclude pattern lists split at a separator, turns
 * each list on or off, and checks what Match accepts. A table covers the plain matching rules.
 * Separate tests cover how pattern texts are split, trimmed and folded by the setters and by the
 * constructor, and what copying, Clear and the ITextFilter interface do. The last test checks
 * matching a plain text as the whole text or anywhere within it. In MatchTable the pattern texts
 * are set before the on flags.
 */
#include "foundation/text/PatternFilter.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
// One table row: the include and exclude lists with their on flags, the text to match, whether
// case counts, and the result Match must give.
struct FilterCase
{
    const char* include;
    bool includeEnabled;
    const char* exclude;
    bool excludeEnabled;
    const char* text;
    bool caseSensitive;
    bool expected;
};

// Rows to note: surrounding whitespace in the text is ignored; an exclude that matches wins over
// an include; a case-sensitive "SECRET.*" misses "secret.test", so that text passes; an empty text
// fails an active include, yet passes an exclude of "*".
const FilterCase kCases[] = {
    {"*.html", true, "", false, "a.gif", false, false},
    {"*.html", true, "", false, "a.html", false, true},
    {"*.html", true, "", false, "A.HTML", false, true},
    {"*.html", true, "", false, "A.HTML", true, false},
    {"*.html", true, "", false, "  a.html\t\r\n", false, true},
    {"*.html", false, "", false, "a.gif", false, true},
    // Include on with an empty list accepts everything not excluded.
    {"", true, "*.gif", true, "a.gif", false, false},
    {"", true, "*.gif", true, "a.png", false, true},
    {"", true, "*.gif", false, "a.gif", false, true},
    {"*.example.com;*.test", true, "secret.*", true, "www.example.com", false, true},
    {"*.example.com;*.test", true, "secret.*", true, "secret.test", false, false},
    {"*.example.com;*.test", true, "secret.*", true, "example.org", false, false},
    {"*.example.com;*.test", true, "SECRET.*", true, "secret.test", true, true},
    // "*.*" is held as "*", so it takes names without a dot too.
    {"*.*", true, "", false, "README", false, true},
    {"*.html", true, "", false, "", false, false},
    {"", false, "*", true, "", false, true},
};

TEST(PatternFilterTest, MatchTable)
{
    for (const FilterCase& c : kCases)
    {
        // A fresh filter for each row, so no list or flag carries over from the row before.
        CPatternFilter filter;
        filter.SetIncludeText(c.include, ';');
        filter.SetExcludeText(c.exclude, ';');
        filter.SetIncludeEnabled(c.includeEnabled);
        filter.SetExcludeEnabled(c.excludeEnabled);
        // The streamed message names the row, since the loop gives no index.
        EXPECT_EQ(filter.Match(c.text, c.caseSensitive), c.expected)
            << "include '" << c.include << "' exclude '" << c.exclude << "' text '" << c.text << "'";
    }
}

TEST(PatternFilterTest, SetTextDropsEmptyPiecesAndFoldsStarDotStar)
{
    CPatternFilter filter;
    // " a ;;b;" splits into "a", "", "b", "" once each piece is trimmed; the setter drops the
    // empty pieces, and GetIncludeText puts the separator after each piece, giving "a;b;".
    filter.SetIncludeText(" a ;;b;", ';');
    filter.SetExcludeText("*.*, x ,,", ',');
    EXPECT_EQ(filter.GetIncludeText(';'), "a;b;");
    // GetExcludeText joins with the separator it is given, so "*", "x" read back with '|' as
    // "*|x|".
    EXPECT_EQ(filter.GetExcludeText('|'), "*|x|");
    // Setting pattern text alone turns neither list on.
    EXPECT_FALSE(filter.IsIncludeEnabled());
    EXPECT_FALSE(filter.IsExcludeEnabled());

    filter.SetIncludeEnabled(true);
    // "c" matches neither "a" nor "b"; "B" matches "b" because the match ignores case.
    EXPECT_FALSE(filter.Match("c", false));
    EXPECT_TRUE(filter.Match("B", false));
}

TEST(PatternFilterTest, ConstructorKeepsEmptyMiddlePattern)
{
    // Unlike SetIncludeText, the constructor turns both lists on, even with an empty exclude text,
    // and keeps the empty middle piece.
    const CPatternFilter filter("a;;b", "", ';');
    EXPECT_TRUE(filter.IsIncludeEnabled());
    EXPECT_TRUE(filter.IsExcludeEnabled());
    EXPECT_EQ(filter.GetIncludeText(';'), "a;;b;");
    EXPECT_EQ(filter.GetExcludeText(';'), "");
    // The empty pattern matches every non-empty text.
    EXPECT_TRUE(filter.Match("anything", false));
    // "   " trims to an empty text, which none of "a", "" or "b" takes.
    EXPECT_FALSE(filter.Match("   ", false));
}

TEST(PatternFilterTest, SkipListStyleFilter)
{
    // The constructor trims each piece and folds "*.*" into "*" as the setters do.
    const CPatternFilter filter(" localhost ; *.intranet ;*.*", "", ';');
    EXPECT_EQ(filter.GetIncludeText(';'), "localhost;*.intranet;*;");
    const CPatternFilter hosts("localhost;*.intranet", "", ';');
    EXPECT_TRUE(hosts.Match("LOCALHOST", false));
    EXPECT_TRUE(hosts.Match("wiki.intranet", false));
    EXPECT_FALSE(hosts.Match("example.com", false));
}

TEST(PatternFilterTest, CopyAndClear)
{
    CPatternFilter source("*.html", "private*", ';');
    CPatternFilter copy;
    copy = source;
    EXPECT_EQ(copy.GetIncludeText(';'), "*.html;");
    EXPECT_EQ(copy.GetExcludeText(';'), "private*;");
    EXPECT_TRUE(copy.IsIncludeEnabled());
    EXPECT_TRUE(copy.IsExcludeEnabled());
    // "private.html" passes the include "*.html", but the exclude "private*" also matches, so it
    // is rejected.
    EXPECT_FALSE(copy.Match("private.html", false));

    // Clear turns both lists off and empties them, so every text is accepted afterwards.
    source.Clear();
    EXPECT_FALSE(source.IsIncludeEnabled());
    EXPECT_FALSE(source.IsExcludeEnabled());
    EXPECT_EQ(source.GetIncludeText(';'), "");
    EXPECT_EQ(source.GetExcludeText(';'), "");
    EXPECT_TRUE(source.Match("private.gif", false));
    // The copy is independent of the source.
    EXPECT_EQ(copy.GetIncludeText(';'), "*.html;");
}

TEST(PatternFilterTest, MatchThroughInterface)
{
    const CPatternFilter filter("*.html", "", ';');
    // Through an ITextFilter reference, Match gives the same results.
    const ITextFilter& textFilter = filter;
    EXPECT_TRUE(textFilter.Match("index.html", false));
    EXPECT_FALSE(textFilter.Match("index.htm", false));
}
} // namespace

// The proxy skip list names whole hosts; a task filter finds a plain text
// inside a URL.
TEST(PatternFilterTest, PlainTextsMatchWholeUnlessFoundWithin)
{
    // Each row gives the result with the default whole-text match, then again after
    // SetPlainTextWithin(true). A wildcard pattern such as "*.local" stays a whole match in both
    // modes. An empty text never matches.
    const std::tuple<const char*, const char*, bool, bool> cases[] = {
        // pattern, text, whole, within
        {"localhost", "localhost", true, true},
        {"localhost", "mylocalhost.example", false, true},
        {"LOCAL", "mylocalhost.example", false, true},
        {"*.local", "printer.local", true, true},
        {"*.local", "printer.local.example", false, false},
        {"local", "", false, false},
    };
    for (const auto& [pattern, text, whole, within] : cases)
    {
        CPatternFilter filter;
        filter.SetIncludeText(pattern, ';');
        filter.SetIncludeEnabled(true);
        EXPECT_EQ(filter.Match(text, false), whole) << pattern << " " << text;
        // The same filter is reused, so only the within flag differs between the two checks.
        filter.SetPlainTextWithin(true);
        EXPECT_EQ(filter.Match(text, false), within) << pattern << " " << text << " within";
    }
}
