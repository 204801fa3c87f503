#include "foundation/markup/CssReferenceScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// "u:" for url(), "i:" for @import, then the URL.
std::vector<std::string> Scan(std::string_view css)
{
    std::vector<std::string> found;
    CCssReferenceScanner scanner(css);
    CCssReferenceScanner::Reference reference;
    // Bounded: a scanner that stopped advancing would show as extra results.
    for (int i = 0; i < 100 && scanner.Next(reference); ++i)
    {
        found.push_back((reference.m_kind == CCssReferenceScanner::kImport ? "i:" : "u:") + reference.m_url);
        EXPECT_LE(reference.m_begin, reference.m_end);
        EXPECT_LE(reference.m_end, css.size());
    }
    return found;
}
} // namespace

// What a browser's CSS tokenizer loads from the same text (CSS Syntax Level
// 3: url tokens, url functions with a string, @import with a string or url).
TEST(CssReferenceScanner, FindsTheReferencesABrowserLoads)
{
    using V = std::vector<std::string>;
    const struct
    {
        const char* css;
        V refs;
    } cases[] = {
        {"body { background: url(img/bg.png) }", {"u:img/bg.png"}},
        {"a{b:URL( spaced.png )}", {"u:spaced.png"}},
        {"a{b:url(\"a b.png\")} c{d:url('q.png')}", {"u:a b.png", "u:q.png"}},
        {"a{b:url(a\\)b.png)}", {"u:a)b.png"}},
        {"a{b:url(x\\20y.png)}", {"u:x y.png"}},
        {"a{b:url(\"a\\\"b.png\")}", {"u:a\"b.png"}},
        {"a{b:url(\"\\41 .png\")}", {"u:A.png"}},
        {"a{b:url(\\0)}", {"u:\xEF\xBF\xBD"}},
        // A backslash before a line end continues a string.
        {"a{b:url(\"long\\\nname.png\")}", {"u:longname.png"}},
        // Comments and strings hide what looks like a reference.
        {"/* url(no.png) */ a{b:url(yes.png)}", {"u:yes.png"}},
        {"a{content:\"url(no.png)\"} b{c:url(yes.png)}", {"u:yes.png"}},
        {"a{content:'it\\'s url(no)'}", {}},
        // Inside an unquoted url, "/*" is no comment.
        {"a{b:url(/*x*/y.png)}", {"u:/*x*/y.png"}},
        // Only the name "url" makes the function, escapes decoded.
        {"a{b:myurl(no.png) c:-url(no.png) d:5url(no.png)}", {}},
        {"#url(no.png) a{b:\\75 rl(esc.png)}", {"u:esc.png"}},
        {"a{b:url (no.png)}", {}},
        // Bad URLs are dropped, and scanning goes on after their ')'.
        {"a{b:url(a b.png) c:url(ok.png)}", {"u:ok.png"}},
        {"a{b:url(a\"b.png) c:url(ok.png)}", {"u:ok.png"}},
        {"a{b:url(a(b.png) c:url(ok.png)}", {"u:ok.png"}},
        {"a{b:url(a\\\nb) c:url(ok.png)}", {"u:ok.png"}},
        {"a{b:url(bad x\\) still) c:url(ok.png)}", {"u:ok.png"}},
        // A line end makes a bad string: no reference. (A quote after it
        // would open a string to the end of the text.)
        {"a{b:url(\"broken\n.png)} c{d:url(ok.png)}", {"u:ok.png"}},
        {"a{b:url(\"broken\n.png\")} c{d:url(in-a-string.png)}", {}},
        // Empty URLs name nothing.
        {"a{b:url() c:url(\"\") d:url(  )}", {}},
        // @import takes a string or a url, after blanks and comments.
        {"@import \"base.css\";\n@import url(print.css) print;", {"i:base.css", "i:print.css"}},
        {"@IMPORT/**/'x.css';", {"i:x.css"}},
        {"@import url(\"q.css\") screen;", {"i:q.css"}},
        {"@import foo; a{b:url(c.png)}", {"u:c.png"}},
        {"@importx 'no.css'; @media print { a { b: url(m.png) } }", {"u:m.png"}},
        // @font-face sources and several urls in one declaration.
        {"@font-face{src:url(f.woff2) format('woff2'),url(f.woff) format('woff')}", {"u:f.woff2", "u:f.woff"}},
        {"a{background:url(a.png),url(b.png)}", {"u:a.png", "u:b.png"}},
        // HTML comment markers, as old pages wrap their STYLE content.
        {"<!--\na{b:url(x.png)}\n-->", {"u:x.png"}},
        // Text that ends inside a URL or a comment.
        {"a{b:url(end.png", {"u:end.png"}},
        {"a{b:url(\"end.png", {"u:end.png"}},
        {"a{b:url(ok.png)} /* open", {"u:ok.png"}},
        {"a{b:url(", {}},
        {"\\", {}},
        {"", {}},
        // Non-ASCII stays as UTF-8 bytes.
        {"a{b:url(b\xC3\xA4r.png)}", {"u:b\xC3\xA4r.png"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scan(c.css), c.refs) << c.css;
}

// The offsets span the reference's own text, for the tag text and position
// shown with a link.
TEST(CssReferenceScanner, OffsetsSpanTheReferenceText)
{
    const std::string css = "a { b: url( x.png ) }\n@import 'y.css';";
    CCssReferenceScanner scanner(css);
    CCssReferenceScanner::Reference reference;
    ASSERT_TRUE(scanner.Next(reference));
    EXPECT_EQ(css.substr(reference.m_begin, reference.m_end - reference.m_begin), "url( x.png )");
    ASSERT_TRUE(scanner.Next(reference));
    EXPECT_EQ(css.substr(reference.m_begin, reference.m_end - reference.m_begin), "@import 'y.css'");
    EXPECT_FALSE(scanner.Next(reference));
    EXPECT_FALSE(scanner.Next(reference));
}
