/*
 * Checks that the cookie and password stores save into the per-user data folder, send one
 * broadcast carrying the store's stamp, and read back a file another copy wrote into the
 * process-wide store. The fixture points the application identity at a temporary data folder,
 * installs a hook that appends every broadcast to g_broadcasts, and empties both stores. TearDown
 * undoes this: it removes the hook, empties the stores again and writes back the company and
 * product strings saved in SetUp. The last test calls SaveAndAnnounce directly to show that a
 * failed save broadcasts nothing and never asks for the stamp.
 */
#include "foundation/stores/DataFolderFile.h"

#include "foundation/desktop/AppIdentity.h"
#include "foundation/desktop/ShellHooks.h"
#include "foundation/stores/CookieStore.h"
#include "foundation/stores/PasswordStore.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TemporaryDataFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Every (code, argument) pair the hook has received since SetUp cleared it. Tests compare the
// whole vector, so an extra or a missing broadcast fails them.
std::vector<std::pair<unsigned, int64_t>> g_broadcasts;

void RecordBroadcast(unsigned code, int64_t argument)
{
    g_broadcasts.emplace_back(code, argument);
}

class DataFolderStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp stops here, before the environment or identity is touched, if the temporary folder
        // has no path.
        ASSERT_FALSE(m_temp.Path().empty());
        // Read before UseTemporaryDataFolder changes the identity, so that TearDown can set both
        // strings back.
        m_oldCompany = GetAppIdentity().GetString(CAppIdentity::kCompany);
        m_oldProduct = GetAppIdentity().GetString(CAppIdentity::kProduct);
        UseTemporaryDataFolder(m_env, m_temp, GetAppIdentity());
        g_broadcasts.clear();
        // The list is cleared before the hook goes in, so only this test's broadcasts are
        // recorded.
        SetInstanceBroadcastHook(RecordBroadcast);
        // Both stores are process-wide, so entries left by an earlier test would otherwise show up
        // in headers, saves and loads.
        GetCookieStore().Clear();
        GetPasswordStore().RemoveAll();
    }

    void TearDown() override
    {
        SetInstanceBroadcastHook(nullptr);
        GetCookieStore().Clear();
        GetPasswordStore().RemoveAll();
        // Setting them again makes the identity derive its folder afresh.
        GetAppIdentity().SetString(CAppIdentity::kCompany, m_oldCompany);
        GetAppIdentity().SetString(CAppIdentity::kProduct, m_oldProduct);
    }

    CTempFolder m_temp;
    ScopedEnvironment m_env;
    std::string m_oldCompany;
    std::string m_oldProduct;
};
} // namespace

TEST_F(DataFolderStoreTest, CookiesSaveToTheDataFolderTellOtherCopiesAndLoadBack)
{
    const std::string path = GetCookieFilePath();
    EXPECT_EQ(path, m_temp / "data/Quorvat Software/Tanglewarden/Cookies.txt");

    CCookieStore& store = GetCookieStore();
    ASSERT_TRUE(store.ParseSetCookie("id=42; expires=Tue, 31 Dec 2999 23:59:59 GMT", "www.example.com",
                                     COleDateTime::GetCurrentTime()));
    ASSERT_TRUE(SaveCookieStore());
    // The save sends exactly one broadcast, and its argument is the stamp of the store that was
    // just saved.
    EXPECT_EQ(g_broadcasts, (std::vector<std::pair<unsigned, int64_t>>{
                                {kBroadcastCookiesSaved, static_cast<int64_t>(store.GetStamp())}}));
    EXPECT_NE(ReadWhole(path).find("id=42"), std::string::npos);

    // Another copy's save is read back into the process-wide store.
    CCookieStore other;
    // A second, separate store stands for another copy: it loads the shared file, adds its own
    // cookie and writes the file back.
    ASSERT_TRUE(other.Load(path));
    ASSERT_TRUE(other.ParseSetCookie("other=1; expires=Tue, 31 Dec 2999 23:59:59 GMT", "www.example.com",
                                     COleDateTime::GetCurrentTime()));
    ASSERT_TRUE(other.Save(path));
    ASSERT_TRUE(LoadCookieStore());
    std::string header;
    EXPECT_TRUE(store.GetCookieHeader("www.example.com", "/", false, header));
    // After the reload the header holds both cookies. Their order is not fixed, so either order is
    // accepted.
    EXPECT_TRUE(header == "id=42; other=1" || header == "other=1; id=42") << header;
}

TEST_F(DataFolderStoreTest, PasswordsSaveToTheDataFolderTellOtherCopiesAndLoadBack)
{
    CPasswordStore& store = GetPasswordStore();
    ASSERT_TRUE(store.Set("ftp://anna@ftp.example.org", "secret"));
    ASSERT_TRUE(SavePasswordStore());
    EXPECT_EQ(g_broadcasts, (std::vector<std::pair<unsigned, int64_t>>{
                                {kBroadcastPasswordsSaved, static_cast<int64_t>(store.GetStamp())}}));
    // A successful save clears the store's modified flag.
    EXPECT_FALSE(store.IsModified());
    const std::string path = GetDataFolderFilePath(kPasswordFileName);
    EXPECT_EQ(path, m_temp / "data/Quorvat Software/Tanglewarden/Passwords.bf");
    EXPECT_EQ(ReadWhole(path).size() % 8, 0u);

    // Another copy's save is read back into the process-wide store.
    CPasswordStore other;
    // As with cookies, a separate store adds a second entry to the shared file. LoadPasswordStore
    // must then yield both entries.
    ASSERT_TRUE(other.Load(path, ""));
    ASSERT_TRUE(other.Set("ftp://bob@ftp.example.org", "other"));
    ASSERT_TRUE(other.Save(path, ""));
    ASSERT_TRUE(LoadPasswordStore());
    std::string password;
    EXPECT_TRUE(store.Get("ftp://anna@ftp.example.org", password));
    EXPECT_EQ(password, "secret");
    EXPECT_TRUE(store.Get("ftp://bob@ftp.example.org", password));
    EXPECT_EQ(password, "other");
}

TEST_F(DataFolderStoreTest, NothingIsAnnouncedWhenTheSaveFails)
{
    int calls = 0;
    // The save callback fails, so SaveAndAnnounce returns false before it reads the stamp. As a
    // result, calls stays 0 and nothing is broadcast.
    EXPECT_FALSE(SaveAndAnnounce(
        "x.txt", kBroadcastPasswordsSaved, [](const std::string&) { return false; },
        [&calls]
        {
            ++calls;
            return int64_t{1};
        }));
    EXPECT_TRUE(g_broadcasts.empty());
    EXPECT_EQ(calls, 0);
}
