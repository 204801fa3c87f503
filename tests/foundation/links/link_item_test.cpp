#include "foundation/links/LinkItem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/stores/SettingIds.h"
#include "platform/core/OleDateTime.h"

namespace
{

TEST(LinkItem, NewItemKeepsZeroValuesAndHasTypeZero)
{
    CLinkItem item;
    int type = -1;
    EXPECT_EQ(1, item.GetInt(LI_RESOURCE_TYPE, type));
    EXPECT_EQ(0, type);
    item.SetInt(LI_CONNECTION_RETRIES, 0);
    item.SetString(LI_REFERRER, "");
    EXPECT_TRUE(item.Has(LI_CONNECTION_RETRIES));
    EXPECT_TRUE(item.Has(LI_REFERRER));
    // A missing id reads as not found.
    int value = 5;
    EXPECT_EQ(0, item.GetInt(LI_TRANSFER_RETRIES, value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(-1, item.GetUrlParts().m_port);
    EXPECT_EQ("", item.GetSiteUrl());
}

TEST(LinkItem, SetUrlAndComposedTexts)
{
    CLinkItem item;
    ASSERT_TRUE(item.SetUrl("https://Bob:Secret@Example.com:8443/dir/page?x=1", true));
    EXPECT_EQ("/dir/page?x=1", item.GetUrl());
    EXPECT_EQ("https://Bob:Secret@example.com:8443/dir/page?x=1", item.GetUrlText(true, true));
    EXPECT_EQ("https://example.com:8443/dir/page?x=1", item.GetUrlText(true, false));
    // The password store's key folds the user; the URL keeps it as typed.
    EXPECT_EQ("https://bob:Secret@example.com:8443", item.GetSiteUrlWithLogin());
    EXPECT_EQ("https://example.com:8443", item.GetSiteUrl());

    // A redirect path takes the place of the URL path in the request.
    EXPECT_EQ("/dir/page?x=1", item.GetPath());
    item.SetString(LI_REDIRECT_PATH, "/moved");
    EXPECT_EQ("/moved", item.GetPath());
    EXPECT_EQ("https://example.com:8443/moved", item.GetRequestUrlText(true, false));
    EXPECT_EQ("https://example.com:8443/dir/page?x=1", item.GetUrlText(true, false));
    item.SetString(LI_REDIRECT_PATH, "");
    EXPECT_EQ("/dir/page?x=1", item.GetPath());

    // A failed parse leaves the path as it was.
    EXPECT_FALSE(item.SetUrl("http://host:65536/other", true));
    EXPECT_EQ("/dir/page?x=1", item.GetUrl());
    EXPECT_FALSE(item.SetUrl(nullptr, false));
    EXPECT_EQ("/dir/page?x=1", item.GetUrl());

    // A URL without a path stores an empty path.
    ASSERT_TRUE(item.SetUrl("ftp.example.org", false));
    EXPECT_EQ("", item.GetUrl());
    EXPECT_TRUE(item.Has(LI_URL_PATH));
    EXPECT_EQ("ftp://ftp.example.org", item.GetUrlText(true, true));
}

TEST(LinkItem, OperationAndFlags)
{
    CLinkItem item;
    item.SetOperationAndFlags(LI_OP_DOWNLOAD, 1 << LI_FLAG_RESUME);
    EXPECT_EQ(LI_OP_DOWNLOAD, item.GetOperation());
    EXPECT_TRUE(item.TestFlag(LI_FLAG_RESUME));
    EXPECT_FALSE(item.TestFlag(LI_FLAG_SKIP_EXISTING));
    item.SetFlag(LI_FLAG_SKIP_EXISTING);
    EXPECT_TRUE(item.TestFlag(LI_FLAG_SKIP_EXISTING));
    int flags = 0;
    item.GetInt(LI_FLAGS, flags);
    EXPECT_EQ((1 << LI_FLAG_RESUME) | (1 << LI_FLAG_SKIP_EXISTING), flags);
}

TEST(LinkItem, LoadOptionsFromSettings)
{
    CPropertySet settings(true);
    settings.SetInt(SETTING_HTTP_VERSION, 2);
    settings.SetString(SETTING_HTTP_USER_AGENT, "Agent/1.0");
    settings.SetInt(SETTING_HTTP_CONNECTION, 1);
    settings.SetInt(SETTING_HTTP_ENABLE_USER_AGENT, 1);
    settings.SetInt(SETTING_HTTP_ENABLE_CONNECTION, 0);
    settings.SetInt(SETTING_HTTP_ENABLE_REFERRER, 7);
    settings.SetInt(SETTING_HTTP_ENABLE_COOKIES, 0);
    settings.SetInt(SETTING_HTTP_ENABLE_ACCEPT, 1);
    settings.SetInt(SETTING_HTTP_ENABLE_PRAGMA_NO_CACHE, 1);
    settings.SetInt(SETTING_FTP_DATA_CONNECTION_TYPE, 2);
    settings.SetInt(SETTING_CONNECTIONS_CONNECTION_DELAY, 9);
    settings.SetInt(SETTING_CONNECTIONS_CONNECTION_RETRIES, 3);
    settings.SetInt(SETTING_CONNECTIONS_TRANSFER_RETRIES, 4);
    settings.SetInt(SETTING_CONNECTIONS_MAX_CONNECTS_PER_SITE, 0);

    CLinkItem item;
    // Bits of other meanings stay; bits for disabled headers are cleared.
    item.SetInt(LI_REQUEST_OPTIONS,
                (1 << 3) | (1 << LI_OPTION_SEND_CONNECTION) | (1 << LI_OPTION_SEND_COOKIES));
    item.LoadOptionsFrom(settings);

    auto readInt = [&item](int id)
    {
        int value = -99;
        EXPECT_EQ(1, item.GetInt(id, value)) << "id " << id;
        return value;
    };
    EXPECT_EQ(2, readInt(LI_HTTP_VERSION));
    EXPECT_EQ("Agent/1.0", item.GetStringValue(LI_USER_AGENT));
    EXPECT_EQ(1, readInt(LI_CONNECTION_HEADER));
    EXPECT_EQ((1 << 3) | (1 << LI_OPTION_SEND_USER_AGENT) | (1 << LI_OPTION_SEND_REFERRER) |
                  (1 << LI_OPTION_SEND_ACCEPT) | (1 << LI_OPTION_SEND_NO_CACHE),
              readInt(LI_REQUEST_OPTIONS));
    EXPECT_EQ(2, readInt(LI_FTP_DATA_CONNECTION));
    EXPECT_EQ(9, readInt(LI_CONNECTION_DELAY));
    EXPECT_EQ(3, readInt(LI_CONNECTION_RETRIES));
    EXPECT_EQ(4, readInt(LI_TRANSFER_RETRIES));
    EXPECT_EQ(1, readInt(LI_CONNECTIONS_PER_SITE));

    // Dropped again after a run: the settings' values go, the request
    // option bits stay.
    item.SetInt(LI_FLAGS, 5);
    item.DropOptions();
    for (int id : {LI_HTTP_VERSION, LI_USER_AGENT, LI_CONNECTION_HEADER, LI_FTP_DATA_CONNECTION,
                   LI_CONNECTION_DELAY, LI_CONNECTION_RETRIES, LI_TRANSFER_RETRIES, LI_CONNECTIONS_PER_SITE})
        EXPECT_FALSE(item.Has(id)) << "id " << id;
    EXPECT_EQ((1 << 3) | (1 << LI_OPTION_SEND_USER_AGENT) | (1 << LI_OPTION_SEND_REFERRER) |
                  (1 << LI_OPTION_SEND_ACCEPT) | (1 << LI_OPTION_SEND_NO_CACHE),
              readInt(LI_REQUEST_OPTIONS));
    EXPECT_EQ(5, readInt(LI_FLAGS));
}

// A request whose owner chose the referrer bit keeps it through every load
// of the settings, either way; without that choice the settings decide.
TEST(LinkItem, LoadingTheSettingsKeepsTheOwnersReferrerChoice)
{
    const uint32_t referrer = 1u << LI_OPTION_SEND_REFERRER;
    const uint32_t own = 1u << LI_OPTION_OWN_REFERRER_CHOICE;
    struct Case
    {
        uint32_t before;
        int setting;
        uint32_t after;
    };
    const Case cases[] = {
        {own | referrer, 0, own | referrer},
        {own, 1, own},
        {referrer, 0, 0},
        {0, 1, referrer},
    };
    for (const Case& c : cases)
    {
        CPropertySet settings(true);
        settings.SetInt(SETTING_HTTP_ENABLE_REFERRER, c.setting);
        CLinkItem item;
        item.SetInt(LI_REQUEST_OPTIONS, static_cast<int>(c.before));
        item.LoadOptionsFrom(settings);
        int options = 0;
        item.GetInt(LI_REQUEST_OPTIONS, options);
        EXPECT_EQ(c.after, static_cast<uint32_t>(options) & (own | referrer))
            << "before " << c.before << ", setting " << c.setting;
    }
}

TEST(LinkItem, Staleness)
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    auto dateText = [&now](double daysAgo)
    { return COleDateTime(now.GetValue() - daysAgo).Format("%m/%d/%Y %H:%M:%S"); };
    struct StaleCase
    {
        const char* name;
        bool present;
        std::string text;
        bool stale;
    };
    const StaleCase cases[] = {
        {"missing", false, "", true},
        {"empty", true, "", true},
        {"one hour old", true, dateText(1.0 / 24), false},
        {"four days old", true, dateText(4.0), false},
        {"five days old", true, dateText(5.0), true},
        {"six days old", true, dateText(6.0), true},
        {"a day ahead", true, dateText(-1.0), true},
        {"unparsable", true, "yesterday-ish", true},
    };
    for (const StaleCase& row : cases)
    {
        SCOPED_TRACE(std::string(row.name) + " '" + row.text + "'");
        CLinkItem item;
        if (row.present)
            item.SetString(LI_INFO_DATE, row.text.c_str());
        EXPECT_EQ(row.stale, item.IsStale());
    }
}

TEST(LinkItem, AssignmentCopiesDeeply)
{
    CLinkItem source;
    ASSERT_TRUE(source.SetUrl("ftp://Ann:Pw@files.example.net:2121/pub/a.zip", true));
    source.SetString(LI_LOCAL_FILE, "/tmp/a.zip");
    source.SetInt64(LI_SIZE, 5000000000LL);
    const uint8_t body[] = {1, 2, 3, 0, 5};
    source.SetBlob(LI_POST_DATA, body, sizeof(body));

    CLinkItem target;
    target.SetThreadSafe(true);
    target.SetString(LI_REFERRER, "old");
    target = source;

    // Changing the source afterwards must not reach the copy.
    ASSERT_TRUE(source.SetUrl("http://other/", true));
    source.SetString(LI_LOCAL_FILE, "/elsewhere");
    const uint8_t other[] = {9};
    source.SetBlob(LI_POST_DATA, other, sizeof(other));

    const CUrlParts parts = target.GetUrlParts();
    EXPECT_EQ(3, parts.m_scheme);
    EXPECT_EQ("files.example.net", parts.m_host);
    EXPECT_EQ(2121, parts.m_port);
    EXPECT_EQ("Ann", parts.m_user);
    EXPECT_EQ("Pw", parts.m_password);
    EXPECT_EQ("/pub/a.zip", target.GetUrl());
    EXPECT_EQ("/tmp/a.zip", target.GetStringValue(LI_LOCAL_FILE));
    int64_t size = 0;
    EXPECT_EQ(1, target.GetInt64(LI_SIZE, size));
    EXPECT_EQ(5000000000LL, size);
    int len = 0;
    const uint8_t* data = target.GetBlobPtr(LI_POST_DATA, len);
    ASSERT_EQ(5, len);
    EXPECT_EQ(0, memcmp(body, data, sizeof(body)));
    EXPECT_FALSE(target.Has(LI_REFERRER));
    EXPECT_TRUE(target.IsThreadSafe());
    EXPECT_FALSE(target.IsDropDefaults());

    CLinkItem copy(target);
    EXPECT_EQ("ftp://Ann:Pw@files.example.net:2121/pub/a.zip", copy.GetUrlText(true, true));

    CLinkItem& self = copy;
    copy = self;
    EXPECT_EQ("ftp://Ann:Pw@files.example.net:2121/pub/a.zip", copy.GetUrlText(true, true));
    EXPECT_EQ("/tmp/a.zip", copy.GetStringValue(LI_LOCAL_FILE));
}

TEST(LinkItem, CopyUrlAndResourceInfo)
{
    CLinkItem source;
    ASSERT_TRUE(source.SetUrl("http://site.example/a/b", true));
    source.SetString(LI_LOCAL_FILE, "/cache/b");
    source.SetInt(LI_RESOURCE_TYPE, 3);
    source.SetInt(LI_SIZE_KNOWN, 1);
    source.SetInt64(LI_SIZE, 42);
    source.SetString(LI_CONTENT_TYPE, "text/html");
    source.SetString(LI_TIME, "Mon, 01 Jan 2024 00:00:00 GMT");
    source.SetString(LI_ETAG, "\"e1\"");
    source.SetString(LI_CONTENT_ENCODING, "gzip");
    source.SetString(LI_REFERRER, "not copied");

    CLinkItem target;
    target.SetString(LI_CONTENT_LOCATION, "old location");
    target.SetString(LI_CONTENT_ENCODING, "deflate");
    target.SetInt(LI_RESOURCE_EXTRA_1, 1);
    target.SetString(LI_RESOURCE_EXTRA_2, "x");

    target.CopyUrlFrom(source);
    EXPECT_EQ("http://site.example/a/b", target.GetUrlText(true, true));
    EXPECT_EQ("/cache/b", target.GetStringValue(LI_LOCAL_FILE));
    EXPECT_FALSE(target.Has(LI_REFERRER));

    target.CopyResourceInfoFrom(source);
    int value = 0;
    EXPECT_EQ(1, target.GetInt(LI_RESOURCE_TYPE, value));
    EXPECT_EQ(3, value);
    EXPECT_EQ(1, target.GetInt(LI_SIZE_KNOWN, value));
    EXPECT_EQ(1, value);
    int64_t size = 0;
    EXPECT_EQ(1, target.GetInt64(LI_SIZE, size));
    EXPECT_EQ(42, size);
    EXPECT_EQ("text/html", target.GetStringValue(LI_CONTENT_TYPE));
    EXPECT_EQ("\"e1\"", target.GetStringValue(LI_ETAG));
    // Missing texts arrive as empty ones, replacing what was there.
    EXPECT_TRUE(target.Has(LI_CONTENT_LOCATION));
    EXPECT_EQ("", target.GetStringValue(LI_CONTENT_LOCATION));
    EXPECT_TRUE(target.Has(LI_REDIRECT_URL));
    EXPECT_FALSE(target.Has(LI_CONTENT_ENCODING));
    EXPECT_FALSE(target.Has(LI_RESOURCE_EXTRA_1));
    EXPECT_FALSE(target.Has(LI_RESOURCE_EXTRA_2));
}

TEST(LinkItem, Description)
{
    struct DescriptionCase
    {
        int type;
        int64_t size;     // 0: not stored
        const char* time; // null: not stored
        const char* etag; // null: not stored
        const char* expected;
    };
    const DescriptionCase cases[] = {
        {0, 0, nullptr, nullptr, "type= UNKNOWN"},
        {3, 123, "Tue, 02 Jan 2024 10:00:00 GMT", "abc",
         "type= HTML, size= 123, time=\"Tue, 02 Jan 2024 10:00:00 GMT\", E-Tag= abc"},
        {17, 6000000000LL, "", "", "type= ANCHOR, size= 6000000000"},
        {18, 0, "t", nullptr, "type= UNKNOWN, time=\"t\""},
        {-1, 0, nullptr, "x", "type= UNKNOWN, E-Tag= x"},
    };
    for (const DescriptionCase& row : cases)
    {
        SCOPED_TRACE(row.expected);
        CLinkItem item;
        item.SetInt(LI_RESOURCE_TYPE, row.type);
        if (row.size != 0)
            item.SetInt64(LI_SIZE, row.size);
        if (row.time)
            item.SetString(LI_TIME, row.time);
        if (row.etag)
            item.SetString(LI_ETAG, row.etag);
        EXPECT_EQ(row.expected, item.GetDescription());
    }
    // A stored size of 0 is left out as well.
    CLinkItem zero;
    zero.SetInt64(LI_SIZE, 0);
    EXPECT_EQ("type= UNKNOWN", zero.GetDescription());
}

} // namespace
