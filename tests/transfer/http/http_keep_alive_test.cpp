#include "transfer/http/HttpKeepAlive.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text/ByteBuffer.h"
#include "tests/support/ScriptedHttpChannel.h"

TEST(HttpKeepAlive, TheAnswerSaysWhetherItsConnectionStays)
{
    const struct
    {
        const char* statusLine;
        const char* fields;
        bool keeps;
    } cases[] = {
        {"HTTP/1.1 200 OK", "", true},
        {"HTTP/1.1 200 OK", "Connection: keep-alive\r\n", true},
        {"HTTP/1.1 200 OK", "Connection: close\r\n", false},
        {"HTTP/1.1 200 OK", "Connection: CLOSE\r\n", false},
        {"HTTP/1.1 200 OK", "Connection: Upgrade, close\r\n", false},
        {"HTTP/1.1 200 OK", "Proxy-Connection: close\r\n", false},
        // A close from either side of a proxy ends the connection.
        {"HTTP/1.1 200 OK", "Connection: close\r\nProxy-Connection: keep-alive\r\n", false},
        {"HTTP/1.1 200 OK", "Connection: keep-alive\r\nProxy-Connection: Close\r\n", false},
        {"HTTP/1.1 200 OK", "Keep-Alive: timeout=1 max=5\r\n", false},
        {"HTTP/1.1 200 OK", "Keep-Alive: timeout=15, max=100\r\n", true},
        {"HTTP/1.1 200 OK", "X-Connection: close\r\n", true},
        // HTTP/1.0 closes after every answer unless it says keep-alive
        // (python's http.server, old proxies); HEAD and 304 answers alike.
        {"HTTP/1.0 200 OK", "", false},
        {"HTTP/1.0 304 Not Modified", "", false},
        {"HTTP/1.0 200 OK", "Connection: Keep-Alive\r\n", true},
        {"HTTP/1.0 407 Proxy Authentication Required", "Proxy-Connection: keep-alive\r\n", true},
        {"HTTP/1.0 200 OK", "Connection: keep-alive, close\r\n", false},
        {"HTTP/2 200", "", true},
        {"HTTP/x.y 200 OK", "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.statusLine) + " " + c.fields);
        const std::string text = std::string(c.statusLine) + "\r\n" + c.fields + "\r\n";
        CByteBuffer header;
        ASSERT_TRUE(header.Grow(static_cast<int32_t>(text.size())));
        std::copy(text.begin(), text.end(), header.GetData());
        header.SetLength(static_cast<int32_t>(text.size()));
        EXPECT_EQ(ResponseKeepsConnection(header), c.keeps);
        CScriptedHttpChannel channel;
        UpdateKeepAlive(channel, header);
        EXPECT_EQ(channel.m_keepAliveEnded, !c.keeps);
        EXPECT_FALSE(channel.m_dropped);
    }
}
