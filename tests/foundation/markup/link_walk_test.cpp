/*
 * Tests the link walker. HTML text is parsed into a CXmlNode tree, and WalkLinks reports each link
 * it finds to a sink as a kind number, a value, the element that carries it and a context value.
 * The collecting sink records every report in order, so most tests compare the sequence of (kind,
 * value) pairs with a list taken from fixture pages or inline snippets. Other tests cover the mask
 * that filters kinds, how a report's returned context reaches child elements, skipped script
 * children, cancellation, very deep pages, the tag and kind-name tables, and finding the URL in a
 * META refresh value.
 */
#include "foundation/markup/LinkWalk.h"

#include "foundation/threads/CancelPoll.h"
#include "foundation/text/StringVisitors.h"
#include "foundation/markup/XmlNode.h"
#include "foundation/markup/XmlParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Link = std::pair<int, std::string>;
using Links = std::vector<Link>;

// Kind k is selected by bit k-1, so this mask of bits 0 to 24 covers kinds 1 to 25 only; for
// example, IMG SRC (kind 3) is bit 2. Tests that expect media or CSS kinds (26 and up) pass ~0u
// instead.
constexpr uint32_t kAllKinds = (uint32_t{1} << 25) - 1;

// Keeps each report in three parallel vectors, where index i in each vector describes the same
// report, so tests can check kinds, elements and contexts separately.
class CCollectingSink : public ILinkSink
{
public:
    intptr_t OnLink(int kind, std::string_view value, CXmlNode& element, intptr_t context) override
    {
        m_links.emplace_back(kind, std::string(value));
        m_elements.push_back(element.GetName());
        m_contexts.push_back(context);
        // The returned value is the context the walker hands on. With the default m_step of 0,
        // every report returns its input unchanged. ContextsFollowTheTree sets 10 so that each
        // level of nesting shows in the numbers.
        return context + m_step;
    }

    Links m_links;
    std::vector<std::string> m_elements;
    std::vector<intptr_t> m_contexts;
    intptr_t m_step = 0;
};

// Parses in HTML mode, walks from the root with context 0 and no cancel poll, and returns only the
// (kind, value) pairs in report order.
Links WalkPage(std::string_view html, uint32_t mask = kAllKinds)
{
    std::unique_ptr<CXmlNode> root = CXmlNode::Create();
    CXmlParser(CXmlParser::kHtml).ParseString(*root, html, nullptr);
    CCollectingSink sink;
    WalkLinks(*root, sink, 0, mask, nullptr);
    return sink.m_links;
}

// Reads the whole file in binary. If the file cannot be opened, nothing is streamed and the result
// is an empty string, which the caller treats as a missing fixture.
std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(TW_FIXTURES_DIR) + "/html/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

// The expected links are what a browser-grade HTML parser (Python's
// html.parser, which reads script and style as raw text, honours quotes and
// keeps a bare '<' as text) finds on the same pages with the same tag and
// attribute rules.
TEST(LinkWalk, FixturePagesGiveTheLinksABrowserSees)
{
    // Each list follows document order. Some tags report even when they lack the attribute, which
    // gives entries with an empty value such as {9, ""} or {6, ""}. Kinds 24 and 25 are the META
    // refresh and e-mail reports.
    const std::pair<const char*, Links> pages[] = {
        {"frames.html",
         {{24, "http://ferries.example.org/index.html"},
          {25, "mailto:webmaster@ferries.example.org"},
          {4, "styles/main.css"},
          {4, "/favicon.ico"},
          {14, "js/menu.js"},
          {8, "menu.html"},
          {8, "banner.html"},
          {8, "routes/index.html"},
          {19, "images/paper.gif"},
          {1, "menu.html"},
          {1, "routes/index.html"},
          {1, "mailto:office@ferries.example.org?subject=Frames"},
          {9, "news/ticker.html"},
          {9, ""}}},
        {"imagemap.html",
         {{24, "map-large.html"},
          {25, "mailto:guides@walks.example.net"},
          {19, "img/sand.jpg"},
          {2, "top"},
          {3, "img/island.gif"},
          {5, "bays/north.html"},
          {5, "bays/centre.html?walk=1&lang=en"},
          {5, "bays/all.html"},
          {1, "prices.html"},
          {20, "img/grid.png"},
          {22, "img/head.png"},
          {21, "img/cell.png"},
          {1, "walks/ridge.html"},
          {1, "walks/shore.html"},
          {6, "/cgi-bin/book.pl"},
          {7, "img/book.gif"},
          {6, ""},
          {15, "media/waves.mid"},
          {16, "media/tour.swf"},
          {17, "applets/tour.jar"},
          {18, "applets/"},
          {18, ""},
          {23, "media/gulls.wav"},
          {11, "img/cloud.gif"},
          {10, "layers/weather.html"},
          {13, "img/fog.gif"},
          {1, "#top"},
          {1, "legacy.html"},
          {1, ""}}},
        {"news.html",
         {{4, "/static/gazette.css"},
          {4, "/feeds/news.rss"},
          {14, "/static/jquery.min.js"},
          {1, "/"},
          {3, "/static/logo.png"},
          {1, "/news/"},
          {1, "/sport/"},
          {1, "/weather/"},
          {1, "/news/2009/04/bridge-reopens.html"},
          {1, "/news/2009/04/bridge-reopens.html#comments"},
          {3, "/media/bridge-thumb.jpg"},
          {1, "http://photos.example.com/user/anna?id=12&size=large"},
          {1, "/news/2009/04/school-fete.html"},
          {1, "/news/2009/04/school-fete.html"},
          {3, "/media/fete.jpg"},
          {9, "http://ads.example.com/show?slot=3"},
          {6, "/search"},
          {1, "/about/contact.html"},
          {1, "mailto:news@gazette.example.com"},
          {14, "http://stats.example.com/track.js"}}},
    };
    for (const auto& [name, expected] : pages)
    {
        // Names the page in every failure reported inside this iteration.
        SCOPED_TRACE(name);
        const std::string html = ReadFixture(name);
        // An empty read means the fixture was not found. ASSERT ends the whole test here rather
        // than comparing an empty page's links.
        ASSERT_FALSE(html.empty());
        EXPECT_EQ(WalkPage(html), expected);
    }
}

// Checks per-tag rules on small snippets. Attribute names match without regard to case, and the
// first occurrence of an attribute wins. A present href, even an empty one, suppresses the name
// report: `<a href='' name=n>` gives only {1, ""}. The mask then drops kinds whose bit is clear.
TEST(LinkWalk, TagRulesAndMask)
{
    const struct
    {
        const char* html;
        uint32_t mask;
        Links links;
    } cases[] = {
        {"<A NAME=x HREF=y>", kAllKinds, {{1, "y"}}},
        {"<a name=x>", kAllKinds, {{2, "x"}}},
        {"<a title=t>", kAllKinds, {}},
        {"<a href>", kAllKinds, {}},
        {"<a href='' name=n>", kAllKinds, {{1, ""}}},
        // An attribute given twice counts with its first value.
        {"<a href=one href=two>", kAllKinds, {{1, "one"}}},
        {"<a HREF=one xhref=x href=two>", kAllKinds, {{1, "one"}}},
        {"<img src=one SRC=two srcset='a 1x' srcset='b 2x'>", ~0u, {{3, "one"}, {3, "a"}}},
        {"<IMG>", 1u << 2, {{3, ""}}},
        {"<IMG>", ~(1u << 2), {}},
        {"<img src=a><a href=b><frame src=c>", (1u << 0) | (1u << 7), {{1, "b"}, {8, "c"}}},
        {"<input type=text><script></script><bgsound>", kAllKinds, {}},
        {"<link rel=x><area alt=y>", kAllKinds, {}},
        {"<form><embed><object><iframe>", kAllKinds, {{6, ""}, {15, ""}, {16, ""}, {9, ""}}},
        {"<layer src=s background=b><ilayer src=t>", kAllKinds, {{11, "b"}, {10, "s"}, {12, "t"}}},
        {"<applet archive=a.jar>", 1u << 17, {{18, ""}}},
        {"<body><table><td background=d><th background=h>", kAllKinds, {{21, "d"}, {22, "h"}}},
        {"<a href=\"a&amp;b&lt;&quot;\">", kAllKinds, {{1, "a&b<\""}}},
        // Character references of HTML, numeric and named, in any value.
        {"<a href=\"issue?&#64;action=x&#x26;y=1\">", kAllKinds, {{1, "issue?@action=x&y=1"}}},
        {"<img src=\"a&AMP;b&copy;.png\">", kAllKinds, {{3, "a&b\xC2\xA9.png"}}},
        {"<a href=\"p?a=1&copy=2&amp\">", kAllKinds, {{1, "p?a=1&copy=2&amp"}}},
        // META refresh and e-mail.
        {"<meta http-equiv=REFRESH content=\"5; URL=http://h/\">", kAllKinds, {{24, "http://h/"}}},
        {"<meta http-equiv=refresh content=\"0;url='x.html' \">", kAllKinds, {{24, "x.html"}}},
        {"<meta http-equiv=refresh content='0; url = \"y.html'>", kAllKinds, {{24, "y.html"}}},
        {"<meta http-equiv=refresh content=\"10\">", kAllKinds, {}},
        {"<meta http-equiv=refresh>", kAllKinds, {}},
        {"<meta http-equiv=expires content=\"url=x\">", kAllKinds, {}},
        {"<meta http-equiv=refresh name=email content=\"a@b\">", kAllKinds, {}},
        {"<meta name=Email content=\"a@b\">", kAllKinds, {{25, "mailto:a@b"}}},
        {"<meta name=email content=\"MailTo:a@b\">", kAllKinds, {{25, "MailTo:a@b"}}},
        {"<meta name=email>", kAllKinds, {}},
        // End tags and stray markup carry no links; elements in any state do.
        {"</a href=x><b><a href=y></b>", kAllKinds, {{1, "y"}}},
        // Script content is text: a '<' in it does not swallow what follows.
        {"<script>if (a<b) { s = '<a href=\"in.html\">'; }</script><a href=after.html>", kAllKinds,
         {{1, "after.html"}}},
        {"<p>5 < 6 <a href=x>", kAllKinds, {{1, "x"}}},
        {"<img alt=\"a > b\" src=x.png>", kAllKinds, {{3, "x.png"}}},
        {"<!-- <a href=gone> --><a href=kept>", kAllKinds, {{1, "kept"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.html);
        // Each snippet is parsed afresh with its own mask, so the cases do not affect one another.
        EXPECT_EQ(WalkPage(c.html, c.mask), c.links);
    }
}

// The sources a browser loads that came after the first 26 kinds, and the
// text-only elements whose markup is no link.
TEST(LinkWalk, MediaSrcsetStyleSheetsAndTextOnlyElements)
{
    // Covers kinds 26 to 28 (media sources, CSS url() and CSS @import), together with STYLE
    // content, style attributes, text-only elements and form-submitting buttons.
    const struct
    {
        const char* html;
        Links links;
    } cases[] = {
        {"<img src=a.png srcset=\"a-2x.png 2x, a-3x.png 3x\">", {{3, "a.png"}, {3, "a-2x.png"}, {3, "a-3x.png"}}},
        {"<picture><source srcset=\"w.webp 1x,w2.webp 2x\" type=image/webp><img src=p.png></picture>",
         {{26, "w.webp"}, {26, "w2.webp"}, {3, "p.png"}}},
        {"<video src=v.mp4 poster=p.jpg><source src=v.webm><track src=subs.vtt></video><audio src=s.ogg>",
         {{26, "v.mp4"}, {26, "p.jpg"}, {26, "v.webm"}, {26, "subs.vtt"}, {26, "s.ogg"}}},
        {"<video><audio><track kind=captions><source type=x>", {}},
        {"<object data=movie.swf src=old.swf><object src=old.swf><object>",
         {{16, "movie.swf"}, {16, "old.swf"}, {16, ""}}},
        // Every LINK, whatever its REL.
        {"<link rel=icon href=favicon.ico><link rel=preload href=font.woff2 as=font>",
         {{4, "favicon.ico"}, {4, "font.woff2"}}},
        // STYLE content and style attributes, entities decoded only in the
        // attribute (STYLE content is raw text).
        {"<style>@import 'base.css'; body{background:url(bg.png)} a:after{content:'<a href=no>'}</style>"
         "<a href=yes>",
         {{28, "base.css"}, {27, "bg.png"}, {1, "yes"}}},
        {"<style>a{b:url(&amp;.png)}</style>", {{27, "&amp;.png"}}},
        {"<div style=\"background:url(&quot;d.png&quot;)\"><p STYLE='x:url(p.png)' style='y:url(no.png)'>",
         {{27, "d.png"}, {27, "p.png"}}},
        {"<td background=t.png style='background-image:url(s.png)'>", {{21, "t.png"}, {27, "s.png"}}},
        {"<div style='color:red'><div data-x='(' style=''>", {}},
        // TEXTAREA and TITLE hold text: markup inside them is no link.
        {"<title>a <a href=no.html> title</title><textarea><a href=no2.html><img src=no.png></textarea>"
         "<a href=after.html>",
         {{1, "after.html"}}},
        {"<TEXTAREA>x</TEXTAREA ><a href=after.html>", {{1, "after.html"}}},
        // A submit button's FORMACTION is where the form goes when it is
        // pressed: a form target like FORM ACTION. Buttons that submit
        // nothing, and INPUTs of other types, have none.
        {"<form action=a><button formaction=b>x</button><button type=SUBMIT formaction=c>y</button>"
         "<button type=bogus formaction=d>z</button><button type=Button formaction=no>"
         "<button type=reset formaction=no2><button formaction>no3</button><button formaction=''>e</button></form>",
         {{6, "a"}, {6, "b"}, {6, "c"}, {6, "d"}, {6, ""}}},
        {"<input type=submit formaction=s><input TYPE=Image src=i.png formaction=t>"
         "<input type=text formaction=no><input formaction=no2><input type=button formaction=no3>",
         {{6, "s"}, {7, "i.png"}, {6, "t"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.html);
        // ~0u also sets bits 25 to 27, which kAllKinds lacks, so the media and CSS kinds are
        // reported.
        EXPECT_EQ(WalkPage(c.html, ~0u), c.links);
    }
    // The new kinds obey the mask like the others.
    EXPECT_EQ(WalkPage("<img src=a srcset='b 2x'><video src=v><style>a{b:url(c)}</style><p style='b:url(d)'>",
                       (1u << 2) | (1u << 25)),
              (Links{{3, "a"}, {3, "b"}, {26, "v"}}));
}

// Uses a start context of 1 and a step of 10. TABLE is reported with 1 and returns 11, TD receives
// 11 and returns 21, and the anchor inside receives 21. Inside LAYER, the anchor receives 11 from
// the SRC report, not from the BACKGROUND report.
TEST(LinkWalk, ContextsFollowTheTree)
{
    std::unique_ptr<CXmlNode> root = CXmlNode::Create();
    ASSERT_TRUE(CXmlParser(CXmlParser::kHtml)
                    .ParseString(*root,
                                 "<table background=t><tr><td background=d><a href=x></a></td></tr></table>"
                                 "<layer background=lb src=ls><a href=y></a></layer>"
                                 "<applet archive=aa codebase=ac><a href=z></a></applet>",
                                 nullptr));
    CCollectingSink sink;
    sink.m_step = 10;
    WalkLinks(*root, sink, 1, kAllKinds, nullptr);
    EXPECT_EQ(sink.m_links, (Links{{20, "t"}, {21, "d"}, {1, "x"}, {11, "lb"}, {10, "ls"}, {1, "y"}, {17, "aa"},
                                   {18, "ac"}, {1, "z"}}));
    // A report's result is the context below it; layer backgrounds and applet
    // archives give results that nothing uses.
    EXPECT_EQ(sink.m_contexts, (std::vector<intptr_t>{1, 11, 21, 1, 1, 11, 1, 1, 11}));
    // The element passed with each report is the one that carries the attribute, named as the
    // parser stored it.
    EXPECT_EQ(sink.m_elements, (std::vector<std::string>{"table", "td", "a", "layer", "layer", "a", "applet",
                                                         "applet", "a"}));
}

// XML mode builds a real A element inside SCRIPT. That way the test shows the walker itself
// declines to descend into SCRIPT, while it still reports the script's own SRC.
TEST(LinkWalk, ScriptChildrenAreNotWalked)
{
    std::unique_ptr<CXmlNode> root = CXmlNode::Create();
    ASSERT_TRUE(CXmlParser(CXmlParser::kXml)
                    .ParseString(*root, "<r><script src='s.js'><a href='in'></a></script><a href='out'></a></r>",
                                 nullptr));
    CCollectingSink sink;
    WalkLinks(*root, sink, 0, kAllKinds, nullptr);
    EXPECT_EQ(sink.m_links, (Links{{14, "s.js"}, {1, "out"}}));
}

TEST(LinkWalk, CancelEndsTheWalk)
{
    // Returns 0 for the first four polls and 1 from the fifth on. A nonzero poll ends the walk.
    class CStopAfter : public ICancelPoll
    {
    public:
        int Poll() override { return ++m_polls > 4 ? 1 : 0; }
        int m_polls = 0;
    } cancel;
    std::unique_ptr<CXmlNode> root = CXmlNode::Create();
    ASSERT_TRUE(CXmlParser(CXmlParser::kHtml).ParseString(*root, "<a href=1><a href=2><a href=3><a href=4>", nullptr));
    CCollectingSink sink;
    // Passing the poll as the last argument makes the walker consult it as it goes, rather than
    // walking unchecked as with nullptr.
    WalkLinks(*root, sink, 0, kAllKinds, &cancel);
    // Polls: root, then the first three anchors; the fifth poll stops.
    EXPECT_EQ(sink.m_links, (Links{{1, "1"}, {1, "2"}, {1, "3"}}));
}

// Builds 100000 repeats of three unclosed tags, so the page can nest hundreds of thousands of
// levels deep. A walk that recursed once per level could exhaust the stack here.
TEST(LinkWalk, DeepPagesAreWalkedWithoutRecursion)
{
    std::string html;
    for (int i = 0; i < 100000; ++i)
        html += "<b><i><td background=x.gif>";
    html += "<a href=deep.html>";
    // The mask keeps only A HREF (bit 0), so the many TD BACKGROUND links (kind 21) are not
    // reported and exactly one link is expected.
    const Links links = WalkPage(html, 1u << 0);
    EXPECT_EQ(links, (Links{{1, "deep.html"}}));
}

TEST(LinkWalk, TablesOfTagsAndKinds)
{
    // The array position is the expected tag index; index 0 is the empty name.
    const char* tags[] = {"",      "A",      "IMG",    "LINK", "AREA",  "FORM", "INPUT", "FRAME", "IFRAME", "LAYER", "ILAYER",
                          "SCRIPT", "EMBED", "OBJECT", "APPLET", "BODY", "TABLE", "TD", "TH", "BGSOUND", "META",
                          "SOURCE", "VIDEO", "AUDIO", "TRACK", "STYLE", "BUTTON"};
    for (int i = 0; i < 27; ++i)
    {
        EXPECT_EQ(GetTagIndex(tags[i]), i) << tags[i];
        std::string lower(tags[i]);
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        EXPECT_EQ(GetTagIndex(lower), i) << lower;
    }
    EXPECT_EQ(GetTagIndex("DIV"), -1);
    // A known name with extra characters does not match, so the lookup is not by prefix.
    EXPECT_EQ(GetTagIndex("AREAS"), -1);
    // Names are looked up by a key of at most seven folded characters and
    // the length: longer names, a NUL inside and bytes past ASCII match
    // nothing.
    EXPECT_EQ(GetTagIndex("BGSOUNDS"), -1);
    // The first seven characters fold to the key for BGSOUND, but the length of 14 differs, so
    // nothing matches.
    EXPECT_EQ(GetTagIndex("BGSOUNDBGSOUND"), -1);
    // An explicit length of 2 keeps the NUL in the name, and the NUL stops any match.
    EXPECT_EQ(GetTagIndex(std::string_view("A\0", 2)), -1);
    EXPECT_EQ(GetTagIndex(std::string_view("\0", 1)), -1);
    EXPECT_EQ(GetTagIndex("\xC1"), -1);
    EXPECT_EQ(GetTagIndex("t\xC4"), -1);

    std::vector<std::string> names;
    CStringArrayVisitor visitor(names);
    // The visitor appends each kind name to names in kind order, so names[k] is the name of kind
    // k.
    FillLinkKindNames(visitor);
    // The first 26 keep their numbers; the later kinds come after them.
    ASSERT_EQ(names.size(), 29u);
    for (int kind = 0; kind < 29; ++kind)
        EXPECT_EQ(names[kind], GetLinkKindName(kind));
    EXPECT_EQ(names[0], "Not tagged");
    EXPECT_EQ(names[1], "A HREF");
    // The trailing space is part of the expected name and is compared exactly.
    EXPECT_EQ(names[4], "LINK HREF ");
    EXPECT_EQ(names[13], "ILAYER BACKGROUND");
    EXPECT_EQ(names[25], "META EMAIL");
    EXPECT_EQ(names[26], "MEDIA SRC");
    EXPECT_EQ(names[27], "CSS URL");
    EXPECT_EQ(names[28], "CSS IMPORT");
    // Kinds outside 0 to 28, on either side, give the same name as kind 0.
    EXPECT_STREQ(GetLinkKindName(-1), "Not tagged");
    EXPECT_STREQ(GetLinkKindName(29), "Not tagged");
}

TEST(LinkWalk, MetaRefreshUrl)
{
    // Each case gives a refresh content value and the expected URL text, or null when the value
    // holds no URL.
    const struct
    {
        const char* content;
        const char* url; // null: none
    } cases[] = {
        {"5; URL=http://h/", "http://h/"},
        {"url=x", "x"},
        {"0;URL=", ""},
        {"0; u r l = y", " y"},
        {"10", nullptr},
        {"5; URI=x", "x"},
        {"=x", nullptr},
        {"ur=x", nullptr},
        {"lru=x", nullptr},
        {"0; xurl=a=b", "a=b"},
    };
    for (const auto& c : cases)
    {
        const char* url = GetMetaRefreshUrl(c.content);
        if (!c.url)
        {
            EXPECT_EQ(url, nullptr) << c.content;
            continue;
        }
        ASSERT_NE(url, nullptr) << c.content;
        EXPECT_STREQ(url, c.url) << c.content;
        // Checks that the result lies at or after the start of content, which shows it points into
        // the given text rather than into separate storage.
        EXPECT_GE(url, c.content);
    }
    // A null content value gives null, not a crash.
    EXPECT_EQ(GetMetaRefreshUrl(nullptr), nullptr);
}
