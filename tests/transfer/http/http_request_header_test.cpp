#include "transfer/http/HttpRequestHeader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/links/LinkItem.h"
#include "transfer/base/ResultCodes.h"

namespace
{

void SetOption(CLinkItem& item, int bit)
{
    item.SetFlag(LI_REQUEST_OPTIONS, bit, true);
}

// Every header line the options can add, with values to send.
void SetAllOptions(CLinkItem& item)
{
    for (int bit : {LI_OPTION_SEND_USER_AGENT, LI_OPTION_SEND_REFERRER, LI_OPTION_SEND_COOKIES,
                    LI_OPTION_SEND_CONNECTION, LI_OPTION_SEND_ACCEPT, LI_OPTION_SEND_NO_CACHE})
        SetOption(item, bit);
    item.SetString(LI_USER_AGENT, "Tanglewarden/1.0");
    item.SetString(LI_REFERRER, "http://example.com/from.html");
    item.SetString(LI_COOKIES, "a=1; b=2");
}

struct RequestCase
{
    const char* name;
    const char* url;
    std::function<void(CLinkItem&)> setup;
    const char* method;
    bool viaProxy;
    int64_t offset;
    int64_t endOrLength;
    const char* authorization;
    const char* expected;
};

} // namespace

TEST(HttpRequestHeader, ComposesLinesInOrder)
{
    const auto version = [](int index)
    { return [index](CLinkItem& item) { item.SetInt(LI_HTTP_VERSION, index); }; };
    const RequestCase cases[] = {
        {"plain GET, blanks escaped", "http://example.com/a b/c d.html?x=1", version(1), "GET", false, 0, -1,
         "",
         "GET /a%20b/c%20d.html?x=1 HTTP/1.1\r\nHost: example.com\r\nAccept-Encoding: gzip, deflate\r\n\r\n"},
        {"empty path, no version",
         "http://example.com",
         {},
         "get",
         false,
         0,
         -1,
         "",
         "GET / HTTP/1.0\r\nHost: example.com\r\nAccept-Encoding: gzip, deflate\r\n\r\n"},
        // A range continues decoded bytes on disk: it asks for them uncoded.
        {"resume from 1000", "http://example.com:8080/f.zip", version(1), "GET", false, 1000, -1, "",
         "GET /f.zip HTTP/1.1\r\nHost: example.com:8080\r\nRange: bytes=1000-\r\n"
         "Accept-Encoding: identity\r\n\r\n"},
        // No HTTP/1.2 exists: an old setting's 2 (or more) is sent as 1.1.
        {"first 500 bytes", "https://example.com/f.zip", version(5), "GET", false, 0, 499, "",
         "GET /f.zip HTTP/1.1\r\nHost: example.com:443\r\nRange: bytes=0-499\r\n"
         "Accept-Encoding: identity\r\n\r\n"},
        {"IPv6 host keeps its brackets", "http://[2001:db8::7]:8080/x", version(1), "GET", false, 0, -1, "",
         "GET /x HTTP/1.1\r\nHost: [2001:db8::7]:8080\r\nAccept-Encoding: gzip, deflate\r\n\r\n"},
        {"HEAD has no range and no encoding", "http://example.com/i.png",
         [](CLinkItem& item) { SetOption(item, LI_OPTION_SEND_ACCEPT); }, "head", false, 1000, 499, "",
         "HEAD /i.png HTTP/1.0\r\nHost: example.com\r\nAccept: */*\r\n\r\n"},
        {"POST as a form", "http://example.com/submit", version(1), "POST", false, 0, 11, "",
         "POST /submit HTTP/1.1\r\nHost: example.com\r\nContent-Length: 11\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nAccept-Encoding: gzip, deflate\r\n\r\n"},
        {"POST with its own type", "http://example.com/api",
         [](CLinkItem& item) { item.SetString(LI_POST_CONTENT_TYPE, "text/xml"); }, "POST", false, 0, 3, "",
         "POST /api HTTP/1.0\r\nHost: example.com\r\nContent-Length: 3\r\nContent-Type: text/xml\r\n"
         "Accept-Encoding: gzip, deflate\r\n\r\n"},
        {"every option, direct", "http://example.com/p",
         [](CLinkItem& item)
         {
             SetAllOptions(item);
             item.SetInt(LI_HTTP_VERSION, 1);
             item.SetInt(LI_CONNECTION_HEADER, 9);
         },
         "GET", false, 0, -1, "Basic dXNlcjpwdw==",
         "GET /p HTTP/1.1\r\nHost: example.com\r\nAccept: */*\r\n"
         "Referer: http://example.com/from.html\r\nAccept-Encoding: gzip, deflate\r\n"
         "User-Agent: Tanglewarden/1.0\r\nConnection: Close\r\nCookie: a=1; b=2\r\n"
         "Authorization: Basic dXNlcjpwdw==\r\n\r\n"},
        {"options on but values empty", "http://example.com/p",
         [](CLinkItem& item)
         {
             for (int bit : {LI_OPTION_SEND_USER_AGENT, LI_OPTION_SEND_REFERRER, LI_OPTION_SEND_COOKIES,
                             LI_OPTION_SEND_NO_CACHE})
                 SetOption(item, bit);
         },
         "GET", false, 0, -1, "",
         "GET /p HTTP/1.0\r\nHost: example.com\r\nAccept-Encoding: gzip, deflate\r\n\r\n"},
        {"HTTP proxy, login kept out", "http://User:Secret@example.com:8080/a b?q=1",
         [](CLinkItem& item)
         {
             SetAllOptions(item);
             item.SetInt(LI_HTTP_VERSION, 1);
         },
         "GET", true, 0, -1, "",
         "GET http://example.com:8080/a%20b?q=1 HTTP/1.1\r\nHost: example.com:8080\r\nAccept: */*\r\n"
         "Pragma: no-cache\r\nReferer: http://example.com/from.html\r\nAccept-Encoding: gzip, deflate\r\n"
         "User-Agent: Tanglewarden/1.0\r\nConnection: Keep-Alive\r\nProxy-Connection: Keep-Alive\r\n"
         "Cookie: a=1; b=2\r\n\r\n"},
        {"HTTP proxy, https target",
         "https://user:pw@example.com/s",
         {},
         "HEAD",
         true,
         0,
         -1,
         "",
         "HEAD https://example.com/s HTTP/1.0\r\nHost: example.com:443\r\n\r\n"},
        {"HTTP proxy, ftp target keeps login",
         "ftp://user:pw@ftp.example.com/pub/f.txt",
         {},
         "GET",
         true,
         0,
         -1,
         "",
         "GET ftp://user:pw@ftp.example.com/pub/f.txt HTTP/1.0\r\nHost: ftp.example.com:21\r\n"
         "Accept-Encoding: gzip, deflate\r\n\r\n"},
        // A resume asks for the rest of the partial's version only; a whole
        // file already there is asked for only if it changed.
        {"resume of one version", "http://example.com/f.zip",
         [](CLinkItem& item)
         {
             item.SetString(LI_IF_RANGE, "\"5f-1a\"");
             item.SetString(LI_IF_NONE_MATCH, "\"old\"");
         },
         "GET", false, 1000, -1, "",
         "GET /f.zip HTTP/1.0\r\nHost: example.com\r\nRange: bytes=1000-\r\nIf-Range: \"5f-1a\"\r\n"
         "Accept-Encoding: identity\r\n\r\n"},
        {"a whole file, if changed", "http://example.com/f.zip",
         [](CLinkItem& item)
         {
             item.SetString(LI_IF_RANGE, "\"5f-1a\"");
             item.SetString(LI_IF_NONE_MATCH, "\"5f-1a\"");
             item.SetString(LI_IF_MODIFIED_SINCE, "Tue, 14 Nov 2023 22:13:20 GMT");
         },
         "GET", false, 0, -1, "",
         "GET /f.zip HTTP/1.0\r\nHost: example.com\r\nIf-None-Match: \"5f-1a\"\r\n"
         "If-Modified-Since: Tue, 14 Nov 2023 22:13:20 GMT\r\nAccept-Encoding: gzip, deflate\r\n\r\n"},
        {"HEAD asks without conditions", "http://example.com/f.zip",
         [](CLinkItem& item) { item.SetString(LI_IF_NONE_MATCH, "\"5f-1a\""); }, "HEAD", false, 0, -1, "",
         "HEAD /f.zip HTTP/1.0\r\nHost: example.com\r\n\r\n"},
        {"redirect path replaces the URL path", "http://example.com/old",
         [](CLinkItem& item) { item.SetString(LI_REDIRECT_PATH, "/new"); }, "GET", false, 0, -1, "",
         "GET /new HTTP/1.0\r\nHost: example.com\r\nAccept-Encoding: gzip, deflate\r\n\r\n"},
    };
    for (const RequestCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLinkItem item;
        ASSERT_TRUE(item.SetUrl(c.url, false));
        if (c.setup)
            c.setup(item);
        std::string request = "stale";
        EXPECT_EQ(
            BuildHttpRequest(item, c.method, c.viaProxy, c.offset, c.endOrLength, c.authorization, request),
            kResultOk);
        EXPECT_EQ(request, c.expected);
    }
}

TEST(HttpRequestHeader, RefusesLineBreaksFromInput)
{
    struct InjectionCase
    {
        const char* name;
        std::function<void(CLinkItem&)> setup;
        const char* method;
        std::string authorization;
    };
    const InjectionCase cases[] = {
        {"path with CR LF", [](CLinkItem& item) { item.SetString(LI_URL_PATH, "/a\r\nX-Evil: 1"); }, "GET",
         ""},
        {"redirect path with LF", [](CLinkItem& item) { item.SetString(LI_REDIRECT_PATH, "/a\nb"); }, "GET",
         ""},
        {"user agent with CR",
         [](CLinkItem& item)
         {
             SetOption(item, LI_OPTION_SEND_USER_AGENT);
             item.SetString(LI_USER_AGENT, "ua\rX: y");
         },
         "GET", ""},
        {"referrer with LF",
         [](CLinkItem& item)
         {
             SetOption(item, LI_OPTION_SEND_REFERRER);
             item.SetString(LI_REFERRER, "http://a/\nX: y");
         },
         "GET", ""},
        {"cookie with CR LF",
         [](CLinkItem& item)
         {
             SetOption(item, LI_OPTION_SEND_COOKIES);
             item.SetString(LI_COOKIES, "a=1\r\n\r\nGET / HTTP/1.0");
         },
         "GET", ""},
        {"content type with LF",
         [](CLinkItem& item) { item.SetString(LI_POST_CONTENT_TYPE, "text/plain\nX: y"); }, "POST", ""},
        {"authorization with NUL", {}, "GET", std::string("Basic a\0b", 9)},
        {"method with CR LF", {}, "GET / HTTP/1.0\r\nX:", ""},
        {"null method", {}, nullptr, ""},
    };
    for (const InjectionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLinkItem item;
        ASSERT_TRUE(item.SetUrl("http://example.com/p", false));
        if (c.setup)
            c.setup(item);
        std::string request = "stale";
        EXPECT_EQ(BuildHttpRequest(item, c.method, false, 0, 5, c.authorization, request),
                  kResultInvalidParameter);
        EXPECT_TRUE(request.empty());
    }
}

TEST(HttpRequestHeader, ValuesTheOptionsKeepOffTheWireAreNotChecked)
{
    CLinkItem item;
    ASSERT_TRUE(item.SetUrl("http://example.com/p", false));
    item.SetString(LI_USER_AGENT, "ua\r\nX: y");
    std::string request;
    EXPECT_EQ(BuildHttpRequest(item, "GET", false, 0, -1, "", request), kResultOk);
    EXPECT_EQ(request.find("ua"), std::string::npos);
}
