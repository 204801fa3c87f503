#include "platform/ui/EnterThroughCompletion.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace
{
// Watches the list: filters installed later see events first, so this one
// answers Enter before the completer's own filter would swallow it.
class CEnterFilter : public QObject
{
public:
    explicit CEnterFilter(QCompleter& completer) : QObject(&completer), m_completer(completer) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            return PassClick(watched, static_cast<QMouseEvent*>(event));
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        QAbstractItemView* list = m_completer.popup();
        QWidget* box = m_completer.widget();
        if (watched != list || !list->isVisible() || !box ||
            (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
            return false;
        QWidget* target = TypingTarget(*box);
        const QModelIndex chosen = list->currentIndex();
        if (chosen.isValid() && m_completer.setCurrentRow(chosen.row()))
        {
            if (auto* edit = qobject_cast<QLineEdit*>(target))
                edit->setText(m_completer.currentCompletion());
        }
        list->hide();
        // As if the list had never been open: the box and then its windows
        // see the key, up to the default button.
        QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                        static_cast<ushort>(key->count()));
        QCoreApplication::sendEvent(target, &again);
        return true;
    }

private:
    // A press outside the open list, on a button of the box's window (Next,
    // Open): the list closes and the button is clicked, on every platform
    // alike; some would replay the press to the button once the list is
    // gone, others only close the list, and the user's click would be lost.
    bool PassClick(QObject* watched, const QMouseEvent* press)
    {
        QAbstractItemView* list = m_completer.popup();
        QWidget* box = m_completer.widget();
        const QPoint at = press->globalPosition().toPoint();
        if (watched != list || !list->isVisible() || !box || press->button() != Qt::LeftButton ||
            list->frameGeometry().contains(at))
            return false;
        auto* button = qobject_cast<QAbstractButton*>(QApplication::widgetAt(at));
        if (!button || !button->isEnabled() || button->window() != box->window())
            return false;
        list->setAttribute(Qt::WA_NoMouseReplay);
        list->hide();
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        return true;
    }

    // The line edit typed in: a combo box's own, or the box itself.
    static QWidget* TypingTarget(QWidget& box)
    {
        if (auto* combo = qobject_cast<QComboBox*>(&box); combo && combo->lineEdit())
            return combo->lineEdit();
        return &box;
    }

    QCompleter& m_completer;
};
} // namespace

void PassEnterThroughCompletion(QCompleter& completer)
{
    // The completer installs its own filter when it makes its list; ours
    // goes on after it.
    completer.popup()->installEventFilter(new CEnterFilter(completer));
}
