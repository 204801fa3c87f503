// The HTTP client against real servers: nginx over HTTP and HTTPS (sizes,
// dates, entity tags, ranges, gzip with chunks, keep-alive seen in its access
// log, redirects, Basic authentication, cookies, POST through a proxied
// location over TLS 1.3), and a scripted server (tests/servers/
// http_client_server.py) for POST bodies, early answers, coded and broken
// bodies, endless streams, oversized headers and an NTLM logon that checks
// the client's proof against the password; Negotiate against a Kerberos
// realm of the test's own (krb5kdc) with Apache's mod_auth_gssapi and squid's
// Kerberos helper.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "Common/SSLConnection.h"
#include "Common/SslClientSettings.h"
#include "foundation/text/ByteBuffer.h"
#include "foundation/links/LinkItem.h"
#include "foundation/stores/PasswordStore.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/text/StreamInterface.h"
#include "tests/servers/ApacheGssServer.h"
#include "tests/servers/KerberosRealm.h"
#include "tests/servers/NginxServer.h"
#include "tests/servers/OpenSslServer.h"
#include "tests/servers/ProxyServers.h"
#include "tests/servers/ServerProcess.h"
#include "tests/servers/TestCertificates.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TlsTestSuite.h"
#include "platform/core/Socket.h"
#include "transfer/net/Connection.h"
#include "transfer/http/HttpClient.h"
#include "transfer/net/IdleConnectionProbe.h"
#include "transfer/net/SocketHandle.h"
#include "transfer/http/MemorySink.h"
#include "transfer/auth/PromptRequestQueue.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferCounter.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Only a broken client makes a test wait this long.
constexpr auto kBound = 20s;
constexpr int kTimeoutSeconds = 5;

std::string Sample()
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + " of the page\n";
    return text;
}

// One line of the access log written in the format below.
struct AccessLine
{
    int port = 0;
    long connection = 0;
    int request = 0;
    std::string requestLine;
    int status = 0;
    std::string cookie;
    std::string user;
};

const char kLogFormat[] =
    "log_format twc '$server_port $connection $connection_requests \"$request\" $status "
    "cookie=\"$http_cookie\" user=\"$remote_user\"';\n";

std::vector<AccessLine> ParseAccessLog(const std::string& text)
{
    std::vector<AccessLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        AccessLine entry;
        std::istringstream fields(line);
        fields >> entry.port >> entry.connection >> entry.request;
        const size_t open = line.find('"');
        const size_t close = line.find('"', open + 1);
        if (open == std::string::npos || close == std::string::npos)
            continue;
        entry.requestLine = line.substr(open + 1, close - open - 1);
        entry.status = std::atoi(line.c_str() + close + 2);
        auto quoted = [&](const std::string& name)
        {
            const size_t at = line.find(name + "=\"");
            if (at == std::string::npos)
                return std::string();
            const size_t from = at + name.size() + 2;
            return line.substr(from, line.find('"', from) - from);
        };
        entry.cookie = quoted("cookie");
        entry.user = quoted("user");
        lines.push_back(entry);
    }
    return lines;
}

// nginx writes a request's log line after the answer went out: wait (bounded)
// until the log holds at least count lines.
std::vector<AccessLine> WaitForAccessLines(const std::string& path, size_t count)
{
    const auto deadline = Clock::now() + 5s;
    std::vector<AccessLine> lines = ParseAccessLog(ReadWhole(path));
    while (lines.size() < count && Clock::now() < deadline)
    {
        std::this_thread::yield();
        lines = ParseAccessLog(ReadWhole(path));
    }
    return lines;
}

// The "X-Connection:" numbers of the scripted server's answers in a log.
std::vector<int> ConnectionNumbers(const std::string& logText)
{
    std::vector<int> numbers;
    const std::string name = "X-Connection: ";
    for (size_t at = logText.find(name); at != std::string::npos; at = logText.find(name, at + 1))
        numbers.push_back(std::atoi(logText.c_str() + at + name.size()));
    return numbers;
}

// Counts what is written; aborts the client once limit bytes came.
class CAbortingSink : public StreamInterface
{
public:
    CAbortingSink(CHttpClient& client, int64_t limit) : m_client(client), m_limit(limit) {}
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override
    {
        m_written += count;
        if (m_written >= m_limit)
            m_client.Abort();
        return count;
    }
    int64_t Tell() override { return m_written; }
    int64_t Seek(int64_t, int) override { return m_written; }
    int64_t m_written = 0;

private:
    CHttpClient& m_client;
    int64_t m_limit;
};

class HttpClientInteropTest : public CTlsTestSuite
{
protected:
    void SetUp() override
    {
        CTlsTestSuite::SetUp();
        CPropertySet& settings = m_settings;
        settings.SetInt(SETTING_CONNECTIONS_CONNECTION_TIMEOUT, kTimeoutSeconds);
        settings.SetInt(SETTING_CONNECTIONS_SSL_TLS_VERSION, 1);
        settings.SetInt(SETTING_HTTP_ENABLE_BASIC_AUTHENTICATION, 1);
        settings.SetInt(SETTING_HTTP_ENABLE_NTLM_AUTHENTICATION, 1);
        settings.SetInt(SETTING_HTTP_ENABLE_NEGOTIATE_AUTHENTICATION, 1);
        settings.SetInt(SETTING_LOGS_LOG_DETAILS, 0);
        m_queue.SetRunning(true);
    }

    // nginx over HTTP and HTTPS with the locations of these tests; /echo
    // leads to the scripted server when one runs.
    bool StartNginx(const std::string& extraServer = std::string(),
                    const std::string& protocols = std::string())
    {
        m_accessLog = m_scratch / "conn.log";
        WriteWhole(m_scratch / "htpasswd", "alice:{PLAIN}secret\n");
        m_cookie = "session=c" + std::to_string(std::time(nullptr)) +
                   std::to_string(Clock::now().time_since_epoch().count() % 100000);
        CNginxServer::Options options;
        options.m_certificate = Certificates().ServerCertificate();
        options.m_key = Certificates().ServerKey();
        options.m_sslProtocols = protocols;
        options.m_httpConfig = kLogFormat;
        options.m_serverConfig =
            "access_log " + m_accessLog +
            " twc;\n"
            "absolute_redirect off;\n"
            "location /gz/ { gzip on; gzip_types text/plain; gzip_min_length 1; }\n"
            "location = /a/start { return 302 ../b/step; }\n"
            "location = /b/step { return 302 final.txt; }\n"
            "location = /abs { return 301 http://127.0.0.1:$server_port/b/final.txt; }\n"
            "location = /to-https { return 301 https://127.0.0.1:$server_port/b/final.txt; }\n"
            "location = /loop { return 302 /loop; }\n"
            "location /private/ { auth_basic \"Private\"; auth_basic_user_file " +
            m_scratch / "htpasswd" +
            "; }\n"
            "location /cookie/ { add_header Set-Cookie \"" +
            m_cookie + "; Path=/\"; }\n" + extraServer;
        return m_nginx.WriteDocument("page.txt", Sample()) && m_nginx.WriteDocument("gz/big.txt", Sample()) &&
               m_nginx.WriteDocument("b/final.txt", "the end\n") &&
               m_nginx.WriteDocument("private/secret.txt", "for alice\n") &&
               m_nginx.WriteDocument("cookie/one.txt", "one\n") &&
               m_nginx.WriteDocument("cookie/two.txt", "two\n") && m_nginx.Start(options);
    }

    bool StartScripted()
    {
        m_scriptPort = FreeTcpPort();
        return m_scriptPort != 0 &&
               m_script.Start({"/usr/bin/python3", TW_SERVERS_DIR "/http_client_server.py",
                               std::to_string(m_scriptPort)},
                              m_scriptPort);
    }

    static CLinkItem Item(const std::string& url)
    {
        CLinkItem item;
        EXPECT_TRUE(item.SetUrl(url.c_str(), true)) << url;
        item.SetInt(LI_HTTP_VERSION, 1);
        item.SetInt(LI_CONNECTION_HEADER, 0);
        item.SetFlag(LI_REQUEST_OPTIONS, LI_OPTION_SEND_CONNECTION, true);
        return item;
    }

    std::string NginxUrl(bool https, const std::string& path) const
    {
        return std::string(https ? "https" : "http") +
               "://127.0.0.1:" + std::to_string(https ? m_nginx.HttpsPort() : m_nginx.HttpPort()) + path;
    }

    std::string ScriptUrl(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_scriptPort) + path;
    }

    // A download into memory.
    static int Get(CHttpClient& client, CLinkItem& item, std::string& body, ITransferLog* log = nullptr,
                   int64_t offset = 0)
    {
        CByteBuffer buffer;
        CMemorySink sink(&buffer);
        const int result = client.Download(item, sink, offset, -1, log, nullptr);
        body.assign(reinterpret_cast<const char*>(buffer.GetData()), size_t(buffer.GetLength()));
        return result;
    }

    // Runs work on another thread while this one answers the client's one
    // question in the queue with answer (which fills in the request).
    int WithQueueAnswer(CHttpClient& client, const std::function<int()>& work,
                        const std::function<void(CPromptRequest&)>& answer)
    {
        AskThroughQueue(client);
        auto running = std::async(std::launch::async, work);
        CPromptRequest request;
        const bool asked = WaitUntilAsked(running, request);
        EXPECT_TRUE(asked) << "the client asked nothing";
        if (asked)
        {
            answer(request);
            EXPECT_EQ(m_queue.Answer(request), 1);
        }
        if (running.wait_for(kBound) != std::future_status::ready)
        {
            client.Abort();
            ADD_FAILURE() << "the request did not end";
        }
        return running.get();
    }

    // Waits until the transfer running on another thread asks something
    // (request is the question) or ends; false when it asked nothing.
    bool WaitUntilAsked(std::future<int>& running, CPromptRequest& request)
    {
        const auto deadline = Clock::now() + kBound;
        bool asked = false;
        while (!asked && Clock::now() < deadline &&
               running.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            asked = m_queue.GetPending(request) != 0;
        return asked;
    }

    // The client's questions go to this test's queue.
    void AskThroughQueue(CHttpClient& client)
    {
        CTransferServices services = Services();
        services.m_prompts = &m_queue;
        client.SetServices(services);
    }

    // The address of an s_server's status page, by name.
    static std::string StatusPageUrl(const COpenSslServer& server)
    {
        return "https://localhost:" + std::to_string(server.Port()) + "/";
    }

    // The credential prompt answered with user and password, or cancelled.
    int WithPromptAnswer(CHttpClient& client, const std::function<int()>& work, const char* user,
                         const char* password, std::string* prompt = nullptr)
    {
        return WithQueueAnswer(client, work, [&](CPromptRequest& request) {
            EXPECT_EQ(request.m_kind, kPromptLogin);
            if (prompt)
                *prompt = request.m_prompt;
            request.m_user = user ? user : "";
            request.m_password = password ? password : "";
            request.m_cancelled = user ? 0 : 1;
        });
    }

    CTempFolder m_scratch;
    CNginxServer m_nginx;
    CServerProcess m_script;
    int m_scriptPort = 0;
    std::string m_accessLog;
    std::string m_cookie;
    // What every client of these tests works with, so no test touches the
    // program's own settings, password store or the logins its run keeps
    // (nobody answers m_unanswered's prompts).
    CTransferServices Services()
    {
        return {.m_settings = &m_settings, .m_passwords = &m_passwords, .m_prompts = &m_unanswered};
    }

    CPropertySet m_settings;
    CPasswordStore m_passwords;
    CPromptRequestQueue m_queue{60s, 60s};
    CPromptRequestQueue m_unanswered;
};

TEST_F(HttpClientInteropTest, HeadThenGetOnOneConnection)
{
    ASSERT_TRUE(StartNginx());
    struct stat info = {};
    ASSERT_EQ(stat((m_nginx.DocumentRoot() + "/page.txt").c_str(), &info), 0);
    char etag[64];
    std::snprintf(etag, sizeof etag, "\"%lx-%lx\"", long(info.st_mtime), long(info.st_size));
    char modified[32];
    struct tm local = {};
    localtime_r(&info.st_mtime, &local);
    std::strftime(modified, sizeof modified, "%m/%d/%Y %H:%M:%S", &local);

    for (bool https : {false, true})
    {
        SCOPED_TRACE(https ? "https" : "http");
        CHttpClient client(https ? 2 : 1);
        client.SetServices(Services());
        CLinkItem item = Item(NginxUrl(https, "/page.txt"));
        ASSERT_EQ(client.GetRemoteFileInfo(item, nullptr), kResultOk);
        EXPECT_EQ(item.GetStringValue(LI_STATUS_LINE), "HTTP/1.1 200 OK");
        int64_t size = -1;
        item.GetInt64(LI_SIZE, size);
        EXPECT_EQ(size, int64_t(Sample().size()));
        EXPECT_EQ(item.GetStringValue(LI_ETAG), etag);
        EXPECT_EQ(item.GetStringValue(LI_TIME), modified);
        EXPECT_EQ(item.GetStringValue(LI_CONTENT_TYPE), "text/plain");

        std::string body;
        ASSERT_EQ(Get(client, item, body), kResultOk);
        EXPECT_EQ(body, Sample());
        ASSERT_EQ(Get(client, item, body), kResultOk);
        EXPECT_EQ(body, Sample());
    }
    // Each client sent its three requests over one connection.
    const std::vector<AccessLine> lines = WaitForAccessLines(m_accessLog, 6);
    ASSERT_EQ(lines.size(), 6u);
    for (size_t first : {size_t(0), size_t(3)})
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(lines[first + i].connection, lines[first].connection);
            EXPECT_EQ(lines[first + i].request, int(i + 1));
        }
    EXPECT_NE(lines[0].connection, lines[3].connection);
    EXPECT_EQ(lines[0].requestLine, "HEAD /page.txt HTTP/1.1");
}

// The job's byte counter sits on the client; every byte of the exchange
// must reach it, over TLS as in the clear.
TEST_F(HttpClientInteropTest, TrafficReachesTheClientsObserver)
{
    ASSERT_TRUE(StartNginx());
    for (bool https : {false, true})
    {
        SCOPED_TRACE(https ? "https" : "http");
        CHttpClient client(https ? 2 : 1);
        client.SetServices(Services());
        CLinkItem counted;
        CTransferCounter counter(counted);
        client.SetTrafficObserver(&counter);
        CLinkItem item = Item(NginxUrl(https, "/page.txt"));
        std::string body;
        ASSERT_EQ(Get(client, item, body), kResultOk);
        client.SetTrafficObserver(nullptr);
        ASSERT_FALSE(body.empty());
        int64_t received = 0;
        int64_t sent = 0;
        counted.GetInt64(LI_BYTES_RECEIVED, received);
        counted.GetInt64(LI_BYTES_SENT, sent);
        // The status line and header come on top of the body.
        EXPECT_GT(received, int64_t(body.size()));
        EXPECT_GT(sent, int64_t(std::string("GET /page.txt HTTP/1.1\r\n").size()));
    }
}

TEST_F(HttpClientInteropTest, ResumesAPartialFile)
{
    ASSERT_TRUE(StartNginx());
    for (bool https : {false, true})
    {
        SCOPED_TRACE(https ? "https" : "http");
        const std::string path = m_scratch / (https ? "s.txt" : "p.txt");
        WriteWhole(path, Sample().substr(0, 12345));
        CHttpClient client(https ? 2 : 1);
        client.SetServices(Services());
        CLinkItem item = Item(NginxUrl(https, "/page.txt"));
        item.SetString(LI_LOCAL_FILE, path.c_str());
        ASSERT_EQ(client.DownloadToFile(item, nullptr, nullptr), kResultOk);
        EXPECT_EQ(ReadWhole(path), Sample());
    }
    const std::vector<AccessLine> lines = WaitForAccessLines(m_accessLog, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].status, 206);
    EXPECT_EQ(lines[1].status, 206);
}

TEST_F(HttpClientInteropTest, GzipChunkedBodyIsInflated)
{
    ASSERT_TRUE(StartNginx());
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem item = Item(NginxUrl(false, "/gz/big.txt"));
    const std::string path = m_scratch / "big.txt";
    item.SetString(LI_LOCAL_FILE, path.c_str());
    CCapturedLog log;
    ASSERT_EQ(client.DownloadToFile(item, log.Get(), nullptr), kResultOk) << log.Text();
    EXPECT_TRUE(log.Contains("Transfer-Encoding: chunked")) << log.Text();
    EXPECT_TRUE(log.Contains("Content-Encoding: gzip")) << log.Text();
    EXPECT_EQ(ReadWhole(path), Sample());
}

TEST_F(HttpClientInteropTest, RedirectsOnTheSameSite)
{
    ASSERT_TRUE(StartNginx());
    CHttpClient client(1);
    client.SetServices(Services());
    // Two relative steps: the second is relative to the first's target.
    CLinkItem chain = Item(NginxUrl(false, "/a/start"));
    std::string body;
    ASSERT_EQ(Get(client, chain, body), kResultOk);
    EXPECT_EQ(body, "the end\n");
    EXPECT_EQ(chain.GetStringValue(LI_REDIRECT_PATH), "/b/final.txt");

    CLinkItem absolute = Item(NginxUrl(false, "/abs"));
    ASSERT_EQ(Get(client, absolute, body), kResultOk);
    EXPECT_EQ(body, "the end\n");

    const std::vector<AccessLine> lines = WaitForAccessLines(m_accessLog, 5);
    ASSERT_EQ(lines.size(), 5u);
    for (const AccessLine& line : lines)
        EXPECT_EQ(line.connection, lines[0].connection) << line.requestLine;
    EXPECT_EQ(lines[2].requestLine, "GET /b/final.txt HTTP/1.1");
}

// A caller that makes each redirect target a request of its own (the link
// checker) gets a redirect on the site back as one to another site: the
// target with the request's login, the body read past and the connection
// kept, so the target's own request follows on it.
TEST_F(HttpClientInteropTest, RedirectOnTheSiteIsHandedBackToACallerThatAsks)
{
    ASSERT_TRUE(StartNginx());
    CHttpClient client(1);
    client.SetServices(Services());
    const std::string site = "http://alice:secret@127.0.0.1:" + std::to_string(m_nginx.HttpPort());
    CLinkItem item = Item(site + "/a/start");
    item.SetFlag(LI_FLAG_REDIRECTS_TO_CALLER);
    std::string body;
    EXPECT_EQ(Get(client, item, body), kResultRedirectOutside);
    EXPECT_EQ(item.GetStringValue(LI_REDIRECT_URL), site + "/b/step");
    EXPECT_EQ(item.GetStringValue(LI_REDIRECT_PATH), "");

    CLinkItem target = Item(item.GetStringValue(LI_REDIRECT_URL));
    target.SetFlag(LI_FLAG_REDIRECTS_TO_CALLER);
    EXPECT_EQ(Get(client, target, body), kResultRedirectOutside);
    EXPECT_EQ(target.GetStringValue(LI_REDIRECT_URL), site + "/b/final.txt");
    CLinkItem last = Item(target.GetStringValue(LI_REDIRECT_URL));
    ASSERT_EQ(Get(client, last, body), kResultOk);
    EXPECT_EQ(body, "the end\n");

    const std::vector<AccessLine> lines = WaitForAccessLines(m_accessLog, 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].requestLine, "GET /a/start HTTP/1.1");
    EXPECT_EQ(lines[1].requestLine, "GET /b/step HTTP/1.1");
    EXPECT_EQ(lines[2].requestLine, "GET /b/final.txt HTTP/1.1");
    for (const AccessLine& line : lines)
        EXPECT_EQ(line.connection, lines[0].connection) << line.requestLine;
}

TEST_F(HttpClientInteropTest, RedirectToHttpsIsHandedToTheCaller)
{
    ASSERT_TRUE(StartNginx());
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem item = Item(NginxUrl(false, "/to-https"));
    std::string body;
    EXPECT_EQ(Get(client, item, body), kResultRedirectOutside);
    EXPECT_EQ(item.GetStringValue(LI_REDIRECT_URL),
              "https://127.0.0.1:" + std::to_string(m_nginx.HttpPort()) + "/b/final.txt");
    EXPECT_EQ(WaitForAccessLines(m_accessLog, 1).size(), 1u);
}

TEST_F(HttpClientInteropTest, RedirectLoopEndsAfterNine)
{
    ASSERT_TRUE(StartNginx());
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem item = Item(NginxUrl(false, "/loop"));
    std::string body;
    EXPECT_EQ(Get(client, item, body), kResultTooManyRedirects);
    const std::vector<AccessLine> lines = WaitForAccessLines(m_accessLog, 10);
    EXPECT_EQ(lines.size(), 10u);
    for (const AccessLine& line : lines)
        EXPECT_EQ(line.requestLine, "GET /loop HTTP/1.1");
}

// With the log details on, each step of the exchange is logged as it is
// taken: a logon (401, then the credentials) and a redirect on the site.
TEST_F(HttpClientInteropTest, ExchangeStepsAreLoggedWithTheDetails)
{
    ASSERT_TRUE(StartNginx());
    ASSERT_TRUE(m_nginx.WriteDocument("private/dir/index.html", "inside\n"));
    m_settings.SetInt(SETTING_LOGS_LOG_DETAILS, 1);
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem item = Item("http://alice:secret@127.0.0.1:" + std::to_string(m_nginx.HttpPort()) + "/private/dir");
    CCapturedLog log;
    std::string body;
    ASSERT_EQ(Get(client, item, body, log.Get()), kResultOk) << log.Text();
    const std::string text = log.Text();
    std::vector<std::string> steps;
    const std::string marker = "HTTP exchange: ";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
        steps.push_back(text.substr(at + marker.size(), text.find('.', at) - at - marker.size()));
    const std::vector<std::string> expected = {"connect", "send",    "read answer",  "authenticate",
                                               "connect", "send",    "read answer",  "redirect",
                                               "connect", "send",    "read answer",  "done"};
    EXPECT_EQ(steps, expected) << text;
}

// The folder asked for without its '/' is redirected after the logon, so
// the password travels (and must stay hidden in the log) on two requests.
TEST_F(HttpClientInteropTest, BasicWithSavedPassword)
{
    ASSERT_TRUE(StartNginx());
    ASSERT_TRUE(m_nginx.WriteDocument("private/dir/index.html", "inside\n"));
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem item = Item("http://alice@127.0.0.1:" + std::to_string(m_nginx.HttpPort()) + "/private/dir");
    m_passwords.Set(item.GetSiteUrlWithLogin(), "secret");
    CCapturedLog log;
    std::string body;
    ASSERT_EQ(Get(client, item, body, log.Get()), kResultOk) << log.Text();
    m_passwords.Remove(item.GetSiteUrlWithLogin());
    EXPECT_EQ(body, "inside\n");
    EXPECT_EQ(client.GetUserName(), "alice");
    EXPECT_EQ(client.GetPassword(), "secret");
    // The password never shows in the log.
    EXPECT_EQ(log.Count("Authorization: *****"), 2) << log.Text();
    EXPECT_FALSE(log.Contains("YWxpY2U6c2VjcmV0")) << log.Text();
    const std::vector<AccessLine> lines = WaitForAccessLines(m_accessLog, 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].status, 401);
    EXPECT_EQ(lines[1].status, 301);
    EXPECT_EQ(lines[1].user, "alice");
    EXPECT_EQ(lines[2].requestLine, "GET /private/dir/ HTTP/1.1");
    EXPECT_EQ(lines[2].user, "alice");
}

TEST_F(HttpClientInteropTest, BasicAsksTheUser)
{
    ASSERT_TRUE(StartNginx());
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem item = Item(NginxUrl(false, "/private/secret.txt"));
    std::string body;
    std::string prompt;
    EXPECT_EQ(WithPromptAnswer(
                  client, [&] { return Get(client, item, body); }, "alice", "secret", &prompt),
              kResultOk);
    // The title names the site and the realm the server gave.
    EXPECT_EQ(prompt, "http://127.0.0.1:" + std::to_string(m_nginx.HttpPort()) + ", realm \"Private\"");
    EXPECT_EQ(body, "for alice\n");
    EXPECT_EQ(item.GetUrlParts().m_user, "alice");

    // The login typed at the prompt serves the site's other pages for the
    // rest of the run, on another connection, without asking: nobody would
    // answer now.
    ASSERT_TRUE(m_nginx.WriteDocument("private/other.txt", "also for alice\n"));
    m_queue.SetRunning(false);
    CHttpClient other(1);
    AskThroughQueue(other);
    CLinkItem page = Item(NginxUrl(false, "/private/other.txt"));
    CCapturedLog log;
    ASSERT_EQ(Get(other, page, body, log.Get()), kResultOk) << log.Text();
    EXPECT_EQ(body, "also for alice\n");
    EXPECT_FALSE(log.Contains("Need user/pass")) << log.Text();

    // A password in an address that the site refuses gives way to the one
    // typed earlier in the run, still without asking.
    CLinkItem wrong =
        Item("http://alice:wrong@127.0.0.1:" + std::to_string(m_nginx.HttpPort()) + "/private/secret.txt");
    CHttpClient third(1);
    AskThroughQueue(third);
    ASSERT_EQ(Get(third, wrong, body, log.Get()), kResultOk) << log.Text();
    EXPECT_EQ(body, "for alice\n");
    EXPECT_FALSE(log.Contains("Need user/pass")) << log.Text();
}

// A login the user keeps in Passwords for a site ("http://alice@host:port")
// serves an address that names no user, and is sent only after the server
// asks for it.
TEST_F(HttpClientInteropTest, KeptLoginServesAddressesWithoutAUser)
{
    ASSERT_TRUE(StartNginx());
    const std::string port = std::to_string(m_nginx.HttpPort());
    ASSERT_TRUE(m_passwords.Set("http://alice@127.0.0.1:" + port, "secret"));
    m_queue.SetRunning(false); // nobody to ask
    CHttpClient client(1);
    AskThroughQueue(client);
    CLinkItem item = Item(NginxUrl(false, "/private/secret.txt"));
    CCapturedLog log;
    std::string body;
    ASSERT_EQ(Get(client, item, body, log.Get()), kResultOk) << log.Text();
    EXPECT_EQ(body, "for alice\n");
    EXPECT_FALSE(log.Contains("Need user/pass")) << log.Text();
    const std::vector<AccessLine> lines = WaitForAccessLines(m_accessLog, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].status, 401);
    EXPECT_EQ(lines[0].user, "-");
    EXPECT_EQ(lines[1].status, 200);
    EXPECT_EQ(lines[1].user, "alice");
}

// Once the server accepted a Basic login, later requests at or below the
// folder it challenged (RFC 7617's protection space) send it at once, on any
// connection of the run; nothing goes before the first challenge, outside
// that folder, or to another scheme or port of the host.
TEST_F(HttpClientInteropTest, AnAcceptedBasicLoginGoesAtOnceWithinItsFolder)
{
    ASSERT_TRUE(StartNginx());
    ASSERT_TRUE(m_nginx.WriteDocument("private/other.txt", "also for alice\n"));
    ASSERT_TRUE(m_nginx.WriteDocument("private/deeper/more.txt", "more for alice\n"));
    const std::string port = std::to_string(m_nginx.HttpPort());
    const std::string login = "http://alice:secret@127.0.0.1:" + port;
    const struct
    {
        std::string url;
        bool https;
        const char* body;
    } requests[] = {
        {login + "/private/secret.txt", false, "for alice\n"},
        {NginxUrl(false, "/private/other.txt"), false, "also for alice\n"},
        {NginxUrl(false, "/private/deeper/more.txt"), false, "more for alice\n"},
        {NginxUrl(false, "/page.txt"), false, nullptr},
        {"https://alice:secret@127.0.0.1:" + std::to_string(m_nginx.HttpsPort()) + "/private/other.txt", true,
         "also for alice\n"},
    };
    for (const auto& r : requests)
    {
        SCOPED_TRACE(r.url);
        // A client each: the login is the run's, not one connection's.
        CHttpClient client(r.https ? 2 : 1);
        client.SetServices(Services());
        CLinkItem item = Item(r.url);
        CCapturedLog log;
        std::string body;
        ASSERT_EQ(Get(client, item, body, log.Get()), kResultOk) << log.Text();
        EXPECT_EQ(body, r.body ? r.body : Sample());
    }
    const std::vector<AccessLine> lines = WaitForAccessLines(m_accessLog, 7);
    ASSERT_EQ(lines.size(), 7u);
    const struct
    {
        const char* requestLine;
        int status;
        const char* user;
    } seen[] = {
        // Nothing before the first challenge.
        {"GET /private/secret.txt HTTP/1.1", 401, "-"},
        {"GET /private/secret.txt HTTP/1.1", 200, "alice"},
        // The same folder and one below it: at once.
        {"GET /private/other.txt HTTP/1.1", 200, "alice"},
        {"GET /private/deeper/more.txt HTTP/1.1", 200, "alice"},
        // Outside the folder: no login.
        {"GET /page.txt HTTP/1.1", 200, "-"},
        // Another scheme and port: asked for first.
        {"GET /private/other.txt HTTP/1.1", 401, "-"},
        {"GET /private/other.txt HTTP/1.1", 200, "alice"},
    };
    for (size_t i = 0; i < lines.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].requestLine, seen[i].requestLine);
        EXPECT_EQ(lines[i].status, seen[i].status);
        EXPECT_EQ(lines[i].user, seen[i].user);
    }
}

// A login prompt dismissed after a server's 401 or a proxy's 407 ends that
// request with the refusal, as if no login were known, never with "stopped"
// (which stops the whole task).
TEST_F(HttpClientInteropTest, DismissedLoginPromptLeavesTheRefusal)
{
    ASSERT_TRUE(StartNginx());
    {
        SCOPED_TRACE("server");
        CHttpClient client(1);
        CLinkItem item = Item(NginxUrl(false, "/private/secret.txt"));
        CCapturedLog log;
        std::string body;
        EXPECT_EQ(WithPromptAnswer(
                      client, [&] { return Get(client, item, body, log.Get()); }, nullptr, nullptr),
                  kResultRemoteAccessDenied);
        EXPECT_TRUE(log.Contains("401 access denied.")) << log.Text();
    }
    CSquidServer proxy;
    ASSERT_TRUE(proxy.Start());
    for (bool https : {false, true})
    {
        SCOPED_TRACE(https ? "proxy, tunnel" : "proxy, plain");
        CHttpClient client(https ? 2 : 1);
        client.SetProxyKey(std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(proxy.Port()));
        CLinkItem item = Item(NginxUrl(https, "/page.txt"));
        CCapturedLog log;
        std::string body;
        EXPECT_EQ(WithPromptAnswer(
                      client, [&] { return Get(client, item, body, log.Get()); }, nullptr, nullptr),
                  https ? kResultRemoteAccessDenied : kResultHttp4xx);
        EXPECT_EQ(log.Contains("Server returned error: 407."), !https) << log.Text();
    }
}

TEST_F(HttpClientInteropTest, DollarUserPromptsBeforeSending)
{
    ASSERT_TRUE(StartNginx());
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem item = Item("http://$@127.0.0.1:" + std::to_string(m_nginx.HttpPort()) + "/private/secret.txt");
    std::string body;
    EXPECT_EQ(WithPromptAnswer(
                  client, [&] { return Get(client, item, body); }, nullptr, nullptr),
              kResultStopped);
    // Nothing reached the server before the page asked for afterwards.
    CHttpClient after(1);
    after.SetServices(Services());
    CLinkItem page = Item(NginxUrl(false, "/page.txt"));
    ASSERT_EQ(Get(after, page, body), kResultOk);
    const std::vector<AccessLine> lines = WaitForAccessLines(m_accessLog, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].requestLine, "GET /page.txt HTTP/1.1");
}

TEST_F(HttpClientInteropTest, CookieComesBack)
{
    ASSERT_TRUE(StartNginx());
    CHttpClient client(1);
    client.SetServices(Services());
    for (const char* path : {"/cookie/one.txt", "/cookie/two.txt"})
    {
        CLinkItem item = Item(NginxUrl(false, path));
        item.SetFlag(LI_REQUEST_OPTIONS, LI_OPTION_SEND_COOKIES, true);
        std::string body;
        ASSERT_EQ(Get(client, item, body), kResultOk);
    }
    const std::vector<AccessLine> lines = WaitForAccessLines(m_accessLog, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].cookie.find(m_cookie), std::string::npos);
    EXPECT_NE(lines[1].cookie.find(m_cookie), std::string::npos) << lines[1].cookie;
}

// Over TLS 1.3 the server's session tickets wait on the socket after the
// handshake; they are no early answer to a POST, so the body is sent, and
// the connection is reused afterwards.
TEST_F(HttpClientInteropTest, HttpsPostOverTls13)
{
    ASSERT_TRUE(StartScripted());
    ASSERT_TRUE(StartNginx("location = /echo { proxy_pass http://127.0.0.1:" + std::to_string(m_scriptPort) +
                               "/echo; }\n",
                           "TLSv1.3"));
    CHttpClient client(2);
    client.SetServices(Services());
    for (const char* text : {"first body", "second body"})
    {
        CLinkItem item = Item(NginxUrl(true, "/echo"));
        const std::string given = std::string("data:") + text;
        item.SetBlob(LI_POST_DATA, reinterpret_cast<const uint8_t*>(given.data()), int(given.size()));
        CCapturedLog log;
        std::string body;
        const auto start = Clock::now();
        ASSERT_EQ(Get(client, item, body, log.Get()), kResultOk) << log.Text();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(kTimeoutSeconds));
        EXPECT_EQ(body, text);
        EXPECT_EQ(client.GetConnection().GetSsl()->GetProtocolName(), "TLSv1.3");
    }
    const std::vector<AccessLine> lines = WaitForAccessLines(m_accessLog, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].connection, lines[1].connection);
    EXPECT_EQ(lines[1].request, 2);
}

// A server certificate that fails its check: the HTTPS request waits in the
// prompt queue, as a login does, and goes on only when the user accepts.
TEST_F(HttpClientInteropTest, UntrustedCertificateIsPutToTheUserThroughThePromptQueue)
{
    COpenSslServer server;
    ASSERT_TRUE(server.Start(Certificates().SelfSignedCertificate(), Certificates().SelfSignedKey()));
    const std::string url = StatusPageUrl(server);
    std::string body;

    // Denied (or dismissed): 52 and its text, nothing fetched.
    for (bool dismissed : {false, true})
    {
        SCOPED_TRACE(dismissed);
        CHttpClient client(2);
        CLinkItem item = Item(url);
        CCapturedLog log;
        SslCertQuestion asked;
        EXPECT_EQ(WithQueueAnswer(client, [&] { return Get(client, item, body, log.Get()); },
                                  [&](CPromptRequest& request) {
                                      ASSERT_EQ(request.m_kind, kPromptServerCertificate);
                                      asked = request.m_certificate;
                                      request.m_cancelled = dismissed ? 1 : 0;
                                      request.m_certificateAnswer = SslCertAnswer::Refuse;
                                  }),
                  kResultCertDenied)
            << log.Text();
        EXPECT_EQ(TransferErrorText(kResultCertDenied), "Server certificate denied by user.");
        EXPECT_EQ(asked.m_host, "localhost");
        EXPECT_EQ(asked.m_port, server.Port());
        EXPECT_EQ(asked.m_errorText, "self-signed certificate");
        EXPECT_EQ(body, "");
    }

    // Accepted once: the page comes, and this run does not ask again.
    CHttpClient client(2);
    CLinkItem item = Item(url);
    EXPECT_EQ(WithQueueAnswer(client, [&] { return Get(client, item, body); },
                              [](CPromptRequest& request) {
                                  request.m_certificateAnswer = SslCertAnswer::AcceptOnce;
                              }),
              kResultOk);
    EXPECT_NE(body.find("Protocol  : "), std::string::npos) << body;
    CHttpClient again(2);
    again.SetServices(Services());
    CLinkItem second = Item(url);
    EXPECT_EQ(Get(again, second, body), kResultOk);
}

// Stopping the job while the user is asked ends it at once as a stop.
TEST_F(HttpClientInteropTest, StopWhileTheCertificateQuestionWaitsIsAStop)
{
    COpenSslServer server;
    ASSERT_TRUE(server.Start(Certificates().SelfSignedCertificate(), Certificates().SelfSignedKey()));
    CHttpClient client(2);
    AskThroughQueue(client);
    CLinkItem item = Item(StatusPageUrl(server));
    std::string body;
    auto running = std::async(std::launch::async, [&] { return Get(client, item, body); });
    CPromptRequest request;
    ASSERT_TRUE(WaitUntilAsked(running, request));
    ASSERT_EQ(request.m_kind, kPromptServerCertificate);
    client.Abort();
    ASSERT_EQ(running.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(running.get(), kResultStopped);
    EXPECT_EQ(m_queue.GetPending(request), 0);
}

// No window to ask (unattended runs, tests): refused at once with 52.
TEST_F(HttpClientInteropTest, UntrustedCertificateWithNobodyToAskIsDenied)
{
    COpenSslServer server;
    ASSERT_TRUE(server.Start(Certificates().ExpiredCertificate(), Certificates().ExpiredKey()));
    m_queue.SetRunning(false);
    CHttpClient client(2);
    AskThroughQueue(client);
    CLinkItem item = Item(StatusPageUrl(server));
    std::string body;
    CCapturedLog log;
    const auto start = Clock::now();
    EXPECT_EQ(Get(client, item, body, log.Get()), kResultCertDenied) << log.Text();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(kTimeoutSeconds));
    EXPECT_NE(log.Text().find("Server certificate denied by user."), std::string::npos) << log.Text();
    EXPECT_EQ(body, "");
}

struct PostCase
{
    std::string given;
    std::string echoed;
};

TEST_F(HttpClientInteropTest, PostBodies)
{
    ASSERT_TRUE(StartScripted());
    std::string binary;
    for (int i = 0; i < 100000; ++i)
        binary += char(i * 7 % 256);
    const std::string file = m_scratch / "body.bin";
    WriteWhole(file, binary);
    const PostCase cases[] = {
        {"data:?a=1&b=2", "a=1&b=2"},
        {"data:", ""},
        {"name=value", "name=value"},
        {"file:" + file, binary},
    };
    CHttpClient client(1);
    client.SetServices(Services());
    for (const char* path : {"/echo", "/continue-echo"})
        for (const PostCase& c : cases)
        {
            SCOPED_TRACE(std::string(path) + " " + c.given.substr(0, 40));
            CLinkItem item = Item(ScriptUrl(path));
            item.SetBlob(LI_POST_DATA, reinterpret_cast<const uint8_t*>(c.given.data()), int(c.given.size()));
            std::string body;
            CCapturedLog log;
            ASSERT_EQ(Get(client, item, body, log.Get()), kResultOk) << log.Text();
            EXPECT_TRUE(body == c.echoed) << body.size() << " bytes echoed";
        }
}

// A server that refuses a POST before its body may still read the announced
// body from the connection; the next request must not go there.
TEST_F(HttpClientInteropTest, EarlyAnswerToPostClosesTheConnection)
{
    ASSERT_TRUE(StartScripted());
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem post = Item(ScriptUrl("/refuse"));
    const std::string given = "data:" + std::string(5000, 'p');
    post.SetBlob(LI_POST_DATA, reinterpret_cast<const uint8_t*>(given.data()), int(given.size()));
    CCapturedLog log;
    std::string body;
    EXPECT_EQ(Get(client, post, body, log.Get()), kResultHttp4xx);
    EXPECT_FALSE(log.Contains("Sending data")) << log.Text();

    CLinkItem get = Item(ScriptUrl("/plain"));
    CCapturedLog next;
    ASSERT_EQ(Get(client, get, body, next.Get()), kResultOk) << next.Text();
    EXPECT_EQ(body, "hello");
    const std::vector<int> refused = ConnectionNumbers(log.Text());
    const std::vector<int> after = ConnectionNumbers(next.Text());
    ASSERT_EQ(refused.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(refused[0], after[0]);
}

TEST_F(HttpClientInteropTest, CodedBodies)
{
    ASSERT_TRUE(StartScripted());
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem deflated = Item(ScriptUrl("/deflate"));
    const std::string path = m_scratch / "deflated.txt";
    deflated.SetString(LI_LOCAL_FILE, path.c_str());
    ASSERT_EQ(client.DownloadToFile(deflated, nullptr, nullptr), kResultOk);
    EXPECT_EQ(ReadWhole(path), Sample());

    CLinkItem truncated = Item(ScriptUrl("/gzip-truncated"));
    const std::string broken = m_scratch / "truncated.txt";
    truncated.SetString(LI_LOCAL_FILE, broken.c_str());
    const int result = client.DownloadToFile(truncated, nullptr, nullptr);
    EXPECT_NE(result, kResultOk);
    EXPECT_NE(ReadWhole(broken), Sample());
}

TEST_F(HttpClientInteropTest, EndlessChunkedStreamStopsOnAbort)
{
    ASSERT_TRUE(StartScripted());
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem item = Item(ScriptUrl("/endless-chunked"));
    CAbortingSink sink(client, 8 * 1024 * 1024);
    const auto start = Clock::now();
    EXPECT_EQ(client.Download(item, sink, 0, -1, nullptr, nullptr), kResultStopped);
    EXPECT_LT(Clock::now() - start, kBound);
    EXPECT_GE(sink.m_written, 8 * 1024 * 1024);
}

TEST_F(HttpClientInteropTest, OversizedHeaderIsRefused)
{
    ASSERT_TRUE(StartScripted());
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem item = Item(ScriptUrl("/header-flood"));
    std::string body;
    const auto start = Clock::now();
    EXPECT_EQ(Get(client, item, body), kResultProtocolError);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(kTimeoutSeconds));
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(HttpClientInteropTest, ResumeAnsweredWholeIsRefused)
{
    ASSERT_TRUE(StartScripted());
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem item = Item(ScriptUrl("/plain"));
    std::string body;
    EXPECT_EQ(Get(client, item, body, nullptr, 3), kResultBadResumeOffset);
}

TEST_F(HttpClientInteropTest, NtlmProofChecksOut)
{
    ASSERT_TRUE(StartScripted());
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem item = Item("http://User:Password@127.0.0.1:" + std::to_string(m_scriptPort) + "/ntlm");
    CCapturedLog log;
    std::string body;
    ASSERT_EQ(Get(client, item, body, log.Get()), kResultOk) << log.Text();
    // The user name reaches the server as typed: the NTLMv2 hash folds the
    // user itself, but the messages (and the domain in the hash) keep case.
    EXPECT_EQ(body, "welcome \\User");
    // The handshake ran on one connection, as NTLM needs.
    const std::vector<int> connections = ConnectionNumbers(log.Text());
    ASSERT_EQ(connections.size(), 3u) << log.Text();
    EXPECT_EQ(connections[1], connections[0]);
    EXPECT_EQ(connections[2], connections[0]);
    // The NTLM messages (the user name and the proof an attacker could try
    // passwords against, and the server's challenge it was made from) stay
    // out of the log, as a Basic password does.
    EXPECT_EQ(log.Count("Authorization: *****"), 2) << log.Text();
    EXPECT_FALSE(log.Contains("Authorization: NTLM")) << log.Text();
    EXPECT_EQ(log.Count("WWW-Authenticate: NTLM *****"), 1) << log.Text();
    EXPECT_EQ(log.Count("WWW-Authenticate: NTLM "), 1) << log.Text();

    CHttpClient other(1);
    other.SetServices(Services());
    CLinkItem wrong = Item("http://User:Wrong@127.0.0.1:" + std::to_string(m_scriptPort) + "/ntlm");
    // A refused proof asks the user; dismissing the prompt leaves the 401.
    EXPECT_EQ(WithPromptAnswer(
                  other, [&] { return Get(other, wrong, body); }, nullptr, nullptr),
              kResultRemoteAccessDenied);
}

// Negotiate with Kerberos against Apache: the user's ticket from kinit, or a
// ticket got with the address's password (which never lands in the user's
// ticket cache). Either way the server learns the realm's user, and the
// token stays out of the log.
TEST_F(HttpClientInteropTest, NegotiateLogsInWithKerberos)
{
    CKerberosRealm realm;
    ASSERT_TRUE(realm.Start());
    CApacheGssServer apache;
    ASSERT_TRUE(apache.Start(realm.ServiceKeytab())) << apache.ErrorLog();
    const std::string page = "localhost:" + std::to_string(apache.Port()) + "/index.html";
    const std::string principal = std::string(CKerberosRealm::User()) + "@" + CKerberosRealm::Realm();
    const std::string cache = std::getenv("KRB5CCNAME");
    for (const bool ticket : {true, false})
    {
        SCOPED_TRACE(ticket ? "ticket" : "password");
        if (ticket)
            ASSERT_TRUE(realm.GetTicket());
        else
            realm.DropTicket();
        const std::string login =
            ticket ? std::string()
                   : std::string(CKerberosRealm::User()) + ":" + CKerberosRealm::Password() + "@";
        CHttpClient client(1);
        client.SetServices(Services());
        CLinkItem item = Item("http://" + login + page);
        CCapturedLog log;
        std::string body;
        ASSERT_EQ(Get(client, item, body, log.Get()), kResultOk) << log.Text() << apache.ErrorLog();
        EXPECT_EQ(body, CApacheGssServer::Page());
        EXPECT_EQ(log.Count("Authorization: *****"), 1) << log.Text();
        EXPECT_FALSE(log.Contains("Authorization: Negotiate")) << log.Text();
        EXPECT_FALSE(log.Contains(CKerberosRealm::Password())) << log.Text();
        EXPECT_FALSE(log.Contains("Kerberos cannot be used")) << log.Text();
        const auto deadline = Clock::now() + kBound;
        while (apache.AccessLog().find("200 " + principal) == std::string::npos && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_NE(apache.AccessLog().find("200 " + principal), std::string::npos) << apache.AccessLog();
        if (!ticket)
        {
            struct stat info;
            EXPECT_NE(::stat(cache.substr(5).c_str(), &info), 0) << "the password's ticket stays private";
        }
    }
}

// Where Kerberos cannot serve, the log says why in words a user can act on;
// Apache offers Negotiate alone, so the client tries the login's NTLM inside
// it, is refused, and would ask the user (nobody answers here). Without a
// login it asks at once: NTLM with nobody to log on as could only be
// refused. A login the realm itself refused is not tried as NTLM either:
// nothing is sent with it. With Negotiate switched off nothing is sent at
// all.
TEST_F(HttpClientInteropTest, NegotiateSaysWhyKerberosCannotServe)
{
    CKerberosRealm realm;
    ASSERT_TRUE(realm.Start());
    CApacheGssServer apache;
    ASSERT_TRUE(apache.Start(realm.ServiceKeytab())) << apache.ErrorLog();
    const std::string port = std::to_string(apache.Port());
    const std::string user = CKerberosRealm::User();
    const struct
    {
        const char* name;
        bool ticket;
        std::string url;
        const char* why;
    } cases[] = {
        {"no ticket, no login", false, "http://localhost:" + port + "/", "no Kerberos ticket: run kinit"},
        {"wrong password", false, "http://" + user + ":wrong@localhost:" + port + "/",
         "the user name or password was refused"},
        {"unknown user", false,
         "http://nobody:" + std::string(CKerberosRealm::Password()) + "@localhost:" + port + "/",
         "the user name or password was refused"},
        // No service key for "HTTP/127.0.0.1" in the realm.
        {"unknown server", true, "http://127.0.0.1:" + port + "/",
         "the server's name is not known to the realm"},
        // The realm takes the login; only the server's name is unknown.
        {"unknown server, with a login", false,
         "http://" + user + ":" + CKerberosRealm::Password() + "@127.0.0.1:" + port + "/",
         "the server's name is not known to the realm"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.ticket)
            ASSERT_TRUE(realm.GetTicket());
        else
            realm.DropTicket();
        CHttpClient client(1);
        client.SetServices(Services());
        CLinkItem item = Item(c.url);
        CCapturedLog log;
        std::string body;
        EXPECT_EQ(Get(client, item, body, log.Get()), kResultRemoteAccessDenied) << log.Text();
        EXPECT_TRUE(log.Contains(std::string("Negotiate: Kerberos cannot be used for ") +
                                 (c.url.find("127.0.0.1") != std::string::npos ? "127.0.0.1" : "localhost") +
                                 ": " + c.why))
            << log.Text();
        const bool login = c.url.find('@') != std::string::npos;
        const bool refused = std::string(c.why) == "the user name or password was refused";
        EXPECT_EQ(log.Contains("Negotiate: the server refused the login."), login && !refused) << log.Text();
        EXPECT_EQ(log.Contains("Authorization:"), login && !refused) << log.Text();
    }

    ASSERT_TRUE(realm.GetTicket());
    m_settings.SetInt(SETTING_HTTP_ENABLE_NEGOTIATE_AUTHENTICATION, 0);
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem item = Item("http://localhost:" + port + "/");
    CCapturedLog log;
    std::string body;
    EXPECT_EQ(Get(client, item, body, log.Get()), kResultRemoteAccessDenied) << log.Text();
    EXPECT_FALSE(log.Contains("Authorization:")) << log.Text();
}

// A login typed at the prompt serves Negotiate as it serves Basic: the
// password gets the ticket.
TEST_F(HttpClientInteropTest, NegotiateTakesTheLoginTypedWhenAsked)
{
    CKerberosRealm realm;
    ASSERT_TRUE(realm.Start());
    CApacheGssServer apache;
    ASSERT_TRUE(apache.Start(realm.ServiceKeytab())) << apache.ErrorLog();
    CHttpClient client(1);
    CLinkItem item = Item("http://localhost:" + std::to_string(apache.Port()) + "/index.html");
    std::string body;
    EXPECT_EQ(WithPromptAnswer(
                  client, [&] { return Get(client, item, body); }, CKerberosRealm::User(),
                  CKerberosRealm::Password()),
              kResultOk);
    EXPECT_EQ(body, CApacheGssServer::Page());
}

// Without Kerberos, a server that offers NTLM beside Negotiate gets NTLM
// under its own name, and one that offers Negotiate alone gets NTLM inside
// it, as before Kerberos was there.
TEST_F(HttpClientInteropTest, NegotiateFallsBackToNtlm)
{
    ASSERT_TRUE(StartScripted());
    ScopedEnvironment environment;
    CTempFolder empty;
    environment.Set("KRB5CCNAME", "FILE:" + (empty / "no-ticket"));
    const struct
    {
        const char* path;
        const char* scheme;
    } cases[] = {
        {"/negotiate-or-ntlm", "NTLM"},
        {"/negotiate-ntlm-inside", "Negotiate"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        CHttpClient client(1);
        client.SetServices(Services());
        CLinkItem item = Item("http://User:Password@127.0.0.1:" + std::to_string(m_scriptPort) + c.path);
        CCapturedLog log;
        std::string body;
        ASSERT_EQ(Get(client, item, body, log.Get()), kResultOk) << log.Text();
        EXPECT_EQ(body, "welcome \\User");
        EXPECT_TRUE(log.Contains(std::string("X-Scheme: ") + c.scheme)) << log.Text();
        EXPECT_TRUE(log.Contains("Kerberos cannot be used")) << log.Text();
        // The handshake ran on one connection.
        const std::vector<int> connections = ConnectionNumbers(log.Text());
        ASSERT_EQ(connections.size(), 3u) << log.Text();
        EXPECT_EQ(connections[2], connections[0]);
    }
}

// The server's last Negotiate token must prove its identity: a forged
// proof, or none at all, fails the request and its page is not taken. A
// proxy's forged proof fails the tunnel it answered.
TEST_F(HttpClientInteropTest, NegotiateChecksTheServersProof)
{
    CKerberosRealm realm;
    ASSERT_TRUE(realm.Start());
    ASSERT_TRUE(realm.GetTicket());
    ASSERT_TRUE(StartScripted());
    const std::string failed = "Negotiate: the server could not prove that it is the server the ticket was for "
                               "(mutual authentication failed).";
    for (const char* path : {"/negotiate-bad-proof", "/negotiate-no-proof"})
    {
        SCOPED_TRACE(path);
        CHttpClient client(1);
        client.SetServices(Services());
        CLinkItem item = Item("http://localhost:" + std::to_string(m_scriptPort) + path);
        CCapturedLog log;
        std::string body;
        EXPECT_EQ(Get(client, item, body, log.Get()), kResultRemoteAccessDenied) << log.Text();
        EXPECT_EQ(body, "");
        EXPECT_TRUE(log.Contains(failed)) << log.Text();
    }

    CScriptedProxy proxy;
    ASSERT_TRUE(proxy.Start({"connect", "--negotiate-proof", "not a proof of anything"}));
    CHttpClient client(2);
    client.SetServices(Services());
    client.SetProxyKey("https://localhost:" + std::to_string(proxy.Port()));
    CLinkItem item = Item("https://127.0.0.1:" + std::to_string(m_scriptPort) + "/");
    CCapturedLog log;
    std::string body;
    EXPECT_NE(Get(client, item, body, log.Get()), kResultOk) << log.Text();
    EXPECT_TRUE(log.Contains("Proxy-Authorization: *****")) << log.Text();
    EXPECT_TRUE(log.Contains(failed)) << log.Text();
    EXPECT_FALSE(log.Contains("Sending request: \"HTTP GET\"")) << log.Text();
}

// squid with its Kerberos helper: the proxy's host names the service, for a
// plain request and for a CONNECT tunnel.
TEST_F(HttpClientInteropTest, NegotiateWithAProxy)
{
    CKerberosRealm realm;
    ASSERT_TRUE(realm.Start());
    ASSERT_TRUE(StartNginx());
    CSquidServer proxy;
    ASSERT_TRUE(proxy.StartNegotiate(realm.ServiceKeytab(), CKerberosRealm::Realm()));
    for (const bool ticket : {true, false})
        for (const bool https : {false, true})
        {
            SCOPED_TRACE(std::string(ticket ? "ticket" : "no ticket") + (https ? ", tunnel" : ", plain"));
            if (ticket)
                ASSERT_TRUE(realm.GetTicket());
            else
                realm.DropTicket();
            CHttpClient client(https ? 2 : 1);
            client.SetServices(Services());
            client.SetProxyKey(std::string(https ? "https" : "http") +
                               "://localhost:" + std::to_string(proxy.Port()));
            CLinkItem item = Item(NginxUrl(https, "/page.txt"));
            CCapturedLog log;
            std::string body;
            const int result = Get(client, item, body, log.Get());
            EXPECT_EQ(result == kResultOk, ticket) << result << log.Text() << proxy.Log();
            EXPECT_EQ(body == Sample(), ticket);
            // Without a ticket there is nothing to send: no login was given.
            EXPECT_EQ(log.Contains("Proxy-Authorization: *****"), ticket) << log.Text();
            EXPECT_EQ(log.Contains("Negotiate: Kerberos cannot be used for localhost: no Kerberos ticket"),
                      !ticket)
                << log.Text();
        }
}

// Right after a TLS 1.3 handshake the server's session tickets wait unread:
// the idle check must see a quiet connection, not a stray answer, and
// leave it usable for the next request.
TEST_F(HttpClientInteropTest, IdleCheckLooksThroughTls)
{
    ASSERT_TRUE(StartNginx(std::string(), "TLSv1.3"));
    CHttpClient client(2);
    client.SetServices(Services());
    CLinkItem item = Item(NginxUrl(true, "/page.txt"));
    ASSERT_EQ(client.Connect(item, nullptr), kResultOk);
    // The server sends its tickets once it has the client's last handshake
    // message, after Connect returned; the checks below mean something only
    // while the tickets wait on the socket, so they are waited for there,
    // below the TLS layer.
    {
        const std::shared_ptr<CSocket> socket = client.GetConnection().GetHandle()->GetSocket();
        ASSERT_TRUE(socket);
        pollfd waiting{socket->GetDescriptor(), POLLIN, 0};
        ASSERT_EQ(::poll(&waiting, 1, 10000), 1) << "no session ticket came";
    }
    std::string stray;
    const auto start = Clock::now();
    EXPECT_EQ(ProbeIdleConnection(client.GetConnection(), stray), IdleProbeResult::Quiet);
    EXPECT_TRUE(client.CheckIdleConnection());
    // A probe that took the tickets for an answer would wait a whole second
    // for more on this quiet connection; both probes together stay under
    // that however busy the machine, unless one of them waited.
    EXPECT_LT(Clock::now() - start, 1s);

    CCapturedLog log;
    std::string body;
    ASSERT_EQ(Get(client, item, body, log.Get()), kResultOk) << log.Text();
    EXPECT_EQ(body, Sample());
    EXPECT_FALSE(log.Contains("Connecting to")) << log.Text();
}

struct StatusCase
{
    const char* path;
    int headResult;
    int getResult;
    const char* logged;
};

// Final answers that are no success, with their bodies read away so the
// connection carries the next request, also after a HEAD's error was asked
// again with GET.
TEST_F(HttpClientInteropTest, StatusResults)
{
    ASSERT_TRUE(StartScripted());
    const StatusCase cases[] = {
        {"/no-content", kResultOk, kResultHttpError, "Server returned error: 204."},
        {"/missing", kResultRemoteNotFound, kResultRemoteNotFound, "404 not found."},
        {"/forbidden", kResultHttp4xx, kResultHttp4xx, "Server returned error: 403."},
        {"/broken", kResultHttp5xx, kResultHttp5xx, "Server returned error: 500."},
        {"/moved-nowhere", kResultHttpError, kResultHttpError, "Server returned error: 302."},
        {"/denied", kResultRemoteAccessDenied, kResultRemoteAccessDenied, "401 access denied."},
    };
    CHttpClient client(1);
    client.SetServices(Services());
    std::vector<int> connections;
    for (const StatusCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        CLinkItem item = Item(ScriptUrl(c.path));
        CCapturedLog head;
        EXPECT_EQ(client.GetRemoteFileInfo(item, head.Get()), c.headResult) << head.Text();
        EXPECT_TRUE(head.Contains(c.logged)) << head.Text();
        // An error to HEAD is asked again with GET (but 401, whose login
        // exchange is its own), on the same connection.
        const bool confirmed = c.headResult != kResultOk && c.headResult != kResultRemoteAccessDenied &&
                               c.headResult != kResultHttpError;
        EXPECT_EQ(head.Contains("asking with GET."), confirmed) << head.Text();
        CCapturedLog get;
        std::string body;
        EXPECT_EQ(Get(client, item, body, get.Get()), c.getResult) << get.Text();
        for (int number : ConnectionNumbers(head.Text() + get.Text()))
            connections.push_back(number);
    }
    ASSERT_FALSE(connections.empty());
    for (int number : connections)
        EXPECT_EQ(number, connections[0]);
}

// Through a plain HTTP proxy the request names the whole URL; the proxy
// fetches it. Through an https:// proxy entry the client tunnels (CONNECT)
// and speaks TLS with the site itself.
TEST_F(HttpClientInteropTest, ThroughTinyproxy)
{
    ASSERT_TRUE(StartNginx());
    CTinyproxyServer proxy;
    ASSERT_TRUE(proxy.Start({m_nginx.HttpsPort()}));

    CHttpClient plain(1);
    plain.SetServices(Services());
    plain.SetProxyKey("http://127.0.0.1:" + std::to_string(proxy.Port()));
    CLinkItem item = Item(NginxUrl(false, "/page.txt"));
    CCapturedLog log;
    std::string body;
    ASSERT_EQ(Get(plain, item, body, log.Get()), kResultOk) << log.Text() << proxy.Log();
    EXPECT_EQ(body, Sample());
    EXPECT_TRUE(log.Contains("GET " + NginxUrl(false, "/page.txt") + " HTTP/1.1")) << log.Text();

    CHttpClient tunnelled(2);
    tunnelled.SetServices(Services());
    tunnelled.SetProxyKey("https://127.0.0.1:" + std::to_string(proxy.Port()));
    CLinkItem secure = Item(NginxUrl(true, "/page.txt"));
    CCapturedLog tunnelLog;
    ASSERT_EQ(Get(tunnelled, secure, body, tunnelLog.Get()), kResultOk) << tunnelLog.Text() << proxy.Log();
    EXPECT_EQ(body, Sample());
    EXPECT_TRUE(tunnelLog.Contains("GET /page.txt HTTP/1.1")) << tunnelLog.Text();

    const std::vector<AccessLine> lines = WaitForAccessLines(m_accessLog, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].status, 200);
    EXPECT_EQ(lines[1].port, m_nginx.HttpsPort());
}
// A proxy that wants a login (squid with Basic, or NTLM) gets the user and
// password of the proxy URL, as the Proxy settings keep them, in answer to
// its 407: for a plain request and for a CONNECT tunnel. A wrong password
// ends with the proxy's refusal.
TEST_F(HttpClientInteropTest, ThroughSquidWithItsLogin)
{
    ASSERT_TRUE(StartNginx());
    CSquidServer basicProxy;
    ASSERT_TRUE(basicProxy.Start());
    CSquidServer ntlmProxy;
    ASSERT_TRUE(ntlmProxy.Start(true));
    const std::string login = std::string(CSquidServer::User()) + ":" + CSquidServer::Password() + "@";
    const std::string wrong = std::string(CSquidServer::User()) + ":wrong@";
    const struct
    {
        const char* name;
        const CSquidServer& proxy;
        bool https;
        std::string login;
        int result;
        // The proxy asks first (407): every time but once it has accepted
        // this Basic login in the run.
        bool challenged;
    } cases[] = {
        {"basic, plain", basicProxy, false, login, kResultOk, true},
        {"basic, tunnel", basicProxy, true, login, kResultOk, false},
        // Refused again: the user would be asked, and nobody answers here;
        // the proxy's 407 stands. The accepted login is not put in the
        // place of the one the proxy URL gives.
        {"basic, plain, wrong password", basicProxy, false, wrong, kResultHttp4xx, true},
        {"basic, tunnel, wrong password", basicProxy, true, wrong, kResultRemoteAccessDenied, true},
        {"ntlm, plain", ntlmProxy, false, login, kResultOk, true},
        {"ntlm, tunnel", ntlmProxy, true, login, kResultOk, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CHttpClient client(c.https ? 2 : 1);
        client.SetServices(Services());
        client.SetProxyKey(std::string(c.https ? "https://" : "http://") + c.login + "127.0.0.1:" +
                           std::to_string(c.proxy.Port()));
        CLinkItem item = Item(NginxUrl(c.https, "/page.txt"));
        CCapturedLog log;
        std::string body;
        ASSERT_EQ(Get(client, item, body, log.Get()), c.result) << log.Text() << c.proxy.Log();
        EXPECT_EQ(body == Sample(), c.result == kResultOk) << body;
        EXPECT_EQ(log.Contains("407 Proxy Authentication Required"), c.challenged) << log.Text();
        EXPECT_TRUE(log.Contains("Proxy-Authorization: ")) << log.Text();
        EXPECT_FALSE(log.Contains(CSquidServer::Password())) << "the login is masked in the log";
    }
}

// Once a proxy accepted a Basic login (a 407, then the request through),
// every later request through it in the run sends the login at once: plain
// requests and tunnels alike, whichever taught it.
TEST_F(HttpClientInteropTest, AProxyThatAcceptedALoginGetsItAtOnce)
{
    ASSERT_TRUE(StartNginx());
    for (bool tunnelFirst : {false, true})
    {
        SCOPED_TRACE(tunnelFirst ? "tunnel first" : "plain first");
        CSquidServer proxy;
        ASSERT_TRUE(proxy.Start());
        const std::string login = std::string(CSquidServer::User()) + ":" + CSquidServer::Password() +
                                  "@127.0.0.1:" + std::to_string(proxy.Port());
        for (int request = 0; request < 4; ++request)
        {
            SCOPED_TRACE(request);
            const bool https = (request < 2) == tunnelFirst;
            CHttpClient client(https ? 2 : 1);
            client.SetServices(Services());
            client.SetProxyKey(std::string(https ? "https://" : "http://") + login);
            CLinkItem item = Item(NginxUrl(https, request % 2 ? "/b/final.txt" : "/page.txt"));
            CCapturedLog log;
            std::string body;
            ASSERT_EQ(Get(client, item, body, log.Get()), kResultOk) << log.Text() << proxy.Log();
            EXPECT_EQ(log.Contains("407 Proxy Authentication Required"), request == 0) << log.Text();
            EXPECT_EQ(log.Count("Proxy-Authorization: *****"), 1) << log.Text();
        }
    }
}

// With no login kept for the proxy, the user is asked, as for a server, for
// a plain request and for a tunnel, the prompt naming the proxy's realm; the
// answer serves the proxy's next connections of the run.
TEST_F(HttpClientInteropTest, ThroughSquidAsksTheUserForItsLogin)
{
    ASSERT_TRUE(StartNginx());
    // A proxy for each: one that accepted the login typed for it gets it at
    // once.
    CSquidServer proxies[2];
    ASSERT_TRUE(proxies[0].Start());
    ASSERT_TRUE(proxies[1].Start());
    for (bool https : {false, true})
    {
        SCOPED_TRACE(https);
        const CSquidServer& proxy = proxies[https ? 1 : 0];
        CHttpClient client(https ? 2 : 1);
        const std::string proxyUrl = std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(proxy.Port());
        client.SetProxyKey(proxyUrl);
        CLinkItem item = Item(NginxUrl(https, "/page.txt"));
        std::string body;
        std::string prompt;
        EXPECT_EQ(WithPromptAnswer(
                      client, [&] { return Get(client, item, body); }, CSquidServer::User(),
                      CSquidServer::Password(), &prompt),
                  kResultOk);
        EXPECT_EQ(prompt, "Proxy " + proxyUrl + ", realm \"tanglewarden-test\"");
        EXPECT_EQ(body, Sample());

        // The login typed for the proxy serves the next connection through
        // it without asking (nobody would answer now), and goes at once.
        m_queue.SetRunning(false);
        CHttpClient next(https ? 2 : 1);
        AskThroughQueue(next);
        next.SetProxyKey(proxyUrl);
        CLinkItem again = Item(NginxUrl(https, "/page.txt"));
        CCapturedLog log;
        ASSERT_EQ(Get(next, again, body, log.Get()), kResultOk) << log.Text();
        EXPECT_FALSE(log.Contains("Need user/pass")) << log.Text();
        EXPECT_FALSE(log.Contains("407 Proxy Authentication Required")) << log.Text();
        m_queue.SetRunning(true);
    }
}

// A server may give up a kept connection just as the next request arrives
// (closed, or reset, before any byte of answer), as servers close idle
// connections at any moment: a GET or a HEAD goes once more on a new
// connection, and the log says what happened instead of claiming a reply.
TEST_F(HttpClientInteropTest, ARequestOnAKeptConnectionTheServerGaveUpGoesAgain)
{
    ASSERT_TRUE(StartScripted());
    const struct
    {
        const char* first;
        bool head;
        const char* logged;
    } cases[] = {
        {"/then-close", false, "E:\tConnection closed by the server before an answer."},
        {"/then-close", true, "E:\tConnection closed by the server before an answer."},
        {"/then-reset", false, "E:\tConnection lost before an answer (error: "},
        {"/then-reset", true, "E:\tConnection lost before an answer (error: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.first) + (c.head ? " HEAD" : " GET"));
        CHttpClient client(1);
        client.SetServices(Services());
        CLinkItem item = Item(ScriptUrl(c.first));
        CCapturedLog first;
        std::string body;
        ASSERT_EQ(Get(client, item, body, first.Get()), kResultOk) << first.Text();
        ASSERT_TRUE(client.IsConnected());

        CLinkItem next = Item(ScriptUrl("/plain"));
        CCapturedLog log;
        if (c.head)
            ASSERT_EQ(client.GetRemoteFileInfo(next, log.Get()), kResultOk) << log.Text();
        else
        {
            ASSERT_EQ(Get(client, next, body, log.Get()), kResultOk) << log.Text();
            EXPECT_EQ(body, "hello");
        }
        EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
        EXPECT_EQ(log.Count("Sending the request again on a new connection."), 1) << log.Text();
        EXPECT_EQ(log.Count("Received reply."), 1) << log.Text();
        EXPECT_FALSE(log.Contains("Control connection")) << log.Text();
        const std::vector<int> kept = ConnectionNumbers(first.Text());
        const std::vector<int> again = ConnectionNumbers(log.Text());
        ASSERT_EQ(kept.size(), 1u);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_NE(kept[0], again[0]);
        EXPECT_TRUE(log.Contains("X-Request: 1")) << log.Text();
    }
}

// Only a GET or a HEAD goes again: a POST may have done its work before the
// connection went. And a failure on a new connection is the server's
// verdict, given at once.
TEST_F(HttpClientInteropTest, APostOrARequestOnANewConnectionIsNotSentAgain)
{
    ASSERT_TRUE(StartScripted());
    {
        SCOPED_TRACE("POST on a kept connection");
        CHttpClient client(1);
        client.SetServices(Services());
        CLinkItem item = Item(ScriptUrl("/then-close"));
        std::string body;
        ASSERT_EQ(Get(client, item, body), kResultOk);
        CLinkItem post = Item(ScriptUrl("/echo"));
        const std::string given = "name=value";
        post.SetBlob(LI_POST_DATA, reinterpret_cast<const uint8_t*>(given.data()), int(given.size()));
        CCapturedLog log;
        EXPECT_NE(Get(client, post, body, log.Get()), kResultOk) << log.Text();
        EXPECT_FALSE(log.Contains("Sending the request again")) << log.Text();
        EXPECT_FALSE(log.Contains("Received reply.")) << log.Text();
    }
    {
        SCOPED_TRACE("GET on a new connection");
        CHttpClient before(1);
        before.SetServices(Services());
        CLinkItem plain = Item(ScriptUrl("/plain"));
        CCapturedLog beforeLog;
        std::string body;
        ASSERT_EQ(Get(before, plain, body, beforeLog.Get()), kResultOk) << beforeLog.Text();

        CHttpClient client(1);
        client.SetServices(Services());
        CLinkItem item = Item(ScriptUrl("/close-at-once"));
        CCapturedLog log;
        EXPECT_EQ(Get(client, item, body, log.Get()), kResultControlClosed) << log.Text();
        EXPECT_TRUE(log.Contains("E:\tConnection closed by the server before an answer.")) << log.Text();
        EXPECT_FALSE(log.Contains("Sending the request again")) << log.Text();

        // The server saw one connection from it, not two.
        CHttpClient after(1);
        after.SetServices(Services());
        CCapturedLog afterLog;
        ASSERT_EQ(Get(after, plain, body, afterLog.Get()), kResultOk) << afterLog.Text();
        const std::vector<int> first = ConnectionNumbers(beforeLog.Text());
        const std::vector<int> last = ConnectionNumbers(afterLog.Text());
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(last.size(), 1u);
        EXPECT_EQ(last[0], first[0] + 2);
    }
}

// Bytes that arrive on an idle connection answer no request: they are
// logged and the connection is not used again.
TEST_F(HttpClientInteropTest, StrayBytesOnAnIdleConnection)
{
    ASSERT_TRUE(StartScripted());
    CHttpClient client(1);
    client.SetServices(Services());
    CLinkItem item = Item(ScriptUrl("/stray-later"));
    std::string body;
    ASSERT_EQ(Get(client, item, body), kResultOk);
    EXPECT_EQ(body, "hello");
    char peek[16];
    int size = sizeof peek;
    ASSERT_EQ(client.GetConnection().WaitData(peek, &size, 5000), 0);
    ASSERT_GT(size, 0);
    CCapturedLog log;
    EXPECT_FALSE(client.CheckConnection(true, log.Get()));
    EXPECT_TRUE(log.Contains("HTTP/1.1 408 Request Timeout")) << log.Text();
    EXPECT_TRUE(log.Contains("E:\tTrashed response received.")) << log.Text();
    EXPECT_FALSE(client.IsConnected());

    CLinkItem again = Item(ScriptUrl("/plain"));
    CCapturedLog next;
    ASSERT_EQ(Get(client, again, body, next.Get()), kResultOk) << next.Text();
    EXPECT_TRUE(next.Contains("X-Request: 1")) << next.Text();
}
} // namespace
