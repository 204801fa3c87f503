#pragma once
// CPackedTime: a COleDateTime in eight bytes, for records kept by the
// hundred thousand (a link node's remote time). A COleDateTime is a day count
// and a status, sixteen bytes with its padding; here an invalid time is a
// NaN day count, which no valid time has.

#include "platform/core/OleDateTime.h"

#include <cmath>
#include <limits>

class CPackedTime
{
public:
    CPackedTime() = default;
    // Implicit on purpose: it stands where a COleDateTime field stood.
    CPackedTime(const COleDateTime& time)
        : m_days(time.IsValid() ? time.m_dt : std::numeric_limits<double>::quiet_NaN())
    {
    }

    // An invalid time comes back as the default invalid value (day 0).
    COleDateTime Get() const
    {
        COleDateTime time;
        if (std::isnan(m_days))
            time.m_status = COleDateTime::invalid;
        else
            time.m_dt = m_days;
        return time;
    }
    bool IsValid() const { return !std::isnan(m_days); }

private:
    double m_days = std::numeric_limits<double>::quiet_NaN();
};
