/*
 * Reads the variable fields of FTP replies and writes the PORT and EPRT commands. The PASV path
 * runs ParsePasvAddress, then ParsePasvReply, ReadSixNumbers and ReadByteNumber, each moving one
 * position forward through the reply. The other readers scan their reply directly. No state is
 * shared, and each reader checks lengths and ranges before storing a parsed value.
 */
#include "transfer/ftp/FtpReplyText.h"

#include "platform/core/Text.h"

#include <cctype>
#include <cstring>

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One PASV number at pos: blanks, then one to three decimal digits of a value
// up to 255, not followed by a letter. pos moves past it.
bool ReadByteNumber(std::string_view text, size_t& pos, int& value)
{
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    const size_t start = pos;
    value = 0;
    while (pos < text.size() && IsDigit(text[pos]))
    {
        // A fourth digit fails the number, which keeps value below 1000; "0255" fails as well.
        if (pos - start == 3)
            return false;
        value = value * 10 + (text[pos++] - '0');
    }
    // A letter right after the digits ("0x10") is not a decimal number.
    const bool endsClean = pos >= text.size() || !std::isalpha(static_cast<unsigned char>(text[pos]));
    return pos > start && value <= 255 && endsClean;
}

// Six comma-separated byte numbers at the start of text; what follows them
// does not matter.
bool ReadSixNumbers(std::string_view text, std::array<int, 6>& numbers)
{
    // Read into a local array so numbers is written only when all six were read.
    std::array<int, 6> read{};
    size_t pos = 0;
    for (size_t i = 0; i < read.size(); ++i)
    {
        if (i > 0)
        {
            // Only a comma right after a number separates. "1 ,2" fails, while blanks after the
            // comma are skipped by ReadByteNumber.
            if (pos >= text.size() || text[pos] != ',')
                return false;
            ++pos;
        }
        if (!ReadByteNumber(text, pos, read[i]))
            return false;
    }
    numbers = read;
    return true;
}

} // namespace

bool ParsePasvReply(std::string_view reply, std::array<int, 6>& numbers)
{
    const size_t open = reply.find('(');
    // If the numbers after '(' fail, the fallback below still runs on the whole reply.
    if (open != std::string_view::npos && ReadSixNumbers(reply.substr(open + 1), numbers))
        return true;

    // Servers that leave out the parentheses: "227 Entering Passive Mode
    // h1,h2,h3,h4,p1,p2." or "227 =h1,...".
    if (reply.size() < 4)
        return false;
    // Traced: "227 =10,0,0,1,4,1." loses "227 ", then the final '.'; it has no blank, and the
    // leading '=' is cut below, leaving "10,0,0,1,4,1".
    std::string rest = TrimRight(reply.substr(4), "\r\n\t]}).,; ");
    const size_t blank = rest.rfind(' ');
    if (blank != std::string::npos)
        rest.erase(0, blank + 1);
    while (!rest.empty() && !IsDigit(rest.back()))
        rest.pop_back();
    size_t start = 0;
    while (start < rest.size() && !IsDigit(rest[start]))
        ++start;
    return ReadSixNumbers(std::string_view(rest).substr(start), numbers);
}

bool ParsePasvAddress(std::string_view reply, uint32_t& address, int& port)
{
    address = 0;
    port = 0;
    std::array<int, 6> numbers{};
    if (!ParsePasvReply(reply, numbers))
        return false;
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(numbers[0]), static_cast<unsigned char>(numbers[1]),
        static_cast<unsigned char>(numbers[2]), static_cast<unsigned char>(numbers[3])};
    // Copied in memory order, so h1 is the first byte whatever the host's byte order.
    std::memcpy(&address, bytes, sizeof address);
    // p1 is the high byte: 4,1 gives 4 * 256 + 1 = 1025.
    port = numbers[4] * 256 + numbers[5];
    return true;
}

bool ParseEpsvPort(std::string_view reply, int& port)
{
    port = 0;
    const size_t open = reply.find('(');
    if (open == std::string_view::npos)
        return false;
    const size_t close = reply.find(')', open + 1);
    if (close == std::string_view::npos)
        return false;
    const std::string_view inside = reply.substr(open + 1, close - open - 1);
    if (inside.size() < 5)
        return false;
    const char delimiter = inside[0];
    // The delimiter must be a printable character from 0x21 to 0x7E other than a digit. For
    // "(|||6446|)" the inside is "|||6446|" and the digits below are "6446".
    if (delimiter < 0x21 || delimiter > 0x7E || IsDigit(delimiter) || inside[1] != delimiter ||
        inside[2] != delimiter || inside.back() != delimiter)
        return false;
    const std::string_view digits = inside.substr(3, inside.size() - 4);
    // At most five digits keeps value below 100000, so the int cannot overflow before the range
    // check.
    if (digits.empty() || digits.size() > 5)
        return false;
    int value = 0;
    for (const char c : digits)
    {
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

bool ParseTransferSize(std::string_view reply, int64_t& size)
{
    // A size with more digits than this cannot be a file's and would not fit.
    constexpr size_t kMaxDigits = 18;
    // The last '(' is used, so parentheses earlier in the reply, as in a file name, do not matter.
    const size_t open = reply.rfind('(');
    if (open == std::string_view::npos)
        return false;
    size_t pos = open + 1;
    auto skipBlanks = [&]
    {
        while (pos < reply.size() && reply[pos] == ' ')
            ++pos;
    };
    skipBlanks();
    const size_t start = pos;
    int64_t value = 0;
    while (pos < reply.size() && IsDigit(reply[pos]) && pos - start < kMaxDigits)
        value = value * 10 + (reply[pos++] - '0');
    // A nineteenth digit stops the loop and then fails here, so an overlong number announces
    // nothing rather than a truncated size.
    if (pos == start || (pos < reply.size() && IsDigit(reply[pos])))
        return false;
    skipBlanks();
    if (!StartsWithNoCase(reply.substr(pos), "bytes"))
        return false;
    size = value;
    return true;
}

std::string FormatPortCommand(uint32_t address, int port)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &address, sizeof bytes);
    // The port goes high byte first: 1025 gives 4,1.
    return Format("PORT %d,%d,%d,%d,%d,%d", bytes[0], bytes[1], bytes[2], bytes[3], (port >> 8) & 0xFF,
                  port & 0xFF);
}

std::string FormatEprtCommand(const CIpAddress& address, int port)
{
    // The protocol field is 2 for an IPv6 address, else 1.
    return Format("EPRT |%d|%s|%d|", address.IsIPv6() ? 2 : 1, address.ToString().c_str(), port);
}

bool ParseMdtmTime(std::string_view text, COleDateTime& date)
{
    date = COleDateTime();
    // The date is made invalid first so every failing return leaves it invalid.
    date.m_status = COleDateTime::invalid;
    const size_t blank = text.find(' ');
    // The reply code and its blank are dropped. A text that starts with a blank keeps it, since
    // blank must be at least 1.
    if (blank != std::string_view::npos && blank >= 1)
        text.remove_prefix(blank + 1);
    // Fractional seconds are cut. The search starts at 1, so a dot at the very start stays and
    // then fails the digit check.
    const size_t dot = text.find('.', 1);
    if (dot != std::string_view::npos)
        text = text.substr(0, dot);
    const std::string digits = Trim(text);
    if (digits.size() != 14)
        return false;
    for (char c : digits)
    {
        if (!IsDigit(c))
            return false;
    }
    // Fields by offset: a four-digit year, then month, day, hour, minute and second of two digits
    // each; SetDateTime's result decides success.
    auto number = [&digits](size_t at, size_t length) { return std::stoi(digits.substr(at, length)); };
    return date.SetDateTime(number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2),
                            number(12, 2));
}
