// The Link properties dialog over a copy of a task: both pages show the
// task, OK applies them and Cancel changes nothing; the depth's range, the
// POST controls, the filter lists and their masks, the remembered tab, and
// the keys (Enter, Esc, Ctrl+Tab, F1).

#include "dialogs/LinkFilterPage.h"
#include "dialogs/LinkGeneralPage.h"
#include "dialogs/LinkPropertiesDlg.h"

#include "checker/LinkNames.h"
#include "checker/TaskSettings.h"
#include "foundation/links/UrlParts.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/RecordingModalDriver.h"
#include "res/Resources.h"

#include "tests/support/DialogInput.h"
#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTreeView>
#include <QTest>

#include <functional>
#include <optional>
#include <string>

namespace
{
bool Checked(QWidget* control)
{
    return qobject_cast<QCheckBox*>(control)->isChecked();
}

// A row counts as ticked only when its state image is index 2; any other state image, including
// none, reads as unticked, so RowChecked answers false for it.
bool RowChecked(QWidget* list, int row)
{
    return qobject_cast<CListCtrl*>(list)->GetItemState(row, LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
}

// Where picture shows image, its opaque pixels exactly, with its top left
// corner inside area; nothing when nowhere.
std::optional<QPoint> FindImage(const QImage& picture, const QImage& image, const QRect& area)
{
    // Both images are brought to ARGB32 so pixel() returns values in one layout, whatever formats
    // the grab and the image list produced.
    const QImage shown = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage wanted = image.convertToFormat(QImage::Format_ARGB32);
    // The area bounds only where the top-left corner may sit; a corner is skipped when the whole
    // image would run past the picture's bottom or right edge, so the match itself may reach
    // outside the area.
    for (int top = area.top(); top <= area.bottom() && top + wanted.height() <= shown.height(); ++top)
    {
        for (int left = area.left(); left <= area.right() && left + wanted.width() <= shown.width(); ++left)
        {
            bool same = true;
            for (int y = 0; y < wanted.height() && same; ++y)
            {
                for (int x = 0; x < wanted.width() && same; ++x)
                {
                    const QRgb pixel = wanted.pixel(x, y);
                    // Pixels of the wanted image that are not fully opaque match anything; opaque
                    // ones must equal the shown pixel in red, green and blue, with the alpha byte
                    // masked off on both sides.
                    same = qAlpha(pixel) != 255 || (shown.pixel(left + x, top + y) & 0xFFFFFF) == (pixel & 0xFFFFFF);
                }
            }
            // Corners are tried row by row from the top, left to right, so the first match in that
            // order is returned.
            if (same)
                return QPoint(left, top);
        }
    }
    return std::nullopt;
}

// A task away from the defaults on every field the pages show.
CTaskSettings SampleTask()
{
    // Each field is set away from what the pages would show for a fresh task, so a page that
    // ignored a field would show up in the first test.
    CTaskSettings task("http://example.com/");
    task.SetInt(TASK_RECURSION, 7);
    task.SetInt(TASK_FINISH_ON_MAX_REC, 1);
    task.SetInt(TASK_ENABLE_POST, 1);
    task.SetString(TASK_POST_DATA, "a=1&b=2");
    task.SetInt(TASK_USE_POST_FILE, 0);
    task.SetString(TASK_POST_FILE_PATH, "/srv/body.txt");
    CTaskFilter& filter = task.GetFilter();
    filter.SetIncludeEnabled(true);
    // Two patterns joined by ';'. The text read back later through GetIncludeText carries a ';'
    // after the last pattern as well, as the expectations on the include text show.
    filter.SetIncludeText("/docs/;/blog/", ';');
    filter.SetExcludeEnabled(false);
    filter.SetExcludeText("*.zip", ';');
    filter.m_external = true;
    // False here, yet the first test expects the "ignore empty" box ticked, so that box shows the
    // inverse of this flag; clicking it off later turns the flag on.
    filter.m_keepEmptyTags = false;
    filter.m_containers = true;
    // -1 with bit 3 cleared, that is all ones except the value 8, so every tag row but row 3 is
    // ticked.
    filter.m_tagMask = -1 & ~(1 << 3);
    // HTTP and FTP are set but not HTTPS; the first test expects protocol rows 0 and 2 ticked and
    // row 1, HTTPS, clear.
    filter.m_protocolMask = (1 << URL_SCHEME_HTTP) | (1 << URL_SCHEME_FTP);
    return task;
}

class LinkPropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The task keys are registered before any test builds a CTaskSettings.
        RegisterTaskKeys();
        m_context.m_settings = &m_settings;
        // Each save the dialog asks for only bumps the counter and reports success, so the tab
        // test can count saves without touching storage.
        m_context.m_saveSettings = [this] {
            ++m_saves;
            return true;
        };
        m_context.m_showSettings = [this] { ++m_settingsShown; };
    }

    // Runs the dialog on a copy of task with script acting as the user.
    bool Edit(CTaskSettings& task, const std::function<void(CLinkPropertiesDlg&)>& script)
    {
        // The script runs on the dialog the driver shows; the static_cast relies on that dialog
        // being the link properties dialog.
        m_driver.SetDialogScript([&](QDialog& shown) { script(static_cast<CLinkPropertiesDlg&>(shown)); });
        // The tests expect true after OK or Enter and false after Cancel or Esc, and expect the
        // task changed only in the true case.
        return EditLinkProperties(task, m_context, nullptr);
    }

    // Members initialize in declaration order, so the application object is obtained before any
    // later member is built.
    QApplication& m_application = TestApplication();
    CPropertySet m_settings;
    CTaskDialogContext m_context;
    // The driver runs the dialog script and takes queued answers; the tests read from it the
    // message boxes shown and the help requests made.
    CRecordingModalDriver m_driver;
    int m_saves = 0;
    int m_settingsShown = 0;
};

TEST_F(LinkPropertiesTest, PagesShowTheTaskAndOkAppliesWhatWasChanged)
{
    CTaskSettings task = SampleTask();
    ASSERT_TRUE(Edit(task, [&](CLinkPropertiesDlg& dialog) {
        CLinkGeneralPage& general = *dialog.GetGeneralPage();
        EXPECT_EQ(qobject_cast<QLineEdit*>(general.GetDlgItem(IDC_LINKGEN_RECURSION))->text(), "7");
        EXPECT_TRUE(Checked(general.GetDlgItem(IDC_LINKGEN_FINISH_ON_MAX)));
        EXPECT_TRUE(Checked(general.GetDlgItem(IDC_LINKGEN_POST)));
        EXPECT_EQ(qobject_cast<QPlainTextEdit*>(general.GetDlgItem(IDC_LINKGEN_POST_DATA))->toPlainText(), "a=1&b=2");
        EXPECT_EQ(qobject_cast<QLineEdit*>(general.GetDlgItem(IDC_LINKGEN_POST_FILE))->text(), "/srv/body.txt");

        // Switching to the second tab shows the filter page and hides the general page, as the
        // next two checks require.
        dialog.SelectTab(1);
        CLinkFilterPage& filter = *dialog.GetFilterPage();
        EXPECT_TRUE(filter.isVisible());
        EXPECT_FALSE(general.isVisible());
        EXPECT_TRUE(Checked(filter.GetDlgItem(IDC_LINKFILTER_INCLUDE_ON)));
        // The patterns as they were typed, without the separator the task
        // keeps after the last one.
        EXPECT_EQ(qobject_cast<QLineEdit*>(filter.GetDlgItem(IDC_LINKFILTER_INCLUDE))->text(), "/docs/;/blog/");
        EXPECT_EQ(qobject_cast<QLineEdit*>(filter.GetDlgItem(IDC_LINKFILTER_EXCLUDE))->text(), "*.zip");
        EXPECT_FALSE(Checked(filter.GetDlgItem(IDC_LINKFILTER_EXCLUDE_ON)));
        EXPECT_FALSE(filter.GetDlgItem(IDC_LINKFILTER_EXCLUDE)->isEnabled());
        EXPECT_TRUE(Checked(filter.GetDlgItem(IDC_LINKFILTER_EXTERNAL)));
        EXPECT_TRUE(Checked(filter.GetDlgItem(IDC_LINKFILTER_IGNORE_EMPTY)));
        EXPECT_TRUE(Checked(filter.GetDlgItem(IDC_LINKFILTER_CONTAINERS)));
        QWidget* tags = filter.GetDlgItem(IDC_LINKFILTER_TAGS);
        ASSERT_EQ(qobject_cast<CListCtrl*>(tags)->GetItemCount(), kTagTypeCount);
        for (int row = 0; row < kTagTypeCount; ++row)
            EXPECT_EQ(RowChecked(tags, row), row != 3) << row;
        QWidget* protocols = filter.GetDlgItem(IDC_LINKFILTER_PROTOCOLS);
        EXPECT_EQ(qobject_cast<CListCtrl*>(protocols)->GetItemText(1, 0), "HTTPS");
        EXPECT_TRUE(RowChecked(protocols, 0));
        EXPECT_FALSE(RowChecked(protocols, 1));
        EXPECT_TRUE(RowChecked(protocols, 2));

        // The user's changes on both pages.
        filter.ToggleRow(IDC_LINKFILTER_TAGS, 3);
        filter.ToggleRow(IDC_LINKFILTER_TAGS, 0);
        // Ticking the HTTPS row adds its scheme bit to the protocol mask, giving HTTP, HTTPS and
        // FTP.
        filter.ToggleRow(IDC_LINKFILTER_PROTOCOLS, 1);
        EXPECT_TRUE(RowChecked(tags, 3));
        EXPECT_TRUE(RowChecked(protocols, 1));
        TypeText(filter.GetDlgItem(IDC_LINKFILTER_INCLUDE), "/a/;/b/");
        // Ticking the exclude box enables its edit field at once, before OK.
        ClickControl(filter.GetDlgItem(IDC_LINKFILTER_EXCLUDE_ON));
        EXPECT_TRUE(filter.GetDlgItem(IDC_LINKFILTER_EXCLUDE)->isEnabled());
        ClickControl(filter.GetDlgItem(IDC_LINKFILTER_IGNORE_EMPTY));
        dialog.SelectTab(0);
        TypeText(general.GetDlgItem(IDC_LINKGEN_RECURSION), "12");
        ClickControl(general.GetDlgItem(IDC_LINKGEN_USE_FILE));
        // OK applies both pages, including the filter page, which is no longer at the front.
        ClickControl(dialog.GetDlgItem(IDOK));
    }));
    EXPECT_EQ(GetIntOr(task, TASK_RECURSION), 12);
    EXPECT_EQ(GetIntOr(task, TASK_USE_POST_FILE), 1);
    // The POST data was not touched, so it keeps its value while the other fields change.
    EXPECT_EQ(task.GetStringValue(TASK_POST_DATA), "a=1&b=2");
    const CTaskFilter& filter = task.GetFilter();
    EXPECT_EQ(filter.m_tagMask, -1 & ~1);
    EXPECT_EQ(filter.m_protocolMask, (1 << URL_SCHEME_HTTP) | (1 << URL_SCHEME_HTTPS) | (1 << URL_SCHEME_FTP));
    EXPECT_EQ(filter.GetIncludeText(';'), "/a/;/b/;") << "a text without the last ';' makes the same list";
    EXPECT_TRUE(filter.IsExcludeEnabled());
    EXPECT_EQ(filter.GetExcludeText(';'), "*.zip;");
    EXPECT_TRUE(filter.m_keepEmptyTags);
    EXPECT_TRUE(filter.m_containers);
    // The URL is not on either page and comes back as it was.
    EXPECT_EQ(task.GetUrl(), "http://example.com/");

    // Opened again, the boxes show the texts as typed.
    (void)Edit(task, [&](CLinkPropertiesDlg& dialog) {
        dialog.SelectTab(1);
        CLinkFilterPage& page = *dialog.GetFilterPage();
        EXPECT_EQ(qobject_cast<QLineEdit*>(page.GetDlgItem(IDC_LINKFILTER_INCLUDE))->text(), "/a/;/b/");
        EXPECT_EQ(qobject_cast<QLineEdit*>(page.GetDlgItem(IDC_LINKFILTER_EXCLUDE))->text(), "*.zip");
        ClickControl(dialog.GetDlgItem(IDCANCEL));
    });
}

// Each row of the tag and protocol lists shows its check box beside its
// icon, ticked when its bit is set; a click on the box toggles the bit and
// the box.
TEST_F(LinkPropertiesTest, EveryRowOfTheFilterListsShowsItsBoxAndAClickOnItTogglesIt)
{
    // The strip is cut into 16 by 16 images and AddStrip returns the index of the first one added,
    // 0 for an empty list.
    CImageList boxes(16, 16);
    ASSERT_EQ(boxes.AddStrip(LoadBitmapResource(IDB_PROXY_STATES)), 0);
    const QImage box[2] = {boxes.GetImage(0), boxes.GetImage(1)}; // empty, ticked
    CTaskSettings task = SampleTask();
    ASSERT_TRUE(Edit(task, [&](CLinkPropertiesDlg& dialog) {
        dialog.SelectTab(1);
        CLinkFilterPage& page = *dialog.GetFilterPage();
        const struct
        {
            int m_list;
            int m_row;
        } rows[] = {{IDC_LINKFILTER_TAGS, 0}, {IDC_LINKFILTER_TAGS, 3}, {IDC_LINKFILTER_PROTOCOLS, 0},
                    {IDC_LINKFILTER_PROTOCOLS, 1}};
        for (const auto& [id, row] : rows)
        {
            SCOPED_TRACE(std::to_string(id) + " row " + std::to_string(row));
            auto* list = qobject_cast<CListCtrl*>(page.GetDlgItem(id));
            QWidget* viewport = list->ReportView()->viewport();
            QRect bounds;
            ASSERT_TRUE(list->GetItemRect(row, bounds, LVIR_BOUNDS));
            // The search covers only the first 24 pixels of the row across its full height, so the
            // box must sit at the row's start beside the icon.
            const QRect start(bounds.left(), bounds.top(), 24, bounds.height());
            const bool on = RowChecked(list, row);
            const QImage before = viewport->grab().toImage();
            // The bool indexes the pair: false picks the empty box and true the ticked one.
            const std::optional<QPoint> shown = FindImage(before, box[on], start);
            ASSERT_TRUE(shown.has_value()) << "no " << (on ? "ticked" : "empty") << " box";
            EXPECT_FALSE(FindImage(before, box[!on], start).has_value());

            // Adding 8, 8 to the box's top-left corner clicks the middle of the 16 by 16 box.
            QTest::mouseClick(viewport, Qt::LeftButton, {}, *shown + QPoint(8, 8));
            EXPECT_NE(RowChecked(list, row), on);
            const QImage after = viewport->grab().toImage();
            // The viewport is grabbed again, so the box drawn after the click is compared, not the
            // state alone.
            EXPECT_TRUE(FindImage(after, box[!on], start).has_value());
        }
        ClickControl(dialog.GetDlgItem(IDOK));
    }));
    // Tag row 0 goes from ticked to clear and row 3 from clear to ticked, leaving all bits but bit
    // 0.
    EXPECT_EQ(task.GetFilter().m_tagMask, -1 & ~1);
    // Protocol row 0 (HTTP) goes from ticked to clear and row 1 (HTTPS) from clear to ticked, so
    // HTTPS and FTP remain.
    EXPECT_EQ(task.GetFilter().m_protocolMask, (1 << URL_SCHEME_HTTPS) | (1 << URL_SCHEME_FTP));
}

TEST_F(LinkPropertiesTest, CancelAndEscLeaveTheCallersTaskAsItWas)
{
    const CTaskSettings original = SampleTask();
    // Each round starts from a fresh copy, so changes made in the Cancel round cannot carry into
    // the Esc round.
    for (bool esc : {false, true})
    {
        CTaskSettings task = original;
        EXPECT_FALSE(Edit(task, [&](CLinkPropertiesDlg& dialog) {
            dialog.GetFilterPage()->ToggleRow(IDC_LINKFILTER_PROTOCOLS, 2);
            TypeText(dialog.GetGeneralPage()->GetDlgItem(IDC_LINKGEN_RECURSION), "99");
            // Esc is sent to the depth field rather than to the dialog, so it must reach the
            // dialog from inside a page.
            if (esc)
                QTest::keyClick(dialog.GetGeneralPage()->GetDlgItem(IDC_LINKGEN_RECURSION), Qt::Key_Escape);
            else
                ClickControl(dialog.GetDlgItem(IDCANCEL));
        }));
        EXPECT_EQ(GetIntOr(task, TASK_RECURSION), 7);
        // Whole-filter equality covers the toggled protocol row and every other filter field at
        // once.
        EXPECT_TRUE(task.GetFilter() == original.GetFilter());
    }
}

TEST_F(LinkPropertiesTest, EnterInAPageIsOkAndADepthOutOfRangeKeepsTheDialogOpen)
{
    // 0 and 1001 are the values just outside the accepted range of 1 to 1000.
    for (const char* depth : {"0", "1001"})
    {
        CTaskSettings task = SampleTask();
        // Each round raises one message box for the bad depth; the queued IDOK answers it, so two
        // boxes are recorded after the loop.
        m_driver.QueueAnswer(IDOK);
        EXPECT_TRUE(Edit(task, [&](CLinkPropertiesDlg& dialog) {
            TypeText(dialog.GetGeneralPage()->GetDlgItem(IDC_LINKGEN_RECURSION), depth);
            dialog.SelectTab(1);
            // Enter in a check box on the filter page acts as OK, and the bad depth on the other
            // page stops the dialog from closing.
            QTest::keyClick(dialog.GetFilterPage()->GetDlgItem(IDC_LINKFILTER_CONTAINERS), Qt::Key_Return);
            // The result is still IDCANCEL, so the dialog has not closed with OK.
            EXPECT_EQ(dialog.result(), IDCANCEL) << depth;
            EXPECT_EQ(dialog.GetTabs()->currentIndex(), 0) << "the page with the fault comes to the front";
            // 1000, the top of the range, is accepted, and Enter in the page then closes the
            // dialog with OK.
            TypeText(dialog.GetGeneralPage()->GetDlgItem(IDC_LINKGEN_RECURSION), "1000");
            QTest::keyClick(dialog.GetGeneralPage()->GetDlgItem(IDC_LINKGEN_RECURSION), Qt::Key_Return);
        }));
        EXPECT_EQ(GetIntOr(task, TASK_RECURSION), 1000);
    }
    ASSERT_EQ(m_driver.Boxes().size(), 2u);
    EXPECT_EQ(m_driver.Boxes()[0].m_text, "Recursion depth: Please enter an integer between 1 and 1000.");
}

TEST_F(LinkPropertiesTest, PostControlsFollowTheirCheckBoxes)
{
    struct Case
    {
        bool m_post;
        bool m_useFile;
        bool m_data;     // label and text
        bool m_fileBox;  // "Use file"
        bool m_filePath; // path and browse
    };
    // POST off disables everything, whatever "Use file" holds. POST on with the file off enables
    // the data and the file box. POST on with the file on enables the file box, path and Browse
    // but not the data.
    const Case cases[] = {
        {false, false, false, false, false},
        {false, true, false, false, false},
        {true, false, true, true, false},
        {true, true, false, true, true},
    };
    for (const Case& c : cases)
    {
        CTaskSettings task = SampleTask();
        task.SetInt(TASK_ENABLE_POST, 0);
        task.SetInt(TASK_USE_POST_FILE, 0);
        Edit(task, [&](CLinkPropertiesDlg& dialog) {
            CLinkGeneralPage& page = *dialog.GetGeneralPage();
            // The file box is disabled while POST is off, so POST is ticked, the file box clicked,
            // and POST cleared again, leaving "Use file" ticked under a cleared POST.
            if (c.m_useFile)
            {
                // The file box is clicked while POST is still on.
                ClickControl(page.GetDlgItem(IDC_LINKGEN_POST));
                ClickControl(page.GetDlgItem(IDC_LINKGEN_USE_FILE));
                ClickControl(page.GetDlgItem(IDC_LINKGEN_POST));
            }
            if (c.m_post)
                ClickControl(page.GetDlgItem(IDC_LINKGEN_POST));
            // Labels failures by case, for example "11" for POST on with the file in use.
            const std::string at = std::to_string(c.m_post) + std::to_string(c.m_useFile);
            EXPECT_EQ(page.GetDlgItem(IDC_LINKGEN_POST_DATA_LABEL)->isEnabled(), c.m_data) << at;
            EXPECT_EQ(page.GetDlgItem(IDC_LINKGEN_POST_DATA)->isEnabled(), c.m_data) << at;
            EXPECT_EQ(page.GetDlgItem(IDC_LINKGEN_USE_FILE)->isEnabled(), c.m_fileBox) << at;
            EXPECT_EQ(page.GetDlgItem(IDC_LINKGEN_POST_FILE)->isEnabled(), c.m_filePath) << at;
            EXPECT_EQ(page.GetDlgItem(IDC_LINKGEN_BROWSE)->isEnabled(), c.m_filePath) << at;
        });
    }
}

TEST_F(LinkPropertiesTest, ProtocolListFollowsExternalLinksAndKeepsItsMask)
{
    CTaskSettings task = SampleTask();
    const int32_t mask = task.GetFilter().m_protocolMask;
    ASSERT_TRUE(Edit(task, [&](CLinkPropertiesDlg& dialog) {
        dialog.SelectTab(1);
        CLinkFilterPage& page = *dialog.GetFilterPage();
        EXPECT_TRUE(page.GetDlgItem(IDC_LINKFILTER_PROTOCOLS)->isEnabled());
        // Clearing External disables the protocol list while keeping its ticks, so the mask comes
        // back unchanged after OK.
        ClickControl(page.GetDlgItem(IDC_LINKFILTER_EXTERNAL));
        EXPECT_FALSE(page.GetDlgItem(IDC_LINKFILTER_PROTOCOLS)->isEnabled());
        // Clearing the include box disables its field but keeps the text, which is still saved,
        // with the trailing ';'.
        ClickControl(page.GetDlgItem(IDC_LINKFILTER_INCLUDE_ON));
        EXPECT_FALSE(page.GetDlgItem(IDC_LINKFILTER_INCLUDE)->isEnabled());
        ClickControl(dialog.GetDlgItem(IDOK));
    }));
    EXPECT_FALSE(task.GetFilter().m_external);
    EXPECT_FALSE(task.GetFilter().IsIncludeEnabled());
    EXPECT_EQ(task.GetFilter().GetIncludeText(';'), "/docs/;/blog/;");
    EXPECT_EQ(task.GetFilter().m_protocolMask, mask);
}

TEST_F(LinkPropertiesTest, OpensOnTheStoredTabAndKeepsTheLastOne)
{
    struct Case
    {
        int m_stored;
        int m_opened;
        int m_closedOn;
        int m_saves; // the tab differs from the stored value
    };
    // A stored 5 or -1 lies outside the two tabs and opens the first tab. The tab closed on is
    // stored even after Cancel, and a save happens only when it differs from the stored value,
    // e.g. -1 closed on 1 gives one save.
    const Case cases[] = {{1, 1, 1, 0}, {5, 0, 0, 1}, {-1, 0, 1, 1}, {0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        m_settings.SetInt(SETTING_MISC_PROPERTY_PAGE, c.m_stored);
        // The counter is reset so each case counts only its own saves.
        m_saves = 0;
        CTaskSettings task = SampleTask();
        Edit(task, [&](CLinkPropertiesDlg& dialog) {
            EXPECT_EQ(dialog.GetTabs()->currentIndex(), c.m_opened) << c.m_stored;
            // Only the front page is visible, so the filter page's visibility must follow the tab
            // that was opened.
            EXPECT_EQ(dialog.GetFilterPage()->isVisible(), c.m_opened == 1);
            dialog.SelectTab(c.m_closedOn);
            ClickControl(dialog.GetDlgItem(IDCANCEL));
        });
        EXPECT_EQ(GetIntOr(m_settings, SETTING_MISC_PROPERTY_PAGE), c.m_closedOn) << c.m_stored;
        EXPECT_EQ(m_saves, c.m_saves) << c.m_stored;
    }
}

TEST_F(LinkPropertiesTest, CtrlTabStepsRoundTheTabsAndHelpAndSettingsAreAsked)
{
    CTaskSettings task = SampleTask();
    Edit(task, [&](CLinkPropertiesDlg& dialog) {
        QWidget* depth = dialog.GetGeneralPage()->GetDlgItem(IDC_LINKGEN_RECURSION);
        // Ctrl+Tab sent to a field inside the general page still steps the dialog to the next tab.
        QTest::keyClick(depth, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(dialog.GetTabs()->currentIndex(), 1);
        EXPECT_TRUE(dialog.GetFilterPage()->isVisible());
        // The general page is disabled while hidden, not only covered.
        EXPECT_FALSE(dialog.GetGeneralPage()->isEnabled());
        QWidget* external = dialog.GetFilterPage()->GetDlgItem(IDC_LINKFILTER_EXTERNAL);
        QTest::keyClick(external, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(dialog.GetTabs()->currentIndex(), 0) << "after the last tab, the first";
        QTest::keyClick(depth, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(dialog.GetTabs()->currentIndex(), 1) << "before the first tab, the last";
        // The same keys sent to the dialog itself step the tabs too.
        QTest::keyClick(&dialog, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(dialog.GetTabs()->currentIndex(), 0);
        QTest::keyClick(&dialog, Qt::Key_F1);
        ClickControl(dialog.GetDlgItem(IDC_LINKPROP_HELP));
        ClickControl(dialog.GetDlgItem(IDC_LINKPROP_SETTINGS));
        ClickControl(dialog.GetDlgItem(IDCANCEL));
    });
    // F1 and the Help button each ask for help on IDD_LINK_PROPERTIES, so two equal requests are
    // recorded.
    EXPECT_EQ(m_driver.HelpRequests(), (std::vector<UINT>{IDD_LINK_PROPERTIES, IDD_LINK_PROPERTIES}));
    // The Settings button calls the context's show-settings callback once.
    EXPECT_EQ(m_settingsShown, 1);
}
} // namespace
