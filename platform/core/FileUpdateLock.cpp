#include "platform/core/FileUpdateLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CFileUpdateLock::CFileUpdateLock(const std::string& lockPath)
{
    // A folder or an existing file opens for reading (flock needs no write
    // access); a missing companion file is made.
    int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT)
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
    {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

CFileUpdateLock::~CFileUpdateLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}
