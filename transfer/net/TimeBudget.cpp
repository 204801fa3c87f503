#include "transfer/net/TimeBudget.h"

#include "platform/core/TickCount.h"

#include <algorithm>
#include <climits>

CTimeBudget::CTimeBudget(int timeoutMs) : m_deadlineMs(timeoutMs < 0 ? -1 : GetTickCount64() + timeoutMs) {}

int CTimeBudget::LeftMs() const
{
    if (m_deadlineMs < 0)
        return -1;
    return static_cast<int>(std::clamp<int64_t>(m_deadlineMs - GetTickCount64(), 0, INT_MAX));
}
