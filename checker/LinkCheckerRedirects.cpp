// The verdict of a redirect chain. A link whose server sends it elsewhere
// ends Redirected with the target as its child (FollowRedirect), and the
// target may redirect again, or be a repetition of a URL met elsewhere,
// whose own chain goes on from its first link. A target on the link's own
// site is the page the link names: once it has ended, the link takes what
// became of it (SettleRedirectTo), as the transfer's own following of the
// redirect would have given it, while the target stays a link of its own,
// fetched once however many links and redirects lead to it. Once a run has
// ended, each
// chain is followed to its end: a chain that ends broken, or comes back to
// a URL it has passed (a loop, over one host or several), makes every link
// of it broken, so that the link on its page says what became of it, and
// the report lists it under that page. Its steps keep their own nodes
// below it, and count as no broken links of their own (CLinkStats).

#include "checker/LinkChecker.h"

#include "checker/LinkNode.h"
#include "checker/UrlRecord.h"

#include "transfer/base/ResultCodes.h"
#include "transfer/base/UrlPasswordMask.h"
#include "transfer/client/LinkLocation.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
// The status text of a chain that comes back to a URL it has passed.
constexpr const char* kRedirectLoopText = "redirect loop";

struct CChainVerdict
{
    int m_code = 0;
    std::string m_text;
};

// Whether node is a redirect whose chain has not been judged.
bool IsOpenRedirect(const CLinkNode& node)
{
    return node.m_linkType == kTypeHttpRedirect && node.m_state == kStateRedirected;
}

// Follows the chain from the redirect first (a first occurrence) through
// each step's first occurrence. True with the verdict when the chain ends
// broken or loops; false while it ends well or is still open (a step
// waiting, filtered, stopped).
bool JudgeChain(const CLinkNode* first, CChainVerdict& verdict)
{
    std::unordered_set<const CLinkNode*> passed;
    // A loop that never leaves the site is what the transfer's own limit on
    // such redirects used to end, and says so.
    bool onOneSite = true;
    const CLinkNode* step = first;
    // Bounded by the table's own limit on a chain, with room for the steps
    // reached through repetitions.
    for (int hop = 0; hop <= 2 * CLinkChecker::kMaxRedirectChain + 2; ++hop)
    {
        const CLinkNode* at = step->GetFirstOccurrence();
        if (!IsOpenRedirect(*at))
        {
            if (at->m_state != kStateBroken)
                return false;
            const CUrlRecord* record = at->GetUrlRecord();
            const std::string text = record != nullptr ? record->m_status.GetText() : std::string();
            verdict.m_code = at->GetErrorDetail();
            // A redirect that ended broken already says what its chain did
            // (too many redirects, a loop, or where it leads).
            verdict.m_text = at->m_linkType == kTypeHttpRedirect
                                 ? text
                                 : "redirects to " + MaskUrlPasswords(step->m_url.view()) + ": " + text;
            return true;
        }
        if (!passed.insert(at).second)
        {
            verdict.m_code = kResultTooManyRedirects;
            verdict.m_text = onOneSite ? TransferErrorText(kResultTooManyRedirects) : kRedirectLoopText;
            return true;
        }
        onOneSite = onOneSite && IsSameLocation(first->m_url.view(), at->m_url.view(), false, false);
        const std::vector<CLinkNode*>& targets = at->GetChildren();
        if (targets.empty())
            return false;
        // A redirect checked again has its latest target last.
        step = targets.back();
    }
    return false;
}
} // namespace

void CLinkChecker::SettleRedirectTo(CLinkNode* step)
{
    if (!step->m_redirectStep)
        return;
    CLinkNode* redirect = step->GetParent();
    if (redirect == nullptr || !IsOpenRedirect(*redirect) || !redirect->IsFirstOccurrence() ||
        redirect->GetChildren().back() != step)
        return;
    const bool fetched = step->m_state == kStateDownloaded || step->m_state == kStateInfoOnly;
    if (!fetched && step->m_state != kStateBroken && step->m_state != kStateNotSupported)
        return; // still on its way, stopped, or a redirect itself
    CUrlRecord* from = redirect->GetUrlRecord();
    const CUrlRecord* to = step->GetUrlRecord();
    if (from == nullptr || to == nullptr ||
        !IsSameLocation(redirect->m_url.view(), step->m_url.view(), false, false))
        return;
    if (fetched)
    {
        // The link's page is read at the target, as after a redirect the
        // transfer followed: its content came from there.
        from->SetContentUrl(to->GetContentUrl().empty() ? to->m_url : to->GetContentUrl());
        from->SetContentLocation(to->GetContentLocation());
        from->m_contentType = to->m_contentType;
        from->m_localPath = to->m_localPath;
        from->m_hasLocalCopy = to->m_hasLocalCopy;
        from->m_linkBase = to->m_linkBase;
        from->SetRemoteTime(to->GetRemoteTime());
        from->SetLocalTime(to->GetLocalTime());
        from->SetLocalAttributes(to->GetLocalAttributes());
        UpdateRemoteSize(from, to->m_remoteSize);
        UpdateLocalSize(from, to->m_localSize);
    }
    SetContentKind(from, to->m_contentKind);
    SetLinkStatus(from, to->m_status.m_state, to->m_status.m_code, to->m_status.m_text.str());
    redirect->ApplyUrlRecord(m_stats);
    if (step->m_state == kStateBroken)
        redirect->SetBrokenCounted(step->GetErrorDetail(), m_stats);
    else
        redirect->SetStateCounted(step->m_state, m_stats);
    // Its repetitions follow, and a redirect to this one settles in turn.
    PropagateToRepeats(redirect);
}

void CLinkChecker::SettleRedirectChains()
{
    // Every verdict is worked out before any is given: a chain judged first
    // must not be read as the end of another that passes through it.
    std::vector<std::pair<CLinkNode*, CChainVerdict>> judged;
    for (CLinkNode* node : m_links)
    {
        CChainVerdict verdict;
        if (node->IsFirstOccurrence() && node->GetUrlRecord() != nullptr && IsOpenRedirect(*node) &&
            JudgeChain(node, verdict))
            judged.emplace_back(node, std::move(verdict));
    }
    for (auto& [node, verdict] : judged)
    {
        SetLinkStatus(node->GetUrlRecord(), CUrlStatus::kError, verdict.m_code, verdict.m_text);
        node->SetBrokenCounted(verdict.m_code, m_stats);
        PropagateToRepeats(node);
    }
}
