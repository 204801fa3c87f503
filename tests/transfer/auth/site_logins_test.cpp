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
    logins.Remember(Site("http://example.org"), "alice", "wrong");
    logins.Remember(Site("http://example.org:80/x"), "alice", "secret");
    logins.Remember(Site("http://example.org"), "", "ignored"); // no user: kept nothing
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
    logins.RememberAccepted(By::kServer, Site("http://example.org"), "/private/dir", "alice", "a");
    logins.RememberAccepted(By::kServer, Site("http://example.org"), "/private/inner/page.html?x=/y/", "bob",
                            "b");
    logins.RememberAccepted(By::kServer, Site("http://example.org"), "/elsewhere/", "", "none");
    logins.RememberAccepted(By::kProxy, Site("http://proxy.example.org:3128"), "/anything/", "carol", "c");
    const struct
    {
        By by;
        const char* site;
        const char* path;
        const char* user; // null: none
    } cases[] = {
        {By::kServer, "http://example.org", "/private/dir", "alice"},
        {By::kServer, "http://example.org", "/private/other.txt", "alice"},
        {By::kServer, "http://example.org", "/private/a/b/c.txt?q=1", "alice"},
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
        std::string user = "untouched";
        std::string password = "untouched";
        EXPECT_EQ(logins.FindAccepted(c.by, Site(c.site), c.path, user, password), c.user != nullptr);
        EXPECT_EQ(user, c.user ? c.user : "untouched");
    }
    // A newer login for the same space replaces the older one.
    logins.RememberAccepted(By::kServer, Site("http://example.org"), "/private/x", "alice", "new");
    std::string user;
    std::string password;
    ASSERT_TRUE(logins.FindAccepted(By::kServer, Site("http://example.org"), "/private/y", user, password));
    EXPECT_EQ(password, "new");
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
    logins.Remember(site, "alice", "secret");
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
