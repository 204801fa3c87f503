// The dialog base and data exchange: the exact messages of failed checks
// with the focus left on the field, modal runs ending with any code, radio
// groups, change handlers that fire on user edits only, and a control
// replaced by one the dialog brings.

#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBoxCaption.h"
#include "platform/ui/RecordingModalDriver.h"

#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

namespace
{
class CTestDialog : public CDialog
{
public:
    // The id given to the base is what an F1 press reports as a help request.
    CTestDialog() : CDialog(4242)
    {
        auto* layout = new QVBoxLayout(this);
        // Lays the control out and registers it under its id. groupStart begins a new radio group,
        // so 1005 to 1007 form one group and 1008 and 1009 another.
        auto add = [&](int id, QWidget* control, bool groupStart = false) {
            layout->addWidget(control);
            SetDlgItem(id, control, groupStart);
        };
        // The depth field's label names it in its messages; the name
        // field has none.
        auto* depthLabel = new QLabel("Link && page &depth:");
        layout->addWidget(depthLabel);
        add(1001, m_depth = new QLineEdit);
        depthLabel->setBuddy(m_depth);
        add(1002, m_name = new QLineEdit);
        add(1003, m_check = new QCheckBox("check"));
        m_combo = new QComboBox;
        m_combo->addItems({"zero", "one", "two"});
        add(1004, m_combo);
        for (int id = 1005; id <= 1007; ++id)
            add(id, new QRadioButton(QString::number(id)));
        add(1008, new QRadioButton("a"), true);
        add(1009, new QRadioButton("b"));
        add(IDOK, new QPushButton("OK"));
        add(1010, new QPushButton("Other"));
        for (int id : {1001, 1002, 1003, 1004, 1005})
            OnChange(id, [this, id] { m_changes.push_back(id); });
        // A button that is neither OK nor Cancel runs as a command; this one ends the dialog with
        // 1104.
        OnCommand(1010, [this] { EndDialog(1104); });
    }

    int m_depthValue = 10;
    std::string m_nameValue = "abc";
    int m_checkValue = 1;
    int m_comboValue = 2;
    // Radio values are indexes within their group. 1 checks 1006, the second of 1005 to 1007, and
    // -1 leaves a group with nothing checked.
    int m_radioValue = 1;
    int m_secondRadio = -1;
    std::vector<int> m_changes;
    bool m_initialised = false;

    QLineEdit* m_depth;
    QLineEdit* m_name;
    QCheckBox* m_check;
    QComboBox* m_combo;

protected:
    bool OnInitDialog() override
    {
        m_initialised = true;
        return CDialog::OnInitDialog();
    }
    // Order matters here. The name is checked before the depth, and the check box is read after
    // the depth, so a failing depth stops the pass before m_checkValue is read. DDV_MaxChars also
    // sets the edit's maximum length when loading.
    void DoDataExchange(CDataExchange& dx) override
    {
        DDX_Text(dx, 1002, m_nameValue);
        DDV_MaxChars(dx, m_nameValue, 5);
        DDX_Text(dx, 1001, m_depthValue);
        DDV_MinMaxInt(dx, m_depthValue, 1, 99);
        DDX_Check(dx, 1003, m_checkValue);
        DDX_CBIndex(dx, 1004, m_comboValue);
        DDX_Radio(dx, 1005, m_radioValue);
        DDX_Radio(dx, 1008, m_secondRadio);
    }
};

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override { TestApplication(); }

    // Shows and activates the dialog so that focus can be checked.
    static void Activate(QDialog& dialog)
    {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    CRecordingModalDriver m_driver;
};

TEST_F(DialogTest, LoadingFillsControlsWithoutChangeNotifications)
{
    CTestDialog dialog;
    m_driver.SetDialogScript([](QDialog&) {});
    // A script that does nothing leaves the dialog open, and DoModal then reports IDCANCEL.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "left open by the script";
    EXPECT_TRUE(dialog.m_initialised);
    EXPECT_EQ(dialog.m_depth->text(), "10");
    EXPECT_EQ(dialog.m_name->text(), "abc");
    EXPECT_EQ(dialog.m_name->maxLength(), 5);
    EXPECT_TRUE(dialog.m_check->isChecked());
    EXPECT_EQ(dialog.m_combo->currentIndex(), 2);
    EXPECT_TRUE(static_cast<QRadioButton*>(dialog.GetDlgItem(1006))->isChecked());
    EXPECT_FALSE(static_cast<QRadioButton*>(dialog.GetDlgItem(1008))->isChecked());
    EXPECT_FALSE(static_cast<QRadioButton*>(dialog.GetDlgItem(1009))->isChecked());
    EXPECT_TRUE(dialog.m_changes.empty());

    dialog.m_depthValue = 33;
    EXPECT_TRUE(dialog.UpdateData(false));
    dialog.m_depth->setText("44"); // code, not the user
    // Neither UpdateData(false) nor setText from code fires a change handler.
    EXPECT_TRUE(dialog.m_changes.empty());
}

TEST_F(DialogTest, UserEditsFireChangeHandlers)
{
    CTestDialog dialog;
    Activate(dialog);
    dialog.m_depth->setFocus();
    QTest::keyClicks(dialog.m_depth, "5");
    // Near the indicator: a stretched button only takes clicks on its text.
    QTest::mouseClick(dialog.m_check, Qt::LeftButton, {}, QPoint(6, dialog.m_check->height() / 2));
    QWidget* radio = dialog.GetDlgItem(1005);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    // Handlers fire in the order of the user's actions: typing into the depth, clicking the check
    // box, then clicking the first radio button.
    EXPECT_EQ(dialog.m_changes, (std::vector<int>{1001, 1003, 1005}));
}

TEST_F(DialogTest, BadValueShowsExactMessageAndKeepsFocusOnTheField)
{
    // An empty string, trailing letters and 2147483648, one past the largest int, all fail as
    // non-integers. -5, 0 and 100 parse but lie outside 1 to 99, while spaces around 12 and +99
    // are accepted. Five é take ten bytes but pass the five-character limit, so characters are
    // counted, not bytes.
    const struct
    {
        const char* m_name;
        const char* m_depth;
        const char* m_message; // null: valid
        int m_focusId;
    } cases[] = {
        {"abc", "abc", "Link & page depth: Please enter an integer.", 1001},
        {"abc", "12x", "Link & page depth: Please enter an integer.", 1001},
        {"abc", "", "Link & page depth: Please enter an integer.", 1001},
        {"abc", "2147483648", "Link & page depth: Please enter an integer.", 1001},
        {"abc", "0", "Link & page depth: Please enter an integer between 1 and 99.", 1001},
        {"abc", "100", "Link & page depth: Please enter an integer between 1 and 99.", 1001},
        {"abcdef", "7", "Please enter no more than 5 characters.", 1002},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", " 12 ", nullptr, 0},
        {"abc", "-5", "Link & page depth: Please enter an integer between 1 and 99.", 1001},
        {"abc", "+99", nullptr, 0},
    };
    for (const auto& c : cases)
    {
        CTestDialog dialog;
        dialog.m_name->setMaxLength(100); // the limit is checked, not only enforced
        Activate(dialog);
        dialog.m_name->setText(QString::fromUtf8(c.m_name));
        dialog.m_depth->setText(c.m_depth);
        // The widget is cleared while m_checkValue stays 1, so the value after the pass shows
        // whether the check box was reached.
        dialog.m_check->setChecked(false);
        // Focus starts on OK, so finding focus on the field afterwards shows that the failure
        // moved it there.
        dialog.GetDlgItem(IDOK)->setFocus();
        // The driver's recorded boxes accumulate across cases, so each case compares against the
        // count taken before its own pass.
        const size_t boxes = m_driver.Boxes().size();

        const bool ok = dialog.UpdateData(true);
        EXPECT_EQ(ok, c.m_message == nullptr) << c.m_depth;
        if (!c.m_message)
        {
            EXPECT_EQ(m_driver.Boxes().size(), boxes);
            EXPECT_EQ(dialog.m_checkValue, 0) << "every control was read";
            continue;
        }
        ASSERT_EQ(m_driver.Boxes().size(), boxes + 1);
        EXPECT_EQ(m_driver.Boxes().back().m_text, c.m_message);
        EXPECT_TRUE(dialog.GetDlgItem(c.m_focusId)->hasFocus()) << c.m_depth;
        EXPECT_EQ(dialog.m_checkValue, 1) << "the pass stopped at the failure";
    }
}

TEST_F(DialogTest, OkWithBadValueKeepsTheDialogOpen)
{
    CTestDialog dialog;
    m_driver.SetDialogScript([&](QDialog&) {
        dialog.m_depth->setText("x");
        QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
        // With "x" the first OK click shows one message box and leaves the dialog open. The second
        // click, with 42, closes it as IDOK and stores the value.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(m_driver.Boxes().size(), 1u);
        dialog.m_depth->setText("42");
        QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_depthValue, 42);
}

TEST_F(DialogTest, EndsWithAnyCodeAndRoutesOtherButtonsAsCommands)
{
    CTestDialog dialog;
    m_driver.SetDialogScript([&](QDialog&) { QTest::mouseClick(dialog.GetDlgItem(1010), Qt::LeftButton); });
    EXPECT_EQ(dialog.DoModal(), 1104);

    m_driver.SetDialogScript([&](QDialog&) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);

    m_driver.SetDialogScript([&](QDialog&) { QTest::keyClick(&dialog, Qt::Key_F1); });
    dialog.DoModal();
    // F1 records the dialog's id, 4242, as a help request; the result of that run is not checked.
    EXPECT_EQ(m_driver.HelpRequests(), std::vector<UINT>{4242});
}

TEST_F(DialogTest, RadioGroupsAreIndependent)
{
    CTestDialog dialog;
    dialog.m_secondRadio = 1;
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_TRUE(static_cast<QRadioButton*>(dialog.GetDlgItem(1006))->isChecked());
    // Setting the second group to 1 checks 1009, while the first group keeps 1006.
    EXPECT_TRUE(static_cast<QRadioButton*>(dialog.GetDlgItem(1009))->isChecked());
    static_cast<QRadioButton*>(dialog.GetDlgItem(1007))->setChecked(true);
    ASSERT_TRUE(dialog.UpdateData(true));
    // Checking 1007 reads back as index 2 in the first group, and the second group keeps 1.
    EXPECT_EQ(dialog.m_radioValue, 2);
    EXPECT_EQ(dialog.m_secondRadio, 1);
}
TEST_F(DialogTest, AReplacedControlTakesTheOldOnesPlaceIdAndLabel)
{
    CDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel("&Name:");
    QPointer<QLineEdit> old = new QLineEdit;
    label->setBuddy(old);
    layout->addWidget(label);
    layout->addWidget(old);
    dialog.SetDlgItem(1001, old);

    auto* replacement = new QComboBox;
    ASSERT_TRUE(dialog.ReplaceDlgItem(1001, replacement));
    // The QPointer turns null when its widget is deleted, so this shows the replaced edit is gone.
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(dialog.GetDlgItem(1001), replacement);
    EXPECT_EQ(CDialog::GetDlgCtrlID(replacement), 1001);
    // The replacement sits at the old control's layout index, right after the label, and it is the
    // label's new buddy.
    EXPECT_EQ(layout->indexOf(replacement), 1);
    EXPECT_EQ(label->buddy(), replacement);

    auto* stray = new QComboBox(&dialog);
    // An id with no control fails and registers nothing, even though the replacement already has
    // the dialog as its parent.
    EXPECT_FALSE(dialog.ReplaceDlgItem(1002, stray)) << "no such control";
    EXPECT_EQ(dialog.GetDlgItem(1002), nullptr);
}

// A message box with a short text is still wide enough for its caption and
// a title bar's buttons: the caption is never cut to "Tang...arden".
TEST(MessageBoxTest, AShortTextStillLeavesRoomForTheWholeCaption)
{
    TestApplication();
    // Both a caption longer than the text and one longer than any text here must fit.
    for (const char* caption : {"Tanglewarden", "A much longer caption than any message box text here"})
    {
        QMessageBox box;
        box.setWindowTitle(QString::fromUtf8(caption));
        box.setText(QStringLiteral("Done."));
        box.setStandardButtons(QMessageBox::Ok);
        FitMessageBoxToCaption(box);
        box.show();
        QApplication::processEvents();
        QFont bold = box.font();
        bold.setBold(true);
        // The bound is the caption's width in the bold variant of the box's font, plus 150 pixels.
        EXPECT_GE(box.width(), QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 150) << caption;
        box.close();
    }
}
} // namespace
