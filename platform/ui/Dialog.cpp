/*
 * Implements the dialog base. Controls carry their ids as a widget property and are kept in
 * registration order, and lookups, radio groups and signal connections all follow from that order.
 * A loading counter is raised around OnInitDialog and every load pass, so the change handlers
 * wired in Connect stay silent while code fills the controls. OnOK saves through UpdateData and
 * ends the dialog only when the pass succeeded. Key handling adds F1 help and routes Enter for
 * dialogs placed as child pages.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/DataExchange.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTextEdit>

#include <algorithm>

namespace
{
// The property on every registered widget that holds its control id; a widget without it reads as
// id 0.
const char* const kIdProperty = "twControlId";
} // namespace

CDialog::CDialog(UINT templateId, QWidget* parent) : QDialog(parent), m_nIDTemplate(templateId)
{
}

void CDialog::InitOnce()
{
    if (m_initialised)
        return;
    // Set before OnInitDialog runs, so a call made from inside it does not initialise again.
    m_initialised = true;
    // Nested loads stay quiet to the end.
    const QScopedValueRollback<int> loading(m_loading, m_loading + 1);
    OnInitDialog();
}

int CDialog::DoModal()
{
    InitOnce();
    // Only the first run initialises; a dialog run again keeps the values its controls last had.
    return GetModalDriver().RunDialog(*this);
}

bool CDialog::CreateAsChild(QWidget* parent)
{
    // A dialog that has already run modally, or already is a page, counts as initialised and is
    // refused.
    if (m_initialised)
        return false;
    // Qt::Widget drops the window flag, so isWindow turns false and keyPressEvent treats the
    // dialog as a page.
    setParent(parent, Qt::Widget);
    InitOnce();
    show();
    return true;
}

void CDialog::EndDialog(int code)
{
    done(code);
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange&)
{
}

bool CDialog::UpdateData(bool save)
{
    CDataExchange dx(this, save);
    if (save)
    {
        // Saving leaves the loading count alone.
        DoDataExchange(dx);
    }
    else
    {
        const QScopedValueRollback<int> loading(m_loading, m_loading + 1);
        DoDataExchange(dx);
    }
    return !dx.Failed();
}

void CDialog::OnOK()
{
    // On a failed pass the dialog stays open, with the focus already on the offending control.
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnHelp()
{
    GetModalDriver().ShowHelp(m_nIDTemplate);
}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier)
    {
        OnHelp();
        return;
    }
    // Return counts only without modifiers; the keypad Enter may carry the keypad modifier and
    // nothing else.
    const bool enter = (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) ||
                       (event->key() == Qt::Key_Enter && (event->modifiers() & ~Qt::KeypadModifier) == 0);
    if (enter && !isWindow())
    {
        // A page inside another dialog (or a bar inside a window): Enter is
        // its own default button's, else it goes on to the dialog around
        // it, whose default button answers.
        for (QPushButton* button : findChildren<QPushButton*>())
        {
            if (button->isDefault() && button->isVisible())
            {
                // A visible but disabled default button still takes the key, so Enter then does
                // nothing rather than reach the outer dialog.
                if (button->isEnabled())
                    button->click();
                return;
            }
        }
        // An ignored key event goes on to the parent widget, the dialog around the page.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

QWidget* CDialog::GetDlgItem(int id) const
{
    // A linear search in registration order, so with duplicate ids the first registered control
    // wins.
    for (QWidget* control : m_controls)
    {
        if (GetDlgCtrlID(control) == id)
            return control;
    }
    return nullptr;
}

int CDialog::GetDlgCtrlID(const QWidget* control)
{
    return control ? control->property(kIdProperty).toInt() : 0;
}

void CDialog::SetDlgItem(int id, QWidget* control, bool groupStart)
{
    if (!control)
        return;
    control->setProperty(kIdProperty, id);
    if (auto* radio = qobject_cast<QRadioButton*>(control))
    {
        // A radio starts a new group when groupStart is set, when the control registered before it
        // is no radio, or when there is no group yet. Radios 101 and 102, a check box 103 and
        // radio 104 give groups beginning at 101 and 104.
        const bool afterRadio = !m_controls.empty() && qobject_cast<QRadioButton*>(m_controls.back());
        if (groupStart || !afterRadio || !m_currentGroup)
        {
            m_currentGroup = new QButtonGroup(this);
            m_radioGroups[id] = m_currentGroup;
        }
        m_currentGroup->addButton(radio);
    }
    m_controls.push_back(control);
    // Connected once per call, after registration, so registering the same widget twice connects
    // it twice.
    Connect(id, control);
}

bool CDialog::ReplaceDlgItem(int id, QWidget* control)
{
    QWidget* old = GetDlgItem(id);
    if (!old || !control || !layout())
        return false;
    // replaceWidget also searches nested layouts and hands back the item that held the old widget.
    // That item belongs to the caller and is deleted here; the old widget itself is deleted
    // separately below.
    QLayoutItem* item = layout()->replaceWidget(old, control);
    if (!item)
        return false;
    delete item;
    // A label's mnemonic keeps leading to the control in that place.
    for (QLabel* label : findChildren<QLabel*>())
    {
        if (label->buddy() == old)
            label->setBuddy(control);
    }
    m_controls.erase(std::find(m_controls.begin(), m_controls.end(), old));
    delete old;
    // The replacement is registered afresh: it is connected and, if it is a radio button, grouped
    // by the usual rule.
    SetDlgItem(id, control);
    return true;
}

QButtonGroup* CDialog::GetRadioGroup(int firstId) const
{
    auto found = m_radioGroups.find(firstId);
    return found == m_radioGroups.end() ? nullptr : found->second;
}

void CDialog::OnChange(int id, std::function<void()> handler)
{
    // A multimap keeps every handler of an id; handlers with the same id run in the order they
    // were added.
    m_changeHandlers.emplace(id, std::move(handler));
}

void CDialog::FireChange(int id)
{
    // The count is nonzero during OnInitDialog and any load pass, nested ones included.
    if (m_loading)
        return;
    auto [first, last] = m_changeHandlers.equal_range(id);
    for (auto it = first; it != last; ++it)
        it->second();
}

void CDialog::Connect(int id, QWidget* control)
{
    // Only signals that user actions raise, and the loading guard for those
    // that code raises too.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
    {
        // textEdited, unlike textChanged, fires only for user typing.
        connect(edit, &QLineEdit::textEdited, this, [this, id] { FireChange(id); });
    }
    else if (auto* combo = qobject_cast<QComboBox*>(control))
    {
        // activated fires only for a choice the user makes, not for setCurrentIndex.
        connect(combo, &QComboBox::activated, this, [this, id] { FireChange(id); });
        if (QLineEdit* comboEdit = combo->lineEdit())
            connect(comboEdit, &QLineEdit::textEdited, this, [this, id] { FireChange(id); });
    }
    else if (auto* push = qobject_cast<QPushButton*>(control))
    {
        // Push buttons are tested before QAbstractButton, so they act as commands, while check
        // boxes and radio buttons fall through to the change handlers.
        connect(push, &QPushButton::clicked, this, [this, id] {
            if (id == IDOK)
                OnOK();
            else if (id == IDCANCEL)
                OnCancel();
            else if (id == IDHELP)
                OnHelp();
            else
                ExecuteCommand(static_cast<UINT>(id));
        });
    }
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
    {
        connect(button, &QAbstractButton::clicked, this, [this, id] { FireChange(id); });
    }
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
    {
        // valueChanged also fires when code sets the value; the loading guard in FireChange keeps
        // that quiet during loads.
        connect(spin, &QSpinBox::valueChanged, this, [this, id] { FireChange(id); });
    }
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
    {
        connect(plain, &QPlainTextEdit::textChanged, this, [this, id] { FireChange(id); });
    }
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
    {
        connect(rich, &QTextEdit::textChanged, this, [this, id] { FireChange(id); });
    }
}
