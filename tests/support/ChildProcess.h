#pragma once
// A store instance in a child process of its own, as another running copy of
// the program holds one: the child runs work and ends with status 0 when it
// returned true. Two gates order the copies' steps: the child may wait at a
// gate the parent opens (Proceed / WaitToProceed), and tell the parent it
// got somewhere (Report / WaitForReport). Every wait is bounded; a child
// still running when the test waits too long is killed.

#include <cerrno>
#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

class CChildProcess
{
public:
    explicit CChildProcess(const std::function<bool(CChildProcess&)>& work)
    {
        if (::pipe(m_toChild) != 0 || ::pipe(m_toParent) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::close(m_toChild[1]);
            ::close(m_toParent[0]);
            const bool ok = work(*this);
            ::_exit(ok ? 0 : 1);
        }
        ::close(m_toChild[0]);
        ::close(m_toParent[1]);
    }

    ~CChildProcess()
    {
        if (m_pid > 0 && !m_reaped)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_toChild[1]);
        ::close(m_toParent[0]);
    }

    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }

    // Parent: lets the child past its next WaitToProceed.
    void Proceed() { WriteByte(m_toChild[1]); }
    // Child: waits for the parent's Proceed.
    bool WaitToProceed() { return ReadByte(m_toChild[0]); }
    // Child: tells the parent it reached a step.
    void Report() { WriteByte(m_toParent[1]); }
    // Parent: waits for the child's Report.
    bool WaitForReport() { return ReadByte(m_toParent[0]); }

    // Parent: the child's exit status, or -1 when it did not end normally
    // within the time.
    int Wait(int timeoutMs = 60000)
    {
        for (int waited = 0; waited <= timeoutMs; waited += 10)
        {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid)
            {
                m_reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(10000);
        }
        return -1;
    }

private:
    static void WriteByte(int fd)
    {
        const char byte = 1;
        (void)!::write(fd, &byte, 1);
    }

    static bool ReadByte(int fd)
    {
        pollfd poller{fd, POLLIN, 0};
        int rc;
        do
            rc = ::poll(&poller, 1, 60000);
        while (rc < 0 && errno == EINTR);
        char byte = 0;
        return rc == 1 && ::read(fd, &byte, 1) == 1;
    }

    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_toChild[2] = {-1, -1};
    int m_toParent[2] = {-1, -1};
};
