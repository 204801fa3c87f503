// Where a client finds a login for a site before asking: the logins typed
// in this run and the ones kept in the password store, each only for its own
// site; and the turns that make the requests of one site ask once.

#include "transfer/auth/SiteLogins.h"

#include "foundation/stores/PasswordStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

namespace
{
CUrlParts Site(const char* url)
{
    CUrlParts parts;
    std::string path;
    EXPECT_TRUE(ParseUrlToParts(url, parts, path, true)) << url;
    return parts;
}

TEST(SiteLogins, AStoredLoginServesOnlyItsSite)
{
    CPasswordStore store;
    ASSERT_TRUE(store.Set("http://alice@example.org:8080", "secret"));
    ASSERT_TRUE(store.Set("http://example.org:9090", "no user"));
    ASSERT_TRUE(store.Set("ftp://bob@example.org", "ftp"));
    const struct
    {
        const char* site;
        bool found;
    } cases[] = {
        {"http://example.org:8080/any/page.html", true},
        {"http://EXAMPLE.org:8080", true},
        {"http://example.org:8081", false},  // another port
        {"https://example.org:8080", false}, // another scheme
        {"http://www.example.org:8080", false},
        {"http://example.org:9090", false}, // an entry without a user is no login
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.site);
        std::string user = "untouched";
        std::string password = "untouched";
        EXPECT_EQ(FindStoredSiteLogin(store, Site(c.site), user, password), c.found);
        EXPECT_EQ(user, c.found ? "alice" : "untouched");
        EXPECT_EQ(password, c.found ? "secret" : "untouched");
    }
    std::string user;
    std::string password;
    EXPECT_TRUE(FindStoredSiteLogin(store, Site("ftp://example.org:21/pub"), user, password));
    EXPECT_EQ(user, "bob");
}

TEST(SiteLogins, ATypedLoginServesItsSiteAndTheLatestWins)
{
    CSessionLogins logins;
    std::string user;
    std::string password;
    EXPECT_FALSE(logins.Find(Site("http://example.org"), user, password));
    logins.Remember(Site("http://example.org"), "Staff", "alice", "wrong");
    logins.Remember(Site("http://example.org:80/x"), "Staff", "alice", "secret");
    logins.Remember(Site("http://example.org"), "Staff", "", "ignored"); // no user: kept nothing
    ASSERT_TRUE(logins.Find(Site("http://example.org/page"), user, password));
    EXPECT_EQ(user, "alice");
    EXPECT_EQ(password, "secret");
    EXPECT_FALSE(logins.Find(Site("http://other.example.org"), user, password));
    EXPECT_FALSE(logins.Find(Site("https://example.org"), user, password));
}

// An accepted Basic login covers the folder of the challenged path and what
// lies below it on that site (RFC 7617's protection space); the deepest
// space wins; a proxy's covers every request through it, and is never
// offered to a server on the same host and port.
TEST(SiteLogins, AnAcceptedLoginServesItsProtectionSpace)
{
    using By = CSessionLogins::EAcceptedBy;
    CSessionLogins logins;
    logins.RememberAccepted(By::kServer, Site("http://example.org"), "/private/dir", "Private", "alice", "a");
    logins.RememberAccepted(By::kServer, Site("http://example.org"), "/private/inner/page.html?x=/y/",
                            "Private", "bob", "b");
    logins.RememberAccepted(By::kServer, Site("http://example.org"), "/elsewhere/", "Private", "", "none");
    logins.RememberAccepted(By::kProxy, Site("http://proxy.example.org:3128"), "/anything/", "Proxy", "carol",
                            "c");
    const struct
    {
        By by;
        const char* site;
        const char* path;
        const char* user; // null: none
        // Accepted for the request's own folder, not only presumed.
        bool inItsFolder = true;
    } cases[] = {
        {By::kServer, "http://example.org", "/private/dir", "alice"},
        {By::kServer, "http://example.org", "/private/other.txt", "alice"},
        {By::kServer, "http://example.org", "/private/a/b/c.txt?q=1", "alice", false},
        {By::kServer, "http://example.org", "/private/inner/x.png", "bob"},
        {By::kServer, "http://example.org", "/private", nullptr},
        {By::kServer, "http://example.org", "/privateer/x", nullptr},
        {By::kServer, "http://example.org", "/", nullptr},
        {By::kServer, "http://example.org", "/elsewhere/x", nullptr},
        {By::kServer, "https://example.org", "/private/x", nullptr},
        {By::kServer, "http://example.org:8080", "/private/x", nullptr},
        {By::kServer, "http://other.example.org", "/private/x", nullptr},
        {By::kProxy, "http://proxy.example.org:3128", "/", "carol"},
        {By::kProxy, "http://proxy.example.org:3128", "/some/where", "carol"},
        {By::kProxy, "https://proxy.example.org:3128", "/", "carol"},
        {By::kProxy, "http://proxy.example.org:8080", "/", nullptr},
        {By::kServer, "http://proxy.example.org:3128", "/", nullptr},
        {By::kProxy, "http://example.org", "/private/x", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.site) + c.path);
        CSessionLogins::CAcceptedLogin accepted{"untouched", "untouched", "untouched", false};
        EXPECT_EQ(logins.FindAccepted(c.by, Site(c.site), c.path, accepted), c.user != nullptr);
        EXPECT_EQ(accepted.m_user, c.user ? c.user : "untouched");
        if (c.user)
        {
            EXPECT_EQ(accepted.m_inItsFolder, c.inItsFolder);
            EXPECT_EQ(accepted.m_realm, c.by == By::kServer ? "Private" : "");
        }
    }
    // A newer login for the same space replaces the older one.
    logins.RememberAccepted(By::kServer, Site("http://example.org"), "/private/x", "Private", "alice", "new");
    CSessionLogins::CAcceptedLogin accepted;
    ASSERT_TRUE(logins.FindAccepted(By::kServer, Site("http://example.org"), "/private/y", accepted));
    EXPECT_EQ(accepted.m_password, "new");
}

// A login a realm refused leaves that realm's space at once and is never
// found for it again, while it still serves the realms that took it; with
// none left for the realm, nothing is found.
TEST(SiteLogins, ARefusedLoginIsNeverFoundForItsRealmAgain)
{
    using By = CSessionLogins::EAcceptedBy;
    CSessionLogins logins;
    const CUrlParts site = Site("http://example.org");
    logins.RememberAccepted(By::kServer, site, "/team/index.html", "Team", "alice", "a");
    logins.RememberAccepted(By::kServer, site, "/staff/index.html", "Staff", "alice", "a");
    logins.Remember(site, "Board", "bob", "b");
    logins.Remember(site, "", "carol", "c");
    using Found = CSessionLogins::EFoundLogin;
    Found where = Found::kNone;
    const auto forRealm = [&](const char* realm)
    {
        std::string user = "none";
        std::string password;
        where = logins.FindForRealm(site, realm, user, password);
        EXPECT_EQ(where != Found::kNone, user != "none") << realm;
        return user;
    };
    const auto atOnce = [&](const char* path)
    {
        CSessionLogins::CAcceptedLogin accepted{"none", "", "", false};
        const bool found = logins.FindAccepted(By::kServer, site, path, accepted);
        EXPECT_EQ(found, accepted.m_user != "none") << path;
        return accepted.m_user;
    };
    // The accepted login first, else the one typed for the realm, else
    // the one typed last.
    EXPECT_EQ(forRealm("Team"), "alice");
    EXPECT_EQ(where, Found::kAcceptedThere);
    EXPECT_EQ(forRealm("Board"), "bob");
    EXPECT_EQ(where, Found::kTyped);
    EXPECT_EQ(forRealm("Elsewhere"), "carol");

    logins.NoteRefused(site, "Team", "alice", "a");
    EXPECT_TRUE(logins.IsRefused(site, "Team", "alice", "a"));
    EXPECT_FALSE(logins.IsRefused(site, "Team", "alice", "other"));
    EXPECT_FALSE(logins.IsRefused(site, "Staff", "alice", "a"));
    EXPECT_FALSE(logins.IsRefused(Site("http://example.org:8080"), "Team", "alice", "a"));
    EXPECT_EQ(atOnce("/team/page.html"), "none");
    EXPECT_EQ(forRealm("Team"), "carol");
    EXPECT_EQ(atOnce("/staff/page.html"), "alice");
    EXPECT_EQ(forRealm("Staff"), "alice");

    logins.NoteRefused(site, "Board", "bob", "b");
    EXPECT_EQ(forRealm("Board"), "carol");
    logins.NoteRefused(site, "Board", "carol", "c");
    EXPECT_EQ(forRealm("Board"), "none");
    // A newer answer for the realm serves it.
    logins.Remember(site, "Board", "bob", "new");
    EXPECT_EQ(forRealm("Board"), "bob");
    // Another site knows nothing of these refusals.
    logins.Remember(Site("http://example.net"), "Board", "carol", "c");
    std::string user;
    std::string password;
    EXPECT_EQ(logins.FindForRealm(Site("http://example.net"), "Board", user, password), Found::kTyped);
    EXPECT_EQ(user, "carol");
}

// A challenge of another realm met below the folder of an accepted login
// shows the folder holds more than one space: its login then goes at once
// only to the folder itself, on that site alone; a challenge of its own realm
// changes nothing.
TEST(SiteLogins, AnotherRealmBelowAFolderKeepsItsLoginToTheFolderItself)
{
    using By = CSessionLogins::EAcceptedBy;
    CSessionLogins logins;
    const CUrlParts site = Site("http://example.org");
    const CUrlParts other = Site("http://example.net");
    logins.RememberAccepted(By::kServer, site, "/team/index.html", "Team", "alice", "a");
    logins.RememberAccepted(By::kServer, other, "/team/index.html", "Team", "alice", "a");
    const auto atOnce = [&](const CUrlParts& where, const char* path)
    {
        CSessionLogins::CAcceptedLogin accepted{"none", "", "", false};
        const bool found = logins.FindAccepted(By::kServer, where, path, accepted);
        EXPECT_EQ(found, accepted.m_user != "none") << path;
        return accepted.m_user;
    };
    EXPECT_EQ(atOnce(site, "/team/board/one/a.txt"), "alice");
    logins.NoteChallenge(site, "/team/docs/a.txt", "Team");
    EXPECT_EQ(atOnce(site, "/team/board/one/a.txt"), "alice");

    logins.NoteChallenge(site, "/team/board/one/a.txt", "Board");
    const struct
    {
        const char* path;
        const char* user;
    } cases[] = {
        {"/team/x.html", "alice"},
        {"/team/board/one/a.txt", "none"},
        {"/team/board/two/b.txt", "none"},
        {"/team/docs/c.txt", "none"},
        {"/elsewhere/d.txt", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(atOnce(site, c.path), c.user) << c.path;
    EXPECT_EQ(atOnce(other, "/team/board/two/b.txt"), "alice");

    // The deeper space's own login serves it and what lies below.
    logins.RememberAccepted(By::kServer, site, "/team/board/one/a.txt", "Board", "bob", "b");
    EXPECT_EQ(atOnce(site, "/team/board/one/deeper/c.txt"), "bob");
    // Another realm in the folder itself: nothing is sure there either.
    logins.NoteChallenge(site, "/team/index.html", "Other");
    EXPECT_EQ(atOnce(site, "/team/x.html"), "none");
}

// While one request asks for a site's login, another of the same site waits
// for its turn (and then finds the answer); another site never waits; a stop
// ends the wait.
TEST(SiteLogins, RequestsOfOneSiteTakeTurnsToAsk)
{
    using namespace std::chrono_literals;
    CSessionLogins logins;
    const CUrlParts site = Site("http://example.org");
    std::atomic<int> running{0};
    ASSERT_TRUE(logins.BeginAsking(site, running));
    ASSERT_TRUE(logins.BeginAsking(Site("http://example.net"), running));
    logins.EndAsking(Site("http://example.net"));

    auto waiting = std::async(std::launch::async, [&] {
        if (!logins.BeginAsking(site, running))
            return std::string("no turn");
        std::string user;
        std::string password;
        logins.Find(site, user, password);
        logins.EndAsking(site);
        return user;
    });
    // The answer comes before the turn ends: a request that did not wait
    // would have found nothing.
    logins.Remember(site, "Private", "alice", "secret");
    logins.EndAsking(site);
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), "alice");

    ASSERT_TRUE(logins.BeginAsking(site, running));
    std::atomic<int> stopped{0};
    auto stopping = std::async(std::launch::async, [&] { return logins.BeginAsking(site, stopped); });
    stopped = 1;
    ASSERT_EQ(stopping.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(stopping.get());
    logins.EndAsking(site);
}
} // namespace
