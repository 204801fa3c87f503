#pragma once
// Download folders no file can go into, with the reason the system gives,
// for the tests of the dialogs that refuse them. Permission bits stop
// nobody when the tests run as root (as in CI containers), so the folder
// "without write permission" is then one that refuses root too: /proc
// takes no new entries from anyone.

#include "tests/support/TempFolder.h"

#include "platform/core/PosixFile.h"

#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

struct CUnusableFolder
{
    std::string m_path;
    // The folder in which no new folder can be made: m_path itself when it
    // exists, else its nearest existing ancestor.
    std::string m_blocking;
    bool m_exists = false;
    std::string m_reason; // the system's words (PosixErrorText)
};

// A folder that does not exist below one that takes no new folders, and an
// existing folder this user cannot write into (made read-only in temp, or
// /proc/self for root). temp must outlive the answers.
inline std::vector<CUnusableFolder> UnusableFolders(const CTempFolder& temp)
{
    std::vector<CUnusableFolder> folders;
    folders.push_back({"/proc/nonexistent/dir", "/proc", false, PosixErrorText(ENOENT)});
    if (::geteuid() == 0)
    {
        folders.push_back({"/proc/self", "/proc/self", true, PosixErrorText(ENOENT)});
    }
    else
    {
        const std::string locked = temp / "read-only";
        ::mkdir(locked.c_str(), 0555);
        folders.push_back({locked, locked, true, PosixErrorText(EACCES)});
    }
    return folders;
}

// The message a dialog gives for such a folder.
inline std::string UnusableFolderMessage(const CUnusableFolder& folder)
{
    if (folder.m_exists)
        return "Cannot write into the folder \"" + folder.m_path + "\": " + folder.m_reason + ".";
    return "Cannot create local directory \"" + folder.m_path + "\". No folder can be made in \"" +
           folder.m_blocking + "\": " + folder.m_reason + ".";
}
