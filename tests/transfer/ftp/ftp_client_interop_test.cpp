#include "transfer/ftp/FtpClient.h"

#include "foundation/links/LinkItem.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/PasswordStore.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/text/ByteBuffer.h"
#include "platform/core/Text.h"
#include "transfer/auth/PromptRequestQueue.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferLimits.h"
#include "transfer/base/TransferLog.h"
#include "transfer/http/MemorySink.h"
#include "transfer/net/Connection.h"

#include "tests/servers/FtpServer.h"
#include "tests/servers/NetworkIsland.h"
#include "tests/servers/ProxyServers.h"
#include "tests/support/FileContents.h"
#include "tests/support/FixedResolver.h"
#include "tests/support/RecordingResolver.h"
#include "tests/support/ServerSentBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThreadBlocked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <sys/time.h>
#include <vector>

namespace
{

// The bytes of the scripted server's files (ftp_faults_server.py FILES).
std::string ScriptedDataBin()
{
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += static_cast<char>((i * 7 + 3) % 256);
    return bytes;
}

// A file large enough to take many receives.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);
    return bytes;
}

struct LogRef
{
    CTransferLog* log = new CTransferLog(1);
    ~LogRef() { log->Release(); }
    std::string Text() const
    {
        std::string text;
        log->GetText(text);
        return text;
    }
    bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }
    int Count(const std::string& text) const
    {
        const std::string all = Text();
        int n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    }
};

// The settings every client here works with: the connection time-out is
// read from them, and the program's own settings are empty in a test (so
// the time-out would be the least allowed, 1 s). A refused password alone
// takes vsftpd's PAM a few seconds to answer.
const CPropertySet& TestSettings()
{
    struct CTestSettings
    {
        CTestSettings() { m_set.SetInt(SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 30); }
        CPropertySet m_set;
    };
    static const CTestSettings settings;
    return settings.m_set;
}

CLinkItem MakeRequest(int port, const std::string& path, int dataType,
                      const std::string& login = std::string(), const std::string& host = "127.0.0.1")
{
    CLinkItem item;
    const std::string url =
        "ftp://" + login + (login.empty() ? "" : "@") + host + ":" + std::to_string(port) + path;
    EXPECT_TRUE(item.SetUrl(url.c_str(), true)) << url;
    item.SetInt(LI_FTP_DATA_CONNECTION, dataType);
    return item;
}

// A request for the remote path whose local file (localPath) already holds
// partial, as an earlier attempt left it; marked ASCII on request.
CLinkItem MakeResumeRequest(int port, const std::string& remotePath, int dataType,
                            const std::string& localPath, const std::string& partial, bool ascii = false)
{
    WriteWhole(localPath, partial);
    CLinkItem request = MakeRequest(port, remotePath, dataType);
    request.SetString(LI_LOCAL_FILE, localPath.c_str());
    if (ascii)
        request.SetInt(LI_ASCII_TRANSFER, 1);
    return request;
}

// Downloads the request into memory; the result code, the bytes in body.
int DownloadToMemory(CFtpClient& client, CLinkItem& request, std::string& body, ITransferLog* log,
                     int64_t offset = CFtpClient::kNoOffset, int64_t length = -1)
{
    const int connected = client.Connect(request, log);
    if (connected != kResultOk)
        return connected;
    CByteBuffer buffer;
    CMemorySink sink(&buffer);
    const int result = client.Download(request, sink, offset, length, log, nullptr);
    body.assign(reinterpret_cast<const char*>(buffer.GetData()), static_cast<size_t>(buffer.GetLength()));
    return result;
}

// Answers credential prompts from the queue's owner callback, which the
// waiting client calls on its own thread as soon as its question is listed.
struct PromptAnswers
{
    std::string m_user;
    std::string m_password;
    bool m_cancel = false;
    std::atomic<int> m_prompts{0};
    CPromptRequestQueue* m_queue = nullptr;
};
PromptAnswers* g_answers = nullptr;

int AnswerPrompt(int)
{
    CPromptRequest request;
    if (!g_answers || !g_answers->m_queue->GetPending(request))
        return 1;
    ++g_answers->m_prompts;
    request.m_user = g_answers->m_user;
    request.m_password = g_answers->m_password;
    request.m_cancelled = g_answers->m_cancel ? 1 : 0;
    g_answers->m_queue->Answer(request);
    return 1;
}

class CAnsweringQueue
{
public:
    CAnsweringQueue()
    {
        m_answers.m_queue = &m_queue;
        g_answers = &m_answers;
        m_queue.SetOwner(AnswerPrompt, 3);
    }
    ~CAnsweringQueue() { g_answers = nullptr; }
    CPromptRequestQueue& Queue() { return m_queue; }
    PromptAnswers& Answers() { return m_answers; }

private:
    CPromptRequestQueue m_queue;
    PromptAnswers m_answers;
};

class FtpClientVsftpd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_data = Pattern(300000);
        ASSERT_TRUE(m_server.WriteFile(m_server.AnonRoot(), "pub/data.bin", m_data));
        ASSERT_TRUE(m_server.WriteFile(m_server.AnonRoot(), "pub/readme.txt", "read me\n"));
        ASSERT_TRUE(m_server.Start());
        // Nobody can answer a prompt unless a test says otherwise.
        m_client.SetServices({.m_settings = &TestSettings(), .m_prompts = &m_silentQueue});
    }

    CVsftpdServer m_server;
    CPromptRequestQueue m_silentQueue;
    CFtpClient m_client;
    std::string m_data;
    LogRef m_log;
};

TEST_F(FtpClientVsftpd, DownloadsByEveryDataConnectionType)
{
    const struct
    {
        int type;
        const char* command;
    } cases[] = {{CFtpClient::kDataActive, "PORT "},
                 {CFtpClient::kDataPassive, "PASV"},
                 {CFtpClient::kDataPassiveRfc, "PASV"}};
    for (const auto& c : cases)
    {
        const int before = m_server.CountCommands(c.command);
        CLinkItem request = MakeRequest(m_server.Port(), "/pub/data.bin", c.type);
        std::string body;
        ASSERT_EQ(DownloadToMemory(m_client, request, body, m_log.log), kResultOk) << c.type << "\n"
                                                                                   << m_log.Text();
        EXPECT_TRUE(body == m_data) << "type " << c.type << ": " << body.size() << " bytes";
        EXPECT_EQ(m_server.CountCommands(c.command), before + 1) << c.type;
        EXPECT_TRUE(m_client.IsConnected());
    }
    // One logon served all three: the connection was reused.
    EXPECT_EQ(m_server.CountCommands("USER"), 1);
}

// Over IPv6, PASV and PORT cannot name an address: the client asks for EPSV
// and offers EPRT (RFC 2428), and the data comes whole either way.
TEST(FtpClientVsftpdIPv6, DownloadsOverEpsvAndEprt)
{
    CVsftpdServer server;
    const std::string data = Pattern(200000);
    ASSERT_TRUE(server.WriteFile(server.AnonRoot(), "pub/data.bin", data));
    ASSERT_TRUE(server.Start({.m_ipv6 = true}));
    CPromptRequestQueue silentQueue;
    CFtpClient client;
    client.SetServices({.m_settings = &TestSettings(), .m_prompts = &silentQueue});
    LogRef log;
    const struct
    {
        int type;
        const char* command;
    } cases[] = {{CFtpClient::kDataActive, "EPRT |2|::1|"},
                 {CFtpClient::kDataPassive, "EPSV"},
                 {CFtpClient::kDataPassiveRfc, "EPSV"}};
    for (const auto& c : cases)
    {
        const int before = server.CountCommands(c.command);
        CLinkItem request = MakeRequest(server.Port(), "/pub/data.bin", c.type, "", "[::1]");
        std::string body;
        ASSERT_EQ(DownloadToMemory(client, request, body, log.log), kResultOk) << c.type << "\n" << log.Text();
        EXPECT_TRUE(body == data) << "type " << c.type << ": " << body.size() << " bytes";
        EXPECT_EQ(server.CountCommands(c.command), before + 1) << c.type << "\n" << server.ProtocolLog();
    }
    EXPECT_EQ(server.CountCommands("PASV"), 0);
    EXPECT_EQ(server.CountCommands("PORT"), 0);
    EXPECT_TRUE(log.Has(Format("Connected to [::1]:%d.", server.Port()))) << log.Text();
}

// Behind a SOCKS proxy the server's family is that of the address the
// SOCKS request carried: vsftpd on [::1] gets EPSV and EPRT, which vsftpd
// alone accepts over IPv6, and the data comes whole.
TEST(FtpClientVsftpdIPv6, AddressBehindSocksDecidesTheDataCommands)
{
    CVsftpdServer server;
    ASSERT_TRUE(server.WriteFile(server.AnonRoot(), "pub/data.bin", "over IPv6 behind a proxy\n"));
    ASSERT_TRUE(server.Start({.m_ipv6 = true}));
    CMicrosocksServer proxy;
    ASSERT_TRUE(proxy.Start());
    CPromptRequestQueue silentQueue;
    CFtpClient client;
    client.SetServices({.m_settings = &TestSettings(), .m_prompts = &silentQueue});
    client.SetProxyKey("socks5://127.0.0.1:" + std::to_string(proxy.Port()));
    LogRef log;
    for (int type : {CFtpClient::kDataPassive, CFtpClient::kDataActive})
    {
        CLinkItem request = MakeRequest(server.Port(), "/pub/data.bin", type, "", "[::1]");
        std::string body;
        ASSERT_EQ(DownloadToMemory(client, request, body, log.log), kResultOk) << type << "\n" << log.Text();
        EXPECT_EQ(body, "over IPv6 behind a proxy\n") << type;
    }
    EXPECT_EQ(server.CountCommands("EPSV"), 1) << server.ProtocolLog();
    EXPECT_EQ(server.CountCommands("EPRT |2|"), 1) << server.ProtocolLog();
    EXPECT_EQ(server.CountCommands("PASV"), 0);
}

// An IPv6 link-local address of this machine with its zone (the
// interface's index), or no address when no interface has one.
CIpAddress LinkLocalAddress()
{
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return {};
    CIpAddress found;
    for (const ifaddrs* i = interfaces; i && !found.IsValid(); i = i->ifa_next)
    {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET6 || !(i->ifa_flags & IFF_UP))
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
        if (IN6_IS_ADDR_LINKLOCAL(&address->sin6_addr) && address->sin6_scope_id != 0)
            CIpAddress::FromSockaddr(i->ifa_addr, &found, nullptr);
    }
    ::freeifaddrs(interfaces);
    return found;
}

// A server on a link-local address is reached through its zone (the
// interface), which no text of the address carries: the passive data
// connection goes to the control connection's own peer address, zone
// included. Made from the text, it could not connect at all.
TEST(FtpClientVsftpdIPv6, PassiveDataConnectionKeepsTheLinkLocalZone)
{
    const CIpAddress linkLocal = LinkLocalAddress();
    if (!linkLocal.IsValid())
        GTEST_SKIP() << "no interface of this machine has an IPv6 link-local address";
    CVsftpdServer server;
    ASSERT_TRUE(server.WriteFile(server.AnonRoot(), "pub/data.bin", Pattern(5000)));
    ASSERT_TRUE(server.Start({.m_ipv6 = true, .m_everyIPv6Address = true}));
    CFixedResolver resolver({linkLocal});
    CPromptRequestQueue silentQueue;
    CFtpClient client;
    client.SetServices({.m_settings = &TestSettings(), .m_prompts = &silentQueue});
    LogRef log;
    CLinkItem request = MakeRequest(server.Port(), "/pub/data.bin", CFtpClient::kDataPassive, "", "ll.test");
    std::string body;
    ASSERT_EQ(DownloadToMemory(client, request, body, log.log), kResultOk) << log.Text();
    EXPECT_TRUE(body == Pattern(5000)) << body.size() << " bytes";
    EXPECT_TRUE(log.Has("EPSV - data connection established.")) << log.Text();
}

class CCountingObserver : public ITrafficObserver
{
public:
    void OnReceived(int bytes) override { m_received += bytes; }
    void OnSent(int bytes) override { m_sent += bytes; }
    std::atomic<int64_t> m_received{0};
    std::atomic<int64_t> m_sent{0};
};

// The job's observer counts the control and the data connection, and only
// while the client works for it.
TEST_F(FtpClientVsftpd, TrafficObserverCountsBothConnections)
{
    CCountingObserver observer;
    m_client.SetTrafficObserver(&observer);
    CLinkItem request = MakeRequest(m_server.Port(), "/pub/data.bin", CFtpClient::kDataPassive);
    std::string body;
    ASSERT_EQ(DownloadToMemory(m_client, request, body, m_log.log), kResultOk) << m_log.Text();
    EXPECT_GT(observer.m_received.load(), static_cast<int64_t>(m_data.size()));
    EXPECT_GT(observer.m_sent.load(), 0);
    const int64_t received = observer.m_received.load();
    EXPECT_TRUE(m_client.CheckIdleConnection());
    EXPECT_EQ(observer.m_received.load(), received);
}

TEST_F(FtpClientVsftpd, SizeAndMdtmGiveTheFileProperties)
{
    // 2021-03-04 05:06:07 UTC; MDTM reports UTC and the client keeps it.
    const std::string path = m_server.AnonRoot() + "/pub/data.bin";
    struct timeval times[2] = {{1614834367, 0}, {1614834367, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);

    CLinkItem request = MakeRequest(m_server.Port(), "/pub/data.bin", CFtpClient::kDataPassive);
    ASSERT_EQ(m_client.Connect(request, m_log.log), kResultOk) << m_log.Text();
    ASSERT_EQ(m_client.GetRemoteFileInfo(request, m_log.log), kResultOk) << m_log.Text();
    int64_t size = 0;
    request.GetInt64(LI_SIZE, size);
    EXPECT_EQ(size, static_cast<int64_t>(m_data.size()));
    EXPECT_EQ(request.GetStringValue(LI_TIME), "03/04/2021 05:06:07");
    int known = 0;
    request.GetInt(LI_SIZE_KNOWN, known);
    EXPECT_EQ(known, 1);
    int type = 0;
    request.GetInt(LI_RESOURCE_TYPE, type);
    EXPECT_GE(type, 1);
    EXPECT_NE(type, 8);
    EXPECT_FALSE(request.GetStringValue(LI_INFO_DATE).empty());

    CLinkItem folder = MakeRequest(m_server.Port(), "/pub", CFtpClient::kDataPassive);
    folder.SetString(LI_TIME, "stale");
    ASSERT_EQ(m_client.GetRemoteFileInfo(folder, m_log.log), kResultOk);
    folder.GetInt(LI_RESOURCE_TYPE, type);
    EXPECT_EQ(type, 8);
    folder.GetInt64(LI_SIZE, size);
    EXPECT_EQ(size, -1);
    EXPECT_FALSE(folder.Has(LI_TIME));

    CLinkItem missing = MakeRequest(m_server.Port(), "/pub/none.bin", CFtpClient::kDataPassive);
    EXPECT_EQ(m_client.GetRemoteFileInfo(missing, m_log.log), kResultRemoteNotFound);
    EXPECT_EQ(missing.GetStringValue(LI_STATUS_LINE).substr(0, 3), "550");
}

TEST_F(FtpClientVsftpd, ListsAFolder)
{
    for (int type : {CFtpClient::kDataActive, CFtpClient::kDataPassive, CFtpClient::kDataPassiveRfc})
    {
        CLinkItem request = MakeRequest(m_server.Port(), "/pub", type);
        std::string listing;
        ASSERT_EQ(DownloadToMemory(m_client, request, listing, m_log.log), kResultOk) << m_log.Text();
        EXPECT_NE(listing.find("data.bin"), std::string::npos) << listing;
        EXPECT_NE(listing.find(std::to_string(m_data.size())), std::string::npos) << listing;
        EXPECT_NE(listing.find("readme.txt"), std::string::npos) << listing;
    }
    EXPECT_TRUE(m_log.Has("Starting read from data socket."));
}

// A file queued from a listing whose size has changed since: after the LIST
// (which leaves the connection in ASCII mode) the download asks SIZE in
// binary mode, and the server's size, not the listing's, judges the body.
TEST_F(FtpClientVsftpd, FileFromAStaleListingAsksTheServersSize)
{
    CLinkItem folder = MakeRequest(m_server.Port(), "/pub", CFtpClient::kDataPassive);
    std::string listing;
    ASSERT_EQ(DownloadToMemory(m_client, folder, listing, m_log.log), kResultOk) << m_log.Text();

    CLinkItem file = MakeRequest(m_server.Port(), "/pub/data.bin", CFtpClient::kDataPassive);
    file.SetInt(LI_RESOURCE_TYPE, 1);
    file.SetInt64(LI_SIZE, static_cast<int64_t>(m_data.size()) + 1000);
    std::string body;
    ASSERT_EQ(DownloadToMemory(m_client, file, body, m_log.log), kResultOk) << m_log.Text();
    EXPECT_TRUE(body == m_data) << body.size() << " bytes";
    EXPECT_TRUE(m_log.Has("SIZE /pub/data.bin")) << m_log.Text();
    EXPECT_TRUE(m_log.Has("213 " + std::to_string(m_data.size()))) << m_log.Text();
}

TEST_F(FtpClientVsftpd, ResumesFromAPartialFileWithRest)
{
    CTempFolder local;
    const std::string path = local / "data.bin";
    CLinkItem request = MakeResumeRequest(m_server.Port(), "/pub/data.bin", CFtpClient::kDataPassive, path,
                                          m_data.substr(0, 12345));
    ASSERT_EQ(m_client.Connect(request, m_log.log), kResultOk) << m_log.Text();
    ASSERT_EQ(m_client.DownloadToFile(request, m_log.log, nullptr), kResultOk) << m_log.Text();
    EXPECT_TRUE(ReadWhole(path) == m_data);
    EXPECT_EQ(m_server.CountCommands("REST 12345"), 1);
    EXPECT_TRUE(m_log.Has(">:\tREST 12345"));
}

// TYPE I and REST 0 go to the server once per control connection; a new
// connection starts with nothing agreed.
TEST_F(FtpClientVsftpd, SendsTypeAndRestZeroOncePerConnection)
{
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 2; ++i)
        {
            CLinkItem request = MakeRequest(m_server.Port(), "/pub/readme.txt", CFtpClient::kDataPassive);
            std::string body;
            ASSERT_EQ(DownloadToMemory(m_client, request, body, m_log.log, 0), kResultOk) << m_log.Text();
            EXPECT_EQ(body, "read me\n");
        }
        EXPECT_EQ(m_server.CountCommands("TYPE I"), round + 1);
        EXPECT_EQ(m_server.CountCommands("REST 0"), round + 1);
        m_client.SetConnected(0);
    }
    EXPECT_EQ(m_server.CountCommands("USER"), 2);
}

TEST_F(FtpClientVsftpd, AnonymousLoginUsesTheSettingOrTheDefault)
{
    CPropertySet settings;
    settings.SetInt(SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 30);
    for (const std::string& password : {std::string("tester@example.org"), std::string()})
    {
        settings.SetString(SETTING_CONNECTIONS_ANONYMOUS_PASSWORD, password.c_str());
        CFtpClient client;
        client.SetServices({.m_settings = &settings, .m_prompts = &m_silentQueue});
        CLinkItem request = MakeRequest(m_server.Port(), "/pub/readme.txt", CFtpClient::kDataPassive);
        ASSERT_EQ(client.Connect(request, m_log.log), kResultOk) << m_log.Text();
        const std::string expected = password.empty() ? "pilot@" : password;
        EXPECT_NE(m_server.ProtocolLog().find("anon password \"" + expected + "\""), std::string::npos)
            << m_server.ProtocolLog();
        EXPECT_EQ(client.GetUserName(), "anonymous");
    }
    EXPECT_TRUE(m_log.Has(">:\tUSER anonymous"));
    EXPECT_TRUE(m_log.Has(">:\tPASS ****"));
    EXPECT_FALSE(m_log.Has("pilot@"));
}

// A link that carries a line break in its path must not reach the server as
// two commands.
TEST_F(FtpClientVsftpd, CommandWithALineBreakInsideIsNotSent)
{
    CLinkItem request = MakeRequest(m_server.Port(), "/pub/readme.txt", CFtpClient::kDataPassive);
    ASSERT_EQ(m_client.Connect(request, m_log.log), kResultOk) << m_log.Text();
    for (const char* bad : {"/pub/readme.txt\r\nHELP", "/pub/readme.txt\nHELP", "/pub/readme.txt\rHELP"})
    {
        request.SetString(LI_URL_PATH, bad);
        EXPECT_EQ(m_client.GetRemoteFileInfo(request, m_log.log), kResultInvalidParameter) << bad;
    }
    std::string text;
    int code = 0;
    EXPECT_EQ(m_client.Command(std::string("NOOP\0HELP", 9), m_log.log, text, code), kResultInvalidParameter);
    EXPECT_EQ(m_client.Command("\r\n", m_log.log, text, code), kResultEmptyParameter);
    EXPECT_TRUE(m_log.Has("Empty parameter for FTP command."));

    // Nothing went out, and the connection is still in step.
    request.SetString(LI_URL_PATH, "/pub/readme.txt");
    EXPECT_EQ(m_client.GetRemoteFileInfo(request, m_log.log), kResultOk) << m_log.Text();
    int64_t size = 0;
    request.GetInt64(LI_SIZE, size);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(m_server.CountCommands("HELP"), 0);
    EXPECT_EQ(m_server.CountCommands("CWD"), 1);
}

TEST(FtpClientVsftpdLogin, WrongPasswordAsksAgainAndTheAnswerLogsOn)
{
    CVsftpdServer server;
    CVsftpdServer::Options options;
    options.m_localLogins = true;
    ASSERT_TRUE(server.Start(options));
    ASSERT_TRUE(server.WriteFile(server.LocalRoot(), "mine.txt", "private\n"));
    LogRef log;
    const std::string user = CDanteServer::TestUser();

    // Right away with the right password.
    {
        CFtpClient client;
        CPromptRequestQueue silent;
        client.SetServices({.m_settings = &TestSettings(), .m_prompts = &silent});
        CLinkItem request = MakeRequest(server.Port(), "/mine.txt", CFtpClient::kDataPassive,
                                        user + ":" + CDanteServer::TestPassword());
        std::string body;
        ASSERT_EQ(DownloadToMemory(client, request, body, log.log), kResultOk) << log.Text();
        EXPECT_EQ(body, "private\n");
    }
    // A wrong password: 530, then the prompt's answer is tried.
    {
        CAnsweringQueue answering;
        answering.Answers().m_user = user;
        answering.Answers().m_password = CDanteServer::TestPassword();
        CFtpClient client;
        client.SetServices({.m_settings = &TestSettings(), .m_prompts = &answering.Queue()});
        CLinkItem request =
            MakeRequest(server.Port(), "/mine.txt", CFtpClient::kDataPassive, user + ":wrong");
        ASSERT_EQ(client.Connect(request, log.log), kResultOk) << log.Text();
        EXPECT_EQ(answering.Answers().m_prompts.load(), 1);
        EXPECT_EQ(client.GetPassword(), CDanteServer::TestPassword());
        EXPECT_EQ(request.GetUrlParts().m_password, CDanteServer::TestPassword());
    }
    // A wrong password and nobody to ask: the refusal stands (not "stopped",
    // which would say that somebody stopped the job).
    {
        CFtpClient client;
        CPromptRequestQueue silent;
        client.SetServices({.m_settings = &TestSettings(), .m_prompts = &silent});
        CLinkItem request =
            MakeRequest(server.Port(), "/mine.txt", CFtpClient::kDataPassive, user + ":wrong");
        EXPECT_EQ(client.Connect(request, log.log), kResultRemoteAccessDenied);
        EXPECT_FALSE(client.IsConnected());
        EXPECT_TRUE(log.Has("Prompt canceled."));
    }
    // A wrong password and the prompt dismissed: the refusal stands too, so
    // the link ends broken and its task goes on.
    {
        CAnsweringQueue answering;
        answering.Answers().m_cancel = true;
        CFtpClient client;
        client.SetServices({.m_settings = &TestSettings(), .m_prompts = &answering.Queue()});
        CLinkItem request =
            MakeRequest(server.Port(), "/mine.txt", CFtpClient::kDataPassive, user + ":wrong");
        EXPECT_EQ(client.Connect(request, log.log), kResultRemoteAccessDenied);
        EXPECT_EQ(answering.Answers().m_prompts.load(), 1);
    }
    EXPECT_TRUE(log.Has("<:\t530"));
    EXPECT_FALSE(log.Has("wrong"));
    EXPECT_FALSE(log.Has(CDanteServer::TestPassword()));
}

// vsftpd and dante in a network of their own, where nothing but the proxy
// reaches the server (as curl --socks5-hostname through the same dante
// does): the folder's listing and a file come through SOCKS5 and SOCKS4,
// each data connection opened through the proxy to the host the control
// connection reached, the name "localhost" resolved by the proxy alone.
TEST(FtpClientBehindSocks, ServerOnlyTheProxyReachesListsAndSendsItsFiles)
{
    CNetworkIsland island;
    ASSERT_TRUE(island.Start());
    CVsftpdServer server;
    ASSERT_TRUE(server.WriteFile(server.AnonRoot(), "pub/data.bin", "only through the proxy\n"));
    ASSERT_TRUE(server.Start({.m_island = &island}));
    CDanteServer proxy;
    ASSERT_TRUE(proxy.Start(false, &island));
    // This machine reaches neither the server's control port nor a name it
    // would have to look up.
    CConnection straight;
    straight.SetTimeout(10000);
    EXPECT_FALSE(straight.ConnectAddress(CIpAddress::Loopback(CIpAddress::kIPv4), server.Port(), nullptr));
    CRecordingResolver resolver;

    const struct
    {
        const char* scheme;
        const char* host; // dante takes a name through SOCKS5 only
    } cases[] = {{"socks5", "localhost"}, {"socks4", "127.0.0.1"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scheme);
        CPromptRequestQueue silent;
        CFtpClient client;
        client.SetServices({.m_settings = &TestSettings(), .m_prompts = &silent});
        client.SetProxyKey(Format("%s://127.0.0.1:%d", c.scheme, proxy.Port()));
        LogRef log;
        CLinkItem folder = MakeRequest(server.Port(), "/pub/", CFtpClient::kDataPassive, "", c.host);
        std::string listing;
        ASSERT_EQ(DownloadToMemory(client, folder, listing, log.log), kResultOk) << log.Text() << proxy.Log();
        EXPECT_NE(listing.find("data.bin"), std::string::npos) << listing;
        CLinkItem file = MakeRequest(server.Port(), "/pub/data.bin", CFtpClient::kDataPassive, "", c.host);
        std::string body;
        ASSERT_EQ(DownloadToMemory(client, file, body, log.log), kResultOk) << log.Text();
        EXPECT_EQ(body, "only through the proxy\n");
        EXPECT_FALSE(log.Has("Cannot find server")) << log.Text();
    }
    EXPECT_EQ(server.CountCommands("RETR"), 2) << server.ProtocolLog();
    EXPECT_TRUE(resolver.Asked().empty()) << resolver.Asked().front();
}

// Through an HTTP proxy's CONNECT tunnel (squid, which wants a Basic
// login), the control connection answers the proxy's 407 with the proxy
// URL's login only while "Enable Basic authentication" is on.
TEST(FtpClientBehindHttpProxy, TunnelLoginFollowsTheEnabledSchemes)
{
    CVsftpdServer server;
    ASSERT_TRUE(server.WriteFile(server.AnonRoot(), "pub/data.bin", "through the tunnel\n"));
    ASSERT_TRUE(server.Start());
    CSquidServer proxy;
    ASSERT_TRUE(proxy.Start());
    for (const bool basic : {true, false})
    {
        SCOPED_TRACE(basic ? "Basic on" : "Basic off");
        CPropertySet settings;
        settings.SetInt(SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 30);
        settings.SetInt(SETTING_HTTP_ENABLE_BASIC_AUTHENTICATION, basic ? 1 : 0);
        CPromptRequestQueue silent;
        CFtpClient client;
        client.SetServices({.m_settings = &settings, .m_prompts = &silent});
        client.SetProxyKey(Format("https://%s:%s@127.0.0.1:%d", CSquidServer::User(), CSquidServer::Password(),
                                  proxy.Port()));
        LogRef log;
        CLinkItem file = MakeRequest(server.Port(), "/pub/data.bin", CFtpClient::kDataPassive);
        std::string body;
        EXPECT_EQ(DownloadToMemory(client, file, body, log.log) == kResultOk, basic)
            << log.Text() << proxy.AccessLog();
        EXPECT_EQ(body == "through the tunnel\n", basic) << body;
        // The log masks the login itself.
        EXPECT_EQ(log.Has("Proxy-Authorization: "), basic) << log.Text();
    }
}

// vsftpd with ASCII downloads on refuses a restart in ASCII mode. A listing
// leaves the connection in ASCII mode; the file information and a resumed
// text file (marked ASCII, as the job marks it) that follow on the same
// connection still work.
// vsftpd converting line ends in ASCII mode, serving pub/notes.txt (two
// lines, 18 bytes), and a client nobody answers a prompt for.
class FtpClientVsftpdAscii : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVsftpdServer::Options options;
        options.m_asciiDownloads = true;
        ASSERT_TRUE(m_server.WriteFile(m_server.AnonRoot(), "pub/notes.txt", "line one\nline two\n"));
        ASSERT_TRUE(m_server.Start(options));
        m_client.SetServices({.m_settings = &TestSettings(), .m_prompts = &m_silent});
    }

    CVsftpdServer m_server;
    CPromptRequestQueue m_silent;
    CFtpClient m_client;
    LogRef m_log;
};

TEST_F(FtpClientVsftpdAscii, ListingThenSizeThenTextResumeOnOneConnection)
{

    CLinkItem folder = MakeRequest(m_server.Port(), "/pub", CFtpClient::kDataPassive);
    std::string listing;
    ASSERT_EQ(DownloadToMemory(m_client, folder, listing, m_log.log), kResultOk) << m_log.Text();
    EXPECT_NE(listing.find("notes.txt"), std::string::npos) << listing;

    CTempFolder local;
    const std::string path = local / "notes.txt";
    CLinkItem file =
        MakeResumeRequest(m_server.Port(), "/pub/notes.txt", CFtpClient::kDataPassive, path, "line o", true);
    ASSERT_EQ(m_client.Connect(file, m_log.log), kResultOk) << m_log.Text();
    ASSERT_EQ(m_client.GetRemoteFileInfo(file, m_log.log), kResultOk) << m_log.Text();
    int64_t size = 0;
    file.GetInt64(LI_SIZE, size);
    EXPECT_EQ(size, 18);
    ASSERT_EQ(m_client.DownloadToFile(file, m_log.log, nullptr), kResultOk) << m_log.Text();
    EXPECT_EQ(ReadWhole(path), "line one\nline two\n");
    EXPECT_EQ(m_server.CountCommands("USER"), 1);

    // A whole download marked ASCII still goes in ASCII mode, where the
    // server converts the line ends.
    CLinkItem ascii = MakeRequest(m_server.Port(), "/pub/notes.txt", CFtpClient::kDataPassive);
    ascii.SetInt(LI_ASCII_TRANSFER, 1);
    ASSERT_EQ(m_client.GetRemoteFileInfo(ascii, m_log.log), kResultOk) << m_log.Text();
    std::string body;
    ASSERT_EQ(DownloadToMemory(m_client, ascii, body, m_log.log), kResultOk) << m_log.Text();
    EXPECT_EQ(body, "line one\r\nline two\r\n");
}

// An address may end its path with the transfer type (";type=a", ";type=i",
// ";type=d", RFC 1738): never part of the file's name, and the type the
// file travels in. The server converting line ends shows which type it got.
TEST_F(FtpClientVsftpdAscii, TheTypeCodeOfAnAddressChoosesTheTransferType)
{
    const struct
    {
        const char* path;
        bool asciiFlag;
        const char* body;
    } cases[] = {
        {"/pub/notes.txt;type=a", false, "line one\r\nline two\r\n"},
        {"/pub/notes.txt;type=A", false, "line one\r\nline two\r\n"},
        {"/pub/notes.txt;type=i", true, "line one\nline two\n"},
        {"/pub/notes.txt;type=d", false, "line one\nline two\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        CLinkItem file = MakeRequest(m_server.Port(), c.path, CFtpClient::kDataPassive);
        if (c.asciiFlag)
            file.SetInt(LI_ASCII_TRANSFER, 1);
        ASSERT_EQ(m_client.Connect(file, m_log.log), kResultOk) << m_log.Text();
        ASSERT_EQ(m_client.GetRemoteFileInfo(file, m_log.log), kResultOk) << m_log.Text();
        EXPECT_EQ(GetInt64Or(file, LI_SIZE, 0), 18);
        std::string body;
        ASSERT_EQ(DownloadToMemory(m_client, file, body, m_log.log), kResultOk) << m_log.Text();
        EXPECT_EQ(body, c.body);
    }
    EXPECT_FALSE(m_log.Has(";type")) << m_log.Text();
    // A folder's address with its type code lists the folder.
    CLinkItem folder = MakeRequest(m_server.Port(), "/pub;type=d", CFtpClient::kDataPassive);
    std::string listing;
    ASSERT_EQ(DownloadToMemory(m_client, folder, listing, m_log.log), kResultOk) << m_log.Text();
    EXPECT_NE(listing.find("notes.txt"), std::string::npos) << listing;
    // A name that only looks like one keeps its text.
    CLinkItem other = MakeRequest(m_server.Port(), "/pub/notes.txt;type=x", CFtpClient::kDataPassive);
    EXPECT_EQ(m_client.GetRemoteFileInfo(other, m_log.log), kResultRemoteNotFound) << m_log.Text();
}

class FtpClientScripted : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_client.SetServices({.m_settings = &TestSettings(), .m_prompts = &m_silentQueue});
    }

    // How many lines of the server's output begin with the text.
    int ServerCount(const std::string& lineStart) const
    {
        const std::string log = "\n" + m_server.Log();
        int count = 0;
        for (size_t at = log.find("\n" + lineStart); at != std::string::npos;
             at = log.find("\n" + lineStart, at + 1))
            ++count;
        return count;
    }

    CScriptedFtpServer m_server;
    CPromptRequestQueue m_silentQueue;
    CFtpClient m_client;
    LogRef m_log;
};

// RFC 2289 Appendix C: "This is a test." with the seed "TeSt".
TEST_F(FtpClientScripted, AnswersOneTimePasswordChallenges)
{
    const struct
    {
        const char* challenge;
        const char* answer;
    } cases[] = {
        {"otp-md5 99 TeSt ext", "BAIL TUFT BITS GANG CHEF THY"},
        {"otp-md5 0 TeSt", "INCH SEA ANNE LONG AHEM TOUR"},
        {"otp-md4 1 TeSt ext", "CARD SAD MINI RYE COL KIN"},
    };
    const std::string passPhrase = "This is a test.";
    for (const auto& c : cases)
    {
        CScriptedFtpServer server;
        ASSERT_TRUE(server.Start({"otp", c.challenge, c.answer}));
        CLinkItem request = MakeRequest(server.Port(), "/pub/small.txt", CFtpClient::kDataPassive, "otpuser");
        // A user without a password takes the one the password store keeps.
        const std::string resource = request.GetSiteUrlWithLogin();
        CPasswordStore passwords;
        ASSERT_TRUE(passwords.Set(resource, passPhrase));
        CFtpClient client;
        client.SetServices(
            {.m_settings = &TestSettings(), .m_passwords = &passwords, .m_prompts = &m_silentQueue});
        LogRef log;
        const int result = client.Connect(request, log.log);
        EXPECT_EQ(result, kResultOk) << c.challenge << "\n" << log.Text() << server.Log();
        EXPECT_TRUE(log.Has(Format("Skey pass phrase generated \"%s\".", c.answer))) << log.Text();
        EXPECT_TRUE(log.Has(">:\tPASS ****"));
        EXPECT_NE(server.Log().find(std::string("CMD PASS ") + c.answer), std::string::npos) << server.Log();
    }
}

TEST_F(FtpClientScripted, AnUnreadableChallengeIsNotAnswered)
{
    ASSERT_TRUE(m_server.Start({"otp", "otp-md5 seed-without-number", "x"}));
    CLinkItem request =
        MakeRequest(m_server.Port(), "/pub/small.txt", CFtpClient::kDataPassive, "otpuser:secret");
    EXPECT_EQ(m_client.Connect(request, m_log.log), kResultFtpLoginNotSupported);
    EXPECT_TRUE(m_log.Has("Login type is not supported: \"skey md5\"."));
    EXPECT_EQ(m_server.Log().find("CMD PASS"), std::string::npos);
}

// A 5xx answer to the password prompts again: 10 more attempts, then the
// 5xx result.
TEST_F(FtpClientScripted, RefusedPasswordPromptsAtMostTenTimes)
{
    ASSERT_TRUE(m_server.Start({"otp", "Password required.", "the right one"}));
    CAnsweringQueue answering;
    answering.Answers().m_user = "someone";
    answering.Answers().m_password = "still wrong";
    m_client.SetServices({.m_settings = &TestSettings(), .m_prompts = &answering.Queue()});
    CLinkItem request = MakeRequest(m_server.Port(), "/", CFtpClient::kDataPassive, "someone:wrong");
    EXPECT_EQ(m_client.Connect(request, m_log.log), kResultFtp5xx);
    EXPECT_EQ(answering.Answers().m_prompts.load(), 10);
    EXPECT_EQ(m_log.Count(">:\tPASS ****"), 11);
}

// A user name of "$" always asks, even with a password in the URL.
TEST_F(FtpClientScripted, DollarUserAlwaysPrompts)
{
    ASSERT_TRUE(m_server.Start({"otp", "Password required.", "answered"}));
    CAnsweringQueue answering;
    answering.Answers().m_user = "someone";
    answering.Answers().m_password = "answered";
    m_client.SetServices({.m_settings = &TestSettings(), .m_prompts = &answering.Queue()});
    CLinkItem request = MakeRequest(m_server.Port(), "/", CFtpClient::kDataPassive, "$:answered");
    EXPECT_EQ(m_client.Connect(request, m_log.log), kResultOk) << m_log.Text();
    EXPECT_EQ(answering.Answers().m_prompts.load(), 1);
    EXPECT_NE(m_server.Log().find("CMD USER someone"), std::string::npos);
}

TEST_F(FtpClientScripted, MultiLineRepliesAndBufferedRepliesStayInStep)
{
    ASSERT_TRUE(m_server.Start({"multiline"}));
    CLinkItem request = MakeRequest(m_server.Port(), "/pub/small.txt", CFtpClient::kDataPassive);
    ASSERT_EQ(m_client.Connect(request, m_log.log), kResultOk) << m_log.Text();
    EXPECT_TRUE(
        m_log.Has("<:\t220-Welcome\r\n\t220-second line\r\n\t 220 indented, not the end\r\n\t220 ready"))
        << m_log.Text();
    // CWD gets "550-... 551 ...": accepted with the warning; SIZE and MDTM
    // then read their own replies.
    ASSERT_EQ(m_client.GetRemoteFileInfo(request, m_log.log), kResultOk) << m_log.Text();
    EXPECT_TRUE(m_log.Has("WARNING: Incorrect reply received from server: 3 digit number expected"));
    int64_t size = 0;
    request.GetInt64(LI_SIZE, size);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(request.GetStringValue(LI_TIME), "01/02/2020 03:04:05");
}

TEST_F(FtpClientScripted, EndlessReplyDropsTheConnection)
{
    for (const char* mode : {"endless-line", "endless-lines"})
    {
        CScriptedFtpServer server;
        ASSERT_TRUE(server.Start({mode}));
        CFtpClient client;
        client.SetServices({.m_settings = &TestSettings()});
        LogRef log;
        CLinkItem request = MakeRequest(server.Port(), "/", CFtpClient::kDataPassive);
        EXPECT_EQ(client.Connect(request, log.log), kResultProtocolError) << mode << '\n' << log.Text();
        EXPECT_FALSE(client.IsConnected());
        EXPECT_TRUE(log.Has("Reply from server too long")) << mode;
    }
}

TEST_F(FtpClientScripted, ServerClosingAfterTheGreeting)
{
    ASSERT_TRUE(m_server.Start({"close-after-greeting"}));
    CLinkItem request = MakeRequest(m_server.Port(), "/", CFtpClient::kDataPassive);
    EXPECT_EQ(m_client.Connect(request, m_log.log), kResultControlClosed);
    EXPECT_TRUE(m_log.Has("Connection closed by server."));
    EXPECT_FALSE(m_client.IsConnected());
}

// The server's data port is closed. When the transfer command went before
// the connect, the server's answer to it is read: a 550 ends the request at
// once as not found (as proftpd does for a missing file), a 425 leaves the
// refusal as the verdict, and either way the connection is in step and
// carries the next request without a new logon. When the command never
// went, the connection is dropped; the next request logs on afresh, and no
// answer meant for another command is ever taken for its own.
TEST_F(FtpClientScripted, RefusedPassiveConnectionLeavesNoStaleReply)
{
    ASSERT_TRUE(m_server.Start({"pasv-refused"}));
    CLinkItem first = MakeRequest(m_server.Port(), "/", CFtpClient::kDataPassive);
    ASSERT_EQ(m_client.Connect(first, m_log.log), kResultOk);
    const struct
    {
        int type;
        const char* path;
        int result;
        bool inStep;
    } cases[] = {
        {CFtpClient::kDataPassive, "/pub/missing.bin", kResultRemoteNotFound, true},
        {CFtpClient::kDataPassive, "/pub/data.bin", kWsaConnRefused, true},
        {CFtpClient::kDataPassiveRfc, "/pub/missing.bin", kWsaConnRefused, false},
        {CFtpClient::kDataPassiveRfc, "/pub/data.bin", kWsaConnRefused, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Format("type %d, %s", c.type, c.path));
        const int logons = ServerCount("CMD USER");
        CLinkItem request = MakeRequest(m_server.Port(), c.path, c.type);
        std::string body;
        EXPECT_EQ(DownloadToMemory(m_client, request, body, m_log.log), c.result) << m_log.Text();
        EXPECT_EQ(m_client.IsConnected(), c.inStep);
        if (c.result == kResultRemoteNotFound)
        {
            EXPECT_EQ(request.GetStringValue(LI_STATUS_LINE), "550 No such file.");
        }

        CLinkItem next = MakeRequest(m_server.Port(), "/pub/small.txt", c.type);
        ASSERT_EQ(m_client.Connect(next, m_log.log), kResultOk);
        ASSERT_EQ(m_client.GetRemoteFileInfo(next, m_log.log), kResultOk) << m_log.Text();
        int64_t size = 0;
        next.GetInt64(LI_SIZE, size);
        EXPECT_EQ(size, 5);
        EXPECT_EQ(ServerCount("CMD USER") - logons, c.inStep ? 0 : 1);
    }
}

// A passive reply naming another host than the server is not followed: the
// data connection goes to the server's own address.
TEST_F(FtpClientScripted, PassiveAddressOfAnotherHostIsNotFollowed)
{
    ASSERT_TRUE(m_server.Start({"pasv-elsewhere"}));
    CLinkItem request = MakeRequest(m_server.Port(), "/", CFtpClient::kDataPassive);
    std::string body;
    EXPECT_EQ(DownloadToMemory(m_client, request, body, m_log.log), kResultOk) << m_log.Text();
    EXPECT_FALSE(body.empty());
    EXPECT_EQ(m_log.Count("PASV address 127.0.0.2 replaced by the server's address 127.0.0.1."), 1);
}

// A reply that answers nothing, already received along with the last real
// one, makes the idle connection unfit for reuse.
TEST_F(FtpClientScripted, StrayBufferedReplyIsNotReused)
{
    ASSERT_TRUE(m_server.Start({"extra-reply"}));
    CLinkItem request = MakeRequest(m_server.Port(), "/", CFtpClient::kDataPassive);
    ASSERT_EQ(m_client.Connect(request, m_log.log), kResultOk) << m_log.Text();
    EXPECT_FALSE(m_client.CheckIdleConnection());
    EXPECT_FALSE(m_client.IsConnected());
    // The next job logs on afresh.
    ASSERT_EQ(m_client.Connect(request, m_log.log), kResultOk);
    EXPECT_EQ(m_log.Count(">:\tUSER anonymous"), 2);
}

// Abort from another thread ends a read that the server never answers.
TEST_F(FtpClientScripted, AbortEndsABlockedRead)
{
    ASSERT_TRUE(m_server.Start({"stall"}));
    CLinkItem request = MakeRequest(m_server.Port(), "/", CFtpClient::kDataPassive);
    std::atomic<pid_t> worker{0};
    auto connecting = std::async(std::launch::async,
                                 [&]
                                 {
                                     worker = CurrentThreadId();
                                     return m_client.Connect(request, m_log.log);
                                 });
    const auto limit = std::chrono::seconds(10);
    for (auto start = std::chrono::steady_clock::now();
         worker == 0 && std::chrono::steady_clock::now() - start < limit;)
        std::this_thread::yield();
    ASSERT_NE(worker.load(), 0);
    EXPECT_TRUE(WaitUntilThreadSleeps(worker, limit));
    m_client.Abort();
    ASSERT_EQ(connecting.wait_for(limit), std::future_status::ready);
    EXPECT_EQ(connecting.get(), kResultStopped);
    EXPECT_FALSE(m_client.IsConnected());
}

// A server without REST still serves whole files: a refused "REST 0" asks
// for nothing that matters. A real restart point it refuses is 1020.
TEST_F(FtpClientScripted, RefusedRestZeroStillDownloadsTheWholeFile)
{
    ASSERT_TRUE(m_server.Start({"no-rest"}));
    for (int type : {CFtpClient::kDataPassive, CFtpClient::kDataActive})
    {
        CLinkItem request = MakeRequest(m_server.Port(), "/pub/data.bin", type);
        std::string body;
        EXPECT_EQ(DownloadToMemory(m_client, request, body, m_log.log, 0), kResultOk) << type << m_log.Text();
        EXPECT_TRUE(body == ScriptedDataBin()) << type << ": " << body.size() << " bytes";
        body.clear();
        EXPECT_EQ(DownloadToMemory(m_client, request, body, m_log.log, 100), kResultBadResumeOffset) << type;
        EXPECT_TRUE(body.empty());
    }
    EXPECT_TRUE(m_log.Has("Server refused to resume at 100.")) << m_log.Text();
}

// Where the server cannot resume, the download into a file fetches it whole:
// what was kept locally goes, whatever it holds.
TEST_F(FtpClientScripted, RefusedResumeFetchesTheWholeFile)
{
    ASSERT_TRUE(m_server.Start({"no-rest"}));
    CTempFolder local;
    for (int type : {CFtpClient::kDataPassive, CFtpClient::kDataActive})
    {
        const std::string path = local / ("data" + std::to_string(type) + ".bin");
        CLinkItem request =
            MakeResumeRequest(m_server.Port(), "/pub/data.bin", type, path, std::string(100, 'x'));
        ASSERT_EQ(m_client.Connect(request, m_log.log), kResultOk) << m_log.Text();
        ASSERT_EQ(m_client.DownloadToFile(request, m_log.log, nullptr), kResultOk) << type << m_log.Text();
        EXPECT_TRUE(ReadWhole(path) == ScriptedDataBin()) << type;
    }
    EXPECT_EQ(m_log.Count("Resume refused by the server: downloading the whole file."), 2);
    EXPECT_EQ(ServerCount("CMD REST 100"), 2);
}

// Servers in their stock setting refuse SIZE in ASCII mode, which is where a
// session starts and where a listing leaves a pooled connection. The type
// goes to the server only when it changes.
TEST_F(FtpClientScripted, SizeIsAskedInBinaryModeAlsoAfterAListing)
{
    ASSERT_TRUE(m_server.Start({"ascii-strict"}));
    CLinkItem file = MakeRequest(m_server.Port(), "/pub/data.bin", CFtpClient::kDataPassive);
    ASSERT_EQ(m_client.Connect(file, m_log.log), kResultOk) << m_log.Text();
    ASSERT_EQ(m_client.GetRemoteFileInfo(file, m_log.log), kResultOk) << m_log.Text();
    int64_t size = 0;
    file.GetInt64(LI_SIZE, size);
    EXPECT_EQ(size, 5000);

    CLinkItem folder = MakeRequest(m_server.Port(), "/pub", CFtpClient::kDataPassive);
    std::string listing;
    ASSERT_EQ(DownloadToMemory(m_client, folder, listing, m_log.log), kResultOk) << m_log.Text();
    EXPECT_NE(listing.find("data.bin"), std::string::npos) << listing;

    // The next job on the same connection: its type is not yet known, so
    // the download asks for the size first.
    CLinkItem next = MakeRequest(m_server.Port(), "/pub/data.bin", CFtpClient::kDataPassive);
    std::string body;
    ASSERT_EQ(DownloadToMemory(m_client, next, body, m_log.log), kResultOk) << m_log.Text();
    EXPECT_TRUE(body == ScriptedDataBin()) << body.size() << " bytes";
    EXPECT_FALSE(m_log.Has("SIZE not allowed")) << m_log.Text();
    EXPECT_EQ(ServerCount("CMD USER"), 1);
    EXPECT_EQ(ServerCount("CMD TYPE I"), 2);
    EXPECT_EQ(ServerCount("CMD TYPE A"), 1);
}

// A text file that is resumed (the job marks such files ASCII) resumes in
// binary mode: the local part holds the server's bytes, and the server
// refuses a restart in ASCII mode.
TEST_F(FtpClientScripted, TextFileResumesInBinaryMode)
{
    ASSERT_TRUE(m_server.Start({"ascii-strict"}));
    CTempFolder local;
    const std::string path = local / "small.txt";
    CLinkItem request =
        MakeResumeRequest(m_server.Port(), "/pub/small.txt", CFtpClient::kDataPassive, path, "he", true);
    ASSERT_EQ(m_client.Connect(request, m_log.log), kResultOk) << m_log.Text();
    ASSERT_EQ(m_client.DownloadToFile(request, m_log.log, nullptr), kResultOk) << m_log.Text();
    EXPECT_EQ(ReadWhole(path), "hello");
    EXPECT_EQ(ServerCount("CMD REST 2"), 1);
    EXPECT_EQ(ServerCount("CMD TYPE A"), 0);
    EXPECT_TRUE(m_log.Has("Resuming in binary mode")) << m_log.Text();
}

// The server closing the data connection before the size it announced and
// then saying all went well: the file is short, and that is a failure,
// whatever told the size: SIZE (asked before RETR unless just answered), the
// "150" reply, or the listing the request came from (which a refused SIZE
// leaves standing).
TEST_F(FtpClientScripted, DataClosedBeforeTheAnnouncedSizeFails)
{
    const struct
    {
        const char* name;
        const char* option; // of the early-close mode: "announce", "no-size", "size-550" or none
        bool askSize;       // GetRemoteFileInfo (SIZE) runs first
        int64_t listed;     // LI_SIZE as a listing gave it (-1: none)
        int64_t offset;
        int result;
        const char* logged;
    } cases[] = {
        {"150 announces", "announce", false, -1, CFtpClient::kNoOffset, kResultDataClosed,
         "bytes expected 5000, received 10."},
        {"150 announces, resumed", "announce", false, -1, 100, kResultDataClosed,
         "bytes expected 4900, received 10."},
        {"SIZE announces", nullptr, true, -1, CFtpClient::kNoOffset, kResultDataClosed,
         "bytes expected 5000, received 10."},
        {"SIZE announces, resumed", nullptr, true, -1, 100, kResultDataClosed, "bytes expected 4900, received 10."},
        // Queued from a listing: SIZE is asked before RETR and holds the body
        // to the server's size, not the listing's.
        {"listing, SIZE asked", nullptr, false, 7000, CFtpClient::kNoOffset, kResultDataClosed,
         "bytes expected 5000, received 10."},
        // SIZE refused and nothing in the "150": the listing's size holds.
        {"listing, SIZE refused", "no-size", false, 5000, CFtpClient::kNoOffset, kResultDataClosed,
         "bytes expected 5000, received 10."},
        {"listing, SIZE refused, resumed", "no-size", false, 5000, 100, kResultDataClosed,
         "bytes expected 4900, received 10."},
        // A file of unknown size: SIZE is asked before RETR.
        {"size unknown, SIZE asked", nullptr, false, -1, CFtpClient::kNoOffset, kResultDataClosed,
         "bytes expected 5000, received 10."},
        {"size unknown, SIZE asked, resumed", nullptr, false, -1, 100, kResultDataClosed,
         "bytes expected 4900, received 10."},
        // SIZE refused and nothing else tells the size: RETR still runs, and
        // the closing data connection ends the body.
        {"size unknown, SIZE refused", "no-size", false, -1, CFtpClient::kNoOffset, kResultOk, "SIZE /pub/data.bin"},
        {"size unknown, SIZE refused with 550", "size-550", false, -1, CFtpClient::kNoOffset, kResultOk,
         "550 Could not get file size."},
    };
    for (const auto& c : cases)
    {
        CScriptedFtpServer server;
        ASSERT_TRUE(c.option ? server.Start({"early-close", c.option}) : server.Start({"early-close"}));
        CFtpClient client;
        client.SetServices({.m_settings = &TestSettings(), .m_prompts = &m_silentQueue});
        LogRef log;
        CLinkItem request = MakeRequest(server.Port(), "/pub/data.bin", CFtpClient::kDataPassive);
        ASSERT_EQ(client.Connect(request, log.log), kResultOk) << c.name;
        if (c.askSize)
        {
            ASSERT_EQ(client.GetRemoteFileInfo(request, log.log), kResultOk) << c.name;
        }
        else
            request.SetInt(LI_RESOURCE_TYPE, 1);
        if (c.listed >= 0)
            request.SetInt64(LI_SIZE, c.listed);
        CByteBuffer buffer;
        CMemorySink sink(&buffer);
        EXPECT_EQ(client.Download(request, sink, c.offset, -1, log.log, nullptr), c.result) << c.name << "\n"
                                                                                            << log.Text();
        EXPECT_EQ(buffer.GetLength(), 10) << c.name;
        if (c.logged)
        {
            EXPECT_TRUE(log.Has(c.logged)) << c.name << "\n" << log.Text();
        }
        // The closing reply was read: the connection is still in step.
        EXPECT_TRUE(client.CheckIdleConnection()) << c.name;
    }
}

// A listing may be stale: the file changed since. The server's SIZE answer
// wins over the listing's size, so a whole file is no failure, whether the
// listing said more or less.
TEST_F(FtpClientScripted, StaleListingSizeGivesWayToTheServersSize)
{
    ASSERT_TRUE(m_server.Start({"normal"}));
    for (int64_t listed : {9000, 10})
    {
        CLinkItem request = MakeRequest(m_server.Port(), "/pub/data.bin", CFtpClient::kDataPassive);
        request.SetInt(LI_RESOURCE_TYPE, 1);
        request.SetInt64(LI_SIZE, listed);
        std::string body;
        EXPECT_EQ(DownloadToMemory(m_client, request, body, m_log.log), kResultOk) << listed << m_log.Text();
        EXPECT_TRUE(body == ScriptedDataBin()) << listed << ": " << body.size() << " bytes";
    }
    EXPECT_EQ(ServerCount("CMD SIZE /pub/data.bin"), 2);
}

// "Connections/Connection Timeout" bounds every wait of both connections: a
// reply that never comes or never ends, a data connection that stays silent
// or is never opened.
TEST_F(FtpClientScripted, ConnectionTimeoutSettingBoundsBothConnections)
{
    CPropertySet settings;
    settings.SetInt(SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 1);
    // Far below the default of 60 s, with room for the sweep and a slow machine.
    const auto bound = std::chrono::seconds(15);
    const struct
    {
        const char* mode;
        int dataType;
        int result;
    } cases[] = {
        {"stall", CFtpClient::kDataPassive, kResultTimeout},
        {"data-stall", CFtpClient::kDataPassive, kResultTimeout},
        {"data-stall", CFtpClient::kDataActive, kWsaTimedOut},
        // A reply whose last line never comes, and one that trickles a byte
        // at a time: the time-out bounds the whole reply, not each receive.
        {"multiline-stall", CFtpClient::kDataPassive, kResultTimeout},
        {"trickle", CFtpClient::kDataPassive, kResultTimeout},
    };
    for (const auto& c : cases)
    {
        CScriptedFtpServer server;
        ASSERT_TRUE(server.Start({c.mode}));
        CFtpClient client;
        client.SetServices({.m_settings = &settings, .m_prompts = &m_silentQueue});
        LogRef log;
        CLinkItem request = MakeRequest(server.Port(), "/pub/data.bin", c.dataType);
        const auto start = std::chrono::steady_clock::now();
        std::string body;
        EXPECT_EQ(DownloadToMemory(client, request, body, log.log), c.result) << c.mode << "\n" << log.Text();
        EXPECT_LT(std::chrono::steady_clock::now() - start, bound) << c.mode << " " << c.dataType;
    }
}

// In active mode anyone may reach the client's listening port; only the
// server delivers the file.
TEST_F(FtpClientScripted, ActiveDataConnectionIsTakenOnlyFromTheServer)
{
    ASSERT_TRUE(m_server.Start({"port-intruder"}));
    CLinkItem request = MakeRequest(m_server.Port(), "/pub/data.bin", CFtpClient::kDataActive);
    std::string body;
    ASSERT_EQ(DownloadToMemory(m_client, request, body, m_log.log), kResultOk) << m_log.Text();
    EXPECT_TRUE(body == ScriptedDataBin()) << body.size() << " bytes";
    EXPECT_TRUE(m_log.Has("Connection from 127.0.0.2:")) << m_log.Text();
    EXPECT_TRUE(m_log.Has("refused: only 127.0.0.1 may connect.")) << m_log.Text();
}

// A long listing arrives whole, and only its head is copied into the log.
TEST_F(FtpClientScripted, LongListingIsNotCopiedWholeIntoTheLog)
{
    ASSERT_TRUE(m_server.Start({"long-listing"}));
    CLinkItem folder = MakeRequest(m_server.Port(), "/pub", CFtpClient::kDataPassive);
    std::string listing;
    ASSERT_EQ(DownloadToMemory(m_client, folder, listing, m_log.log), kResultOk) << m_log.Text();
    // ftp_faults_server.py LONG_LISTING_LINES.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 6000);
    EXPECT_NE(listing.find("file05999.bin"), std::string::npos);
    const std::string text = m_log.Text();
    EXPECT_NE(text.find("file00000.bin"), std::string::npos);
    EXPECT_EQ(text.find("file05999.bin"), std::string::npos);
    EXPECT_LT(text.size(), static_cast<size_t>(kMaxLoggedBodySize) + 8192);
    EXPECT_TRUE(
        m_log.Has(Format("Listing longer than %d bytes: the rest is not logged.", kMaxLoggedBodySize)));
}

// A listing read only for its links (the link checker's) stops after
// kMaxReadForLinksSize bytes: the data connection is closed there, and the
// control connection too rather than wait for the server's closing reply;
// what came is a whole download. A listing the user asked for is taken to
// its end (the server's own limit here).
TEST_F(FtpClientScripted, ListingReadForLinksStopsAtItsCap)
{
    for (const bool forLinks : {true, false})
    {
        SCOPED_TRACE(forLinks ? "read for links" : "asked for");
        CScriptedFtpServer server;
        ASSERT_TRUE(server.Start({"endless-listing"}));
        CFtpClient client;
        client.SetServices({.m_settings = &TestSettings(), .m_prompts = &m_silentQueue});
        LogRef log;
        CTempFolder local;
        CLinkItem folder = MakeRequest(server.Port(), "/pub", CFtpClient::kDataPassive);
        folder.SetString(LI_LOCAL_FILE, (local / "listing.txt").c_str());
        if (forLinks)
            folder.SetFlag(LI_FLAG_READ_FOR_LINKS);
        ASSERT_EQ(client.Connect(folder, log.log), kResultOk) << log.Text();
        ASSERT_EQ(client.DownloadToFile(folder, log.log, nullptr), kResultOk) << log.Text();
        const std::string listing = ReadWhole(local / "listing.txt");
        const int64_t sent = WaitForSentBytes([&] { return server.Log(); });
        // ftp_faults_server.py ENDLESS_LIMIT.
        const int64_t serverLimit = 64 * 1024 * 1024;
        ASSERT_GT(serverLimit, kMaxReadForLinksSize + 16 * 1024 * 1024);
        if (forLinks)
        {
            EXPECT_EQ(static_cast<int64_t>(listing.size()), kMaxReadForLinksSize);
            EXPECT_FALSE(client.IsConnected());
            // What the sockets' buffers held when the client went, no more.
            EXPECT_GT(sent, 0) << server.Log();
            EXPECT_LT(sent, kMaxReadForLinksSize + 16 * 1024 * 1024);
        }
        else
        {
            EXPECT_GE(static_cast<int64_t>(listing.size()), serverLimit);
            EXPECT_EQ(static_cast<int64_t>(listing.size()), sent);
        }
        EXPECT_EQ(listing.compare(0, 14, "-rw-r--r--    "), 0);
    }
}

TEST_F(FtpClientScripted, ShortDataIsNeverASuccess)
{
    // Unknown length and no size to be had (SIZE refused, nothing in the
    // "150"): the server's "426" closing reply tells.
    CScriptedFtpServer refusing;
    ASSERT_TRUE(refusing.Start({"short-data", "no-size"}));
    CFtpClient client;
    client.SetServices({.m_settings = &TestSettings(), .m_prompts = &m_silentQueue});
    CLinkItem unsized = MakeRequest(refusing.Port(), "/pub/data.bin", CFtpClient::kDataPassive);
    unsized.SetInt(LI_RESOURCE_TYPE, 1);
    std::string body;
    EXPECT_EQ(DownloadToMemory(client, unsized, body, m_log.log), kResultFtp4xx) << m_log.Text();
    EXPECT_EQ(body, ScriptedDataBin().substr(0, 10));

    ASSERT_TRUE(m_server.Start({"short-data"}));
    CLinkItem request = MakeRequest(m_server.Port(), "/pub/data.bin", CFtpClient::kDataPassive);
    request.SetInt(LI_RESOURCE_TYPE, 1);
    // The size SIZE gave tells.
    body.clear();
    EXPECT_EQ(DownloadToMemory(m_client, request, body, m_log.log), kResultDataClosed) << m_log.Text();
    EXPECT_EQ(body, ScriptedDataBin().substr(0, 10));
    // Known length: the byte count tells.
    body.clear();
    EXPECT_EQ(DownloadToMemory(m_client, request, body, m_log.log, 100, 5000), kResultDataClosed);
    EXPECT_TRUE(m_log.Has("Transfer aborted: connection closed by server, bytes expected 5000, received 10."))
        << m_log.Text();
    EXPECT_EQ(body, ScriptedDataBin().substr(100, 10));
}

// Servers refuse SIZE for files that are there: for a download that only
// leaves the size unknown, and RETR tells whether the file is there. Its
// 550 is "remote file not found". A check asks RETR as well, and closes the
// data connection as soon as the server sends: the file there is OK, the
// missing one is not found in the server's words, with any data connection,
// and the control connection stays in step throughout.
TEST_F(FtpClientScripted, ARefusedSizeLeavesItToRetr)
{
    ASSERT_TRUE(m_server.Start({"size-550"}));
    CLinkItem there = MakeRequest(m_server.Port(), "/pub/data.bin", CFtpClient::kDataPassive);
    std::string body;
    ASSERT_EQ(DownloadToMemory(m_client, there, body, m_log.log), kResultOk) << m_log.Text();
    EXPECT_TRUE(body == ScriptedDataBin()) << body.size() << " bytes";
    EXPECT_EQ(ServerCount("CMD SIZE /pub/data.bin"), 1); // not asked again before RETR

    CLinkItem missing = MakeRequest(m_server.Port(), "/pub/missing.bin", CFtpClient::kDataPassive);
    EXPECT_EQ(DownloadToMemory(m_client, missing, body, m_log.log), kResultRemoteNotFound) << m_log.Text();
    EXPECT_EQ(ServerCount("CMD RETR /pub/missing.bin"), 1);
    EXPECT_EQ(missing.GetStringValue(LI_STATUS_LINE), "550 No such file.");

    for (int type : {CFtpClient::kDataPassive, CFtpClient::kDataPassiveRfc, CFtpClient::kDataActive})
    {
        SCOPED_TRACE(type);
        CLinkItem checked = MakeRequest(m_server.Port(), "/pub/data.bin", type);
        checked.SetOperationAndFlags(LI_OP_CHECK, 0);
        ASSERT_EQ(m_client.Connect(checked, m_log.log), kResultOk);
        EXPECT_EQ(m_client.GetRemoteFileInfo(checked, m_log.log), kResultOk) << m_log.Text();
        EXPECT_EQ(GetIntOr(checked, LI_SIZE_KNOWN, -1), 0);

        CLinkItem gone = MakeRequest(m_server.Port(), "/pub/missing.bin", type);
        gone.SetOperationAndFlags(LI_OP_CHECK, 0);
        EXPECT_EQ(m_client.GetRemoteFileInfo(gone, m_log.log), kResultRemoteNotFound) << m_log.Text();
        EXPECT_EQ(gone.GetStringValue(LI_STATUS_LINE), "550 No such file.");
        EXPECT_TRUE(m_client.CheckIdleConnection());
    }
    EXPECT_EQ(ServerCount("CMD RETR /pub/data.bin"), 4);
    EXPECT_EQ(ServerCount("CMD USER"), 1);
}

// Behind a tunnel the control connection's peer is the proxy: the data
// connection's commands follow the server's address family, not the
// proxy's. A SOCKS proxy on [::1] before a server on 127.0.0.1 that knows
// neither EPSV nor EPRT: for the server named by its address, PASV, and
// PORT with this machine's IPv4 address. A name goes to the proxy, whose
// look-up alone knows the family: EPSV is asked, and PASV once the server
// refuses it.
TEST_F(FtpClientScripted, DataCommandsFollowTheServerNotTheProxy)
{
    ASSERT_TRUE(m_server.Start({"normal"}));
    CMicrosocksServer proxy;
    ASSERT_TRUE(proxy.Start({}, {}, CIpAddress::Loopback(CIpAddress::kIPv6)));
    const struct
    {
        int type;
        const char* host;
    } cases[] = {{CFtpClient::kDataPassive, "127.0.0.1"},
                 {CFtpClient::kDataActive, "127.0.0.1"},
                 {CFtpClient::kDataPassive, "localhost"}};
    for (const auto& c : cases)
    {
        CFtpClient client;
        client.SetServices({.m_settings = &TestSettings(), .m_prompts = &m_silentQueue});
        client.SetProxyKey("socks5://[::1]:" + std::to_string(proxy.Port()));
        CLinkItem request = MakeRequest(m_server.Port(), "/pub/data.bin", c.type, "", c.host);
        std::string body;
        ASSERT_EQ(DownloadToMemory(client, request, body, m_log.log), kResultOk)
            << c.type << " " << c.host << "\n"
            << m_log.Text();
        EXPECT_TRUE(body == ScriptedDataBin()) << c.type << " " << c.host;
    }
    EXPECT_TRUE(m_log.Has(Format("Connected to [::1]:%d.", proxy.Port()))) << m_log.Text();
    EXPECT_EQ(ServerCount("CMD PASV"), 2);
    EXPECT_EQ(ServerCount("CMD PORT 127,0,0,1,"), 1);
    EXPECT_EQ(ServerCount("CMD EPSV"), 1);
    EXPECT_EQ(ServerCount("CMD EPRT"), 0);
}

TEST_F(FtpClientScripted, DownloadsThroughSocks5)
{
    ASSERT_TRUE(m_server.Start({"normal"}));
    CMicrosocksServer proxy;
    ASSERT_TRUE(proxy.Start());
    m_client.SetProxyKey("socks5://127.0.0.1:" + std::to_string(proxy.Port()));
    for (int type : {CFtpClient::kDataPassive, CFtpClient::kDataActive})
    {
        CLinkItem request = MakeRequest(m_server.Port(), "/pub/data.bin", type);
        std::string body;
        ASSERT_EQ(DownloadToMemory(m_client, request, body, m_log.log), kResultOk) << m_log.Text();
        EXPECT_TRUE(body == ScriptedDataBin());
    }
    // The control connection went to the proxy, never to the server itself.
    EXPECT_TRUE(m_log.Has(Format("Connecting to 127.0.0.1:%d...", proxy.Port()))) << m_log.Text();
    EXPECT_FALSE(m_log.Has(Format("Connecting to 127.0.0.1:%d...", m_server.Port()))) << m_log.Text();
}

// On one client and one logon, over every data connection type: a missing
// file's download and check end as not found with the server's answer
// (missingStatus), a check of the file there ("pub/file.bin", "some
// bytes\n") is OK and its download brings it.
void ExpectFileVerdicts(int port, const std::string& login, const std::string& missingStatus)
{
    CPromptRequestQueue silent;
    CFtpClient client;
    client.SetServices({.m_settings = &TestSettings(), .m_prompts = &silent});
    LogRef log;
    for (int type : {CFtpClient::kDataPassive, CFtpClient::kDataPassiveRfc, CFtpClient::kDataActive})
    {
        SCOPED_TRACE(type);
        CLinkItem missing = MakeRequest(port, "/pub/missing.bin", type, login);
        std::string body;
        EXPECT_EQ(DownloadToMemory(client, missing, body, log.log), kResultRemoteNotFound) << log.Text();
        EXPECT_EQ(missing.GetStringValue(LI_STATUS_LINE), missingStatus);

        CLinkItem checked = MakeRequest(port, "/pub/file.bin", type, login);
        checked.SetOperationAndFlags(LI_OP_CHECK, 0);
        ASSERT_EQ(client.Connect(checked, log.log), kResultOk) << log.Text();
        EXPECT_EQ(client.GetRemoteFileInfo(checked, log.log), kResultOk) << log.Text();
        CLinkItem gone = MakeRequest(port, "/pub/missing.bin", type, login);
        gone.SetOperationAndFlags(LI_OP_CHECK, 0);
        EXPECT_EQ(client.GetRemoteFileInfo(gone, log.log), kResultRemoteNotFound) << log.Text();
        EXPECT_EQ(gone.GetStringValue(LI_STATUS_LINE), missingStatus);

        CLinkItem file = MakeRequest(port, "/pub/file.bin", type, login);
        ASSERT_EQ(DownloadToMemory(client, file, body, log.log), kResultOk) << log.Text();
        EXPECT_EQ(body, "some bytes\n");
    }
    EXPECT_EQ(log.Count(">:\tUSER "), 1) << log.Text();
}

// proftpd answers a transfer command for a missing file with 550 and, in
// passive mode, closes its data port, so a client that sends the command
// before connecting meets a refused connect; pure-ftpd keeps the port open.
// A SIZE that proftpd refuses (here for every path) leaves a check to RETR,
// as does the SIZE pure-ftpd refuses for a missing file.
TEST(FtpClientRealServers, MissingFileIsNotFoundAtOnceWithAnyDataConnection)
{
    for (const bool refuseSize : {false, true})
    {
        SCOPED_TRACE(refuseSize ? "proftpd, SIZE refused" : "proftpd");
        CProftpdServer server;
        ASSERT_TRUE(server.WriteFile("pub/file.bin", "some bytes\n"));
        ASSERT_TRUE(server.Start({.m_refuseSize = refuseSize}));
        ExpectFileVerdicts(server.Port(), "", "550 /pub/missing.bin: No such file or directory");
        // Only a refused SIZE sends a check's RETR for the file there.
        EXPECT_EQ(server.CountCommands("RETR /pub/file.bin"), refuseSize ? 6 : 3);
    }
    SCOPED_TRACE("pure-ftpd");
    CPureFtpdServer server;
    ASSERT_TRUE(server.WriteFile("pub/file.bin", "some bytes\n"));
    ASSERT_TRUE(server.Start());
    ExpectFileVerdicts(server.Port(),
                       std::string(CPureFtpdServer::User()) + ":" + CPureFtpdServer::Password(),
                       "550 Can't open /pub/missing.bin: No such file or directory");
}

// The name look-up through its test seam: this machine resolves no name at
// all, as behind many proxies, and every try is counted.
struct CNoResolver
{
    static inline std::atomic<int> lookups{0};
    static HostAddresses Lookup(const std::string&)
    {
        ++lookups;
        return {};
    }
    CNoResolver()
    {
        lookups = 0;
        SetHostLookupFunction(&Lookup);
    }
    ~CNoResolver() { SetHostLookupFunction(nullptr); }
    CNoResolver(const CNoResolver&) = delete;
    CNoResolver& operator=(const CNoResolver&) = delete;
};

// Behind a CONNECT tunnel the server's name goes to the proxy alone: its
// data connections (PASV names the address, PORT offers this end's) never
// look the name up here, where it could not be resolved.
TEST_F(FtpClientScripted, NameBehindATunnelIsNeverLookedUpHere)
{
    ASSERT_TRUE(m_server.Start({"normal"}));
    CTinyproxyServer proxy;
    ASSERT_TRUE(proxy.Start({m_server.Port()}));
    CNoResolver resolver;
    for (int type : {CFtpClient::kDataPassive, CFtpClient::kDataPassiveRfc, CFtpClient::kDataActive})
    {
        CFtpClient client;
        client.SetServices({.m_settings = &TestSettings(), .m_prompts = &m_silentQueue});
        client.SetProxyKey("https://127.0.0.1:" + std::to_string(proxy.Port()));
        CLinkItem request = MakeRequest(m_server.Port(), "/pub/data.bin", type, "", "localhost");
        std::string body;
        ASSERT_EQ(DownloadToMemory(client, request, body, m_log.log), kResultOk) << type << "\n"
                                                                                << m_log.Text() << proxy.Log();
        EXPECT_TRUE(body == ScriptedDataBin()) << type;
    }
    EXPECT_EQ(CNoResolver::lookups.load(), 0);
    EXPECT_TRUE(m_log.Has(Format("CONNECT localhost:%d HTTP/1.0", m_server.Port()))) << m_log.Text();
}

} // namespace
