/*
 * The General settings page binds its controls to settings entries, with ranges for the numeric
 * fields and spin arrows that match them. On a save pass, DoDataExchange checks the download
 * folder through DDX_DownloadFolder and writes the resolved folder into the source. ApplyBindings
 * then offers to create that folder when it is missing, and only after that lets the base class
 * apply the bindings. Browse fills the field from a folder picker.
 */
#include "dialogs/GeneralSettingsPage.h"

#include "dialogs/DownloadFolderField.h"
#include "foundation/desktop/FileBrowsing.h"
#include "foundation/files/DirectoryTree.h"
#include "foundation/files/FileSystem.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"
#include "platform/core/Text.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/WidgetWindow.h"
#include "res/Resources.h"

#include <QLineEdit>

namespace
{
// Character limit given to the download folder field's text binding.
constexpr int kDownloadFolderLimit = 400;
}

CGeneralSettingsPage::CGeneralSettingsPage(IPropertySet* source, IPropertySet* target, std::string path)
    : CSettingsPage(IDD_SETTINGS_GENERAL, source, target, std::move(path), LoadResourceString(IDS_SETTINGS_GENERAL))
{
    AddBinding(IDC_GENERAL_AUTO_EXPAND, SETTING_MISC_AUTO_EXPAND, CSettingBinding::kInt);
    AddBinding(IDC_GENERAL_DOWNLOAD_FOLDER, SETTING_MISC_DOWNLOAD_FOLDER, CSettingBinding::kText, kDownloadFolderLimit);
    AddBinding(IDC_GENERAL_PROMPT_SAVE, SETTING_PROMPTS_SAVE, CSettingBinding::kCheck);
    AddBinding(IDC_GENERAL_SINGLE_LOG, SETTING_MISC_SINGLE_LOG_WINDOW, CSettingBinding::kCheck);
    AddBinding(IDC_GENERAL_SINGLE_REPORT, SETTING_MISC_SINGLE_REPORT_WINDOW, CSettingBinding::kCheck);
    AddBinding(IDC_GENERAL_START_EVENT, SETTING_LAYOUT_PROGRAM_START_EVENT, CSettingBinding::kCombo);
    CSettingBinding& logLines = AddBinding(IDC_GENERAL_MAX_LOG_LINES, SETTING_LOGS_MAX_LOG_LINES, CSettingBinding::kInt);
    // The bound ranges, 0 to 1,000,000 log lines and 0 to 1000 history entries, match the spin
    // ranges set in OnInitDialog.
    logLines.m_min = 0;
    logLines.m_max = 1000000;
    CSettingBinding& history = AddBinding(IDC_GENERAL_MAX_HISTORY, SETTING_MISC_MAX_HISTORY_SIZE, CSettingBinding::kInt);
    history.m_min = 0;
    history.m_max = 1000;
    OnCommand(IDC_GENERAL_BROWSE, [this] { OnBrowse(); });
}

bool CGeneralSettingsPage::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    // The tree's expansion has no range of its own; only its arrows do.
    AttachSpin(*this, IDC_GENERAL_AUTO_EXPAND_SPIN, IDC_GENERAL_AUTO_EXPAND, 0, 100);
    AttachSpin(*this, IDC_GENERAL_MAX_LOG_LINES_SPIN, IDC_GENERAL_MAX_LOG_LINES, 0, 1000000);
    AttachSpin(*this, IDC_GENERAL_MAX_HISTORY_SPIN, IDC_GENERAL_MAX_HISTORY, 0, 1000);
    // Where files will go: the end of a long path is what tells folders
    // apart, so the field shows it, and the whole path as its tooltip.
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_GENERAL_DOWNLOAD_FOLDER)))
    {
        // The cursor moves to the end only when the field has no focus, so typing is not
        // disturbed; the tooltip follows every text change, including Browse.
        const auto showEnd = [edit] {
            if (!edit->hasFocus())
                edit->setCursorPosition(int(edit->text().size()));
            edit->setToolTip(edit->text());
        };
        showEnd();
        connect(edit, &QLineEdit::textChanged, edit, showEnd);
    }
    return true;
}

void CGeneralSettingsPage::DoDataExchange(CDataExchange& dx)
{
    CSettingsPage::DoDataExchange(dx);
    IPropertySet* source = GetSource();
    // Only a save pass the base class has not already failed checks the folder, so the user sees
    // one error at a time.
    if (!dx.m_bSaveAndValidate || dx.Failed() || !IsCreated() || !source || !GetTarget())
        return;
    std::string folder;
    // The default text is passed in, so a blank field resolves to the default folder.
    DDX_DownloadFolder(dx, IDC_GENERAL_DOWNLOAD_FOLDER, folder, GetSettingDefaultText(SETTING_MISC_DOWNLOAD_FOLDER));
    // The source receives the resolved form, not the typed text, and only when the check passed.
    if (!dx.Failed())
        source->SetString(SETTING_MISC_DOWNLOAD_FOLDER, folder.c_str());
}

void CGeneralSettingsPage::OnBrowse()
{
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_GENERAL_DOWNLOAD_FOLDER));
    if (!edit)
        return;
    const char* title = LoadResourceString(IDS_SELECT_DOWNLOAD_FOLDER);
    // Starts from the field's current text; an empty result means the picker was cancelled.
    const std::string folder =
        BrowseForFolder(edit->text().toStdString(), title ? title : "", CWidgetWindow::HandleOf(this));
    if (folder.empty())
        return;
    edit->setText(QString::fromStdString(folder));
    // Marks the page as changed, since setting the text directly is not a user edit.
    OnSettingChanged();
}

bool CGeneralSettingsPage::ApplyBindings()
{
    IPropertySet* source = GetSource();
    if (!source || !GetTarget())
        return true;
    std::string folder;
    // Reads the value DoDataExchange stored in the source.
    source->GetString(SETTING_MISC_DOWNLOAD_FOLDER, folder);
    if (DirectoryExists(folder))
        return CSettingsPage::ApplyBindings();
    const int answer = AfxMessageBox(Format(LoadResourceString(IDS_ASK_CREATE_DIRECTORY), folder.c_str()),
                                      MB_YESNO | MB_ICONQUESTION);
    // Anything but Yes keeps the page unapplied, so the user can change the folder.
    if (answer != IDYES)
        return false;
    // Creates the folder together with any missing parents; a failure is reported and nothing is
    // applied.
    if (!CreateDirectoryTree(folder))
    {
        AfxMessageBox(Format(LoadResourceString(IDS_CANNOT_CREATE_DIRECTORY), folder.c_str()), MB_OK | MB_ICONERROR);
        return false;
    }
    return CSettingsPage::ApplyBindings();
}
