#pragma once
// CTransferCounter: adds the bytes a job's client moves on its sockets to
// the job's totals, property 801 (received) and property 800 (sent), which
// the job logs when its run ends. Attached to the client for the length of
// a run; a count below 0 is not added. The first byte received also raises
// `answered` when given (a first contact's host has answered,
// LI_FLAG_FIRST_CONTACT).

#include "foundation/links/LinkItem.h"
#include "transfer/net/Connection.h"

#include <atomic>

class CTransferCounter final : public ITrafficObserver
{
public:
    explicit CTransferCounter(CLinkItem& item, std::atomic<bool>* answered = nullptr)
        : m_item(item), m_answered(answered)
    {
    }

    void OnReceived(int bytes) override
    {
        if (bytes < 0)
            return;
        m_item.AddInt64(LI_BYTES_RECEIVED, bytes);
        if (bytes > 0 && m_answered != nullptr)
            m_answered->store(true, std::memory_order_relaxed);
    }
    void OnSent(int bytes) override
    {
        if (bytes >= 0)
            m_item.AddInt64(LI_BYTES_SENT, bytes);
    }

private:
    CLinkItem& m_item;
    std::atomic<bool>* const m_answered;
};
