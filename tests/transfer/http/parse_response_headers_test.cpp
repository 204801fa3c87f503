#include "transfer/http/ParseResponseHeaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/text/ByteBuffer.h"
#include "foundation/links/LinkItem.h"
#include "platform/core/OleDateTime.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TempFolder.h"
#include "transfer/http/ContentLength.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferLimits.h"

namespace
{

void Header(CByteBuffer& header, const std::string& statusLine, const std::string& fields)
{
    const std::string text = statusLine + "\r\n" + fields + "\r\n";
    header.SetLength(0);
    ASSERT_TRUE(header.Grow(static_cast<int32_t>(text.size()) + 1));
    std::copy(text.begin(), text.end(), header.GetData());
    header.SetLength(static_cast<int32_t>(text.size()));
    ASSERT_TRUE(header.AppendByte(0));
}

CLinkItem Item(const char* url)
{
    CLinkItem item;
    EXPECT_TRUE(item.SetUrl(url, false));
    return item;
}

int64_t Int64(const CLinkItem& item, int id)
{
    int64_t value = -99;
    return item.GetInt64(id, value) ? value : -99;
}

int Int(const CLinkItem& item, int id)
{
    int value = -99;
    return item.GetInt(id, value) ? value : -99;
}

} // namespace

TEST(ContentLength, ReadsOnlyPlainCounts)
{
    const struct
    {
        std::string text;
        bool valid;
        int64_t length;
    } cases[] = {
        {"0", true, 0},
        {" 1234 ", true, 1234},
        {"5, 5,5", true, 5},
        {std::to_string(kMaxContentLength), true, kMaxContentLength},
        {std::to_string(kMaxContentLength + 1), false, 0},
        {"99999999999999999999999", false, 0},
        {"-1", false, 0},
        {"+5", false, 0},
        {"5x", false, 0},
        {"1e3", false, 0},
        {"5, 6", false, 0},
        {"5,", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        int64_t length = -7;
        EXPECT_EQ(ParseContentLength(c.text, length), c.valid);
        EXPECT_EQ(length, c.valid ? c.length : -7);
    }
}

TEST(ParseResponseHeaders, SizeFollowsLengthRangeAndCoding)
{
    const struct
    {
        const char* name;
        int status;
        std::string fields;
        int result;
        int64_t size;
        int64_t contentLength;
        int64_t rangeStart;
        int64_t rangeEnd;
    } cases[] = {
        {"plain", 200, "Content-Length: 1000\r\n", kResultOk, 1000, 1000, 0, -1},
        {"no length", 200, "", kResultOk, -1, -1, 0, -1},
        {"gzip page: coded length is not the size", 200,
         "Content-Type: text/html\r\nContent-Encoding: gzip\r\nContent-Length: 300\r\n", kResultOk, -1, 300,
         0, -1},
        {"gzip tar keeps its length", 200,
         "Content-Type: Application/X-Tar\r\nContent-Encoding: gzip\r\nContent-Length: 300\r\n", kResultOk,
         300, 300, 0, -1},
        {"range", 206, "Content-Range: bytes 100-199/1000\r\nContent-Length: 100\r\n", kResultOk, 1000, 100,
         100, 199},
        {"range of unknown total", 206, "Content-Range: bytes 100-199/*\r\nContent-Length: 100\r\n",
         kResultOk, -1, 100, 100, 199},
        {"range without length", 206, "Content-Range: bytes 100-199/1000\r\n", kResultProtocolError, -99, -1,
         100, 199},
        {"range length mismatch", 206, "Content-Range: bytes 100-199/1000\r\nContent-Length: 99\r\n",
         kResultProtocolError, -99, 99, 100, 199},
        {"range backwards", 206, "Content-Range: bytes 199-100/1000\r\nContent-Length: 100\r\n",
         kResultProtocolError, -99, 100, 199, 100},
        {"range without Content-Range", 206, "Content-Length: 100\r\n", kResultProtocolError, -99, 100, 0,
         -1},
        {"coded range", 206,
         "Content-Range: bytes 0-9/100\r\nContent-Length: 10\r\nContent-Encoding: gzip\r\nContent-Type: "
         "text/html\r\n",
         kResultProtocolError, -99, 10, 0, 9},
        {"negative length", 200, "Content-Length: -5\r\n", kResultProtocolError, -99, -1, 0, -1},
        {"absurd length", 200, "Content-Length: 99999999999999999999\r\n", kResultProtocolError, -99, -1, 0,
         -1},
        {"conflicting lengths", 200, "Content-Length: 5\r\nContent-Length: 7\r\n", kResultProtocolError, -99,
         -1, 0, -1},
        {"repeated equal lengths", 200, "Content-Length: 5\r\nContent-Length: 5, 5\r\n", kResultOk, 5, 5, 0,
         -1},
        {"empty field beside a length", 200, "Content-Length: 5\r\nContent-Length:\r\n", kResultProtocolError,
         -99, -1, 0, -1},
        {"conflict within a later field", 200, "Content-Length: 5\r\nContent-Length: 5,6\r\n",
         kResultProtocolError, -99, -1, 0, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLinkItem item = Item("http://example.com/files/a.bin");
        CByteBuffer header;
        Header(header, "HTTP/1.1 " + std::to_string(c.status) + " X", c.fields);
        SResponseLengths lengths;
        EXPECT_EQ(ParseResponseHeaders(c.status, item, header, lengths), c.result);
        EXPECT_EQ(Int64(item, LI_SIZE), c.size);
        EXPECT_EQ(Int(item, LI_SIZE_KNOWN), c.size == -99 ? -99 : c.size != -1 ? 1 : 0);
        EXPECT_EQ(lengths.m_contentLength, c.contentLength);
        EXPECT_EQ(lengths.m_rangeStart, c.rangeStart);
        EXPECT_EQ(lengths.m_rangeEnd, c.rangeEnd);
    }
}

TEST(ParseResponseHeaders, StoresWhatTheHeaderSaysOfTheResource)
{
    ScopedTimeZone zone("Europe/Berlin");
    CLinkItem item = Item("http://bob:secret@example.com/docs/page.html");
    CByteBuffer header;
    Header(header, "HTTP/1.1 200 OK",
           "Content-Type: text/html; charset=utf-8\r\nContent-Encoding: gzip\r\n"
           "Content-Location: other.html\r\nETag: w/\"abc\"\r\n"
           "Last-Modified: Sun, 06 Jul 2025 08:49:37 GMT\r\n");
    SResponseLengths lengths;
    ASSERT_EQ(ParseResponseHeaders(200, item, header, lengths), kResultOk);
    EXPECT_EQ(item.GetStringValue(LI_CONTENT_TYPE), "text/html; charset=utf-8");
    EXPECT_EQ(item.GetStringValue(LI_CONTENT_ENCODING), "gzip");
    // Resolved against the page, keeping the user but never the password.
    EXPECT_EQ(item.GetStringValue(LI_CONTENT_LOCATION), "http://bob@example.com/docs/other.html");
    EXPECT_EQ(item.GetStringValue(LI_ETAG), "\"abc\"");
    // 08:49:37 GMT is 10:49:37 in Berlin in July (summer time).
    EXPECT_EQ(item.GetStringValue(LI_TIME), "07/06/2025 10:49:37");
    EXPECT_EQ(Int(item, LI_RESOURCE_TYPE), 3); // HTML
    // When the information was had: now, in local time.
    COleDateTime obtained;
    ASSERT_TRUE(obtained.ParseDateTime(item.GetStringValue(LI_INFO_DATE)));
    EXPECT_LT(std::abs(COleDateTime::GetCurrentTime() - obtained), 1.0 / 24 / 60);
}

TEST(ParseResponseHeaders, ErrorStatusClearsTheOldInformation)
{
    CLinkItem item = Item("http://example.com/a.png");
    for (int id : {LI_CONTENT_TYPE, LI_CONTENT_ENCODING, LI_CONTENT_LOCATION, LI_ETAG, LI_TIME})
        item.SetString(id, "old");
    item.SetInt64(LI_SIZE, 5);
    item.SetInt(LI_SIZE_KNOWN, 1);
    item.SetInt(LI_RESOURCE_TYPE, 4);
    CByteBuffer header;
    Header(header, "HTTP/1.1 404 Not Found", "Content-Type: text/html\r\nContent-Length: 10\r\n");
    SResponseLengths lengths;
    EXPECT_EQ(ParseResponseHeaders(404, item, header, lengths), kResultOk);
    for (int id : {LI_CONTENT_TYPE, LI_CONTENT_ENCODING, LI_CONTENT_LOCATION, LI_ETAG, LI_TIME, LI_SIZE,
                   LI_SIZE_KNOWN, LI_RESOURCE_TYPE})
        EXPECT_FALSE(item.Has(id)) << id;
    EXPECT_TRUE(item.Has(LI_INFO_DATE));
}

// A success answer read into an item that holds an earlier answer's
// information: every value comes from the new header, and what it does not
// give (a date that does not read, a size after a failure) is gone.
TEST(ParseResponseHeaders, SuccessReplacesTheOldInformation)
{
    const struct
    {
        const char* name;
        int status;
        std::string fields;
        int result;
        bool resourceValues; // size, its flag and the kind stored
    } cases[] = {
        {"no fields", 200, "", kResultOk, true},
        {"date that does not read", 200, "Last-Modified: someday\r\nContent-Length: 4\r\n", kResultOk, true},
        {"invalid length", 200, "Content-Type: image/png\r\nContent-Length: x\r\n", kResultProtocolError,
         false},
        {"range without Content-Range", 206, "Content-Length: 100\r\n", kResultProtocolError, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLinkItem item = Item("http://example.com/a.png");
        for (int id : {LI_CONTENT_TYPE, LI_CONTENT_ENCODING, LI_CONTENT_LOCATION, LI_ETAG, LI_TIME})
            item.SetString(id, "old");
        item.SetInt64(LI_SIZE, 5);
        item.SetInt(LI_SIZE_KNOWN, 1);
        item.SetInt(LI_RESOURCE_TYPE, 99);
        CByteBuffer header;
        Header(header, "HTTP/1.1 " + std::to_string(c.status) + " X", c.fields);
        SResponseLengths lengths;
        EXPECT_EQ(ParseResponseHeaders(c.status, item, header, lengths), c.result);
        for (int id : {LI_CONTENT_ENCODING, LI_CONTENT_LOCATION, LI_ETAG})
        {
            EXPECT_TRUE(item.Has(id)) << id;
            EXPECT_EQ(item.GetStringValue(id), "") << id;
        }
        EXPECT_EQ(item.GetStringValue(LI_CONTENT_TYPE), c.fields.find("image/png") != std::string::npos
                                                            ? "image/png"
                                                            : "");
        EXPECT_FALSE(item.Has(LI_TIME));
        EXPECT_EQ(item.Has(LI_SIZE), c.resourceValues);
        EXPECT_EQ(item.Has(LI_SIZE_KNOWN), c.resourceValues);
        EXPECT_EQ(item.Has(LI_RESOURCE_TYPE), c.resourceValues);
        if (c.resourceValues)
        {
            EXPECT_NE(Int(item, LI_RESOURCE_TYPE), 99);
            EXPECT_NE(Int64(item, LI_SIZE), 5);
        }
    }
}

TEST(ParseResponseHeaders, AppendsTheHeaderToTheHeaderFile)
{
    CTempFolder folder;
    const std::string path = folder / "headers.txt";
    WriteWhole(path, "before\n");
    CLinkItem item = Item("http://example.com/a.png");
    item.SetString(LI_HEADER_FILE, path.c_str());
    CByteBuffer header;
    Header(header, "HTTP/1.1 200 OK", "Content-Length: 3\r\n");
    SResponseLengths lengths;
    EXPECT_EQ(ParseResponseHeaders(200, item, header, lengths), kResultOk);
    EXPECT_EQ(ParseResponseHeaders(200, item, header, lengths), kResultOk);
    const std::string once = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n";
    EXPECT_EQ(ReadWhole(path), "before\n" + once + once);
}
