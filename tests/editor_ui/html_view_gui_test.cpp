/*
 * Drives an HTML edit view inside a small frame that records the tab colours and status text sent
 * to it, and checks the view only through its public calls. The checks cover failed and oversized
 * loads, tolerant page loads, NUL bytes, keeping the place on reload, switching between the text,
 * image and form layers, Find and Find Next with wrapping and options, link colours in the painted
 * image, form submission and the modified-tab colour. SetUp builds a fresh frame and view for each
 * test, and each test writes its files into its own temporary folder. Modal dialogs are answered
 * by a script set on a CRecordingModalDriver, which also keeps the message boxes shown.
 */
#include "tests/support/FileContents.h"
#include "tests/support/TempFolder.h"
#include "checker/FormData.h"
#include "checker/FormItem.h"
#include "checker/ui/FormWnd.h"
#include "widgets/PictureWnd.h"
#include "editor/EditTextBuffer.h"
#include "editor/ui/HTMLColorScheme.h"
#include "editor/ui/HTMLEditView.h"
#include "platform/ui/ChildTabColor.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/RecordingModalDriver.h"
#include "res/ResourceIds.h"
#include "widgets/TextPromptDlg.h"

#include "tests/support/QtApplication.h"

#include "../editor/BufferText.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
// A top-level frame with a tab bar reduced to the colours it was given and
// a status line reduced to its last text.
class CTabFrame : public CFrameWnd, public IChildTabColor
{
public:
    // Keeps the last child and appends every colour, so a test can clear the list and then read
    // the sequence or the latest value.
    void SetChildTabColor(CFrameWnd* child, int color) override
    {
        m_child = child;
        m_colors.push_back(color);
    }
    // Only the first argument is kept, so tests compare against the last status text alone.
    void SetMessageText(const std::string& text, const std::string&) override { m_message = text; }
    CFrameWnd* m_child = nullptr;
    std::vector<int> m_colors;
    std::string m_message;
};

class HTMLViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Called before any widget is made, since Qt widgets need an application object.
        TestApplication();
        m_frame = new CTabFrame;
        // TearDown deletes only the frame; setCentralWidget below hands the view to it, so the
        // view goes with it.
        m_view = new CHTMLEditView(m_frame);
        m_frame->setCentralWidget(m_view);
        m_frame->resize(640, 400);
        // Runs the initial update that a view gets when it is first shown, before the frame is
        // shown.
        static_cast<CView*>(m_view)->OnInitialUpdate();
        m_frame->show();
        // Lets pending show and resize events run, so later painting and geometry see the 640 by
        // 400 size.
        QCoreApplication::processEvents();
    }
    void TearDown() override { delete m_frame; }

    std::string Text() const { return WholeText(*m_view->GetBuffer()); }

    // Each test writes its files here rather than in a shared place.
    CTempFolder m_folder;
    CTabFrame* m_frame = nullptr;
    CHTMLEditView* m_view = nullptr;
};
}

TEST_F(HTMLViewTest, LoadFailuresShowTheirTextInTheView)
{
    const std::string notThere = m_folder / "none.html";
    const struct
    {
        std::string path;
        const char* text;
    } cases[] = {
        {"", "ERROR: empty file name"},
        {notThere, "ERROR: cannot open local file"},
    };
    for (const auto& c : cases)
    {
        // Each case first loads good text, so the test can see that the failed load replaces it
        // with the error text instead of leaving the old content.
        WriteWhole(m_folder / "ok.txt", "earlier text");
        ASSERT_TRUE(m_view->LoadLocalFile(m_folder / "ok.txt", true));
        EXPECT_FALSE(m_view->LoadLocalFile(c.path, true)) << c.text;
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(m_view->GetMode(), CHTMLEditView::kModeText);
        // The failed path is still recorded, even the empty one.
        EXPECT_EQ(m_view->GetFilePath(), c.path);
        // The page loader with the same path fails too and shows the same message.
        EXPECT_FALSE(m_view->LoadPageFile(c.path, true, nullptr, 7, false)) << c.text;
        EXPECT_EQ(Text(), c.text);
    }
}

// A file of 2 GiB or more would be read cut short and saved back so; it is
// refused with its size and the limit, and left as it was. The files are
// sparse, so the test writes a few bytes only.
TEST_F(HTMLViewTest, AFileOfTwoGibibytesOrMoreIsRefusedAndLeftAlone)
{
    // 1 << 31 is 2147483648, one byte over the 2147483647 limit, so it is the smallest size
    // refused; 3 << 30 is 3221225472.
    const struct
    {
        int64_t size;
        const char* text;
    } cases[] = {
        {int64_t(1) << 31, "ERROR: file too large to edit: 2147483648 bytes; the limit is 2147483647 bytes (2 GiB)"},
        {int64_t(3) << 30, "ERROR: file too large to edit: 3221225472 bytes; the limit is 2147483647 bytes (2 GiB)"},
    };
    for (const auto& c : cases)
    {
        const std::string path = m_folder / "huge.html";
        WriteWhole(path, "<html>head");
        std::filesystem::resize_file(path, static_cast<uintmax_t>(c.size));
        // Taken before the loads, so the later check shows that neither load wrote to the file.
        const auto written = std::filesystem::last_write_time(path);
        EXPECT_FALSE(m_view->LoadLocalFile(path, false)) << c.size;
        EXPECT_EQ(Text(), c.text);
        EXPECT_FALSE(m_view->LoadPageFile(path, false, nullptr, 0, false)) << c.size;
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(c.size));
        EXPECT_EQ(std::filesystem::last_write_time(path), written);
        // Reading back the first 10 bytes shows the written head is untouched.
        std::ifstream head(path, std::ios::binary);
        std::string start(10, '\0');
        head.read(start.data(), 10);
        EXPECT_EQ(start, "<html>head");
        // Removed, so the next case starts from a fresh file and the folder does not keep the
        // large file.
        std::filesystem::remove(path);
    }
}

TEST_F(HTMLViewTest, TolerantPageLoadShowsAnEmptyPage)
{
    // The last argument asks for a tolerant load, so the empty path that fails in the strict load
    // above gives an empty HTML page, and the link context 3 is kept.
    EXPECT_TRUE(m_view->LoadPageFile("", true, nullptr, 3, true));
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(m_view->GetMode(), CHTMLEditView::kModeHtml);
    EXPECT_EQ(m_view->GetLinkContext(), 3);
}

TEST_F(HTMLViewTest, FileWithNulBytesLoadsWithQuestionMarks)
{
    // Four bytes with two NULs; each NUL is expected back as '?', giving "a?b?".
    WriteWhole(m_folder / "nul.txt", std::string("a\0b\0", 4));
    ASSERT_TRUE(m_view->LoadLocalFile(m_folder / "nul.txt", false));
    EXPECT_EQ(Text(), "a?b?");
    EXPECT_FALSE(m_view->IsLocked());
}

TEST_F(HTMLViewTest, ReloadingTheSamePathKeepsThePlace)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\n";
    WriteWhole(m_folder / "a.txt", text);
    WriteWhole(m_folder / "A.txt", text);
    ASSERT_TRUE(m_view->LoadLocalFile(m_folder / "a.txt", true));
    m_view->SetScrollPosition(100, 0);
    m_view->SetSelection(120, 0, 120, 4, false);
    // Reloading the same path keeps both the scroll top and the caret line.
    ASSERT_TRUE(m_view->LoadLocalFile(m_folder / "a.txt", true));
    int top = 0;
    int left = 0;
    m_view->GetScrollPosition(top, left);
    EXPECT_EQ(top, 100);
    EXPECT_EQ(m_view->GetSelection().m_caretLine, 120);
    // Another path, even one differing only in case, starts at the top.
    ASSERT_TRUE(m_view->LoadLocalFile(m_folder / "A.txt", true));
    m_view->GetScrollPosition(top, left);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(m_view->GetSelection().m_caretLine, 0);
}

TEST_F(HTMLViewTest, ModesSwitchTheLayers)
{
    WriteWhole(m_folder / "p.html", "<a href=\"x.html\">x</a>");
    ASSERT_TRUE(m_view->LoadPageFile(m_folder / "p.html", true, nullptr, 0, false));
    EXPECT_TRUE(m_view->IsTextAreaEnabled());
    // Even a failed image load switches to image mode, disables the text area and locks redrawing.
    EXPECT_FALSE(m_view->SetImage(m_folder / "missing.png"));
    EXPECT_EQ(m_view->GetMode(), CHTMLEditView::kModeImage);
    EXPECT_FALSE(m_view->IsTextAreaEnabled());
    EXPECT_TRUE(m_view->IsRedrawLocked());
    ASSERT_NE(m_view->GetImageChild(), nullptr);
    EXPECT_TRUE(m_view->GetImageChild()->isVisible());
    // ShowEmpty hides the image layer, releases the redraw lock and empties the text.
    m_view->ShowEmpty();
    EXPECT_FALSE(m_view->GetImageChild()->isVisible());
    EXPECT_FALSE(m_view->IsRedrawLocked());
    EXPECT_EQ(Text(), "");
}

TEST_F(HTMLViewTest, FindWrapsOnceThenSaysItCannotFind)
{
    CRecordingModalDriver driver;
    WriteWhole(m_folder / "f.txt", "alpha beta\ngamma beta\n");
    ASSERT_TRUE(m_view->LoadLocalFile(m_folder / "f.txt", true));
    std::string offered;
    std::string typed = "beta";
    // The script records what the combo box offers, types the wanted text and presses Return to
    // run the search.
    driver.SetDialogScript([&](QDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        offered = combo->currentText().toStdString();
        combo->lineEdit()->setText(QString::fromStdString(typed));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    });
    m_view->SetSelection(0, 1, 0, 1, false);
    m_view->ExecuteCommand(ID_EDIT_FIND);
    EXPECT_EQ(offered, "alpha") << "the word at the caret";
    EXPECT_EQ(m_view->GetSelection().m_caretLine, 0);
    // In "alpha beta" the first "beta" starts at column 6.
    EXPECT_EQ(m_view->GetSelection().m_anchorColumn, 6);
    EXPECT_EQ(m_frame->m_message, "");
    m_view->ExecuteCommand(ID_EDIT_FIND_NEXT);
    EXPECT_EQ(m_view->GetSelection().m_caretLine, 1);
    EXPECT_EQ(m_frame->m_message, "");
    m_view->ExecuteCommand(ID_EDIT_FIND_NEXT);
    EXPECT_EQ(m_view->GetSelection().m_caretLine, 0) << "wrapped to the top";
    EXPECT_EQ(m_frame->m_message, CHTMLEditView::kFindWrappedText) << "a wrap is told";
    m_view->ExecuteCommand(ID_EDIT_FIND_NEXT);
    EXPECT_EQ(m_frame->m_message, "") << "the next plain match clears it";
    // Find Next reuses the text typed earlier and does not open the dialog again.
    EXPECT_EQ(driver.DialogRuns(), 1);
    EXPECT_TRUE(driver.Boxes().empty());

    // A selection on one line is offered; a missing text is reported.
    m_view->SetSelection(1, 0, 1, 5, false);
    typed = "delta";
    m_view->ExecuteCommand(ID_EDIT_FIND);
    EXPECT_EQ(offered, "gamma");
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].m_text, "Cannot find delta");

    // A selection over two lines offers the word at the caret instead.
    m_view->SetSelection(0, 0, 1, 2, false);
    m_view->ExecuteCommand(ID_EDIT_FIND);
    EXPECT_EQ(offered, "gamma");
}

// The editor's own Find: its title, and the two options, which Find Next
// keeps.
TEST_F(HTMLViewTest, FindMatchesCaseAndWholeWordsAsAsked)
{
    CRecordingModalDriver driver;
    WriteWhole(m_folder / "f.txt", "Beta alphabet beta_x beta\n");
    ASSERT_TRUE(m_view->LoadLocalFile(m_folder / "f.txt", true));
    // In "Beta alphabet beta_x beta", "Beta" is at 0, "alphabet" at 5, "beta_x" at 14 and "beta"
    // at 21. "alphabet" contains "bet" but not "beta". The underscore keeps "beta_x" from counting
    // as a whole word, and "alpha" inside "alphabet" is not one either. Where only one match
    // exists, Find Next wraps back to it.
    const struct
    {
        const char* m_typed;
        bool m_matchCase;
        bool m_wholeWord;
        int m_first;  // column of the first match from the top; -1 none
        int m_second; // column of the one Find Next gives
    } cases[] = {
        {"beta", false, false, 0, 14},
        {"beta", true, false, 14, 21},
        {"beta", false, true, 0, 21},
        {"beta", true, true, 21, 21},
        {"alpha", false, true, -1, -1},
        {"alphabet", false, true, 5, 5},
        {"BETA", true, false, -1, -1},
    };
    std::string title;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_typed);
        // The script is set again for each case so it captures that case's options and text.
        driver.SetDialogScript([&](QDialog& dialog) {
            title = dialog.windowTitle().toStdString();
            auto* prompt = dynamic_cast<CDialog*>(&dialog);
            ASSERT_NE(prompt, nullptr);
            auto* matchCase = qobject_cast<QCheckBox*>(prompt->GetDlgItem(IDC_FIND_MATCH_CASE));
            auto* wholeWord = qobject_cast<QCheckBox*>(prompt->GetDlgItem(IDC_FIND_WHOLE_WORD));
            auto* combo = dialog.findChild<QComboBox*>();
            ASSERT_TRUE(matchCase && wholeWord && combo);
            matchCase->setChecked(c.m_matchCase);
            wholeWord->setChecked(c.m_wholeWord);
            combo->lineEdit()->setText(QString::fromUtf8(c.m_typed));
            // If the variable is set, an image of the dialog is saved; the test result does not
            // depend on it.
            if (const char* shot = std::getenv("TW_EDIT_FIND_SHOT"))
                dialog.grab().save(QString::fromUtf8(shot));
            QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        });
        // Count before the search, so the case can tell whether it added a "Cannot find" box.
        const size_t boxes = driver.Boxes().size();
        // The caret is placed at the very start, so a match at column 0 is the first one found.
        m_view->SetSelection(0, 0, 0, 0, false);
        m_view->ExecuteCommand(ID_EDIT_FIND);
        EXPECT_EQ(title, "Find");
        if (c.m_first < 0)
        {
            EXPECT_EQ(driver.Boxes().size(), boxes + 1) << "Cannot find";
            continue;
        }
        EXPECT_EQ(m_view->GetSelection().m_anchorColumn, c.m_first);
        m_view->ExecuteCommand(ID_EDIT_FIND_NEXT);
        EXPECT_EQ(m_view->GetSelection().m_anchorColumn, c.m_second);
        // Equal columns mean Find Next had to wrap to reach the same match, so the wrap text is
        // expected; otherwise the status stays empty.
        EXPECT_EQ(m_frame->m_message, c.m_first == c.m_second ? CHTMLEditView::kFindWrappedText : "");
        EXPECT_EQ(driver.Boxes().size(), boxes);
    }
}

TEST_F(HTMLViewTest, LinksAreDrawnInTheColoursOfTheirState)
{
    WriteWhole(m_folder / "there.html", "x");
    WriteWhole(m_folder / "page.html", "<a href=\"there.html\">ok</a>\n<a href=\"gone.html\">bad</a>\n");
    ASSERT_TRUE(m_view->LoadPageFile(m_folder / "page.html", true, nullptr, 0, false));
    // Turns on the gutter, where the link markers are drawn.
    m_view->ShowLineNumbers(true, true);
    QCoreApplication::processEvents();
    const QImage image = m_view->grab().toImage();
    // If the variable is set, the grabbed image is saved; the checks use the image either way.
    if (const char* shot = std::getenv("TW_HTML_VIEW_SHOT"))
        image.save(QString::fromUtf8(shot));
    const auto& scheme = static_cast<const CHTMLColorScheme&>(m_view->GetScheme());
    // Looks for an exact pixel colour in rows from top up to but not including bottom, clipped to
    // the image height, across the full width.
    const auto has = [&image](COLORREF color, int top, int bottom) {
        const QColor wanted(RedOf(color), GreenOf(color), BlueOf(color));
        for (int y = top; y < bottom && y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == wanted)
                    return true;
        return false;
    };
    const int lineHeight = m_view->GetLineHeight();
    EXPECT_TRUE(has(scheme.GetLinkTint(17), 0, lineHeight)) << "the OK link's tint on line 1";
    EXPECT_FALSE(has(scheme.GetLinkTint(18), 0, lineHeight));
    EXPECT_TRUE(has(scheme.GetLinkTint(18), lineHeight, 2 * lineHeight)) << "the broken link's tint on line 2";
    EXPECT_TRUE(has(CHTMLColorScheme::MarkerFor(1)->m_color, 0, lineHeight)) << "gutter image of an OK link";
    EXPECT_TRUE(has(CHTMLColorScheme::MarkerFor(2)->m_color, lineHeight, 2 * lineHeight))
        << "gutter image of a broken link";
}

TEST_F(HTMLViewTest, OnlySubmitToServerHandsTheFormOn)
{
    CFormData form;
    // A GET form with one text field and a named submit button, sent to the given action address.
    form.SetActionAndMethod("<form method=get><input name=q value=one>"
                            "<input type=submit name=go value=Go></form>",
                            "http://example.com/find");
    form.BuildPage();
    int handed = 0;
    // Counts how many times the view hands a form on.
    m_view->SetFormTarget([&handed](const CFormData&) { ++handed; });
    m_view->ShowFromView(form);
    ASSERT_EQ(m_view->GetMode(), CHTMLEditView::kModeForm);
    ASSERT_NE(m_view->GetFormChild(), nullptr);
    CFormData& shown = m_view->GetFormChild()->GetForm();
    CFormItem* submit = nullptr;
    CFormItem* toServer = nullptr;
    for (int i = 0; i < shown.GetItemCount(); ++i)
    {
        if (shown.GetItem(i)->m_typeName == "SUBMIT")
            submit = shown.GetItem(i);
        if (shown.GetItem(i)->m_typeName == "_SUBMIT_")
            toServer = shown.GetItem(i);
    }
    ASSERT_NE(submit, nullptr);
    ASSERT_NE(toServer, nullptr);
    // The page's own submit button builds the submit string with its name and value but does not
    // hand the form on.
    m_view->OnFormCommand(*submit, 0);
    EXPECT_EQ(handed, 0);
    EXPECT_NE(shown.GetSubmitString().find("go=Go"), std::string::npos) << shown.GetSubmitString();
    // With code 1 the send-to-server item does nothing; only code 0 hands the form on.
    m_view->OnFormCommand(*toServer, 1);
    EXPECT_EQ(handed, 0) << "only a click acts";
    m_view->OnFormCommand(*toServer, 0);
    EXPECT_EQ(handed, 1);
}

TEST_F(HTMLViewTest, ModifiedTextColoursTheTabRed)
{
    WriteWhole(m_folder / "e.txt", "abc");
    ASSERT_TRUE(m_view->LoadLocalFile(m_folder / "e.txt", false));
    // The save point is set and the colour list cleared, so only colours sent after the edit are
    // counted.
    m_view->SetSavePoint();
    m_frame->m_colors.clear();
    m_view->InsertText("x");
    ASSERT_FALSE(m_frame->m_colors.empty());
    // The view reports its own frame as the child whose tab is coloured.
    EXPECT_EQ(m_frame->m_child, m_frame);
    EXPECT_EQ(m_frame->m_colors.back(), 0x0000FF);
    m_view->Undo();
    // Undoing back to the save point sends -1.
    EXPECT_EQ(m_frame->m_colors.back(), -1);
}
