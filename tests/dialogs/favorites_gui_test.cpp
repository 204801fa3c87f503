// The Favourite Sites dialog over a temporary data folder: folders and tasks
// added, renamed (and so moved in the sorted tree) and deleted, the deletion
// of the task whose page is shown, Cancel dropping the edits, the refusal of
// an empty address, a password taken out of a favourite's address into the
// password store, and a run command handing over its task. Favorites.xml is
// read back after every run.

#include "dialogs/FavoritesDlg.h"
#include "dialogs/LinkGeneralPage.h"
#include "dialogs/LinkPropertiesDlg.h"
#include "dialogs/TaskGeneralPage.h"

#include "checker/TaskSettings.h"
#include "foundation/desktop/AppIdentity.h"
#include "foundation/markup/XmlDocumentFile.h"
#include "foundation/markup/XmlNode.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/Favorites.h"
#include "foundation/stores/PasswordStore.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"
#include "platform/core/Text.h"
#include "platform/ui/RecordingModalDriver.h"
#include "res/Resources.h"

#include "tests/support/DialogInput.h"
#include "tests/support/FileContents.h"
#include "tests/support/QtApplication.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TemporaryDataFolder.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace
{
// The favourites of a file as text: each favourite's name, a folder's
// content in braces, in file order; "Item" favourites also show their
// address after '='.
std::string OutlineOf(const CXmlNode& parent)
{
    std::string text;
    for (size_t index = 0; index < parent.GetChildCount(); ++index)
    {
        const CXmlNode* child = parent.GetChild(index);
        if (child->GetName() != "Folder" && child->GetName() != "Item")
            continue;
        if (!text.empty())
            text += ' ';
        text += GetFavoriteName(child);
        if (child->GetName() == "Item")
            text += '=' + child->GetAttribute("URI", true);
        else
            text += '{' + OutlineOf(*child) + '}';
    }
    return text;
}

class FavoritesDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseTemporaryDataFolder(m_env, m_temp, GetAppIdentity());
        RegisterSettings();
        RegisterTaskKeys();
        GetSettings().SetString(SETTING_LAYOUT_LAST_FAVORITE_SITE, "");
        m_context.m_settings = &GetSettings();
        m_context.m_saveSettings = [this] {
            ++m_settingSaves;
            return true;
        };
        m_path = m_temp / "data/Quorvat Software/Tanglewarden/Favorites.xml";
        m_passwordPath = m_temp / "data/Quorvat Software/Tanglewarden/Passwords.bf";
    }
    void TearDown() override { GetSettings().SetString(SETTING_LAYOUT_LAST_FAVORITE_SITE, ""); }

    int Run(const std::function<void(CFavoritesDlg&)>& script)
    {
        CFavoritesDlg dialog(m_context, &m_passwords, [this] { return m_passwords.Save(m_passwordPath, ""); });
        m_driver.SetDialogScript([&](QDialog& shown) {
            if (auto* ours = dynamic_cast<CFavoritesDlg*>(&shown))
                script(*ours);
            else if (m_other)
                m_other(shown);
        });
        const int code = dialog.DoModal();
        m_lastTask = dialog.m_task;
        return code;
    }

    // The file's favourites (OutlineOf); "!" when it cannot be read.
    std::string FileOutline() const
    {
        CFavoritesNode root;
        bool complete = false;
        if (!ReadXmlDocumentFile(m_path, root, &complete) || !complete)
            return "!";
        const CXmlNode* top = root.FindElement(CXmlNode::kProcessing);
        return top ? OutlineOf(*top) : "!";
    }

    // The item reached from "All" through the labels given.
    static HTREEITEM Find(CFavoritesDlg& dialog, const std::vector<std::string>& labels)
    {
        CTreeCtrl* tree = dialog.GetTree();
        HTREEITEM item = dialog.GetAllItem();
        for (const std::string& label : labels)
        {
            HTREEITEM child = item ? tree->GetChildItem(item) : nullptr;
            while (child && tree->GetItemText(child) != label)
                child = tree->GetNextSiblingItem(child);
            item = child;
        }
        return item;
    }

    // The labels of an item's children in the tree's order.
    static std::vector<std::string> Children(CFavoritesDlg& dialog, HTREEITEM item)
    {
        std::vector<std::string> labels;
        CTreeCtrl* tree = dialog.GetTree();
        for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
            labels.push_back(tree->GetItemText(child));
        return labels;
    }

    static void Select(CFavoritesDlg& dialog, HTREEITEM item)
    {
        ASSERT_NE(item, nullptr);
        dialog.GetTree()->SelectItem(item);
    }

    // Types a label into the running label edit and ends it with key.
    static void EndLabel(CFavoritesDlg& dialog, const std::string& label, Qt::Key key = Qt::Key_Return)
    {
        QLineEdit* edit = dialog.GetLabelEdit();
        ASSERT_NE(edit, nullptr);
        TypeText(edit, label);
        QTest::keyClick(edit, key);
        EXPECT_EQ(dialog.GetLabelEdit(), nullptr);
    }

    static void Add(CFavoritesDlg& dialog, int button, const std::string& label)
    {
        ClickControl(dialog.GetDlgItem(button));
        EndLabel(dialog, label);
    }

    static void SetPageUrl(CFavoritesDlg& dialog, const std::string& url)
    {
        ASSERT_NE(dialog.GetPage(), nullptr);
        TypeText(dialog.GetPage()->GetDlgItem(IDC_TASKGEN_URI), url);
    }

    // Folders "Sites" (with task "beta" at http://b.example/) and "Archive",
    // and the task "alpha" at the top, saved with OK.
    void BuildSample()
    {
        EXPECT_EQ(Run([&](CFavoritesDlg& dialog) {
                      Add(dialog, IDC_FAV_NEW_FOLDER, "Sites");
                      Select(dialog, dialog.GetAllItem());
                      Add(dialog, IDC_FAV_NEW_FOLDER, "Archive");
                      Select(dialog, Find(dialog, {"Sites"}));
                      Add(dialog, IDC_FAV_NEW_TASK, "beta");
                      SetPageUrl(dialog, "http://b.example/");
                      Select(dialog, dialog.GetAllItem());
                      Add(dialog, IDC_FAV_NEW_TASK, "alpha");
                      SetPageUrl(dialog, "http://a.example/");
                      ClickControl(dialog.GetDlgItem(IDOK));
                  }),
                  IDOK);
        ASSERT_EQ(FileOutline(), "Sites{beta=http://b.example/} Archive{} alpha=http://a.example/");
    }

    QApplication& m_application = TestApplication();
    ScopedEnvironment m_env;
    CTempFolder m_temp;
    CTaskDialogContext m_context;
    CPasswordStore m_passwords;
    CRecordingModalDriver m_driver;
    std::function<void(QDialog&)> m_other;
    CTaskSettings m_lastTask;
    std::string m_path;
    std::string m_passwordPath;
    int m_settingSaves = 0;
};

TEST_F(FavoritesDialogTest, FoldersAndTasksAreAddedSortedAndSaved)
{
    BuildSample();
    // The next opening shows them sorted, the last selection selected.
    Run([&](CFavoritesDlg& dialog) {
        EXPECT_EQ(Children(dialog, dialog.GetAllItem()), (std::vector<std::string>{"alpha", "Archive", "Sites"}));
        EXPECT_EQ(dialog.GetTree()->GetSelectedItem(), Find(dialog, {"alpha"}));
        ASSERT_NE(dialog.GetPage(), nullptr);
        EXPECT_EQ(dialog.GetPage()->GetTask().GetUrl(), "http://a.example/");
        // New Task under a task goes to the task's folder.
        Select(dialog, Find(dialog, {"Sites", "beta"}));
        Add(dialog, IDC_FAV_NEW_TASK, "gamma");
        SetPageUrl(dialog, "~/site");
        ClickControl(dialog.GetDlgItem(IDOK));
    });
    EXPECT_EQ(FileOutline(), "Sites{beta=http://b.example/ gamma=~/site} Archive{} alpha=http://a.example/");
    EXPECT_GT(m_settingSaves, 0);
}

TEST_F(FavoritesDialogTest, ButtonsFollowTheSelection)
{
    BuildSample();
    Run([&](CFavoritesDlg& dialog) {
        struct Case
        {
            std::vector<std::string> m_path;
            bool m_newFolder;
            bool m_renameDelete;
            bool m_task;
        };
        const Case cases[] = {
            {{}, true, false, false},
            {{"Sites"}, true, true, false},
            {{"Sites", "beta"}, false, true, true},
        };
        for (const Case& c : cases)
        {
            Select(dialog, c.m_path.empty() ? dialog.GetAllItem() : Find(dialog, c.m_path));
            EXPECT_EQ(dialog.GetDlgItem(IDC_FAV_NEW_FOLDER)->isEnabled(), c.m_newFolder) << c.m_path.size();
            EXPECT_EQ(dialog.GetDlgItem(IDC_FAV_RENAME)->isEnabled(), c.m_renameDelete) << c.m_path.size();
            EXPECT_EQ(dialog.GetDlgItem(IDC_FAV_DELETE)->isEnabled(), c.m_renameDelete) << c.m_path.size();
            for (int id : {IDC_FAV_PROPERTIES, IDC_FAV_CHECK, IDC_FAV_BROWSE, IDC_FAV_OFFLINE})
                EXPECT_EQ(dialog.GetDlgItem(id)->isEnabled(), c.m_task) << id;
            EXPECT_EQ(dialog.GetPage() != nullptr, c.m_task);
        }
        // While a label is edited, nothing new can be started.
        ClickControl(dialog.GetDlgItem(IDC_FAV_NEW_TASK));
        EXPECT_FALSE(dialog.GetDlgItem(IDC_FAV_NEW_TASK)->isEnabled());
        EXPECT_FALSE(dialog.GetDlgItem(IDC_FAV_NEW_FOLDER)->isEnabled());
        EndLabel(dialog, "", Qt::Key_Return);
        EXPECT_TRUE(dialog.GetDlgItem(IDC_FAV_NEW_TASK)->isEnabled());
    });
}

TEST_F(FavoritesDialogTest, RenamingKeepsTheOldNameOnEmptyOrEscapeAndMovesTheItem)
{
    BuildSample();
    Run([&](CFavoritesDlg& dialog) {
        struct Case
        {
            const char* m_label;
            Qt::Key m_key;
            std::vector<std::string> m_order;
        };
        const Case cases[] = {
            {"", Qt::Key_Return, {"alpha", "Archive", "Sites"}},
            {"zeta", Qt::Key_Escape, {"alpha", "Archive", "Sites"}},
            // Sorted again: the renamed folder moves to the front.
            {"Aardvark", Qt::Key_Return, {"Aardvark", "alpha", "Archive"}},
        };
        for (const Case& c : cases)
        {
            Select(dialog, Find(dialog, {"Sites"}));
            QTest::keyClick(dialog.GetTree(), Qt::Key_F2);
            EndLabel(dialog, c.m_label, c.m_key);
            EXPECT_EQ(Children(dialog, dialog.GetAllItem()), c.m_order) << c.m_label;
        }
        // Renaming the task whose page is shown renames its task too.
        Select(dialog, Find(dialog, {"alpha"}));
        ClickControl(dialog.GetDlgItem(IDC_FAV_RENAME));
        EndLabel(dialog, "omega");
        ASSERT_NE(dialog.GetPage(), nullptr);
        EXPECT_EQ(dialog.GetPage()->GetTask().GetStringValue(TASK_NAME), "omega");
        ClickControl(dialog.GetDlgItem(IDOK));
    });
    EXPECT_EQ(FileOutline(), "Aardvark{beta=http://b.example/} Archive{} omega=http://a.example/");
}

TEST_F(FavoritesDialogTest, DeletingTheShownTaskAndAFolder)
{
    BuildSample();
    Run([&](CFavoritesDlg& dialog) {
        Select(dialog, Find(dialog, {"Sites", "beta"}));
        ASSERT_NE(dialog.GetPage(), nullptr);
        // The page's edit is pending when the task goes.
        SetPageUrl(dialog, "http://changed.example/");
        dialog.GetTree()->setFocus();
        QTest::keyClick(dialog.GetTree(), Qt::Key_Delete);
        EXPECT_EQ(Find(dialog, {"Sites", "beta"}), nullptr);
        const HTREEITEM now = dialog.GetTree()->GetSelectedItem();
        ASSERT_NE(now, nullptr);
        // Whatever is selected now has a page only when it is a task.
        EXPECT_EQ(dialog.GetPage() != nullptr, dialog.GetTree()->GetItemText(now) == "alpha");
        // A folder goes with what it holds; "All" stays.
        Select(dialog, Find(dialog, {"Archive"}));
        ClickControl(dialog.GetDlgItem(IDC_FAV_DELETE));
        Select(dialog, dialog.GetAllItem());
        ClickControl(dialog.GetDlgItem(IDC_FAV_DELETE));
        EXPECT_EQ(dialog.GetAllItem(), Find(dialog, {}));
        ClickControl(dialog.GetDlgItem(IDOK));
    });
    EXPECT_EQ(FileOutline(), "Sites{} alpha=http://a.example/");
}

// A folder's tasks go with it: a Yes deletes them, a No keeps everything.
TEST_F(FavoritesDialogTest, DeletingAFolderWithTasksAsksFirst)
{
    BuildSample();
    Run([&](CFavoritesDlg& dialog) {
        Select(dialog, Find(dialog, {"Sites"}));
        m_driver.QueueAnswer(IDNO);
        ClickControl(dialog.GetDlgItem(IDC_FAV_DELETE));
        ASSERT_EQ(m_driver.Boxes().size(), 1u);
        EXPECT_EQ(m_driver.Boxes()[0].m_text, "Delete the folder \"Sites\" and the task in it?");
        EXPECT_EQ(m_driver.Boxes()[0].m_type, MB_YESNO | MB_ICONQUESTION);
        EXPECT_NE(Find(dialog, {"Sites", "beta"}), nullptr);
        // Two more tasks, one in a subfolder, are counted.
        Add(dialog, IDC_FAV_NEW_FOLDER, "Inner");
        Add(dialog, IDC_FAV_NEW_TASK, "gamma");
        SetPageUrl(dialog, "http://g.example/");
        Select(dialog, Find(dialog, {"Sites"}));
        Add(dialog, IDC_FAV_NEW_TASK, "delta");
        SetPageUrl(dialog, "http://d.example/");
        Select(dialog, Find(dialog, {"Sites"}));
        m_driver.QueueAnswer(IDYES);
        QTest::keyClick(dialog.GetTree(), Qt::Key_Delete);
        ASSERT_EQ(m_driver.Boxes().size(), 2u);
        EXPECT_EQ(m_driver.Boxes()[1].m_text, "Delete the folder \"Sites\" and the 3 tasks in it?");
        EXPECT_EQ(Find(dialog, {"Sites"}), nullptr);
        // An empty folder holds nothing to lose: no question.
        Select(dialog, Find(dialog, {"Archive"}));
        ClickControl(dialog.GetDlgItem(IDC_FAV_DELETE));
        EXPECT_EQ(m_driver.Boxes().size(), 2u);
        EXPECT_EQ(Find(dialog, {"Archive"}), nullptr);
        ClickControl(dialog.GetDlgItem(IDOK));
    });
    EXPECT_EQ(FileOutline(), "alpha=http://a.example/");
}

// A favourite made here checks as a task made in the New Task dialog; one
// stored before (whose file leaves the key out) keeps the value it had.
TEST_F(FavoritesDialogTest, ANewFavouriteTakesANewTasksValuesAndAStoredOneKeepsItsOwn)
{
    BuildSample();
    // As favourites were stored before: without "FinishOnMaxRec" and with
    // the key table's protocols.
    std::string file = ReadWhole(m_path);
    for (const std::string& key : {std::string(" FinishOnMaxRec=\"1\""), std::string(" FilterProtocols=\"0000000E\"")})
    {
        for (size_t at = file.find(key); at != std::string::npos; at = file.find(key))
            file.erase(at, key.size());
    }
    WriteWhole(m_path, file);

    const CTaskSettings fresh({}, &GetSettings());
    ASSERT_EQ(fresh.GetStringValue(TASK_FINISH_ON_MAX_REC), "1");
    Run([&](CFavoritesDlg& dialog) {
        Select(dialog, Find(dialog, {"alpha"}));
        ASSERT_NE(dialog.GetPage(), nullptr);
        EXPECT_EQ(dialog.GetPage()->GetTask().GetStringValue(TASK_FINISH_ON_MAX_REC), "0");
        EXPECT_EQ(dialog.GetPage()->GetTask().GetStringValue(TASK_FILTER_PROTOCOLS), "00000006");
        Add(dialog, IDC_FAV_NEW_TASK, "omega");
        ASSERT_NE(dialog.GetPage(), nullptr);
        for (const int id : std::initializer_list<int>{TASK_FINISH_ON_MAX_REC, TASK_FILTER_PROTOCOLS, TASK_RECURSION,
                                                      TASK_IGNORE_EMPTY})
            EXPECT_EQ(dialog.GetPage()->GetTask().GetStringValue(id), fresh.GetStringValue(id)) << id;
        SetPageUrl(dialog, "http://o.example/");
        ClickControl(dialog.GetDlgItem(IDOK));
    });
    // Both keep what they were given across a restart.
    Run([&](CFavoritesDlg& dialog) {
        Select(dialog, Find(dialog, {"omega"}));
        ASSERT_NE(dialog.GetPage(), nullptr);
        EXPECT_EQ(dialog.GetPage()->GetTask().GetStringValue(TASK_FINISH_ON_MAX_REC), "1");
        Select(dialog, Find(dialog, {"alpha"}));
        ASSERT_NE(dialog.GetPage(), nullptr);
        EXPECT_EQ(dialog.GetPage()->GetTask().GetStringValue(TASK_FINISH_ON_MAX_REC), "0");
        ClickControl(dialog.GetDlgItem(IDCANCEL));
    });
}

TEST_F(FavoritesDialogTest, CancelDropsTheEditsAndUnnamedItemsAreDiscarded)
{
    BuildSample();
    const std::string before = ReadWhole(m_path);
    EXPECT_EQ(Run([&](CFavoritesDlg& dialog) {
                  Select(dialog, dialog.GetAllItem());
                  Add(dialog, IDC_FAV_NEW_FOLDER, "Temporary");
                  Select(dialog, Find(dialog, {"alpha"}));
                  ClickControl(dialog.GetDlgItem(IDC_FAV_DELETE));
                  ClickControl(dialog.GetDlgItem(IDCANCEL));
              }),
              IDCANCEL);
    EXPECT_EQ(ReadWhole(m_path), before);
    Run([&](CFavoritesDlg& dialog) {
        EXPECT_EQ(Find(dialog, {"Temporary"}), nullptr);
        EXPECT_NE(Find(dialog, {"alpha"}), nullptr);
        Select(dialog, dialog.GetAllItem());
        ClickControl(dialog.GetDlgItem(IDC_FAV_NEW_TASK));
        EndLabel(dialog, "");
        ClickControl(dialog.GetDlgItem(IDC_FAV_NEW_FOLDER));
        EndLabel(dialog, "kept back", Qt::Key_Escape);
        EXPECT_EQ(Children(dialog, dialog.GetAllItem()), (std::vector<std::string>{"alpha", "Archive", "Sites"}));
        ClickControl(dialog.GetDlgItem(IDOK));
    });
    EXPECT_EQ(FileOutline(), "Sites{beta=http://b.example/} Archive{} alpha=http://a.example/");
}

TEST_F(FavoritesDialogTest, AnEmptyOrBadAddressKeepsTheTaskSelectedAndTheDialogOpen)
{
    BuildSample();
    Run([&](CFavoritesDlg& dialog) {
        const HTREEITEM alpha = Find(dialog, {"alpha"});
        Select(dialog, alpha);
        SetPageUrl(dialog, "   ");
        ClickControl(dialog.GetDlgItem(IDOK));
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(m_driver.Boxes().size(), 1u);
        EXPECT_EQ(m_driver.Boxes().back().m_text, "Invalid url: <Empty>.");
        // Leaving the task is refused the same way.
        SetPageUrl(dialog, "http://bad.example:99999/");
        Select(dialog, Find(dialog, {"Sites"}));
        EXPECT_EQ(dialog.GetTree()->GetSelectedItem(), alpha);
        ASSERT_EQ(m_driver.Boxes().size(), 2u);
        EXPECT_EQ(m_driver.Boxes().back().m_text, "Invalid url: http://bad.example:99999/.");
        ASSERT_NE(dialog.GetPage(), nullptr);
        SetPageUrl(dialog, "http://good.example/");
        ClickControl(dialog.GetDlgItem(IDOK));
    });
    EXPECT_EQ(FileOutline(), "Sites{beta=http://b.example/} Archive{} alpha=http://good.example/");
}

TEST_F(FavoritesDialogTest, AFailedSaveIsReportedAndKeepsTheDialogOpenWithTheEdits)
{
    // OK and a run command both save first; a folder where the file goes
    // makes the save fail until it is taken away.
    const struct
    {
        int button;
        const char* added;
    } cases[] = {{IDOK, "Kept"}, {IDC_FAV_CHECK, "Kept too"}};
    BuildSample();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.added);
        const size_t boxes = m_driver.Boxes().size();
        EXPECT_EQ(Run([&](CFavoritesDlg& dialog) {
                      Select(dialog, dialog.GetAllItem());
                      Add(dialog, IDC_FAV_NEW_FOLDER, c.added);
                      Select(dialog, Find(dialog, {"alpha"}));
                      ASSERT_EQ(::unlink(m_path.c_str()), 0);
                      ASSERT_EQ(::mkdir(m_path.c_str(), 0700), 0);
                      ClickControl(dialog.GetDlgItem(c.button));
                      EXPECT_TRUE(dialog.isVisible());
                      EXPECT_NE(dialog.GetPage(), nullptr) << "the selected task's page is shown again";
                      ASSERT_EQ(m_driver.Boxes().size(), boxes + 1);
                      EXPECT_EQ(m_driver.Boxes().back().m_text, LoadResourceString(IDS_CANNOT_SAVE_FAVORITES));
                      ASSERT_EQ(::rmdir(m_path.c_str()), 0);
                      ClickControl(dialog.GetDlgItem(c.button));
                  }),
                  c.button);
        EXPECT_EQ(m_driver.Boxes().size(), boxes + 1);
        const std::string outline = FileOutline();
        EXPECT_NE(outline.find(std::string(c.added) + "{}"), std::string::npos) << outline;
        EXPECT_NE(outline.find("Sites{beta=http://b.example/}"), std::string::npos) << outline;
    }
}

TEST_F(FavoritesDialogTest, ADamagedFileIsReportedAndKeptAsideOnSave)
{
    BuildSample();
    const std::string whole = ReadWhole(m_path);
    const std::string damaged = whole.substr(0, whole.size() / 2);
    WriteWhole(m_path, damaged);
    EXPECT_EQ(Run([&](CFavoritesDlg& dialog) {
                  ASSERT_EQ(m_driver.Boxes().size(), 1u);
                  EXPECT_EQ(m_driver.Boxes()[0].m_text,
                            Format(LoadResourceString(IDS_FAVORITES_DAMAGED), m_path.c_str()));
                  EXPECT_EQ(Children(dialog, dialog.GetAllItem()), std::vector<std::string>{});
                  Add(dialog, IDC_FAV_NEW_FOLDER, "New");
                  ClickControl(dialog.GetDlgItem(IDOK));
              }),
              IDOK);
    EXPECT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(ReadWhole(m_path + ".bad"), damaged);
    EXPECT_EQ(FileOutline(), "New{}");
}

TEST_F(FavoritesDialogTest, APasswordGoesToThePasswordStoreNotToTheFile)
{
    BuildSample();
    Run([&](CFavoritesDlg& dialog) {
        Select(dialog, Find(dialog, {"alpha"}));
        SetPageUrl(dialog, "ftp://user:s3cret@Files.example:2121/pub/");
        // Leaving the task applies it.
        Select(dialog, Find(dialog, {"Sites"}));
        ClickControl(dialog.GetDlgItem(IDOK));
    });
    EXPECT_EQ(FileOutline(), "Sites{beta=http://b.example/} Archive{} alpha=ftp://user@files.example:2121/pub/");
    EXPECT_EQ(ReadWhole(m_path).find("s3cret"), std::string::npos);
    std::string password;
    EXPECT_TRUE(m_passwords.Get("ftp://user@files.example:2121", password));
    EXPECT_EQ(password, "s3cret");
    // The favourite now names a login whose password must outlive this run.
    CPasswordStore saved;
    ASSERT_TRUE(saved.Load(m_passwordPath, ""));
    password.clear();
    EXPECT_TRUE(saved.Get("ftp://user@files.example:2121", password));
    EXPECT_EQ(password, "s3cret");
}

// The password store is written before the favourites: a favourite saved
// without its password while the store that should hold it could not be
// written would lose the password. A store that cannot be written is
// reported and keeps the dialog open with the favourites file untouched.
TEST_F(FavoritesDialogTest, APasswordThatCannotBeSavedIsReportedBeforeTheFavouritesAreWritten)
{
    BuildSample();
    const std::string before = ReadWhole(m_path);
    const size_t boxes = m_driver.Boxes().size();
    EXPECT_EQ(Run([&](CFavoritesDlg& dialog) {
                  Select(dialog, Find(dialog, {"alpha"}));
                  SetPageUrl(dialog, "ftp://user:s3cret@files.example:2121/pub/");
                  // A folder where the password file goes: its save fails.
                  ASSERT_EQ(::mkdir(m_passwordPath.c_str(), 0700), 0);
                  ClickControl(dialog.GetDlgItem(IDOK));
                  EXPECT_TRUE(dialog.isVisible());
                  ASSERT_EQ(m_driver.Boxes().size(), boxes + 1);
                  EXPECT_EQ(m_driver.Boxes().back().m_text, LoadResourceString(IDS_CANNOT_SAVE_PASSWORDS));
                  EXPECT_EQ(ReadWhole(m_path), before) << "the favourites were written without the password";
                  EXPECT_NE(dialog.GetPage(), nullptr) << "the selected task's page is shown again";
                  ASSERT_EQ(::rmdir(m_passwordPath.c_str()), 0);
                  ClickControl(dialog.GetDlgItem(IDOK));
              }),
              IDOK);
    EXPECT_EQ(m_driver.Boxes().size(), boxes + 1);
    EXPECT_EQ(FileOutline(), "Sites{beta=http://b.example/} Archive{} alpha=ftp://user@files.example:2121/pub/");
    CPasswordStore saved;
    ASSERT_TRUE(saved.Load(m_passwordPath, ""));
    std::string password;
    EXPECT_TRUE(saved.Get("ftp://user@files.example:2121", password));
    EXPECT_EQ(password, "s3cret");
}

// Properties (the button, Alt+Enter, a double click) edits the selected
// task in Link properties; what it changed reaches the page and the file.
TEST_F(FavoritesDialogTest, PropertiesEditTheSelectedTask)
{
    BuildSample();
    const std::function<void(CFavoritesDlg&)> triggers[] = {
        [](CFavoritesDlg& dialog) { ClickControl(dialog.GetDlgItem(IDC_FAV_PROPERTIES)); },
        [](CFavoritesDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Return, Qt::AltModifier); },
        [](CFavoritesDlg& dialog) { emit dialog.GetTree()->itemActivatedByUser(dialog.GetTree()->GetSelectedItem()); },
    };
    int depth = 6;
    for (const auto& trigger : triggers)
    {
        ++depth;
        m_other = [&](QDialog& shown) {
            auto* properties = dynamic_cast<CLinkPropertiesDlg*>(&shown);
            ASSERT_NE(properties, nullptr);
            EXPECT_EQ(properties->m_task.GetUrl(), "http://a.example/");
            TypeText(properties->GetGeneralPage()->GetDlgItem(IDC_LINKGEN_RECURSION), std::to_string(depth));
            ClickControl(properties->GetDlgItem(IDOK));
        };
        Run([&](CFavoritesDlg& dialog) {
            Select(dialog, Find(dialog, {"alpha"}));
            trigger(dialog);
            ASSERT_NE(dialog.GetPage(), nullptr);
            EXPECT_EQ(GetIntOr(dialog.GetPage()->GetTask(), TASK_RECURSION), depth);
            ClickControl(dialog.GetDlgItem(IDOK));
        });
        EXPECT_NE(ReadWhole(m_path).find("Recursion=\"" + std::to_string(depth) + "\""), std::string::npos) << depth;
    }
    EXPECT_EQ(m_driver.DialogRuns(), 1 + 2 * 3);
}

TEST_F(FavoritesDialogTest, RunCommandsEndWithTheSelectedTask)
{
    BuildSample();
    const std::pair<int, int> cases[] = {{IDC_FAV_CHECK, 0}, {IDC_FAV_BROWSE, 1}, {IDC_FAV_OFFLINE, 2}};
    for (const auto& [command, action] : cases)
    {
        EXPECT_EQ(Run([&](CFavoritesDlg& dialog) {
                      Select(dialog, Find(dialog, {"Sites", "beta"}));
                      ClickControl(dialog.GetDlgItem(command));
                  }),
                  command);
        EXPECT_EQ(m_lastTask.GetUrl(), "http://b.example/");
        EXPECT_EQ(m_lastTask.GetStringValue(TASK_NAME), "beta");
        EXPECT_EQ(GetIntOr(m_lastTask, TASK_ACTION), action);
    }
    EXPECT_FALSE(GetSettings().GetStringValue(SETTING_LAYOUT_LAST_FAVORITE_SITE).empty());
}
} // namespace
