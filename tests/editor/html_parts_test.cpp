#include "editor/HtmlParts.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr const char* kHead = "<html>\r\n<head>\r\n<style type=\"text/css\">\r\n<!--\r\n.x { color: red; }\r\n-->\r\n"
                              "</style>\r\n</head>\r\n<body text=\"#000000\" bgcolor=\"#FFFFFF\">";
constexpr const char* kClosing = "\r\n</body>\r\n</html>\r\n";

std::string Line(int i)
{
    return "<span class=\"x\">Link " + std::to_string(i) + ": <a href=\"http://a.example/" + std::to_string(i) +
           "\">a</a></span><br>\r\n";
}
} // namespace

// Every part renders alone (the head with its style before it, the body
// closed after it), and the parts' own text, cut only at line ends, is the
// whole body once, in order; each offset of the text is in its own part.
TEST(HtmlParts, ALongTextIsCutAtLineEndsAndEachPartHasTheHead)
{
    std::string body = "\r\n\r\n<a name=\"doc_top\"></a>\r\n<h1>Report</h1>\r\n";
    for (int i = 0; i < 300; ++i)
        body += Line(i);
    body += "</body>\r\n</html>\r\n";
    const std::string head = kHead;
    constexpr size_t kPart = 1000;
    CHtmlParts parts;
    parts.Split(head + body, kPart);
    ASSERT_GT(parts.GetCount(), 10u);
    EXPECT_EQ(parts.GetText(), head + body);

    std::string joined;
    for (size_t i = 0; i < parts.GetCount(); ++i)
    {
        SCOPED_TRACE(i);
        std::string part = parts.GetPart(i);
        ASSERT_TRUE(part.starts_with(head)) << part.substr(0, 200);
        part.erase(0, head.size());
        const bool last = i + 1 == parts.GetCount();
        if (!last)
        {
            ASSERT_TRUE(part.ends_with(kClosing));
            part.erase(part.size() - std::string(kClosing).size());
            // Cut at a line end once the part is long enough, never sooner
            // nor a line later.
            EXPECT_TRUE(part.ends_with("\r\n"));
            EXPECT_GE(part.size(), kPart);
            EXPECT_LT(part.size(), kPart + Line(299).size());
        }
        // The part shows its own text.
        const size_t at = head.size() + joined.size();
        EXPECT_EQ(parts.PartOf(at), i);
        EXPECT_EQ(parts.PartOf(at + part.size() - 1), i);
        joined += part;
    }
    EXPECT_EQ(joined, body);
    EXPECT_EQ(parts.PartOf(0), 0u) << "the head";
    EXPECT_EQ(parts.PartOf(head.size() + body.size() + 10), parts.GetCount() - 1);
}

TEST(HtmlParts, TextsThatNeedNoCutOrHaveNoBodyTag)
{
    struct Case
    {
        const char* m_name;
        std::string m_html;
        size_t m_partBytes;
        size_t m_parts;
        std::string m_secondPart; // when there are two or more
    };
    const std::string lines = Line(1) + Line(2) + Line(3);
    const Case cases[] = {
        {"short: one part, as it stands", kHead + lines + "</body></html>", 10000, 1, ""},
        {"empty", "", 10, 1, ""},
        {"head only", kHead, 10, 1, ""},
        {"no body tag: cut without a head", lines, Line(1).size(), 3, Line(2) + kClosing},
        {"upper-case body tag", "<HTML><BODY BGCOLOR=white>" + lines, Line(1).size(), 3,
         "<HTML><BODY BGCOLOR=white>" + Line(2) + kClosing},
        {"<bodyx> is no body tag", "<bodyx>" + lines, Line(1).size(), 3, Line(2) + kClosing},
        {"one line longer than a part stays whole", "<body>" + lines, 5, 3, "<body>" + Line(2) + kClosing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        CHtmlParts parts;
        parts.Split(c.m_html, c.m_partBytes);
        ASSERT_EQ(parts.GetCount(), c.m_parts);
        if (c.m_parts == 1)
            EXPECT_EQ(parts.GetPart(0), c.m_html);
        else
            EXPECT_EQ(parts.GetPart(1), c.m_secondPart);
    }
}
