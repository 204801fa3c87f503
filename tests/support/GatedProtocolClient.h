#pragma once
// A protocol client whose downloads wait at a gate until the test opens it
// or the job is stopped, for tests of how the transfer manager and its
// owners start and stop jobs. The gate counts the downloads inside, the
// most that were inside at once and every one begun. A host called
// "answers.example" sends its first bytes at once (a first contact's host
// that answers).

#include "tests/support/FakeProtocolClient.h"
#include "transfer/net/Connection.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

struct CGate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int inside = 0;
    int most = 0;
    int entered = 0;

    void Open() { SetOpen(true); }
    void SetOpen(bool value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = value;
        changed.notify_all();
    }
    // Whether count downloads were inside within 20 s.
    bool WaitInside(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return inside >= count; });
    }
};

class CGatedClient : public CFakeProtocolClient
{
public:
    CGatedClient(int scheme, CGate& gate) : CFakeProtocolClient(scheme), m_gate(gate) {}

    int Download(CLinkItem& request, StreamInterface&, int64_t, int64_t, ITransferLog*, ITransferProgress*) override
    {
        if (request.GetUrlParts().m_host == "answers.example" && GetTrafficObserver() != nullptr)
            GetTrafficObserver()->OnReceived(100);
        std::unique_lock<std::mutex> lock(m_gate.mutex);
        ++m_gate.entered;
        m_gate.most = std::max(m_gate.most, ++m_gate.inside);
        m_gate.changed.notify_all();
        m_gate.changed.wait(lock, [&] { return m_gate.open || IsAborted(); });
        --m_gate.inside;
        return IsAborted() ? kResultStopped : kResultOk;
    }
    void Abort() override
    {
        CFakeProtocolClient::Abort();
        std::lock_guard<std::mutex> lock(m_gate.mutex);
        m_gate.changed.notify_all();
    }

private:
    CGate& m_gate;
};
