/*
 * Tests ReadResponseHeader and StoreResponseCookie. The fixture keeps the channel, receive buffer,
 * header buffer, link item, status and log between calls, so a second Read continues where the
 * first stopped. The cases cover a header split over receives, interim answers that are skipped or
 * returned, the interim cap, and failures that zero the status, drop the connection and log their
 * own line. The last test checks that cookies are stored only when the item's send-cookies option
 * is on, in header order, whatever the case of the field name.
 */
#include "transfer/http/ReadResponseHeader.h"

#include <gtest/gtest.h>

#include "tests/support/BufferText.h"

#include <string>

#include "foundation/text/ByteBuffer.h"
#include "foundation/stores/CookieStore.h"
#include "foundation/links/LinkItem.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/ScriptedHttpChannel.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferLimits.h"
#include "transfer/base/TransferLog.h"

namespace
{

// The header text without its zero byte.
std::string HeaderText(const CByteBuffer& header)
{
    // The header buffer ends in a zero terminator. Strip it so the text can be compared with the
    // wire text.
    std::string text = Bytes(header);
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

class ReadResponseHeaderTest : public ::testing::Test
{
protected:
    // By default interim answers are skipped, so the status is that of the final answer.
    int Read(EInterimResponses interim = kSkipInterim)
    {
        return ReadResponseHeader(m_channel, m_receive, m_item, m_header, m_status, m_log.Get(), nullptr, interim);
    }

    CScriptedHttpChannel m_channel;
    CByteBuffer m_receive;
    CByteBuffer m_header;
    CLinkItem m_item;
    // The status starts at -1 so the tests can tell it was overwritten. On failure it is set to 0.
    int m_status = -1;
    CCapturedLog m_log;
};

const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";

} // namespace

TEST_F(ReadResponseHeaderTest, HeaderSplitOverReadsLeavesTheBodyStart)
{
    // The blank line is split across reads: "\r" ends the second receive and "\n" starts the
    // third. The bytes after the header, "hel", must stay in the receive buffer as the start of
    // the body.
    m_channel.AddBytes("HTTP/1.1 200 OK\r\nContent-");
    m_channel.AddBytes("Length: 5\r\n\r");
    m_channel.AddBytes("\nhel");
    EXPECT_EQ(Read(), kResultOk);
    EXPECT_EQ(m_status, 200);
    EXPECT_EQ(HeaderText(m_header), kOk);
    EXPECT_EQ(Bytes(m_header).back(), '\0');
    EXPECT_EQ(Bytes(m_receive), "hel");
    EXPECT_FALSE(m_channel.m_dropped);
    // The log line "Received reply." is followed by each header line, indented with a tab,
    // including the empty last line.
    EXPECT_EQ(m_log.Text(), "S:\tReceived reply.\r\n<:\tHTTP/1.1 200 OK\r\n\tContent-Length: 5\r\n\t\r\n");
}

// "100 Continue" and other interim answers come before the real one; taking
// them for it would end the request with an empty response and leave the
// real one on the connection for the next request.
TEST_F(ReadResponseHeaderTest, InterimResponsesAreReadPast)
{
    m_channel.AddBytes("HTTP/1.1 100 Continue\r\n\r\n");
    // A 103 with fields of its own is skipped just like a bare 100, and so is the 200 header that
    // follows in the same receive.
    m_channel.AddBytes("HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n" + kOk + "hello");
    EXPECT_EQ(Read(), kResultOk);
    EXPECT_EQ(m_status, 200);
    EXPECT_EQ(HeaderText(m_header), kOk);
    EXPECT_EQ(Bytes(m_receive), "hello");
}

TEST_F(ReadResponseHeaderTest, InterimResponseReturnedWhenAskedFor)
{
    m_channel.AddBytes("HTTP/1.1 100 Continue\r\n\r\n" + kOk);
    // With kReturnInterim the 100 is returned and the 200 stays buffered, so the next Read finds
    // it without another receive.
    EXPECT_EQ(Read(kReturnInterim), kResultOk);
    EXPECT_EQ(m_status, 100);
    EXPECT_EQ(Read(), kResultOk);
    EXPECT_EQ(m_status, 200);
}

TEST_F(ReadResponseHeaderTest, SwitchingProtocolsIsAFinalAnswer)
{
    // 101 is a 1xx code, but it ends the exchange and is returned even under kSkipInterim.
    m_channel.AddBytes("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n");
    EXPECT_EQ(Read(), kResultOk);
    EXPECT_EQ(m_status, 101);
}

TEST_F(ReadResponseHeaderTest, EndlessInterimResponsesAreAProtocolError)
{
    std::string wire;
    // kMaxInterimResponses interim answers before the 200 are already too many, so the final
    // answer is never reached.
    for (int i = 0; i < kMaxInterimResponses; ++i)
        wire += "HTTP/1.1 102 Processing\r\n\r\n";
    m_channel.AddBytes(wire + kOk);
    EXPECT_EQ(Read(), kResultProtocolError);
    EXPECT_TRUE(m_channel.m_dropped);
}

TEST_F(ReadResponseHeaderTest, FailuresDropTheConnection)
{
    const struct
    {
        const char* name;
        std::string wire;
        bool close;
        int error;
        int result;
        const char* logged;
    } cases[] = {
        {"no status line", "HTTP/1.1 OK\r\n\r\n", false, 0, kResultProtocolError, ""},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, 0, kResultProtocolError, ""},
        {"closed before the blank line", "HTTP/1.1 200 OK\r\n", true, 0, kResultControlClosed,
         "E:\tConnection closed by the server in the middle of the answer's header.\r\n"},
        // A kept connection the server gave up: nothing came, and the log
        // says so instead of a reply.
        {"closed before an answer", "", true, 0, kResultControlClosed,
         "E:\tConnection closed by the server before an answer.\r\n"},
        {"reset before an answer", "", false, 10054, 10054,
         "E:\tConnection lost before an answer (error: 10054).\r\n"},
        {"reset in the header", "HTTP/1.1 200", false, 10054, 10054,
         "E:\tConnection lost in the middle of the answer's header (error: 10054).\r\n"},
        {"time-out", "HTTP/1.1 200 OK\r\n", false, 0, kResultTimeout,
         "E:\tTimeout on: \"HTTP reply read\".\r\n"},
        {"header past the cap", "HTTP/1.1 200 OK\r\nX: " + std::string(kMaxResponseHeaderSize, 'x'), false, 0,
         kResultProtocolError, "E:\tProtocol error: response header too long.\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CScriptedHttpChannel channel;
        if (!c.wire.empty())
            channel.AddBytes(c.wire);
        if (c.close)
            channel.AddClose();
        if (c.error)
            channel.AddError(c.error);
        CByteBuffer receive;
        CByteBuffer header;
        int status = -1;
        CCapturedLog log;
        EXPECT_EQ(ReadResponseHeader(channel, receive, m_item, header, status, log.Get(), nullptr), c.result);
        // Every failure leaves the status at 0 and drops the connection.
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(channel.m_dropped);
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        // No header came: no reply is claimed; and no FTP words.
        EXPECT_EQ(log.Contains("Received reply."), c.result == kResultProtocolError && c.logged[0] == '\0')
            << log.Text();
        EXPECT_FALSE(log.Contains("Control connection")) << log.Text();
    }
}

TEST_F(ReadResponseHeaderTest, AbortedReadStops)
{
    m_channel.AddBytes("HTTP/1.1 200 OK\r\n");
    m_channel.m_aborted = true;
    // A pending abort stops the read even though header bytes are already scripted.
    EXPECT_EQ(Read(), kResultStopped);
    EXPECT_TRUE(m_channel.m_dropped);
}

TEST(StoreResponseCookie, AppliesEverySetCookieInOrderWhenCookiesAreOn)
{
    struct Case
    {
        const char* fields;
        const char* sent;  // the Cookie text the store gives back with cookies on
    };
    const Case cases[] = {
        {"Set-Cookie: a=1\r\n", "a=1"},
        // A site that sets its session second needs both.
        {"Set-Cookie: ma=1\r\nSet-Cookie: sess=1\r\n", "ma=1; sess=1"},
        {"Set-Cookie: a=1\r\nServer: x\r\nset-cookie: b=2\r\n", "a=1; b=2"},
        // Applied in order: the later value of one name wins.
        {"Set-Cookie: a=1\r\nSet-Cookie: a=2\r\n", "a=2"},
        {"Server: x\r\n", ""},
    };
    CLinkItem item;
    ASSERT_TRUE(item.SetUrl("http://www.example.com/a/b.html", false));
    for (const Case& c : cases)
    {
        const std::string text = std::string("HTTP/1.1 200 OK\r\n") + c.fields + "\r\n";
        CByteBuffer header;
        // The header is built here without a zero terminator, unlike the header that
        // ReadResponseHeader leaves.
        ASSERT_TRUE(header.Grow(static_cast<int32_t>(text.size())));
        std::copy(text.begin(), text.end(), header.GetData());
        header.SetLength(static_cast<int32_t>(text.size()));
        // Each header is applied to a fresh store with the option both off and on. Off must store
        // nothing, even for a Set-Cookie field.
        for (bool on : {false, true})
        {
            SCOPED_TRACE(std::string(c.fields) + (on ? " on" : " off"));
            item.SetFlag(LI_REQUEST_OPTIONS, LI_OPTION_SEND_COOKIES, on);
            CCookieStore store;
            StoreResponseCookie(item, header, store);
            std::string cookies;
            store.GetCookieHeader("www.example.com", "/", false, cookies);
            EXPECT_EQ(cookies, on ? c.sent : "");
        }
    }
}
