// Dialogs built from their descriptions: every control is reached by its
// id, labels and buttons keep their texts, and the rows follow the
// description's positions.

#include "res/Resources.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/SpinBuddy.h"

#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace
{
TEST(DialogDescriptions, EveryDescribedDialogBuildsWithItsControls)
{
    TestApplication();
    for (const DialogDesc& description : GetDialogs())
    {
        CDialog dialog(description.m_id);
        ASSERT_TRUE(BuildDialogFromDescription(dialog, description)) << description.m_id;
        EXPECT_FALSE(BuildDialogFromDescription(dialog, description)) << "a second build is refused";
        EXPECT_EQ(dialog.windowTitle().toStdString(), description.m_caption);
        for (const ControlDesc& control : description.m_controls)
        {
            if (control.m_id == 0)
                continue;
            QWidget* widget = dialog.GetDlgItem(control.m_id);
            ASSERT_NE(widget, nullptr) << description.m_id << "/" << control.m_id;
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
            {
                EXPECT_EQ(button->text().toStdString(), control.m_text);
            }
        }
    }
}

TEST(DialogDescriptions, LoginPromptHidesThePasswordAndEndsWithItsButtons)
{
    TestApplication();
    CDialog dialog(IDD_LOGIN_PROMPT);
    ASSERT_TRUE(BuildDialogFromDescription(dialog, *FindDialog(IDD_LOGIN_PROMPT)));
    auto* password = qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_LOGIN_PASSWORD));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    auto* ok = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    // The user and password rows come before the buttons' row, and the
    // second button sits right of the first on its row.
    dialog.layout()->activate();
    const QWidget* user = dialog.GetDlgItem(IDC_LOGIN_USER);
    const QWidget* cancel = dialog.GetDlgItem(IDCANCEL);
    EXPECT_LT(user->geometry().bottom(), password->geometry().top());
    EXPECT_LT(password->geometry().bottom(), ok->geometry().top());
    EXPECT_EQ(ok->geometry().top(), cancel->geometry().top());
    EXPECT_LT(ok->geometry().right(), cancel->geometry().left());
}

// A spin box steps the edit it stands against (the wizard's depth, 1119,
// among them), and follows what is typed there.
TEST(DialogDescriptions, EverySpinStepsTheEditBesideIt)
{
    TestApplication();
    int spins = 0;
    for (const DialogDesc& description : GetDialogs())
    {
        CDialog dialog(description.m_id);
        ASSERT_TRUE(BuildDialogFromDescription(dialog, description));
        for (size_t i = 0; i < description.m_controls.size(); ++i)
        {
            if (description.m_controls[i].m_kind != ControlKind::Spin)
                continue;
            SCOPED_TRACE(description.m_controls[i].m_id);
            auto* spin = qobject_cast<QSpinBox*>(dialog.GetDlgItem(description.m_controls[i].m_id));
            ASSERT_NE(spin, nullptr);
            QLineEdit* edit = GetSpinBuddy(spin);
            ASSERT_NE(edit, nullptr) << "a spin box of dialog " << description.m_id << " steps no edit";
            EXPECT_EQ(edit, dialog.GetDlgItem(description.m_controls[i - 1].m_id)) << "the edit before it";
            edit->setText(QStringLiteral("7"));
            EXPECT_EQ(spin->value(), 7);
            spin->stepUp();
            EXPECT_EQ(edit->text().toStdString(), "8");
            ++spins;
        }
    }
    EXPECT_GE(spins, 10);
}

// A label's Alt key leads to the field after it, even a field on the next
// row; a mnemonic with no field to lead to is not shown as '&'.
TEST(DialogDescriptions, LabelMnemonicsLeadToTheFieldThatFollows)
{
    TestApplication();
    CDialog dialog(IDD_REPORT_OPTIONS);
    ASSERT_TRUE(BuildDialogFromDescription(dialog, *FindDialog(IDD_REPORT_OPTIONS)));
    const std::pair<const char*, int> cases[] = {
        {"&Report style:", IDC_REPORT_STYLE},
        {"F&ormat report records:", IDC_REPORT_FORMAT},
        {"Link &groups:", IDC_REPORT_GROUPS},
    };
    for (const auto& [text, field] : cases)
    {
        QLabel* found = nullptr;
        for (QLabel* label : dialog.findChildren<QLabel*>())
        {
            if (label->text() == QString::fromUtf8(text))
                found = label;
        }
        ASSERT_NE(found, nullptr) << text;
        EXPECT_EQ(found->buddy(), dialog.GetDlgItem(field)) << text;
    }

    static const ControlDesc kLoneLabel[] = {{ControlKind::Static, 0, "&Nothing follows", 7, 7, 100, 8}};
    const DialogDesc lone{1, "Lone", 120, 30, kLoneLabel};
    CDialog plain;
    ASSERT_TRUE(BuildDialogFromDescription(plain, lone));
    const QList<QLabel*> labels = plain.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text().toStdString(), "Nothing follows");
    EXPECT_EQ(WithoutMnemonics(QStringLiteral("Fish && &Chips")).toStdString(), "Fish & Chips");
}

// Combo heights count their open list: a label beside a combo box and the
// rows below it stay on rows of their own (Report options had all its
// labels on one row), and a field is as wide as described.
TEST(DialogDescriptions, RowsFollowTheVisibleHeightOfComboBoxes)
{
    TestApplication();
    CDialog dialog(IDD_REPORT_OPTIONS);
    ASSERT_TRUE(BuildDialogFromDescription(dialog, *FindDialog(IDD_REPORT_OPTIONS)));
    dialog.show();
    const QWidget* style = dialog.GetDlgItem(IDC_REPORT_STYLE);
    const QWidget* output = dialog.GetDlgItem(IDC_REPORT_OUTPUT);
    const QWidget* group = dialog.GetDlgItem(IDC_REPORT_GROUP_BY);
    const QWidget* format = dialog.GetDlgItem(IDC_REPORT_FORMAT);
    EXPECT_LT(style->geometry().bottom(), output->geometry().top());
    EXPECT_LT(output->geometry().bottom(), group->geometry().top());
    EXPECT_LT(group->geometry().bottom(), format->geometry().top());
    EXPECT_EQ(style->geometry().left(), output->geometry().left()) << "fields line up in a column";
    const CDialogUnits units = DialogUnitsOf(dialog.font());
    EXPECT_GE(format->width(), units.ToPixelsX(213));
}
} // namespace
