// Hosts that give no answer, over the scripted transfer side: a refused or
// unanswered connection is asked once a run per host and port, the host's
// other links take its answer, and none of them waits in a slot meanwhile.

#include "EngineFixture.h"

#include "checker/ConnectGate.h"

#include "transfer/base/ResultCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

int RequestsTo(CFakeCrawlTransport& transport, const std::string& prefix)
{
    int count = 0;
    for (const auto& request : transport.Requests())
        count += request.url.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

TEST(DeadHosts, EachHostAndPortIsAskedOnceAndItsLinksTakeItsAnswer)
{
    const struct
    {
        const char* name;
        const char* host; // "http://host:port/"
        int result;
        bool silent;  // the host sent nothing
        int requests; // to the host in the run
        int state;    // of each of its links
    } cases[] = {
        {"refused", "http://refusing:81/", kWsaConnRefused, true, 1, kStateBroken},
        {"no answer within the time-out", "http://mute:82/", kResultTimeout, true, 1, kStateBroken},
        {"unreachable", "http://unreachable:83/", kWsaHostUnreach, true, 1, kStateBroken},
        {"another port of a refusing host", "http://refusing:84/", 0, false, 4, kStateInfoOnly},
        // A time-out after the host sent something is that link's own fate.
        {"a time-out after an answer", "http://slow:85/", kResultTimeout, false, 4, kStateBroken},
        {"a reset is no verdict on the host", "http://resetting:86/", kWsaConnReset, true, 4, kStateBroken},
    };
    CEngineFixture f;
    CFakeReply start;
    for (const auto& c : cases)
    {
        for (int i = 0; i < 4; ++i)
        {
            const std::string url = c.host + std::to_string(i) + ".zip";
            start.links.push_back(url);
            CFakeReply reply;
            reply.resourceType = 2;
            reply.result = c.result;
            reply.silent = c.silent;
            f.transport.m_site[url] = reply;
        }
    }
    f.transport.m_site["http://site/index.html"] = start;
    f.SetTask("http://site/index.html", 10);
    f.RunToEnd();

    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RequestsTo(f.transport, c.host), c.requests);
        for (int i = 0; i < 4; ++i)
        {
            const CLinkNode* node = f.Find(c.host + std::to_string(i) + ".zip");
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->m_state, c.state) << i;
            if (c.state == kStateBroken)
            {
                EXPECT_EQ(node->GetErrorDetail(), c.result) << i;
                EXPECT_EQ(node->GetUrlRecord()->m_status.GetText(), TransferErrorText(c.result)) << i;
            }
        }
    }
}

// Links to a host whose first connection is pending wait without a slot: the
// other hosts' links go on meanwhile. A re-check during the run asks a host
// that gave no answer again.
TEST(DeadHosts, LinksOfAPendingHostWaitOutsideTheSlotsAndARecheckAsksAgain)
{
    CEngineFixture f;
    CFakeReply start;
    for (int i = 0; i < 2 * CLinkChecker::kMaxInFlight; ++i)
    {
        const std::string url = "http://pending:81/" + std::to_string(i) + ".zip";
        start.links.push_back(url);
        f.transport.m_site[url].hold = true; // ends only when stopped
    }
    for (const char* url : {"http://refusing:82/a.zip", "http://refusing:82/b.zip"})
    {
        start.links.push_back(url);
        CFakeReply refused;
        refused.result = kWsaConnRefused;
        refused.silent = true;
        f.transport.m_site[url] = refused;
    }
    for (int i = 0; i < 30; ++i)
    {
        const std::string url = "http://site/p" + std::to_string(i) + ".html";
        start.links.push_back(url);
        f.transport.m_site[url] = CFakeReply{};
    }
    f.transport.m_site["http://site/index.html"] = start;
    f.SetTask("http://site/index.html", 10);
    const int before = ProgressCalls();
    ASSERT_TRUE(f.engine->Start());

    ASSERT_TRUE(f.transport.WaitUntilOnlyHeldRunAfter("http://site/p29.html", 20s));
    EXPECT_EQ(RequestsTo(f.transport, "http://pending:81/"), 1);
    EXPECT_EQ(RequestsTo(f.transport, "http://refusing:82/"), 1);
    const CLinkNode* second = f.Find("http://refusing:82/b.zip");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_state, kStateBroken);

    EXPECT_EQ(f.engine->RecheckLink(second->m_linkId), 1);
    EXPECT_TRUE(f.transport.WaitUntilOnlyHeldRunAfter("http://refusing:82/b.zip", 20s));
    EXPECT_EQ(RequestsTo(f.transport, "http://refusing:82/"), 2);

    f.engine->Stop();
    EXPECT_GE(ProgressCalls(), before + 2);
    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    EXPECT_EQ(f.Find("http://site/p29.html")->m_state, kStateDownloaded);
    EXPECT_EQ(f.Find("http://pending:81/7.zip")->m_state, kStateStopped);
}

// The gate's own bookkeeping where the engine seldom reaches it: a probe
// that ends without a verdict makes the next waiting link the probe, and the
// probes that have waited long enough are found across a wrap of the tick
// count.
TEST(ConnectGate, AnAbandonedProbeHandsOverAndOldProbesAreFoundAcrossTheWrap)
{
    CLinkNode first, second, third, other;
    CConnectGate gate;
    const uint32_t start = 0xFFFFFF00u;
    EXPECT_EQ(gate.Pass(&first, "http://h:81/a", start), CConnectGate::EPass::kStart);
    EXPECT_EQ(gate.Pass(&second, "http://h:81/b", start + 10), CConnectGate::EPass::kHeld);
    EXPECT_EQ(gate.Pass(&third, "http://H:81/c", start + 20), CConnectGate::EPass::kHeld);
    EXPECT_EQ(gate.Pass(&other, "http://h:82/a", start + 0x200), CConnectGate::EPass::kStart);
    EXPECT_FALSE(gate.IsEmpty());

    const std::vector<CConnectGate::CProbe> started = gate.ProbesStartedBy(start + 0x100);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].m_node, &first);
    EXPECT_EQ(started[0].m_host, "h:81");
    EXPECT_EQ(started[0].m_start, start);
    EXPECT_EQ(gate.ProbesStartedBy(start - 1).size(), 0u);

    gate.Abandon(&first);
    EXPECT_EQ(gate.TakeReleased(), &second);
    EXPECT_EQ(gate.Pass(&second, "http://h:81/b", start + 0x300), CConnectGate::EPass::kStart);
    EXPECT_EQ(gate.TakeReleased(), &third);
    EXPECT_EQ(gate.Pass(&third, "http://h:81/c", start + 0x300), CConnectGate::EPass::kHeld);

    gate.Settle(&second, true, kWsaConnRefused);
    EXPECT_EQ(gate.TakeReleased(), &third);
    EXPECT_EQ(gate.TakeReleased(), nullptr);
    EXPECT_TRUE(gate.IsEmpty());
    EXPECT_EQ(gate.Pass(&third, "http://h:81/c", start + 0x300), CConnectGate::EPass::kNoAnswer);
    EXPECT_EQ(gate.NoAnswerResult("http://h/x"), 0);
    EXPECT_EQ(gate.NoAnswerResult("http://h:81/x"), kWsaConnRefused);
    gate.Forget("http://h:81/c");
    EXPECT_EQ(gate.Pass(&third, "http://h:81/c", start + 0x400), CConnectGate::EPass::kStart);
}

// The waiting message names each probe's host and port as an address
// writes them: an IPv6 host in brackets ("[::1]:8080", never "::1:8080"),
// the scheme's port when the link names none.
TEST(ConnectGate, ProbesNameAnIPv6HostInBrackets)
{
    CLinkNode first, second, third;
    CConnectGate gate;
    EXPECT_EQ(gate.Pass(&first, "http://[::1]:8080/a", 0), CConnectGate::EPass::kStart);
    EXPECT_EQ(gate.Pass(&second, "https://[2001:DB8::7]/", 1), CConnectGate::EPass::kStart);
    EXPECT_EQ(gate.Pass(&third, "ftp://example.com/x", 2), CConnectGate::EPass::kStart);
    std::vector<std::string> hosts;
    for (const CConnectGate::CProbe& probe : gate.ProbesStartedBy(2))
        hosts.push_back(probe.m_host);
    EXPECT_EQ(hosts, (std::vector<std::string>{"[::1]:8080", "[2001:db8::7]:443", "example.com:21"}));
}

} // namespace
