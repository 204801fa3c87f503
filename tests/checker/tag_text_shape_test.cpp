#include "checker/LinkNode.h"
#include "checker/TagTextShape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct ShapeCase
{
    std::string tagText;
    std::string written;
};

// Every tag text comes back exactly, whether the written link is in it once,
// twice, not at all (entities, another charset), empty, or the tag holds the
// mark the shape uses.
const ShapeCase kShapeCases[] = {
    {"<a href=\"x.html\">", "x.html"},
    {"<a title=\"x.html\" href=\"x.html\">", "x.html"},
    {"<a href=\"a&amp;b\">", "a&b"},
    {"<a href=\"\">", ""},
    {"<a href=\"x\">", "<a href=\"x\">"},
    {"url(../img/bg.png)", "../img/bg.png"},
    {"<a href=\"\x01x\">", "\x01x"},
    {"<a \x01 href=\"y\">", "y"},
    {"\x01\x01", "\x01"},
    {"<a href=\"z\">", "\x01"},
    {"", "z"},
};

TEST(TagTextShape, GivesEveryTagTextBack)
{
    for (const ShapeCase& c : kShapeCases)
    {
        const CSharedText shape = MakeTagTextShape(c.tagText, c.written);
        EXPECT_EQ(ExpandTagTextShape(shape, c.written), c.tagText) << c.tagText;
    }
}

// A site's links of one form share one text, where each of their tags was a
// text of its own.
TEST(TagTextShape, LinksOfOneFormShareOneText)
{
    const size_t before = CSharedText::PoolSize();
    std::vector<CLinkNode> nodes(200);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i].m_sourceText = "page-" + std::to_string(i) + ".html";
        nodes[i].SetTagText("<a class=\"nav\" href=\"" + nodes[i].m_sourceText.str() + "\">");
    }
    // The source texts, and the one shape.
    EXPECT_EQ(CSharedText::PoolSize(), before + nodes.size() + 1);
    EXPECT_EQ(nodes[7].GetTagText(), "<a class=\"nav\" href=\"page-7.html\">");

    // What a view's copy shows is the tag text, worked out.
    CLinkInfo copy;
    nodes[7].TouchStamps(0);
    ASSERT_NE(nodes[7].CopyInfoIfChanged(copy) & CLinkNode::kCopiedContent, 0);
    EXPECT_EQ(copy.m_tagText, "<a class=\"nav\" href=\"page-7.html\">");
}
} // namespace
