/*
 * Converts text from a named character set to UTF-8 with iconv, returning the input unchanged
 * whenever no conversion is needed or possible. The string form wraps the view form, which fills
 * the caller's storage only on a successful conversion.
 */
#include "foundation/text/Charset.h"

#include "platform/core/Text.h"

#include <algorithm>
#include <iconv.h>

bool IsUtf8Charset(std::string_view charset)
{
    // Blanks and quotes are stripped, so a header value like "\"UTF-8\"" still counts.
    const std::string name = Trim(charset, " \t\"'");
    return name.empty() || EqualsNoCase(name, "utf-8") || EqualsNoCase(name, "utf8");
}

std::string ToUtf8FromCharset(std::string_view charset, std::string_view text)
{
    std::string storage;
    return std::string(ToUtf8FromCharset(charset, text, storage));
}

std::string_view ToUtf8FromCharset(std::string_view charset, std::string_view text, std::string& storage)
{
    // Pure ASCII text is returned as it is, without calling the converter.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || IsUtf8Charset(charset))
        return text;
    const std::string name = Trim(charset, " \t\"'");
    iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string input(text);
    // A byte of a single-byte set becomes at most four bytes of UTF-8.
    std::string output(input.size() * 4 + 4, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    // A failed or partial conversion falls back to the original bytes rather than half-converted
    // text.
    if (result == static_cast<size_t>(-1) || inLeft != 0)
        return text;
    // outLeft is the unused tail: 10 input bytes give a 44-byte buffer; 12 bytes written leave 32,
    // so the result is 12 bytes.
    output.resize(output.size() - outLeft);
    storage = std::move(output);
    return storage;
}
