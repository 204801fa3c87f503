#include "platform/ui/SpinBuddy.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <climits>

namespace
{
constexpr char kBuddyProperty[] = "tw_spinBuddy";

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

void SetSpinBuddy(QSpinBox* spin, QLineEdit* edit)
{
    if (!spin || !edit || GetSpinBuddy(spin))
        return;
    spin->setProperty(kBuddyProperty, QVariant::fromValue(static_cast<QObject*>(edit)));
    // Until the dialog gives a range, any number the edit may hold.
    spin->setRange(0, INT_MAX);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    spin->setFixedWidth(spin->sizeHint().height());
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
