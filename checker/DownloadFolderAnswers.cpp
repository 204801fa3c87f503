/*
 * Decides whether a task read from a project file may copy into its download folder. A yes
 * remembered in the store under a key made of project path, folder and address allows it;
 * otherwise the user is asked, and only a yes is stored.
 */
#include "checker/DownloadFolderAnswers.h"

#include "checker/TaskSettings.h"

namespace
{

constexpr const char* kAnswerKind = "DownloadFolder";

} // namespace

std::string CDownloadFolderAnswers::Question(const std::string& address, const std::string& folder)
{
    return "This task copies " + address + " into the folder " + folder + ". Copy into it?";
}

bool CDownloadFolderAnswers::Decide(CTaskSettings& task, const std::string& projectPath,
                                    const std::string& programFolder, const AskUser& ask)
{
    if (!task.MustAskBeforeCopying())
        return true;
    // The folder is resolved before the key is built, so the answer is kept for the folder the
    // task will really write and not for a blank setting.
    task.ResolveProjectDownloadFolder(projectPath, programFolder);
    const std::string address = task.GetUrl();
    const std::string folder = task.GetStringValue(TASK_DOWNLOAD_FOLDER);
    // The three parts are joined with newlines into one key, so a different project, folder or
    // address finds no earlier yes.
    const std::string answered = projectPath + '\n' + folder + '\n' + address;
    bool known = false;
    bool allowed = FindProjectAnswer(m_store, kAnswerKind, answered, known);
    if (!allowed)
    {
        // Only a yes is kept: a no, or a question closed unanswered (its
        // window closed, the program ending), writes nothing anywhere.
        allowed = ask && ask(Question(address, folder)).value_or(false);
        if (allowed)
            (void)RememberProjectAnswer(m_store, kAnswerKind, answered, true);
    }
    if (allowed)
        task.AllowDownloadFolder();
    return allowed;
}
