#pragma once
// CConfinedFolder: the folder that holds a path's last name, reached from a
// trusted root folder without following any symbolic link on the way, and
// the writes made by name inside such a folder.
//
// A download's path is a root the user chose (the download folder, the
// cache folder, a site copy's folder) followed by names made from a URL. A
// folder among those names that is a symbolic link, made by anyone and at
// any time, also while a download runs, would carry the file, and the
// renames and deletes that finish it, to wherever it points. So the walk
// opens the root as it stands (a link there is the user's own choice), then
// each folder below it relative to the one before, never following a link
// (openat with O_NOFOLLOW, missing folders made with mkdirat and opened the
// same way), and every operation on the last name is made relative to the
// last folder's descriptor. Nothing resolves the path again after a step:
// a folder swapped for a link after it was looked at is never followed.
// A link at the last name is never followed either: opens refuse it and a
// removal removes the link itself.
//
// Where the system can (openat2(2) on Linux 5.6 and later), the folders
// below the root are resolved in one call relative to the root's
// descriptor with the same refusal of links on the way (RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS) instead of one open and close for each: a page five
// folders deep took eleven calls to reach. The kernel checks every name as
// it resolves, so a folder swapped for a link meanwhile is refused as in
// the walk. The walk remains where folders must be made, and where the
// call is missing.
//
// Failures give false (or -1) and leave the cause in errno: ELOOP for a
// symbolic link where a folder of the path should be, EINVAL for a path
// that is not below the root or holds "." or ".." among its names below it,
// and the system's own causes otherwise (ENOENT for a missing folder where
// none are made).

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

class CConfinedFolder
{
public:
    CConfinedFolder() = default;
    ~CConfinedFolder();
    CConfinedFolder(const CConfinedFolder&) = delete;
    CConfinedFolder& operator=(const CConfinedFolder&) = delete;

    // Opens the folder of path's last name, walking down from root (trailing
    // '/' ignored; "/" is a root too). makeMissing: missing folders on the
    // way are made (0777 less the umask). False, with errno, as above.
    [[nodiscard]] bool Open(std::string_view root, std::string_view path, bool makeMissing);
    void Close();

    // The open folder (a descriptor for the *at calls only; -1 while
    // closed) and path's last name, which the operations act on.
    int Descriptor() const { return m_fd; }
    const std::string& Name() const { return m_name; }

    // Opens the last name with the open(2) flags given plus O_NOFOLLOW and
    // O_CLOEXEC; the descriptor or -1.
    int OpenName(int oflags, mode_t mode = 0666) const;

private:
    int m_fd = -1;
    std::string m_name;
};

// Whether path lies below root (trailing '/' of root ignored), with no "."
// or ".." among its names below it.
bool IsPathBelow(std::string_view root, std::string_view path);

// The deepest folder of folder's path that is reached from its start ("/"
// for an absolute path) with every name on the way a folder itself, never
// a symbolic link to one: the root of a write whose submitter named none.
// A link on the way then lies below that root, where the writes refuse it.
// "" when not even the first name of a relative path is such a folder.
std::string FolderReachedWithoutLink(std::string_view folder);

// The status and log text of a write refused for a symbolic link on its
// way.
inline constexpr const char* kPathThroughLinkText = "local path leads through a symbolic link";

// The whole-path operations below walk from root as Open does (making no
// folder unless they say so), then act once on the last name.

// Whether path below root leads through a symbolic link, as far as its
// folders exist, or ends at one: a download there is refused before
// anything is touched (a link at the file's name is neither followed nor
// replaced). False for a path not below root.
bool PathLeadsThroughLink(std::string_view root, std::string_view path);
// Makes folder and the missing folders above it, down from root; true when
// folder is a folder (not a link to one) afterwards.
bool MakeFoldersBelow(std::string_view root, std::string_view folder);
// Removes a file, or a symbolic link itself; never a folder.
bool RemoveFileBelow(std::string_view root, std::string_view path);
// Removes an empty folder; never a link or a folder that holds anything.
bool RemoveFolderBelow(std::string_view root, std::string_view path);
// Renames from to to (both below root), replacing a file at to as rename(2)
// does.
bool RenameBelow(std::string_view root, std::string_view from, std::string_view to);
// Makes a folder at path (its folder must exist).
bool MakeFolderBelow(std::string_view root, std::string_view path);
// Sets the modification time of the file at path, never through a link at
// the name.
bool SetModifiedTimeBelow(std::string_view root, std::string_view path, time_t modified);
// Gives the file at path back its owner's write permission (a file
// only; never through a link at the name).
bool ClearReadOnlyBelow(std::string_view root, std::string_view path);
// Opens the file at path with the open(2) flags given plus O_NOFOLLOW and
// O_CLOEXEC; the descriptor or -1.
int OpenFileBelow(std::string_view root, std::string_view path, int oflags, mode_t mode = 0666);

// An open of the name that OpenBelow reached: with beneath, folder is the
// root's descriptor and name the whole path below it, to be opened with
// PosixOpenBeneath (or kOpenBeneath); without, folder is the last folder's
// descriptor and name the last name, to be opened never following a link
// there. Returns a descriptor or -1 with errno.
using ConfinedOpen = std::function<int(int folder, const std::string& name, bool beneath)>;
// Reaches path below root in one call where the system can, else by the
// walk (making no folder), and opens it with open: its descriptor, or -1
// with errno as above.
int OpenBelow(std::string_view root, std::string_view path, const ConfinedOpen& open);

// Holds root open, as it stands now, for every walk this thread makes from
// it while the hold lasts: a task that reaches paths below one root several
// times (a download's look at its path, then the open of its file) opens
// the root once, and takes it as it stood when the task began (a folder
// put in the root's place meanwhile is not written into). Nothing is held
// when the root cannot be opened. Holds nest; one thread's hold is its own.
class CConfinedRootHold
{
public:
    explicit CConfinedRootHold(std::string_view root);
    ~CConfinedRootHold();
    CConfinedRootHold(const CConfinedRootHold&) = delete;
    CConfinedRootHold& operator=(const CConfinedRootHold&) = delete;

private:
    bool m_held = false;
    std::string m_outerText;
    int m_outerFd = -1;
};

// For tests: called by every walk after it has opened the folder reached
// (its path) and before it opens next below it, so a test can swap a
// folder for a link between two steps. Null: none.
using ConfinedWalkHook = void (*)(const std::string& reached, const std::string& next);
// (A walk hook makes every walk go folder by folder.)
void SetConfinedWalkHook(ConfinedWalkHook hook);
// For tests: true makes every walk go folder by folder, as where the
// system cannot resolve a path in one call.
void SetConfinedStepWalkOnly(bool stepsOnly);
