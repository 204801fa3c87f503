#pragma once
// CTimeBudget: one time-out that several steps share, such as a name's
// look-up and the connection to its addresses: each step gets what the
// steps before it left. A time-out below 0 is no limit.

#include <cstdint>

class CTimeBudget
{
public:
    // Starts now.
    explicit CTimeBudget(int timeoutMs);

    // The milliseconds left, never below 0; -1 without a limit.
    int LeftMs() const;
    // When the time is up, on the monotonic clock of GetTickCount64; -1
    // without a limit.
    int64_t DeadlineMs() const { return m_deadlineMs; }
    bool IsUp() const { return LeftMs() == 0; }

private:
    int64_t m_deadlineMs;
};
