/*
 * Holds editor text as a vector of CEditLine objects, each keeping its own line end, and carries
 * edits, the undo history and the painting of visible lines. Edits run through ReplaceText, which
 * calls DeleteRange and then InsertTextAt. Replace and InsertText first rewrite CR, LF and CRLF
 * breaks into the kind used near the edit. Edits wrap each line change in Forget and Count, so the
 * length and width tallies, the total length and the stale-colour count stay in step. Undo records
 * keep a range's old and new text, and Undo and Redo replay them through the same two primitives.
 * Colorize sets a scheme and display list and hands the buffer to a colorizer, which calls back
 * BeginLine, AddChar, AddText, PaintLine and EndPaint; the paint state is cleared again
 * afterwards.
 */
#include "editor/EditTextBuffer.h"

#include "editor/EditColorScheme.h"
#include "editor/EditColorizer.h"
#include "editor/EditDisplayList.h"
#include "editor/SyntaxColorizer.h"
#include "foundation/text/Utf8.h"
#include "platform/core/Archive.h"
#include "platform/core/Text.h"
#include "platform/core/TickCount.h"

#include <algorithm>
#include <cstring>

namespace
{
// Only CR and LF split lines; every other byte, including other Unicode separators, stays inside a
// line.
bool IsBreakChar(char c)
{
    return c == '\r' || c == '\n';
}

// Length of the break at `at` ("\r\n" is one break), 0 when none starts there.
size_t BreakLength(std::string_view text, size_t at)
{
    // For "a\r\nb", at 1 gives 2 and at 2 gives 1. A CR as the very last byte gives 1, because the
    // at + 1 < size test fails.
    if (at >= text.size() || !IsBreakChar(text[at]))
        return 0;
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// The first CR or LF at or after `from`; the text's size when none. Two
// memchr scans are much faster than a scan for either byte over a file.
size_t FindBreak(std::string_view text, size_t from)
{
    if (from >= text.size())
        return text.size();
    const char* start = text.data() + from;
    size_t span = text.size() - from;
    if (const void* lf = std::memchr(start, '\n', span))
        span = static_cast<size_t>(static_cast<const char*>(lf) - start);
    // The CR scan is limited to the bytes before the LF already found, so the earlier of the two
    // wins. For "ab\r\ncd" from 0, LF at 3 makes span 3, CR at 2 cuts it to 2, and 2 is returned.
    if (const void* cr = std::memchr(start, '\r', span))
        span = static_cast<size_t>(static_cast<const char*>(cr) - start);
    return from + span;
}

// The kind of the first line end in text, 0 when it has none.
int FirstBreakKind(std::string_view text)
{
    // Only the first break counts, so a text mixing kinds is judged by its first line.
    const size_t at = FindBreak(text, 0);
    if (at == text.size())
        return 0;
    if (BreakLength(text, at) == 2)
        return kLineEndCrLf;
    return text[at] == '\r' ? kLineEndCr : kLineEndLf;
}

// A typed edit is exactly one character other than CR and LF.
bool IsTypedChar(std::string_view text)
{
    // The UTF-8 length check makes a two-byte "é" pass while "ab" fails, so only one whole
    // character typed in place qualifies for undo merging.
    return !text.empty() && !IsBreakChar(text[0]) && Utf8CharLength(text, 0) == text.size();
}
}

// Starts with one empty line so that position (0, 0) exists. Clear leaves the vector empty, and
// the editing entry points append a line again before they use it.
CEditTextBuffer::CEditTextBuffer()
{
    AppendLine("");
}

CEditTextBuffer::~CEditTextBuffer()
{
    Clear();
}

CEditLine* CEditTextBuffer::GetLine(int line)
{
    // Out-of-range lines give null rather than failing, so callers may probe line - 1 or line + 1
    // freely.
    return line >= 0 && line < GetLineCount() ? m_lines[static_cast<size_t>(line)].get() : nullptr;
}

const CEditLine* CEditTextBuffer::GetLine(int line) const
{
    return line >= 0 && line < GetLineCount() ? m_lines[static_cast<size_t>(line)].get() : nullptr;
}

// With the line "ab\r\n", the text end is 2 and the length is 4. Index 7 becomes 4 as a range end,
// while index 3 becomes 2 otherwise. An empty buffer maps every position to (0, 0).
void CEditTextBuffer::ClampPosition(int& line, int& index, bool rangeEnd) const
{
    if (m_lines.empty())
    {
        line = 0;
        index = 0;
        return;
    }
    line = std::clamp(line, 0, GetLineCount() - 1);
    const CEditLine& at = *GetLine(line);
    // No position lies inside a line end: the end of a range beyond the text
    // end takes the whole line end, any other position stops before it.
    if (rangeEnd && index > at.GetTextEnd())
        index = at.GetLength();
    else
        index = at.CharStart(std::clamp(index, 0, at.GetTextEnd()));
}

void CEditTextBuffer::OrderRange(int& startLine, int& startIndex, int& endLine, int& endIndex) const
{
    if (m_lines.empty())
        return;
    // Only the lines are clamped before the comparison; indices are compared as given and clamped
    // afterwards.
    startLine = std::clamp(startLine, 0, GetLineCount() - 1);
    endLine = std::clamp(endLine, 0, GetLineCount() - 1);
    if (endLine < startLine || (endLine == startLine && endIndex < startIndex))
    {
        std::swap(startLine, endLine);
        std::swap(startIndex, endIndex);
    }
    // Emptiness is read before clamping. Otherwise (0,7)-(0,7) on "abc\n" would clamp to a start
    // of 3 and a range end of 4, and so would delete the line end.
    const bool empty = startLine == endLine && startIndex == endIndex;
    ClampPosition(startLine, startIndex, false);
    if (empty)
    {
        // An empty range stays empty wherever it is moved to.
        endIndex = startIndex;
        return;
    }
    ClampPosition(endLine, endIndex, true);
}

void CEditTextBuffer::Touch()
{
    // IsModified compares this stamp with m_savedStamp when undo is off.
    m_changeStamp = NextChangeStamp(m_changeStamp);
}

// Forget must run before any change to a line's length or width and Count after it; otherwise
// m_lengths and m_widths keep entries for sizes that no longer exist.
void CEditTextBuffer::Forget(const CEditLine& line)
{
    m_lengths.Remove(line.GetLength());
    m_widths.Remove(line.GetWidth());
    m_totalLength -= line.GetLength();
}

void CEditTextBuffer::Count(const CEditLine& line)
{
    m_lengths.Add(line.GetLength());
    m_widths.Add(line.GetWidth());
    m_totalLength += line.GetLength();
}

// Lines out of range are ignored, so callers may pass first - 1 or at - 1 at the top of the
// buffer. The flag test keeps a line from being counted twice in m_staleLines.
void CEditTextBuffer::MarkStale(int line)
{
    CEditLine* edited = GetLine(line);
    if (!edited)
        return;
    if (!edited->m_colorStale)
    {
        edited->m_colorStale = true;
        ++m_staleLines;
    }
    // m_colorFrontier only moves down here; it holds the lowest line an edit has touched.
    m_colorFrontier = std::min(m_colorFrontier, line);
}

// The count drops only on the stale-to-coloured change, so colouring a clean line twice leaves
// m_staleLines intact.
void CEditTextBuffer::MarkColored(int line)
{
    CEditLine* colored = GetLine(line);
    if (colored && colored->m_colorStale)
    {
        colored->m_colorStale = false;
        --m_staleLines;
    }
}

// Used when every line must be recoloured; resetting the frontier to 0 restarts colouring from the
// top.
void CEditTextBuffer::MarkAllStale()
{
    for (auto& line : m_lines)
        line->m_colorStale = true;
    m_staleLines = GetLineCount();
    m_colorFrontier = 0;
}

std::unique_ptr<CEditLine> CEditTextBuffer::MakeLine(std::string_view text, int lineEndKind)
{
    // The line measures its width with the current tab size when it is built.
    return std::make_unique<CEditLine>(text, m_tabSize, lineEndKind);
}

void CEditTextBuffer::InsertLineObjects(int at, std::vector<std::unique_ptr<CEditLine>>& lines)
{
    // Every line but the last ends in a line end, or saving would join it
    // with the next one: the line before the new ones and each new line that
    // gets a successor take the buffer's kind when they have none.
    const auto giveLineEnd = [&](CEditLine& line, bool counted) {
        // Text end equal to length means the line has no line end yet.
        if (line.GetTextEnd() != line.GetLength())
            return;
        // Only the line already in the buffer is in the tallies; new lines are counted once below,
        // so they skip the Forget/Count pair.
        if (counted)
            Forget(line);
        line.AppendChars(LineEndText(m_lineEndKind), m_tabSize);
        if (counted)
            Count(line);
    };
    if (CEditLine* before = GetLine(at - 1))
        giveLineEnd(*before, true);
    for (size_t i = 0; i < lines.size(); ++i)
        if (at < GetLineCount() || i + 1 < lines.size())
            giveLineEnd(*lines[i], false);
    for (const auto& line : lines)
    {
        Count(*line);
        // New lines are born stale.
        ++m_staleLines;
    }
    // The lines are counted before insertion, and after this move the vector owns them and the
    // caller's vector holds empty pointers.
    m_lines.insert(m_lines.begin() + at, std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    m_colorFrontier = std::min(m_colorFrontier, at);
    // The line before new lines hands them their starting colour state.
    MarkStale(at - 1);
}

void CEditTextBuffer::RemoveLineObjects(int first, int count)
{
    // The caller must pass a block that lies inside the buffer; there is no bounds check here.
    for (int i = first; i < first + count; ++i)
    {
        const CEditLine& line = *m_lines[static_cast<size_t>(i)];
        Forget(line);
        // Stale lines leave the stale count with the line, so the count matches the lines that
        // remain.
        if (line.m_colorStale)
            --m_staleLines;
    }
    m_lines.erase(m_lines.begin() + first, m_lines.begin() + first + count);
    m_colorFrontier = std::min(m_colorFrontier, first);
    // Both neighbours of the removed block are marked: the line above because its successor
    // changed, and the line now at first because its colour state came from lines that are gone.
    MarkStale(first - 1);
    MarkStale(first);
}

bool CEditTextBuffer::IsSignificant(char c) const
{
    // Without a colorizer no character is significant, so edits inside one line then report a 0
    // hint.
    return m_colorizer && m_colorizer->IsDelimiterChar(c);
}

int CEditTextBuffer::LineEndKindAt(int line) const
{
    // Only the last line can be without a line end; the one before it then
    // says how this part of the text ends its lines.
    for (int at = line; at >= line - 1; --at)
        if (const CEditLine* edited = GetLine(at))
            if (const int kind = edited->GetLineEndKind())
                return kind;
    return m_lineEndKind;
}

std::string CEditTextBuffer::ConvertBreaks(std::string_view text, int kind)
{
    // Text without any break is copied unchanged and never scanned twice.
    if (FindBreak(text, 0) == text.size())
        return std::string(text);
    const std::string_view lineEnd = LineEndText(kind);
    std::string out;
    // The reserve adds one sixteenth of the size as room for breaks growing from one byte to two.
    out.reserve(text.size() + text.size() / 16);
    for (size_t from = 0;;)
    {
        const size_t next = FindBreak(text, from);
        out.append(text.substr(from, next - from));
        if (next == text.size())
            break;
        out.append(lineEnd);
        // A CRLF is skipped as one break, so "a\r\nb\nc" with CRLF becomes "a\r\nb\r\nc", not two
        // breaks for the first line.
        from = next + BreakLength(text, next);
    }
    return out;
}

int CEditTextBuffer::InsertText(int& line, int& index, std::string_view text, bool recalcExtents)
{
    // Unlike ReplaceText, this path neither records undo nor advances the change stamp; line and
    // index come back at the end of the inserted text.
    ClampPosition(line, index, false);
    const std::string converted = ConvertBreaks(text, LineEndKindAt(line));
    const int result = InsertTextAt(line, index, converted, true);
    if (recalcExtents)
        RecalcExtents();
    return result;
}

// Returns -1 when colouring beyond this line may change, because breaks were added or delimiter
// characters are involved, and 0 when only the edited line needs it. keepLineEnds makes every new
// line but the last get -1 as its line-end kind instead of the buffer's kind.
int CEditTextBuffer::InsertTextAt(int& line, int& index, std::string_view text, bool keepLineEnds)
{
    if (text.empty())
        return 0;
    if (m_lines.empty())
        AppendLine("");
    ClampPosition(line, index, false);
    CEditLine& start = *GetLine(line);
    const int lineEndKind = keepLineEnds ? -1 : m_lineEndKind;

    size_t at = FindBreak(text, 0);
    if (at == text.size())
    {
        // Besides the new text, the old characters on both sides of the insertion point are
        // checked, since a delimiter there can change how the joined text colours.
        bool significant = std::any_of(text.begin(), text.end(), [&](char c) { return IsSignificant(c); });
        const std::string& old = start.GetText();
        if (index > 0 && IsSignificant(old[static_cast<size_t>(index - 1)]))
            significant = true;
        if (index + 1 < start.GetLength() && IsSignificant(old[static_cast<size_t>(index + 1)]))
            significant = true;
        Forget(start);
        start.InsertChars(text, index, m_tabSize);
        Count(start);
        MarkStale(line);
        // Index moves by bytes: inserting "xy" at 3 leaves the caret at 5.
        index += static_cast<int>(text.size());
        return significant ? -1 : 0;
    }

    // Cut the start line at the index; its tail follows the last new line.
    const std::string tail = start.GetText().substr(static_cast<size_t>(index));
    Forget(start);
    start.DeleteChars(index, start.GetLength(), m_tabSize);
    // The start line takes the text up to and including the first break, so it keeps a line end of
    // its own.
    at += BreakLength(text, at);
    start.AppendChars(text.substr(0, at), m_tabSize);
    Count(start);
    MarkStale(line);

    std::vector<std::unique_ptr<CEditLine>> added;
    while (true)
    {
        const size_t next = FindBreak(text, at);
        if (next == text.size())
        {
            std::string last(text.substr(at));
            // The caret goes after the inserted part of the last line, before the old tail.
            index = static_cast<int>(last.size());
            last += tail;
            added.push_back(MakeLine(last, -1));
            break;
        }
        const size_t end = next + BreakLength(text, next);
        added.push_back(MakeLine(text.substr(at, end - at), lineEndKind));
        at = end;
    }
    const int breaks = static_cast<int>(added.size());
    // The start line already ends in a break from the text, so InsertLineObjects finds nothing to
    // add to it.
    InsertLineObjects(line + 1, added);
    line += breaks;
    return -1;
}

// Returns -1 when lines were joined or removed, or when a delimiter was deleted, and 0 otherwise.
// The removed bytes, line ends included, go to deleted when it is given.
int CEditTextBuffer::DeleteRange(int startLine, int startIndex, int endLine, int endIndex, bool recalcExtents,
                                 std::string* deleted)
{
    if (deleted)
        deleted->clear();
    if (m_lines.empty())
        return 0;
    OrderRange(startLine, startIndex, endLine, endIndex);

    // Taking a line end joins the next line, so no line but the last is
    // left without one.
    if (endIndex > GetLine(endLine)->GetTextEnd() && endLine + 1 < GetLineCount())
    {
        ++endLine;
        endIndex = 0;
    }
    int result = 0;
    CEditLine& first = *GetLine(startLine);
    if (startLine == endLine)
    {
        if (startIndex == endIndex)
            return 0;
        // A range end beyond the text end stands for the whole line end, which can only happen
        // here on the last line.
        const int end = endIndex > first.GetTextEnd() ? first.GetLength() : endIndex;
        const std::string& text = first.GetText();
        if (deleted)
            deleted->assign(text, static_cast<size_t>(startIndex), static_cast<size_t>(end - startIndex));
        const bool hadLineEnd = first.GetTextEnd() < first.GetLength();
        // Emptying a line of its text and its line end changes the line count seen by colouring,
        // so the hint is -1.
        if (startIndex == 0 && end == first.GetLength() && hadLineEnd)
            result = -1;
        // The check also includes the character at end, the first one to survive the cut.
        for (int i = startIndex; i <= end && i < first.GetLength(); ++i)
            if (IsSignificant(text[static_cast<size_t>(i)]))
                result = -1;
        Forget(first);
        first.DeleteChars(startIndex, end, m_tabSize);
        Count(first);
        MarkStale(startLine);
    }
    else
    {
        CEditLine& last = *GetLine(endLine);
        if (deleted)
        {
            // The deleted text is the first line's tail, the whole middle lines with their line
            // ends, and the head of the last line.
            deleted->assign(first.GetText(), static_cast<size_t>(startIndex));
            for (int i = startLine + 1; i < endLine; ++i)
                deleted->append(GetLine(i)->GetText());
            deleted->append(last.GetText(), 0, static_cast<size_t>(endIndex));
        }
        const std::string rest = last.GetText().substr(static_cast<size_t>(endIndex));
        Forget(first);
        first.DeleteChars(startIndex, first.GetLength(), m_tabSize);
        // The first line keeps its head and takes the last line's remainder, line end included, so
        // it ends the way the last line did.
        first.InsertChars(rest, first.GetLength(), m_tabSize);
        Count(first);
        MarkStale(startLine);
        RemoveLineObjects(startLine + 1, endLine - startLine);
        result = -1;
    }
    // A line left with neither text nor line end may only sit at the bottom, since every other
    // line must end in a break; anywhere else it is dropped.
    if (first.GetLength() == 0 && startLine < GetLineCount() - 1)
    {
        RemoveLineObjects(startLine, 1);
        result = -1;
    }
    if (recalcExtents)
        RecalcExtents();
    return result;
}

void CEditTextBuffer::InsertLine(std::string_view text, int index)
{
    // Index may equal the line count, which means after the last line.
    index = std::clamp(index, 0, GetLineCount());
    if (index == GetLineCount())
    {
        // At the end this goes through AppendLine, so the text joins a last line that has no line
        // end instead of starting a new line.
        AppendLine(text);
        return;
    }
    std::vector<std::unique_ptr<CEditLine>> added;
    added.push_back(MakeLine(text, m_lineEndKind));
    InsertLineObjects(index, added);
}

void CEditTextBuffer::AppendLine(std::string_view text)
{
    CEditLine* last = GetLine(GetLineCount() - 1);
    // With lines "a\n","b", AppendLine("c") gives "a\n","bc". An empty text, or a last line with a
    // line end, adds a new line instead, and InsertLineObjects gives the old last line a line end.
    if (!text.empty() && last && last->GetTextEnd() == last->GetLength())
    {
        Forget(*last);
        last->AppendChars(text, m_tabSize);
        Count(*last);
        MarkStale(GetLineCount() - 1);
        return;
    }
    std::vector<std::unique_ptr<CEditLine>> added;
    added.push_back(MakeLine(text, m_lineEndKind));
    InsertLineObjects(GetLineCount(), added);
}

void CEditTextBuffer::SetText(std::string_view text)
{
    // The buffer adopts the text's first break kind; a text without breaks keeps the current kind.
    if (const int kind = FirstBreakKind(text))
        m_lineEndKind = kind;
    if (m_lines.empty())
        AppendLine("");
    int endLine = GetLineCount() - 1;
    // The length, not the text end, is used, so the old final line end is replaced too.
    int endIndex = GetLine(endLine)->GetLength();
    // keepLineEnds is true and the text is not converted, so its breaks stay as they are; the swap
    // is recorded as one undo step when undo is on.
    ReplaceText(0, 0, endLine, endIndex, text, true);
}

void CEditTextBuffer::AppendText(std::string_view text)
{
    if (m_lines.empty())
        AppendLine("");
    const int line = GetLineCount() - 1;
    int endLine = line;
    // Text goes before the last line's line end, if it has one, and through Replace, so breaks are
    // converted and undo is recorded.
    int endIndex = GetLine(line)->GetTextEnd();
    Replace(line, endIndex, endLine, endIndex, text);
}

void CEditTextBuffer::Clear()
{
    // Unlike the constructor this leaves no line at all; editing methods append an empty line
    // again before they need one.
    m_lines.clear();
    m_lines.shrink_to_fit();
    m_undo.clear();
    m_undo.shrink_to_fit();
    m_undoPosition = 0;
    // Position 0 survives the clear, so a save point of 0 still means unmodified; a later save
    // point can no longer be reached and becomes -1.
    if (m_savePoint > 0)
        m_savePoint = -1;
    m_lengths.Clear();
    m_widths.Clear();
    m_totalLength = 0;
    m_colorFrontier = 0;
    m_staleLines = 0;
}

int CEditTextBuffer::Replace(int startLine, int startIndex, int& endLine, int& endIndex, std::string_view text)
{
    // Breaks take the kind of the upper end of the range, clamped, because the range has not been
    // ordered yet.
    const std::string converted = ConvertBreaks(text, LineEndKindAt(std::clamp(std::min(startLine, endLine), 0, GetLineCount() - 1)));
    return ReplaceText(startLine, startIndex, endLine, endIndex, converted, false);
}

// endLine and endIndex come back at the end of the inserted text. The result is -1 when either the
// delete or the insert hints that colouring past the edited line may change.
int CEditTextBuffer::ReplaceText(int startLine, int startIndex, int& endLine, int& endIndex, std::string_view text,
                                 bool keepLineEnds)
{
    if (m_lines.empty())
        AppendLine("");
    OrderRange(startLine, startIndex, endLine, endIndex);

    const bool typed = IsTypedChar(text);
    const int typedClass = typed ? GetCharClass(text, 0) : -1;
    CEditUndoRecord* record = nullptr;
    bool merged = false;
    if (m_undoEnabled)
    {
        const int count = static_cast<int>(m_undo.size());
        CEditUndoRecord* last = count > 0 ? m_undo.back().get() : nullptr;
        // Merging needs a single typed character, an empty range, no redo tail, and a caret at the
        // end of the last record on the same line, and the position must not be the save point so
        // saving still splits records. Typing "a" then "b" at (0,0) and (0,1) gives one record
        // with new text "ab"; a change in character class starts a new one.
        if (typed && m_undoPosition > 0 && m_undoPosition == count && m_undoPosition != m_savePoint &&
            startLine == endLine && startIndex == endIndex && last->m_startLine == startLine &&
            last->m_newEndLine == startLine && last->m_newEndIndex == startIndex && typedClass == m_lastCharClass)
        {
            record = last;
            record->m_newText.append(text);
            merged = true;
        }
        else
        {
            // Any redo tail is discarded, and a save point inside it can never be reached again.
            m_undo.resize(static_cast<size_t>(m_undoPosition));
            if (m_undoPosition < m_savePoint)
                m_savePoint = -1;
            m_undo.push_back(std::make_unique<CEditUndoRecord>());
            m_undoPosition = static_cast<int>(m_undo.size());
            record = m_undo.back().get();
            record->m_newText = text;
            record->m_startLine = startLine;
            record->m_startIndex = startIndex;
            record->m_oldEndLine = endLine;
            record->m_oldEndIndex = endIndex;
        }
    }
    else
    {
        // With undo off, no history is kept, and any record left behind could not be replayed
        // against the changed text.
        ClearUndo();
    }
    // Resetting the class for non-typed edits means the next typed character starts a fresh
    // record.
    m_lastCharClass = typedClass;

    std::string removed;
    const int deleteHint = DeleteRange(startLine, startIndex, endLine, endIndex, false, &removed);
    // A merged edit has an empty range, so the record's old text stays as it was.
    if (record && !merged)
        record->m_oldText = std::move(removed);
    endLine = startLine;
    endIndex = startIndex;
    const int insertHint = InsertTextAt(endLine, endIndex, text, keepLineEnds);
    if (record)
    {
        record->m_newEndLine = endLine;
        record->m_newEndIndex = endIndex;
    }
    Touch();
    return deleteHint != 0 || insertHint != 0 ? -1 : 0;
}

bool CEditTextBuffer::IndentLines(int firstLine, int lastLine, bool out)
{
    // Out-of-range bounds are clamped; a range with no lines left is not an edit.
    firstLine = std::max(firstLine, 0);
    lastLine = std::min(lastLine, GetLineCount() - 1);
    if (firstLine > lastLine)
        return false;
    // The block from the first line's start to the last line's text end is
    // replaced whole, so the edit is one undo step; the line ends inside it
    // are written back as they were.
    std::string block;
    bool changed = false;
    for (int i = firstLine; i <= lastLine; ++i)
    {
        const CEditLine& line = *m_lines[static_cast<size_t>(i)];
        // Text includes each line's line end except the last line's, since the replaced block
        // stops at that line's text end.
        std::string_view text = line.GetText();
        if (i == lastLine)
            text = text.substr(0, static_cast<size_t>(line.GetTextEnd()));
        const std::string_view body = std::string_view(line.GetText()).substr(0, static_cast<size_t>(line.GetTextEnd()));
        if (!out)
        {
            // Blank lines get no tab, so indenting leaves no trailing whitespace on empty lines.
            if (!body.empty())
            {
                block += '\t';
                changed = true;
            }
        }
        else if (!text.empty() && text[0] == '\t')
        {
            text.remove_prefix(1);
            changed = true;
        }
        else
        {
            // Outdenting takes one leading tab, or else up to tab-size spaces: with tab size 4, "
            // x" loses four spaces and keeps two.
            size_t spaces = 0;
            while (spaces < static_cast<size_t>(std::max(m_tabSize, 1)) && spaces < body.size() && body[spaces] == ' ')
                ++spaces;
            text.remove_prefix(spaces);
            changed = changed || spaces > 0;
        }
        block += text;
    }
    // Returning early leaves no undo record for an edit that would change nothing.
    if (!changed)
        return false;
    int endLine = lastLine;
    int endIndex = m_lines[static_cast<size_t>(lastLine)]->GetTextEnd();
    (void)ReplaceText(firstLine, 0, endLine, endIndex, block, true);
    return true;
}

void CEditTextBuffer::SelectionAt(CEditSelection& selection, int line, int index) const
{
    // A line out of range collapses the selection to column 0 of that line number.
    const CEditLine* at = GetLine(line);
    const int column = at ? at->IndexToColumn(m_tabSize, index) : 0;
    selection = {line, line, column, column};
}

// Selections hold display columns, which are turned into byte indices with the tab size;
// afterwards the selection collapses to the caret after the new text.
int CEditTextBuffer::ReplaceSelection(CEditSelection& selection, std::string_view text)
{
    if (m_lines.empty())
        AppendLine("");
    int firstLine, lastLine, firstColumn, lastColumn;
    NormalizeSelection(selection, firstLine, lastLine, firstColumn, lastColumn);
    const int startIndex = GetLine(firstLine)->ColumnToIndex(m_tabSize, firstColumn);
    int endLine = lastLine;
    int endIndex = GetLine(lastLine)->ColumnToIndex(m_tabSize, lastColumn);
    const int result = Replace(firstLine, startIndex, endLine, endIndex, text);
    SelectionAt(selection, endLine, endIndex);
    return result;
}

bool CEditTextBuffer::Undo(CEditSelection& selection)
{
    // The record before m_undoPosition is the latest edit still applied.
    if (!m_undoEnabled || m_undoPosition <= 0)
        return false;
    const CEditUndoRecord& record = *m_undo[static_cast<size_t>(m_undoPosition - 1)];
    // The record's new text occupies start to new end, so deleting that range and reinserting the
    // old text restores the previous state.
    DeleteRange(record.m_startLine, record.m_startIndex, record.m_newEndLine, record.m_newEndIndex, false);
    int line = record.m_startLine;
    int index = record.m_startIndex;
    // The stored text already has converted breaks, so it is reinserted with keepLineEnds rather
    // than converted again.
    InsertTextAt(line, index, record.m_oldText, true);
    SelectionAt(selection, line, index);
    --m_undoPosition;
    // Once Redo brings the position back to the end, a typed character could otherwise join the
    // replayed record.
    m_lastCharClass = -1;
    Touch();
    return true;
}

bool CEditTextBuffer::Redo(CEditSelection& selection)
{
    if (!m_undoEnabled || m_undoPosition >= static_cast<int>(m_undo.size()))
        return false;
    const CEditUndoRecord& record = *m_undo[static_cast<size_t>(m_undoPosition)];
    // The old range is start to old end, which the old text fills again after Undo.
    DeleteRange(record.m_startLine, record.m_startIndex, record.m_oldEndLine, record.m_oldEndIndex, false);
    int line = record.m_startLine;
    int index = record.m_startIndex;
    InsertTextAt(line, index, record.m_newText, true);
    SelectionAt(selection, line, index);
    ++m_undoPosition;
    m_lastCharClass = -1;
    Touch();
    return true;
}

// Same save-point rule as Clear: 0 stays meaningful, a later point is lost.
void CEditTextBuffer::ClearUndo()
{
    m_undo.clear();
    m_undoPosition = 0;
    if (m_savePoint > 0)
        m_savePoint = -1;
}

void CEditTextBuffer::EnableUndo(bool on)
{
    m_undoEnabled = on;
    // Switching undo either way drops the history, so records never span a period without
    // recording.
    ClearUndo();
}

void CEditTextBuffer::SetSavePoint()
{
    // Stores both markers so IsModified works whether or not undo is on.
    m_savePoint = m_undoPosition;
    m_savedStamp = m_changeStamp;
}

bool CEditTextBuffer::IsModified() const
{
    // A save point of -1 never equals a position, so the buffer then stays modified until saved
    // again.
    return m_undoEnabled ? m_undoPosition != m_savePoint : m_changeStamp != m_savedStamp;
}

const CEditUndoRecord* CEditTextBuffer::GetUndoRecord(int index) const
{
    return index >= 0 && index < static_cast<int>(m_undo.size()) ? m_undo[static_cast<size_t>(index)].get() : nullptr;
}

// Lines are clamped to the buffer, columns to each line's display width, and the two ends are
// swapped so the first comes before the last. An empty buffer gives all zeros.
void CEditTextBuffer::NormalizeSelection(const CEditSelection& selection, int& firstLine, int& lastLine,
                                         int& firstColumn, int& lastColumn) const
{
    firstLine = lastLine = firstColumn = lastColumn = 0;
    if (m_lines.empty())
        return;
    const int top = GetLineCount() - 1;
    int aLine = std::clamp(selection.m_anchorLine, 0, top);
    int cLine = std::clamp(selection.m_caretLine, 0, top);
    int aColumn = std::clamp(selection.m_anchorColumn, 0, GetLine(aLine)->GetWidth());
    int cColumn = std::clamp(selection.m_caretColumn, 0, GetLine(cLine)->GetWidth());
    if (cLine < aLine || (cLine == aLine && cColumn < aColumn))
    {
        std::swap(aLine, cLine);
        std::swap(aColumn, cColumn);
    }
    firstLine = aLine;
    lastLine = cLine;
    firstColumn = aColumn;
    lastColumn = cColumn;
}

// Offsets are byte offsets from the buffer start, line ends included. With "ab\r\n","cd" and
// (0,1)-(1,1), start is 1, the count is 3 + 1, end is 5, and the text is "b\r\nc".
void CEditTextBuffer::GetRangeText(int64_t& startOffset, int64_t& endOffset, const CEditSelection& selection,
                                   std::string* text) const
{
    startOffset = endOffset = 0;
    if (text)
        text->clear();
    if (m_lines.empty())
        return;
    int firstLine, lastLine, firstColumn, lastColumn;
    NormalizeSelection(selection, firstLine, lastLine, firstColumn, lastColumn);
    const CEditLine& first = *GetLine(firstLine);
    const CEditLine& last = *GetLine(lastLine);
    const int startIndex = first.ColumnToIndex(m_tabSize, firstColumn);
    const int endIndex = last.ColumnToIndex(m_tabSize, lastColumn);
    // The start offset costs a walk over every earlier line.
    for (int i = 0; i < firstLine; ++i)
        startOffset += GetLine(i)->GetLength();
    startOffset += startIndex;
    int64_t count;
    if (firstLine == lastLine)
    {
        count = endIndex - startIndex;
        if (text)
            text->assign(first.GetText(), static_cast<size_t>(startIndex), static_cast<size_t>(count));
    }
    else
    {
        count = first.GetLength() - startIndex;
        for (int i = firstLine + 1; i < lastLine; ++i)
            count += GetLine(i)->GetLength();
        count += endIndex;
        if (text)
        {
            text->reserve(static_cast<size_t>(count));
            text->assign(first.GetText(), static_cast<size_t>(startIndex));
            for (int i = firstLine + 1; i < lastLine; ++i)
                text->append(GetLine(i)->GetText());
            text->append(last.GetText(), 0, static_cast<size_t>(endIndex));
        }
    }
    endOffset = startOffset + count;
}

// With "ab\r\n","cd", offset 3 lies inside the first line end and maps to (0,2), and offset 4 maps
// to (1,0). The last line takes whatever remains.
void CEditTextBuffer::OffsetToPosition(int64_t offset, int& line, int& index) const
{
    line = index = 0;
    if (m_lines.empty())
        return;
    // The offset is clamped to the total length the tallies keep, so it cannot run past the end.
    offset = std::clamp<int64_t>(offset, 0, m_totalLength);
    for (line = 0; line < GetLineCount() - 1; ++line)
    {
        const int length = GetLine(line)->GetLength();
        if (offset < length)
            break;
        offset -= length;
    }
    const CEditLine& at = *GetLine(line);
    index = at.CharStart(std::min<int>(static_cast<int>(offset), at.GetTextEnd()));
}

bool CEditTextBuffer::GetWordAt(int line, int& index, int& end, std::string* word) const
{
    const CEditLine* at = GetLine(line);
    // Index is both the probe position and the word start returned; on failure both ends become 0.
    if (!at || !at->GetWordAt(index, index, end, word))
    {
        index = end = 0;
        if (word)
            word->clear();
        return false;
    }
    return true;
}

// A line's own word motion runs first; at its edge the motion crosses to the next line's start or
// the previous line's text end, and fails at the buffer's first or last line.
bool CEditTextBuffer::MoveWord(int line, int index, int& newLine, int& newIndex, bool forward) const
{
    const CEditLine* at = GetLine(line);
    if (!at)
        return false;
    int moved;
    if (at->MoveWord(index, moved, forward))
    {
        newLine = line;
        newIndex = moved;
        return true;
    }
    if (forward)
    {
        if (line + 1 >= GetLineCount())
            return false;
        newLine = line + 1;
        newIndex = 0;
        return true;
    }
    if (line == 0)
        return false;
    newLine = line - 1;
    newIndex = GetLine(newLine)->GetTextEnd();
    return true;
}

bool CEditTextBuffer::FindText(CEditSelection& selection, std::string_view pattern, bool matchCase,
                               bool wholeWord) const
{
    int firstLine, lastLine, firstColumn, lastColumn;
    NormalizeSelection(selection, firstLine, lastLine, firstColumn, lastColumn);
    // The search runs forward from the selection's last line without wrapping; an empty pattern or
    // no match clears the selection.
    for (int line = lastLine; line < GetLineCount() && !pattern.empty(); ++line)
    {
        const CEditLine& at = *GetLine(line);
        int start = 0;
        int end = -1;
        // Only a selection within one line hands its index bounds to FindInLine; other lines are
        // searched with 0 and -1.
        if (line == lastLine && firstLine == lastLine)
        {
            start = at.ColumnToIndex(m_tabSize, firstColumn);
            end = at.ColumnToIndex(m_tabSize, lastColumn);
        }
        if (at.FindInLine(start, end, pattern, matchCase, wholeWord))
        {
            // The match comes back as a selection in display columns on the matching line.
            selection = {line, line, at.IndexToColumn(m_tabSize, start), at.IndexToColumn(m_tabSize, end)};
            return true;
        }
    }
    selection = {};
    return false;
}

// Rebuilds the length and width tallies from every line; the total length is left alone because no
// caller here changes it this way.
void CEditTextBuffer::RecalcExtents()
{
    m_lengths.Clear();
    m_widths.Clear();
    for (const auto& line : m_lines)
    {
        m_lengths.Add(line->GetLength());
        m_widths.Add(line->GetWidth());
    }
}

void CEditTextBuffer::SetTabSize(int size)
{
    // Sizes of zero or less fall back to 4, and sizes above 100 are capped at 100.
    if (size <= 0)
        size = 4;
    size = std::min(size, 100);
    if (size == m_tabSize)
        return;
    m_tabSize = size;
    // Widths depend on the tab size while byte lengths do not, so only widths are recomputed
    // before the tallies are rebuilt.
    for (auto& line : m_lines)
        line->RecalcWidth(m_tabSize);
    RecalcExtents();
}

// Takes ownership; the buffer frees this colorizer when it is replaced.
void CEditTextBuffer::SetColorizer(std::unique_ptr<CEditColorizer> colorizer)
{
    m_ownedColorizer = std::move(colorizer);
    m_colorizer = m_ownedColorizer.get();
}

// Borrows only: any owned colorizer is freed, and the caller must keep this one alive while it is
// set.
void CEditTextBuffer::SetColorizer(CEditColorizer* colorizer)
{
    m_ownedColorizer.reset();
    m_colorizer = colorizer;
}

void CEditTextBuffer::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        // Each line writes itself, its line end included, so the stored bytes are the text as
        // held.
        for (const auto& line : m_lines)
            line->Write(archive);
        return;
    }
    Clear();
    // The rest of the archive is read whole; a failed read loads an empty text.
    std::string text(archive.Remaining(), '\0');
    if (!archive.Read(text.data(), text.size()))
        text.clear();
    // NUL bytes become '?' before the text is split into lines.
    std::replace(text.begin(), text.end(), '\0', '?');
    const bool undo = m_undoEnabled;
    // Undo is off during loading, so the loaded text is not an undoable step and SetText's edit
    // leaves no record.
    m_undoEnabled = false;
    SetText(text);
    m_undoEnabled = undo;
}

void CEditTextBuffer::Colorize(CEditDisplayList& list, CEditColorScheme& scheme, int firstLine, int lastLine,
                               bool recolor)
{
    firstLine = std::max(firstLine, scheme.m_topLine);
    if (lastLine <= 0)
        lastLine = GetLineCount() - 1;
    // The range is cut to the rows the scheme shows; m_paintRow below is the first row's offset
    // from the top line.
    lastLine = std::min({lastLine, scheme.m_topLine + scheme.m_visibleRows - 1, GetLineCount() - 1});
    m_paintScheme = &scheme;
    m_paintList = &list;
    m_paintRow = firstLine - scheme.m_topLine;
    const int firstColumn = scheme.m_firstColumn;
    const int lastColumn = scheme.m_firstColumn + scheme.m_visibleColumns;
    bool painted = false;
    if (m_colorizer)
    {
        m_colorizer->SetRecolor(recolor);
        // The buffer is passed as both arguments; when PaintLines returns false, a plain
        // CSyntaxColorizer paints the same range instead.
        painted = m_colorizer->PaintLines(*this, *this, firstLine, lastLine, firstColumn, lastColumn);
    }
    if (!painted)
    {
        CSyntaxColorizer plain(0);
        plain.PaintLines(*this, *this, firstLine, lastLine, firstColumn, lastColumn);
    }
    // Clearing the scheme makes later painter calls outside Colorize return at once.
    m_paintScheme = nullptr;
    m_paintList = nullptr;
    m_paintLine = -1;
    m_paintRuns.clear();
    m_paintRunBytes.clear();
    m_paintText.clear();
}

void CEditTextBuffer::BeginPaint()
{
    // The display list carries colours per item, so there is no device
    // state to set and restore.
}

// Reads the raw selection, unclamped; this is only called while a paint scheme is set.
void CEditTextBuffer::OrderedSelection(int& firstLine, int& firstColumn, int& lastLine, int& lastColumn) const
{
    const CEditSelection& selection = m_paintScheme->m_selection;
    firstLine = selection.m_anchorLine;
    firstColumn = selection.m_anchorColumn;
    lastLine = selection.m_caretLine;
    lastColumn = selection.m_caretColumn;
    if (lastLine < firstLine || (lastLine == firstLine && lastColumn < firstColumn))
    {
        std::swap(firstLine, lastLine);
        std::swap(firstColumn, lastColumn);
    }
}

void CEditTextBuffer::GetLineSelection(int& startColumn, int& selectedColumns, int& columnsAfter, int line,
                                       int lineWidth)
{
    startColumn = lineWidth;
    selectedColumns = 0;
    columnsAfter = 0;
    // The painter operations act only inside Colorize, which hands them the
    // scheme and the display list.
    if (!m_paintScheme)
        return;
    int firstLine, firstColumn, lastLine, lastColumn;
    OrderedSelection(firstLine, firstColumn, lastLine, lastColumn);
    if (line < firstLine || line > lastLine || m_paintScheme->m_selection.IsEmpty())
        return;
    if (firstLine == lastLine)
    {
        startColumn = firstColumn;
        selectedColumns = lastColumn - firstColumn;
        columnsAfter = lineWidth - lastColumn;
    }
    else if (line == firstLine)
    {
        startColumn = firstColumn;
        selectedColumns = lineWidth - firstColumn;
    }
    else if (line < lastLine)
    {
        startColumn = 0;
        selectedColumns = lineWidth;
    }
    else
    {
        startColumn = 0;
        selectedColumns = lastColumn;
        columnsAfter = lineWidth - lastColumn;
    }
}

// Resets the per-line run lists filled by AddChar and AddText before PaintLine consumes them.
void CEditTextBuffer::BeginLine(int line)
{
    m_paintLine = line;
    m_paintRuns.clear();
    m_paintRunBytes.clear();
    m_paintText.clear();
}

void CEditTextBuffer::AddChar(std::string_view character, int kind, bool selected, int column)
{
    AddRun(character, 1, kind, selected, column);
}

void CEditTextBuffer::AddText(std::string_view characters, int count, int kind, bool selected, int column)
{
    AddRun(characters, count, kind, selected, column);
}

// Counts are display columns while characters are bytes; m_paintRunBytes keeps each run's byte
// start in m_paintText so PaintLine can cut out its UTF-8 text.
void CEditTextBuffer::AddRun(std::string_view characters, int count, int kind, bool selected, int column)
{
    if (!m_paintScheme)
        return;
    const CEditLine* line = GetLine(m_paintLine);
    const int flags = line ? line->GetFlags() : 0;
    const COLORREF text = m_paintScheme->GetColor(kind, selected, false, flags);
    const COLORREF background = m_paintScheme->GetColor(kind, selected, true, flags);
    // Neighbours with the same colours join one run, which keeps the first run's column and grows
    // by count.
    if (!m_paintRuns.empty() && m_paintRuns.back().m_textColor == text &&
        m_paintRuns.back().m_backgroundColor == background)
    {
        m_paintRuns.back().m_length += count;
    }
    else
    {
        m_paintRuns.push_back({column, count, text, background});
        m_paintRunBytes.push_back(m_paintText.size());
    }
    m_paintText.append(characters);
}

void CEditTextBuffer::PaintLine(int line)
{
    if (!m_paintScheme)
        return;
    const CEditColorScheme& scheme = *m_paintScheme;
    CEditDisplayList& list = *m_paintList;
    const int gutter = scheme.m_gutterWidth;
    const int w = scheme.m_fontMetrics.m_paintCharWidth;
    const int h = scheme.m_fontMetrics.m_paintLineHeight;
    // Rows are counted from the top line, so y is the row index times the line height.
    const int y = m_paintRow * h;
    const CEditLine* current = GetLine(line);
    const int flags = current ? current->GetFlags() : 0;

    if (gutter > 0)
    {
        int firstLine, firstColumn, lastLine, lastColumn;
        OrderedSelection(firstLine, firstColumn, lastLine, lastColumn);
        // The last line of a selection over several lines counts only when
        // the selection goes into it.
        const bool selected = line >= firstLine && line <= lastLine &&
                              !(line == lastLine && lastLine > firstLine && lastColumn == 0);
        const std::string number = Format("%d", line + 1);
        const int length = static_cast<int>(number.size());
        const int x0 = (gutter - length - 1) * w;
        if (x0 > 0)
        {
            list.FillSolidRect({0, y, x0, y + h}, scheme.GetColor(kGutterKind, false, true, flags));
            scheme.DrawMarker(list, 0, y, w, y + h, flags);
        }
        list.TextOut({x0, y, x0 + length * w, y + h}, number, scheme.GetColor(kGutterKind, selected, true, flags),
                     scheme.GetColor(kGutterKind, selected, false, flags));
        list.FillSolidRect({(gutter - 1) * w, y, gutter * w, y + h}, scheme.GetBaseColor(kSlotSeparator));
        // The thin line sits near the middle of the separator column.
        const int lineX = gutter * w - w / 2 - 1;
        list.FillSolidRect({lineX, y, lineX + 1, y + h}, scheme.GetColor(kGutterKind, false, false, flags));
    }

    // Runs are laid out from the gutter edge at a fixed width per column, whatever the run's
    // column field says.
    int x = gutter * w;
    for (size_t i = 0; i < m_paintRuns.size(); ++i)
    {
        const CEditPaintRun& run = m_paintRuns[i];
        const size_t from = m_paintRunBytes[i];
        const size_t to = i + 1 < m_paintRuns.size() ? m_paintRunBytes[i + 1] : m_paintText.size();
        // The display list takes the background before the text colour, as in the gutter call
        // above.
        list.TextOut({x, y, x + w * run.m_length, y + h}, std::string_view(m_paintText).substr(from, to - from),
                     run.m_backgroundColor, run.m_textColor);
        x += w * run.m_length;
    }
    // The rest of the row to the right edge gets the colour for space beyond the text.
    if (x < scheme.m_paintRect.m_right)
        list.FillSolidRect({x, y, scheme.m_paintRect.m_right, y + h}, scheme.GetBaseColor(kSlotBeyondText));
    ++m_paintRow;
}

void CEditTextBuffer::EndPaint()
{
    if (!m_paintScheme)
        return;
    const CEditColorScheme& scheme = *m_paintScheme;
    CEditDisplayList& list = *m_paintList;
    // Row is the first row below the last line; when it lies above the top or past the visible
    // rows there is nothing below the text to fill.
    const int row = GetLineCount() - scheme.m_topLine;
    if (row < 0 || row > scheme.m_visibleRows - 1)
        return;
    const int gutter = scheme.m_gutterWidth;
    const int w = scheme.m_fontMetrics.m_paintCharWidth;
    const int top = row * scheme.m_fontMetrics.m_paintLineHeight;
    const int bottom = scheme.m_paintRect.m_bottom;
    int left = scheme.m_paintRect.m_left;
    if (gutter > 0)
    {
        // Below the text the gutter, separator and thin line are drawn down to the paint rect's
        // bottom to match the rows above, and then the remaining area is filled.
        list.FillSolidRect({left, top, (gutter - 1) * w, bottom}, scheme.GetBaseColor(kSlotGutter));
        list.FillSolidRect({(gutter - 1) * w, top, gutter * w, bottom}, scheme.GetBaseColor(kSlotSeparator));
        const int lineX = gutter * w - w / 2 - 1;
        list.FillSolidRect({lineX, top, lineX + 1, bottom}, scheme.GetColor(kGutterKind, false, false, 0));
        left = gutter * w;
    }
    list.FillSolidRect({left, top, scheme.m_paintRect.m_right, bottom}, scheme.GetBaseColor(kSlotBeyondText));
}
