#pragma once
// The question asked before a "Download links" task read from a project
// file first copies into the download folder the file names ("This task
// copies <address> into the folder <folder>. Copy into it?"), and the
// user's yes to it. A project file from someone else could otherwise write
// a site into any folder the user can write. A yes holds for one project
// file, one folder and one start address, and lives in the program's store
// (ProjectAnswers.h), never in the project file. A no, or a question closed
// without an answer, keeps nothing: the task does not run, and the next
// start asks again.

#include "checker/ProjectAnswers.h"

#include <string>

class CTaskSettings;
class IKeyValueStore;

class CDownloadFolderAnswers
{
public:
    // The store must outlive this object.
    explicit CDownloadFolderAnswers(IKeyValueStore& store) : m_store(store) {}

    // The question's text.
    static std::string Question(const std::string& address, const std::string& folder);

    // Whether the task read from projectPath may copy into its download
    // folder: a task that needs no leave (CTaskSettings::MustAskBeforeCopying)
    // may. Else the task's folder is first made the one it will really write
    // (CTaskSettings::ResolveProjectDownloadFolder, a blank one being
    // programFolder); a copy the user allowed before into that folder may,
    // else ask(question) decides, and a yes is remembered and allows the
    // folder. An ask that gives no answer, and no ask at all, refuse.
    bool Decide(CTaskSettings& task, const std::string& projectPath, const std::string& programFolder,
                const AskUser& ask);

private:
    IKeyValueStore& m_store;
};
