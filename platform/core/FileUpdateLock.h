#pragma once
// An exclusive advisory lock (flock) held from construction to destruction,
// so that two running copies never interleave their read-merge-write steps
// on a shared file and lose each other's changes. The lock sits on a path
// that a save does not replace: a companion file (made when missing) or the
// folder that holds the store files. A lock on the store file itself would
// not do, since every save renames a new file over it. The lock waits for
// the other holder; when the path cannot be opened (a read-only folder), it
// is not held and the caller goes on without it.

#include <string>

class CFileUpdateLock
{
public:
    explicit CFileUpdateLock(const std::string& lockPath);
    ~CFileUpdateLock();
    CFileUpdateLock(const CFileUpdateLock&) = delete;
    CFileUpdateLock& operator=(const CFileUpdateLock&) = delete;

    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
