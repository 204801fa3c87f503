#include "foundation/stores/Settings.h"

#include "foundation/desktop/AppIdentity.h"
#include "foundation/files/PathUtils.h"
#include "foundation/properties/PropertyKeyTable.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/RegistryKey.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/SettingsTable.h"
#include "foundation/desktop/ShellHooks.h"
#include "platform/core/MemoryRegistryBackend.h"
#include "platform/core/Registry.h"
#include "platform/core/RegistryFileBackend.h"
#include "platform/core/Text.h"

#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
const char kSettingsKey[] = "Software\\Quorvat Software\\Tanglewarden\\Settings";
const char kWebSite[] = "https://tanglewarden.example/";

mode_t ModeOf(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The broadcasts the settings posted, as (code, argument).
std::vector<std::pair<unsigned, int64_t>> g_broadcasts;
void RecordBroadcast(unsigned code, int64_t argument)
{
    g_broadcasts.emplace_back(code, argument);
}

std::string HelpFilePath()
{
    return "/opt/tanglewarden/Tanglewarden.chm";
}

// Each test works on a fresh temporary home: the registry file lives below
// its XDG_CONFIG_HOME, the data folder below its XDG_DATA_HOME.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_temp.Path().empty());
        m_env.Set("HOME", m_temp / "home");
        m_env.Set("XDG_CONFIG_HOME", m_temp / "config");
        m_env.Set("XDG_DATA_HOME", m_temp / "data");
        GetRegistry().SetBackend(nullptr);

        CAppIdentity& identity = GetAppIdentity();
        identity.SetString(CAppIdentity::kCompany, "Quorvat Software");
        identity.SetString(CAppIdentity::kWebSite, kWebSite);
        identity.SetString(CAppIdentity::kEmail, "mail@tanglewarden.example");
        identity.SetString(CAppIdentity::kWebPage1, "https://tanglewarden.example/help");
        identity.SetString(CAppIdentity::kWebPage2, "https://tanglewarden.example/buy");
        identity.SetString(CAppIdentity::kProduct, "Tanglewarden");
        identity.SetString(CAppIdentity::kVersion, "1.4.0");
        RegisterSettings();
        GetSettings().Clear();
        g_broadcasts.clear();
        SetInstanceBroadcastHook(RecordBroadcast);
    }

    void TearDown() override
    {
        SetInstanceBroadcastHook(nullptr);
        SetHelpFilePathHook(nullptr);
        // Never leave the process store on a file: later tests must not write
        // below the real home.
        GetRegistry().SetBackend(std::make_unique<CMemoryRegistryBackend>());
        // Forget the derived paths of the temporary folders.
        GetAppIdentity().SetString(CAppIdentity::kCompany, "Quorvat Software");
        GetSettings().Clear();
    }

    std::string DataFolder() const { return m_temp / "data/Quorvat Software/Tanglewarden"; }
    std::string SettingsXml() const { return DataFolder() + "/Settings.xml"; }

    // Writes raw values below the settings key, as another copy or an older
    // version of the program could have left them.
    static void StoreRaw(const char* group, const char* name, const RegistryValue& value)
    {
        CRegistry& registry = GetRegistry();
        CRegistryHandle key;
        ASSERT_EQ(registry.CreateKey(registry.GetRootKey(), std::string(kSettingsKey) + "\\" + group, key),
                  RegResult::Ok);
        ASSERT_EQ(registry.SetValue(key, name, value), RegResult::Ok);
        ASSERT_EQ(key.Close(), RegResult::Ok);
    }

    CTempFolder m_temp;
    ScopedEnvironment m_env;
};

int IntDefault(const CPropertyKey& key)
{
    int value = 0;
    key.m_defaultValue.GetInt(value, false);
    return value;
}

int IntSetting(int id)
{
    int value = 0;
    GetSettings().GetInt(id, value);
    return value;
}
} // namespace

TEST_F(SettingsTest, KeyTableIsConsistent)
{
    // The application's registration leaves one key per id, in table order.
    std::vector<const SettingDefinition*> expected;
    for (const SettingDefinition& d : GetSettingDefinitions())
    {
        if (d.m_origin != SettingOrigin::BaseReplaced)
            expected.push_back(&d);
    }
    ASSERT_EQ(expected.size(), 108u);

    const CPropertyKeyTable& keys = GetSettingsKeys();
    ASSERT_EQ(keys.GetCount(), 108);
    std::set<int> ids;
    std::set<std::string> names;
    std::set<std::string> groups;
    for (int i = 0; i < keys.GetCount(); ++i)
    {
        const CPropertyKey key = keys.GetEntry(i);
        const SettingDefinition& d = *expected[i];
        SCOPED_TRACE(d.m_name);
        EXPECT_EQ(key.m_id, d.m_id);
        EXPECT_EQ(key.m_name, d.m_name);
        EXPECT_TRUE(ids.insert(d.m_id).second);
        EXPECT_TRUE(names.insert(MakeLower(d.m_name)).second);
        // Ids fit the positive half of a 16-bit property id.
        EXPECT_GT(d.m_id, 0);
        EXPECT_LT(d.m_id, 32768);

        // One group and one value name, both non-empty.
        const std::vector<std::string> parts = Split(d.m_name, '/');
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_FALSE(parts[0].empty());
        EXPECT_FALSE(parts[1].empty());
        groups.insert(parts[0]);

        if (d.m_kind == SettingKind::Int)
        {
            EXPECT_EQ(key.GetKind(), CPropValue::kindInt);
            EXPECT_TRUE(key.m_keepEmpty);
            EXPECT_EQ(d.m_defaultSource, SettingDefaultSource::Literal);
            int value = 0;
            ASSERT_TRUE(key.m_defaultValue.GetInt(value, false));
            EXPECT_EQ(value, d.m_intDefault);
            if (d.m_hasRange)
            {
                EXPECT_LE(d.m_min, d.m_intDefault);
                EXPECT_GE(d.m_max, d.m_intDefault);
            }
        }
        else
        {
            EXPECT_EQ(key.GetKind(), CPropValue::kindString);
            EXPECT_FALSE(d.m_hasRange);
            EXPECT_EQ(key.m_keepEmpty, d.m_keepEmpty);
            if (d.m_defaultSource == SettingDefaultSource::Literal)
            {
                EXPECT_NE(d.m_textDefault, nullptr);
            }
            // A trimmed key whose default were blank could never load a value.
            if (!d.m_keepEmpty)
            {
                EXPECT_FALSE(Trim(key.m_defaultValue.GetAsString()).empty());
            }
        }
    }
    EXPECT_EQ(groups, (std::set<std::string>{"Misc", "Logs", "HTTP", "FTP", "Proxy", "Connections", "Layout",
                                             "Transfer Manager", "Links", "Colors", "Report", "Startup",
                                             "Prompts", "Sound"}));

    // Every replaced base key is registered again by the application.
    for (const SettingDefinition& d : GetSettingDefinitions())
    {
        if (d.m_origin == SettingOrigin::BaseReplaced)
        {
            EXPECT_EQ(ids.count(d.m_id), 1u) << d.m_name;
        }
    }
}

TEST(SettingsTable, BaseRegistrationHoldsTheKeysTheApplicationReplaces)
{
    CPropertyKeyTable table;
    RegisterDefaultSettingKeys(table);
    ASSERT_EQ(table.GetCount(), 54);
    EXPECT_EQ(table.GetEntry(0).m_name, "Misc/Default Tab Size");
    EXPECT_EQ(table.GetEntry(50).m_name, "Transfer Manager/Timeout Threading");
    const CPropertyKey userAgent = table.GetEntry(52);
    EXPECT_EQ(userAgent.m_id, SETTING_HTTP_USER_AGENT);
    EXPECT_EQ(userAgent.m_name, "HTTP/User-Agent");
    EXPECT_EQ(userAgent.m_defaultValue.GetAsString(), "Noname");
}

TEST_F(SettingsTest, ReplacedKeysTakeTheirApplicationPlaceAndDefaults)
{
    const CPropertyKeyTable& keys = GetSettingsKeys();
    const CPropertyKey userAgent = keys.GetEntry(87);
    EXPECT_EQ(userAgent.m_id, SETTING_HTTP_USER_AGENT);
    EXPECT_EQ(userAgent.m_name, "HTTP/User Agent");
    EXPECT_EQ(userAgent.m_defaultValue.GetAsString(), std::string("Tanglewarden 1.4.0 (") + kWebSite + ")");
    EXPECT_EQ(keys.GetEntry(55).m_id, SETTING_MISC_LAST_OPENED_FOLDER);
    EXPECT_EQ(keys.GetEntry(89).m_id, SETTING_LAYOUT_LAST_SETTINGS_PATH);
}

TEST_F(SettingsTest, FirstRunLoadsEveryDefault)
{
    SetHelpFilePathHook(HelpFilePath);
    LoadSettingsAtStartup();
    CPropertySet& settings = GetSettings();

    const CPropertyKeyTable& keys = GetSettingsKeys();
    for (int i = 0; i < keys.GetCount(); ++i)
    {
        const CPropertyKey key = keys.GetEntry(i);
        if (key.GetKind() == CPropValue::kindInt)
            EXPECT_EQ(IntSetting(key.m_id), IntDefault(key)) << key.m_name;
        else
            EXPECT_EQ(settings.GetStringValue(key.m_id), key.m_defaultValue.GetAsString()) << key.m_name;
    }
    EXPECT_EQ(IntSetting(SETTING_CONNECTIONS_MAX_CONNECTS), 10);
    EXPECT_EQ(IntSetting(SETTING_REPORT_LINK_TAGS), -1);
    EXPECT_EQ(settings.GetStringValue(SETTING_REPORT_FORMAT), "Link %order%: %link% (%status%)");
    EXPECT_EQ(settings.GetStringValue(SETTING_CONNECTIONS_ANONYMOUS_PASSWORD), "pilot@");
    EXPECT_EQ(settings.GetStringValue(SETTING_MISC_DOWNLOAD_FOLDER), DataFolder() + "/Downloads");
    EXPECT_EQ(settings.GetStringValue(SETTING_MISC_CHECK_FOLDER), DataFolder() + "/Downloads");
    EXPECT_EQ(settings.GetStringValue(SETTING_MISC_LOG_FOLDER), DataFolder() + "/Log");
    EXPECT_EQ(settings.GetStringValue(SETTING_MISC_THUMBNAILS_PATH), DataFolder() + "/Thumbnails");
    EXPECT_EQ(GetSettingString(SETTING_HTTP_USER_AGENT),
              std::string("Tanglewarden 1.4.0 (") + kWebSite + ")");
    EXPECT_EQ(GetSettingString(SETTING_HTTP_VERSION), "1");
    // Requests name the program: many servers refuse one that names nothing.
    EXPECT_EQ(IntSetting(SETTING_HTTP_ENABLE_USER_AGENT), 1);
}

// Basic authentication answers a server's or proxy's challenge from the
// first start; a settings file from before, or a user, that turned it off
// keeps it off.
TEST_F(SettingsTest, BasicAuthenticationIsOnUnlessTheSettingsStoredOff)
{
    LoadSettings();
    EXPECT_EQ(IntSetting(SETTING_HTTP_ENABLE_BASIC_AUTHENTICATION), 1);
    StoreRaw("HTTP", "Enable Basic authentication", RegistryValue::MakeDword(0));
    LoadSettings();
    EXPECT_EQ(IntSetting(SETTING_HTTP_ENABLE_BASIC_AUTHENTICATION), 0);
    // Saved off and read back.
    ASSERT_TRUE(SaveAllSettings());
    GetSettings().Clear();
    LoadSettings();
    EXPECT_EQ(IntSetting(SETTING_HTTP_ENABLE_BASIC_AUTHENTICATION), 0);
}

TEST_F(SettingsTest, ValuesThatAreNotKeys)
{
    SetHelpFilePathHook(HelpFilePath);
    LoadSettings();
    CPropertySet& settings = GetSettings();
    EXPECT_EQ(settings.GetStringValue(SETTING_IDENTITY_WEB_SITE), kWebSite);
    EXPECT_EQ(settings.GetStringValue(SETTING_IDENTITY_EMAIL), "mail@tanglewarden.example");
    EXPECT_EQ(settings.GetStringValue(SETTING_IDENTITY_PAGE_1), "https://tanglewarden.example/help");
    EXPECT_EQ(settings.GetStringValue(SETTING_IDENTITY_PAGE_2), "https://tanglewarden.example/buy");
    EXPECT_EQ(settings.GetStringValue(SETTING_HELP_FILE_PATH), HelpFilePath());

    const std::string program = settings.GetStringValue(SETTING_PROGRAM_PATH);
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program, GetModulePath());
    EXPECT_EQ(program.front(), '/');
    const std::string name = settings.GetStringValue(SETTING_PROGRAM_FILE_NAME);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(program.substr(program.size() - name.size()), name);

    // Without a help file, or after the identity changes, a load follows.
    SetHelpFilePathHook(nullptr);
    GetAppIdentity().SetString(CAppIdentity::kWebSite, "");
    LoadSettings();
    EXPECT_FALSE(settings.Has(SETTING_HELP_FILE_PATH));
    EXPECT_EQ(settings.GetStringValue(SETTING_IDENTITY_WEB_SITE), "");
    GetAppIdentity().SetString(CAppIdentity::kWebSite, kWebSite);

    // They are never saved.
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(ReadWhole(SettingsXml()).find(program), std::string::npos);
}

TEST_F(SettingsTest, SaveAndLoadRoundTripThroughTheRegistryFile)
{
    const std::string odd = "a & b <c> \"d\" 'e' \xC3\xBC\xE2\x82\xAC";
    CPropertySet& settings = GetSettings();
    LoadSettings();
    settings.SetInt(SETTING_CONNECTIONS_MAX_CONNECTS, 57);
    settings.SetInt(SETTING_REPORT_LINK_TAGS, 0);
    settings.SetInt(SETTING_LAYOUT_TOOLBAR_VISIBLE, 0);
    settings.SetInt(SETTING_MISC_DEFAULT_TAB_SIZE, -8);
    settings.SetString(SETTING_PROXY_SKIP_LIST, "*.local;10.*");
    settings.SetString(SETTING_REPORT_FORMAT, odd.c_str());
    settings.SetString(SETTING_CONNECTIONS_ANONYMOUS_PASSWORD, "");
    settings.SetString(SETTING_MISC_LOG_FOLDER, "  ");

    ASSERT_TRUE(SaveAllSettings());
    ASSERT_EQ(g_broadcasts.size(), 1u);
    EXPECT_EQ(g_broadcasts[0].first, 3u);
    EXPECT_EQ(g_broadcasts[0].second, static_cast<int64_t>(::getpid()));

    // The file as another copy of the program reads it.
    const std::string file = m_temp / "config/Quorvat Software/Tanglewarden/registry.txt";
    ASSERT_EQ(GetDefaultRegistryFilePath(), file);
    {
        CRegistry other(std::make_unique<CRegistryFileBackend>(file));
        CRegistryKey key(other);
        ASSERT_EQ(key.Open(kSettingsKey, true), CRegistryKey::OpenResult::kExisting);
        int number = 0;
        EXPECT_TRUE(key.GetInt("Connections/Max Connects", number));
        EXPECT_EQ(number, 57);
        std::string text;
        EXPECT_TRUE(key.GetString("Report/Format", text));
        EXPECT_EQ(text, odd);
        // Integers are Dword values, texts String values, in a subkey per group.
        CRegistryHandle group;
        ASSERT_EQ(other.OpenKey(key.GetHandle(), "Connections", false, group), RegResult::Ok);
        RegistryValue value;
        ASSERT_EQ(other.QueryValue(group, "Max Connects", value), RegResult::Ok);
        EXPECT_EQ(value.m_type, RegistryType::Dword);
        ASSERT_EQ(other.QueryValue(group, "Anonymous Password", value), RegResult::Ok);
        EXPECT_EQ(value.m_type, RegistryType::String);
    }

    settings.Clear();
    LoadSettings();
    EXPECT_EQ(IntSetting(SETTING_CONNECTIONS_MAX_CONNECTS), 57);
    EXPECT_EQ(IntSetting(SETTING_REPORT_LINK_TAGS), 0);
    EXPECT_EQ(IntSetting(SETTING_LAYOUT_TOOLBAR_VISIBLE), 0);
    EXPECT_EQ(IntSetting(SETTING_MISC_DEFAULT_TAB_SIZE), -8);
    EXPECT_EQ(settings.GetStringValue(SETTING_PROXY_SKIP_LIST), "*.local;10.*");
    EXPECT_EQ(settings.GetStringValue(SETTING_REPORT_FORMAT), odd);
    EXPECT_EQ(settings.GetStringValue(SETTING_CONNECTIONS_ANONYMOUS_PASSWORD), "");
    EXPECT_EQ(settings.GetStringValue(SETTING_MISC_LOG_FOLDER), "  ");
    EXPECT_EQ(IntSetting(SETTING_HTTP_VERSION), 1);
}

TEST_F(SettingsTest, LoadCorrectsStoredValues)
{
    struct Case
    {
        const char* group;
        const char* name;
        RegistryValue stored;
        int id;
        int expected;
    };
    const Case cases[] = {
        {"Connections", "Max Connects", RegistryValue::MakeDword(0), SETTING_CONNECTIONS_MAX_CONNECTS, 1},
        {"Connections", "Max Connects Per Site", RegistryValue::MakeDword(500),
         SETTING_CONNECTIONS_MAX_CONNECTS_PER_SITE, 200},
        {"Connections", "Connection Timeout", RegistryValue::MakeDword(5),
         SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 10},
        {"Connections", "SSL-TLS Version", RegistryValue::MakeDword(7), SETTING_CONNECTIONS_SSL_TLS_VERSION,
         3},
        {"Connections", "Connection Delay", RegistryValue::MakeDword(static_cast<uint32_t>(-5)),
         SETTING_CONNECTIONS_CONNECTION_DELAY, 0},
        {"Connections", "Connection Retries", RegistryValue::MakeDword(1000),
         SETTING_CONNECTIONS_CONNECTION_RETRIES, 1000},
        {"Connections", "Transfer Retries", RegistryValue::MakeDword(1001),
         SETTING_CONNECTIONS_TRANSFER_RETRIES, 1000},
        {"Misc", "Max History Size", RegistryValue::MakeDword(5000), SETTING_MISC_MAX_HISTORY_SIZE, 1000},
        {"Misc", "Max MRU Size", RegistryValue::MakeDword(static_cast<uint32_t>(-1)),
         SETTING_MISC_MAX_MRU_SIZE, 0},
        {"Layout", "Thumbnail Width", RegistryValue::MakeDword(9), SETTING_LAYOUT_THUMBNAIL_WIDTH, 10},
        {"Layout", "Thumbnail Height", RegistryValue::MakeDword(201), SETTING_LAYOUT_THUMBNAIL_HEIGHT, 200},
        {"Layout", "Thumbnail Border", RegistryValue::MakeDword(21), SETTING_LAYOUT_THUMBNAIL_BORDER, 20},
        {"Links", "Default Task", RegistryValue::MakeDword(9), SETTING_LINKS_DEFAULT_TASK, 5},
        // An old file's "1.2" (a version no server knows) loads as HTTP/1.1.
        {"HTTP", "Version", RegistryValue::MakeDword(2), SETTING_HTTP_VERSION, 1},
        // A value of another type counts as missing: the default, then the range.
        {"Connections", "Max Connects", RegistryValue::MakeString("50"), SETTING_CONNECTIONS_MAX_CONNECTS,
         10},
        {"Misc", "Max MRU Size", RegistryValue::MakeBinary("\x05\0\0\0", 4), SETTING_MISC_MAX_MRU_SIZE, 10},
        {"Logs", "Max Log Lines", RegistryValue::MakeString("7"), SETTING_LOGS_MAX_LOG_LINES, 2000},
        // Within its range a value stays as it is.
        {"Connections", "Max Connects", RegistryValue::MakeDword(200), SETTING_CONNECTIONS_MAX_CONNECTS, 200},
        {"Layout", "Thumbnail Border", RegistryValue::MakeDword(0), SETTING_LAYOUT_THUMBNAIL_BORDER, 0},
        // A user who turned the User-Agent off keeps it off, whatever the default.
        {"HTTP", "Enable User-Agent", RegistryValue::MakeDword(0), SETTING_HTTP_ENABLE_USER_AGENT, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.group) + "/" + c.name);
        StoreRaw(c.group, c.name, c.stored);
        LoadSettings();
        EXPECT_EQ(IntSetting(c.id), c.expected);
        EXPECT_EQ(GetSettings().GetKind(c.id), c.expected == 0 ? 0 : CPropValue::kindInt);
    }
}

TEST_F(SettingsTest, LoadTrimsOnlyTheFolderTextsThatAskForIt)
{
    StoreRaw("Misc", "Download Folder", RegistryValue::MakeString("   "));
    StoreRaw("Misc", "Cache Folder", RegistryValue::MakeString("  /srv/cache \t"));
    StoreRaw("Misc", "Templates Path", RegistryValue::MakeDword(3));
    StoreRaw("Misc", "Log Folder", RegistryValue::MakeString("   "));
    StoreRaw("Misc", "Report Folder", RegistryValue::MakeString(" /srv/reports "));
    LoadSettings();
    CPropertySet& settings = GetSettings();
    EXPECT_EQ(settings.GetStringValue(SETTING_MISC_DOWNLOAD_FOLDER), DataFolder() + "/Downloads");
    EXPECT_EQ(settings.GetStringValue(SETTING_MISC_CACHE_FOLDER), "/srv/cache");
    EXPECT_EQ(settings.GetStringValue(SETTING_MISC_TEMPLATES_PATH), DataFolder() + "/Templates");
    EXPECT_EQ(settings.GetStringValue(SETTING_MISC_LOG_FOLDER), "   ");
    EXPECT_EQ(settings.GetStringValue(SETTING_MISC_REPORT_FOLDER), " /srv/reports ");
}

TEST(ClampIntSetting, CorrectsIntoTheRange)
{
    struct Case
    {
        const char* label;
        int kind; // what is stored: 0 nothing, 1 integer, 2 64-bit integer, 4 text
        int stored;
        int expected;
        int read;
    };
    const Case cases[] = {
        {"missing", 0, 0, 1, 0},    {"below", 1, -4, 1, -4},  {"lowest", 1, 1, 1, 1}, {"inside", 1, 7, 7, 7},
        {"highest", 1, 10, 10, 10}, {"above", 1, 11, 10, 11}, {"text", 4, 7, 1, 7},   {"64-bit", 2, 7, 1, 7},
    };
    for (const Case& c : cases)
    {
        CPropertySet set;
        if (c.kind == 1)
            set.SetInt(5, c.stored);
        else if (c.kind == 2)
            set.SetInt64(5, c.stored);
        else if (c.kind == 4)
            set.SetString(5, std::to_string(c.stored).c_str());
        EXPECT_EQ(ClampIntSetting(set, 5, 1, 10), c.read) << c.label;
        EXPECT_EQ(set.GetKind(5), CPropValue::kindInt) << c.label;
        int value = 0;
        set.GetInt(5, value);
        EXPECT_EQ(value, c.expected) << c.label;
    }
}

TEST_F(SettingsTest, SettingsXmlHoldsEveryKeyByGroup)
{
    const std::string odd = "a & b <c> \"d\" 'e' \xC3\xBC\xE2\x82\xAC";
    LoadSettings();
    GetSettings().SetString(SETTING_REPORT_FORMAT, odd.c_str());
    GetSettings().SetString(SETTING_PROXY_ALL, "socks5://user:pa'ss@proxy:1080");
    ASSERT_TRUE(SaveSettings());

    const std::string xml = ReadWhole(SettingsXml());
    EXPECT_EQ(ModeOf(SettingsXml()), 0600u);
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<Settings>\r\n"
                             "  X-Settings\r\n"
                             "  <Misc>\r\n"
                             "    <Default_Tab_Size>4</Default_Tab_Size>\r\n";
    EXPECT_EQ(xml.substr(0, head.size()), head);
    const std::string tail = "  </Sound>\r\n</Settings>\r\n";
    ASSERT_GE(xml.size(), tail.size());
    EXPECT_EQ(xml.substr(xml.size() - tail.size()), tail);
    EXPECT_NE(
        xml.find(
            "    <Format>a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos; \xC3\xBC\xE2\x82\xAC</Format>\r\n"),
        std::string::npos);
    EXPECT_NE(xml.find("    <Max_Connects>10</Max_Connects>\r\n"), std::string::npos);
    EXPECT_NE(xml.find("    <SSL-TLS_Version>1</SSL-TLS_Version>\r\n"), std::string::npos);
    EXPECT_NE(xml.find("    <Link_Intereset>-1</Link_Intereset>\r\n"), std::string::npos);

    // One element per group, in the order of first appearance, holding one
    // element per key.
    std::vector<std::string> groups;
    int keys = 0;
    std::istringstream lines(xml);
    for (std::string line; std::getline(lines, line);)
    {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r');
        if (line.rfind("  <", 0) == 0 && line[3] != '/')
            groups.push_back(line.substr(3, line.find('>') - 3));
        else if (line.rfind("    <", 0) == 0)
            ++keys;
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"Misc", "Logs", "HTTP", "FTP", "Proxy", "Connections",
                                                "Layout", "Transfer_Manager", "Links", "Colors", "Report",
                                                "Startup", "Prompts", "Sound"}));
    EXPECT_EQ(keys, 108);

    // An outside reader accepts it.
    ASSERT_EQ(::access("/usr/bin/xmllint", X_OK), 0) << "xmllint is missing";
    const std::string command = "/usr/bin/xmllint --noout '" + SettingsXml() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SettingsTest, FailedWritesAreReportedAndKeepTheOldFile)
{
    EXPECT_FALSE(WriteSettingsXml(m_temp / "missing/Settings.xml"));
    EXPECT_FALSE(WriteSettingsXml(m_temp.Path()));
    EXPECT_FALSE(WriteSettingsXml(""));

    // A full disk: the old file stays as it was.
    LoadSettings();
    const std::string path = m_temp / "Settings.xml";
    std::ofstream(path) << "old";
    bool written = true;
    {
        CFileSizeLimit limit(1000);
        written = WriteSettingsXml(path);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadWhole(path), "old");
    EXPECT_TRUE(WriteSettingsXml(path));
    EXPECT_GT(ReadWhole(path).size(), 1000u);
}

TEST_F(SettingsTest, ExportIsWrittenWhenTheRegistryCannotBe)
{
    auto backend = std::make_unique<CMemoryRegistryBackend>();
    backend->SetFailSaves(true);
    GetRegistry().SetBackend(std::move(backend));
    LoadSettings();
    EXPECT_FALSE(SaveSettings());
    EXPECT_NE(ReadWhole(SettingsXml()).find("<Max_Connects>10</Max_Connects>"), std::string::npos);
    EXPECT_EQ(g_broadcasts.size(), 1u);
}

TEST_F(SettingsTest, RegistryIsWrittenWhenTheExportCannotBe)
{
    LoadSettings();
    GetSettings().SetInt(SETTING_CONNECTIONS_MAX_CONNECTS, 33);
    // A folder in the place of the export file.
    ASSERT_EQ(GetAppIdentity().GetDataFolderPath(), DataFolder());
    ASSERT_EQ(::mkdir(SettingsXml().c_str(), 0700), 0);
    EXPECT_FALSE(SaveSettings());

    GetSettings().Clear();
    LoadSettings();
    EXPECT_EQ(IntSetting(SETTING_CONNECTIONS_MAX_CONNECTS), 33);
}

TEST_F(SettingsTest, WithoutAnIdentityNothingIsWrittenAnywhere)
{
    LoadSettings();
    GetAppIdentity().SetString(CAppIdentity::kCompany, "");
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    ASSERT_EQ(::chdir(m_temp.Path().c_str()), 0);
    const bool saved = SaveSettings();
    EXPECT_EQ(::chdir(cwd), 0);
    std::free(cwd);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ModeOf(m_temp / "Settings.xml"), 0u);
    EXPECT_EQ(ModeOf("/Settings.xml"), 0u);
    // Nothing went to the top of the registry either.
    CRegistry& registry = GetRegistry();
    RegistryKeyInfo info;
    ASSERT_EQ(registry.QueryInfo(registry.GetRootKey(), info), RegResult::Ok);
    EXPECT_EQ(info.m_subkeyCount, 0u);
    EXPECT_EQ(info.m_valueCount, 0u);
    // The save was still announced.
    EXPECT_EQ(g_broadcasts.size(), 1u);

    LoadSettings();
    EXPECT_EQ(IntSetting(SETTING_CONNECTIONS_MAX_CONNECTS), 10);
}

TEST(AppConstants, HelpFileAndInstanceName)
{
    EXPECT_STREQ(GetAppConstant(0), "Tanglewarden.chm");
    EXPECT_STREQ(GetAppConstant(3), "_Tanglewarden_app_mname_");
    EXPECT_EQ(GetAppConstant(1), nullptr);
    EXPECT_EQ(GetAppConstant(4), nullptr);
    EXPECT_EQ(GetAppConstant(-1), nullptr);
}
