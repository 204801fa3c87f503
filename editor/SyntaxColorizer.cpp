/*
 * Colours the lines of a CEditTextBuffer by storing (start, length, kind) spans on each line, then
 * paints them a character at a time through a CEditLinePainter. ColorizeThrough scans
 * incrementally from the buffer's colour frontier and skips lines whose text and starting state
 * are unchanged. It stores on each line the CEditScanState it starts in, so a block, string,
 * directive or tag that crosses a line end carries over. ScanLine dispatches by mode: 1 and 2 scan
 * markup, 3 scans source, 4 and 6 colour per character, 0 and 5 colour nothing, and -1 is replaced
 * by a detected mode. A token still open at a line end is remembered as a count of lines back plus
 * an index, and its run is written, into earlier lines as well, once it ends.
 */
#include "editor/SyntaxColorizer.h"

#include "editor/EditLinePainter.h"
#include "editor/EditTextBuffer.h"
#include "editor/KeywordSets.h"
#include "foundation/text/Utf8.h"
#include "platform/core/Text.h"

#include <algorithm>

namespace
{
// What the scan is inside of at a line boundary.
enum ScanStep : int8_t
{
    kStepText = 0,
    kStepBlock,
    // Left only by a closing quote, or at a line end without a backslash before it, so it carries
    // to the next line only after a trailing backslash.
    kStepString,
    kStepPreprocessor,
    // Inside a tag, before an attribute, a bare value or '>'.
    kStepTagBlanks,
    // After an attribute name, before '=' or the next attribute.
    kStepTagAfterName,
    // After '=' and the blanks that follow it.
    kStepTagAfterEquals,
    // Inside a quoted attribute value, waiting for the quote in m_quote, possibly on a later line.
    kStepTagValue,
};

// DetectMode looks only at the first ten lines.
constexpr int kMaxDetectLines = 10;
// A character that is not valid UTF-8 is painted as U+FFFD.
constexpr std::string_view kReplacementGlyph = "\xEF\xBF\xBD";

bool IsBlank(char c)
{
    // Line-end characters count as blanks because scanned text includes each line's own line end.
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

bool IsLineEndChar(char c)
{
    return c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes of the word character (ASCII letter, digit or '_', or a valid
// character beyond ASCII) at `at`; 0 for any other character.
size_t WordCharLength(std::string_view text, size_t at)
{
    if (at >= text.size())
        return 0;
    const char c = text[at];
    if (static_cast<unsigned char>(c) < 0x80)
        return IsAsciiLetter(c) || IsDigit(c) || c == '_' ? 1 : 0;
    size_t length;
    // A multi-byte character counts only when it decodes validly: a 2-byte "é" gives 2, and an
    // invalid byte gives 0.
    return DecodeUtf8(text, at, length) < kUtf8InvalidBase ? length : 0;
}

size_t SkipWordChars(std::string_view text, size_t at)
{
    while (const size_t length = WordCharLength(text, at))
        at += length;
    return at;
}

// True for an end string made of line-end characters only: such a block
// ends at the end of the line it started on, whatever its line end.
bool EndsAtLineEnd(std::string_view end)
{
    // Mode 3's "//" ends are "\r\n" and "\n", so such a comment runs to the end of its line either
    // way.
    return !end.empty() && end.find_first_not_of("\r\n") == std::string_view::npos;
}
}

// The line being scanned, with the state that carries over to the next line.
struct CSyntaxColorizer::CScanLine
{
    CEditTextBuffer& buffer;
    int line;
    std::string_view text;
    CEditScanState& state;
    bool lastLine;

    size_t Length() const { return text.size(); }
    void OpenToken(size_t at)
    {
        // Back 0 means the token began on this line. ScanLine adds one for each line end it
        // crosses, so a later line can find where the token began.
        state.m_pendingBack = 0;
        state.m_pendingIndex = static_cast<int32_t>(at);
    }
    // -1 means no token is open; HasToken and AddPendingRun depend on it.
    void CloseToken() { state.m_pendingBack = -1; }
    bool HasToken() const { return state.m_pendingBack >= 0; }
};

CSyntaxColorizer::CSyntaxColorizer(int mode) : m_mode(mode)
{
    SetDelimiters(mode);
}

void CSyntaxColorizer::SetDelimiters(int mode)
{
    // Start and end strings pair up by index; a mode without pairs, including 2, has no blocks.
    m_start = {};
    m_end = {};
    if (mode == 1)
    {
        m_start = {"<!--", "<script"};
        m_end = {"-->", "</script>"};
    }
    else if (mode == 3)
    {
        m_start = {"/*", "//", "//"};
        m_end = {"*/", "\r\n", "\n"};
    }
    // The first byte of each start string is marked in both cases, because matching ignores case.
    // MatchDelimiter and the text skip in ScanMarkup can then pass most bytes without comparing
    // strings.
    m_delimiterFirst.fill(false);
    for (size_t i = 0; i < m_start.size(); ++i)
    {
        if (m_start[i].empty() || m_end[i].empty())
            continue;
        const char first = m_start[i][0];
        m_delimiterFirst[static_cast<unsigned char>(AsciiToUpper(first))] = true;
        m_delimiterFirst[static_cast<unsigned char>(AsciiToLower(first))] = true;
    }
}

bool CSyntaxColorizer::IsDelimiterChar(char c) const
{
    switch (m_mode)
    {
    case 1:
    case 2:
        return c == '\r' || c == '\n' || c == '<' || c == '>' || c == '-' || c == '!' || c == '\'' || c == '"';
    case 3:
        return c == '\r' || c == '\n' || c == '/' || c == '*' || c == '\'' || c == '"' || c == '\\';
    default:
        return false;
    }
}

int CSyntaxColorizer::GetTagKind(std::string_view tagName) const
{
    // Only mode 1 tells known HTML names (kind 5) from other tag names (kind 7).
    return m_mode == 1 && IsHtmlTagName(tagName) ? 5 : 7;
}

int CSyntaxColorizer::GetAttributeKind(std::string_view, std::string_view) const
{
    return 8;
}

int CSyntaxColorizer::GetValueKind(std::string_view, std::string_view, std::string_view) const
{
    return 9;
}

int CSyntaxColorizer::GetWordKind(std::string_view word) const
{
    return m_mode == 3 && IsKeyword(word, 3) ? 5 : 0;
}

void CSyntaxColorizer::AddRun(CEditTextBuffer& buffer, int kind, int startLine, int startIndex, int endLine,
                              int endIndex)
{
    // Spans are appended in scan order. PaintLine walks them in that order and relies on them
    // ascending. Empty ranges and lines outside the buffer add nothing.
    const auto append = [&](int line, int start, int end) {
        if (CEditLine* at = buffer.GetLine(line); at && start < end)
            at->GetSpans().push_back({start, end - start, kind});
    };
    if (startLine == endLine)
    {
        append(startLine, startIndex, endIndex);
        return;
    }
    // A run across lines covers the first line from startIndex to its full length, every middle
    // line whole, and the end line up to endIndex.
    for (int line = startLine; line < endLine; ++line)
        if (const CEditLine* at = buffer.GetLine(line))
            append(line, line == startLine ? startIndex : 0, at->GetLength());
    append(endLine, 0, endIndex);
}

void CSyntaxColorizer::DetectMode(const CEditTextBuffer& buffer)
{
    int mode = 0;
    const int lines = std::min(buffer.GetLineCount(), kMaxDetectLines);
    for (int line = 0; line < lines; ++line)
    {
        const std::string_view text = buffer.GetLine(line)->GetText();
        for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1))
        {
            if (StartsWithNoCase(text.substr(at), "<html"))
            {
                mode = 1;
                break;
            }
            if (StartsWithNoCase(text.substr(at), "<?xml"))
            {
                mode = 2;
                break;
            }
        }
    }
    m_mode = mode;
}

void CSyntaxColorizer::Invalidate()
{
    CEditColorizer::Invalidate();
    // The next pass marks every line stale again, and m_forced makes it run even when the change
    // stamp is unchanged.
    m_primed = false;
    m_forced = true;
}

bool CSyntaxColorizer::Colorize(CEditTextBuffer& buffer)
{
    ColorizeThrough(buffer, buffer.GetLineCount() - 1);
    return true;
}

void CSyntaxColorizer::ColorizeThrough(CEditTextBuffer& buffer, int lastLine, int lastLineBytes)
{
    const unsigned stamp = buffer.GetChangeStamp();
    const int count = buffer.GetLineCount();
    // A buffer that was never edited (stamp 0) has nothing to colour yet; in
    // particular, detection waits for its text.
    if (stamp == m_lastStamp && !m_forced && (stamp == 0 || buffer.GetColorFrontier() > lastLine))
        return;
    // The last pass stopped partway into this same line after m_partialBytes bytes. A call asking
    // for no more bytes has nothing new to do: after a cut at 70000, a request for 68000 returns
    // here, while -1 (the whole line) rescans.
    if (stamp == m_lastStamp && !m_forced && m_partialLine == lastLine && buffer.GetColorFrontier() == lastLine &&
        lastLineBytes >= 0 && lastLineBytes <= m_partialBytes)
        return;
    // Set again below only if this pass cuts its last line short.
    m_partialLine = -1;
    // DetectMode sets 0, 1 or 2, so detection runs once, on the first pass with an edited buffer.
    if (m_mode == -1)
        DetectMode(buffer);
    if (m_mode == 0 || m_mode == 5)
        return;
    if (!m_primed)
    {
        // The lines may hold another colouriser's spans and states.
        buffer.MarkAllStale();
        m_primed = true;
    }
    m_forced = false;

    // A token open at the frontier's start began on an earlier line, whose
    // spans it wrote when it ended: rescan from the line it began on.
    int line = std::min(buffer.GetColorFrontier(), count);
    while (line > 0 && line < count && buffer.GetLine(line)->m_scanState.m_pendingBack > 0)
        line -= buffer.GetLine(line)->m_scanState.m_pendingBack;
    line = std::max(line, 0);

    CEditScanState state = line > 0 && line < count ? buffer.GetLine(line)->m_scanState : CEditScanState{};
    // Whether the state the current line starts in differs from the one it
    // was last coloured from.
    bool startChanged = false;
    for (; line < count; ++line)
    {
        CEditLine& current = *buffer.GetLine(line);
        CEditLine* next = buffer.GetLine(line + 1);
        // A token open across this line's start or end writes spans into
        // it when it ends on a later line, so such a line is always scanned.
        const bool open = state.m_pendingBack >= 0 || (next && next->m_scanState.m_pendingBack >= 0);
        if (!current.m_colorStale && !startChanged && !open)
        {
            // Unchanged text from an unchanged state: its spans stand, and
            // the next line's stored state is where this one ends.
            if (buffer.GetStaleLineCount() == 0)
            {
                // With no stale line anywhere, every later line is coloured already, and the
                // frontier moves to the end.
                line = count;
                break;
            }
            if (next)
                state = next->m_scanState;
        }
        else
        {
            // The line's spans and flags are rebuilt from the state it starts in.
            current.m_scanState = state;
            current.GetSpans().clear();
            current.SetFlags(0);
            if (line == lastLine && lastLineBytes >= 0 && lastLineBytes < current.GetLength())
            {
                // Scanned as if it ended there, so a token open at the cut
                // is coloured too; the line stays stale and the frontier on
                // it, and the next pass that needs more scans it again.
                ScanLine(buffer, line, state, true, lastLineBytes);
                m_partialLine = line;
                m_partialBytes = lastLineBytes;
                break;
            }
            // Only the buffer's last line gets FinishText, which closes whatever is still open.
            ScanLine(buffer, line, state, !next);
            buffer.MarkColored(line);
            if (next)
            {
                // A changed start state for the next line forces it to be scanned even if its text
                // is unchanged.
                startChanged = !(next->m_scanState == state);
                next->m_scanState = state;
            }
        }
        // Scanning goes past lastLine while a token is open, because that token still has to write
        // its spans back into lines already scanned.
        if (line >= lastLine && state.m_pendingBack < 0)
        {
            // Stopping early: a next line that now starts differently is
            // coloured again when it is needed.
            if (next && startChanged)
                buffer.MarkStale(line + 1);
            ++line;
            break;
        }
    }
    // The frontier is the first line not yet coloured by this pass; at most the line count.
    buffer.SetColorFrontier(std::min(line, count));
    m_lastStamp = stamp;
}

int CSyntaxColorizer::MatchDelimiter(std::string_view text, size_t at) const
{
    // Expects at to be inside text; the first-byte table rejects most bytes without a string
    // compare.
    if (!m_delimiterFirst[static_cast<unsigned char>(text[at])])
        return -1;
    // The first matching pair wins, ignoring case: in mode 1, "<SCRIPT" matches pair 1.
    for (size_t i = 0; i < m_start.size(); ++i)
        if (!m_start[i].empty() && !m_end[i].empty() && StartsWithNoCase(text.substr(at), m_start[i]))
            return static_cast<int>(i);
    return -1;
}

void CSyntaxColorizer::ScanLine(CEditTextBuffer& buffer, int line, CEditScanState& state, bool lastLine, int bytes)
{
    std::string_view text = buffer.GetLine(line)->GetText();
    // A cut line is scanned only up to the given byte count.
    if (bytes >= 0)
        text = text.substr(0, static_cast<size_t>(bytes));
    CScanLine scan{buffer, line, text, state, lastLine};
    if (m_mode == 4)
    {
        ScanLogLine(scan);
        return;
    }
    if (m_mode == 6)
    {
        ScanHeaderLine(scan);
        return;
    }
    const bool markup = m_mode == 1 || m_mode == 2;
    size_t at = 0;
    // Each scanner returns a position past at or changes the step, so this loop always advances.
    while (at < scan.Length())
    {
        switch (state.m_step)
        {
        case kStepBlock:
            at = ScanBlock(scan, at, at);
            break;
        case kStepString:
            at = ScanString(scan, at, at);
            break;
        case kStepPreprocessor:
            at = ScanPreprocessor(scan, at, at);
            break;
        default:
            at = markup ? ScanMarkup(scan, at) : ScanSource(scan, at);
            break;
        }
    }
    if (lastLine)
        FinishText(scan);
    else if (state.m_pendingBack >= 0)
        ++state.m_pendingBack;
}

size_t CSyntaxColorizer::ScanBlock(CScanLine& scan, size_t at, size_t blockStart)
{
    const std::string_view end = m_end[static_cast<size_t>(scan.state.m_pair)];
    size_t stop = scan.Length();
    // A line-end block closes here, and its run covers the rest of the line.
    bool closed = EndsAtLineEnd(end);
    if (!closed)
    {
        const size_t found = FindNoCase(scan.text, end, at);
        if (found != std::string_view::npos)
        {
            stop = found + end.size();
            closed = true;
        }
    }
    AddRun(scan.buffer, 1, scan.line, static_cast<int>(blockStart), scan.line, static_cast<int>(stop));
    if (closed)
        scan.state.m_step = kStepText;
    return stop;
}

size_t CSyntaxColorizer::ScanMarkup(CScanLine& scan, size_t at)
{
    CEditScanState& state = scan.state;
    const std::string_view text = scan.text;
    const size_t length = scan.Length();
    const auto skipBlanks = [&](size_t from) {
        while (from < length && IsBlank(text[from]))
            ++from;
        return from;
    };

    switch (state.m_step)
    {
    case kStepText:
    {
        // In mode 1, every delimiter begins with '<'; in mode 2 none are marked, so only '<' stops
        // the skip.
        while (at < length && text[at] != '<' && !m_delimiterFirst[static_cast<unsigned char>(text[at])])
            ++at;
        if (at >= length)
            return length;
        if (const int pair = MatchDelimiter(text, at); pair >= 0)
        {
            state.m_step = kStepBlock;
            state.m_pair = static_cast<int8_t>(pair);
            return ScanBlock(scan, at + m_start[static_cast<size_t>(pair)].size(), at);
        }
        if (text[at] != '<')
            return at + 1;
        // '<' and an optional '/' get kind 6 one byte each. The tag name runs to '>' or a blank,
        // and "<>" gives an empty name with no run.
        AddRun(scan.buffer, 6, scan.line, static_cast<int>(at), scan.line, static_cast<int>(at + 1));
        ++at;
        if (at < length && text[at] == '/')
        {
            AddRun(scan.buffer, 6, scan.line, static_cast<int>(at), scan.line, static_cast<int>(at + 1));
            ++at;
        }
        size_t end = at;
        while (end < length && text[end] != '>' && !IsBlank(text[end]))
            ++end;
        state.m_tagName.assign(text.substr(at, end - at));
        state.m_attributeName.clear();
        if (end > at)
            AddRun(scan.buffer, GetTagKind(state.m_tagName), scan.line, static_cast<int>(at), scan.line,
                   static_cast<int>(end));
        state.m_step = kStepTagBlanks;
        // The pending token starts right after the name, so the blanks before the next attribute
        // or '>' take that token's colour.
        scan.OpenToken(end);
        return end;
    }
    case kStepTagBlanks:
    {
        at = skipBlanks(at);
        if (at >= length)
            return length;
        const char c = text[at];
        if (c == '>')
        {
            // The blanks since the last token and the '>' itself become one kind 6 run.
            AddPendingRun(scan, 6, at + 1);
            scan.CloseToken();
            state.m_step = kStepText;
            state.m_tagName.clear();
            state.m_attributeName.clear();
            return at + 1;
        }
        // A quoted value with no attribute name before it.
        if (c == '\'' || c == '"')
        {
            AddPendingRun(scan, 6, at + 1);
            state.m_quote = c;
            state.m_attributeName.clear();
            state.m_step = kStepTagValue;
            scan.OpenToken(at + 1);
            return at + 1;
        }
        size_t end = at;
        while (end < length && text[end] != '=' && text[end] != '>' && !IsBlank(text[end]))
            ++end;
        state.m_attributeName.assign(text.substr(at, end - at));
        // end equals at only when the byte is '=', since blanks, '>' and quotes were handled
        // above. The attribute's run then covers the blanks before the name as well.
        if (end > at)
        {
            AddPendingRun(scan, GetAttributeKind(state.m_tagName, state.m_attributeName), end);
            scan.OpenToken(end);
        }
        state.m_step = kStepTagAfterName;
        return end;
    }
    case kStepTagAfterName:
        at = skipBlanks(at);
        if (at >= length)
            return length;
        if (text[at] == '=')
        {
            state.m_step = kStepTagAfterEquals;
            return at + 1;
        }
        // An attribute without a value: the next one follows directly.
        state.m_step = kStepTagBlanks;
        return at;
    case kStepTagAfterEquals:
    {
        at = skipBlanks(at);
        if (at >= length)
            return length;
        // The blanks, '=' and blanks after it since the attribute name become kind 6.
        AddPendingRun(scan, 6, at);
        const char c = text[at];
        if (c == '\'' || c == '"')
        {
            AddRun(scan.buffer, 6, scan.line, static_cast<int>(at), scan.line, static_cast<int>(at + 1));
            state.m_quote = c;
            state.m_step = kStepTagValue;
            scan.OpenToken(at + 1);
            return at + 1;
        }
        size_t end = at;
        // An unquoted value runs to '>' or a blank.
        while (end < length && text[end] != '>' && !IsBlank(text[end]))
            ++end;
        if (end > at)
            AddRun(scan.buffer, GetValueKind(state.m_tagName, state.m_attributeName, text.substr(at, end - at)),
                   scan.line, static_cast<int>(at), scan.line, static_cast<int>(end));
        state.m_step = kStepTagBlanks;
        scan.OpenToken(end);
        return end;
    }
    case kStepTagValue:
    {
        // The closing quote is looked for only on this line. Without it, the rest of the line
        // stays in the pending token, which carries on to the next line.
        const size_t quote = text.find(state.m_quote, at);
        if (quote == std::string_view::npos)
            return length;
        // The value may span lines, so its text is gathered from where the token opened; an empty
        // "" gets no value run.
        const std::string value = PendingText(scan, quote);
        if (!value.empty())
            AddPendingRun(scan, GetValueKind(state.m_tagName, state.m_attributeName, value), quote);
        AddRun(scan.buffer, 6, scan.line, static_cast<int>(quote), scan.line, static_cast<int>(quote + 1));
        state.m_step = kStepTagBlanks;
        scan.OpenToken(quote + 1);
        return quote + 1;
    }
    default:
        return length;
    }
}

size_t CSyntaxColorizer::ScanSource(CScanLine& scan, size_t at)
{
    const std::string_view text = scan.text;
    const size_t length = scan.Length();
    const char c = text[at];
    const auto run = [&](int kind, size_t start, size_t end) {
        AddRun(scan.buffer, kind, scan.line, static_cast<int>(start), scan.line, static_cast<int>(end));
    };
    if (const int pair = MatchDelimiter(text, at); pair >= 0)
    {
        scan.state.m_step = kStepBlock;
        scan.state.m_pair = static_cast<int8_t>(pair);
        return ScanBlock(scan, at + m_start[static_cast<size_t>(pair)].size(), at);
    }
    if (c == '\'' || c == '"')
    {
        scan.state.m_step = kStepString;
        scan.state.m_quote = c;
        return ScanString(scan, at + 1, at);
    }
    if (c == '#' && m_mode == 3)
    {
        scan.state.m_step = kStepPreprocessor;
        return ScanPreprocessor(scan, at + 1, at);
    }
    if (c == '.' || IsDigit(c))
    {
        // A '.' begins a number only when a digit follows; otherwise it is skipped uncoloured.
        if (c == '.' && !(at + 1 < length && IsDigit(text[at + 1])))
            return at + 1;
        size_t end = at + 1;
        // A number takes word characters, '.' and a '-' after e or E. "1.5e-3" and "0x1F" each
        // become one kind 2 run.
        while (end < length)
        {
            const char n = text[end];
            if (const size_t word = WordCharLength(text, end))
                end += word;
            else if (n == '.' || (n == '-' && (text[end - 1] == 'e' || text[end - 1] == 'E')))
                ++end;
            else
                break;
        }
        run(2, at, end);
        return end;
    }
    // A word starts with a non-digit word character. Outside mode 3, a '#' starts a word too, so
    // "#define" is one word for GetWordKind.
    if ((WordCharLength(text, at) > 0 && !IsDigit(c)) || (c == '#' && m_mode != 3))
    {
        const size_t end = SkipWordChars(text, at + std::max<size_t>(WordCharLength(text, at), 1));
        run(GetWordKind(text.substr(at, end - at)), at, end);
        return end;
    }
    // Any other character is left uncoloured.
    return at + 1;
}

size_t CSyntaxColorizer::ScanString(CScanLine& scan, size_t at, size_t start)
{
    const std::string_view text = scan.text;
    const size_t length = scan.Length();
    bool continues = false;
    size_t end = length;
    while (at < length)
    {
        const char c = text[at];
        // In mode 3 a backslash skips the next byte, so an escaped quote does not close the
        // string.
        if (c == '\\' && m_mode == 3)
        {
            if (at + 1 < length && IsLineEndChar(text[at + 1]))
            {
                // A backslash before the line end carries the string on.
                continues = true;
                break;
            }
            at += 2;
            continue;
        }
        if (c == scan.state.m_quote)
        {
            end = at + 1;
            break;
        }
        // A string unclosed at the line end, without a backslash, ends there, and the next line
        // starts in text.
        if (IsLineEndChar(c))
            break;
        ++at;
    }
    end = std::min(end, length);
    // A continued string's run on a later line starts at 0, because ScanLine passes the same at as
    // start.
    AddRun(scan.buffer, 9, scan.line, static_cast<int>(start), scan.line, static_cast<int>(end));
    if (!continues)
        scan.state.m_step = kStepText;
    return end;
}

size_t CSyntaxColorizer::ScanPreprocessor(CScanLine& scan, size_t at, size_t start)
{
    const std::string_view text = scan.text;
    const size_t length = scan.Length();
    bool continues = false;
    // The loop only decides whether a trailing backslash continues the directive onto the next
    // line.
    while (at < length)
    {
        const char c = text[at];
        if (c == '\\' && at + 1 < length)
        {
            if (IsLineEndChar(text[at + 1]))
            {
                continues = true;
                break;
            }
            at += 2;
            continue;
        }
        if (IsLineEndChar(c))
            break;
        ++at;
    }
    // The run always reaches the end of the line, so a comment after a directive takes kind 3 as
    // well.
    AddRun(scan.buffer, 3, scan.line, static_cast<int>(start), scan.line, static_cast<int>(length));
    if (!continues)
        scan.state.m_step = kStepText;
    return length;
}

void CSyntaxColorizer::ScanLogLine(CScanLine& scan)
{
    CEditScanState& state = scan.state;
    for (size_t at = 0; at < scan.Length();)
    {
        const char c = scan.text[at];
        const size_t next = at + std::max<size_t>(Utf8CharLength(scan.text, at), 1);
        int kind;
        // m_colour is 0 at the start of a line. The first tab, '<', '>', 'D', 'C', 'E' or 'S'
        // fixes the line's colour; any other byte stays kind 0 and lets the next byte choose. In "
        // E..." the spaces are kind 0 and the rest kind 12.
        if (state.m_colour == 0)
        {
            if (c == '\t' || c == '<' || c == '>' || c == 'D')
                state.m_colour = 14;
            else if (c == 'C')
                state.m_colour = 13;
            else if (c == 'E')
                state.m_colour = 12;
            else if (c == 'S')
                state.m_colour = 11;
            // An unclosed quote or bracket therefore ends with its line.
            state.m_quote = 0;
            kind = state.m_colour;
        }
        else if (state.m_quote == '"')
        {
            kind = 16;
            if (c == '"')
                state.m_quote = 0;
        }
        else if (state.m_quote == '[')
        {
            kind = 15;
            if (c == ']')
                state.m_quote = 0;
        }
        else if (c == '"' || c == '[')
        {
            state.m_quote = c;
            kind = c == '"' ? 16 : 15;
        }
        else
        {
            kind = state.m_colour;
        }
        AddRun(scan.buffer, kind, scan.line, static_cast<int>(at), scan.line, static_cast<int>(next));
        // '\n' ends the line's colour, so the next line chooses again.
        if (c == '\n')
            state.m_colour = 0;
        at = next;
    }
}

void CSyntaxColorizer::ScanHeaderLine(CScanLine& scan)
{
    CEditScanState& state = scan.state;
    for (size_t at = 0; at < scan.Length();)
    {
        const char c = scan.text[at];
        const size_t next = at + std::max<size_t>(Utf8CharLength(scan.text, at), 1);
        if (state.m_colour == 0)
            state.m_colour = 11;
        AddRun(scan.buffer, state.m_colour, scan.line, static_cast<int>(at), scan.line, static_cast<int>(next));
        // The check comes after the run, so the ':' keeps kind 11: "Subject: hi" gives "Subject:"
        // kind 11 and " hi" kind 14.
        if (c == ':' && state.m_colour == 11)
            state.m_colour = 14;
        if (c == '\n')
            state.m_colour = 0;
        at = next;
    }
}

void CSyntaxColorizer::AddPendingRun(CScanLine& scan, int kind, size_t end)
{
    if (!scan.HasToken())
        return;
    // The run starts m_pendingBack lines back at m_pendingIndex and ends at end on this line,
    // covering the lines between.
    AddRun(scan.buffer, kind, scan.line - scan.state.m_pendingBack, scan.state.m_pendingIndex, scan.line,
           static_cast<int>(end));
}

std::string CSyntaxColorizer::PendingText(CScanLine& scan, size_t end) const
{
    std::string text;
    const int first = scan.line - scan.state.m_pendingBack;
    for (int line = first; line < scan.line; ++line)
        if (const CEditLine* at = scan.buffer.GetLine(line))
            text.append(at->GetText(), line == first ? static_cast<size_t>(scan.state.m_pendingIndex) : 0);
    const size_t from = scan.state.m_pendingBack == 0 ? static_cast<size_t>(scan.state.m_pendingIndex) : 0;
    // From the token's index on its own line, else from 0; end - min(end, from) keeps the length
    // from going negative.
    text.append(scan.text.substr(from, end - std::min(end, from)));
    return text;
}

void CSyntaxColorizer::FinishText(CScanLine& scan)
{
    CEditScanState& state = scan.state;
    if (scan.HasToken())
    {
        const size_t end = scan.Length();
        // An open quoted value gets its value kind; any other open token becomes kind 6 up to the
        // end of the text.
        if (state.m_step == kStepTagValue)
        {
            const std::string value = PendingText(scan, end);
            if (!value.empty())
                AddPendingRun(scan, GetValueKind(state.m_tagName, state.m_attributeName, value), end);
        }
        else
        {
            AddPendingRun(scan, 6, end);
        }
    }
    // The end of the text closes whatever was open; the next pass over a
    // longer text starts this line again.
    state = CEditScanState{};
}

bool CSyntaxColorizer::PaintLines(CEditTextBuffer& buffer, CEditLinePainter& painter, int firstLine, int lastLine,
                                  int firstColumn, int lastColumn)
{
    // An empty buffer gives lastLine -1, and then nothing is coloured or painted.
    lastLine = std::min(lastLine, buffer.GetLineCount() - 1);
    firstLine = std::max(firstLine, 0);
    if (m_recolor)
    {
        // Of a very long last line only the part up to the right edge is
        // painted; the margin lets a token that crosses the edge end in
        // its own colour.
        constexpr int kLongLine = 64 * 1024;
        constexpr int kEdgeMargin = 4 * 1024;
        int lastLineBytes = -1;
        if (const CEditLine* last = buffer.GetLine(lastLine); last && last->GetLength() > kLongLine)
        {
            // The cut is the index of the column after lastColumn plus 4 KiB. An edge at index 100
            // gives 4196 bytes, capped at the line's length.
            const int edge = last->ColumnToIndex(buffer.GetTabSize(), lastColumn + 1);
            lastLineBytes = std::min(edge + kEdgeMargin, last->GetLength());
        }
        ColorizeThrough(buffer, lastLine, lastLineBytes);
    }
    painter.BeginPaint();
    for (int line = firstLine; line <= lastLine; ++line)
        PaintLine(buffer, painter, line, firstColumn, lastColumn);
    painter.EndPaint();
    return true;
}

void CSyntaxColorizer::PaintLine(CEditTextBuffer& buffer, CEditLinePainter& painter, int line, int firstColumn,
                                 int lastColumn)
{
    const CEditLine& current = *buffer.GetLine(line);
    int selectionStart = 0;
    int selected = 0;
    int after = 0;
    // The width passed is the widest line in the buffer plus 10 columns.
    painter.GetLineSelection(selectionStart, selected, after, line, buffer.GetWidestWidth() + 10);
    painter.BeginLine(line);
    const auto isSelected = [&](int column) { return column >= selectionStart && column < selectionStart + selected; };

    const std::string_view text = current.GetText();
    const std::vector<CEditColorSpan>& spans = current.GetSpans();
    const int tabSize = buffer.GetTabSize();
    // Mode 0 ignores the spans, and everything paints in kind 0.
    const bool plain = m_mode == 0;
    size_t span = 0;
    int column = 0;
    size_t at = 0;
    while (at < text.size() && column <= lastColumn)
    {
        const char c = text[at];
        // Painting stops at the line end or at a NUL byte.
        if (c == '\r' || c == '\n' || c == '\0')
            break;
        int kind = 0;
        if (!plain)
        {
            // Both at and span only move forward, so the spans are walked once per line. Spans
            // ending at or before at are passed over, and at takes the kind of the span covering
            // it, or 0 in a gap.
            while (span < spans.size() && spans[span].m_start + spans[span].m_length <= static_cast<int>(at))
                ++span;
            if (span < spans.size() && spans[span].m_start <= static_cast<int>(at))
                kind = spans[span].m_color;
        }
        size_t length;
        const uint32_t code = DecodeUtf8(text, at, length);
        if (c == '\t')
        {
            // A tab fills to the next multiple of the tab size: from column 5 with size 4 it
            // paints spaces for columns 5 to 7 and reaches 8, each space only when visible.
            const int next = column + tabSize - column % tabSize;
            for (; column < next; ++column)
                if (column >= firstColumn && column <= lastColumn)
                    painter.AddChar(" ", kind, isSelected(column), column);
        }
        else
        {
            // Every character takes one column. Those left of firstColumn are counted but not
            // painted, and invalid UTF-8 paints as the replacement glyph.
            if (column >= firstColumn)
                painter.AddChar(code >= kUtf8InvalidBase ? kReplacementGlyph : text.substr(at, length), kind,
                                isSelected(column), column);
            ++column;
        }
        at += length;
    }
    // A line with a line end gets one blank cell after its text, painted selected when its column
    // is inside the selection.
    if (column >= firstColumn && column <= lastColumn && current.GetTextEnd() < current.GetLength())
        painter.AddChar(" ", 0, isSelected(column), column);
    painter.PaintLine(line);
}
