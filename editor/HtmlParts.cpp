/*
 * Cuts an HTML text into parts at line ends after the body's start tag, and builds a part when
 * asked by putting the shared head before it and a closing after every part but the last. m_ends
 * holds each part's exclusive end offset in the whole text; the first part starts at 0, so it
 * carries the head itself.
 */
#include "editor/HtmlParts.h"

#include "platform/core/Text.h"

#include <algorithm>

namespace
{
constexpr std::string_view kClosing = "\r\n</body>\r\n</html>\r\n";

// Just after the body's start tag, or 0 when there is none.
size_t BodyStart(std::string_view html)
{
    const size_t tag = FindNoCase(html, "<body");
    if (tag == std::string_view::npos)
        return 0;
    // "<bodyx" is another element.
    const size_t after = tag + 5;
    // A text that ends right after "<body" passes this check, then finds no '>' and gets 0.
    if (after < html.size() && html[after] != '>' && !IsAsciiSpace(html[after]) && html[after] != '/')
        return 0;
    const size_t end = html.find('>', after);
    return end == std::string_view::npos ? 0 : end + 1;
}
} // namespace

void CHtmlParts::Clear()
{
    m_text.clear();
    // Frees the held text's memory, not just its contents.
    m_text.shrink_to_fit();
    m_bodyStart = 0;
    m_ends.clear();
}

void CHtmlParts::Split(std::string html, size_t partBytes)
{
    Clear();
    m_text = std::move(html);
    m_bodyStart = BodyStart(m_text);
    if (partBytes == 0)
        partBytes = 1;
    size_t start = m_bodyStart;
    while (start < m_text.size())
    {
        size_t end = m_text.size();
        if (m_text.size() - start > partBytes)
        {
            // Searching from start + partBytes - 1 makes a part at least partBytes long. With
            // partBytes 100 and start 50, a '\n' at 160 ends the part at 161. With no later '\n',
            // the rest of the text is one part.
            const size_t lineEnd = m_text.find('\n', start + partBytes - 1);
            if (lineEnd != std::string::npos)
                end = lineEnd + 1;
        }
        m_ends.push_back(end);
        start = end;
    }
    // A text that is all head (or empty) is one part.
    if (m_ends.empty())
        m_ends.push_back(m_text.size());
}

std::string CHtmlParts::GetPart(size_t index) const
{
    const size_t start = index == 0 ? 0 : m_ends[index - 1];
    const size_t end = m_ends[index];
    std::string part;
    const bool last = index + 1 == m_ends.size();
    part.reserve((index == 0 ? 0 : m_bodyStart) + (end - start) + (last ? 0 : kClosing.size()));
    if (index != 0)
        part.append(m_text, 0, m_bodyStart);
    part.append(m_text, start, end - start);
    if (!last)
        part += kClosing;
    return part;
}

size_t CHtmlParts::PartOf(size_t offset) const
{
    // upper_bound treats each end as exclusive. With ends {100, 200}, offset 100 is part 1, and
    // offsets at or past 200 clamp to the last part. With no parts the result is 0.
    const auto after = std::upper_bound(m_ends.begin(), m_ends.end(), offset);
    return std::min(static_cast<size_t>(after - m_ends.begin()), m_ends.empty() ? 0 : m_ends.size() - 1);
}
