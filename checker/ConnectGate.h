#pragma once
// CConnectGate: what a run has learnt of each host and port it connects to.
// The first link of a run to a host and port is its probe; the host's other
// links wait here, without a slot, until the probe's request ends. A host
// that answered (any byte: a page, a 404, a TLS handshake) lets them go. A
// host that gave no answer (it refused the connection, could not be reached
// or sent nothing within the time-out) is not asked again in the run: its
// links take the probe's result without a request of their own. A link with
// no answer is broken at once, so twenty links to a dead host no longer hold
// twenty slots for the length of a time-out each, nor stall the other hosts'
// links behind them.
//
// A probe takes no crawl slot, and its request runs beside the transfer
// manager's running limit until its host answers (LI_FLAG_FIRST_CONTACT):
// a host that never answers keeps nobody else's links waiting.
//
// A probe that ended without a verdict (stopped, or never sent) hands its
// host's waiting links back to be passed again: the first becomes the new
// probe. Forget drops a host's "no answer" (a re-check asks again); Clear
// drops everything (each run asks again).
//
// The engine calls every member under its lock.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class CLinkNode;

class CConnectGate
{
public:
    enum class EPass
    {
        kStart,    // send the request (the node may have become its host's probe)
        kHeld,     // the gate keeps the node until its host's probe has ended
        kNoAnswer, // the host gave none: NoAnswerResult gives the result
    };

    // What becomes of node, a link to url about to be requested. A URL
    // without a host passes. now: the tick count, kept as the probe's start.
    EPass Pass(CLinkNode* node, const char* url, uint32_t now);
    // The result of the probe of the host of url that got no answer; 0 when
    // the host has no such verdict.
    int NoAnswerResult(const char* url) const;

    // node's request ended. When node is a probe: noAnswer says whether the
    // host gave none (result is then what its other links take); the host's
    // waiting links are handed back (TakeReleased).
    void Settle(const CLinkNode* node, bool noAnswer, int result);
    // node's request ended or never began without a verdict: when it is a
    // probe, its host is unknown again and the host's waiting links are
    // handed back to be passed again.
    void Abandon(const CLinkNode* node);

    // A handed-back node, in the order held; null when none. Pass it again.
    CLinkNode* TakeReleased();
    // Every node held or handed back; the gate keeps no node after.
    std::vector<CLinkNode*> TakeAll();
    bool IsEmpty() const { return m_heldCount == 0 && m_releasedNext == m_released.size(); }

    // Whether url names a host and port the run has not asked yet: a link
    // to it would become its probe.
    bool IsNewHost(const char* url) const;
    bool IsProbe(const CLinkNode* node) const { return m_probes.count(node) != 0; }
    // The probes whose requests have not ended.
    size_t GetProbeCount() const { return m_probes.size(); }

    struct CProbe
    {
        const CLinkNode* m_node;
        std::string m_host; // "host:port"
        uint32_t m_start;   // tick count
    };
    // The probes whose requests began at or before the tick `before`, the
    // earliest first (then by host).
    std::vector<CProbe> ProbesStartedBy(uint32_t before) const;

    void Forget(const char* url);
    void Clear();

private:
    struct CHost
    {
        const CLinkNode* m_probe = nullptr; // null once the host has its verdict
        uint32_t m_probeStart = 0;
        int m_noAnswerResult = 0; // with no probe: 0 the host answers
        std::vector<CLinkNode*> m_held;
    };

    // "host:port" of url; empty for a URL without a host.
    static std::string KeyOf(const char* url);
    void Release(CHost& host);

    std::map<std::string, CHost> m_hosts;
    // The host key of each probe in flight.
    std::unordered_map<const CLinkNode*, std::string> m_probes;
    size_t m_heldCount = 0;
    std::vector<CLinkNode*> m_released;
    size_t m_releasedNext = 0;
};
