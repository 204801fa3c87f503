#pragma once
// CHtmlParts: a long HTML text cut into parts that each render on their own,
// so that a view can show a report of any size a part at a time (rendered
// whole, a page costs some thirty times its text and seconds for each
// megabyte).
//
// The body is cut at line ends once a part holds partBytes (a line is never
// split, so a part may be longer); every part gets the text's head (up to
// and including the body's start tag, with the style sheet) and the parts
// before the last a closing "</body></html>". A text without a body start tag
// is cut the same way without a head. The text itself is held once; a part
// is built when asked for.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CHtmlParts
{
public:
    void Split(std::string html, size_t partBytes);
    void Clear();

    size_t GetCount() const { return m_ends.size(); }
    // The HTML of a part (index below GetCount).
    std::string GetPart(size_t index) const;
    const std::string& GetText() const { return m_text; }
    // The part that shows the text at an offset of the whole text (the head
    // counts as the first part's).
    size_t PartOf(size_t offset) const;

private:
    std::string m_text;
    size_t m_bodyStart = 0;
    std::vector<size_t> m_ends;
};
