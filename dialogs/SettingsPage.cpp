/*
 * Runs one page of the Settings dialog. Bindings pair a control with a property id and a kind;
 * DoDataExchange moves each bound value between its control and the working copy (source), and
 * ApplyBindings later copies the bound values from source to the live settings (target). A page is
 * built from its template first and then attached to its owner, which marks it created and loads
 * its controls; until then exchanges and the modified flag do nothing. Edits to bound controls
 * mark the page modified and report to an owner that is an ISettingsPageOwner, while Ctrl+Tab, OK
 * and Cancel are handed on to the owner dialog.
 */
#include "dialogs/SettingsPage.h"

#include "foundation/properties/PropertySet.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogBuilder.h"
#include "res/Resources.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

CSettingsPage::CSettingsPage(UINT templateId, IPropertySet* source, IPropertySet* target, std::string path,
                             std::string caption)
    : CDialog(templateId), m_path(std::move(path)), m_caption(std::move(caption)), m_source(source), m_target(target)
{
}

// Returns the stored binding, so the caller can set fields not passed here, such as m_min and
// m_max.
CSettingBinding& CSettingsPage::AddBinding(int controlId, int propertyId, int kind, int textLimit)
{
    CSettingBinding binding;
    binding.m_controlId = controlId;
    binding.m_propertyId = propertyId;
    binding.m_kind = kind;
    binding.m_textLimit = textLimit;
    m_bindings.push_back(binding);
    return m_bindings.back();
}

bool CSettingsPage::CreateFromTemplate(QWidget* parent)
{
    const DialogDesc* description = FindDialog(GetTemplateId());
    return description && CreateFromDescription(parent, *description);
}

bool CSettingsPage::CreateFromDescription(QWidget* parent, const DialogDesc& description)
{
    // A page that already has a layout has been built before, and building it again is refused.
    if (layout())
        return false;
    BuildDialogFromDescription(*this, description);
    for (const CSettingBinding& binding : m_bindings)
    {
        const int id = binding.m_controlId;
        // Every bound control's change marks the page modified; each lambda captures its own id by
        // value.
        OnChange(id, [this, id] { OnBoundControlChanged(id); });
    }
    if (!CreateAsChild(parent))
        return false;
    // Only the widgets present at this point get the key filter.
    WatchControls();
    return true;
}

bool CSettingsPage::CreatePage(QWidget* parent, CDialog* owner, UINT notifyMessage)
{
    if (!CreateFromTemplate(parent))
        return false;
    // Keeps the notify parameter the page already holds.
    AttachToOwner(owner, notifyMessage, m_notifyParam);
    return true;
}

void CSettingsPage::AttachToOwner(CDialog* owner, UINT notifyMessage, std::uintptr_t notifyParam)
{
    m_notifyParam = notifyParam;
    m_modified = false;
    // Must be set before UpdateData(false): DoDataExchange does nothing on a page that is not
    // created, so the controls would stay empty.
    m_created = true;
    m_owner = owner;
    m_notifyMessage = notifyMessage;
    UpdateData(false);
}

bool CSettingsPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    ActivateToolTips(m_toolTipsActive);
    return true;
}

void CSettingsPage::DoDataExchange(CDataExchange& dx)
{
    // Without both property sets, or before AttachToOwner, nothing is exchanged and the exchange
    // cannot fail.
    if (!m_source || !m_target || !m_created)
        return;
    IPropertySet& source = *m_source;
    for (const CSettingBinding& binding : m_bindings)
    {
        // After the first failure the remaining bindings are left alone.
        if (dx.Failed())
            return;
        const int id = binding.m_propertyId;
        // Starts from the working copy, 0 when missing; loading writes it to the control, saving
        // overwrites it with the control's value.
        int value = GetIntOr(source, id, 0);
        switch (binding.m_kind)
        {
        case CSettingBinding::kCheck:
            DDX_Check(dx, binding.m_controlId, value);
            break;
        case CSettingBinding::kCombo:
            DDX_CBIndex(dx, binding.m_controlId, value);
            break;
        case CSettingBinding::kText:
            DDX_PropertyText(dx, binding.m_controlId, source, id, binding.m_textLimit);
            // Text reads and writes the working copy itself, so it skips the SetInt below.
            continue;
        case CSettingBinding::kInt:
            DDX_Text(dx, binding.m_controlId, value);
            // A range is checked only when m_min is below m_max; equal bounds, such as 0 and 0,
            // mean no check.
            if (binding.m_min < binding.m_max)
                DDV_MinMaxInt(dx, value, binding.m_min, binding.m_max);
            break;
        case CSettingBinding::kRadio:
            DDX_Radio(dx, binding.m_controlId, value);
            break;
        default:
            // Unknown kinds are skipped and store nothing.
            continue;
        }
        // Each value is stored as soon as its control has been read, so a
        // later failure keeps what the earlier bindings stored.
        if (dx.m_bSaveAndValidate && !dx.Failed())
            source.SetInt(id, value);
    }
}

bool CSettingsPage::UpdateData(bool save)
{
    // Cleared on every call, so a control from an earlier failure is never focused again.
    m_failedControl = nullptr;
    if (!save)
        return CDialog::UpdateData(false);
    CDataExchange dx(this, true);
    DoDataExchange(dx);
    // The dialog focuses this control after a failed accept, through GetFailedControl.
    if (dx.Failed())
        m_failedControl = dx.LastControl();
    return !dx.Failed();
}

bool CSettingsPage::ApplyBindings()
{
    // Without both sets there is nothing to copy, which counts as success.
    if (!m_source || !m_target)
        return true;
    // Every binding is copied, changed or not; a missing number goes across as 0, and nothing here
    // can fail.
    for (const CSettingBinding& binding : m_bindings)
    {
        const int id = binding.m_propertyId;
        if (binding.m_kind == CSettingBinding::kText)
        {
            std::string text;
            m_source->GetString(id, text);
            m_target->SetString(id, text.c_str());
        }
        else
        {
            m_target->SetInt(id, GetIntOr(*m_source, id, 0));
        }
    }
    return true;
}

bool CSettingsPage::Reload()
{
    UpdateData(false);
    return true;
}

void CSettingsPage::SetModified(bool modified)
{
    // Before AttachToOwner the flag is left untouched and nothing is reported.
    if (!m_created)
        return;
    m_modified = modified;
    // Only setting the flag is reported; clearing it is silent, so the owner must count again
    // itself, as the Settings dialog does after applying.
    if (!modified || m_notifyMessage == 0 || !m_owner)
        return;
    // An owner that is not an ISettingsPageOwner gets no notice.
    if (auto* owner = dynamic_cast<ISettingsPageOwner*>(m_owner))
        owner->OnPageNotify(m_notifyMessage, m_notifyParam, m_path);
}

void CSettingsPage::OnBoundControlChanged(int)
{
    OnSettingChanged();
}

void CSettingsPage::OnSettingChanged()
{
    SetModified(true);
}

void CSettingsPage::AddToolTip(int controlId, const std::string& text)
{
    // Remembered even while tips are off or the control does not exist yet, so ActivateToolTips
    // can show it later.
    m_toolTips[controlId] = text;
    if (QWidget* control = GetDlgItem(controlId); control && m_toolTipsActive)
        control->setToolTip(QString::fromStdString(text));
}

void CSettingsPage::ActivateToolTips(bool on)
{
    m_toolTipsActive = on;
    for (const auto& [id, text] : m_toolTips)
    {
        if (QWidget* control = GetDlgItem(id))
            control->setToolTip(on ? QString::fromStdString(text) : QString());
    }
}

bool CSettingsPage::OnCmdMsg(UINT id, CommandRequest request, CCmdUI* ui)
{
    // The owner gets each command first; the page handles only what the owner leaves.
    if (m_owner && m_owner->OnCmdMsg(id, request, ui))
        return true;
    return CDialog::OnCmdMsg(id, request, ui);
}

void CSettingsPage::OnOK()
{
    // Enter in a page presses the host's default button.
    if (m_owner)
        static_cast<QDialog*>(m_owner)->accept();
}

void CSettingsPage::OnCancel()
{
    // Cancel in a page closes the host dialog the same way.
    if (m_owner)
        static_cast<QDialog*>(m_owner)->reject();
}

void CSettingsPage::WatchControls()
{
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool CSettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_owner)
    {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Tab is consumed here and posted again as a fresh key press to the owner, so the
        // focused control never sees it; Qt takes ownership of the posted event.
        if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier))
        {
            QCoreApplication::postEvent(m_owner, new QKeyEvent(QEvent::KeyPress, key->key(), key->modifiers()));
            return true;
        }
    }
    return CDialog::eventFilter(watched, event);
}

void DDX_PropertyText(CDataExchange& dx, int controlId, IPropertySet& set, int propertyId, int limit)
{
    if (dx.Failed())
        return;
    std::string text;
    // Loading takes the string from the set; saving starts from an empty string that the control
    // fills.
    if (!dx.m_bSaveAndValidate)
    {
        set.GetString(propertyId, text);
        DDX_Text(dx, controlId, text);
        return;
    }
    DDX_Text(dx, controlId, text);
    // A limit of 0 or less means no length check.
    if (limit > 0)
        DDV_MaxChars(dx, text, limit);
    // The set is written only when the text has passed.
    if (!dx.Failed())
        set.SetString(propertyId, text.c_str());
}

void AttachSpin(CDialog& dialog, int spinId, int editId, int minimum, int maximum)
{
    auto* spin = qobject_cast<QSpinBox*>(dialog.GetDlgItem(spinId));
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(editId));
    if (!spin || !edit)
        return;
    spin->setRange(minimum, maximum);
    // Only the arrows show; the number lives in the edit beside it.
    spin->setFixedWidth(spin->sizeHint().height());
    spin->setFocusPolicy(Qt::NoFocus);
    QObject::connect(spin, &QSpinBox::valueChanged, edit, [edit](int value) {
        // Stops the round trip: when the edit already holds this value, nothing is written or
        // reported.
        if (edit->text().toInt() == value)
            return;
        edit->setText(QString::number(value));
        // A step counts as typing: the page hears of it.
        emit edit->textEdited(edit->text());
    });
    const auto follow = [spin](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        // Text that is not a number leaves the spin where it was.
        if (ok)
        {
            // Blocked so the spin's clamping does not write back: with a range of 0 to 100, typing
            // 500 leaves 500 in the edit for validation while the spin shows 100.
            const QSignalBlocker blocker(spin);
            spin->setValue(value);
        }
    };
    QObject::connect(edit, &QLineEdit::textChanged, spin, follow);
    // The edit may hold its number already (a page loads before it attaches).
    follow(edit->text());
}
