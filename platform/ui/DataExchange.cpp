/*
 * Implements the exchange routines declared with CDataExchange. Each DDX_ or DDV_ call returns at
 * once when the pass has already failed. Otherwise it records its control through PrepareCtrl, so
 * a following DDV_ check and Fail know which control and label to name. Loading writes the value
 * into the widget, and saving reads it back. A text that is no integer, or a check that fails,
 * goes through FailNamingField, which shows the message, focuses the control and marks the pass
 * failed. Widgets are told apart by qobject_cast, so a control of an unexpected kind is left
 * alone.
 */
#include "platform/ui/DataExchange.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/ModalDriver.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

#include <charconv>

namespace
{
// The line edit behind an edit box or an editable combo box.
QLineEdit* LineEditOf(QWidget* control)
{
    // A non-editable combo box has no line edit, so it gives null here and is read through its
    // current text instead.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->lineEdit();
    return nullptr;
}

bool ParseInt(const std::string& text, int& value)
{
    // Only spaces and tabs are trimmed, and an empty or all-blank text fails. " +42 " gives 42,
    // while "4x" fails because from_chars stops before the end. A number beyond int range fails as
    // out of range, and value is left untouched on every failure.
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos)
        return false;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    if (*first == '+')
        ++first;
    int parsed = 0;
    const auto result = std::from_chars(first, last, parsed);
    if (result.ec != std::errc() || result.ptr != last)
        return false;
    value = parsed;
    return true;
}
} // namespace

CDataExchange::CDataExchange(CDialog* dialog, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

QWidget* CDataExchange::PrepareCtrl(int id)
{
    // The control is remembered even when null, so a later failure on an unknown id shows its
    // message without moving the focus.
    m_lastControl = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    return m_lastControl;
}

std::string CDataExchange::FieldLabel() const
{
    if (!m_lastControl || !m_pDlgWnd)
        return {};
    // The first label whose buddy is the control wins. For "&Port:" the mnemonic is dropped and
    // the trailing colons chopped, giving "Port".
    for (const QLabel* label : m_pDlgWnd->findChildren<QLabel*>())
    {
        if (label->buddy() != m_lastControl)
            continue;
        QString text = WithoutMnemonics(label->text()).trimmed();
        while (text.endsWith(':'))
            text.chop(1);
        return text.trimmed().toStdString();
    }
    return {};
}

void CDataExchange::FailNamingField(const std::string& message)
{
    const std::string label = FieldLabel();
    Fail(label.empty() ? message : label + ": " + message);
}

void CDataExchange::Fail(const std::string& message)
{
    // The pass is marked failed before the modal message box, so every later exchange in the pass
    // returns at once.
    m_failed = true;
    AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    if (!m_lastControl)
        return;
    m_lastControl->setFocus(Qt::OtherFocusReason);
    if (QLineEdit* edit = LineEditOf(m_lastControl))
        edit->selectAll();
}

void DDX_Text(CDataExchange& dx, int id, std::string& value)
{
    if (dx.Failed())
        return;
    QWidget* control = dx.PrepareCtrl(id);
    if (dx.m_bSaveAndValidate)
    {
        // The line edit is tried first, so an editable combo box gives its typed text. A control
        // of none of these kinds leaves value as it was.
        if (QLineEdit* edit = LineEditOf(control))
            value = edit->text().toStdString();
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            value = combo->currentText().toStdString();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
            value = plain->toPlainText().toStdString();
        else if (auto* label = qobject_cast<QLabel*>(control))
            value = label->text().toStdString();
        return;
    }
    const QString text = QString::fromStdString(value);
    if (QLineEdit* edit = LineEditOf(control))
    {
        edit->setText(text);
        // A combo box's text, a choice such as a user agent, reads from its
        // start, as its list does; a plain field keeps the cursor at the
        // end, where a path shows its last folder.
        if (qobject_cast<QComboBox*>(control) && !edit->hasFocus())
            edit->setCursorPosition(0);
    }
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
}

void DDX_Text(CDataExchange& dx, int id, int& value)
{
    if (dx.Failed())
        return;
    if (!dx.m_bSaveAndValidate)
    {
        // Both directions go through the string overload: loading writes the decimal text, and
        // saving reads the text back and parses it.
        std::string text = std::to_string(value);
        DDX_Text(dx, id, text);
        return;
    }
    std::string text;
    DDX_Text(dx, id, text);
    // On a parse failure value keeps what it had, and a following DDV_MinMaxInt does nothing
    // because the pass has failed.
    if (!ParseInt(text, value))
        dx.FailNamingField("Please enter an integer.");
}

void DDV_MinMaxInt(CDataExchange& dx, int value, int minimum, int maximum)
{
    if (dx.Failed() || !dx.m_bSaveAndValidate)
        return;
    // Bounds are inclusive: with 1 and 10, both 1 and 10 pass and 0 fails. The message names the
    // field of the last prepared control, so the check must follow the DDX of the same field.
    if (value < minimum || value > maximum)
        dx.FailNamingField(QString("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum).toStdString());
}

void DDV_MaxChars(CDataExchange& dx, const std::string& value, int count)
{
    if (dx.Failed())
        return;
    if (!dx.m_bSaveAndValidate)
    {
        // On load the limit goes onto the line edit of the control the preceding DDX prepared; a
        // control without one gets no limit.
        if (QLineEdit* edit = LineEditOf(dx.LastControl()))
            edit->setMaxLength(count);
        return;
    }
    // Characters, not bytes: the text is UTF-8.
    if (QString::fromStdString(value).size() > count)
        dx.FailNamingField(QString("Please enter no more than %1 characters.").arg(count).toStdString());
}

void DDX_Check(CDataExchange& dx, int id, int& value)
{
    if (dx.Failed())
        return;
    auto* box = qobject_cast<QCheckBox*>(dx.PrepareCtrl(id));
    auto* button = qobject_cast<QAbstractButton*>(dx.LastControl());
    if (dx.m_bSaveAndValidate)
    {
        // Only a tristate box reports partially checked. A plain check box gives 1 or 0, and
        // another button kind gives its checked state.
        if (box)
            value = box->checkState() == Qt::PartiallyChecked ? 2 : box->isChecked() ? 1 : 0;
        else if (button)
            value = button->isChecked() ? 1 : 0;
        return;
    }
    // Value 2 makes the box tristate, and it stays so; any other nonzero value checks the button
    // and 0 unchecks it.
    if (box && value == 2)
    {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    }
    else if (button)
    {
        button->setChecked(value != 0);
    }
}

void DDX_Radio(CDataExchange& dx, int id, int& value)
{
    if (dx.Failed())
        return;
    dx.PrepareCtrl(id);
    // Groups are looked up by the id of their first button, so id must be that button's. Any other
    // id leaves value unchanged.
    QButtonGroup* group = dx.m_pDlgWnd ? dx.m_pDlgWnd->GetRadioGroup(id) : nullptr;
    if (!group)
        return;
    const QList<QAbstractButton*> buttons = group->buttons();
    if (dx.m_bSaveAndValidate)
    {
        // indexOf of a null checked button is -1, which is how no checked button becomes -1.
        value = static_cast<int>(buttons.indexOf(group->checkedButton()));
        return;
    }
    // An exclusive group cannot have none checked; -1 unchecks them all.
    group->setExclusive(false);
    // Value 1 in a group of three checks only the second button; -1 or an index past the end
    // leaves all unchecked.
    for (qsizetype index = 0; index < buttons.size(); ++index)
        buttons[index]->setChecked(index == value);
    group->setExclusive(true);
}

void DDX_CBIndex(CDataExchange& dx, int id, int& index)
{
    if (dx.Failed())
        return;
    auto* combo = qobject_cast<QComboBox*>(dx.PrepareCtrl(id));
    if (!combo)
        return;
    // Loading -1 clears the selection.
    if (dx.m_bSaveAndValidate)
        index = combo->currentIndex();
    else
        combo->setCurrentIndex(index);
}
