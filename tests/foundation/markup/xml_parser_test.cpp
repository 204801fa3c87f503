/*
 * Checks the markup parser in its HTML, strict XML and flat modes by parsing strings and streams
 * into CXmlNode trees. The results are compared as text printed back by Written or as
 * one-line-per-node dumps from Dump. Helper streams feed the parser one byte per read or cancel it
 * after a chosen number of polls. The same page parsed from a string, a block stream, a trickle
 * stream or into an arena must give the same tree. Further tests cover token classification, end
 * positions, very deep nesting, round trips of the program's own written files, and the string
 * reader stream.
 */
#include "foundation/markup/XmlParser.h"

#include "foundation/files/BufferedFile.h"
#include "foundation/threads/CancelPoll.h"
#include "foundation/markup/MarkupReader.h"
#include "foundation/files/RawFile.h"
#include "foundation/text/StringReaderStream.h"
#include "foundation/text/StringVisitors.h"
#include "foundation/markup/XmlNode.h"
#include "foundation/markup/XmlNodeArena.h"
#include "foundation/markup/XmlWriter.h"

#include "tests/support/TempFolder.h"
#include "foundation/text/StringLineSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string Written(const CXmlNode& node)
{
    CStringLineSink sink;
    // The write itself must succeed. Every expected "written" string in these tests has this form:
    // two-space indents and "\n" after each node.
    EXPECT_TRUE(node.Write(sink, "  ", "", "\n", CXmlNode::kMaskAll, false));
    return sink.GetText();
}

// One line per node: depth, type, name and markup, in document order.
std::string Dump(const CXmlNode& node, int depth = 0)
{
    // One space of indent per depth and the type as a plain number. The root has an empty name and
    // markup, so its line reads "0 [] ".
    std::string out = std::string(static_cast<size_t>(depth), ' ') + std::to_string(node.GetType()) + " [" +
                      node.GetName() + "] " + std::string(node.GetMarkup()) + "\n";
    // Recurses once per level, so it suits trees of ordinary depth only;
    // DeepAndUnclosedMarkupStaysLinear walks its deep chain with a loop instead.
    for (size_t i = 0; i < node.GetChildCount(); ++i)
        out += Dump(*node.GetChild(i), depth + 1);
    return out;
}

std::string ReadFixture(const std::string& name)
{
    // Binary mode keeps "\r\n" as it is in the fixture. A missing file gives an empty string,
    // which the size check in StreamsGiveTheSameTreeAsStrings catches.
    std::ifstream in(std::string(TW_FIXTURES_DIR) + "/html/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Hands out at most one byte per read, so every look-ahead of the reader
// crosses a block boundary.
class CTrickleStream : public StreamInterface
{
public:
    explicit CTrickleStream(std::string text)
        : m_text(std::move(text))
    {
    }
    int32_t Read(void* buffer, int32_t count) override
    {
        // A count of zero or less, or a position past the text, reads as end of input.
        if (count <= 0 || m_position >= m_text.size())
            return 0;
        // Copies a single byte even when count asks for more, so the parser must keep reading
        // until it has a whole token.
        static_cast<char*>(buffer)[0] = m_text[m_position++];
        return 1;
    }
    // Write, Tell and Seek only report -1, so reading is the only working operation.
    int32_t Write(const void*, int32_t) override { return -1; }
    int64_t Tell() override { return -1; }
    int64_t Seek(int64_t, int) override { return -1; }

private:
    std::string m_text;
    size_t m_position = 0;
};

// Reports non-zero from the given poll on (counted from 1).
class CCancelAfter : public ICancelPoll
{
public:
    explicit CCancelAfter(int stopAt)
        : m_stopAt(stopAt)
    {
    }
    // Counts every call. With stopAt 3, the first two calls return 0, and the third and every
    // later one return the non-zero 7.
    int Poll() override { return ++m_polls >= m_stopAt ? 7 : 0; }

    // Public so a test can see how many polls the parser made before it stopped.
    int m_polls = 0;

private:
    int m_stopAt;
};

struct TreeCase
{
    // One of CXmlParser's mode constants, passed straight to the constructor.
    int mode;
    const char* input;
    const char* written;
    // The expected return of ParseString. It is false where the input ends inside markup or strict
    // XML breaks off.
    bool complete;
};
} // namespace

TEST(XmlParser, TreesWrittenBack)
{
    // Each case gets a fresh root. Nesting shows in the written text as two-space indents, and a
    // node with no indent under an element is a sibling, not a child.
    const TreeCase cases[] = {
        // Self-nesting elements never take children; their end tags stay as strays.
        {CXmlParser::kHtml, "<div>a<div>b</div></div>", "<div>\na\n<div>\nb\n</div>\n</div>\n", true},
        {CXmlParser::kHtml, "<p>one<p>two", "<p>\none\n<p>\ntwo\n", true},
        {CXmlParser::kHtml, "<ul><li>a<li>b</ul>", "<ul>\n  <li>\n  a\n  <li>\n  b\n</ul>\n", true},
        // Empty elements take no children; "<br/>" is named "br/" and does.
        {CXmlParser::kHtml, "<br>x<img src=x>y", "<br>\nx\n<img src=x>\ny\n", true},
        {CXmlParser::kHtml, "<br/>x", "<br/>\n  x\n", true},
        // An end tag closes an ancestor and leaves the elements between open.
        {CXmlParser::kHtml, "<html><body><b>bold</body>after</html>",
         "<html>\n  <body>\n    <b>\n      bold\n  </body>\n  after\n</html>\n", true},
        // An ancestor directly under the root is closed, and the end tag stays where it was met.
        {CXmlParser::kHtml, "<html><b>x</html>y</html>",
         "<html>\n  <b>\n    x\n    </html>\n    y\n    </html>\n</html>\n", true},
        {CXmlParser::kHtml, "</p>text", "</p>\ntext\n", true},
        {CXmlParser::kHtml, "<B>x</b>", "<B>x</B>\n", true},
        // An end tag without a name never closes the document.
        {CXmlParser::kHtml, "<b></>x", "<b>\n  </>\n  x\n", true},
        {CXmlParser::kHtml, "</>x", "</>\nx\n", true},
        // Script and style content is text up to the end tag.
        {CXmlParser::kHtml, "<script>if (a<b) x='</p>';</script><a href=y>",
         "<script>if (a<b) x='</p>';</script>\n<a href=y>\n", true},
        {CXmlParser::kHtml, "<STYLE>p > a {}</Style >z", "<STYLE>p > a {}</STYLE>\nz\n", true},
        {CXmlParser::kHtml, "<script>a</scripts><b></script>", "<script>a</scripts><b></script>\n", true},
        {CXmlParser::kHtml, "<script>never ends <a href=x>", "<script>\n  never ends <a href=x>\n", true},
        // A '<' that cannot start markup is text, as in a browser.
        {CXmlParser::kHtml, "5 < 10 <b>x</b> <>", "5 < 10\n<b>x</b>\n<>\n", true},
        // A quoted attribute value may hold '>'.
        {CXmlParser::kHtml, "<img alt=\"a > b\" src='c>d'>", "<img alt=\"a > b\" src='c>d'>\n", true},
        // Comments end at a '>' after two dashes that follow the opening.
        {CXmlParser::kHtml, "<!-- a > b -- c -->x", "<!-- a > b -- c -->\nx\n", true},
        {CXmlParser::kHtml, "<!-->x-->y", "<!-->x-->\ny\n", true},
        {CXmlParser::kHtml, "<!DOCTYPE html><?php x ?>", "<!DOCTYPE html>\n<?php x ?>\n", true},
        // The input ending inside markup drops that markup.
        {CXmlParser::kHtml, "<b>x</b><a href=", "<b>x</b>\n", false},
        {CXmlParser::kHtml, "x<!-- open", "x\n", false},
        {CXmlParser::kHtml, "  \r\n\t ", "", true},
        // Strict XML.
        {CXmlParser::kXml, "<a><b/><c x='1'/><d>t</d></a>", "<a>\n  <b/>\n  <c x='1'/>\n  <d>t</d>\n</a>\n", true},
        {CXmlParser::kXml, "<a><b></a><c/>", "<a>\n  <b>\n", false},
        {CXmlParser::kXml, "<r>x</R>", "<r>\n  x\n", false},
        {CXmlParser::kXml, "</a><b/>", "", false},
        {CXmlParser::kXml, "<a>x</a><>y", "<a>x</a>\n", false},
        {CXmlParser::kXml, "< a>x</a>", "< a>\nx\n", false},
        // Flat list.
        {CXmlParser::kFlat, "<a><b>x</b></a>", "<a>\n<b>\nx\n", true},
        {7, "<br/>y", "<br/>\ny\n", true},
    };
    for (const TreeCase& c : cases)
    {
        SCOPED_TRACE(c.input);
        // A new root per case, so nothing from an earlier case reaches the written text.
        std::unique_ptr<CXmlNode> root = CXmlNode::Create();
        // Both the result and the tree are checked. On a false result the tree still holds what
        // came before the break: "<a><b></a><c/>" keeps <a> and <b>, and drops the rest.
        EXPECT_EQ(CXmlParser(c.mode).ParseString(*root, c.input, nullptr), c.complete);
        EXPECT_EQ(Written(*root), c.written);
    }
}

TEST(XmlParser, NodeTypesAndNames)
{
    std::unique_ptr<CXmlNode> root = CXmlNode::Create();
    // </a> closes <A> despite the case and leaves no node of its own. "</p>" matches nothing and
    // stays as a stray. "< x>", with a space after '<', gets the same type as the text "t".
    ASSERT_TRUE(CXmlParser(CXmlParser::kHtml).ParseString(*root, "<!-- c --><A HREF=x>t</a></p>< x>", nullptr));
    EXPECT_EQ(Dump(*root), "0 [] \n"
                           " 6 [] <!-- c -->\n"
                           " 3 [A] <A HREF=x>\n"
                           "  1 [] t\n"
                           " 5 [] </p>\n"
                           " 1 [] < x>\n");

    // Strict XML: an empty-element tag is named without its '/'; a start tag
    // without a name is stray markup and takes no children.
    ASSERT_TRUE(CXmlParser(CXmlParser::kXml).ParseString(*root, "<?xml version=\"1.0\"?><r><Item/>< x><y/></r>", nullptr));
    EXPECT_EQ(Dump(*root), "0 [] \n"
                           " 7 [?xml] <?xml version=\"1.0\"?>\n"
                           " 3 [r] <r>\n"
                           "  4 [Item] <Item/>\n"
                           "  5 [] < x>\n"
                           "  4 [y] <y/>\n");
}

TEST(XmlParser, TokenClassificationAndTagNames)
{
    const CXmlParser html(CXmlParser::kHtml);
    const CXmlParser xml(CXmlParser::kXml);
    // The two modes differ only for tokens that end in "/>". HTML gives those the type of an
    // ordinary start tag (compare " \t<a b=c>\n"), while XML gives them a type of their own. An
    // empty token has the type of plain text, and an unfinished "<a" has the type of "<>".
    const struct
    {
        const char* token;
        int htmlType;
        int xmlType;
    } classes[] = {
        {"", 1, 1},          {"text", 1, 1},      {"<>", 5, 5},         {"<a", 5, 5},
        {"</a>", 3, 3},      {"<!x>", 6, 6},      {"<?x?>", 7, 7},      {"<a/>", 2, 4},
        {" \t<a b=c>\n", 2, 2}, {"<a b='/'/>", 2, 4}, {"<//>", 3, 3},
    };
    for (const auto& c : classes)
    {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(html.ClassifyMarkupToken(c.token), c.htmlType);
        EXPECT_EQ(xml.ClassifyMarkupToken(c.token), c.xmlType);
    }

    // The expectations show several rules. Leading '<' and '/' are skipped, and the name ends at
    // white space or '>'. A slash just before '>' stays in the name, so "<br/>" gives "br/" and
    // "<br />" gives "br". A token with no closing '>', a comment and plain text all have no name.
    const struct
    {
        const char* token;
        const char* name;
    } names[] = {
        {"<br/>", "br/"},      {"<br />", "br"},          {"</a>", "a"},      {"<!-- x -->", ""},
        {"<!DOCTYPE html>", "!DOCTYPE"}, {"<?xml v?>", "?xml"}, {"ab", ""},  {"<a", ""},
        {"<a\tb=c>", "a"},     {"<<//x>>", "x"},          {"<a\r\nb>", "a"}, {"<>", ""},
    };
    for (const auto& n : names)
        EXPECT_EQ(CXmlParser::GetTagName(n.token), n.name) << n.token;

    // Matching ignores case, as "BR", "Meta" and "Li" show.
    for (const char* name : {"BR", "hr", "Meta", "FRAME", "param", "IMG", "input", "OPTION", "link"})
        EXPECT_TRUE(CXmlParser::IsEmptyElementName(name)) << name;
    for (const char* name : {"P", "div", "Li"})
        EXPECT_TRUE(CXmlParser::IsImplicitCloseName(name)) << name;
    // No prefix or extension matches ("BRR", "DIVX", "INPUTINPUT"). Neither does a name with an
    // embedded NUL ("BR\0" of length 3) or a non-ASCII byte. So names are compared over their full
    // length, not as C strings.
    for (std::string_view name : {std::string_view(""), std::string_view("A"), std::string_view("BRR"),
                                  std::string_view("DIVX"), std::string_view("area"), std::string_view("TD"),
                                  std::string_view("OPTIONS"), std::string_view("INPUTINPUT"),
                                  std::string_view("BR\0", 3), std::string_view("P\0", 2),
                                  std::string_view("\xD0")})
    {
        EXPECT_FALSE(CXmlParser::IsEmptyElementName(name)) << name;
        EXPECT_FALSE(CXmlParser::IsImplicitCloseName(name)) << name;
    }
}

TEST(XmlParser, PositionsAreWhereTokensEnd)
{
    std::unique_ptr<CXmlNode> root = CXmlNode::Create();
    ASSERT_TRUE(CXmlParser(CXmlParser::kHtml).ParseString(*root, "<a>\nxy<b\nc=d>\n\n", nullptr));
    const CXmlNode* a = root->GetChild(0);
    const CXmlNode* text = a->GetChild(0);
    const CXmlNode* b = a->GetChild(1);
    ASSERT_TRUE(a && text && b);
    EXPECT_EQ((std::vector<int>{a->GetColumn(), a->GetLine(), a->GetOffset()}), (std::vector<int>{3, 0, 3}));
    EXPECT_EQ((std::vector<int>{text->GetColumn(), text->GetLine(), text->GetOffset()}),
              (std::vector<int>{2, 1, 6}));
    EXPECT_EQ((std::vector<int>{b->GetColumn(), b->GetLine(), b->GetOffset()}), (std::vector<int>{4, 2, 13}));
}

TEST(XmlParser, StreamsGiveTheSameTreeAsStrings)
{
    // The script end tag and comment ends land on every possible split.
    std::string page = ReadFixture("news.html") + ReadFixture("imagemap.html") + ReadFixture("frames.html");
    // Guards against a missing fixture, which ReadFixture returns as an empty string.
    ASSERT_GT(page.size(), 5000u);
    // Long enough to need several blocks of the reader.
    std::string big;
    // Repeats the page until it passes 300000 bytes, so the stream reader has to refill its buffer
    // many times.
    while (big.size() < 300000)
        big += page;

    for (const std::string* text : {&page, &big})
    {
        std::unique_ptr<CXmlNode> fromString = CXmlNode::Create();
        std::unique_ptr<CXmlNode> fromStream = CXmlNode::Create();
        const CXmlParser parser(CXmlParser::kHtml);
        EXPECT_TRUE(parser.ParseString(*fromString, *text, nullptr));
        CStringReaderStream stream(*text);
        EXPECT_TRUE(parser.ParseStream(*fromStream, stream, nullptr));
        EXPECT_EQ(Dump(*fromStream), Dump(*fromString));
        // The last top-level node's offset must match too. This shows that positions keep counting
        // across buffer refills.
        EXPECT_EQ(fromStream->GetChild(fromStream->GetChildCount() - 1)->GetOffset(),
                  fromString->GetChild(fromString->GetChildCount() - 1)->GetOffset());
    }

    std::unique_ptr<CXmlNode> fromString = CXmlNode::Create();
    std::unique_ptr<CXmlNode> fromTrickle = CXmlNode::Create();
    // With one byte per Read, every token is split at every possible point.
    CTrickleStream trickle(page);
    EXPECT_TRUE(CXmlParser(CXmlParser::kHtml).ParseString(*fromString, page, nullptr));
    EXPECT_TRUE(CXmlParser(CXmlParser::kHtml).ParseStream(*fromTrickle, trickle, nullptr));
    EXPECT_EQ(Dump(*fromTrickle), Dump(*fromString));
}

TEST(XmlParser, CancelStopsAndKeepsTheTree)
{
    std::unique_ptr<CXmlNode> root = CXmlNode::Create();
    // Gives the root a child, so the test can see that the cancelled parse clears it.
    ASSERT_TRUE(CXmlParser(CXmlParser::kHtml).ParseString(*root, "old", nullptr));

    // The first poll comes before anything is read: the root is cleared only.
    CCancelAfter atOnce(1);
    EXPECT_FALSE(CXmlParser(CXmlParser::kHtml).ParseString(*root, "<a>b</a>", &atOnce));
    EXPECT_EQ(root->GetChildCount(), 0u);
    // Exactly one poll: the parser stops at the first poll, without reading.
    EXPECT_EQ(atOnce.m_polls, 1);

    CCancelAfter third(3);
    CStringReaderStream stream("<a>b</a><c>");
    // With the third poll stopping, only "<a>" and "b" get in. The tree keeps them, with <a> left
    // open, and ParseStream returns false.
    EXPECT_FALSE(CXmlParser(CXmlParser::kHtml).ParseStream(*root, stream, &third));
    EXPECT_EQ(Written(*root), "<a>\n  b\n");
}

TEST(XmlParser, DeepAndUnclosedMarkupStaysLinear)
{
    // Large enough that recursing once per level, or walking the open chain for each end tag,
    // would show as a crash or a very slow test.
    const int kLevels = 100000;
    const CXmlParser html(CXmlParser::kHtml);
    std::unique_ptr<CXmlNode> root = CXmlNode::Create();

    // Self-nesting elements stay flat.
    std::string divs;
    for (int i = 0; i < kLevels; ++i)
        divs += "<div>";
    // A <div> never takes children, so this gives 100000 siblings under the root, not a tree
    // 100000 deep.
    ASSERT_TRUE(html.ParseString(*root, divs, nullptr));
    EXPECT_EQ(root->GetChildCount(), static_cast<size_t>(kLevels));

    // Unclosed inline elements nest 200,000 deep.
    std::string nested;
    for (int i = 0; i < kLevels; ++i)
        nested += "<b><i>";
    nested += "<a href=deep.html>";
    // Each unclosed <b> and <i> takes the next tag as its child, so the chain is 200000 deep with
    // the <a> at its bottom.
    ASSERT_TRUE(html.ParseString(*root, nested, nullptr));
    size_t depth = 0;
    const CXmlNode* node = root.get();
    // A loop instead of Dump, which would recurse 200001 levels.
    while (node->GetChildCount() > 0)
    {
        node = node->GetChild(0);
        ++depth;
    }
    // 2 * 100000 unclosed tags plus the one <a>.
    EXPECT_EQ(depth, static_cast<size_t>(2 * kLevels + 1));
    EXPECT_EQ(node->GetName(), "a");

    // End tags that match an element high above, again and again, and end
    // tags that match nothing: each costs the same, however deep the tree.
    std::string repeated = "<html>" + nested;
    for (int i = 0; i < kLevels; ++i)
        repeated += "</html></nothing>";
    // <html> sits directly under the root, so each </html> closes it and stays where it was met,
    // and </nothing> matches no open element. Without a lookup that does not go down the
    // 200001-deep chain, these 200000 end tags would cost time in proportion to the depth.
    ASSERT_TRUE(html.ParseString(*root, repeated, nullptr));
    // The first </html> turned <html> into a closed element.
    EXPECT_EQ(root->GetChild(0)->GetType(), CXmlNode::kElement);

    // Closing them all again unwinds in one pass.
    std::string closed = nested;
    for (int i = 0; i < kLevels; ++i)
        closed += "</i></b>";
    // Every end tag matches the innermost open element, so the whole chain closes into the root's
    // single child.
    ASSERT_TRUE(html.ParseString(*root, closed, nullptr));
    EXPECT_EQ(root->GetChildCount(), 1u);
    EXPECT_EQ(root->GetChild(0)->GetType(), CXmlNode::kElement);

    std::string xml;
    for (int i = 0; i < kLevels; ++i)
        xml += "<e>";
    for (int i = 0; i < kLevels; ++i)
        xml += "</e>";
    // Strict XML must also nest 100000 levels and close them without error.
    ASSERT_TRUE(CXmlParser(CXmlParser::kXml).ParseString(*root, xml, nullptr));
    EXPECT_EQ(root->GetChild(0)->GetType(), CXmlNode::kElement);
}

TEST(XmlParser, EndTagsFindTheirElementAmongManyNamesOpenAtOnce)
{
    // More names than the parser's table of open elements starts with, all
    // open while it grows.
    std::string page;
    // Names n0 to n199 are all distinct. None of them nests itself or takes children, so all 200
    // stay open, one inside the next.
    for (int i = 0; i < 200; ++i)
        page += "<n" + std::to_string(i) + ">";
    // </N150> matches n150 despite the case. It closes n150 and leaves n151 to n199 open inside
    // it. Then <after> becomes the second child of n149.
    page += "</N150><after>";
    std::unique_ptr<CXmlNode> root = CXmlNode::Create();
    ASSERT_TRUE(CXmlParser(CXmlParser::kHtml).ParseString(*root, page, nullptr));
    const CXmlNode* node = root.get();
    // The root's first child is n0, so 150 steps down reach n149.
    for (int i = 0; i < 150; ++i)
        node = node->GetChild(0);
    ASSERT_EQ(node->GetName(), "n149");
    ASSERT_EQ(node->GetChildCount(), 2u);
    EXPECT_EQ(node->GetChild(0)->GetType(), CXmlNode::kElement);
    // n150 is closed, and its child n151 is still open.
    EXPECT_EQ(node->GetChild(0)->GetChild(0)->GetType(), CXmlNode::kOpenElement);
    EXPECT_EQ(node->GetChild(1)->GetName(), "after");
}

TEST(XmlParser, ATreeBuiltInAnArenaIsTheSameTree)
{
    const std::string page = ReadFixture("news.html") + ReadFixture("imagemap.html") + ReadFixture("frames.html");
    const CXmlParser parser(CXmlParser::kHtml);
    std::unique_ptr<CXmlNode> onHeap = CXmlNode::Create();
    ASSERT_TRUE(parser.ParseString(*onHeap, page, nullptr));
    // The root built on the arena gets its nodes from it. The dumps must match the heap-built tree
    // exactly.
    CXmlNodeArena arena;
    CXmlNode inArena(&arena);
    ASSERT_TRUE(parser.ParseString(inArena, page, nullptr));
    EXPECT_EQ(Dump(inArena), Dump(*onHeap));

    // A node taken out goes on its own; a heap node can join the tree.
    const size_t children = inArena.GetChildCount();
    // DetachChild passes ownership to the caller. Resetting the pointer frees the node apart from
    // the rest of the arena tree.
    std::unique_ptr<CXmlNode> taken = inArena.DetachChild(0);
    ASSERT_TRUE(taken);
    taken.reset();
    // A node made with Create joins the arena tree. Its content is set through the pointer that
    // AppendChild returns, and the child count is back where it was.
    inArena.AppendChild(CXmlNode::Create())->SetContent("joined", {}, {}, CXmlNode::kEmptyElement);
    EXPECT_EQ(inArena.GetChildCount(), children);

    // Parsed again: the old tree goes, the new one is made in the same arena.
    ASSERT_TRUE(parser.ParseString(inArena, "<ul class=a>one<b>two</b></ul>", nullptr));
    // The written text shows that only the new tree remains.
    EXPECT_EQ(Written(inArena), "<ul class=a>\n  one\n  <b>two</b>\n</ul>\n");
    // Markup kept in the arena still changes like any other.
    CXmlNode* list = inArena.GetChild(0);
    // Attribute changes rewrite the tag's markup. After the id is set and class is removed, the
    // markup reads "<ul id=\"x\">" with the value quoted.
    EXPECT_TRUE(list->SetAttribute("id", "x", false));
    EXPECT_EQ(list->RemoveAttribute("class", false), 4);
    EXPECT_EQ(list->GetMarkup(), "<ul id=\"x\">");
    // The attribute written as "id" is found under "ID" when false is passed.
    EXPECT_EQ(list->GetAttribute("ID", false), "x");
}

namespace
{
// Compares two trees node by node: type, name, markup and children.
void ExpectSameTree(const CXmlNode& expected, const CXmlNode& actual)
{
    // In a void function ASSERT returns only from this call. A type or child-count mismatch
    // therefore stops this branch before it reads children that do not exist.
    ASSERT_EQ(actual.GetType(), expected.GetType()) << expected.GetMarkup();
    EXPECT_EQ(actual.GetName(), expected.GetName());
    EXPECT_EQ(actual.GetMarkup(), expected.GetMarkup());
    ASSERT_EQ(actual.GetChildCount(), expected.GetChildCount()) << expected.GetMarkup();
    for (size_t i = 0; i < expected.GetChildCount(); ++i)
        ExpectSameTree(*expected.GetChild(i), *actual.GetChild(i));
}

// A document as the program writes its files: settings keys, favourites
// folders and items, history items built by BuildDocument.
std::unique_ptr<CXmlNode> BuildOwnDocument()
{
    // The values hold '&', quotes, '<' and '>', so the written file has to escape them and the
    // parser has to give them back unchanged.
    std::unique_ptr<CXmlNode> root = CXmlNode::Create();
    // The top element is made a child of the declaration. When written, it follows the
    // declaration, so the round trip compares parsed->GetChild(1) with
    // builtDeclaration->GetChild(0).
    CXmlNode* declaration = root->AddChild({}, {}, {}, CXmlNode::kProcessing);
    CXmlNode* top = declaration->AddChild("Favorites", {}, "X-Favorites", CXmlNode::kElement);
    CXmlNode* folder = top->AddChild("Folder", "Name", "Tools & \"things\" <x>", CXmlNode::kElement);
    folder->SetAttribute("ID", "1000", false);
    CXmlNode* item = folder->AddChild("Item", "Name", "It's here", CXmlNode::kEmptyElement);
    item->SetAttribute("URL", "http://h/?a=1&b=<2>", false);
    folder->AddChild("Empty", {}, {}, CXmlNode::kEmptyElement);
    top->AddChild("Note", {}, {}, CXmlNode::kBangMarkup);
    // Slash-separated keys are read back by the same path through GetString on the parsed top
    // element.
    top->SetString("Settings/Misc/Last Opened Folder", "/home/u/a <b> & 'c'");
    top->SetString("Settings/HTTP/User Agent", "Mozilla/4.0 (compatible)");
    // A negative value outside the 32-bit range checks that the whole 64-bit number survives
    // writing and parsing.
    top->SetInt64("Settings/Transfer Manager/Limit", -1234567890123LL);
    return root;
}
} // namespace

TEST(XmlParser, OwnWrittenFilesParseBackToTheSameTree)
{
    std::unique_ptr<CXmlNode> built = BuildOwnDocument();
    // URLs with '&', '<', '>' and quotes test escaping in the history document as well.
    std::vector<std::string> urls{"http://a/?x=1&y=2", "ftp://b/<c>", "http://d/'q'"};
    std::unique_ptr<CXmlNode> history = CXmlNode::Create();
    CStringArrayVisitor enumerator(urls);
    history->BuildDocument(enumerator, "History", "XVebb History", "Item %d", "Item", "URI");

    CTempFolder folder;
    for (const CXmlNode* document : {built.get(), history.get()})
    {
        // Both documents use the same path. kOpenTruncate drops the earlier document's bytes
        // before each write.
        const std::string path = folder / "doc.xml";
        {
            CRawFile file;
            ASSERT_TRUE(file.Open(path, kOpenReadWrite | kOpenCreate | kOpenTruncate));
            CXmlWriter writer(&file, "");
            // "\r\n" line ends check that the strict parser handles carriage returns between tags.
            ASSERT_TRUE(document->Write(writer, "  ", "", "\r\n", CXmlNode::kMaskAll, false));
            // The file is closed before it is reopened for reading through CBufferedFile.
            ASSERT_TRUE(file.Close());
        }
        CBufferedFile input;
        ASSERT_TRUE(input.Open(path, CBufferedFile::modeRead));
        std::unique_ptr<CXmlNode> parsed = CXmlNode::Create();
        // Strict XML mode: any bad escape or unbalanced tag in the written file would make this
        // return false.
        ASSERT_TRUE(CXmlParser(CXmlParser::kXml).ParseStream(*parsed, input, nullptr));

        // The declaration is a leaf in the parsed tree; what it held in the
        // built one follows it as the document's top element.
        const CXmlNode* builtDeclaration = document->GetChild(0);
        // The parsed tree has two top-level nodes: the declaration and the top element.
        ASSERT_EQ(parsed->GetChildCount(), 2u);
        EXPECT_EQ(parsed->GetChild(0)->GetMarkup(), builtDeclaration->GetMarkup());
        EXPECT_EQ(parsed->GetChild(0)->GetType(), CXmlNode::kProcessing);
        ExpectSameTree(*builtDeclaration->GetChild(0), *parsed->GetChild(1));
    }

    std::unique_ptr<CXmlNode> parsed = CXmlNode::Create();
    // The same document also goes through Written and ParseString, and the values are then read
    // back through the node accessors.
    ASSERT_TRUE(CXmlParser(CXmlParser::kXml).ParseString(*parsed, Written(*built), nullptr));
    CXmlNode* top = parsed->FindElement(CXmlNode::kProcessing);
    ASSERT_NE(top, nullptr);
    std::string value;
    // Escaped text in a setting comes back as the original string.
    EXPECT_TRUE(top->GetString("Settings/Misc/Last Opened Folder", value));
    EXPECT_EQ(value, "/home/u/a <b> & 'c'");
    int64_t limit = 0;
    EXPECT_TRUE(top->GetInt64("Settings/Transfer Manager/Limit", limit));
    EXPECT_EQ(limit, -1234567890123LL);
    CXmlNode* item = top->FindChild("Folder", true, {}, {}, CXmlNode::kElement, true);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetAttribute("Name", true), "Tools & \"things\" <x>");
    ASSERT_NE(item->FindChild("Empty", true, {}, {}, CXmlNode::kEmptyElement, true), nullptr);
    item = item->FindChild("Item", true, {}, {}, CXmlNode::kEmptyElement, true);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetAttribute("URL", true), "http://h/?a=1&b=<2>");
}

TEST(StringReaderStream, ReadsItsCopyInOrder)
{
    std::string text = "abcdef";
    CStringReaderStream stream(text);
    // The stream keeps its own copy, so assigning a new string to text afterwards does not change
    // what is read.
    text = "changed";
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(stream.Tell(), 4);
    // Only 2 of the 6 bytes remain after the first 4, and the next Read gives 0 at the end.
    EXPECT_EQ(stream.Read(buffer, 8), 2);
    EXPECT_EQ(stream.Read(buffer, 8), 0);
    // Origin 2 counts from the end: 6 - 3 = 3, so the next byte read is 'd'.
    EXPECT_EQ(stream.Seek(-3, 2), 3);
    EXPECT_EQ(stream.Read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 'd');
    // Origin 1 counts from the current position, which is 4 after the last read. 4 + 100 is held
    // to the length 6, and origin 0 with -100 is held to 0. Origin 3 is refused with -1.
    EXPECT_EQ(stream.Seek(100, 1), 6);
    EXPECT_EQ(stream.Seek(-100, 0), 0);
    EXPECT_EQ(stream.Seek(0, 3), -1);
    EXPECT_EQ(stream.Write("x", 1), -1);
}
