/*
 * Turns the text of an FTP LIST reply into entries handed to a sink, one line at a time.
 * ParseFtpListing and ParseFtpListingStream both pass whole lines to ParseListingLines. That
 * function keeps the first line, lets DetectListingStyle fix the style from a header, and passes
 * every other line to ParseListingLine. The dispatcher calls the parser of the sink's style. While
 * the style is unknown, it tries each parser in turn and stores the first that accepts. The sink's
 * m_style is the state shared across lines and calls, so once fixed it decides how every later
 * line is read.
 */
#include "transfer/ftp/FtpListing.h"

#include "foundation/text/DateText.h"
#include "foundation/text/StreamInterface.h"
#include "platform/core/Text.h"
#include "transfer/ftp/ScanFormat.h"

#include <algorithm>

namespace
{

bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The value of two decimal digits.
int TwoDigits(std::string_view digits)
{
    // Callers pass exactly two characters that ScanFormat limited to digits; "07" gives 0 * 10 + 7
    // = 7.
    return (digits[0] - '0') * 10 + (digits[1] - '0');
}

// A size of decimal digits only, as a non-negative 64-bit value. False for
// an empty text, any other character or a value that does not fit.
bool ReadDigitsSize(std::string_view digits, int64_t& size)
{
    if (digits.empty())
        return false;
    int64_t value = 0;
    for (char c : digits)
    {
        if (!IsDigit(c))
            return false;
        const int digit = c - '0';
        // Checked before multiplying so value * 10 + digit never passes INT64_MAX: after
        // 922337203685477580 a last digit 7 is accepted and 8 is refused.
        if (value > (INT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    size = value;
    return true;
}

} // namespace

namespace
{

// ParseFtpListing over a part of a listing that holds whole lines (the last
// may lack its LF only at the listing's end); first is true until the
// listing's first line was taken. False when the cancel object ended it.
bool ParseListingLines(CListingSink& sink, std::string_view listing, bool& first, ICancelPoll* cancel)
{
    size_t pos = 0;
    // The loop runs while first is still true even on an empty part, so an empty listing still
    // records its empty first line once; after that it ends when pos reaches the end.
    while (first || pos < listing.size())
    {
        if (cancel && cancel->Poll() != 0)
            return false;
        const size_t lineFeed = listing.find('\n', pos);
        const size_t end = lineFeed == std::string_view::npos ? listing.size() : lineFeed;
        std::string_view line = listing.substr(pos, end - pos);
        // Only a CR right before the line end is dropped, so CRLF and LF listings give the same
        // lines.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Without a further LF the position jumps to the end, which ends the loop after this last,
        // unterminated line.
        pos = lineFeed == std::string_view::npos ? listing.size() : lineFeed + 1;

        if (first)
        {
            first = false;
            sink.m_firstLine = Trim(line);
            if (sink.m_style == kListingStyleUnknown)
            {
                const int style = DetectListingStyle(line);
                if (style != kListingStyleUnknown)
                {
                    sink.m_style = style;
                    // A header that fixes the style is not parsed as an entry; a first line that
                    // fixes nothing, or any first line once the style is known, is parsed like the
                    // rest.
                    continue;
                }
            }
        }
        ParseListingLine(sink, line);
    }
    return true;
}

// The block a listing is read in from a stream.
constexpr int32_t kListingReadBlock = 256 * 1024;

} // namespace

void ParseFtpListing(CListingSink& sink, std::string_view listing, ICancelPoll* cancel)
{
    bool first = true;
    (void)ParseListingLines(sink, listing, first, cancel);
}

void ParseFtpListingStream(CListingSink& sink, StreamInterface& stream, ICancelPoll* cancel)
{
    bool first = true;
    std::string pending;
    // One buffer is reused for every read; pending holds only the unfinished tail of the last line
    // plus the newest block.
    std::string block(kListingReadBlock, '\0');
    for (;;)
    {
        const int32_t got = stream.Read(block.data(), kListingReadBlock);
        if (got <= 0)
            break;
        pending.append(block.data(), static_cast<size_t>(got));
        // Whole lines go now; the part of a line that the block ended in
        // waits for the rest of it.
        const size_t lastLineFeed = pending.rfind('\n');
        // No LF yet: everything is kept and the next read extends the same line.
        if (lastLineFeed == std::string::npos)
            continue;
        // A cancel stops at once, leaving the rest of the stream unread.
        if (!ParseListingLines(sink, std::string_view(pending).substr(0, lastLineFeed + 1), first, cancel))
            return;
        pending.erase(0, lastLineFeed + 1);
    }
    // After the last read, a final line without LF is parsed. If first is still true, the stream
    // gave nothing, and the empty text runs the first-line handling as ParseFtpListing would for
    // an empty listing.
    if (!pending.empty() || first)
        (void)ParseListingLines(sink, pending, first, cancel);
}

int DetectListingStyle(std::string_view firstLine)
{
    std::string compact;
    for (char c : firstLine)
    {
        if (!IsBlankOrTab(c))
            compact += c;
    }
    compact = Trim(compact);
    // Only prefixes are compared, so text after the header words does not matter; ParseListingLine
    // then returns false for every line of the VolumeUnit and FileCode styles.
    if (StartsWith(compact, "NameVV.MM") || StartsWith(compact, "VolumeUnit"))
        return kListingStyleVolumeUnit;
    if (StartsWith(compact, "FileCodeEOFLastModificationOwnerRWEP"))
        return kListingStyleFileCode;
    if (StartsWith(compact, "Reportfor:"))
        return kListingStyleReportFor;
    return kListingStyleUnknown;
}

bool ParseListingLine(CListingSink& sink, std::string_view line)
{
    // A known style with a parser goes straight to it. Styles 3 to 6 reach default and yield
    // nothing. Only the unknown style falls through to the trial below.
    switch (sink.m_style)
    {
    case kListingStyleDos:
        return ParseDosListingLine(sink, line);
    case kListingStyleUnix:
        return ParseUnixListingLine(sink, line);
    case kListingStyleSizeFirst:
        return ParseSizeFirstListingLine(sink, line);
    case kListingStyleReportFor:
        return ParseListingLineStyle8(sink, line);
    case kListingStyleUnknown:
        break;
    default:
        return false;
    }

    struct Candidate
    {
        int style;
        bool (*parse)(CListingSink&, std::string_view);
    };
    // Order matters: the first parser that accepts fixes the style for the rest of the listing, so
    // a line two styles could read is taken by the earlier one.
    static constexpr Candidate kOrder[] = {
        {kListingStyleDos, ParseDosListingLine},
        {kListingStyleUnix, ParseUnixListingLine},
        {kListingStyleSizeFirst, ParseSizeFirstListingLine},
        {kListingStyleReportFor, ParseListingLineStyle8},
    };
    for (const Candidate& candidate : kOrder)
    {
        // An accepting parser has already reported its entry, so the trial line is not lost.
        if (candidate.parse(sink, line))
        {
            sink.m_style = candidate.style;
            return true;
        }
    }
    return false;
}

bool ParseDosListingLine(CListingSink& sink, std::string_view line)
{
    std::string_view tokens[3];
    size_t pos = 0;
    // Takes the first three blank-separated tokens (date, time, then <DIR> or the size); fewer
    // than three rejects the line, and pos ends just past the third.
    for (std::string_view& token : tokens)
    {
        while (pos < line.size() && IsBlankOrTab(line[pos]))
            ++pos;
        const size_t start = pos;
        while (pos < line.size() && !IsBlankOrTab(line[pos]))
            ++pos;
        if (pos == start)
            return false;
        token = line.substr(start, pos - start);
    }

    CFtpListingEntry entry;
    // Rejoined with one blank so ParseDosDateTime sees "MM-DD-YY hh:mmAM" whatever the column
    // spacing.
    if (!ParseDosDateTime(std::string(tokens[0]) + " " + std::string(tokens[1]), entry.m_date))
        return false;

    size_t nameStart = pos;
    if (EqualsNoCase(tokens[2], "<DIR>"))
    {
        // The name column starts ten characters after "<DIR>"; the padding is
        // skipped within that width only, so neither the line's end nor the
        // name's first character is ever passed.
        const size_t limit = std::min(line.size(), pos + 10);
        while (nameStart < limit && IsBlankOrTab(line[nameStart]))
            ++nameStart;
        entry.m_kind = kEntryFolder;
        entry.m_size = -1;
    }
    else
    {
        if (!ReadDigitsSize(tokens[2], entry.m_size))
            return false;
        // The size column is right-aligned: one separator, then the name.
        nameStart = std::min(line.size(), pos + 1);
        entry.m_kind = kEntryFile;
    }
    // The rest of the line, blanks included, is the name; an empty name rejects the line even
    // after date and size were read.
    entry.m_name = std::string(line.substr(nameStart));
    if (entry.m_name.empty())
        return false;
    sink.OnListingEntry(entry);
    return true;
}

bool ParseDosDateTime(std::string_view text, COleDateTime& date)
{
    if (text.size() > 20)
        return false;
    std::string_view month, day, year, hour, minute, half;
    // All six fields must be found, and the loop below requires two characters each, so "7-05-24"
    // fails on its month.
    if (ScanFormat(text, "%[0123456789]-%[0123456789]-%[0123456789] %[0123456789]:%[0123456789]%[APM]",
                   {&month, &day, &year, &hour, &minute, &half}) != 6)
        return false;
    for (std::string_view field : {month, day, year, hour, minute, half})
    {
        if (field.size() != 2)
            return false;
    }
    int monthValue = TwoDigits(month);
    if (monthValue < 1 || monthValue > 12)
        monthValue = 1;
    // Two-digit years pivot at 50: "49" gives 2049, "50" gives 1950.
    const int yearValue = TwoDigits(year) > 49 ? 1900 + TwoDigits(year) : 2000 + TwoDigits(year);
    int hourValue = TwoDigits(hour);
    // "01PM" gives 13, "12PM" stays 12, "12AM" gives 0.
    if (half == "PM" && hourValue <= 11)
        hourValue += 12;
    else if (half == "AM" && hourValue == 12)
        hourValue = 0;

    COleDateTime result;
    // A false result fails the parse and date keeps its old value.
    if (!result.SetDateTime(yearValue, monthValue, TwoDigits(day), hourValue, TwoDigits(minute), 0))
        return false;
    date = result;
    return true;
}

bool ParseSizeFirstListingLine(CListingSink& sink, std::string_view line)
{
    uint64_t size = 0;
    std::string_view monthName;
    int day = 0, year = 0, hour = 0, minute = 0;
    ScanPosition dateEnd{line.size()};
    // dateEnd starts at the line's length; %n stores the offset where the minutes end, which is
    // where the name search begins.
    if (ScanFormat(line, "%I64u %.100s %d, %d %d:%d%n",
                   {&size, &monthName, &day, &year, &hour, &minute, &dateEnd}) != 6)
        return false;
    // A line whose numbers are outside these ranges is skipped rather than reported with a wrong
    // date.
    if (hour < 0 || hour > 24 || minute < 0 || minute > 59 || day < 1 || day > 31 || year < 0)
        return false;
    // The first three letters name the month; a name that is not one reads as
    // January rather than losing the entry.
    int month = monthName.size() >= 3 ? MonthFromName(monthName.substr(0, 3)) : -1;
    if (month < 1)
        month = 1;

    size_t nameStart = dateEnd.offset;
    while (nameStart < line.size() && IsBlankOrTab(line[nameStart]))
        ++nameStart;
    CFtpListingEntry entry;
    // Every '*' is dropped wherever it stands, so "a*b" becomes "ab".
    for (char c : line.substr(nameStart))
    {
        if (c != '*')
            entry.m_name += c;
    }
    entry.m_kind = kEntryFile;
    // "docs/" gives the folder "docs"; a name of "/" alone becomes empty and the line is rejected.
    if (!entry.m_name.empty() && entry.m_name.back() == '/')
    {
        entry.m_name.pop_back();
        entry.m_kind = kEntryFolder;
    }
    if (entry.m_name.empty())
        return false;
    entry.m_size = static_cast<int64_t>(size);
    entry.m_date.SetDateTime(year, month, day, hour, minute, 0);
    sink.OnListingEntry(entry);
    return true;
}

bool ParseListingLineStyle8(CListingSink& sink, std::string_view line)
{
    std::string_view name;
    int64_t size = 0;
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    // %*s skips the second field without storing it, so seven values are expected; the date is
    // read as month/day/year.
    if (ScanFormat(line, "%.100s %*s %I64d %d/%d/%d %d:%d",
                   {&name, &size, &month, &day, &year, &hour, &minute}) != 7)
        return false;
    // 5 gives 2005, 95 gives 1995, and 1999 stays 1999.
    if (year < 70)
        year += 2000;
    else if (year < 1900)
        year += 1900;

    CFtpListingEntry entry;
    entry.m_name = std::string(name);
    entry.m_size = size;
    entry.m_date.SetDateTime(year, month, day, hour, minute, 0);
    entry.m_kind = kEntryUnspecified;
    sink.OnListingEntry(entry);
    return true;
}
