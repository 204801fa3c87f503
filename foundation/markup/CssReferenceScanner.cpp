/*
 * Tokenizes CSS text only as far as needed to find url() references and @import targets. Next
 * reads one token at a time: it skips comments and stray strings, and it reads names whole, with
 * escapes decoded, before testing them for "url" or "import". All helpers share m_position and
 * leave it just past what they consumed, and callers look ahead through At, which yields '\0' past
 * the end. ReadEscape, ReadString and ReadUrlArgument append decoded bytes to the caller's buffer.
 * A failed read either restores the position or moves it past the bad construct.
 */
#include "foundation/markup/CssReferenceScanner.h"

#include "foundation/text/Utf8.h"
#include "platform/core/Text.h"

#include <utility>

namespace
{
// Used for an escape that names no valid code point and for a backslash that ends the text.
constexpr uint32_t kReplacementCharacter = 0xFFFD;
// An escape holds at most this many hexadecimal digits.
constexpr int kMaxEscapeDigits = 6;

// CSS reads CR, LF, CR LF and FF each as one line end.
bool IsLineEnd(char c)
{
    // Each byte of a CR LF pair tests true on its own, so ReadEscape and ReadString consume the
    // pair themselves when it stands as one line end.
    return c == '\n' || c == '\r' || c == '\f';
}

bool IsCssBlank(char c)
{
    return c == ' ' || c == '\t' || IsLineEnd(c);
}

// -1 marks a byte that is not a hexadecimal digit, and callers test for a negative value before
// using the result as a digit.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Letters, digits, '_', '-' and every byte of a non-ASCII character.
bool IsNameChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as name bytes, so a UTF-8 character stays whole inside a name
    // without being decoded.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           u >= 0x80;
}

// Characters that make an unquoted url() bad.
bool IsBadUrlChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // Covers C0 controls other than tab, LF, FF and CR, plus DEL; blanks are handled by the caller
    // before this test.
    return c == '"' || c == '\'' || c == '(' || u <= 0x08 || u == 0x0B || (u >= 0x0E && u <= 0x1F) || u == 0x7F;
}
} // namespace

// A backslash that is the text's last byte, or that comes just before a line end, is no escape: it
// ends a name and makes an unquoted URL bad.
bool CCssReferenceScanner::IsValidEscapeAt(size_t offset) const
{
    return At(offset) == '\\' && m_position + offset + 1 < m_text.size() && !IsLineEnd(At(offset + 1));
}

void CCssReferenceScanner::ReadEscape(std::string& out)
{
    // A backslash at the very end of the text yields U+FFFD.
    if (AtEnd())
    {
        AppendUtf8(out, kReplacementCharacter);
        return;
    }
    // A non-hexadecimal byte stands for itself, so "\)" gives ')'. Only that one byte is taken,
    // and the rest of a UTF-8 character is appended by the caller's loop.
    if (HexValue(At(0)) < 0)
    {
        out += m_text[m_position++];
        return;
    }
    uint32_t value = 0;
    // At most six digits are read: "\0000411" is U+0041 followed by the digit '1', giving "A1".
    for (int digits = 0; digits < kMaxEscapeDigits && !AtEnd() && HexValue(At(0)) >= 0; ++digits)
        value = value * 16 + static_cast<uint32_t>(HexValue(m_text[m_position++]));
    // One blank after the digits belongs to the escape ("\20 x" is " x").
    if (At(0) == '\r' && At(1) == '\n')
        m_position += 2;
    else if (!AtEnd() && IsCssBlank(At(0)))
        ++m_position;
    // NUL, surrogates and values past U+10FFFF give U+FFFD, so "\0", "\D800" and "\110000" each
    // become U+FFFD.
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        value = kReplacementCharacter;
    AppendUtf8(out, value);
}

std::string CCssReferenceScanner::ReadName()
{
    std::string name;
    while (!AtEnd())
    {
        if (IsNameChar(At(0)))
        {
            name += m_text[m_position++];
        }
        else if (IsValidEscapeAt(0))
        {
            ++m_position;
            ReadEscape(name);
        }
        else
        {
            break;
        }
    }
    return name;
}

bool CCssReferenceScanner::ReadString(std::string& out)
{
    // The caller has checked that the current byte is a quote. Only that same byte closes the
    // string, so 'a"b' reads as a"b.
    const char quote = m_text[m_position++];
    while (!AtEnd())
    {
        const char c = m_text[m_position];
        if (c == quote)
        {
            ++m_position;
            return true;
        }
        // The line end stays unread, so the caller resumes at it.
        if (IsLineEnd(c))
            return false;
        ++m_position;
        if (c != '\\')
        {
            out += c;
            continue;
        }
        // A backslash as the text's last byte adds nothing, and the string counts as ended.
        if (AtEnd())
            break;
        if (IsLineEnd(At(0)))
        {
            // An escaped line end continues the string and adds nothing.
            m_position += At(0) == '\r' && At(1) == '\n' ? 2 : 1;
            continue;
        }
        ReadEscape(out);
    }
    // The text ended inside the string; what was read so far is kept and reported as good.
    return true;
}

void CCssReferenceScanner::SkipComment()
{
    const size_t close = m_text.find("*/", m_position + 2);
    m_position = close == std::string_view::npos ? m_text.size() : close + 2;
}

void CCssReferenceScanner::SkipBlanks()
{
    while (!AtEnd() && IsCssBlank(At(0)))
        ++m_position;
}

void CCssReferenceScanner::SkipBlanksAndComments()
{
    for (;;)
    {
        SkipBlanks();
        if (At(0) != '/' || At(1) != '*')
            return;
        SkipComment();
    }
}

bool CCssReferenceScanner::ReadUrlArgument(std::string& out)
{
    // Leading blanks are skipped for both forms: "url(  'a')" and "url(  a)" both name a.
    SkipBlanks();
    if (At(0) == '"' || At(0) == '\'')
    {
        // url("...") is a function with a string argument: the string is the
        // URL; what may follow it up to the ')' is read as ordinary CSS.
        return ReadString(out);
    }
    while (!AtEnd())
    {
        const char c = m_text[m_position];
        if (c == ')')
        {
            ++m_position;
            return true;
        }
        // Blanks may only trail the value: "url( a )" gives "a", while "url(a b)" is bad. At a ')'
        // or the end, the loop goes round once more to finish normally.
        if (IsCssBlank(c))
        {
            SkipBlanks();
            if (AtEnd() || At(0) == ')')
                continue;
            break;
        }
        if (IsBadUrlChar(c))
            break;
        if (c == '\\')
        {
            if (!IsValidEscapeAt(0))
                break;
            ++m_position;
            ReadEscape(out);
            continue;
        }
        out += c;
        ++m_position;
    }
    // The text ended inside the URL; it still counts.
    if (AtEnd())
        return true;
    // A bad URL: browsers drop it and read on after its ')'; an escaped ')'
    // does not end it.
    while (!AtEnd() && At(0) != ')')
        m_position += IsValidEscapeAt(0) ? 2 : 1;
    if (!AtEnd())
        ++m_position;
    // A bad URL yields nothing, even though some bytes were appended before the fault was found.
    out.clear();
    return false;
}

bool CCssReferenceScanner::ReadImportTarget(std::string& out)
{
    SkipBlanksAndComments();
    if (At(0) == '"' || At(0) == '\'')
        return ReadString(out);
    // The start is saved so that a name other than "url(", as in "@import foo;", is read again by
    // Next as ordinary CSS.
    const size_t start = m_position;
    if (IsNameChar(At(0)) || IsValidEscapeAt(0))
    {
        if (EqualsNoCase(ReadName(), "url") && At(0) == '(')
        {
            ++m_position;
            return ReadUrlArgument(out);
        }
    }
    // Not a target: read on from here.
    m_position = start;
    return false;
}

bool CCssReferenceScanner::Next(Reference& out)
{
    while (!AtEnd())
    {
        // Each branch below consumes at least one byte, so every pass moves on and the loop ends
        // with the text.
        const char c = m_text[m_position];
        // For @import the range starts at the '@', for a url() at the 'u' or at the escape that
        // spells it.
        const size_t begin = m_position;
        Kind kind = kUrl;
        bool found = false;
        std::string url;
        // Comments and strings outside url() are consumed whole, so "url(" inside them is never
        // seen. A string's text lands in url, but found stays false and it is discarded.
        if (c == '/' && At(1) == '*')
        {
            SkipComment();
        }
        else if (c == '"' || c == '\'')
        {
            (void)ReadString(url);
        }
        else if (c == '@' || c == '#')
        {
            // An at-keyword or a hash: "#url(" is no url function.
            ++m_position;
            const std::string name = ReadName();
            // Only "@import" followed by a target sets found. A hash never does, so its name is
            // consumed and "#url(" leaves just a '(' behind.
            kind = kImport;
            found = c == '@' && EqualsNoCase(name, "import") && ReadImportTarget(url);
        }
        else if (IsNameChar(c) || IsValidEscapeAt(0))
        {
            if (EqualsNoCase(ReadName(), "url") && At(0) == '(')
            {
                ++m_position;
                found = ReadUrlArgument(url);
            }
        }
        else
        {
            // Any other byte, such as punctuation or a stray '(' or ')', is skipped singly.
            ++m_position;
        }
        // An empty URL, as in url() or url(""), is dropped, but the scan has already moved past it
        // and goes on.
        if (found && !url.empty())
        {
            out.m_kind = kind;
            out.m_url = std::move(url);
            out.m_begin = begin;
            out.m_end = m_position;
            return true;
        }
    }
    return false;
}
