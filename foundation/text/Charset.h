#pragma once
// Text in a page's own character set turned into the program's UTF-8.

#include <string>
#include <string_view>

// Whether the charset name means UTF-8 (or names nothing): such text needs
// no conversion.
bool IsUtf8Charset(std::string_view charset);

// text, written in charset ("iso-8859-1", "windows-1252", "shift_jis", any
// name the C library's converter knows), as UTF-8. Text of plain ASCII, a
// UTF-8 or empty charset, a charset the converter does not know and text
// that is not valid in its charset come back as they are.
std::string ToUtf8FromCharset(std::string_view charset, std::string_view text);
// The same as a view: of text itself when it comes back as it is (most
// texts), else of storage, which then holds the conversion.
std::string_view ToUtf8FromCharset(std::string_view charset, std::string_view text, std::string& storage);
