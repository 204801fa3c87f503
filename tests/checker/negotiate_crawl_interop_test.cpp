// A check of a site behind Negotiate (Apache's mod_auth_gssapi, a Kerberos
// realm of the test's own) that starts from an address with the login in
// it, and no ticket: the start page's login serves the site's other pages
// with the one logon the KDC's log shows; a wrong password costs the realm
// one failed pre-authentication and is tried as nothing else.
#include "RealCrawl.h"

#include "checker/LinkChecker.h"
#include "checker/LinkNode.h"
#include "foundation/stores/Settings.h"
#include "tests/servers/ApacheGssServer.h"
#include "tests/servers/KerberosRealm.h"
#include "tests/support/TextCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
constexpr int kPages = 9;

// Apache's access log once it holds count of piece (it writes a line after
// its answer went out).
std::string AccessLogWith(const CApacheGssServer& apache, const std::string& piece, int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string log = apache.AccessLog();
    while (CountOf(log, piece) < size_t(count) && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = apache.AccessLog();
    }
    return log;
}

// The site: index.html links to nine pages.
bool WriteSite(CApacheGssServer& apache)
{
    std::string index = "<html>";
    for (int page = 1; page <= kPages; ++page)
    {
        const std::string name = "page" + std::to_string(page) + ".html";
        index += "<a href=\"" + name + "\">" + name + "</a> ";
        if (!apache.WriteDocument(name, "<html>page</html>"))
            return false;
    }
    return apache.WriteDocument("index.html", index + "</html>");
}

// The nodes of the site's pages (not the start page) in that state.
int PagesIn(CRealCrawl& crawl, int state)
{
    int count = 0;
    CLinkChecker& engine = crawl.Engine();
    for (int i = 0; i < engine.GetLinkCount(); ++i)
    {
        const CLinkNode* node = engine.GetNodeAt(i);
        count += node->m_url.find("/page") != std::string::npos && node->m_state == state ? 1 : 0;
    }
    return count;
}
} // namespace

TEST(NegotiateCrawlInterop, ALoginInTheStartAddressServesTheSiteWithOneLogon)
{
    CKerberosRealm realm;
    ASSERT_TRUE(realm.Start());
    ASSERT_TRUE(realm.Admin(std::string("modprinc +requires_preauth ") + CKerberosRealm::User()));
    realm.DropTicket();
    CApacheGssServer apache;
    ASSERT_TRUE(apache.Start(realm.ServiceKeytab())) << apache.ErrorLog();
    ASSERT_TRUE(WriteSite(apache));
    const std::string site = "localhost:" + std::to_string(apache.Port()) + "/";
    const std::string user = CKerberosRealm::User();

    for (const bool right : {true, false})
    {
        SCOPED_TRACE(right ? "right password" : "wrong password");
        const int logonsBefore = realm.CountKdcLines({"AS_REQ", ": ISSUE:"});
        const int failedBefore = realm.CountKdcLines({"AS_REQ", "PREAUTH_FAILED"});
        const size_t requestsBefore = CountOf(apache.AccessLog(), "\n");
        CRealCrawl crawl;
        for (int id : {SETTING_HTTP_ENABLE_BASIC_AUTHENTICATION, SETTING_HTTP_ENABLE_NTLM_AUTHENTICATION,
                       SETTING_HTTP_ENABLE_NEGOTIATE_AUTHENTICATION})
            crawl.Settings().SetInt(id, std::stoi(GetSettingDefaultText(id)));
        // Nobody answers a prompt here.
        const std::string password = right ? CKerberosRealm::Password() : "wrong";
        CTaskSettings task("http://" + user + ":" + password + "@" + site + "index.html", &crawl.Settings());
        task.SetInt(TASK_RECURSION, 10);
        task.SetInt(TASK_FILTER_EXTERNAL, 1);
        crawl.Check(task);

        if (right)
        {
            EXPECT_EQ(PagesIn(crawl, kStateDownloaded), kPages);
            EXPECT_EQ(realm.CountKdcLines({"AS_REQ", ": ISSUE:"}) - logonsBefore, 1) << realm.KdcLog();
            const std::string served = "200 " + user + "@" + CKerberosRealm::Realm();
            EXPECT_EQ(CountOf(AccessLogWith(apache, served, kPages + 1), served), size_t(kPages + 1))
                << apache.AccessLog();
        }
        else
        {
            // The start page ends broken; nothing else is asked of anyone.
            EXPECT_EQ(realm.CountKdcLines({"AS_REQ", "PREAUTH_FAILED"}) - failedBefore, 1) << realm.KdcLog();
            EXPECT_EQ(realm.CountKdcLines({"AS_REQ", ": ISSUE:"}), logonsBefore) << realm.KdcLog();
            const std::string log = AccessLogWith(apache, "\n", int(requestsBefore) + 1);
            EXPECT_EQ(CountOf(log, "\n") - requestsBefore, 1u) << log;
        }
    }
}
