#include "foundation/files/ConfinedFolder.h"

#include "platform/core/PosixFile.h"

#include <atomic>
#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::atomic<ConfinedWalkHook> g_walkHook{nullptr};
std::atomic<bool> g_stepWalkOnly{false};

// Whether a path is resolved in one call (PosixOpenBeneath) rather than
// folder by folder. A test's walk hook watches the steps, so it asks for
// them.
bool ResolveAtOnce()
{
    return !g_stepWalkOnly.load(std::memory_order_relaxed) && g_walkHook.load() == nullptr;
}

// The root the thread holds open (CConfinedRootHold); fd -1 for none.
struct SHeldRoot
{
    std::string text;
    int fd = -1;
};
thread_local SHeldRoot t_heldRoot;

// The root as it stands (a link there is the user's own choice), or as it
// stood when the thread began to hold it.
int OpenRoot(std::string_view trimmedRoot)
{
    if (t_heldRoot.fd >= 0 && t_heldRoot.text == trimmedRoot)
        return t_heldRoot.fd;
    const std::string rootText(trimmedRoot);
    return ::open(rootText.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

void CloseKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// Closes a descriptor of a walk: the root or a folder, never the held root.
void CloseStep(int fd)
{
    if (fd != t_heldRoot.fd)
        CloseKeepingErrno(fd);
}

// Whether path names something below root, with no "." or ".." among its
// names below it (false with EINVAL otherwise). With relative, the names
// are given back joined by single '/' (empty names dropped): one text for
// the one-call resolution, where a list of names cost an allocation for
// each name on every path a crawl writes or checks.
bool NamesBelow(std::string_view root, std::string_view path, std::string_view& trimmedRoot,
                std::string* relative)
{
    while (root.size() > 1 && root.back() == '/')
        root.remove_suffix(1);
    trimmedRoot = root;
    if (root.empty() || path.size() <= root.size() || !path.starts_with(root) ||
        (root != "/" && path[root.size()] != '/'))
    {
        errno = EINVAL;
        return false;
    }
    if (relative)
    {
        relative->clear();
        relative->reserve(path.size() - root.size());
    }
    bool any = false;
    std::string_view rest = path.substr(root.size());
    while (!rest.empty())
    {
        const size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (name.empty())
            continue;
        if (name == "." || name == "..")
        {
            errno = EINVAL;
            return false;
        }
        if (relative)
        {
            if (any)
                *relative += '/';
            relative->append(name);
        }
        any = true;
    }
    if (!any)
    {
        errno = EINVAL;
        return false;
    }
    return true;
}

// Opens the folder name inside folder without following a link (ELOOP
// when name is one), making it first when it is missing and make is set.
int OpenStep(int folder, const std::string& name, bool make)
{
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    for (int round = 0; round < 2; ++round)
    {
        const int fd = ::openat(folder, name.c_str(), kFlags);
        if (fd >= 0)
            return fd;
        if (errno == ENOTDIR || errno == ELOOP)
        {
            // O_DIRECTORY with O_NOFOLLOW calls a link "not a folder".
            struct stat status{};
            const bool link = ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISLNK(status.st_mode);
            errno = link ? ELOOP : ENOTDIR;
            return -1;
        }
        if (errno != ENOENT || !make || round > 0)
            return -1;
        if (::mkdirat(folder, name.c_str(), 0777) != 0 && errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

void SetConfinedWalkHook(ConfinedWalkHook hook)
{
    g_walkHook.store(hook);
}

CConfinedRootHold::CConfinedRootHold(std::string_view root)
{
    while (root.size() > 1 && root.back() == '/')
        root.remove_suffix(1);
    if (root.empty() || (t_heldRoot.fd >= 0 && t_heldRoot.text == root))
        return; // none, or held already by an outer hold
    const int saved = errno;
    const std::string text(root);
    const int fd = ::open(text.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    errno = saved;
    if (fd < 0)
        return; // each walk opens it, and fails, by itself
    m_held = true;
    m_outerText = std::exchange(t_heldRoot.text, text);
    m_outerFd = std::exchange(t_heldRoot.fd, fd);
}

CConfinedRootHold::~CConfinedRootHold()
{
    if (!m_held)
        return;
    CloseKeepingErrno(t_heldRoot.fd);
    t_heldRoot.text = std::move(m_outerText);
    t_heldRoot.fd = m_outerFd;
}

void SetConfinedStepWalkOnly(bool stepsOnly)
{
    g_stepWalkOnly.store(stepsOnly);
}

int OpenBelow(std::string_view root, std::string_view path, const ConfinedOpen& open)
{
    if (ResolveAtOnce())
    {
        std::string_view trimmedRoot;
        std::string relative;
        if (!NamesBelow(root, path, trimmedRoot, &relative))
            return -1;
        const int rootFd = OpenRoot(trimmedRoot);
        if (rootFd < 0)
            return -1;
        const int fd = open(rootFd, relative, true);
        CloseStep(rootFd);
        if (fd >= 0 || errno != ENOSYS)
            return fd;
    }
    CConfinedFolder folder;
    return folder.Open(root, path, false) ? open(folder.Descriptor(), folder.Name(), false) : -1;
}

CConfinedFolder::~CConfinedFolder()
{
    Close();
}

void CConfinedFolder::Close()
{
    if (m_fd >= 0)
        CloseKeepingErrno(m_fd);
    m_fd = -1;
    m_name.clear();
}

bool CConfinedFolder::Open(std::string_view root, std::string_view path, bool makeMissing)
{
    Close();
    std::string_view trimmedRoot;
    std::string relative;
    if (!NamesBelow(root, path, trimmedRoot, &relative))
        return false;
    int fd = OpenRoot(trimmedRoot);
    if (fd < 0)
        return false;
    // The last name is what the operations act on; relative keeps the
    // folders above it.
    const size_t lastSlash = relative.rfind('/');
    std::string name = relative.substr(lastSlash == std::string::npos ? 0 : lastSlash + 1);
    relative.resize(lastSlash == std::string::npos ? 0 : lastSlash);
    if (!relative.empty() && ResolveAtOnce())
    {
        // The folders in one call, with the same refusal of links as the
        // walk's. Where one is missing and is to be made, or the system
        // cannot resolve so, the walk below takes over from the root.
        const int folder =
            PosixOpenBeneath(fd, relative.c_str(), O_PATH | O_DIRECTORY);
        if (folder >= 0 || !((errno == ENOENT && makeMissing) || errno == ENOSYS))
        {
            CloseStep(fd);
            if (folder < 0)
                return false;
            m_fd = folder;
            m_name = std::move(name);
            return true;
        }
    }
    std::string reached(trimmedRoot);
    std::string_view folders = relative;
    while (!folders.empty())
    {
        const size_t slash = folders.find('/');
        const std::string next(folders.substr(0, slash));
        folders = slash == std::string_view::npos ? std::string_view() : folders.substr(slash + 1);
        if (const ConfinedWalkHook hook = g_walkHook.load())
            hook(reached, next);
        const int nextFd = OpenStep(fd, next, makeMissing);
        CloseStep(fd);
        if (nextFd < 0)
            return false;
        fd = nextFd;
        reached += (reached == "/" ? "" : "/") + next;
    }
    // A name right below a held root: the folder's own descriptor, which
    // it closes.
    if (fd == t_heldRoot.fd && (fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0)) < 0)
        return false;
    m_fd = fd;
    m_name = std::move(name);
    return true;
}

int CConfinedFolder::OpenName(int oflags, mode_t mode) const
{
    if (m_fd < 0)
    {
        errno = EBADF;
        return -1;
    }
    int fd;
    do
        fd = ::openat(m_fd, m_name.c_str(), oflags | O_NOFOLLOW | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool IsPathBelow(std::string_view root, std::string_view path)
{
    const int saved = errno;
    std::string_view trimmedRoot;
    const bool below = NamesBelow(root, path, trimmedRoot, nullptr);
    errno = saved;
    return below;
}

std::string FolderReachedWithoutLink(std::string_view folder)
{
    const bool absolute = !folder.empty() && folder.front() == '/';
    std::string reached = absolute ? "/" : "";
    size_t start = 0;
    while (start < folder.size())
    {
        size_t end = folder.find('/', start);
        if (end == std::string_view::npos)
            end = folder.size();
        const std::string_view name = folder.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        // Going up would leave the folders walked; the walk ends there.
        if (name == "..")
            break;
        std::string next = reached;
        if (!next.empty() && next.back() != '/')
            next += '/';
        next += name;
        struct stat status{};
        if (::lstat(next.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            break;
        reached = std::move(next);
    }
    return reached;
}

bool PathLeadsThroughLink(std::string_view root, std::string_view path)
{
    // Resolved as far as its folders exist: a missing name ends the
    // resolution before any link after it is reached, and a link before it
    // (or at the last name, which a plain open would follow) stops it first.
    const int fd = OpenBelow(root, path, [](int folder, const std::string& name, bool beneath) {
        if (beneath)
            return PosixOpenBeneath(folder, name.c_str(), O_PATH);
        struct stat status{};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
            errno = ELOOP;
        else
            errno = ENOENT; // anything but a link: no answer wanted
        return -1;
    });
    if (fd >= 0)
    {
        ::close(fd);
        return false;
    }
    return errno == ELOOP;
}

bool MakeFoldersBelow(std::string_view root, std::string_view folder)
{
    // The root is the user's choice: made as it stands when missing.
    const std::string rootText(root);
    if (!PosixCreateDirectories(rootText, 0777))
        return false;
    while (root.size() > 1 && root.back() == '/')
        root.remove_suffix(1);
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder == root)
        return true;
    // The folder itself is the last name: opened as the walk opens the
    // others.
    CConfinedFolder walk;
    if (!walk.Open(root, folder, true))
        return false;
    const int fd = OpenStep(walk.Descriptor(), walk.Name(), true);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool RemoveFileBelow(std::string_view root, std::string_view path)
{
    CConfinedFolder folder;
    return folder.Open(root, path, false) && ::unlinkat(folder.Descriptor(), folder.Name().c_str(), 0) == 0;
}

bool RemoveFolderBelow(std::string_view root, std::string_view path)
{
    CConfinedFolder folder;
    return folder.Open(root, path, false) &&
           ::unlinkat(folder.Descriptor(), folder.Name().c_str(), AT_REMOVEDIR) == 0;
}

bool RenameBelow(std::string_view root, std::string_view from, std::string_view to)
{
    CConfinedFolder source;
    CConfinedFolder target;
    return source.Open(root, from, false) && target.Open(root, to, false) &&
           ::renameat(source.Descriptor(), source.Name().c_str(), target.Descriptor(), target.Name().c_str()) == 0;
}

bool MakeFolderBelow(std::string_view root, std::string_view path)
{
    CConfinedFolder folder;
    return folder.Open(root, path, false) && ::mkdirat(folder.Descriptor(), folder.Name().c_str(), 0777) == 0;
}

bool SetModifiedTimeBelow(std::string_view root, std::string_view path, time_t modified)
{
    CConfinedFolder folder;
    if (!folder.Open(root, path, false))
        return false;
    // A link at the name would take the date itself: it is no file of ours.
    struct stat status{};
    if (::fstatat(folder.Descriptor(), folder.Name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISLNK(status.st_mode))
    {
        errno = ELOOP;
        return false;
    }
    return PosixSetModifiedTimeAt(folder.Descriptor(), folder.Name(), modified);
}

bool ClearReadOnlyBelow(std::string_view root, std::string_view path)
{
    const int fd = OpenFileBelow(root, path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat status{};
    const bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                    ::fchmod(fd, (status.st_mode & 07777) | S_IWUSR) == 0;
    CloseKeepingErrno(fd);
    return ok;
}

int OpenFileBelow(std::string_view root, std::string_view path, int oflags, mode_t mode)
{
    return OpenBelow(root, path, [oflags, mode](int folder, const std::string& name, bool beneath) {
        if (beneath)
            return PosixOpenBeneath(folder, name.c_str(), oflags | O_NOFOLLOW, mode);
        int fd;
        do
            fd = ::openat(folder, name.c_str(), oflags | O_NOFOLLOW | O_CLOEXEC, mode);
        while (fd < 0 && errno == EINTR);
        return fd;
    });
}
