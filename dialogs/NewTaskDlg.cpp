/*
 * Collects a new task: an address chosen from or typed over the address history, one of five
 * actions and, for downloads, a folder. All of these are held in the property set m_task, which
 * DoDataExchange fills from the controls and back. Each change of action resets TASK_RECURSION for
 * that action, keeping the depth of action 0 so that a return to it restores that depth. On
 * closing, the action becomes the stored default, and the task's depth is kept in
 * g_rememberedDepth for the next dialog of the run until ForgetRememberedDepth clears it.
 */
#include "dialogs/NewTaskDlg.h"

#include "dialogs/BrowseField.h"
#include "dialogs/DownloadFolderField.h"
#include "dialogs/LinkPropertiesDlg.h"
#include "dialogs/SettingsPage.h"
#include "dialogs/StartUrl.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/UrlHistory.h"
#include "platform/core/Text.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/ModalDriver.h"
#include "res/Resources.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace
{
// Caps both what can be typed into the address field and the exchanged task address.
constexpr int kUriLimit = 1024;
constexpr int kActionCount = 5; // check, browse, offline, download, edit
constexpr UINT kActionIcons[kActionCount] = {IDI_ACTION0, IDI_ACTION1, IDI_ACTION2, IDI_ACTION3, IDI_ACTION4};

// The depth the last dialog's task held when it closed; 0 until the first
// dialog of the run.
int g_rememberedDepth = 0;

} // namespace

void CNewTaskDlg::ForgetRememberedDepth()
{
    g_rememberedDepth = 0;
}

CNewTaskDlg::CNewTaskDlg(CTaskDialogContext context, QWidget* parent)
    : CDialog(IDD_NEW_TASK, parent), m_task({}, context.m_settings), m_context(std::move(context))
{
    if (const DialogDesc* description = FindDialog(IDD_NEW_TASK))
        BuildDialogFromDescription(*this, *description);
    int action = m_context.m_settings ? GetIntOr(*m_context.m_settings, SETTING_LINKS_DEFAULT_TASK, 0) : 0;
    // The setting also holds the Select New Action dialog's "new page" (5),
    // which has no button here.
    if (action < 0 || action >= kActionCount)
        action = 0;
    m_task.SetInt(TASK_ACTION, action);
    // A depth of zero or less means no dialog has closed yet in this run, so
    // SETTING_MISC_MAX_RECURSION seeds it, or 1 without settings.
    if (g_rememberedDepth <= 0)
        g_rememberedDepth = m_context.m_settings ? GetIntOr(*m_context.m_settings, SETTING_MISC_MAX_RECURSION, 1) : 1;
    m_task.SetInt(TASK_RECURSION, g_rememberedDepth);
    // m_rememberedDepth keeps the depth of action 0 while another action overrides TASK_RECURSION.
    m_rememberedDepth = g_rememberedDepth;

    OnChange(IDC_NEWTASK_URI, [this] { OnUrlChanged(); });
    // Edit goes the same way: it changes no depth, but leaving "Check links
    // recursively" for it must keep that action's depth too.
    for (int id : {IDC_NEWTASK_CHECK, IDC_NEWTASK_BROWSE, IDC_NEWTASK_OFFLINE, IDC_NEWTASK_DOWNLOAD, IDC_NEWTASK_EDIT})
        OnChange(id, [this] { OnActionChanged(); });
    OnCommand(IDC_NEWTASK_BROWSE_FILE, [this] { OnBrowseFile(); });
    OnCommand(IDC_NEWTASK_BROWSE_FOLDER, [this] { OnBrowseFolder(); });
    OnCommand(IDC_NEWTASK_PROPERTIES, [this] { OnProperties(); });
}

CNewTaskDlg::~CNewTaskDlg() = default;

bool CNewTaskDlg::OnInitDialog()
{
    const std::pair<int, QStyle::StandardPixmap> buttonIcons[] = {
        {IDC_NEWTASK_BROWSE_FILE, QStyle::SP_FileDialogStart},
        {IDC_NEWTASK_BROWSE_FOLDER, QStyle::SP_DirOpenIcon},
        {IDOK, QStyle::SP_DialogOkButton},
        {IDCANCEL, QStyle::SP_DialogCancelButton},
    };
    for (const auto& [id, icon] : buttonIcons)
    {
        if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(id)))
            button->setIcon(style()->standardIcon(icon));
    }
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_NEWTASK_URI)))
    {
        // NoInsert keeps typed addresses out of the history entries.
        combo->setInsertPolicy(QComboBox::NoInsert);
        if (QLineEdit* edit = combo->lineEdit())
            edit->setMaxLength(kUriLimit);
        combo->clear();
        for (const std::string& url : GetHistoryList())
            combo->addItem(QString::fromStdString(url));
    }
    // The controls first get the task's values. After the newest history entry is picked,
    // UpdateData(true) takes it into TASK_URI; with an empty history, the field keeps the task's
    // own address.
    UpdateData(false);
    // The most recent address is offered first, and is the task's until
    // the user changes it.
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_NEWTASK_URI)); combo && combo->count() > 0)
        combo->setCurrentIndex(0);
    UpdateData(true);
    UpdateState();
    if (QWidget* browse = GetDlgItem(IDC_NEWTASK_BROWSE_FILE))
        browse->setToolTip(QStringLiteral("Browse"));
    if (QWidget* uri = GetDlgItem(IDC_NEWTASK_URI))
        uri->setToolTip(QStringLiteral("Enter full local file name, directory or remote URL"));
    return true;
}

void CNewTaskDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_PropertyText(dx, IDC_NEWTASK_URI, m_task, TASK_URI, kUriLimit);
    int action = GetIntOr(m_task, TASK_ACTION);
    DDX_Radio(dx, IDC_NEWTASK_CHECK, action);
    // The radio index reaches the task only when saving and only if no earlier exchange failed, so
    // a bad address leaves the action as it was.
    if (dx.m_bSaveAndValidate && !dx.Failed())
        m_task.SetInt(TASK_ACTION, action);
    DDX_PropertyText(dx, IDC_NEWTASK_FOLDER, m_task, TASK_DOWNLOAD_FOLDER, -1);
}

void CNewTaskDlg::UpdateState()
{
    const int action = GetIntOr(m_task, TASK_ACTION);
    const std::string uri = m_task.GetUrl();
    // The icon changes only for an action within the five icons; any other value keeps the last
    // icon.
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_NEWTASK_ICON)); icon && action >= 0 && action < kActionCount)
        icon->setPixmap(LoadActionIcon(kActionIcons[action]).pixmap(32, 32));
    setWindowTitle(QString::fromStdString(NewTaskTitle(uri)));
    const auto enable = [this](int id, bool on) {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(on);
    };
    // OK follows NewTaskCanAccept on the address and action. Properties is off for Edit, and the
    // folder and its button are on only for Download.
    enable(IDOK, NewTaskCanAccept(uri, action));
    enable(IDC_NEWTASK_PROPERTIES, action != kActionEdit);
    enable(IDC_NEWTASK_FOLDER, action == kActionDownload);
    enable(IDC_NEWTASK_BROWSE_FOLDER, action == kActionDownload);
}

void CNewTaskDlg::OnUrlChanged()
{
    UpdateData(true);
    UpdateState();
}

void CNewTaskDlg::OnActionChanged()
{
    // old is read before UpdateData(true) replaces the action.
    const int old = GetIntOr(m_task, TASK_ACTION);
    UpdateData(true);
    const int action = GetIntOr(m_task, TASK_ACTION);
    // Leaving action 0 saves its current depth, which a later return to action 0 restores. For
    // example, depth 3 under action 0, then Download sets 1000, then back to 0 sets 3 again. An
    // action no branch matches keeps the task's depth.
    if (old == 0)
        m_rememberedDepth = GetIntOr(m_task, TASK_RECURSION, 1);
    if (action == kActionDownload)
        m_task.SetInt(TASK_RECURSION, 1000);
    else if (action == 1 || action == 2)
        m_task.SetInt(TASK_RECURSION, 1);
    else if (action == 0)
        m_task.SetInt(TASK_RECURSION, m_rememberedDepth);
    UpdateData(false);
    UpdateState();
}

void CNewTaskDlg::OnBrowseFile()
{
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_NEWTASK_URI));
    if (combo && BrowseIntoField(combo->lineEdit(), false, this))
        OnUrlChanged();
}

void CNewTaskDlg::OnBrowseFolder()
{
    if (BrowseIntoField(qobject_cast<QLineEdit*>(GetDlgItem(IDC_NEWTASK_FOLDER)), true, this))
        UpdateData(true);
}

void CNewTaskDlg::OnProperties()
{
    if (!UpdateData(true))
        return;
    // The properties dialog edits a copy of the task; only when it is accepted does m_task change
    // and the controls refresh.
    m_task.IncludeStartScheme();
    if (EditLinkProperties(m_task, m_context, this))
    {
        UpdateData(false);
        UpdateState();
    }
}

void CNewTaskDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    // Checks run in this order: empty address, NewTaskCanAccept (without a message),
    // StartUrlError, then the download folder, which may offer to create it. Any failure keeps the
    // dialog open.
    const std::string uri = Trim(m_task.GetUrl());
    // The trimmed address is stored and shown again, so the field holds exactly what is checked
    // below.
    m_task.SetString(TASK_URI, uri.c_str());
    UpdateData(false);
    UpdateState();
    if (uri.empty())
    {
        AfxMessageBox(InvalidUrlMessage(uri), MB_OK | MB_ICONERROR);
        return;
    }
    // Enter reaches here even while OK is disabled.
    if (!NewTaskCanAccept(uri, GetIntOr(m_task, TASK_ACTION)))
        return;
    if (const std::string error = StartUrlError(uri); !error.empty())
    {
        AfxMessageBox(error, MB_OK | MB_ICONERROR);
        if (QWidget* field = GetDlgItem(IDC_NEWTASK_URI))
            field->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (GetIntOr(m_task, TASK_ACTION) == kActionDownload &&
        !ConfirmTaskDownloadFolder(*this, IDC_NEWTASK_FOLDER, m_task, m_context.m_settings))
        return;
    m_task.IncludeStartScheme();
    EndDialog(IDOK);
}

void CNewTaskDlg::done(int code)
{
    const int action = GetIntOr(m_task, TASK_ACTION);
    // Runs for every close, Cancel included. The chosen action becomes the default for the next
    // dialog when it differs from the stored one.
    if (m_context.m_settings && action != GetIntOr(*m_context.m_settings, SETTING_LINKS_DEFAULT_TASK, 0))
    {
        m_context.m_settings->SetInt(SETTING_LINKS_DEFAULT_TASK, action);
        if (m_context.m_saveSettings)
            (void)m_context.m_saveSettings();
    }
    // The next dialog in this run starts from the depth the task holds now, whatever the action;
    // for example, 1000 after closing on Download.
    g_rememberedDepth = GetIntOr(m_task, TASK_RECURSION, 1);
    CDialog::done(code);
}
