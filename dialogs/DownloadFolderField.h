#pragma once
// The download folder as the dialogs take it (the General settings page,
// New Task, the task wizard): downloads go below it, so a name the file
// system would read against the program's working directory is refused.
// Blank means the default folder; a leading "~" is the home folder; any
// other text must be an absolute path ("file:" addresses included).

#include <string>

class CDataExchange;
class CDialog;
class CPropertySet;
class IPropertySet;

// The folder typed, as the program will use it; false with a one-sentence
// message when it is not an absolute path.
bool ResolveDownloadFolder(const std::string& typed, const std::string& defaultFolder, std::string& folder,
                           std::string& error);

// Why nothing could be written below the folder, as a message that names it
// and gives the system's reason ("Permission denied"); empty when the folder
// is one this user can write into, or does not exist yet and its nearest
// existing ancestor is such a folder. Found by trying (an empty folder made
// and removed at once), not from permission bits: the superuser passes
// every permission test yet cannot write into /proc, and a read-only file
// system refuses everyone.
std::string DownloadFolderProblem(const std::string& folder);

// A download folder field in a data exchange: on save the text is resolved
// (ResolveDownloadFolder) and must name a folder that can be used
// (DownloadFolderProblem); the resolved folder is shown again. A failure
// fails the pass with its message and the focus on the field.
void DDX_DownloadFolder(CDataExchange& dx, int id, std::string& folder, const std::string& defaultFolder);

// A task dialog's confirmation of the task's download folder (field id of
// dialog): one checking pass (DDX_DownloadFolder, blank meaning the
// settings' folder) that stores the folder into the task's property 117.
// False when the field was refused; the dialog then stays open.
bool ConfirmTaskDownloadFolder(CDialog& dialog, int id, IPropertySet& task, const CPropertySet* settings);
