/*
 * Tests the favourites store, an XML tree that is loaded from and saved to the data folder, shown
 * in a tree control, given ids, sorted, and merged when several copies save the same file.
 * CRecordingTree stands in for the tree control: it records every insert, expand, select and
 * reorder so tests can compare them with expected lists. The fixture moves the data folder under a
 * temporary folder, records broadcasts, frees any loaded tree and creates the folder. Tests of
 * several copies run them through CChildProcess, ordering them with Report, WaitForReport, Proceed
 * and Wait.
 */
#include "foundation/stores/Favorites.h"

#include "foundation/desktop/AppIdentity.h"
#include "foundation/files/DirectoryTree.h"
#include "foundation/files/FileSystem.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"
#include "foundation/desktop/ShellHooks.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TemporaryDataFolder.h"
#include "tests/support/XmlLint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
std::vector<std::pair<unsigned, int64_t>> g_broadcasts;

void RecordBroadcast(unsigned code, int64_t argument)
{
    g_broadcasts.emplace_back(code, argument);
}

// A tree control that records what it is told.
class CRecordingTree : public IFavoritesTreeControl
{
public:
    // One InsertItem call exactly as received. Its position in m_items plus one is the handle that
    // InsertItem returned.
    struct Entry
    {
        Item m_parent;
        std::string m_text;
        int m_image;
        int m_selectedImage;
        CXmlNode* m_node;
    };

    Item InsertItem(Item parent, const std::string& text, int image, int selectedImage,
                    CXmlNode* node) override
    {
        m_items.push_back({parent, text, image, selectedImage, node});
        // Handles are 1-based positions, which leaves 0 free to stand for the root parent;
        // GetItemNode and ChildTexts subtract 1 again. For example, the third insert returns 3 and
        // is stored at m_items[2].
        const Item item = static_cast<Item>(m_items.size());
        m_children[parent].push_back(item);
        return item;
    }
    void Expand(Item item) override { m_expanded.push_back(item); }
    void SelectItem(Item item) override { m_selected.push_back(item); }
    // For a parent with no children, the map's operator[] adds an empty list and returns it.
    std::vector<Item> GetChildren(Item parent) override { return m_children[parent]; }
    CXmlNode* GetItemNode(Item item) override { return m_items.at(static_cast<size_t>(item) - 1).m_node; }
    // SetChildOrder may only reorder: it sorts copies of the old and new lists, and the comparison
    // fails on any item added, lost or taken from another parent.
    void SetChildOrder(Item parent, const std::vector<Item>& children) override
    {
        std::vector<Item> before = m_children[parent];
        std::vector<Item> after = children;
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after) << "an order of other items";
        m_children[parent] = children;
    }

    // The texts of parent's children in their order.
    std::vector<std::string> ChildTexts(Item parent)
    {
        std::vector<std::string> texts;
        for (Item child : m_children[parent])
            texts.push_back(m_items.at(static_cast<size_t>(child) - 1).m_text);
        return texts;
    }

    std::vector<Entry> m_items;
    // Child handles in display order, keyed by parent handle; key 0 holds the top-level items.
    std::map<Item, std::vector<Item>> m_children;
    std::vector<Item> m_expanded;
    std::vector<Item> m_selected;
};

class FavoritesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseTemporaryDataFolder(m_env, m_temp, GetAppIdentity());
        g_broadcasts.clear();
        SetInstanceBroadcastHook(RecordBroadcast);
        FreeFavorites();
        // The data folder exists before each test, so tests can write Favorites.xml into it before
        // loading.
        ASSERT_TRUE(CreateDirectoryTree(DataFolder()));
    }

    void TearDown() override
    {
        FreeFavorites();
        SetInstanceBroadcastHook(nullptr);
        // One test sets the last-favourite setting, and removing it here keeps it from selecting
        // items in later tests.
        GetSettings().Remove(SETTING_LAYOUT_LAST_FAVORITE_SITE);
        // Forget the data folder derived below the temporary folder.
        GetAppIdentity().SetString(CAppIdentity::kCompany, "Quorvat Software");
    }

    // The folder the identity derives below the temporary folder. Paths compared against it must
    // match it exactly.
    std::string DataFolder() const { return m_temp / "data/Quorvat Software/Tanglewarden"; }
    std::string FavoritesXml() const { return DataFolder() + "/Favorites.xml"; }

    // File names first, then folder names. Tests use this to check that a save leaves no stray
    // files behind.
    std::vector<std::string> DataFolderEntries() const
    {
        std::vector<std::string> files;
        std::vector<std::string> folders;
        ListDirectory(DataFolder(), files, folders, "*");
        files.insert(files.end(), folders.begin(), folders.end());
        return files;
    }

    CTempFolder m_temp;
    ScopedEnvironment m_env;
};

// The exact bytes a save writes. Lines end in CRLF, each level is indented two more spaces, and
// the X-Favorites text comes first. Quotes, ampersands and angle brackets in attributes become
// entities, and the raw name bytes are written unchanged.
const char kWrittenFavorites[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<Favorites>\r\n"
    "  X-Favorites\r\n"
    "  <Folder Name=\"Tools &amp; &quot;things&quot; &lt;x&gt;\" ID=\"1000\">\r\n"
    "    <Item Name=\"Caf\xC3\xA9 \xE2\x98\x95 &apos;q&apos;\" ID=\"1001\" "
    "Task=\"URL=&quot;http://h/?a=1&amp;b=2&quot;\"/>\r\n"
    "  </Folder>\r\n"
    "</Favorites>\r\n";
} // namespace

TEST_F(FavoritesTest, SavedFileHasItsLayoutAndReadsBack)
{
    // With no file the load returns false but still builds the default tree, so nodes can be added
    // to it.
    EXPECT_FALSE(LoadFavorites()); // no file yet: the default tree
    CXmlNode* top = GetFavoritesRoot();
    ASSERT_NE(top, nullptr);
    CXmlNode* folder = top->AddChild("Folder", "Name", "Tools & \"things\" <x>", CXmlNode::kElement);
    folder->SetAttribute("ID", "1000", true);
    CXmlNode* item =
        folder->AddChild("Item", "Name", "Caf\xC3\xA9 \xE2\x98\x95 'q'", CXmlNode::kEmptyElement);
    item->SetAttribute("ID", "1001", true);
    item->SetAttribute("Task", "URL=\"http://h/?a=1&b=2\"", true);

    ASSERT_TRUE(SaveFavorites());
    EXPECT_EQ(ReadWhole(FavoritesXml()), kWrittenFavorites);
    EXPECT_TRUE(IsWellFormedXml(FavoritesXml()));
    // The favourites broadcast carries 0 as its argument, not a stamp.
    EXPECT_EQ(g_broadcasts, (std::vector<std::pair<unsigned, int64_t>>{{kBroadcastFavoritesSaved, 0}}));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(FavoritesXml().c_str(), &st), 0);
    // No permission bits for group or others: only the owner can read the saved file.
    EXPECT_EQ(st.st_mode & 0077, 0u);

    FreeFavorites();
    EXPECT_EQ(GetFavoritesRoot(), nullptr);
    ASSERT_TRUE(LoadFavorites());
    top = GetFavoritesRoot();
    ASSERT_NE(top, nullptr);
    folder = top->FindChild("Folder", true, {}, {}, CXmlNode::kElement, true);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(GetFavoriteName(folder), "Tools & \"things\" <x>");
    EXPECT_EQ(GetFavoriteId(folder), "1000");
    item = folder->GetChild(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(GetFavoriteName(item), "Caf\xC3\xA9 \xE2\x98\x95 'q'");
    EXPECT_EQ(item->GetAttribute("Task", true), "URL=\"http://h/?a=1&b=2\"");

    // The loaded tree is written back byte for byte.
    ASSERT_TRUE(SaveFavoritesToFile(m_temp / "again/Favorites.xml"));
    EXPECT_EQ(ReadWhole(m_temp / "again/Favorites.xml"), kWrittenFavorites);
}

TEST_F(FavoritesTest, FilesThatAreNotFavouritesGiveTheDefaultTree)
{
    // The cases are an empty file, a wrong root name, the right root name in the wrong case, and a
    // folder whose end tag is missing. Each load returns true because the file exists, yet gives
    // only the default tree and records the file as damaged.
    const char* const cases[] = {
        "",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Other>\r\n  X-Favorites\r\n</Other>\r\n",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<favorites>\r\n  X-Favorites\r\n</favorites>\r\n",
        // Parsing stops at the end tag that does not close "Folder".
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Favorites>\r\n  <Folder "
        "Name=\"a\">\r\n</Favorites>\r\n",
    };
    for (const char* content : cases)
    {
        SCOPED_TRACE(content);
        WriteWhole(m_temp / "f.xml", content);
        EXPECT_TRUE(LoadFavoritesFromFile(m_temp / "f.xml"));
        const CXmlNode* top = GetFavoritesRoot();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->GetName(), "Favorites");
        ASSERT_EQ(top->GetChildCount(), 1u);
        EXPECT_EQ(top->GetChild(0)->GetMarkup(), "X-Favorites");
        // The default tree holds no ids, so the first new id is 1000.
        EXPECT_EQ(NewFavoriteId(), "1000");
        // The file is left as it was until the next save.
        EXPECT_EQ(ReadWhole(m_temp / "f.xml"), content);
        EXPECT_EQ(GetDamagedFavoritesFile(), m_temp / "f.xml");
    }
    // A missing file makes the load return false and clears the damaged-file record, while the
    // default tree is still built.
    EXPECT_FALSE(LoadFavoritesFromFile(m_temp / "missing.xml"));
    EXPECT_EQ(GetDamagedFavoritesFile(), "") << "a missing file is not damaged";
    ASSERT_NE(GetFavoritesRoot(), nullptr);
    EXPECT_EQ(GetFavoritesRoot()->GetName(), "Favorites");
    EXPECT_TRUE(g_broadcasts.empty());
}

TEST_F(FavoritesTest, ADamagedFileIsRenamedAsideBeforeASaveNotOverwritten)
{
    // A real file cut off at two places, damaged one after the other: each is
    // kept whole under its own name, and the saves write the new tree.
    const std::string whole = kWrittenFavorites;
    // The first cut falls halfway through the file. The second stops just before the folder's end
    // tag.
    const struct
    {
        size_t length;
        const char* keptAs;
    } cases[] = {
        {whole.size() / 2, "/Favorites.xml.bad"},
        {whole.find("  </Folder>"), "/Favorites.xml.bad2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keptAs);
        const std::string damaged = whole.substr(0, c.length);
        WriteWhole(FavoritesXml(), damaged);
        // The load succeeds on a damaged file with the default tree and only records the file as
        // damaged.
        ASSERT_TRUE(LoadFavorites());
        EXPECT_EQ(GetDamagedFavoritesFile(), FavoritesXml());
        GetFavoritesRoot()->AddChild("Item", "Name", c.keptAs, CXmlNode::kEmptyElement);
        ASSERT_TRUE(SaveFavorites());
        // The save moved the damaged file aside, whole, before writing the new tree to
        // Favorites.xml.
        EXPECT_EQ(ReadWhole(DataFolder() + c.keptAs), damaged);

        FreeFavorites();
        ASSERT_TRUE(LoadFavorites());
        // The reload reads the good file just saved, so no damaged file is recorded and the next
        // save overwrites in place.
        EXPECT_EQ(GetDamagedFavoritesFile(), "");
        EXPECT_EQ(GetFavoriteName(GetFavoritesRoot()->FindChild("Item", true, {}, {}, CXmlNode::kEmptyElement, true)),
                  c.keptAs);
        // Read whole now: a further save replaces it in place.
        ASSERT_TRUE(SaveFavorites());
    }
    EXPECT_EQ(ReadWhole(DataFolder() + "/Favorites.xml.bad"), whole.substr(0, cases[0].length));
    std::vector<std::string> entries = DataFolderEntries();
    std::sort(entries.begin(), entries.end());
    // Exactly three entries: the live file and the two kept copies, with no temporary files left
    // behind.
    EXPECT_EQ(entries, (std::vector<std::string>{"Favorites.xml", "Favorites.xml.bad", "Favorites.xml.bad2"}));
}

// Root reads every file whatever its mode. While this lives the calling
// thread does without that power (capabilities are per thread), so a file
// without read permission cannot be opened, as for any other user.
class CNoFileAccessOverride
{
public:
    CNoFileAccessOverride()
    {
        // With a version 3 header, capget fills both data words. If it fails, m_ok stays false and
        // the destructor restores nothing.
        m_ok = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // Only the effective set loses the two bits; the permitted set keeps them, so the
        // destructor's capset can raise them again. Both capability numbers are below 32, so they
        // sit in the first data word.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_ok = m_ok && ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~CNoFileAccessOverride()
    {
        if (m_ok)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    CNoFileAccessOverride(const CNoFileAccessOverride&) = delete;
    CNoFileAccessOverride& operator=(const CNoFileAccessOverride&) = delete;

    bool Ok() const { return m_ok; }

private:
    // A version 3 header takes two data words, and pid 0 names the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_ok = false;
};

// A file that is there but cannot be opened is as unreadable as a damaged
// one: the save keeps it aside rather than write the empty tree over the
// user's favourites.
TEST_F(FavoritesTest, AFileThatCannotBeOpenedIsKeptAsideNotOverwritten)
{
    WriteWhole(FavoritesXml(), kWrittenFavorites);
    // Mode 0 gives no one read permission. Once the override is dropped, the open fails even when
    // the tests run as root.
    ASSERT_EQ(::chmod(FavoritesXml().c_str(), 0), 0);
    {
        CNoFileAccessOverride noOverride;
        ASSERT_TRUE(noOverride.Ok());
        // The load fails, yet the file is recorded as damaged because it exists, so the save below
        // moves it to .bad instead of writing over it.
        EXPECT_FALSE(LoadFavorites());
    }
    EXPECT_EQ(GetDamagedFavoritesFile(), FavoritesXml());
    ASSERT_TRUE(SaveFavorites());
    EXPECT_EQ(ReadWhole(FavoritesXml() + ".bad"), kWrittenFavorites);
    FreeFavorites();
    ASSERT_TRUE(LoadFavorites());
    EXPECT_EQ(GetDamagedFavoritesFile(), "");
}

TEST_F(FavoritesTest, ShowingAssignsMissingAndRepeatedIdsFrom1000AndSavesOnce)
{
    WriteWhole(FavoritesXml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                               "<Favorites>\r\n"
                               "  X-Favorites\r\n"
                               "  <Folder Name=\"A\">\r\n"
                               "    <Item Name=\"a1\" ID=\"1001\"/>\r\n"
                               "    <Item Name=\"a2\" ID=\"1001\"/>\r\n"
                               "  </Folder>\r\n"
                               "  <Note>not shown</Note>\r\n"
                               "  <Item Name=\"b\"/>\r\n"
                               "</Favorites>\r\n");
    // 1001 is kept by a1, the first entry holding it, so a1 is the item selected after All.
    GetSettings().SetString(SETTING_LAYOUT_LAST_FAVORITE_SITE, "1001");
    ASSERT_TRUE(LoadFavorites());
    CRecordingTree tree;
    FillFavoritesTree(tree);

    struct Expected
    {
        IFavoritesTreeControl::Item m_parent;
        const char* m_text;
        int m_image;
        const char* m_id;
    };
    // Items in insert order: handle 1 is All under the root with no node. Folders show image 0 and
    // items image 1, and the Note element is not shown. Ids come from 1000 upward, skipping those
    // in use: A had none and gets 1000, a1 keeps 1001, a2 repeats it and gets 1002, and b gets
    // 1003.
    const Expected expected[] = {
        {0, "All", 0, ""},    {1, "A", 0, "1000"}, {2, "a1", 1, "1001"},
        {2, "a2", 1, "1002"}, {1, "b", 1, "1003"},
    };
    ASSERT_EQ(tree.m_items.size(), std::size(expected));
    for (size_t i = 0; i < tree.m_items.size(); ++i)
    {
        SCOPED_TRACE(i);
        const CRecordingTree::Entry& entry = tree.m_items[i];
        EXPECT_EQ(entry.m_parent, expected[i].m_parent);
        EXPECT_EQ(entry.m_text, expected[i].m_text);
        EXPECT_EQ(entry.m_image, expected[i].m_image);
        EXPECT_EQ(entry.m_selectedImage, expected[i].m_image);
        EXPECT_EQ(GetFavoriteId(entry.m_node), expected[i].m_id);
    }
    EXPECT_EQ(tree.m_items[0].m_node, nullptr);
    // All (handle 1) is selected first, then a1 (handle 3), which the last-favourite setting
    // names.
    EXPECT_EQ(tree.m_selected, (std::vector<IFavoritesTreeControl::Item>{1, 3}));
    EXPECT_EQ(tree.m_expanded.front(), 1);
    // Numbering changed the tree, so showing it saved once and sent one broadcast.
    EXPECT_EQ(g_broadcasts, (std::vector<std::pair<unsigned, int64_t>>{{kBroadcastFavoritesSaved, 0}}));
    EXPECT_TRUE(IsWellFormedXml(FavoritesXml()));

    // The saved file holds the ids: showing it again changes and saves nothing.
    const std::string saved = ReadWhole(FavoritesXml());
    EXPECT_NE(saved.find("<Item Name=\"a2\" ID=\"1002\"/>"), std::string::npos) << saved;
    FreeFavorites();
    ASSERT_TRUE(LoadFavorites());
    CRecordingTree again;
    FillFavoritesTree(again);
    ASSERT_EQ(again.m_items.size(), std::size(expected));
    for (size_t i = 0; i < again.m_items.size(); ++i)
        EXPECT_EQ(GetFavoriteId(again.m_items[i].m_node), expected[i].m_id);
    // Still the single broadcast from the first show: nothing new was numbered, so nothing was
    // saved.
    EXPECT_EQ(g_broadcasts.size(), 1u);
    EXPECT_EQ(ReadWhole(FavoritesXml()), saved);
    // New ids go on past those in use.
    EXPECT_EQ(NewFavoriteId(), "1004");
    EXPECT_EQ(NewFavoriteId(), "1005");
}

TEST_F(FavoritesTest, WithoutAStoreNothingIsShownSavedOrNumbered)
{
    // No LoadFavorites has run here, so there is no tree to show, number or save.
    CRecordingTree tree;
    FillFavoritesTree(tree);
    EXPECT_TRUE(tree.m_items.empty());
    EXPECT_EQ(NewFavoriteId(), "");
    EXPECT_EQ(GetFavoritesRoot(), nullptr);
    EXPECT_FALSE(SaveFavorites());
    EXPECT_FALSE(SaveFavoritesToFile(m_temp / "f.xml"));
    EXPECT_TRUE(DataFolderEntries().empty());
    EXPECT_FALSE(FileExists(m_temp / "f.xml"));
    EXPECT_TRUE(g_broadcasts.empty());
}

TEST_F(FavoritesTest, FailedSaveKeepsTheOldFile)
{
    LoadFavorites();
    GetFavoritesRoot()->AddChild("Item", "Name", "first", CXmlNode::kEmptyElement);
    ASSERT_TRUE(SaveFavorites());
    const std::string old = ReadWhole(FavoritesXml());
    // Fifty long names make the new file far larger than the 64-byte limit set below.
    for (int i = 0; i < 50; ++i)
        GetFavoritesRoot()->AddChild("Item", "Name", "a favourite with a long name", CXmlNode::kEmptyElement);
    g_broadcasts.clear();
    {
        // While the limit holds, the write fails part way. The old file must stay as it was, and
        // no partial or temporary file may remain in the folder.
        CFileSizeLimit limit(64);
        EXPECT_FALSE(SaveFavorites());
    }
    EXPECT_EQ(ReadWhole(FavoritesXml()), old);
    EXPECT_EQ(DataFolderEntries(), std::vector<std::string>{"Favorites.xml"});

    // A folder where the file should be stays a folder.
    ASSERT_EQ(::mkdir((m_temp / "taken.xml").c_str(), 0700), 0);
    EXPECT_FALSE(SaveFavoritesToFile(m_temp / "taken.xml"));
    EXPECT_TRUE(DirectoryExists(m_temp / "taken.xml"));
    EXPECT_TRUE(g_broadcasts.empty());
}

namespace
{
// Ids 1000 to 1002 are in use, so every copy that loads this file hands out 1003 as its first new
// id.
const char kSharedFavorites[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                "<Favorites>\r\n"
                                "  X-Favorites\r\n"
                                "  <Folder Name=\"Sites\" ID=\"1000\">\r\n"
                                "    <Item Name=\"seed\" ID=\"1001\" Task=\"URL=&quot;http://seed/&quot;\"/>\r\n"
                                "  </Folder>\r\n"
                                "  <Item Name=\"old\" ID=\"1002\"/>\r\n"
                                "</Favorites>\r\n";

// Looks one level down only and returns the first child with that name. It returns nullptr when
// the parent is null or nothing matches.
CXmlNode* FindFavorite(CXmlNode* parent, const std::string& name)
{
    for (size_t i = 0; parent && i < parent->GetChildCount(); ++i)
    {
        if (GetFavoriteName(parent->GetChild(i)) == name)
            return parent->GetChild(i);
    }
    return nullptr;
}

// Loads the store and shows it, as the dialog does before any change.
bool LoadAndShow()
{
    // Showing numbers entries and may save, as the dialog does, so each copy's tree is in its
    // shown state before any change.
    const bool loaded = LoadFavorites();
    CRecordingTree tree;
    FillFavoritesTree(tree);
    return loaded;
}

// The folder of that name at the top ("": the top itself).
CXmlNode* TopFolder(const char* folder)
{
    // An empty name gives the root itself; otherwise the folder is looked up among the top-level
    // children.
    return *folder ? FindFavorite(GetFavoritesRoot(), folder) : GetFavoritesRoot();
}

void AddItem(const char* folder, const char* name)
{
    // ASSERT_NE in a void helper only returns from the helper; the calling test goes on but is
    // marked failed.
    CXmlNode* parent = TopFolder(folder);
    ASSERT_NE(parent, nullptr);
    CXmlNode* item = parent->AddChild("Item", "Name", name, CXmlNode::kEmptyElement);
    // The new item takes the next free id from this copy's tree, which may clash with an id
    // another copy handed out.
    item->SetAttribute("ID", NewFavoriteId(), true);
}

void RemoveEntry(const char* folder, const char* name)
{
    CXmlNode* parent = TopFolder(folder);
    CXmlNode* node = FindFavorite(parent, name);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(parent->RemoveNode(node));
}

// The favourites of the file as "folder/name" paths in document order, and
// whether every id in it is given once.
std::vector<std::string> FavoritePaths(bool& idsUnique)
{
    // The walk is breadth first: top-level entries come first, then each folder's contents in the
    // order the folders were met. For example, Sites, old, Sites/seed.
    std::vector<std::string> paths;
    std::set<std::string> ids;
    idsUnique = true;
    std::vector<std::pair<CXmlNode*, std::string>> pending{{GetFavoritesRoot(), ""}};
    // The step limit bounds the walk to 1000 folders.
    for (size_t step = 0; step < 1000 && !pending.empty(); ++step)
    {
        auto [parent, prefix] = pending.front();
        pending.erase(pending.begin());
        for (size_t i = 0; i < parent->GetChildCount(); ++i)
        {
            CXmlNode* child = parent->GetChild(i);
            // Text children such as X-Favorites are not favourites and are skipped.
            if (child->GetType() == CXmlNode::kText)
                continue;
            paths.push_back(prefix + GetFavoriteName(child));
            // insert runs first, so every id is recorded. Its second member is false for a repeat,
            // and the && keeps idsUnique false once any repeat is seen.
            idsUnique = ids.insert(GetFavoriteId(child)).second && idsUnique;
            if (child->GetName() == "Folder")
                pending.emplace_back(child, prefix + GetFavoriteName(child) + "/");
        }
    }
    return paths;
}
} // namespace

// Copy B loads the shared file, copy A loads it, changes it and saves, then
// B makes its own change and saves: what A saved stays unless B changed the
// same entry, and B's changes are kept.
TEST_F(FavoritesTest, TwoCopiesKeepEachOthersFavourites)
{
    // Each case gives a name, copy A's change, copy B's change, the paths expected in the merged
    // file, and an optional string the file must contain.
    const struct
    {
        const char* name;
        std::function<void()> aChanges;
        std::function<void()> bChanges;
        std::vector<std::string> expected;
        const char* fileHas;
    } cases[] = {
        {"both add, with the same new id",
         [] { AddItem("Sites", "a"); },
         [] { AddItem("Sites", "b"); },
         // B's entry follows the one it followed in B's folder.
         {"Sites", "old", "Sites/seed", "Sites/b", "Sites/a"},
         nullptr},
        {"B removes what A kept while A adds",
         [] { AddItem("Sites", "a"); },
         [] { RemoveEntry("", "old"); },
         {"Sites", "Sites/seed", "Sites/a"},
         nullptr},
        {"A removes what B kept while B adds",
         [] { RemoveEntry("Sites", "seed"); },
         [] { AddItem("", "b"); },
         {"Sites", "old", "b"},
         nullptr},
        {"B edits an entry while A adds",
         [] { AddItem("", "a"); },
         [] { FindFavorite(TopFolder("Sites"), "seed")->SetAttribute("Task", "URL=\"http://b/\"", true); },
         {"Sites", "old", "a", "Sites/seed"},
         "Task=\"URL=&quot;http://b/&quot;\""},
        {"B removes a folder A added to",
         [] { AddItem("Sites", "a"); },
         [] { RemoveEntry("", "Sites"); },
         {"Sites", "old", "Sites/a"},
         nullptr},
        {"B adds a folder with an item",
         [] { RemoveEntry("", "old"); },
         []
         {
             CXmlNode* folder = GetFavoritesRoot()->AddChild("Folder", "Name", "New", CXmlNode::kElement);
             folder->SetAttribute("ID", NewFavoriteId(), true);
             AddItem("New", "n");
         },
         {"Sites", "New", "Sites/seed", "New/n"},
         nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteWhole(FavoritesXml(), kSharedFavorites);
        // B loads and shows first, reports, then waits. A then loads, changes, saves and exits.
        // Only after that does B make its change on its older tree and save over A's file.
        CChildProcess copyB(
            [&](CChildProcess& self)
            {
                LoadAndShow();
                self.Report();
                if (!self.WaitToProceed())
                    return false;
                c.bChanges();
                return SaveFavorites();
            });
        ASSERT_TRUE(copyB.Started());
        // A may start only after B reports, so B's tree is sure to come from the original file.
        ASSERT_TRUE(copyB.WaitForReport());
        CChildProcess copyA(
            [&](CChildProcess&)
            {
                LoadAndShow();
                c.aChanges();
                return SaveFavorites();
            });
        ASSERT_TRUE(copyA.Started());
        ASSERT_EQ(copyA.Wait(), 0);
        copyB.Proceed();
        ASSERT_EQ(copyB.Wait(), 0);

        EXPECT_TRUE(IsWellFormedXml(FavoritesXml()));
        ASSERT_TRUE(LoadFavorites());
        EXPECT_EQ(GetDamagedFavoritesFile(), "");
        bool idsUnique = false;
        // The merged file must hold both copies' changes in the expected order, with no id given
        // twice.
        EXPECT_EQ(FavoritePaths(idsUnique), c.expected);
        EXPECT_TRUE(idsUnique) << ReadWhole(FavoritesXml());
        if (c.fileHas)
        {
            EXPECT_NE(ReadWhole(FavoritesXml()).find(c.fileHas), std::string::npos) << ReadWhole(FavoritesXml());
        }
        // The shared file is rewritten at the start of each case, so the loaded tree is freed
        // first.
        FreeFavorites();
    }
}

// A copy that changed nothing writes nothing, so it cannot take back what
// another copy saved; the first copy's file stays as it wrote it.
TEST_F(FavoritesTest, ACopyThatChangedNothingWritesNothing)
{
    WriteWhole(FavoritesXml(), kSharedFavorites);
    CChildProcess copyB(
        [](CChildProcess& self)
        {
            LoadAndShow();
            self.Report();
            // B resumes only after this process has saved. It changed nothing, so its save must
            // leave that file alone.
            return self.WaitToProceed() && SaveFavorites();
        });
    ASSERT_TRUE(copyB.Started());
    ASSERT_TRUE(copyB.WaitForReport());
    ASSERT_TRUE(LoadAndShow());
    AddItem("", "a");
    ASSERT_TRUE(SaveFavorites());
    const std::string saved = ReadWhole(FavoritesXml());
    struct stat before
    {
    };
    ASSERT_EQ(::stat(FavoritesXml().c_str(), &before), 0);
    g_broadcasts.clear();
    copyB.Proceed();
    ASSERT_EQ(copyB.Wait(), 0);
    struct stat after
    {
    };
    ASSERT_EQ(::stat(FavoritesXml().c_str(), &after), 0);
    // The same inode shows that B's save did not swap in a new file.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(ReadWhole(FavoritesXml()), saved);

    // Saving again in this copy, unchanged, writes nothing and says nothing.
    ASSERT_TRUE(SaveFavorites());
    ASSERT_EQ(::stat(FavoritesXml().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(g_broadcasts.empty());
}

// Two copies that hand out the same id to different entries: the file's
// entry keeps it, the later saver's entry is numbered anew, in the file and
// in its own tree, so its next new id does not clash either.
TEST_F(FavoritesTest, AClashingNewIdIsNumberedAnew)
{
    WriteWhole(FavoritesXml(), kSharedFavorites);
    // This process loads first, so its tree does not have the entry the child adds.
    ASSERT_TRUE(LoadAndShow());
    CChildProcess copyA(
        [](CChildProcess&)
        {
            LoadAndShow();
            AddItem("", "a");
            return SaveFavorites();
        });
    ASSERT_TRUE(copyA.Started());
    ASSERT_EQ(copyA.Wait(), 0);
    AddItem("", "b");
    CXmlNode* mine = FindFavorite(GetFavoritesRoot(), "b");
    // Both copies loaded ids 1000 to 1002, so this copy also hands out 1003, the id A has already
    // given to its own entry.
    ASSERT_EQ(GetFavoriteId(mine), "1003");
    ASSERT_TRUE(SaveFavorites());
    // The save found 1003 taken in the file and renumbered this entry in memory as well as in the
    // file.
    EXPECT_EQ(GetFavoriteId(mine), "1004");
    AddItem("", "c");
    // After the renumbering, the next id handed out goes past 1004.
    EXPECT_EQ(GetFavoriteId(FindFavorite(GetFavoritesRoot(), "c")), "1005");
    ASSERT_TRUE(SaveFavorites());

    FreeFavorites();
    ASSERT_TRUE(LoadFavorites());
    EXPECT_EQ(GetFavoriteId(FindFavorite(GetFavoritesRoot(), "a")), "1003");
    EXPECT_EQ(GetFavoriteId(FindFavorite(GetFavoritesRoot(), "b")), "1004");
    EXPECT_EQ(GetFavoriteId(FindFavorite(GetFavoritesRoot(), "c")), "1005");
    const std::string written = ReadWhole(FavoritesXml());
    // This copy's entries follow old as in its own tree, and A's entry, already in the file, comes
    // after them.
    EXPECT_NE(written.find("  <Item Name=\"old\" ID=\"1002\"/>\r\n  <Item Name=\"b\" ID=\"1004\"/>\r\n"
                           "  <Item Name=\"c\" ID=\"1005\"/>\r\n  <Item Name=\"a\" ID=\"1003\"/>\r\n</Favorites>\r\n"),
              std::string::npos)
        << written;
}

TEST(FavoriteNames, CompareIgnoresCaseAndOrdersMissingNodesFirst)
{
    std::unique_ptr<CXmlNode> root = CXmlNode::Create();
    CXmlNode* abc = root->AddChild("Item", "Name", "abc", CXmlNode::kEmptyElement);
    CXmlNode* abcUpper = root->AddChild("Item", "Name", "ABC", CXmlNode::kEmptyElement);
    CXmlNode* abd = root->AddChild("Item", "Name", "ABD", CXmlNode::kEmptyElement);
    CXmlNode* unnamed = root->AddChild("Item", {}, {}, CXmlNode::kEmptyElement);

    // A null node sorts first, even when both are null. Names compare without regard to case, and
    // an unnamed node sorts before a named one.
    EXPECT_EQ(CompareFavoriteNames(nullptr, abc), -1);
    EXPECT_EQ(CompareFavoriteNames(nullptr, nullptr), -1);
    EXPECT_EQ(CompareFavoriteNames(abc, nullptr), 1);
    EXPECT_EQ(CompareFavoriteNames(abc, abcUpper), 0);
    EXPECT_LT(CompareFavoriteNames(abc, abd), 0);
    EXPECT_GT(CompareFavoriteNames(abd, abcUpper), 0);
    EXPECT_LT(CompareFavoriteNames(unnamed, abc), 0);
}

TEST_F(FavoritesTest, SortingOrdersEveryLevelByNameWithUnnamedItemsFirst)
{
    WriteWhole(FavoritesXml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                               "<Favorites>\r\n"
                               "  X-Favorites\r\n"
                               "  <Item Name=\"delta\" ID=\"1\"/>\r\n"
                               "  <Folder Name=\"Bravo\" ID=\"2\">\r\n"
                               "    <Item Name=\"zulu\" ID=\"3\"/>\r\n"
                               "    <Folder Name=\"Inner\" ID=\"4\">\r\n"
                               "      <Item Name=\"y\" ID=\"5\"/>\r\n"
                               "      <Item Name=\"X\" ID=\"6\"/>\r\n"
                               "    </Folder>\r\n"
                               "    <Item Name=\"ALPHA\" ID=\"7\"/>\r\n"
                               "  </Folder>\r\n"
                               "  <Item Name=\"alpha\" ID=\"8\"/>\r\n"
                               "  <Item Name=\"Charlie\" ID=\"9\"/>\r\n"
                               "</Favorites>\r\n");
    ASSERT_TRUE(LoadFavorites());
    CRecordingTree tree;
    // Filling inserts in document order, depth first: All is 1, delta 2, Bravo 3, zulu 4, Inner 5,
    // y 6, X 7, ALPHA 8, alpha 9 and Charlie 10.
    FillFavoritesTree(tree);
    // Two items the user is still naming have no node yet.
    const IFavoritesTreeControl::Item all = 1;
    tree.InsertItem(all, "new 1", 0, 0, nullptr);
    tree.InsertItem(all, "new 2", 1, 1, nullptr);

    SortTreeRecursive(tree, CompareFavoriteNames);
    EXPECT_EQ(tree.ChildTexts(0), std::vector<std::string>{"All"});
    EXPECT_EQ(tree.ChildTexts(all),
              (std::vector<std::string>{"new 1", "new 2", "alpha", "Bravo", "Charlie", "delta"}));
    const IFavoritesTreeControl::Item bravo = 3;
    ASSERT_EQ(tree.m_items[bravo - 1].m_text, "Bravo");
    EXPECT_EQ(tree.ChildTexts(bravo), (std::vector<std::string>{"ALPHA", "Inner", "zulu"}));
    const IFavoritesTreeControl::Item inner = 5;
    ASSERT_EQ(tree.m_items[inner - 1].m_text, "Inner");
    EXPECT_EQ(tree.ChildTexts(inner), (std::vector<std::string>{"X", "y"}));

    // Sorting one item's children touches no other level.
    tree.SetChildOrder(inner, {tree.m_children[inner][1], tree.m_children[inner][0]});
    tree.SetChildOrder(bravo,
                       {tree.m_children[bravo][2], tree.m_children[bravo][1], tree.m_children[bravo][0]});
    SortTreeChildren(tree, CompareFavoriteNames, bravo);
    EXPECT_EQ(tree.ChildTexts(bravo), (std::vector<std::string>{"ALPHA", "Inner", "zulu"}));
    EXPECT_EQ(tree.ChildTexts(inner), (std::vector<std::string>{"y", "X"}));
}

namespace
{
// The command the fake dialog returns from its next run.
int g_dialogCommand = 0;
std::vector<std::string> g_openedTasks;

int RunFakeDialog(CPropertySet& task)
{
    // The fake dialog writes the chosen address into property 1 of the task, which
    // RecordOpenedTask reads back.
    task.SetString(1, "http://chosen/");
    return g_dialogCommand;
}

void RecordOpenedTask(const CPropertySet& task)
{
    g_openedTasks.push_back(task.GetStringValue(1));
}
} // namespace

TEST(FavoritesDialog, OnlyTheTaskCommandsOpenTheChosenTask)
{
    SetFavoritesDialogHook(RunFakeDialog);
    SetOpenTaskDocumentHook(RecordOpenedTask);
    // Each pair holds a command and whether it should open the task: the first three open it,
    // while 1, 2 and 0 do not.
    const std::pair<int, bool> cases[] = {{255, true}, {1104, true}, {1105, true},
                                          {1, false},  {2, false},   {0, false}};
    for (const auto& [command, opens] : cases)
    {
        SCOPED_TRACE(command);
        g_dialogCommand = command;
        g_openedTasks.clear();
        RunFavoritesDialog();
        EXPECT_EQ(g_openedTasks,
                  opens ? std::vector<std::string>{"http://chosen/"} : std::vector<std::string>{});
    }
    // Both hooks are cleared, so the call below runs with no dialog and opens nothing.
    SetFavoritesDialogHook(nullptr);
    SetOpenTaskDocumentHook(nullptr);
    g_openedTasks.clear();
    RunFavoritesDialog(); // no dialog installed: nothing happens
    EXPECT_TRUE(g_openedTasks.empty());
}
