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
