#include "foundation/stores/SiteCache.h"

#include "foundation/desktop/AppIdentity.h"
#include "platform/core/OleDateTime.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TemporaryDataFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// A date text the given number of days before now, as the transfer engine
// stores it in LI_INFO_DATE.
std::string DaysAgo(double days)
{
    return COleDateTime(COleDateTime::GetCurrentTime().GetValue() - days).Format("%m/%d/%Y %H:%M:%S");
}

CLinkItem MakeItem(const char* url, int type, const std::string& added)
{
    CLinkItem item;
    EXPECT_TRUE(item.SetUrl(url, true)) << url;
    item.SetInt(LI_RESOURCE_TYPE, type);
    item.SetString(LI_INFO_DATE, added.c_str());
    return item;
}

CLinkItem Request(const char* url)
{
    CLinkItem item;
    EXPECT_TRUE(item.SetUrl(url, true)) << url;
    return item;
}

std::vector<std::string> EnumeratedKeys(CSiteCache& cache)
{
    std::vector<std::string> keys;
    cache.Enumerate([&keys](const CLinkItem& item) { keys.push_back(GetSiteCacheKey(item)); });
    return keys;
}

class SiteCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_temp.Path().empty());
        UseTemporaryDataFolder(m_env, m_temp, m_identity);
        m_path = m_identity.GetDataFolderPath() + "/" + kSiteCacheFileName;
        ASSERT_EQ(m_path, m_temp / "data/Quorvat Software/Tanglewarden/InfoCache.txt");
    }

    CTempFolder m_temp;
    ScopedEnvironment m_env;
    CAppIdentity m_identity;
    std::string m_path;
};
} // namespace

TEST_F(SiteCacheTest, FileRoundTripKeepsEveryAttribute)
{
    const std::string added = DaysAgo(0.5);
    struct Values
    {
        const char* url;
        const char* etag;
        const char* contentType;
        const char* location;
        const char* redirectPath;
        const char* redirect;
    };
    const Values rows[] = {
        {"http://ann:secret@Example.com:8080/a/page.html?x=1", "\"abc\"", "text/html; charset=\"utf-8\"",
         "http://example.com/loc", "/moved here", "http://other.example/b"},
        {"https://example.com/b", "W/\"it's\"", "it's text", "'single'", "/p\"q\"", "http://x/y'z"},
        {"ftp://files.example.net/pub/c.zip", "", "", "", "", ""},
    };

    CSiteCache cache;
    for (const Values& row : rows)
    {
        CLinkItem item = MakeItem(row.url, 7, added);
        item.SetInt64(LI_SIZE, 5000000000LL);
        item.SetString(LI_TIME, "Tue, 01 Feb 2022 10:00:00 GMT");
        item.SetString(LI_ETAG, row.etag);
        item.SetString(LI_CONTENT_TYPE, row.contentType);
        item.SetString(LI_CONTENT_LOCATION, row.location);
        item.SetString(LI_REDIRECT_PATH, row.redirectPath);
        item.SetString(LI_REDIRECT_URL, row.redirect);
        cache.Store(item);
    }
    ASSERT_TRUE(cache.SaveFile(m_path));

    const std::string text = ReadWhole(m_path);
    EXPECT_EQ(text.find("secret"), std::string::npos) << "the index never holds a password";
    const std::string firstLine =
        "URL=\"ftp://files.example.net/pub/c.zip\" Added=\"" + added +
        "\" Size=\"5000000000\" Time=\"Tue, 01 Feb 2022 10:00:00 GMT\" Type=\"ARCHIVE\" "
        "E-Tag=\"\" Content-Type=\"\" Content-Location=\"\" RedirPath=\"\" Redir=\"\"\r\n";
    EXPECT_EQ(text.substr(0, firstLine.size()), firstLine);
    EXPECT_NE(text.find(" E-Tag='\"abc\"' "), std::string::npos) << text;
    EXPECT_NE(text.find(" E-Tag=W/\"it's\" "), std::string::npos) << text;

    CSiteCache loaded;
    ASSERT_TRUE(loaded.LoadFile(m_path));
    EXPECT_EQ(EnumeratedKeys(loaded), EnumeratedKeys(cache));
    for (const Values& row : rows)
    {
        SCOPED_TRACE(row.url);
        CLinkItem request = Request(row.url);
        ASSERT_TRUE(loaded.Lookup(request));
        int type = 0;
        int64_t size = 0;
        request.GetInt(LI_RESOURCE_TYPE, type);
        request.GetInt64(LI_SIZE, size);
        EXPECT_EQ(type, 7);
        EXPECT_EQ(size, 5000000000LL);
        EXPECT_EQ(request.GetStringValue(LI_INFO_DATE), added);
        EXPECT_EQ(request.GetStringValue(LI_TIME), "Tue, 01 Feb 2022 10:00:00 GMT");
        EXPECT_EQ(request.GetStringValue(LI_ETAG), row.etag);
        EXPECT_EQ(request.GetStringValue(LI_CONTENT_TYPE), row.contentType);
        EXPECT_EQ(request.GetStringValue(LI_CONTENT_LOCATION), row.location);
        EXPECT_EQ(request.GetStringValue(LI_REDIRECT_PATH), row.redirectPath);
        EXPECT_EQ(request.GetStringValue(LI_REDIRECT_URL), row.redirect);
    }

    // Saving what was loaded gives the same file.
    const std::string again = m_temp / "again.txt";
    ASSERT_TRUE(loaded.SaveFile(again));
    EXPECT_EQ(ReadWhole(again), text);
}

TEST_F(SiteCacheTest, OnlyFreshValidEntriesAreFoundAndSaved)
{
    CSiteCache cache;
    cache.Store(MakeItem("http://h/fresh", 3, DaysAgo(1)));
    cache.Store(MakeItem("http://h/stale", 3, DaysAgo(6)));
    cache.Store(MakeItem("http://h/future", 3, DaysAgo(-1)));
    cache.Store(MakeItem("http://h/unknown", 0, DaysAgo(1)));
    cache.Store(MakeItem("http://h/invalidated", 4, DaysAgo(1)));
    cache.Invalidate(Request("http://h/invalidated"));

    CLinkItem post = MakeItem("http://h/form", 3, DaysAgo(1));
    const uint8_t body[] = {'a', '=', '1'};
    post.SetBlob(LI_POST_DATA, body, sizeof body);
    cache.Store(post);

    // An item without a URL has no key: storing it must not make the root an
    // entry that every other URL-less item would find.
    CLinkItem noUrl;
    noUrl.SetInt(LI_RESOURCE_TYPE, 3);
    noUrl.SetString(LI_INFO_DATE, DaysAgo(1).c_str());
    cache.Store(noUrl);
    CLinkItem otherNoUrl;
    EXPECT_FALSE(cache.Lookup(otherNoUrl));

    // A value no attribute form can carry keeps its entry out of the file.
    CLinkItem unwritable = MakeItem("http://h/unwritable", 3, DaysAgo(1));
    unwritable.SetString(LI_ETAG, "\"a\" 'b'");
    cache.Store(unwritable);

    for (const char* url : {"http://h/stale", "http://h/future", "http://h/unknown", "http://h/invalidated",
                            "http://h/form", "http://h", "http://h/missing"})
    {
        CLinkItem request = Request(url);
        EXPECT_FALSE(cache.Lookup(request)) << url;
    }
    CLinkItem fresh = Request("http://h/fresh");
    EXPECT_TRUE(cache.Lookup(fresh));
    CLinkItem found = Request("http://h/unwritable");
    EXPECT_TRUE(cache.Lookup(found));
    // A POST request is never answered from the cache, even for a cached URL.
    fresh.SetBlob(LI_POST_DATA, body, sizeof body);
    EXPECT_FALSE(cache.Lookup(fresh));

    ASSERT_TRUE(cache.SaveFile(m_path));
    const std::string text = ReadWhole(m_path);
    EXPECT_EQ(text.find("URL=\"http://h/fresh\""), 0u) << text;
    EXPECT_EQ(text.find("\r\n"), text.size() - 2) << "exactly one line: " << text;
}

TEST_F(SiteCacheTest, EntriesShareTheLevelsOfTheirKeys)
{
    CSiteCache cache;
    const std::string added = DaysAgo(0);
    cache.Store(MakeItem("http://h/a", 3, added));
    cache.Store(MakeItem("http://h\\a\\b", 4, added));
    cache.Store(MakeItem("http://h/a//c", 5, added));
    cache.Store(MakeItem("http://g/", 6, added));

    struct LookupCase
    {
        const char* url;
        int type; // 0: not found
    };
    const LookupCase cases[] = {
        {"http://h/a", 3}, {"http://h/a/b", 4}, {"http://h/a/c", 5}, {"http://h\\a\\c/", 5}, {"http://g", 6},
        {"http://h", 0},   {"http://h/A", 0},   {"https://h/a", 0},  {"http://h:81/a", 0},   {"ftp://h/a", 0},
    };
    for (const LookupCase& row : cases)
    {
        CLinkItem request = Request(row.url);
        const bool found = cache.Lookup(request);
        EXPECT_EQ(found, row.type != 0) << row.url;
        int type = -1;
        request.GetInt(LI_RESOURCE_TYPE, type);
        if (found)
        {
            EXPECT_EQ(type, row.type) << row.url;
        }
    }
    EXPECT_EQ(EnumeratedKeys(cache),
              (std::vector<std::string>{"http://g/", "http://h/a", "http://h/\\a\\b", "http://h/a//c"}));

    // Storing again under an existing key replaces the entry's information.
    cache.Store(MakeItem("http://h/a/", 8, added));
    CLinkItem request = Request("http://h/a");
    ASSERT_TRUE(cache.Lookup(request));
    int type = 0;
    request.GetInt(LI_RESOURCE_TYPE, type);
    EXPECT_EQ(type, 8);

    // A visitor that clears the cache does not pull the tree from under the walk.
    int visited = 0;
    cache.Enumerate(
        [&cache, &visited](const CLinkItem&)
        {
            ++visited;
            cache.Clear();
        });
    EXPECT_EQ(visited, 4);
    EXPECT_TRUE(EnumeratedKeys(cache).empty());
    CLinkItem gone = Request("http://h/a/b");
    EXPECT_FALSE(cache.Lookup(gone));
}

TEST(CacheEntry, HolderKeepsItsEntryAfterTheTreeIsReleased)
{
    auto* root = new CCacheEntry();
    auto* leaf = static_cast<CCacheEntry*>(root->FindOrCreate("http:/h/a/b"));
    ASSERT_NE(dynamic_cast<CCacheEntry*>(root->Find("http:/h")), nullptr);
    leaf->Take("http://h/a/b", MakeItem("http://h/a/b", 3, DaysAgo(0)));
    EXPECT_EQ(leaf->AddRef(), 2);

    EXPECT_EQ(root->Release(), 0);
    EXPECT_EQ(leaf->GetRefCount(), 1);
    EXPECT_TRUE(leaf->IsFresh());
    EXPECT_EQ(leaf->Release(), 0); // AddressSanitizer reports a leak or a double free
}

TEST_F(SiteCacheTest, DamagedLinesAreSkipped)
{
    const std::string added = DaysAgo(0);
    const std::string good = "URL=\"http://h/good\" Added=\"" + added + "\" Type=\"HTML\"";
    static const char kGarbage[] = "\x01\xff=\"\0\"\t==";
    const std::string longLine = "URL=\"http://h/" + std::string(CSiteCache::kMaxIndexLineLength, 'x') +
                                 "\" Added=\"" + added + "\" Type=\"HTML\"";
    struct LineCase
    {
        std::string line;
        const char* url; // looked up after loading; null: nothing to find
        int64_t size;
    };
    const LineCase cases[] = {
        {"Added=\"" + added + "\" Type=\"HTML\"", nullptr, 0},                   // no URL
        {"URL=\"not a url\" Added=\"" + added + "\" Type=\"HTML\"", nullptr, 0}, // no scheme
        {"URL=\"http://h/t\" Added=\"" + added + "\" Type=\"BOGUS\"", "http://h/t", 0},
        {"URL=\"http://h/u\" Added=\"" + added + "\" Type=\"UNKNOWN\"", "http://h/u", 0},
        {"URL=\"http://h/q\" Added=\"" + added, "http://h/q", 0}, // cut short before its type
        {"URL=\"http://h/neg\" Added=\"" + added + "\" Size=\"-12\" type=\"html\"", "http://h/neg", -1},
        {"url=\"http://h/huge\" ADDED=\"" + added + "\" SIZE=\"99999999999999999999\" TYPE=\"Image\"",
         "http://h/huge", -1},
        {"URL=\"http://h/big\" Added=\"" + added + "\" Size=\" 9223372036854775807xyz\" Type=\"FILE\"",
         "http://h/big", INT64_MAX},
        {"URL=\"http://h/junk\" Added=\"" + added + "\" Size=\"junk\" Type=\"TEXT\" Other=\"x\" bare",
         "http://h/junk", 0},
        {std::string(kGarbage, sizeof kGarbage - 1), nullptr, 0},
        {longLine, nullptr, 0},
        {"", nullptr, 0},
    };
    std::string file;
    for (const LineCase& row : cases)
        file += row.line + "\n" + good + "\r\n";
    file += good; // a last line without a line end
    WriteWhole(m_path, file);

    CSiteCache cache;
    ASSERT_TRUE(cache.LoadFile(m_path));
    CLinkItem request = Request("http://h/good");
    EXPECT_TRUE(cache.Lookup(request));
    for (const LineCase& row : cases)
    {
        if (!row.url)
            continue;
        const bool loaded = row.size != 0 || std::string(row.url) == "http://h/junk";
        CLinkItem item = Request(row.url);
        ASSERT_EQ(cache.Lookup(item), loaded) << row.url;
        int64_t size = 0;
        item.GetInt64(LI_SIZE, size);
        if (loaded)
        {
            EXPECT_EQ(size, row.size) << row.url;
        }
    }
    EXPECT_EQ(EnumeratedKeys(cache),
              (std::vector<std::string>{"http://h/big", "http://h/good", "http://h/huge", "http://h/junk",
                                        "http://h/neg"}));
}

TEST_F(SiteCacheTest, LoadingAMissingFileKeepsTheCache)
{
    CSiteCache cache;
    cache.Store(MakeItem("http://h/a", 3, DaysAgo(0)));
    EXPECT_FALSE(cache.LoadFile(m_temp / "missing.txt"));
    CLinkItem request = Request("http://h/a");
    EXPECT_TRUE(cache.Lookup(request));

    // A file that opens replaces what was there.
    WriteWhole(m_path, "");
    ASSERT_TRUE(cache.LoadFile(m_path));
    EXPECT_TRUE(EnumeratedKeys(cache).empty());
}

TEST_F(SiteCacheTest, FailedSaveKeepsTheOldFile)
{
    CSiteCache cache;
    cache.Store(MakeItem("http://h/old", 3, DaysAgo(0)));
    ASSERT_TRUE(cache.SaveFile(m_path));
    const std::string old = ReadWhole(m_path);

    for (int i = 0; i < 200; ++i)
        cache.Store(MakeItem(("http://h/new/" + std::to_string(i)).c_str(), 3, DaysAgo(0)));
    {
        CFileSizeLimit limit(old.size() + 100);
        EXPECT_FALSE(cache.SaveFile(m_path));
    }
    EXPECT_EQ(ReadWhole(m_path), old);

    // A folder standing where the file should go stays a folder.
    const std::string folder = m_temp / "folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    EXPECT_FALSE(cache.SaveFile(folder));
    struct stat st = {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Two running copies: B loads, A learns of a URL and saves, then B saves on
// its way out. What A learned survives; of a URL both learned of, the later
// information wins; a URL B found gone stays gone; a B that learned nothing
// leaves the file alone.
TEST_F(SiteCacheTest, TwoCopiesKeepWhatEachLearned)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, double>> bStores; // URL, days ago
        const char* bInvalidates;
        std::vector<std::string> expected;
    } cases[] = {
        {"B learned nothing", {}, nullptr, {"http://h/a", "http://h/both", "http://h/seed"}},
        {"B learned its own", {{"http://h/b", 0}}, nullptr,
         {"http://h/a", "http://h/b", "http://h/both", "http://h/seed"}},
        {"B found one gone", {}, "http://h/seed", {"http://h/a", "http://h/both"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::unlink(m_path.c_str());
        {
            CSiteCache seed;
            seed.Store(MakeItem("http://h/seed", 3, DaysAgo(1)));
            seed.Store(MakeItem("http://h/both", 3, DaysAgo(1)));
            ASSERT_TRUE(seed.SaveFile(m_path));
        }
        CChildProcess copyB(
            [&](CChildProcess& self)
            {
                CSiteCache cache;
                if (!cache.LoadFile(m_path))
                    return false;
                self.Report();
                if (!self.WaitToProceed())
                    return false;
                // B's news of "both" is older than A's.
                cache.Store(MakeItem("http://h/both", 4, DaysAgo(0.5)));
                for (const auto& [url, days] : c.bStores)
                    cache.Store(MakeItem(url, 3, DaysAgo(days)));
                if (c.bInvalidates)
                    cache.Invalidate(Request(c.bInvalidates));
                return cache.SaveFile(m_path);
            });
        ASSERT_TRUE(copyB.Started());
        ASSERT_TRUE(copyB.WaitForReport());
        CChildProcess copyA(
            [&](CChildProcess&)
            {
                CSiteCache cache;
                if (!cache.LoadFile(m_path))
                    return false;
                cache.Store(MakeItem("http://h/a", 3, DaysAgo(0)));
                cache.Store(MakeItem("http://h/both", 5, DaysAgo(0)));
                return cache.SaveFile(m_path);
            });
        ASSERT_TRUE(copyA.Started());
        ASSERT_EQ(copyA.Wait(), 0);
        copyB.Proceed();
        ASSERT_EQ(copyB.Wait(), 0);

        CSiteCache result;
        ASSERT_TRUE(result.LoadFile(m_path));
        EXPECT_EQ(EnumeratedKeys(result), c.expected);
        CLinkItem both = Request("http://h/both");
        ASSERT_TRUE(result.Lookup(both));
        EXPECT_EQ(GetIntOr(both, LI_RESOURCE_TYPE), 5) << "A's later news of it";
    }
}
