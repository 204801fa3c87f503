/*
 * Keeps one entry per "host:port" key in m_hosts and, for each probe in flight, its key in
 * m_probes, so a node can find its host when its request ends. Nodes held behind a probe sit in
 * that host's list until Settle or Abandon moves them to m_released. m_released is read forward by
 * m_releasedNext. Settle keeps the host with its verdict, while Abandon erases it so that the next
 * Pass makes a new probe.
 */
#include "checker/ConnectGate.h"

#include "foundation/links/UrlParts.h"
#include "transfer/client/LocalNaming.h"

#include <algorithm>

std::string CConnectGate::KeyOf(const char* url)
{
    CUrlParts parts;
    std::string path;
    // An unparsable URL or one without a host gives an empty key, and Pass lets such a link start
    // with no gate.
    if (!ParseUrlToParts(url, parts, path, true) || parts.m_host.empty())
        return {};
    parts.m_port = EffectivePort(parts);
    // Shown in the waiting message: an IPv6 host keeps its brackets.
    return GetHostPortKey(parts);
}

CConnectGate::EPass CConnectGate::Pass(CLinkNode* node, const char* url, uint32_t now)
{
    std::string key = KeyOf(url);
    if (key.empty())
        return EPass::kStart;
    // When the entry is new, this node becomes the probe; the key is moved into m_probes, so it is
    // not read after that.
    const auto [found, added] = m_hosts.try_emplace(key);
    CHost& host = found->second;
    if (added)
    {
        host.m_probe = node;
        host.m_probeStart = now;
        m_probes.emplace(node, std::move(key));
        return EPass::kStart;
    }
    if (host.m_probe == nullptr)
        return host.m_noAnswerResult == 0 ? EPass::kStart : EPass::kNoAnswer;
    host.m_held.push_back(node);
    ++m_heldCount;
    return EPass::kHeld;
}

int CConnectGate::NoAnswerResult(const char* url) const
{
    const auto found = m_hosts.find(KeyOf(url));
    return found == m_hosts.end() || found->second.m_probe != nullptr ? 0 : found->second.m_noAnswerResult;
}

void CConnectGate::Settle(const CLinkNode* node, bool noAnswer, int result)
{
    const auto probe = m_probes.find(node);
    if (probe == m_probes.end())
        return;
    // The key always has a host entry here, because Pass adds both entries together and Abandon
    // removes both together.
    CHost& host = m_hosts[probe->second];
    m_probes.erase(probe);
    host.m_probe = nullptr;
    host.m_noAnswerResult = noAnswer ? result : 0;
    Release(host);
}

void CConnectGate::Abandon(const CLinkNode* node)
{
    const auto probe = m_probes.find(node);
    if (probe == m_probes.end())
        return;
    const auto host = m_hosts.find(probe->second);
    m_probes.erase(probe);
    Release(host->second);
    m_hosts.erase(host);
}

void CConnectGate::Release(CHost& host)
{
    // The queue is emptied only once every entry has been taken, so m_releasedNext stays valid;
    // with 3 entries and 3 taken, both are reset before the new ones are appended.
    if (m_releasedNext == m_released.size())
    {
        m_released.clear();
        m_releasedNext = 0;
    }
    m_released.insert(m_released.end(), host.m_held.begin(), host.m_held.end());
    m_heldCount -= host.m_held.size();
    host.m_held.clear();
    host.m_held.shrink_to_fit();
}

CLinkNode* CConnectGate::TakeReleased()
{
    return m_releasedNext < m_released.size() ? m_released[m_releasedNext++] : nullptr;
}

std::vector<CLinkNode*> CConnectGate::TakeAll()
{
    // The untaken released nodes come first, then each host's held nodes in key order.
    std::vector<CLinkNode*> all(m_released.begin() + static_cast<std::ptrdiff_t>(m_releasedNext),
                                m_released.end());
    for (auto& [key, host] : m_hosts)
    {
        all.insert(all.end(), host.m_held.begin(), host.m_held.end());
        host.m_held.clear();
    }
    m_heldCount = 0;
    m_released.clear();
    m_releasedNext = 0;
    return all;
}

bool CConnectGate::IsNewHost(const char* url) const
{
    const std::string key = KeyOf(url);
    return !key.empty() && m_hosts.count(key) == 0;
}

std::vector<CConnectGate::CProbe> CConnectGate::ProbesStartedBy(uint32_t before) const
{
    std::vector<CProbe> probes;
    for (const auto& [node, key] : m_probes)
    {
        const uint32_t start = m_hosts.at(key).m_probeStart;
        // Tick counts wrap: the difference says which came first.
        if (static_cast<int32_t>(before - start) >= 0)
            probes.push_back({node, key, start});
    }
    std::sort(probes.begin(), probes.end(), [before](const CProbe& a, const CProbe& b) {
        const uint32_t ageA = before - a.m_start;
        const uint32_t ageB = before - b.m_start;
        return ageA != ageB ? ageA > ageB : a.m_host < b.m_host;
    });
    return probes;
}

void CConnectGate::Forget(const char* url)
{
    const auto found = m_hosts.find(KeyOf(url));
    // Only a "no answer" verdict is dropped; a host with a probe in flight or one that answered
    // keeps its entry.
    if (found != m_hosts.end() && found->second.m_probe == nullptr && found->second.m_noAnswerResult != 0)
        m_hosts.erase(found);
}

void CConnectGate::Clear()
{
    m_hosts.clear();
    m_probes.clear();
    m_heldCount = 0;
    m_released.clear();
    m_releasedNext = 0;
}
