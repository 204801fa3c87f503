#include "checker/TaskSettings.h"

#include "foundation/properties/PropertyKeyTable.h"
#include "foundation/stores/SettingIds.h"
#include "platform/core/Archive.h"

#include "tests/support/FileContents.h"
#include "tests/support/GoldenFile.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
void ExpectGolden(const std::string& name, const std::string& bytes)
{
    ExpectGoldenFile(std::string(TW_FIXTURES_DIR) + "/checker/" + name, bytes);
}

std::string Store(CTaskSettings& task)
{
    CArchive ar;
    EXPECT_TRUE(task.Serialize(ar));
    return std::string(ar.Data().begin(), ar.Data().end());
}

// Loads bytes into task; false (the archive failed) when they hold no
// project.
bool Load(CTaskSettings& task, const std::string& bytes)
{
    CArchive ar(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    const bool loaded = task.Serialize(ar);
    EXPECT_EQ(loaded, !ar.Failed());
    return loaded;
}

// Every key away from its default, texts with every character that needs an
// entity.
CTaskSettings EveryKeyTask()
{
    CTaskSettings task("http://example.com/start?a=1&b=<2>");
    task.SetString(TASK_NAME, "Tom's \"site\"");
    task.SetInt(TASK_FAVORITE_ID, 1042);
    task.SetInt(TASK_ENABLE_POST, 1);
    task.SetString(TASK_POST_DATA, "x=1&y=2");
    task.SetInt(TASK_USE_POST_FILE, 1);
    task.SetString(TASK_POST_FILE_PATH, "/home/u/post body.txt");
    task.SetInt(TASK_ENABLE_REFERRER, 1);
    task.SetString(TASK_REFERRER, "http://ref.example/");
    task.SetInt(TASK_ENABLE_INCLUDE, 1);
    task.SetString(TASK_INCLUDE, "*.html");
    task.SetInt(TASK_ENABLE_EXCLUDE, 1);
    task.SetString(TASK_EXCLUDE, "*.zip");
    task.SetInt(TASK_REDIRECT, 1);
    task.SetInt(TASK_RECURSION, 5);
    task.SetInt(TASK_IGNORE_EMPTY, 0);
    task.SetString(TASK_FINISH_ON_MAX_REC, "1");
    task.SetString(TASK_FILTER_TAGS, "0000000A");
    task.SetString(TASK_FILTER_PROTOCOLS, "E");
    task.SetString(TASK_FILTER_CASE_SENSITIVE, "1");
    task.SetString(TASK_FILTER_INCLUDE_ENABLE, "1");
    task.SetString(TASK_FILTER_EXCLUDE_ENABLE, "1");
    task.SetString(TASK_FILTER_INCLUDE, "*/docs/*;*.htm");
    task.SetString(TASK_FILTER_EXCLUDE, "*?print=1");
    task.SetString(TASK_FILTER_EXTERNAL, "1");
    task.SetInt(TASK_ACTION, 3);
    return task;
}

TEST(TaskSettings, DefaultsOfANewTask)
{
    CPropertySet settings;
    settings.SetString(SETTING_MISC_DOWNLOAD_FOLDER, "/home/u/Downloads");
    const CTaskSettings task("http://example.com/", &settings);
    EXPECT_EQ(task.GetUrl(), "http://example.com/");
    EXPECT_EQ(task.GetStringValue(TASK_DOWNLOAD_FOLDER), "/home/u/Downloads");
    EXPECT_EQ(GetIntOr(task, TASK_RECURSION), 1);
    EXPECT_EQ(GetIntOr(task, TASK_IGNORE_EMPTY), 1);
    // The links at the depth limit are checked: a user who asks to check a
    // page expects its links checked.
    EXPECT_EQ(task.GetStringValue(TASK_FINISH_ON_MAX_REC), "1");
    EXPECT_EQ(task.GetStringValue(TASK_FILTER_TAGS), "FFFFFFFF");
    // HTTP and HTTPS: most sites are https, and a task that filtered
    // HTTPS out would check an https site's start page and nothing else;
    // FTP, which the program speaks as well.
    EXPECT_EQ(task.GetStringValue(TASK_FILTER_PROTOCOLS), "0000000E");
    for (int id = 0; id < kTaskFilterIdCount; ++id)
        EXPECT_TRUE(task.Has(id)) << id;
}

TEST(TaskSettings, KeyTableOrderAndRegisteringTwice)
{
    RegisterTaskKeys();
    RegisterTaskKeys();
    const CPropertyKeyTable& table = GetTaskKeyTable();
    ASSERT_EQ(table.GetCount(), 25);
    EXPECT_EQ(table.GetEntry(0).m_name, "URI");
    EXPECT_EQ(table.GetEntry(1).m_name, "Name");
    EXPECT_EQ(table.GetEntry(16).m_name, "FinishOnMaxRec");
    EXPECT_EQ(table.GetEntry(20).m_name, "FilterIncludeEnable");
    EXPECT_EQ(table.GetEntry(22).m_name, "FilterInclude");
    EXPECT_EQ(table.GetEntry(24).m_name, "FilterExternal");
}

TEST(TaskSettings, IntegerFilterIds)
{
    CTaskSettings task;
    task.SetInt(TASK_FILTER_PROTOCOLS, 6);
    task.SetInt(TASK_FILTER_CASE_SENSITIVE, 5);
    int value = 0;
    EXPECT_TRUE(task.GetInt(TASK_FILTER_PROTOCOLS, value));
    EXPECT_EQ(value, 6);
    EXPECT_EQ(task.GetStringValue(TASK_FILTER_PROTOCOLS), "00000006");
    EXPECT_EQ(task.GetStringValue(TASK_FILTER_CASE_SENSITIVE), "1");
    EXPECT_FALSE(task.GetInt(TASK_FILTER_INCLUDE, value)); // the pattern lists have no integer form
}

TEST(TaskSettings, IncludePatternsReadBackAsWritten)
{
    CTaskSettings task;
    task.SetString(TASK_FILTER_INCLUDE, "*.html;*/img/*;");
    EXPECT_EQ(task.GetStringValue(TASK_FILTER_INCLUDE), "*.html;*/img/*;");
    task.SetString(TASK_FILTER_INCLUDE, "*.html;*/img/*");
    EXPECT_EQ(task.GetStringValue(TASK_FILTER_INCLUDE), "*.html;*/img/*;");
}

TEST(TaskSettings, CopyAndReset)
{
    const CTaskSettings task = EveryKeyTask();
    CTaskSettings copy(task);
    EXPECT_EQ(copy.GetFilter(), task.GetFilter());
    EXPECT_EQ(copy.GetStringValue(TASK_NAME), "Tom's \"site\"");
    EXPECT_EQ(GetIntOr(copy, TASK_ACTION), 3);

    copy.Reset();
    EXPECT_EQ(copy.GetFilter(), CTaskFilter());
    EXPECT_EQ(copy.GetStringValue(TASK_URI), "");
    EXPECT_FALSE(copy.CPropertySet::Has(TASK_RECURSION)); // no defaults applied again
    EXPECT_EQ(task.GetStringValue(TASK_FILTER_INCLUDE), "*/docs/*;*.htm;");
}

TEST(ProjectFile, DefaultTaskIsGolden)
{
    // A new task's file names the two keys where it starts away from the
    // key table, so that it reads back the same.
    CTaskSettings task;
    const std::string bytes = Store(task);
    EXPECT_NE(bytes.find("<Item FinishOnMaxRec=\"1\" FilterProtocols=\"0000000E\" />"), std::string::npos)
        << bytes;
    ExpectGolden("default_task.vbb", bytes);
    CTaskSettings none;
    none.Clear();
    GetTaskKeyTable().ApplyDefaults(none);
    EXPECT_NE(Store(none).find("<Item  />"), std::string::npos);
}

// A key a stored task leaves out means the key table's value, as it did
// when the file was written: files written before new tasks checked the
// links at the depth limit and ftp links keep doing what they did, a
// stored value is kept, and a new task reads back as it was saved.
TEST(ProjectFile, KeysLeftOutReadAsTheTableNotAsANewTask)
{
    const struct
    {
        const char* attributes;
        const char* finishOnMaxRec;
        int protocols;
    } cases[] = {
        {"URI=\"http://h/\"", "0", 0x6},
        {"URI=\"http://h/\" FinishOnMaxRec=\"0\"", "0", 0x6},
        {"URI=\"http://h/\" FinishOnMaxRec=\"1\"", "1", 0x6},
        {"URI=\"http://h/\" FilterProtocols=\"0000000E\"", "0", 0xE},
        {"URI=\"http://h/\" FilterProtocols=\"00000002\" FinishOnMaxRec=\"1\"", "1", 0x2},
    };
    for (const auto& c : cases)
    {
        const std::string file = std::string("<?xml version=\"1.0\"?>\r\n<Favorite>X-Favorite\r\n  <Item ") +
                                 c.attributes + " />\r\n</Favorite>\r\n";
        // Loaded over a new task, as a window opening a project file does.
        CTaskSettings loaded;
        EXPECT_TRUE(Load(loaded, file));
        EXPECT_EQ(loaded.GetStringValue(TASK_FINISH_ON_MAX_REC), c.finishOnMaxRec) << c.attributes;
        EXPECT_EQ(loaded.GetFilter().m_protocolMask, c.protocols) << c.attributes;
        CTaskSettings favourite;
        favourite.ApplyStoredAttributes(c.attributes);
        EXPECT_EQ(favourite.GetStringValue(TASK_FINISH_ON_MAX_REC), c.finishOnMaxRec) << c.attributes;
        EXPECT_EQ(favourite.GetFilter().m_protocolMask, c.protocols) << c.attributes;
    }

    // A new task turned back to the table's values saves and reads them so.
    for (const char* finish : {"0", "1"})
    {
        CTaskSettings task("http://h/");
        task.SetString(TASK_FINISH_ON_MAX_REC, finish);
        task.SetInt(TASK_FILTER_PROTOCOLS, 0x6);
        CTaskSettings loaded;
        EXPECT_TRUE(Load(loaded, Store(task)));
        EXPECT_EQ(loaded.GetStringValue(TASK_FINISH_ON_MAX_REC), finish);
        EXPECT_EQ(loaded.GetFilter().m_protocolMask, 0x6);
    }
}

TEST(ProjectFile, EveryKeyTaskIsGoldenAndReadsBack)
{
    CTaskSettings task = EveryKeyTask();
    const std::string bytes = Store(task);
    ExpectGolden("every_key_task.vbb", bytes);

    CTaskSettings loaded;
    EXPECT_TRUE(Load(loaded, bytes));
    const CPropertyKeyTable& table = GetTaskKeyTable();
    for (int i = 0; i < table.GetCount(); ++i)
    {
        const int id = table.GetEntry(i).m_id;
        EXPECT_EQ(loaded.GetStringValue(id), task.GetStringValue(id)) << table.GetEntry(i).m_name;
    }
    EXPECT_EQ(loaded.GetFilter(), task.GetFilter());
    // The action has no task key, but the project file keeps it.
    EXPECT_EQ(GetIntOr(loaded, TASK_ACTION), kActionDownload);
    EXPECT_EQ(Store(loaded), bytes);
}

TEST(ProjectFile, ZerosThatDifferFromTheirDefaultsSurvive)
{
    CTaskSettings task("http://h/");
    task.SetInt(TASK_RECURSION, 0);
    task.SetInt(TASK_IGNORE_EMPTY, 0);
    const std::string bytes = Store(task);
    EXPECT_NE(bytes.find("Recursion=\"0\" IgnoreEmpty=\"0\""), std::string::npos) << bytes;
    CTaskSettings loaded;
    EXPECT_TRUE(Load(loaded, bytes));
    EXPECT_EQ(GetIntOr(loaded, TASK_RECURSION, -1), 0);
    EXPECT_EQ(GetIntOr(loaded, TASK_IGNORE_EMPTY, -1), 0);
}

// A copy task opens again as that copy task: its action and download
// folder come back from the file, over the opening program's own folder. A
// file without them (a task that makes no copy, or an older file) leaves
// the task's own values.
TEST(ProjectFile, ActionAndDownloadFolderComeBack)
{
    CPropertySet settings;
    settings.SetString(SETTING_MISC_DOWNLOAD_FOLDER, "/dl");
    CPropertySet elsewhere;
    elsewhere.SetString(SETTING_MISC_DOWNLOAD_FOLDER, "/elsewhere");
    const struct
    {
        const char* name;
        int action;
        const char* folder;
        const char* written; // "" for nothing beside the task keys
        int actionRead;
        const char* folderRead;
    } cases[] = {
        {"copy", kActionDownload, "/home/u/my copy", "Action=\"3\" DownloadFolder=\"/home/u/my copy\"",
         kActionDownload, "/home/u/my copy"},
        {"check", kActionCheck, "", "", kActionCheck, "/elsewhere"},
        // The folder of a task that makes no copy is not written.
        {"browse offline", kActionBrowseOffline, "/dl", "Action=\"2\"", kActionBrowseOffline, "/elsewhere"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTaskSettings task("http://h/", &settings);
        task.SetInt(TASK_ACTION, c.action);
        task.SetString(TASK_DOWNLOAD_FOLDER, c.folder);
        const std::string bytes = Store(task);
        // After the task keys, at the Item's end.
        if (*c.written)
        {
            EXPECT_NE(bytes.find("\" " + std::string(c.written) + " />"), std::string::npos) << bytes;
        }
        for (const std::string name : {"Action=", "DownloadFolder="})
        {
            EXPECT_EQ(bytes.find(name) != std::string::npos, std::string(c.written).find(name) != std::string::npos)
                << name << bytes;
        }
        CTaskSettings loaded({}, &elsewhere);
        EXPECT_TRUE(Load(loaded, bytes));
        EXPECT_EQ(GetIntOr(loaded, TASK_ACTION), c.actionRead);
        EXPECT_EQ(loaded.GetStringValue(TASK_DOWNLOAD_FOLDER), c.folderRead);
        EXPECT_EQ(loaded.GetUrl(), "http://h/");
    }
}

TEST(ProjectFile, HandWrittenFile)
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Favorite>X-Favorite\n"
        "  <Item Colour=\"blue\" URI='http://h/a?x=1&amp;y=2' Name=\"&lt;Tom&apos;s&gt; &quot;x&quot;\"\n"
        "        Recursion=7 uri=\"http://ignored/\" FilterProtocols=\"0x0A\"\n"
        "        FilterInclude=\"*.html;*.htm\" Unknown />\n"
        "</Favorite>\n";
    CTaskSettings task;
    task.SetString(TASK_REFERRER, "kept");
    EXPECT_TRUE(Load(task, text));
    EXPECT_EQ(task.GetUrl(), "http://h/a?x=1&y=2");
    EXPECT_EQ(task.GetStringValue(TASK_NAME), "<Tom's> \"x\"");
    EXPECT_EQ(GetIntOr(task, TASK_RECURSION), 7);
    EXPECT_EQ(task.GetFilter().m_protocolMask, 0xA);
    EXPECT_EQ(task.GetStringValue(TASK_FILTER_INCLUDE), "*.html;*.htm;");
    EXPECT_EQ(task.GetStringValue(TASK_REFERRER), "kept");
    EXPECT_EQ(GetIntOr(task, TASK_IGNORE_EMPTY), 1);
}

// An https start address puts HTTPS into the filter of a task made from it,
// and leaves any other filter bit and any other address alone; a project
// file that saved its own mask keeps it, https start or not.
TEST(ProjectFile, AnHttpsStartJoinsTheFilterButASavedMaskIsKept)
{
    const struct
    {
        const char* uri;
        int mask;
        int expected;
    } cases[] = {
        {"https://h/", 0x2, 0x6}, {" HTTPS://h/", 0x8, 0xC}, {"https://h/", 0x6, 0x6},
        {"http://h/", 0x2, 0x2},  {"ftp://h/", 0x2, 0x2},    {"/home/u/https://x", 0x2, 0x2},
    };
    for (const auto& c : cases)
    {
        CTaskSettings task(c.uri);
        task.SetInt(TASK_FILTER_PROTOCOLS, c.mask);
        task.IncludeStartScheme();
        EXPECT_EQ(task.GetFilter().m_protocolMask, c.expected) << c.uri;
    }
    CTaskSettings saved("https://h/");
    saved.SetInt(TASK_FILTER_PROTOCOLS, 0x2);
    CTaskSettings loaded;
    EXPECT_TRUE(Load(loaded, Store(saved)));
    EXPECT_EQ(loaded.GetFilter().m_protocolMask, 0x2);
    EXPECT_EQ(loaded.GetUrl(), "https://h/");
}

TEST(ProjectFile, WithoutDeclarationOrItemNothingIsRead)
{
    const char* files[] = {
        "<Favorite>X-Favorite<Item URI=\"http://x/\" /></Favorite>",
        "<?xml version=\"1.0\"?><Favorite>X-Favorite<Entry URI=\"http://x/\" /></Favorite>",
        "",
        "not markup at all",
    };
    for (const char* file : files)
    {
        CTaskSettings task("http://start/");
        EXPECT_FALSE(Load(task, file)) << file;
        EXPECT_EQ(task.GetUrl(), "http://start/") << file;
        EXPECT_EQ(GetIntOr(task, TASK_RECURSION), 1) << file;
    }
}

TEST(ProjectFile, SerializeLoadsOverTheTasksValues)
{
    CTaskSettings task;
    task.SetString(TASK_URI, "http://x/");
    task.SetInt(TASK_RECURSION, 3);
    CTaskSettings other("http://other/");
    other.SetString(TASK_NAME, "keep me");
    EXPECT_TRUE(Load(other, Store(task)));
    EXPECT_EQ(other.GetUrl(), "http://x/");
    EXPECT_EQ(GetIntOr(other, TASK_RECURSION), 3);
    EXPECT_EQ(other.GetStringValue(TASK_NAME), "keep me");
}
} // namespace
