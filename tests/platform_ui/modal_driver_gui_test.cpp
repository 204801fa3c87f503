// The Qt modal driver's message boxes answer with the button the user
// pressed; a box that goes without one (its window closed, cancelled on the
// way out of the program) is never taken for a Yes or an OK.

#include "platform/ui/ModalDriver.h"

#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

namespace
{

// What happens to the box once it shows.
using BoxAction = std::function<void(QMessageBox&)>;

// Does an action to the next message box once it is up, from inside its
// loop. A box still up a while after the action is rejected (and the script
// says so), so a box that ignores the action cannot hold the test.
class CBoxScript
{
public:
    explicit CBoxScript(BoxAction action) : m_action(std::move(action))
    {
        TestApplication();
        QTimer::singleShot(0, &m_context, [this] { Poll(kMostPolls); });
    }
    bool Acted() const { return m_acted; }
    bool Stuck() const { return m_stuck; }

private:
    static constexpr int kMostPolls = 500;
    static constexpr int kPollMs = 10;
    static constexpr int kStuckMs = 5000;

    void Poll(int left)
    {
        QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible())
        {
            m_acted = true;
            m_action(*box);
            QTimer::singleShot(kStuckMs, &m_context, [this, box] {
                if (box && box->isVisible())
                {
                    m_stuck = true;
                    box->reject();
                }
            });
            return;
        }
        if (left > 0)
            QTimer::singleShot(kPollMs, &m_context, [this, left] { Poll(left - 1); });
    }

    BoxAction m_action;
    QObject m_context; // ends the timers still waiting with the script
    bool m_acted = false;
    bool m_stuck = false;
};

// Shows a box of type through the Qt driver and does action to it; the
// driver's answer.
int AnswerBox(UINT type, const BoxAction& action)
{
    CBoxScript script(action);
    const int answer = GetModalDriver().MessageBox(nullptr, "Go on?", "Test", type);
    EXPECT_TRUE(script.Acted()) << "the box never showed";
    EXPECT_FALSE(script.Stuck()) << "the box stayed up";
    return answer;
}

BoxAction Press(QMessageBox::StandardButton which)
{
    return [which](QMessageBox& box) { box.button(which)->click(); };
}

// The window closed by its title bar's button (or the window manager).
void CloseWindow(QMessageBox& box)
{
    box.close();
}

// As the program's stop-signal handler cancels an open dialog.
void Reject(QMessageBox& box)
{
    box.reject();
}

TEST(ModalDriver, AnswersWithThePressedButtonAndCancelWhenNoneWasPressed)
{
    struct Case
    {
        const char* m_name;
        UINT m_type;
        BoxAction m_action;
        int m_answer;
    } cases[] = {
        {"yes pressed", MB_YESNO, Press(QMessageBox::Yes), IDYES},
        {"no pressed", MB_YESNO, Press(QMessageBox::No), IDNO},
        {"yes/no closed", MB_YESNO, CloseWindow, IDCANCEL},
        {"yes/no rejected", MB_YESNO, Reject, IDCANCEL},
        {"yes/no/cancel no pressed", MB_YESNOCANCEL, Press(QMessageBox::No), IDNO},
        {"yes/no/cancel rejected", MB_YESNOCANCEL, Reject, IDCANCEL},
        {"ok pressed", MB_OKCANCEL, Press(QMessageBox::Ok), IDOK},
        {"ok/cancel rejected", MB_OKCANCEL, Reject, IDCANCEL},
        {"retry/cancel rejected", MB_RETRYCANCEL, Reject, IDCANCEL},
        {"ok rejected", MB_OK, Reject, IDCANCEL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        EXPECT_EQ(AnswerBox(c.m_type | MB_ICONQUESTION, c.m_action), c.m_answer);
    }
}

TEST(ModalDriver, AYesNoQuestionClosedUnansweredHasNoAnswer)
{
    struct Case
    {
        const char* m_name;
        BoxAction m_action;
        std::optional<bool> m_answer;
    } cases[] = {
        {"yes", Press(QMessageBox::Yes), true},
        {"no", Press(QMessageBox::No), false},
        {"closed", CloseWindow, std::nullopt},
        {"rejected", Reject, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        CBoxScript script(c.m_action);
        EXPECT_EQ(AskYesNo("Send it?"), c.m_answer);
        EXPECT_TRUE(script.Acted());
        EXPECT_FALSE(script.Stuck());
    }
}

} // namespace
