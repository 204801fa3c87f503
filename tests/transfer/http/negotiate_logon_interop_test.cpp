// Negotiate logins against a Kerberos realm of the test's own (krb5kdc)
// and Apache's mod_auth_gssapi: a login with a password costs the realm one
// logon per run however many pages use it, a refused one one failed
// pre-authentication and no NTLM try, a realm whose KDC never answers is
// waited for once and a stop ends that wait, and a locked account or an
// expired password is named as such. The KDC's log (its AS_REQ and
// PREAUTH_FAILED lines) and Apache's access log are the judges.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "foundation/links/LinkItem.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/PasswordStore.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/text/ByteBuffer.h"
#include "tests/servers/ApacheGssServer.h"
#include "tests/servers/KerberosRealm.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextCount.h"
#include "transfer/auth/PromptRequestQueue.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/http/HttpClient.h"
#include "transfer/http/MemorySink.h"

namespace
{
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Only a broken client makes a test wait this long.
constexpr auto kBound = 20s;
// The pages of the site besides index.html.
constexpr int kPages = 9;

// A KDC that never answers: a TCP port that takes connections (the kernel
// completes them) and never reads a byte. Counts the connections made.
class CSilentKdc
{
public:
    CSilentKdc()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 64) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~CSilentKdc()
    {
        for (int accepted : m_accepted)
            ::close(accepted);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CSilentKdc(const CSilentKdc&) = delete;
    CSilentKdc& operator=(const CSilentKdc&) = delete;

    int Port() const { return m_port; }

    // Takes the connections waiting (held open, never read), and gives how
    // many came since the last call; waits up to wait for a first one.
    int TakeConnections(std::chrono::milliseconds wait = 0ms)
    {
        pollfd ready{m_fd, POLLIN, 0};
        (void)::poll(&ready, 1, static_cast<int>(wait.count()));
        int count = 0;
        for (int accepted; (accepted = ::accept(m_fd, nullptr, nullptr)) >= 0; ++count)
            m_accepted.push_back(accepted);
        return count;
    }

private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_accepted;
};

class NegotiateLogonInteropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_settings.SetInt(SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 5);
        m_settings.SetInt(SETTING_HTTP_ENABLE_BASIC_AUTHENTICATION, 1);
        m_settings.SetInt(SETTING_HTTP_ENABLE_NTLM_AUTHENTICATION, 1);
        m_settings.SetInt(SETTING_HTTP_ENABLE_NEGOTIATE_AUTHENTICATION, 1);
        m_settings.SetInt(SETTING_LOGS_LOG_DETAILS, 0);
        ASSERT_TRUE(m_realm.Start());
        // Every logon must prove the password, so a wrong one is a failed
        // pre-authentication in the KDC's log.
        ASSERT_TRUE(m_realm.Admin(std::string("modprinc +requires_preauth ") + CKerberosRealm::User()));
        ASSERT_TRUE(m_apache.Start(m_realm.ServiceKeytab())) << m_apache.ErrorLog();
        for (int page = 1; page <= kPages; ++page)
            ASSERT_TRUE(m_apache.WriteDocument(PageName(page), CApacheGssServer::Page()));
        m_realm.DropTicket();
    }

    static std::string PageName(int page) { return "page" + std::to_string(page) + ".html"; }

    // A page of the site, with login ("user:password@", or empty) in the
    // address.
    std::string Url(const std::string& page, const std::string& login = std::string()) const
    {
        return "http://" + login + "localhost:" + std::to_string(m_apache.Port()) + "/" + page;
    }

    static std::string Login(const std::string& password)
    {
        return std::string(CKerberosRealm::User()) + ":" + password + "@";
    }

    // One request of the run (m_queue's) on a client of its own, as the
    // pages of a crawl are.
    int Get(const std::string& url, CCapturedLog* log = nullptr)
    {
        CHttpClient client(1);
        client.SetServices(Services());
        return Get(client, url, log);
    }

    int Get(CHttpClient& client, const std::string& url, CCapturedLog* log = nullptr)
    {
        CLinkItem item;
        EXPECT_TRUE(item.SetUrl(url.c_str(), true)) << url;
        CByteBuffer buffer;
        CMemorySink sink(&buffer);
        return client.Download(item, sink, 0, -1, log ? log->Get() : nullptr, nullptr);
    }

    // The other pages at once, three at a time, as a crawl's threads fetch
    // the links of the start page; the results in page order.
    std::vector<int> GetOtherPages(const std::string& login = std::string())
    {
        std::vector<int> results(kPages, -1);
        std::vector<std::thread> threads;
        for (int first = 0; first < 3; ++first)
            threads.emplace_back(
                [&, first]
                {
                    for (int page = first; page < kPages; page += 3)
                        results[page] = Get(Url(PageName(page + 1), login));
                });
        for (std::thread& thread : threads)
            thread.join();
        return results;
    }

    // Apache's access log once it holds count lines with piece (it writes
    // each after its answer went out).
    std::string AccessLogWith(const std::string& piece, int count) const
    {
        const auto deadline = Clock::now() + kBound;
        std::string log = m_apache.AccessLog();
        while (CountOf(log, piece) < size_t(count) && Clock::now() < deadline)
        {
            std::this_thread::sleep_for(10ms);
            log = m_apache.AccessLog();
        }
        return log;
    }

    // "200 alice@REALM": a page served to the realm's user.
    static std::string Accepted()
    {
        return std::string("200 ") + CKerberosRealm::User() + "@" + CKerberosRealm::Realm();
    }

    // The logons the realm granted (an AS exchange that issued a ticket),
    // and every AS request it saw (a logon that must prove the password
    // first meets "pre-authentication required").
    int Logons() const { return m_realm.CountKdcLines({"AS_REQ", ": ISSUE:"}); }
    int AsRequests() const { return m_realm.CountKdcLines({"AS_REQ"}); }
    int FailedPreauthentications() const { return m_realm.CountKdcLines({"AS_REQ", "PREAUTH_FAILED"}); }

    CTransferServices Services()
    {
        return {.m_settings = &m_settings, .m_passwords = &m_passwords, .m_prompts = &m_queue};
    }

    CKerberosRealm m_realm;
    CApacheGssServer m_apache;
    CPropertySet m_settings;
    CPasswordStore m_passwords;
    // The run: nobody answers its prompts unless a test does.
    CPromptRequestQueue m_queue{60s, 50ms};
};

// The case of a crawl that starts from an address with the login in it:
// the start page logs on, and the site's other pages (addresses without a
// login, fetched three at a time) use that one logon.
TEST_F(NegotiateLogonInteropTest, ALoginInTheStartAddressLogsOnOnceForTheSite)
{
    CCapturedLog log;
    ASSERT_EQ(Get(Url("index.html", Login(CKerberosRealm::Password())), &log), kResultOk)
        << log.Text() << m_apache.ErrorLog();
    for (int result : GetOtherPages())
        EXPECT_EQ(result, kResultOk);
    const std::string access = AccessLogWith(Accepted(), kPages + 1);
    EXPECT_EQ(CountOf(access, Accepted()), size_t(kPages + 1)) << access;
    EXPECT_EQ(Logons(), 1) << m_realm.KdcLog();
    EXPECT_LE(AsRequests(), 2) << m_realm.KdcLog();
    // The service ticket, got with the logon's ticket, is kept with it.
    EXPECT_EQ(m_realm.CountKdcLines({"TGS_REQ"}), 1) << m_realm.KdcLog();
    EXPECT_FALSE(log.Contains(CKerberosRealm::Password())) << log.Text();
}

// A wrong password: one failed pre-authentication in the run, however many
// pages carry it, and never an NTLM try with it (Apache sees only the
// requests without a login, each answered 401).
TEST_F(NegotiateLogonInteropTest, AWrongPasswordFailsOnceAndIsNotTriedAsNtlm)
{
    CCapturedLog log;
    EXPECT_EQ(Get(Url("index.html", Login("wrong")), &log), kResultRemoteAccessDenied) << log.Text();
    EXPECT_TRUE(
        log.Contains("Negotiate: Kerberos cannot be used for localhost: the user name or password was "
                     "refused"))
        << log.Text();
    for (int result : GetOtherPages(Login("wrong")))
        EXPECT_EQ(result, kResultRemoteAccessDenied);
    const std::string access = AccessLogWith("401 -", kPages + 1);
    EXPECT_EQ(CountOf(access, "401 -"), size_t(kPages + 1)) << access;
    EXPECT_EQ(CountOf(access, "\n"), size_t(kPages + 1)) << access;
    EXPECT_EQ(FailedPreauthentications(), 1) << m_realm.KdcLog();
    EXPECT_EQ(Logons(), 0) << m_realm.KdcLog();
    EXPECT_LE(AsRequests(), 2) << m_realm.KdcLog();
}

// A login typed at the prompt, or kept in Passwords for the site, serves the
// site's pages with one logon too.
TEST_F(NegotiateLogonInteropTest, ATypedOrStoredLoginLogsOnOnce)
{
    for (const bool typed : {true, false})
    {
        SCOPED_TRACE(typed ? "typed" : "stored");
        const int before = Logons();
        CPromptRequestQueue run{60s, 50ms};
        CPasswordStore passwords;
        CHttpClient client(1);
        client.SetServices({.m_settings = &m_settings, .m_passwords = &passwords, .m_prompts = &run});
        int asked = 0;
        if (typed)
        {
            run.SetRunning(true);
            auto first = std::async(std::launch::async, [&] { return Get(client, Url("index.html")); });
            const auto deadline = Clock::now() + kBound;
            CPromptRequest request;
            while (first.wait_for(1ms) != std::future_status::ready && Clock::now() < deadline)
                if (run.GetPending(request, kPromptLogin))
                {
                    ++asked;
                    request.m_user = CKerberosRealm::User();
                    request.m_password = CKerberosRealm::Password();
                    EXPECT_EQ(run.Answer(request), 1);
                }
            ASSERT_EQ(first.get(), kResultOk);
            EXPECT_EQ(asked, 1);
        }
        else
        {
            ASSERT_TRUE(passwords.Set("http://" + std::string(CKerberosRealm::User()) +
                                          "@localhost:" + std::to_string(m_apache.Port()),
                                      CKerberosRealm::Password()));
        }
        for (int page = 1; page <= kPages; ++page)
        {
            CHttpClient other(1);
            other.SetServices({.m_settings = &m_settings, .m_passwords = &passwords, .m_prompts = &run});
            EXPECT_EQ(Get(other, Url(PageName(page))), kResultOk) << page;
        }
        EXPECT_EQ(Logons() - before, 1) << m_realm.KdcLog();
    }
    const std::string access = AccessLogWith(Accepted(), 2 * kPages + 1);
    EXPECT_EQ(CountOf(access, Accepted()), size_t(2 * kPages + 1)) << access;
}

// An account the realm locked, or whose password expired, is named as such
// (retyping the password cannot help), and is not tried again in the run.
TEST_F(NegotiateLogonInteropTest, ALockedAccountOrExpiredPasswordSaysSo)
{
    const std::string user = CKerberosRealm::User();
    const struct
    {
        const char* name;
        std::string make;
        std::string undo;
        const char* says;
    } cases[] = {
        {"locked", "modprinc -allow_tix " + user, "modprinc +allow_tix " + user,
         "the account is locked or disabled in the realm"},
        {"expired", "modprinc -pwexpire \"2000-01-01\" " + user, "modprinc -pwexpire never " + user,
         "the password has expired"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_realm.Admin(c.make));
        const int before = AsRequests();
        CPromptRequestQueue run{60s, 50ms};
        for (int page = 0; page < 2; ++page)
        {
            CHttpClient client(1);
            client.SetServices({.m_settings = &m_settings, .m_passwords = &m_passwords, .m_prompts = &run});
            CCapturedLog log;
            EXPECT_EQ(Get(client,
                          Url(page == 0 ? "index.html" : PageName(page), Login(CKerberosRealm::Password())),
                          &log),
                      kResultRemoteAccessDenied);
            EXPECT_TRUE(
                log.Contains(std::string("Negotiate: Kerberos cannot be used for localhost: ") + c.says))
                << log.Text();
            EXPECT_FALSE(log.Contains("the user name or password was refused")) << log.Text();
        }
        EXPECT_LE(AsRequests() - before, 2) << m_realm.KdcLog();
        EXPECT_EQ(Logons(), 0) << m_realm.KdcLog();
        ASSERT_TRUE(m_realm.Admin(c.undo));
    }
}

// A realm whose KDC takes connections and never answers: a stop ends the
// request waiting on it at once; the logon goes on, and once the library
// gives up the realm is known to be out of reach for the rest of the run,
// so no later request waits on it or connects to it again.
TEST_F(NegotiateLogonInteropTest, ASilentRealmIsWaitedForOnceAndAStopEndsTheWait)
{
    CSilentKdc silent;
    ASSERT_NE(silent.Port(), 0);
    CTempFolder folder;
    // Read before the realm's own file: the user's default realm is the
    // silent one.
    WriteWhole(folder / "silent.conf", "[libdefaults]\n"
                                       " default_realm = SILENT.TEST\n"
                                       "[realms]\n"
                                       " SILENT.TEST = {\n"
                                       "  kdc = 127.0.0.1:" +
                                           std::to_string(silent.Port()) + "\n }\n");
    ScopedEnvironment environment;
    environment.Set("KRB5_CONFIG", (folder / "silent.conf" + ":" + m_realm.ConfigFile()).c_str());

    const std::string url = Url("index.html", Login(CKerberosRealm::Password()));
    CHttpClient stopped(1);
    stopped.SetServices(Services());
    auto waiting = std::async(std::launch::async, [&] { return Get(stopped, url); });
    EXPECT_GE(silent.TakeConnections(kBound), 1) << "the logon never reached the silent KDC";
    stopped.Abort();
    ASSERT_EQ(waiting.wait_for(kBound), std::future_status::ready) << "the stop did not end the wait";
    EXPECT_EQ(waiting.get(), kResultStopped);

    // This one waits for the logon still running (no logon of its own),
    // then learns the realm cannot be reached.
    CCapturedLog log;
    EXPECT_EQ(Get(url, &log), kResultRemoteAccessDenied) << log.Text();
    EXPECT_TRUE(
        log.Contains("Negotiate: Kerberos cannot be used for localhost: no Kerberos realm can be reached"))
        << log.Text();
    silent.TakeConnections();

    for (int page = 1; page <= 3; ++page)
    {
        CCapturedLog again;
        EXPECT_EQ(Get(Url(PageName(page), Login(CKerberosRealm::Password())), &again),
                  kResultRemoteAccessDenied);
        EXPECT_TRUE(again.Contains("no Kerberos realm can be reached")) << again.Text();
    }
    EXPECT_EQ(silent.TakeConnections(), 0) << "the realm was tried again";
}
} // namespace
