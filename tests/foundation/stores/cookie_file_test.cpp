/*
 * Tests that write a cookie store to a text file of attribute lines and read it back, and the
 * attribute writer and reader underneath. Stores are compared as values: CRecordingStore turns an
 * enumeration into CookieEntry records, and Contents sorts them so enumeration order never
 * matters. Each fixture test gets a fresh temporary folder, and Listing checks that a save left
 * nothing but Cookies.txt in it. The multi-copy tests run stores in child processes and order them
 * with the Report/WaitForReport and Proceed/WaitToProceed handshakes.
 */
#include "foundation/stores/CookieFile.h"
#include "foundation/stores/CookieStore.h"

#include "foundation/text/AttributeFormat.h"
#include "foundation/text/AttributeList.h"
#include "foundation/text/StringVisitors.h"
#include "platform/core/DirectoryScan.h"
#include "platform/core/Text.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ClockedCookieStore.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
// One enumerated cookie with every field as a string, so whole stores can be sorted and compared
// with EXPECT_EQ.
struct CookieEntry
{
    std::string domain;
    std::string path;
    bool secure;
    std::string cookie;
    std::string expires;
    std::string added;

    // Fields are compared in this order, so expected vectors must be listed sorted by domain
    // first; ".example.com" comes before "example.org" because '.' sorts below 'e'.
    auto Tie() const { return std::tie(domain, path, secure, cookie, expires, added); }
    bool operator==(const CookieEntry& other) const { return Tie() == other.Tie(); }
    bool operator<(const CookieEntry& other) const { return Tie() < other.Tie(); }
};

// Lets gtest print entries when a comparison fails.
std::ostream& operator<<(std::ostream& out, const CookieEntry& e)
{
    return out << "{" << e.domain << " " << e.path << " " << e.secure << " " << e.cookie << " " << e.expires
               << " " << e.added << "}";
}

// Records what an enumeration hands over.
class CRecordingStore : public CCookieStore
{
public:
    bool AddCookie(std::string_view domain, std::string_view path, bool secure, std::string_view cookie,
                   std::string_view expires, const COleDateTime& added) override
    {
        // The added time is formatted with the same pattern the file uses for Added, so it can be
        // compared with literal strings such as "05/31/2024 18:30:15".
        m_entries.push_back({std::string(domain), std::string(path), secure, std::string(cookie),
                             std::string(expires), added.Format("%m/%d/%Y %H:%M:%S")});
        // Every entry is accepted.
        return true;
    }

    std::vector<CookieEntry> m_entries;
};

std::vector<CookieEntry> Contents(CCookieStore& store)
{
    CRecordingStore recorder;
    store.Enumerate(recorder);
    // Sorting makes the result independent of the order in which the store enumerates.
    std::sort(recorder.m_entries.begin(), recorder.m_entries.end());
    return recorder.m_entries;
}

std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    CDirectoryScan scan;
    DirectoryEntry entry;
    // A folder that cannot be opened yields an empty list.
    if (scan.Open(folder))
        while (scan.Next(entry))
            names.push_back(entry.m_name);
    return names;
}

const COleDateTime kAdded(2024, 5, 31, 18, 30, 15);
// The HTTP date form passed in; kExpiresInFile is the same moment in the form the store keeps and
// writes.
constexpr const char* kExpires = "Tue, 31 Dec 2030 23:59:59 GMT";
constexpr const char* kExpiresInFile = "12/31/2030 23:59:59 GMT";

class CookieFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_temp.Path().empty()); }

    CTempFolder m_temp;
    // This relies on m_temp being declared first, because members are initialised in declaration
    // order.
    std::string m_path = m_temp / "Cookies.txt";
};
} // namespace

TEST(AttributeFormatTest, EveryWrittenValueReadsBackUnchanged)
{
    // The table shows how the quoting is chosen: double quotes by default, single quotes when the
    // value holds a double quote, and no quotes for x="it's", which holds both kinds but no blank;
    // values starting with a quote while holding both kinds, or holding CR or LF, are refused.
    const struct
    {
        const char* value;
        const char* written; // null: cannot be written
    } cases[] = {
        {"plain", "n=\"plain\""},
        {"a b", "n=\"a b\""},
        {"", "n=\"\""},
        {"it's", "n=\"it's\""},
        {"say \"hi\"", "n='say \"hi\"'"},
        {"\"quoted\"", "n='\"quoted\"'"},
        {"x=\"it's\"", "n=x=\"it's\""},
        {"\"it's\"", nullptr},
        {"a \"b' c", nullptr},
        {"line\nbreak", nullptr},
        {"cr\rhere", nullptr},
    };
    for (const auto& c : cases)
    {
        std::string line;
        const bool written = AppendAttributeText(line, "n", c.value);
        ASSERT_EQ(written, c.written != nullptr) << c.value;
        if (!written)
        {
            // A refused value must leave the line untouched.
            EXPECT_EQ(line, "") << c.value;
            continue;
        }
        EXPECT_EQ(line, c.written);
        // Behind another attribute, and read back by the attribute reader.
        std::string full = "first=1";
        ASSERT_TRUE(AppendAttributeText(full, "n", c.value));
        std::vector<std::string> texts;
        CStringArrayVisitor visitor(texts);
        // The reader returns the number of attributes, and the visitor collects names and values
        // alternately.
        EXPECT_EQ(ParseAttributeList(full, visitor), 2) << full;
        EXPECT_EQ(texts, (std::vector<std::string>{"first", "1", "n", c.value})) << full;
    }
}

TEST_F(CookieFileTest, SaveAndLoadKeepDatedCookiesWithQuotesExactly)
{
    CClockedStore store;
    ASSERT_TRUE(store.AddCookie("www.example.com", "/", true, "q=\"a b\"", kExpires, kAdded));
    ASSERT_TRUE(store.AddCookie(".example.com", "/p\"q", false, "s='single'", kExpires, kAdded));
    ASSERT_TRUE(store.AddCookie("shop.example.com", "/both", false, "both=\"it's\"", kExpires, kAdded));
    ASSERT_TRUE(
        store.AddCookie("example.org", "/Docs", false, "plain=1", "Sat, 01 Jun 2024 10:00:01 GMT", kAdded));
    // An empty expiry makes a session cookie.
    ASSERT_TRUE(store.AddCookie("example.org", "/session", false, "sess=1", "", kAdded));
    // Both quotes and a blank: no form of the line carries it.
    ASSERT_TRUE(store.AddCookie("example.net", "/", false, "odd=\"it's x\"", kExpires, kAdded));
    ASSERT_TRUE(store.IsModified());

    ASSERT_TRUE(store.Save(m_path));
    EXPECT_FALSE(store.IsModified());

    const std::string text = ReadWhole(m_path);
    // Expires is converted to the file's date form, and the cookie value holding double quotes and
    // a blank is written in single quotes.
    EXPECT_NE(
        text.find(" Domain=\"www.example.com\" Path=\"/\" Secure=\"1\" Expires=\"12/31/2030 23:59:59 GMT\" "
                  "Cookie='q=\"a b\"' Added=\"05/31/2024 18:30:15\"\r\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("sess=1"), std::string::npos) << "session cookies are never saved";
    EXPECT_EQ(text.find("odd="), std::string::npos);
    size_t lines = 0;
    // Every line must end in CRLF and begin with a blank; a final line without CRLF fails the
    // ASSERT.
    for (size_t start = 0; start < text.size(); ++lines)
    {
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << text;
        EXPECT_EQ(text[start], ' ') << text.substr(start, end - start);
        start = end + 2;
    }
    // Six cookies were added, less the session cookie and the unwritable one, leaves four.
    EXPECT_EQ(lines, 4u);

    struct stat info
    {
    };
    ASSERT_EQ(::stat(m_path.c_str(), &info), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    CClockedStore loaded;
    ASSERT_TRUE(loaded.Load(m_path));
    EXPECT_FALSE(loaded.IsModified()) << "a load is no change of this copy's";
    const std::string added = kAdded.Format("%m/%d/%Y %H:%M:%S");
    const std::vector<CookieEntry> expected = {
        {".example.com", "/p\"q", false, "s='single'", kExpiresInFile, added},
        {"example.org", "/Docs", false, "plain=1", "06/01/2024 10:00:01 GMT", added},
        {"shop.example.com", "/both", false, "both=\"it's\"", kExpiresInFile, added},
        {"www.example.com", "/", true, "q=\"a b\"", kExpiresInFile, added},
    };
    EXPECT_EQ(Contents(loaded), expected);

    std::string header;
    EXPECT_TRUE(loaded.GetCookieHeader("www.example.com", "/", true, header));
    EXPECT_NE(header.find("q=\"a b\""), std::string::npos) << header;

    // One second later the short-lived cookie has expired and is not saved
    // again, neither from this copy nor from the file.
    loaded.m_now += 1;
    // The addition makes this copy modified, so the Save below does write the file.
    ASSERT_TRUE(loaded.AddCookie("example.org", "/", false, "new=1", kExpires, kAdded));
    ASSERT_TRUE(loaded.Save(m_path));
    EXPECT_EQ(ReadWhole(m_path).find("plain=1"), std::string::npos);
}

TEST_F(CookieFileTest, TwoNamesOnOneDomainAndPathGiveTwoLines)
{
    CClockedStore store;
    ASSERT_TRUE(store.AddCookie("example.com", "/", false, "session=1", kExpires, kAdded));
    ASSERT_TRUE(store.AddCookie("example.com", "/", false, "login=2", kExpires, kAdded));
    ASSERT_TRUE(store.Save(m_path));

    const std::string text = ReadWhole(m_path);
    EXPECT_NE(text.find(" Domain=\"example.com\" Path=\"/\" Secure=\"0\" Expires=\"12/31/2030 23:59:59 GMT\" "
                        "Cookie=\"login=2\" Added="),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Cookie=\"session=1\""), std::string::npos) << text;
    // Two line ends mean two lines, one per cookie.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;

    CClockedStore loaded;
    ASSERT_TRUE(loaded.Load(m_path));
    std::string header;
    ASSERT_TRUE(loaded.GetCookieHeader("example.com", "/", false, header));
    // Either order is accepted because the header order is not fixed here.
    EXPECT_TRUE(header == "login=2; session=1" || header == "session=1; login=2") << header;
}

TEST_F(CookieFileTest, LoadReadsNamesWithoutCaseAndSkipsBadLines)
{
    // Two characters longer than kMaxCookieLength, so its line must be dropped.
    const std::string longCookie = "k=" + std::string(kMaxCookieLength, 'v');
    // The lines test, in turn: names in any case, unquoted values and an unknown attribute; an
    // LF-only line end with no Added; a line without attributes; an empty line; a localhost
    // domain; an unreadable expiry; an overlong cookie; an empty expiry; a past expiry; and
    // attributes in another order on a last line with no line end.
    WriteWhole(
        m_path,
        " DOMAIN=example.com path=/a SECURE=\"1\" Expires=\"12/31/2030 23:59:59 GMT\" "
        "cookie=a=1 added=\"05/31/2024 18:30:15\" Extra=\"ignored\"\r\n"
        " Domain=\"example.com\" Path=\"/b\" Secure=\"yes\" Expires=\"12/31/2030 23:59:59 GMT\" "
        "Cookie=\"b=2\"\n"
        "garbage without attributes\r\n"
        "\r\n"
        " Domain=\"localhost\" Path=\"/\" Secure=\"0\" Expires=\"12/31/2030 23:59:59 GMT\" "
        "Cookie=\"one=label\"\r\n"
        " Domain=\"example.com\" Path=\"/c\" Secure=\"0\" Expires=\"someday\" Cookie=\"c=3\"\r\n"
        " Domain=\"example.com\" Path=\"/d\" Secure=\"0\" Expires=\"12/31/2030 23:59:59 GMT\" "
        "Cookie=\"" +
            longCookie +
            "\"\r\n"
            " Domain=\"example.com\" Path=\"/e\" Secure=\"0\" Expires=\"\" Cookie=\"session=5\"\r\n"
            " Domain=\"example.com\" Path=\"/f\" Secure=\"0\" Expires=\"01/01/2020 00:00:00 GMT\" "
            "Cookie=\"expired=6\"\r\n"
            " Domain=\"example.com\" Path=\"/g\" Cookie=\"last=7\" Expires=\"12/31/2030 23:59:59 GMT\"");
    CClockedStore store;
    ASSERT_TRUE(store.AddCookie("example.net", "/", false, "before=0", "", kAdded));
    ASSERT_TRUE(store.Load(m_path));

    // The store's own unsaved cookie stays beside the file's.
    const std::vector<CookieEntry> expected = {
        {"example.com", "/a", true, "a=1", kExpiresInFile, "05/31/2024 18:30:15"},
        {"example.com", "/b", false, "b=2", kExpiresInFile, ""},
        {"example.com", "/e", false, "session=5", "", ""},
        {"example.com", "/g", false, "last=7", kExpiresInFile, ""},
        {"example.net", "/", false, "before=0", "", kAdded.Format("%m/%d/%Y %H:%M:%S")},
    };
    EXPECT_EQ(Contents(store), expected);
}

TEST_F(CookieFileTest, FailedLoadLeavesTheStoreAlone)
{
    CClockedStore store;
    ASSERT_TRUE(store.AddCookie("example.com", "/", false, "a=1", kExpires, kAdded));
    const uint32_t stamp = store.GetStamp();
    EXPECT_FALSE(store.Load(m_temp / "missing.txt"));
    // A failed load must not count as a change of the store.
    EXPECT_EQ(store.GetStamp(), stamp);
    EXPECT_EQ(Contents(store).size(), 1u);
}

TEST_F(CookieFileTest, FailedSaveKeepsTheOldFileAndReportsFailure)
{
    CClockedStore store;
    ASSERT_TRUE(store.AddCookie("example.com", "/", false, "old=1", kExpires, kAdded));
    ASSERT_TRUE(store.Save(m_path));
    const std::string before = ReadWhole(m_path);

    ASSERT_TRUE(
        store.AddCookie("example.com", "/big", false, "big=" + std::string(4000, 'x'), kExpires, kAdded));
    {
        // With the limit at the old file's size plus 100 bytes, the 4000-character cookie cannot
        // be written, so the save must fail partway.
        CFileSizeLimit limit(before.size() + 100);
        EXPECT_FALSE(store.Save(m_path));
    }
    // The unsaved changes stay marked, so a later save tries again.
    EXPECT_TRUE(store.IsModified());
    EXPECT_EQ(ReadWhole(m_path), before);
    // No temporary or partial file is left beside the old one.
    EXPECT_EQ(Listing(m_temp.Path()), std::vector<std::string>{"Cookies.txt"});

    EXPECT_FALSE(store.Save(m_temp / "no-such-folder/Cookies.txt"));
    EXPECT_TRUE(store.IsModified());
}

// The names of the cookies a file holds, sorted.
std::vector<std::string> CookiesInFile(const std::string& path)
{
    CCookieStore store;
    // A file that cannot be loaded fails the calling test.
    EXPECT_TRUE(store.Load(path));
    std::vector<std::string> cookies;
    for (const CookieEntry& entry : Contents(store))
        cookies.push_back(entry.cookie);
    std::sort(cookies.begin(), cookies.end());
    return cookies;
}

// Two running copies over one file: B loads, A changes and saves, then B
// ends. What A saved must survive B's exit, whether or not B changed cookies
// of its own, and the removals of either copy stay removed.
TEST_F(CookieFileTest, TwoCopiesKeepEachOthersCookies)
{
    // In the last case B sets gone=9 after A removed gone=0; B's newer cookie is expected to
    // survive A's removal.
    const struct
    {
        const char* name;
        std::vector<std::string> bAdds;
        std::vector<std::string> bRemoves;
        std::vector<std::string> expected;
    } cases[] = {
        {"B changed nothing", {}, {}, {"a=1", "keep=0", "old=0"}},
        {"B added its own", {"b=2"}, {}, {"a=1", "b=2", "keep=0", "old=0"}},
        {"B removed one", {}, {"keep=0"}, {"a=1", "old=0"}},
        {"B set a cookie A removed", {"gone=9"}, {}, {"a=1", "gone=9", "keep=0", "old=0"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::unlink(m_path.c_str());
        {
            CCookieStore seed;
            for (const char* cookie : {"keep=0", "old=0", "gone=0"})
                ASSERT_TRUE(seed.AddCookie("example.com", "/" + CookieName(cookie), false, cookie, kExpires,
                                           kAdded));
            ASSERT_TRUE(seed.Save(m_path));
        }
        CChildProcess copyB(
            [&](CChildProcess& self)
            {
                CCookieStore store;
                if (!store.Load(m_path))
                    return false;
                // B has loaded; the parent starts A only after this report and lets B go on only
                // after A has exited.
                self.Report();
                if (!self.WaitToProceed())
                    return false;
                // B's additions are stamped later than the kAdded used by the seed and by A.
                const COleDateTime now = COleDateTime::GetCurrentTime();
                for (const std::string& cookie : c.bAdds)
                    store.AddCookie("example.com", "/" + CookieName(cookie), false, cookie, kExpires, now);
                for (const std::string& cookie : c.bRemoves)
                    store.RemoveCookie("example.com", "/" + CookieName(cookie), CookieName(cookie));
                return store.Save(m_path);
            });
        ASSERT_TRUE(copyB.Started());
        ASSERT_TRUE(copyB.WaitForReport());
        CChildProcess copyA(
            [&](CChildProcess&)
            {
                CCookieStore store;
                return store.Load(m_path) &&
                       store.AddCookie("example.com", "/a", false, "a=1", kExpires, kAdded) &&
                       store.RemoveCookie("example.com", "/gone", "gone") && store.Save(m_path);
            });
        ASSERT_TRUE(copyA.Started());
        // A has finished its load, change and save before B saves from its older load.
        ASSERT_EQ(copyA.Wait(), 0);
        copyB.Proceed();
        ASSERT_EQ(copyB.Wait(), 0);
        EXPECT_EQ(CookiesInFile(m_path), c.expected);
    }
}

// Copies saving at the same time: every save reads, merges and writes under
// the data folder's lock, so no copy's cookie is lost between two others.
TEST_F(CookieFileTest, CopiesSavingTogetherLoseNothing)
{
    // Three copies each add and save 30 cookies on their own domain, so 90 saves compete and 90
    // cookies must remain.
    constexpr int kCopies = 3;
    constexpr int kCookiesEach = 30;
    std::vector<std::unique_ptr<CChildProcess>> copies;
    for (int copy = 0; copy < kCopies; ++copy)
    {
        copies.push_back(std::make_unique<CChildProcess>(
            [&, copy](CChildProcess& self)
            {
                CCookieStore store;
                // All copies wait here, so their saves overlap once the parent releases them.
                if (!self.WaitToProceed())
                    return false;
                for (int i = 0; i < kCookiesEach; ++i)
                {
                    const std::string cookie = "c" + std::to_string(copy) + "_" + std::to_string(i) + "=1";
                    if (!store.AddCookie("site" + std::to_string(copy) + ".example.com", "/", false, cookie,
                                         kExpires, kAdded) ||
                        !store.Save(m_path))
                        return false;
                }
                return true;
            }));
        ASSERT_TRUE(copies.back()->Started());
    }
    for (auto& copy : copies)
        copy->Proceed();
    for (auto& copy : copies)
        ASSERT_EQ(copy->Wait(), 0);
    EXPECT_EQ(CookiesInFile(m_path).size(), static_cast<size_t>(kCopies * kCookiesEach));
    // No other file may be left in the folder by the competing saves.
    EXPECT_EQ(Listing(m_temp.Path()), std::vector<std::string>{"Cookies.txt"});
}

// Another copy's save reaches this one by a load, which keeps what this
// copy changed and has not saved yet.
TEST_F(CookieFileTest, ReloadKeepsUnsavedChanges)
{
    CCookieStore other;
    ASSERT_TRUE(other.AddCookie("example.com", "/", false, "theirs=1", kExpires, kAdded));
    ASSERT_TRUE(other.AddCookie("example.com", "/", false, "both=old", kExpires, kAdded));
    ASSERT_TRUE(other.Save(m_path));

    CCookieStore mine;
    ASSERT_TRUE(mine.AddCookie("example.com", "/", false, "mine=1", kExpires, kAdded));
    // Added on 2024-06-01, after the kAdded of other's "both=old", so this unsaved value must win
    // the load.
    ASSERT_TRUE(mine.AddCookie("example.com", "/", false, "both=new", kExpires,
                               COleDateTime(2024, 6, 1, 0, 0, 0)));
    ASSERT_TRUE(mine.Load(m_path));
    std::string header;
    ASSERT_TRUE(mine.GetCookieHeader("example.com", "/", false, header));
    std::vector<std::string> sent = Split(header, ';');
    for (std::string& cookie : sent)
        cookie = Trim(cookie);
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"both=new", "mine=1", "theirs=1"}));
    // Loading does not clear the changes this copy has not saved.
    EXPECT_TRUE(mine.IsModified());

    // A cookie the file holds from later than this copy's change wins.
    CCookieStore later;
    ASSERT_TRUE(later.Load(m_path));
    // Added on 2024-07-01, later than mine's 2024-06-01, so it is expected to win when mine saves
    // after it.
    ASSERT_TRUE(later.AddCookie("example.com", "/", false, "both=latest", kExpires,
                                COleDateTime(2024, 7, 1, 0, 0, 0)));
    ASSERT_TRUE(later.Save(m_path));
    ASSERT_TRUE(mine.Save(m_path));
    EXPECT_EQ(CookiesInFile(m_path), (std::vector<std::string>{"both=latest", "mine=1", "theirs=1"}));
}
