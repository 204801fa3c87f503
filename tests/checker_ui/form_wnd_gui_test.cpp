// The form window: a control for every element kind, filling, submitting
// and resetting a form, scrolling as a block by rows, by the bars and the
// wheel, and Tab between tab stops with the focused one in view.

#include "checker/ui/FormControls.h"
#include "checker/ui/FormWnd.h"

#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>

#include <cstdlib>
#include <vector>

namespace
{
constexpr const char* kFormSource = R"(<form method="post" action="/send">
<input type="text" name="q" value="a b">
<input type="password" name="pw" value="">
<input type="checkbox" name="c1" value="yes"> Check
<input type="radio" name="r" value="one" checked> One
<input type="radio" name="r" value="two"> Two
<select name="s1"><option>red</option><option selected>green</option></select>
<select name="s3" size="3" multiple><option>x</option><option>y</option><option>z</option></select>
<textarea name="t" rows="2" cols="20">hi</textarea>
<input type="hidden" name="h" value="hid">
<input type="submit" name="go" value="Go">
<input type="submit" name="other" value="Other">
<input type="reset">
<input type="file" name="f">
<input type="image" name="img">
</form>)";

// Records the form commands, as the view that hosts the window would get.
class CRecordingFormWnd : public CFormWnd
{
public:
    struct Command
    {
        std::string m_typeName;
        std::string m_name;
        int m_code;
    };
    std::vector<Command> m_commands;

    void OnFormCommand(CFormItem& item, int code) override
    {
        m_commands.push_back({item.m_typeName, item.m_name, code});
    }
};

class FormWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CFormData parsed;
        parsed.SetActionAndMethod(kFormSource, "http://example.test/send");
        m_wnd.GetForm() = parsed;
        m_wnd.resize(700, 300);
        m_wnd.OnFormChanged();
        m_wnd.show();
        m_wnd.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_wnd));
    }

    CFormData& Form() { return m_wnd.GetForm(); }

    // The window shows a form of that many text fields, named field0 on,
    // with values v0 on, and a submit button.
    void ShowLongForm(int fields)
    {
        std::string source = R"(<form method="get" action="/find">)";
        for (int i = 0; i < fields; ++i)
            source += "<input type=\"text\" name=\"field" + std::to_string(i) + "\" value=\"v" + std::to_string(i) +
                      "\">\n";
        source += "<input type=\"submit\" name=\"go\" value=\"Go\"></form>";
        CFormData parsed;
        parsed.SetActionAndMethod(source, "http://example.test/find");
        m_wnd.DestroyControls();
        m_wnd.GetForm() = parsed;
        m_wnd.OnFormChanged();
    }

    // The first element of that name and type name ("" for any).
    CFormItem& Item(const std::string& name, const std::string& typeName = "")
    {
        for (int i = 0; i < Form().GetItemCount(); ++i)
        {
            CFormItem& item = *Form().GetItem(i);
            if (item.m_name == name && (typeName.empty() || item.m_typeName == typeName))
                return item;
        }
        ADD_FAILURE() << "no element " << name;
        return *Form().GetItem(0);
    }

    template <class T> T* Control(const std::string& name, const std::string& typeName = "")
    {
        auto* widget = qobject_cast<T*>(GetControlWidget(Item(name, typeName)));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    CFormItem& PageItem(const std::string& typeName)
    {
        for (int i = 0; i < Form().GetItemCount(); ++i)
        {
            if (Form().GetItem(i)->m_typeName == typeName)
                return *Form().GetItem(i);
        }
        ADD_FAILURE() << "no page control " << typeName;
        return *Form().GetItem(0);
    }

    // What the hosting view does for a submit button or Update.
    void Compose(const std::string& pressed)
    {
        ReadAll(Form(), true);
        Form().ComposeSubmitData(pressed);
        Form().SetSelectedValue();
    }

    QApplication& m_application = TestApplication();
    CRecordingFormWnd m_wnd;
};

TEST_F(FormWndTest, EveryElementKindGetsItsControl)
{
    EXPECT_FALSE(Control<QLineEdit>("q", "TEXT")->isReadOnly());
    EXPECT_EQ(Control<QLineEdit>("q", "TEXT")->text(), "a b");
    EXPECT_EQ(Control<QLineEdit>("pw")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(Control<QCheckBox>("c1")->isChecked());
    auto* first = qobject_cast<QRadioButton*>(GetControlWidget(*Form().GetItem(Item("r").m_index)));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isChecked());
    ASSERT_NE(first->group(), nullptr);
    EXPECT_EQ(first->group()->buttons().size(), 2);
    EXPECT_EQ(Control<QComboBox>("s1")->currentText(), "green");
    EXPECT_EQ(Control<QListWidget>("s3")->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(Control<QPlainTextEdit>("t")->toPlainText(), "hi");
    EXPECT_TRUE(Control<QLineEdit>("h")->isReadOnly());
    EXPECT_EQ(Control<QPushButton>("go")->text(), "Go");
    EXPECT_FALSE(Control<QPushButton>("img")->icon().isNull());
    EXPECT_EQ(Control<QLineEdit>("f", "FILE")->text(), "");
    EXPECT_EQ(qobject_cast<QLineEdit*>(GetControlWidget(PageItem("_URL_")))->text(), "http://example.test/send");
    // The tag lines show the page's source read-only.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(GetControlWidget(*Form().GetItem(0)))->isReadOnly());
}

TEST_F(FormWndTest, AFilledFormIsSubmittedAndReset)
{
    auto* q = Control<QLineEdit>("q", "TEXT");
    q->clear();
    QTest::keyClicks(q, "x&y");
    QTest::keyClicks(Control<QLineEdit>("pw"), "pw1");
    QTest::mouseClick(Control<QCheckBox>("c1"), Qt::LeftButton);
    auto* two = qobject_cast<QRadioButton*>(GetControlWidget(*Form().GetItem(Item("r").m_index + 1)));
    ASSERT_NE(two, nullptr);
    QTest::mouseClick(two, Qt::LeftButton);
    Control<QComboBox>("s1")->setCurrentIndex(0);
    auto* list = Control<QListWidget>("s3");
    list->item(1)->setSelected(true);
    list->item(2)->setSelected(true);
    auto* area = Control<QPlainTextEdit>("t");
    area->moveCursor(QTextCursor::End);
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, "there");

    QTest::mouseClick(Control<QPushButton>("go"), Qt::LeftButton);
    ASSERT_FALSE(m_wnd.m_commands.empty());
    EXPECT_EQ(m_wnd.m_commands.back().m_name, "go");
    EXPECT_EQ(m_wnd.m_commands.back().m_code, kFormClicked);
    Compose(m_wnd.m_commands.back().m_name);
    const std::string expected = "?q=x%26y&pw=pw1&c1=yes&r=two&s1=red&s3=y&s3=z&t=hi%0D%0Athere&h=hid&go=Go";
    EXPECT_EQ(Form().GetSubmitString(), expected);
    auto* result = qobject_cast<QPlainTextEdit*>(GetControlWidget(PageItem("_RESULT_")));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->toPlainText().toStdString(), expected);

    // Reset: values and selections back to their defaults, check states
    // as the user left them.
    Form().ResetAll();
    ReadAll(Form(), false);
    EXPECT_EQ(q->text(), "a b");
    EXPECT_EQ(Control<QComboBox>("s1")->currentText(), "green");
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(area->toPlainText(), "hi");
    EXPECT_TRUE(Control<QCheckBox>("c1")->isChecked());
    EXPECT_TRUE(two->isChecked());
    Compose("");
    EXPECT_EQ(Form().GetSubmitString(), "?q=a+b&pw=&c1=yes&r=two&s1=green&t=hi&h=hid&go=Go");
}

TEST_F(FormWndTest, AClickOnAControlOfNoElementDoesNothing)
{
    m_wnd.OnCommand(99999, kFormClicked);
    EXPECT_TRUE(m_wnd.m_commands.empty());
    QTest::mouseClick(qobject_cast<QPushButton*>(GetControlWidget(PageItem("_UPDATE_"))), Qt::LeftButton);
    ASSERT_EQ(m_wnd.m_commands.size(), 1u);
    EXPECT_EQ(m_wnd.m_commands[0].m_typeName, "_UPDATE_");
}

TEST_F(FormWndTest, ScrollingMovesEveryControlAndKeepsThePosition)
{
    QScrollBar* bar = m_wnd.VerticalBar();
    ASSERT_GT(Form().GetNextTop(), m_wnd.height());
    // The page scrolls down to the button row, which has a bar of its own.
    EXPECT_EQ(bar->maximum(), PageItem("_SUBMIT_").m_rect.top - m_wnd.Page()->parentWidget()->height() + 1);
    QWidget* url = GetControlWidget(PageItem("_URL_"));
    QWidget* go = Control<QPushButton>("go");
    const int urlY = url->mapTo(&m_wnd, QPoint()).y();
    const int goY = go->mapTo(&m_wnd, QPoint()).y();
    // An arrow click moves by a row of the form, a page click by the
    // window's height less a row.
    const int line = CFormData::kLineHeight;
    EXPECT_EQ(bar->singleStep(), line);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), line);
    const int page = m_wnd.Page()->parentWidget()->height() - line;
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const int scrolled = line + page;
    ASSERT_LE(scrolled, bar->maximum());
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(Form().m_scrollY, scrolled);
    EXPECT_EQ(url->mapTo(&m_wnd, QPoint()).y(), urlY - scrolled);
    EXPECT_EQ(go->mapTo(&m_wnd, QPoint()).y(), goY - scrolled);
    m_wnd.UpdateScrollBars();
    EXPECT_EQ(bar->value(), scrolled);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(bar->value(), page);
    EXPECT_EQ(m_wnd.HorizontalBar()->singleStep(), line);
}

// The wheel scrolls the form by rows, over the form's background and over
// a control that has no use for it; a drop-down list under it keeps its
// value unless it has the focus.
TEST_F(FormWndTest, TheWheelScrollsTheForm)
{
    QScrollBar* bar = m_wnd.VerticalBar();
    auto* colour = Control<QComboBox>("s1");
    // Delivered as the window system's wheel is, which goes on to the
    // parents while a widget ignores it (sendEvent would stop at the first).
    const auto turn = [&](QWidget* target, int delta) {
        const QPointF at(target->width() / 2, target->height() / 2);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        m_application.notify(target, &wheel);
    };
    const int notch = QApplication::wheelScrollLines() * CFormData::kLineHeight;
    ASSERT_GT(bar->maximum(), 2 * notch);
    struct Case
    {
        const char* m_over;
        QWidget* m_target;
    };
    const Case cases[] = {
        {"the form", &m_wnd},
        {"the page", m_wnd.Page()},
        {"a line edit", Control<QLineEdit>("q", "TEXT")},
        {"a drop-down list without the focus", colour},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_over);
        bar->setValue(0);
        turn(c.m_target, -120);
        EXPECT_EQ(bar->value(), notch);
        EXPECT_EQ(Form().m_scrollY, notch);
        turn(c.m_target, 120);
        EXPECT_EQ(bar->value(), 0);
    }
    EXPECT_EQ(colour->currentText(), "green");
    // With the focus the list takes the wheel and changes its choice.
    colour->setFocus();
    bar->setValue(0);
    turn(colour, 120);
    EXPECT_EQ(colour->currentText(), "red");
}

// A long form filled with Tab: the focused field is in view after every
// step, down through the form and back up, with the tag line that names it.
TEST_F(FormWndTest, TheFocusedFieldIsAlwaysInView)
{
    ShowLongForm(40);
    QWidget* viewport = m_wnd.Page()->parentWidget();
    const auto inView = [&](const std::string& name) {
        QWidget* field = GetControlWidget(Item(name));
        EXPECT_TRUE(field->hasFocus()) << name;
        const QRect shown(field->mapTo(viewport, QPoint()), field->size());
        EXPECT_TRUE(viewport->rect().contains(shown)) << name << " at " << shown.y() << " of " << viewport->height();
        EXPECT_EQ(viewport->childAt(shown.center()), field) << name;
        return shown;
    };

    GetControlWidget(Item("field0"))->setFocus();
    inView("field0");
    for (int i = 1; i <= 25; ++i)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        inView("field" + std::to_string(i));
    }
    ASSERT_GT(m_wnd.VerticalBar()->value(), 0);
    // Typing goes into the field the user sees.
    QTest::keyClicks(QApplication::focusWidget(), "typed");
    EXPECT_EQ(Control<QLineEdit>("field25")->text(), "typed"); // Tab selected its value
    if (const char* shot = std::getenv("TW_FORM_TAB_SHOT"))
        m_wnd.grab().save(QString::fromUtf8(shot));

    for (int i = 24; i >= 0; --i)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        const QRect field = inView("field" + std::to_string(i));
        // Its tag line above it is in view as well.
        QWidget* tag = GetControlWidget(*Form().GetItem(Item("field" + std::to_string(i)).m_index - 1));
        EXPECT_GE(tag->mapTo(viewport, QPoint()).y(), 0) << i;
        EXPECT_LT(tag->mapTo(viewport, QPoint()).y(), field.y());
    }

    // A click on a field half out of sight brings the rest of it in.
    QWidget* field = GetControlWidget(Item("field3"));
    m_wnd.VerticalBar()->setValue(field->y() + field->height() / 2 - viewport->height());
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(5, 3));
    inView("field3");

    // Scrolled away by the user, the page stays there when the focus comes
    // back with the window.
    QScrollBar* bar = m_wnd.VerticalBar();
    bar->setValue(bar->maximum());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    m_wnd.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_wnd));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(bar->value(), bar->maximum());
}

// A user filling a long form sees how to send it: Update, Reset and
// "Submit to server" stay in a bar at the bottom of the window wherever
// the form is scrolled, and the bar's buttons work as before.
TEST_F(FormWndTest, SubmitToServerStaysInViewWhereverTheFormScrolls)
{
    ShowLongForm(60);
    ASSERT_GT(Form().GetNextTop(), 10 * m_wnd.height());

    QWidget* submit = GetControlWidget(PageItem("_SUBMIT_"));
    ASSERT_NE(submit, nullptr);
    QScrollBar* bar = m_wnd.VerticalBar();
    for (const int value : {0, bar->maximum() / 2, bar->maximum()})
    {
        bar->setValue(value);
        const QRect shown(submit->mapTo(&m_wnd, QPoint()), submit->size());
        EXPECT_TRUE(m_wnd.rect().contains(shown)) << "scrolled to " << value;
        EXPECT_TRUE(submit->isVisible());
        // Nothing of the scrolled page covers it.
        EXPECT_LE(m_wnd.HorizontalBar()->geometry().bottom(), m_wnd.ButtonBar()->geometry().top());
        EXPECT_EQ(m_wnd.childAt(shown.center()), submit) << "scrolled to " << value;
    }
    // At the end of the scroll the result box is in view above the bar.
    QWidget* result = GetControlWidget(PageItem("_RESULT_"));
    const QRect resultShown(result->mapTo(&m_wnd, QPoint()), result->size());
    EXPECT_LE(resultShown.bottom(), m_wnd.HorizontalBar()->geometry().top());
    if (const char* shot = std::getenv("TW_FORM_WINDOW_SHOT"))
        m_wnd.grab().save(QString::fromUtf8(shot));

    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_FALSE(m_wnd.m_commands.empty());
    EXPECT_EQ(m_wnd.m_commands.back().m_typeName, "_SUBMIT_");
}

TEST_F(FormWndTest, TabWalksTheTabStopsAndStopsAtEitherEnd)
{
    QWidget* first = GetFirstTabStopControl(Form());
    QWidget* last = GetLastTabStopControl(Form());
    ASSERT_EQ(first, GetControlWidget(Item("q", "TEXT")));
    ASSERT_EQ(last, GetControlWidget(PageItem("_SUBMIT_")));
    first->setFocus();
    ASSERT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(Control<QLineEdit>("pw")->hasFocus()); // the tag line between is no tab stop
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_TRUE(last->hasFocus());
    EXPECT_TRUE(m_wnd.MoveFocus(true));
    EXPECT_TRUE(GetControlWidget(PageItem("_RESET_"))->hasFocus());
}

TEST_F(FormWndTest, DestroyingTheControlsLeavesTheElements)
{
    const int count = Form().GetItemCount();
    QPointer<QWidget> q = GetControlWidget(Item("q", "TEXT"));
    m_wnd.DestroyControls();
    EXPECT_TRUE(q.isNull());
    EXPECT_EQ(Form().GetItemCount(), count);
    m_wnd.OnFormChanged();
    EXPECT_NE(GetControlWidget(Item("q", "TEXT")), nullptr);
}
}
