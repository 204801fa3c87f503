#include "platform/ui/SpinBuddy.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <climits>

namespace
{
constexpr char kBuddyProperty[] = "tw_spinBuddy";
// How far left of the widget the spin box's own number field is moved.
constexpr int kHiddenFieldWidth = 200;

void ShowEditNumber(QSpinBox* spin, const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return;
    const QSignalBlocker blocker(spin);
    spin->setValue(value);
}
} // namespace

CSpinButton::CSpinButton(QWidget* parent) : QSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    lineEdit()->hide();
}

void CSpinButton::initStyleOption(QStyleOptionSpinBox* option) const
{
    QSpinBox::initStyleOption(option);
    // The whole spin box, field and arrows, of which the widget is the
    // right end; styles measure from the rectangle's size.
    option->rect = QRect(0, 0, width() + kHiddenFieldWidth, height());
}

void CSpinButton::paintEvent(QPaintEvent*)
{
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    QPainter painter(this);
    painter.translate(-kHiddenFieldWidth, 0);
    style()->drawComplexControl(QStyle::CC_SpinBox, &option, &painter, this);
}

void CSpinButton::resizeEvent(QResizeEvent* event)
{
    QSpinBox::resizeEvent(event);
    // The field the base placed in the whole spin box goes left of the
    // widget with it.
    lineEdit()->setGeometry(lineEdit()->geometry().translated(-kHiddenFieldWidth, 0));
}

namespace
{
// The event at the place it has in the whole spin box.
QMouseEvent InWholeBox(const QMouseEvent& event)
{
    return QMouseEvent(event.type(), event.position() + QPointF(kHiddenFieldWidth, 0), event.scenePosition(),
                       event.globalPosition(), event.button(), event.buttons(), event.modifiers());
}
} // namespace

void CSpinButton::mousePressEvent(QMouseEvent* event)
{
    QMouseEvent moved = InWholeBox(*event);
    QSpinBox::mousePressEvent(&moved);
    event->setAccepted(moved.isAccepted());
}

void CSpinButton::mouseReleaseEvent(QMouseEvent* event)
{
    QMouseEvent moved = InWholeBox(*event);
    QSpinBox::mouseReleaseEvent(&moved);
    event->setAccepted(moved.isAccepted());
}

void CSpinButton::mouseMoveEvent(QMouseEvent* event)
{
    QMouseEvent moved = InWholeBox(*event);
    QSpinBox::mouseMoveEvent(&moved);
    event->setAccepted(moved.isAccepted());
}

QSize CSpinButton::sizeHint() const
{
    QStyleOptionSpinBox option;
    QSpinBox::initStyleOption(&option);
    const int height = QSpinBox::sizeHint().height();
    option.rect = QRect(0, 0, kHiddenFieldWidth, height);
    const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
    // One pixel more for the line the style draws left of the arrows.
    return {kHiddenFieldWidth - up.left() + 1, height};
}

QSize CSpinButton::minimumSizeHint() const
{
    return sizeHint();
}

void SetSpinBuddy(QSpinBox* spin, QLineEdit* edit)
{
    if (!spin || !edit || GetSpinBuddy(spin))
        return;
    spin->setProperty(kBuddyProperty, QVariant::fromValue(static_cast<QObject*>(edit)));
    // Until the dialog gives a range, any number the edit may hold.
    spin->setRange(0, INT_MAX);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    spin->setFixedWidth(qobject_cast<CSpinButton*>(spin) ? spin->sizeHint().width() : spin->sizeHint().height());
    spin->setFocusPolicy(Qt::NoFocus);
    QObject::connect(spin, &QSpinBox::valueChanged, edit, [edit](int value) {
        if (edit->text().toInt() == value && !edit->text().isEmpty())
            return;
        edit->setText(QString::number(value));
        emit edit->textEdited(edit->text());
    });
    QObject::connect(edit, &QLineEdit::textChanged, spin,
                     [spin](const QString& text) { ShowEditNumber(spin, text); });
    ShowEditNumber(spin, edit->text());
}

QLineEdit* GetSpinBuddy(const QSpinBox* spin)
{
    return spin ? qobject_cast<QLineEdit*>(spin->property(kBuddyProperty).value<QObject*>()) : nullptr;
}

void SetSpinRange(QSpinBox* spin, int minimum, int maximum)
{
    if (!spin)
        return;
    spin->setRange(minimum, maximum);
    if (QLineEdit* edit = GetSpinBuddy(spin))
        ShowEditNumber(spin, edit->text());
}
