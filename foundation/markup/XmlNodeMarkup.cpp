// CXmlNode, its markup side: attributes, read from and written into the start
// tag's markup, and Write with the white-space helpers it uses.

#include "foundation/markup/XmlNode.h"

#include "foundation/markup/AttributeMapSink.h"
#include "foundation/text/AbstractVisitor.h"
#include "foundation/text/AttributeList.h"
#include "foundation/text/Escaping.h"
#include "foundation/text/LineSink.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <map>

namespace
{
bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

// Hands each value to the sink entity-decoded.
class CDecodingValueVisitor : public CAbstractVisitor
{
public:
    explicit CDecodingValueVisitor(CAbstractVisitor& sink)
        : m_sink(sink)
    {
    }

    // Each piece of text is entity-decoded before it reaches the wrapped sink, and the sink's
    // answer is passed back unchanged.
    bool Add(std::string_view text) override { return m_sink.Add(UnescapeXmlEntities(text)); }

private:
    // Held by reference, so the wrapped sink must outlive this visitor.
    CAbstractVisitor& m_sink;
};

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// Every run of characters that pass isRun becomes one blank; a run at the
// start is dropped.
template <typename IsRun>
std::string CollapseRuns(std::string_view text, IsRun isRun)
{
    // Works in one pass. A blank is written only when a run ends and something is already in the
    // output. Leading runs vanish, while inner and trailing runs each become one blank: "  a   b
    // " with spaces gives "a b ".
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (const char c : text)
    {
        if (isRun(c))
        {
            inRun = true;
            continue;
        }
        if (inRun && !out.empty())
            out += ' ';
        inRun = false;
        out += c;
    }
    if (inRun && !out.empty())
        out += ' ';
    return out;
}

bool IsSelected(int type, int typeMask)
{
    // -1 has every bit set and selects every type, even types outside 0..31.
    if (typeMask == -1)
        return true;
    // Shifting by a negative count or by 32 or more is undefined, so such types are never
    // selected.
    if (type < 0 || type > 31)
        return false;
    // Bit n of the mask selects type n, so a mask of 8 selects type 3 only.
    return ((static_cast<unsigned>(typeMask) >> type) & 1u) != 0;
}

// Where a node is written: its depth in steps below the starting indent, or
// flat (no indent and no newline) inside an element written on one line.
struct Layout
{
    size_t level = 0;
    bool flat = false;
};
} // namespace

// Finds the attribute text inside the start tag's markup as [begin, end). For <a href="x"> (12
// characters), end drops the final '>' to 11, begin skips '<', the name and the blank to 3, and
// the span is href="x".
bool CXmlNode::AttributeSpan(size_t& begin, size_t& end) const
{
    if (m_type != kOpenElement && m_type != kElement && m_type != kEmptyElement)
        return false;
    const std::string_view markup = Markup();
    if (markup.empty() || markup[0] != '<')
        return false;
    end = markup.size();
    // For an empty element the "/>" stays out of the span. Markup that does not end in '>' keeps
    // its full length as end.
    if (m_type == kEmptyElement && markup.size() >= 3 && markup.compare(markup.size() - 2, 2, "/>") == 0)
        end -= 2;
    else if (markup.back() == '>')
        end -= 1;
    // When the tag has no attributes, begin reaches end, and every caller treats that as no
    // attributes.
    size_t i = 1;
    while (i < end && !IsAsciiSpace(markup[i]))
        ++i;
    while (i < end && IsAsciiSpace(markup[i]))
        ++i;
    begin = i;
    return true;
}

// Returns a view into the node's markup, so it lasts only until that markup changes.
std::string_view CXmlNode::GetAttributeText() const
{
    size_t begin = 0;
    size_t end = 0;
    if (!AttributeSpan(begin, end) || begin >= end)
        return {};
    return Markup().substr(begin, end - begin);
}

std::string CXmlNode::GetAttribute(std::string_view name, bool caseSensitive) const
{
    size_t begin = 0;
    size_t end = 0;
    if (!AttributeSpan(begin, end) || begin >= end)
        return std::string();
    const std::string_view text = Markup().substr(begin, end - begin);
    size_t nameStart = 0;
    size_t nameLength = 0;
    size_t valueStart = 0;
    std::ptrdiff_t valueLength = 0;
    // FindAttribute gives positions relative to text. A valueStart of npos means the name stands
    // without a value.
    if (!FindAttribute(text, name, nameStart, nameLength, valueStart, valueLength, caseSensitive) ||
        valueStart == std::string_view::npos)
        return std::string();
    std::string_view value = text.substr(valueStart, static_cast<size_t>(valueLength));
    // A matching pair of quotes is stripped, and a lone opening quote is dropped too. A missing
    // attribute, a bare name and an empty value all give the same empty string.
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    else if (!value.empty() && IsQuote(value.front()))
        value.remove_prefix(1);
    return UnescapeXmlEntities(value);
}

// Returns the markup offset where the removed attribute began, or -1. In <a x="1" y="2">, removing
// x erases offsets 3 to 9 (the name, the quoted value and the blank after it), leaves <a y="2">
// and returns 3.
int CXmlNode::RemoveAttribute(std::string_view name, bool caseSensitive)
{
    size_t begin = 0;
    size_t end = 0;
    if (!AttributeSpan(begin, end) || begin >= end)
        return -1;
    const std::string_view text = Markup().substr(begin, end - begin);
    size_t nameStart = 0;
    size_t nameLength = 0;
    size_t valueStart = 0;
    std::ptrdiff_t valueLength = 0;
    if (!FindAttribute(text, name, nameStart, nameLength, valueStart, valueLength, caseSensitive))
        return -1;
    const size_t start = begin + nameStart;
    size_t stop = valueStart == std::string_view::npos ? start + nameLength
                                                        : begin + valueStart + static_cast<size_t>(valueLength);
    // The white space after the attribute goes too, so no double blank is left behind.
    while (stop < end && IsAsciiSpace(Markup()[stop]))
        ++stop;
    OwnMarkup().erase(start, stop - start);
    return static_cast<int>(start);
}

bool CXmlNode::SetAttribute(std::string_view name, std::optional<std::string_view> value, bool caseSensitive)
{
    if (name.empty())
        return false;
    size_t begin = 0;
    size_t end = 0;
    // Only markup ending in '>' is edited, so the insert point before '>' or "/>" is known.
    if (!AttributeSpan(begin, end) || Markup().back() != '>')
        return false;
    // Removing first makes an existing attribute get replaced in its old place rather than
    // duplicated.
    const int old = RemoveAttribute(name, caseSensitive);
    // With no value this is a pure removal, and the result is true when the attribute was not
    // there.
    if (!value)
        return old < 0;

    // The span is read again because the removal shortened the markup and moved end.
    AttributeSpan(begin, end);
    // A new attribute goes at the end of the span. Setting x to 1 on <br> inserts " x="1"" at
    // offset 3, giving <br x="1">.
    const size_t at = old >= 0 ? static_cast<size_t>(old) : end;
    std::string piece;
    if (at == 0 || !IsAsciiSpace(Markup()[at - 1]))
        piece += ' ';
    piece.append(name);
    piece += "=\"";
    piece += EscapeXmlEntities(*value);
    piece += '"';
    // Removing the old attribute took the white space after it; without a
    // blank here the value would run into the next attribute.
    if (at < end && !IsAsciiSpace(Markup()[at]))
        piece += ' ';
    OwnMarkup().insert(at, piece);
    // True when the attribute was added rather than replaced.
    return old < 0;
}

int CXmlNode::ParseAttributes(CAbstractVisitor& sink, CAbstractVisitor* bareNames) const
{
    size_t begin = 0;
    size_t end = 0;
    if (!AttributeSpan(begin, end) || begin >= end)
        return 0;
    CDecodingValueVisitor values(sink);
    // sink is passed both directly and wrapped in the decoding visitor, so whatever reaches the
    // wrapper arrives at sink entity-decoded. A node without attributes reports 0.
    return ParseAttributeListEx(Markup().substr(begin, end - begin), &sink, &values, bareNames);
}

bool CXmlNode::HasAttributeFiltered(std::string_view name, std::string& value, bool caseSensitive) const
{
    size_t begin = 0;
    size_t end = 0;
    if (!AttributeSpan(begin, end) || begin >= end)
        return false;
    // Every attribute is parsed into a map before the one name is looked up. value is left
    // untouched when the name is not found.
    std::map<std::string, std::string> attributes;
    CAttributeMapSink mapSink(attributes, caseSensitive);
    ParseAttributeList(Markup().substr(begin, end - begin), mapSink);
    // Without case sensitivity the name is looked up upper-cased, so it finds only keys stored
    // that way.
    const auto found = attributes.find(caseSensitive ? std::string(name) : MakeUpper(name));
    if (found == attributes.end())
        return false;
    value = found->second;
    return true;
}

std::string CollapseWhitespace(std::string_view text)
{
    return CollapseRuns(text, IsAsciiSpace);
}

// Only runs of CR and LF become one blank, so "a\r\n\r\nb" becomes "a b" while tabs and spaces
// within a line stay.
std::string CollapseLineBreaks(std::string_view text)
{
    return CollapseRuns(text, IsLineBreak);
}

// Walks the subtree depth first with an explicit stack, so deep nesting cannot overflow the call
// stack. open writes what precedes a node's children and pushes a frame, and close writes the end
// tag after them. The first WriteLine that fails stops the walk with false.
bool CXmlNode::Write(ILineSink& sink, std::string_view step, std::string_view indent, std::string_view newline,
                     int typeMask, bool normalise) const
{
    // One indent text serves every level: the indent of level n is its
    // first indent.size() + n * step.size() characters.
    std::string indentText(indent);
    auto indentOf = [&](const Layout& layout) -> std::string_view {
        if (layout.flat)
            return {};
        // Levels are capped at kMaxIndentLevels. With an indent of two blanks, a tab as step and
        // level 3, the length is 5: two blanks and three tabs.
        const size_t levels = std::min(layout.level, kMaxIndentLevels);
        const size_t length = indent.size() + levels * step.size();
        while (indentText.size() < length)
            indentText.append(step);
        return std::string_view(indentText).substr(0, length);
    };
    auto newlineOf = [&](const Layout& layout) -> std::string_view { return layout.flat ? std::string_view() : newline; };

    std::string piece;
    // Sends the piece as one WriteLine call and clears it. An empty piece writes nothing and
    // counts as success.
    auto emit = [&]() -> bool {
        if (piece.empty())
            return true;
        const bool ok = sink.WriteLine(piece);
        piece.clear();
        return ok;
    };

    // next indexes the next child to open. layout places the node and childLayout its children.
    // block marks a node written on its own lines. selected records whether its start was written,
    // which decides its end tag.
    struct Frame
    {
        const CXmlNode* node;
        size_t next;
        Layout layout;
        Layout childLayout;
        bool block;
        bool selected;
    };
    std::vector<Frame> stack;

    // Writes what comes before a node's children and pushes its frame.
    auto open = [&](const CXmlNode& node, const Layout& layout) -> bool {
        // An element whose only child is text goes on one line. Its start tag gets no newline, the
        // text is flat, and the end tag gets no indent.
        const bool oneLine = node.m_type == kElement && node.m_children.size() == 1 &&
                             node.m_children.front()->m_type == kText && typeMask != kMaskText;
        const bool block = !oneLine;
        const bool selected = IsSelected(node.m_type, typeMask);
        if (selected)
        {
            switch (node.m_type)
            {
            case kText:
            case kEmptyElement:
            case kStray:
            case kBangMarkup:
            case kProcessing: {
                std::string text;
                // With the text-only mask, text is entity-decoded and, when normalising, every
                // white-space run collapses. Other filtered masks keep raw markup but collapse
                // every run. kMaskAll and non-text nodes collapse line breaks only.
                if (node.m_type == kText && typeMask == kMaskText)
                {
                    text = UnescapeXmlEntities(node.Markup());
                    if (normalise)
                        text = CollapseWhitespace(text);
                }
                else if (node.m_type == kText && typeMask != kMaskAll)
                {
                    text = normalise ? CollapseWhitespace(node.Markup()) : std::string(node.Markup());
                }
                else
                {
                    text = normalise ? CollapseLineBreaks(node.Markup()) : std::string(node.Markup());
                }
                // An empty text adds nothing, not even its indent.
                if (node.m_type == kText && typeMask == kMaskText && text.empty())
                    break;
                piece.append(indentOf(layout));
                piece += text;
                piece.append(newlineOf(layout));
                break;
            }
            case kOpenElement:
            case kElement:
                piece.append(indentOf(layout));
                if (normalise)
                    piece += CollapseLineBreaks(node.Markup());
                else
                    piece += node.Markup();
                if (block)
                    piece.append(newlineOf(layout));
                break;
            // Any other type, the root among them, writes nothing itself, but its children are
            // still visited.
            default:
                break;
            }
            if (!emit())
                return false;
        }

        Layout childLayout = layout;
        // The root and processing nodes leave their children at their own level, so the root's
        // children start at level 0.
        if (node.m_type != kRoot && node.m_type != kProcessing)
        {
            if (block)
                childLayout.level = layout.level + 1;
            else
                childLayout.flat = true;
        }
        // Unselected nodes get a frame too, so their children can still be written.
        stack.push_back({&node, 0, layout, childLayout, block, selected});
        return true;
    };

    // Writes what comes after a node's children.
    auto close = [&](const Frame& frame) -> bool {
        // Only a selected kElement gets an end tag; a kOpenElement gets none.
        if (!frame.selected || frame.node->m_type != kElement)
            return true;
        // The node's own layout lines the end tag up with its start tag. A one-line element skips
        // the indent because its text already sits on the start tag's line.
        if (frame.block)
            piece.append(indentOf(frame.layout));
        piece += "</";
        piece += frame.node->m_name;
        piece += '>';
        piece.append(newlineOf(frame.layout));
        return emit();
    };

    if (!open(*this, Layout{}))
        return false;
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next < frame.node->m_children.size())
        {
            const CXmlNode& child = *frame.node->m_children[frame.next++];
            // Copied before open, because open's push_back can reallocate the stack and leave
            // frame dangling.
            const Layout childLayout = frame.childLayout;
            if (!open(child, childLayout))
                return false;
            continue;
        }
        // Copied because pop_back destroys the frame that close still reads.
        const Frame done = frame;
        stack.pop_back();
        if (!close(done))
            return false;
    }
    return true;
}
