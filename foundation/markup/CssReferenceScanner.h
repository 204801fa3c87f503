#pragma once
// CCssReferenceScanner: finds the references a browser loads from CSS text (a
// style sheet, the content of a STYLE element, a style attribute): every
// url(...) and the target of every @import, in text order.
//
// The text is read as CSS tokenizes it, so that only real references count:
// - comments are skipped, and so are strings that are not a url()'s
//   argument ("url(x)" inside a string or a comment is no reference);
// - a name is read whole with its escapes decoded: "url(" and "\75 rl(" are
//   the url function, "myurl(" and "#url(" are not;
// - url(a b) and the like (white space inside, a quote or '(' in an unquoted
//   value, a bad escape) are bad URLs that browsers drop, and so does the
//   scanner; url("...") and url('...') take the string;
// - escapes are decoded in strings and unquoted URLs: "\)" is ')', "\20 "
//   a blank, a hexadecimal escape of 0, of a surrogate or past U+10FFFF is
//   U+FFFD; a backslash before a line end continues a string;
// - "@import" takes the string or url() that follows it (after white space
//   and comments) as its target;
// - an empty URL names nothing and is not reported.
// A string or URL that the text ends inside still counts, as in a browser.

#include <cstddef>
#include <string>
#include <string_view>

class CCssReferenceScanner
{
public:
    enum Kind
    {
        kUrl,    // url(...) anywhere but after @import
        kImport, // the target of @import
    };

    struct Reference
    {
        Kind m_kind = kUrl;
        std::string m_url;  // the reference as written, escapes decoded
        size_t m_begin = 0; // where its text ("url(...)", "@import ...") begins
        size_t m_end = 0;   // and ends, as offsets into the scanned text
    };

    // Scans the text in place; it must outlive the scanner.
    explicit CCssReferenceScanner(std::string_view css) : m_text(css) {}

    // The next reference; false once the text is used up.
    bool Next(Reference& out);

private:
    bool AtEnd() const { return m_position >= m_text.size(); }
    char At(size_t offset) const
    {
        return m_position + offset < m_text.size() ? m_text[m_position + offset] : '\0';
    }
    bool IsValidEscapeAt(size_t offset) const;
    // Reads the escape after a backslash (the backslash already consumed)
    // and appends what it stands for.
    void ReadEscape(std::string& out);
    // A run of name characters and escapes, decoded.
    std::string ReadName();
    // A quoted string from its opening quote; false for a bad string (a line
    // end before the closing quote, which is left unread).
    bool ReadString(std::string& out);
    void SkipComment();
    void SkipBlanksAndComments();
    void SkipBlanks();
    // What follows "url(": its argument; false for a bad URL, read up to and
    // including its ')'.
    bool ReadUrlArgument(std::string& out);
    // What follows "@import": its target; false when there is none.
    bool ReadImportTarget(std::string& out);

    std::string_view m_text;
    size_t m_position = 0;
};
