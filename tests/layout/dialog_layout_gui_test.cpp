// Every dialog of the program, opened as the program opens it at the size
// it opens with, and every window of a running program reads as a desktop
// window: no two controls overlap, none lies outside the window, no text is
// cut off, no label shows a literal '&', every spin box is attached to the
// edit beside it and shows only its arrows, every field is at least as wide
// as it must be, and no two controls of a window answer the same Alt key.
// The dialogs come from the catalogue of the program's windows; a
// description no catalogue entry shows is opened as a plain dialog built
// from it, so a new description is checked from the start.

#include "tools/LoopbackSite.h"
#include "tools/ProgramWindows.h"
#include "tools/WindowCatalog.h"

#include "foundation/properties/PropertySet.h"
#include "foundation/stores/CookieStore.h"
#include "foundation/stores/PasswordStore.h"
#include "foundation/stores/Settings.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/RecordingModalDriver.h"
#include "platform/ui/SpinBuddy.h"
#include "platform/ui/View.h"
#include "shell/LinkTreeFrame.h"
#include "shell/MainFrame.h"
#include "shell/TanglewardenApp.h"
#include "transfer/auth/PromptRequestQueue.h"

#include "tests/support/Mnemonic.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/QtApplication.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TemporarySettings.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTextDocument>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
bool IsControl(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QAbstractScrollArea*>(widget) ||
           qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QProgressBar*>(widget) ||
           qobject_cast<const QTabBar*>(widget) || qobject_cast<const CView*>(widget) ||
           CDialog::GetDlgCtrlID(widget) != 0;
}

// Where a control shows in the window: the part of it that the widgets
// between it and the window leave in sight (a scrolling page shows only
// what its viewport holds).
QRect PlaceIn(QWidget& window, const QWidget* control)
{
    QRect place(control->mapTo(&window, QPoint(0, 0)), control->size());
    for (const QWidget* up = control->parentWidget(); up && up != &window; up = up->parentWidget())
        place &= QRect(up->mapTo(&window, QPoint(0, 0)), up->size());
    return place;
}

// The controls a user sees: not the parts of a control (a combo box's edit,
// a list's scroll bars); a group box only as the frame around its own, a
// window's view as a control of its own and the frame around those in it.
std::vector<QWidget*> VisibleControls(QWidget& window)
{
    std::vector<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>())
    {
        if (!IsControl(widget) || !widget->isVisibleTo(&window) || widget->isWindow())
            continue;
        bool part = false;
        for (QWidget* up = widget->parentWidget(); up && up != &window && !part; up = up->parentWidget())
            part = up->isWindow() || (IsControl(up) && !qobject_cast<QGroupBox*>(up) && !qobject_cast<CDialog*>(up) &&
                                      !qobject_cast<CView*>(up));
        // Scrolled out of sight: nothing of it shows.
        if (!part && !PlaceIn(window, widget).isEmpty())
            controls.push_back(widget);
    }
    return controls;
}

std::string Describe(const QWidget* control)
{
    std::string text = control->metaObject()->className();
    if (const int id = CDialog::GetDlgCtrlID(control))
        text += " #" + std::to_string(id);
    if (const auto* label = qobject_cast<const QLabel*>(control))
        text += " \"" + label->text().toStdString() + "\"";
    else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        text += " \"" + button->text().toStdString() + "\"";
    return text;
}

const ControlDesc* DescriptionOf(const QWidget* control)
{
    const int id = CDialog::GetDlgCtrlID(control);
    for (const QWidget* up = control->parentWidget(); up && id != 0; up = up->parentWidget())
    {
        const auto* dialog = qobject_cast<const CDialog*>(up);
        const DialogDesc* description = dialog ? FindDialog(dialog->GetTemplateId()) : nullptr;
        if (!description)
            continue;
        for (const ControlDesc& described : description->m_controls)
        {
            if (described.m_id == id && dialog->GetDlgItem(id) == control)
                return &described;
        }
    }
    return nullptr;
}

void CheckText(QWidget* control)
{
    const QFontMetrics metrics(control->font());
    if (auto* label = qobject_cast<QLabel*>(control))
    {
        if (label->text().isEmpty() || Qt::mightBeRichText(label->text()))
            return;
        EXPECT_FALSE(!label->buddy() && label->text().contains('&')) << Describe(control) << " shows a literal '&'";
        const QString shown = label->buddy() ? WithoutMnemonics(label->text()) : label->text();
        if (label->wordWrap())
        {
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << Describe(control) << " is cut off";
            return;
        }
        int widest = 0;
        for (const QString& line : shown.split('\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        EXPECT_LE(widest, label->contentsRect().width()) << Describe(control) << " is cut off";
        EXPECT_LE(metrics.height() * shown.count('\n') + metrics.height(), label->contentsRect().height() + 1)
            << Describe(control) << " is cut off at the bottom";
    }
    else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control))
    {
        EXPECT_LE(control->sizeHint().width(), control->width()) << Describe(control) << " is cut off";
    }
    else if (auto* button = qobject_cast<QPushButton*>(control))
    {
        int needed = metrics.horizontalAdvance(WithoutMnemonics(button->text())) +
                     2 * control->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control);
        if (!button->icon().isNull())
            needed += button->iconSize().width() + 4;
        EXPECT_LE(needed, button->width()) << Describe(control) << " is cut off";
    }
    else if (auto* group = qobject_cast<QGroupBox*>(control))
    {
        EXPECT_LE(metrics.horizontalAdvance(WithoutMnemonics(group->title())) + 16, group->width())
            << Describe(control) << " is cut off";
    }
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && !combo->isEditable() && combo->count() > 0)
    {
        EXPECT_LE(combo->sizeHint().width(), combo->width()) << Describe(control) << " cuts off its longest item";
    }
}

void CheckWindow(const std::string& name, QWidget& window)
{
    SCOPED_TRACE(name);
    const std::vector<QWidget*> controls = VisibleControls(window);
    ASSERT_FALSE(controls.empty());
    const QRect inside = window.rect();
    std::map<QChar, std::string> mnemonics;
    for (size_t i = 0; i < controls.size(); ++i)
    {
        QWidget* control = controls[i];
        const QRect place = PlaceIn(window, control);
        EXPECT_TRUE(inside.contains(place)) << Describe(control) << " lies outside the window";
        for (size_t j = i + 1; j < controls.size(); ++j)
        {
            const QWidget* other = controls[j];
            if (control->isAncestorOf(other) || other->isAncestorOf(control))
                continue;
            EXPECT_FALSE(place.intersects(PlaceIn(window, other)))
                << Describe(control) << " overlaps " << Describe(other);
        }
        CheckText(control);

        if (auto* spin = qobject_cast<QSpinBox*>(control))
        {
            // The number lives in the buddy: no sliver of the spin box's own
            // field shows between it and the arrows.
            if (const auto* field = spin->findChild<QLineEdit*>())
            {
                EXPECT_FALSE(field->geometry().intersects(spin->rect()))
                    << Describe(control) << " shows a sliver of its own field";
            }
            const QLineEdit* buddy = GetSpinBuddy(spin);
            ASSERT_NE(buddy, nullptr) << Describe(control) << " has no buddy";
            const QRect edit = PlaceIn(window, buddy);
            EXPECT_LE(std::abs(edit.right() + 1 - place.left()), 1) << Describe(control) << " stands apart";
            EXPECT_TRUE(edit.top() < place.bottom() && place.top() < edit.bottom())
                << Describe(control) << " is not level with its edit";
        }
        if (qobject_cast<QLineEdit*>(control) || qobject_cast<QComboBox*>(control))
        {
            if (const ControlDesc* described = DescriptionOf(control))
            {
                EXPECT_GE(control->width(), MinimumFieldWidth(*described, control->font()))
                    << Describe(control) << " is too narrow";
            }
        }

        QString text;
        if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy())
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            text = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            text = group->title();
        const QChar key = MnemonicOf(text);
        if (!key.isNull())
        {
            const auto [at, added] = mnemonics.emplace(key, text.toStdString());
            EXPECT_TRUE(added) << "Alt+" << QString(key).toStdString() << " is both \"" << at->second
                               << "\" and \"" << text.toStdString() << "\"";
        }
    }
}

class DialogLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_FALSE(m_temp.Path().empty());
        UseTemporarySettings(m_env, m_temp);
        m_services.m_settings = &GetSettings();
        m_services.m_passwords = &m_passwords;
        m_services.m_cookies = &m_cookies;
        m_services.m_prompts = &m_prompts;
        m_services.m_cacheFolder = m_temp / "cache";
    }

    CTempFolder m_temp;
    ScopedEnvironment m_env;
    CPasswordStore m_passwords;
    CCookieStore m_cookies;
    CPromptRequestQueue m_prompts;
    CCatalogServices m_services;
};

TEST_F(DialogLayoutTest, EveryDialogOpensLaidOutAsADesktopDialog)
{
    std::set<UINT> shown;
    std::set<std::string> names;
    const WindowLook check = [&names](const std::string& name, QWidget& window) {
        EXPECT_TRUE(names.insert(name).second) << name << " looked at twice";
        CheckWindow(name, window);
    };
    for (const CCatalogEntry& entry : DialogCatalog())
    {
        const size_t before = names.size();
        entry.m_open(m_services, check);
        EXPECT_GT(names.size(), before) << entry.m_name << " showed nothing";
        shown.insert(entry.m_templates.begin(), entry.m_templates.end());
    }
    for (const DialogDesc& description : GetDialogs())
    {
        if (!shown.count(description.m_id))
            OpenDescribedDialog(description, check);
    }
}

// The program's own windows, opened in a running program as a user meets
// them (a task window during and after its check, an editor, the transfer
// queue, a log, a report, a form, the main window), pass the same checks.
TEST(ProgramWindowLayoutTest, TheProgramsOwnWindowsAreLaidOutAsDesktopWindows)
{
    TestApplication();
    CTempFolder temp;
    ScopedEnvironment env;
    EnterProgramHome(env, temp);
    CRecordingModalDriver driver;
    std::set<std::string> names;
    {
        CLoopbackSite site(SampleWebPages());
        ASSERT_TRUE(site.Start());
        const std::string project = MakeSampleProject(temp.Path(), site);
        ASSERT_FALSE(project.empty());
        CTanglewardenApp app;
        app.AddWindowRegistration(CLinkTreeFrame::RegisterTaskWindow);
        if (app.InitInstance({project}) && app.GetMainWindow())
        {
            app.GetMainWindow()->resize(1366, 768);
            const WindowLook check = [&names](const std::string& name, QWidget& window) {
                EXPECT_TRUE(names.insert(name).second) << name << " looked at twice";
                CheckWindow(name, window);
            };
            EXPECT_EQ(LookAtProgramWindows(app, site, temp.Path(), check), 0);
        }
        else
            ADD_FAILURE() << "the program did not start";
        app.ExitInstance();
    }
    LeaveProgramHome();
    EXPECT_EQ(names, (std::set<std::string>{"task-window-checking", "task-window", "main-window", "form", "editor",
                                            "transfers", "log", "report-window"}));
}

// The checks themselves catch what they are for: a hand-made dialog with
// each fault fails.
TEST_F(DialogLayoutTest, TheChecksCatchOverlapsCutTextLiteralAmpersandsAndLooseSpins)
{
    CDialog dialog;
    dialog.resize(200, 100);
    auto* label = new QLabel(QStringLiteral("A label far too long for its place &here"), &dialog);
    label->setGeometry(10, 10, 40, 20);
    auto* overlapping = new QPushButton(QStringLiteral("OK"), &dialog);
    overlapping->setGeometry(30, 15, 60, 24);
    auto* outside = new QLineEdit(&dialog);
    outside->setGeometry(150, 80, 100, 24);
    auto* spin = new QSpinBox(&dialog);
    spin->setGeometry(10, 60, 20, 24);
    dialog.show();
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        CheckWindow("faulty", dialog);
    }
    std::string all;
    for (int i = 0; i < failures.size(); ++i)
        all += failures.GetTestPartResult(i).message() + std::string("\n");
    for (const char* fault :
         {"literal '&'", "is cut off", "overlaps", "outside the window", "sliver of its own field", "has no buddy"})
        EXPECT_NE(all.find(fault), std::string::npos) << fault << " not caught in:\n" << all;
}
} // namespace
