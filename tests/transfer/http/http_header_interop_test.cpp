// Request and response headers against real servers: nginx must read the
// exact bytes the request builder makes (ranges, referrer, cookies, POST
// bodies), a real HTTP proxy must forward its absolute-form request, and the
// response parser must read what they send back.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "foundation/text/ByteBuffer.h"
#include "foundation/links/LinkItem.h"
#include "platform/core/Text.h"
#include "tests/servers/NginxServer.h"
#include "tests/servers/ProxyServers.h"
#include "transfer/http/HttpRequestHeader.h"
#include "transfer/http/HttpResponseHeader.h"
#include "transfer/base/ResultCodes.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr auto kExchangeTimeout = std::chrono::seconds(10);

// Sends request to 127.0.0.1:port and returns every byte received until the
// server closes the connection; empty (with a failure) on error or time-out.
std::string Exchange(int port, const std::string& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        ADD_FAILURE() << "socket: " << std::strerror(errno);
        return std::string();
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
    {
        ADD_FAILURE() << "connect or send: " << std::strerror(errno);
        ::close(fd);
        return received;
    }
    const auto deadline = Clock::now() + kExchangeTimeout;
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd entry{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) != 1)
        {
            ADD_FAILURE() << "no end of response within the time-out; received: " << received;
            break;
        }
        char block[4096];
        const ssize_t n = ::recv(fd, block, sizeof block, 0);
        if (n <= 0)
            break;
        received.append(block, static_cast<size_t>(n));
    }
    ::close(fd);
    return received;
}

struct Response
{
    std::string status;
    CByteBuffer header;
    std::string body;
};

// Cuts the header off what a server sent, as the HTTP client does.
bool ParseResponse(const std::string& bytes, Response& response)
{
    CByteBuffer receive;
    if (!receive.Grow(static_cast<int32_t>(bytes.size()) + 1))
        return false;
    std::memcpy(receive.GetData(), bytes.data(), bytes.size());
    receive.SetLength(static_cast<int32_t>(bytes.size()));
    bool complete = false;
    if (SplitResponseHeader(receive, response.header, complete) != kResultOk || !complete)
        return false;
    std::string version;
    if (!ParseStatusLine(response.header, version, response.status))
        return false;
    response.body.assign(reinterpret_cast<const char*>(receive.GetData()),
                         static_cast<size_t>(receive.GetLength()));
    return true;
}

std::string Field(const Response& response, std::string_view name)
{
    std::string value = "(absent)";
    FindHttpHeader(response.header, name, value);
    return value;
}

// A request item with every optional line the server can echo.
CLinkItem MakeItem(const std::string& url)
{
    CLinkItem item;
    EXPECT_TRUE(item.SetUrl(url.c_str(), false));
    item.SetInt(LI_HTTP_VERSION, 1);
    for (int bit : {LI_OPTION_SEND_USER_AGENT, LI_OPTION_SEND_REFERRER, LI_OPTION_SEND_COOKIES,
                    LI_OPTION_SEND_CONNECTION, LI_OPTION_SEND_ACCEPT, LI_OPTION_SEND_NO_CACHE})
        item.SetFlag(LI_REQUEST_OPTIONS, bit, true);
    item.SetString(LI_USER_AGENT, "Tanglewarden-Test/1.0");
    item.SetString(LI_REFERRER, "http://example.com/from.html");
    item.SetString(LI_COOKIES, "a=1; b=2");
    // "Close" makes the server end the connection after its response.
    item.SetInt(LI_CONNECTION_HEADER, 1);
    return item;
}

std::string Request(const CLinkItem& item, const char* method, bool viaProxy, int64_t offset, int64_t end)
{
    std::string request;
    EXPECT_EQ(BuildHttpRequest(item, method, viaProxy, offset, end, "", request), kResultOk);
    return request;
}

class HttpHeaderInterop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 1000; ++i)
            m_data += static_cast<char>('A' + i % 26);
        ASSERT_TRUE(m_nginx.WriteDocument("files/data.bin", m_data));
        CNginxServer::Options options;
        options.m_serverConfig = "        location = /echo {\n"
                                 "            add_header Set-Cookie \"s=1\";\n"
                                 "            add_header Set-Cookie \"t=2; Path=/\";\n"
                                 "            return 200 \"method=$request_method uri=$request_uri "
                                 "host=$http_host\\nreferer=$http_referer\\nagent=$http_user_agent\\n"
                                 "cookie=$http_cookie\\naccept=$http_accept\\nctype=$content_type\\n"
                                 "clen=$content_length\\n\";\n"
                                 "        }\n";
        ASSERT_TRUE(m_nginx.Start(options));
        m_port = m_nginx.HttpPort();
    }

    std::string Url(const std::string& path) const
    {
        return Format("http://127.0.0.1:%d%s", m_port, path.c_str());
    }

    CNginxServer m_nginx;
    int m_port = 0;
    std::string m_data;
};

} // namespace

TEST_F(HttpHeaderInterop, ServerReadsEveryRequestLine)
{
    const CLinkItem item = MakeItem(Url("/echo"));
    Response response;
    ASSERT_TRUE(ParseResponse(Exchange(m_port, Request(item, "GET", false, 0, -1)), response));
    EXPECT_EQ(response.status, "200 OK");
    EXPECT_EQ(response.body, Format("method=GET uri=/echo host=127.0.0.1:%d\n", m_port) +
                                 "referer=http://example.com/from.html\nagent=Tanglewarden-Test/1.0\n"
                                 "cookie=a=1; b=2\naccept=*/*\nctype=\nclen=\n");
    EXPECT_EQ(Field(response, HttpHeaderName::kContentLength), std::to_string(response.body.size()));
    EXPECT_EQ(Field(response, HttpHeaderName::kConnection), "close");

    std::vector<std::string> cookies;
    EXPECT_EQ(FindHttpHeaderAll(response.header, HttpHeaderName::kSetCookie, cookies), 2);
    EXPECT_EQ(cookies, (std::vector<std::string>{"s=1", "t=2; Path=/"}));
}

TEST_F(HttpHeaderInterop, PostCarriesItsLengthAndType)
{
    CLinkItem item = MakeItem(Url("/echo"));
    const std::string body = "q=a+b%26c";
    Response response;
    ASSERT_TRUE(ParseResponse(
        Exchange(m_port, Request(item, "POST", false, 0, static_cast<int64_t>(body.size())) + body),
        response));
    EXPECT_EQ(response.status, "200 OK");
    EXPECT_NE(response.body.find("method=POST uri=/echo"), std::string::npos) << response.body;
    EXPECT_NE(response.body.find("ctype=application/x-www-form-urlencoded\nclen=9\n"), std::string::npos)
        << response.body;
}

TEST_F(HttpHeaderInterop, RangesGivePartialContent)
{
    const CLinkItem item = MakeItem(Url("/files/data.bin"));
    const struct
    {
        int64_t offset;
        int64_t end;
        const char* status;
        const char* range;
        std::string body;
    } cases[] = {
        {100, 199, "206 Partial Content", "bytes 100-199/1000", m_data.substr(100, 100)},
        {990, -1, "206 Partial Content", "bytes 990-999/1000", m_data.substr(990)},
        {0, -1, "200 OK", "(absent)", m_data},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offset);
        Response response;
        ASSERT_TRUE(ParseResponse(Exchange(m_port, Request(item, "GET", false, c.offset, c.end)), response));
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(Field(response, HttpHeaderName::kContentRange), c.range);
        EXPECT_EQ(Field(response, HttpHeaderName::kContentLength), std::to_string(c.body.size()));
        EXPECT_EQ(response.body, c.body);
    }

    Response head;
    ASSERT_TRUE(ParseResponse(Exchange(m_port, Request(item, "HEAD", false, 0, -1)), head));
    EXPECT_EQ(head.status, "200 OK");
    EXPECT_EQ(Field(head, HttpHeaderName::kContentLength), "1000");
    EXPECT_EQ(head.body, "");
}

TEST_F(HttpHeaderInterop, HttpProxyForwardsTheRequestWithoutTheLogin)
{
    CTinyproxyServer proxy;
    ASSERT_TRUE(proxy.Start({}));
    const int proxyPort = proxy.Port();
    const CLinkItem item = MakeItem(Format("http://bob:secret@127.0.0.1:%d/echo", m_port));
    const std::string request = Request(item, "GET", true, 0, -1);
    EXPECT_EQ(request.find("secret"), std::string::npos) << request;
    Response response;
    ASSERT_TRUE(ParseResponse(Exchange(proxyPort, request), response));
    EXPECT_EQ(response.status, "200 OK");
    EXPECT_NE(response.body.find(Format("method=GET uri=/echo host=127.0.0.1:%d\n", m_port)),
              std::string::npos)
        << response.body;
    EXPECT_NE(response.body.find("referer=http://example.com/from.html\n"), std::string::npos)
        << response.body;
}
