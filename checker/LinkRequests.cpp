// The per-link half of the engine: joining a new link to the URL record of
// its URL, answering local files and folders at once and offline links from
// the site cache, handing the others to the transfer side, and taking each
// finished transfer back into the record, its first link and the links that
// repeat its URL.

#include "checker/LinkChecker.h"

#include "checker/CacheFilePath.h"
#include "checker/CrawlTransport.h"
#include "checker/LinkNames.h"
#include "checker/LinkNode.h"
#include "checker/MirrorPath.h"
#include "checker/UrlRecord.h"

#include "foundation/files/ConfinedFolder.h"
#include "foundation/files/FileSystem.h"
#include "foundation/files/PathUtils.h"
#include "foundation/links/JobStatus.h"
#include "foundation/links/LinkItem.h"
#include "foundation/links/UrlParts.h"
#include "foundation/stores/SettingIds.h"
#include "platform/core/LocalPath.h"
#include "platform/core/Text.h"
#include "platform/core/TickCount.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferLimits.h"
#include "transfer/client/LinkLocation.h"
#include "transfer/client/LocalNaming.h"
#include "transfer/client/ProtocolClient.h"
#include "transfer/client/ResourceKind.h"
#include "transfer/client/ServerDateText.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace
{
// Job states of the transfer side.
constexpr int kJobStopped = 1;
constexpr int kJobRunning = 3;
constexpr int kJobDone = 4;

// The phase of a job status whose transfer step ran: the body is on disk.
constexpr int kPhaseTransferred = 1;

// Every request of the link checker carries this flag.
constexpr int kCheckRequestFlag = LI_FLAG_BINARY_RESUME;

// The key of a node's URL record: the URL, and for a remote POST link "/"
// and the POST description as well, compared exactly; for a local link the
// file's path. `storage` holds a composed key; a plain URL or path is used
// where it lies.
std::string_view DuplicateKey(const CLinkNode& node, std::string& storage)
{
    if (IsLocalPath(node.m_url))
    {
        // One file is one record however its address is written ("file:///p",
        // "file://localhost/p", "~/p", "//p", "/q/../p"): its file-system
        // path, which has one spelling. Text that names no file (a NUL in
        // it) keys itself, and LocalPathOf finds no file for it.
        if (!ToFileSystemPath(node.m_url.view(), storage) || storage == node.m_url.view())
            return node.m_url;
        return storage;
    }
    // One URL written two ways ("café.html", "caf%C3%A9.html", "caf%c3%a9")
    // is one record, so it is fetched once: bytes outside ASCII are keyed
    // as their escapes, and escapes with upper-case digits.
    const bool plain = std::none_of(node.m_url.begin(), node.m_url.end(),
                                    [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '%'; });
    if (plain && node.GetPostDescription().empty())
        return node.m_url;
    storage.clear();
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < node.m_url.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(node.m_url[i]);
        if (c >= 0x80)
            storage.append({'%', kHex[c >> 4], kHex[c & 15]});
        else if (c == '%' && i + 2 < node.m_url.size() && std::isxdigit(static_cast<unsigned char>(node.m_url[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(node.m_url[i + 2])))
        {
            storage.append({'%', static_cast<char>(std::toupper(static_cast<unsigned char>(node.m_url[i + 1]))),
                            static_cast<char>(std::toupper(static_cast<unsigned char>(node.m_url[i + 2])))});
            i += 2;
        }
        else
            storage += static_cast<char>(c);
    }
    if (!node.GetPostDescription().empty())
        storage += "/" + node.GetPostDescription();
    return storage;
}

// The file-system path of a local link's text; empty when the text names no
// file, so that nothing is looked at in its place (the text cut at a NUL,
// or a relative "file://host/x").
std::string LocalPathOf(const std::string& url)
{
    std::string path;
    (void)ToFileSystemPath(url, path);
    return path;
}

int64_t NonNegative(int64_t value)
{
    return value < 0 ? 0 : value;
}

int64_t GetInt64Property(const IPropertySet& set, int id)
{
    return GetInt64Or(set, id, 0);
}

COleDateTime ParsedDate(const CLinkItem& item, int id)
{
    COleDateTime date;
    date.m_status = COleDateTime::invalid;
    std::string text;
    if (item.GetString(id, text) && !text.empty())
        ParseDateText(text, date);
    return date;
}

// Whether a redirect of the remote link at url leads to this machine's files:
// the target is local path text, or a "file:" address in any letter case.
bool IsLocalRedirect(const std::string& url, const std::string& target)
{
    return !IsLocalPath(url) && (IsLocalPath(target) || StartsWithNoCase(target, "file:"));
}

// Whether node is a start link of the task, or a page its redirects led to:
// the top of its chain of redirects is the root, or a start child of a list,
// project or URL template root.
bool IsStartLink(const CLinkNode* node)
{
    if (node->m_scope != kScopeInternal)
        return false;
    while (node->GetParent() != nullptr && node->GetParent()->m_linkType == kTypeHttpRedirect)
        node = node->GetParent();
    const CLinkNode* parent = node->GetParent();
    return parent == nullptr || (parent->GetParent() == nullptr && (parent->m_linkType == kTypeUrlList ||
                                                                    parent->m_linkType == kTypeGenericUrl));
}

// Consecutive redirect links from node upwards.
int RedirectChainLength(const CLinkNode* node)
{
    int length = 0;
    for (; node != nullptr && node->m_linkType == kTypeHttpRedirect; node = node->GetParent())
        ++length;
    return length;
}

// The page the chain of redirects ending at node began on; null for none.
const CLinkNode* RedirectChainPage(const CLinkNode* node)
{
    const CLinkNode* page = node->GetParent();
    while (page != nullptr && page->m_linkType == kTypeHttpRedirect)
        page = page->GetParent();
    return page;
}

// The interest of a redirect's target, as a link to it on the page its
// chain began on has: internal on that page's site, external elsewhere,
// extra external beyond an external page. It depends on the address and
// not on the way there, so that every occurrence of a URL has one interest
// whichever occurrence the crawl meets first.
int RedirectTargetScope(const CLinkNode* node, const std::string& target, bool treatSubdomains)
{
    if (node->m_scope == kScopeExtraExternal)
        return kScopeExtraExternal;
    const CLinkNode* page = RedirectChainPage(node);
    if (page == nullptr || !IsSameLocation(page->m_url.view(), target, false, treatSubdomains))
        return kScopeExternal;
    return kScopeInternal;
}

// The site level of an internal redirect target below node: the one that
// leads to the site entry of the page its chain began on, as a link on that
// page does, so a copy files it below the same folder.
int RedirectTargetSiteLevel(const CLinkNode* node)
{
    const CLinkNode* page = RedirectChainPage(node);
    return page == nullptr ? 0 : RedirectChainLength(node) + 1 + page->m_siteLevel;
}

} // namespace

// ---- Sizes and status ------------------------------------------------------------

void CLinkChecker::UpdateLocalSize(CUrlRecord* record, int64_t size)
{
    m_stats.m_localSize += NonNegative(size) - NonNegative(record->m_localSize);
    record->m_localSize = size;
    m_stats.Touch();
}

void CLinkChecker::UpdateRemoteSize(CUrlRecord* record, int64_t size)
{
    m_stats.m_remoteSize += NonNegative(size) - NonNegative(record->m_remoteSize);
    record->m_remoteSize = size;
    m_stats.Touch();
}

void CLinkChecker::SetLinkStatus(CUrlRecord* record, int status, int code, const std::string& text)
{
    record->m_status.SetState(status, code);
    record->SetText(text);
}

void CLinkChecker::SetContentKind(CUrlRecord* record, int kind)
{
    if (record->m_contentKind == kind)
        return;
    record->m_contentKind = kind;
    record->m_contentKindStamp = NextChangeStamp(record->m_contentKindStamp);
}

void CLinkChecker::StoreInSiteCacheLater(std::unique_ptr<CLinkItem> response)
{
    if (std::this_thread::get_id() == m_crawlThread)
        m_siteCacheBacklog.push_back(std::move(response));
    else
        m_services.m_transport->StoreSiteCache(*response);
}

void CLinkChecker::StoreSiteCacheBacklog(SiteCacheBacklog backlog)
{
    for (const std::unique_ptr<CLinkItem>& response : backlog)
        m_services.m_transport->StoreSiteCache(*response);
}

void CLinkChecker::ParsePageLater(CLinkNode* node, CEngineLock& lock, std::unique_ptr<CPageBody> body)
{
    if (m_parseStage && std::this_thread::get_id() == m_crawlThread)
        m_parseStage->Submit(*node, std::move(body));
    else
        ParsePage(node, lock);
}

void CLinkChecker::ParsePage(CLinkNode* node, CEngineLock& lock)
{
    if (m_services.m_parsePage == nullptr)
        return;
    // The parse lets the lock go, and a shorter path to the page may be
    // found meanwhile.
    const int depth = node->m_depth;
    m_services.m_parsePage(*this, *node, lock);
    if (node->m_depth < depth)
        LowerChildrenDepth(node);
}

// ---- PrepareLink -----------------------------------------------------------------

CUrlRecord* CLinkChecker::PrepareLink(CLinkNode* node, CEngineLock& lock, std::vector<CLocalCopyProbe>* probesLater)
{
    if (node->GetUrlRecord() != nullptr)
        return node->GetUrlRecord();
    if (node->m_state == kStateFiltered && node->m_repetition == -1)
    {
        CFilteredUrl& filtered = m_filteredOccurrences[node->m_url];
        if (filtered.m_first == nullptr)
            filtered.m_first = node;
        node->SetRepetitionCounted(++filtered.m_occurrences, m_stats);
    }
    if (!node->IsCheckable())
        return nullptr;
    std::string composed;
    const std::string_view key = DuplicateKey(*node, composed);
    // A plain URL is its own key: the record shares the node's text.
    CUrlRecord* record = key.data() == node->m_url.data() ? m_urlRecords.FindOrAddShared(node->m_url)
                                                          : m_urlRecords.FindOrAdd(key);
    node->AttachToUrlRecord(record, m_stats);
    if (record->m_firstNode != node)
    {
        m_urlRecords.AddRepeat(*record, record->m_firstNode->m_linkId, node->m_linkId);
        OfferDepth(node);
    }

    if (record->m_status.m_state == CUrlStatus::kNew)
    {
        if (node->m_state == kStateNotSupported)
        {
            SetContentKind(record, node->m_linkType);
            record->m_url = node->m_url;
            SetLinkStatus(record, CUrlStatus::kError, kResultNotSupported, "Not supported");
        }
        else if (IsLocalPath(node->m_url))
        {
            if (node->m_linkType == kTypeUnknown)
                node->SetLinkTypeCounted(GetResourceKind({}, node->m_url.str()), m_stats);
            record->SetLocalTime(node->GetTime());
            SetContentKind(record, node->m_linkType);
            record->m_url.clear();
            record->m_localPath = LocalPathOf(node->m_url.str());
            CheckLocalLink(node, false, lock);
        }
        else
        {
            record->SetRemoteTime(node->GetTime());
            SetContentKind(record, node->m_linkType);
            record->m_url = node->m_url;
            // An external link of a copy is fetched only when the user asks
            // for it (Check external links): until then it takes no name in
            // the copy, where the names go to the files the copy holds, and
            // the site's own pages find theirs free ("index[2].html" beside
            // "index.html", not a number counted over every site linked).
            const bool namedWhenFetched =
                node->m_state == kStateIsExternal && GetIntOr(m_task, TASK_ACTION) == kActionDownload;
            if (!namedWhenFetched)
                record->m_localPath = TakeLocalPath(MakeLocalPath(node));
            UpdateRemoteSize(record, node->m_linkType == kTypeFtpList ? -1 : node->m_size);
            if (record->m_url.empty())
                SetLinkStatus(record, CUrlStatus::kError, kResultEmptyParameter, "empty url");
            else if (namedWhenFetched)
            {
                // Named, and its file looked at, by StartLink.
            }
            else if (record->m_localPath.empty())
                SetLinkStatus(record, CUrlStatus::kError, kResultEmptyParameter, "empty local path");
            else if (probesLater != nullptr)
                probesLater->push_back({record, record->m_localPath.str()});
            else
                SetLocalCopyInfo(record, LookAtLocalCopy(record->m_localPath.str()));
        }
    }
    node->TakeLocalCopyFromRecord();
    if (record->m_status.m_state == CUrlStatus::kNew)
        record->m_status.SetState(CUrlStatus::kWaiting, 0);
    return record;
}

CLinkChecker::CLocalCopyInfo CLinkChecker::LookAtLocalCopy(const std::string& path)
{
    CLocalCopyInfo info;
    if (!GetFileInfo(path, info.m_size, info.m_time, info.m_attributes))
        info.m_size = -1;
    return info;
}

void CLinkChecker::SetLocalCopyInfo(CUrlRecord* record, const CLocalCopyInfo& info)
{
    record->SetLocalTime(info.m_time);
    record->SetLocalAttributes(info.m_attributes);
    UpdateLocalSize(record, info.m_size);
}

void CLinkChecker::PrepareLinks(const std::vector<CLinkNode*>& nodes, CEngineLock& lock)
{
    std::vector<CLocalCopyProbe> probes;
    for (CLinkNode* node : nodes)
        PrepareLink(node, lock, &probes);
    if (probes.empty())
        return;
    std::vector<CLocalCopyInfo> found;
    found.reserve(probes.size());
    lock.unlock();
    for (const CLocalCopyProbe& probe : probes)
        found.push_back(LookAtLocalCopy(probe.m_path));
    lock.lock();
    for (size_t i = 0; i < probes.size(); ++i)
    {
        // A URL whose transfer began meanwhile learns of its local copy from
        // the transfer, which looked later.
        CUrlRecord* record = probes[i].m_record;
        if (record->m_status.m_state == CUrlStatus::kWaiting && record->m_jobId == 0)
            SetLocalCopyInfo(record, found[i]);
    }
}

CSharedText CLinkChecker::TakeLocalPath(const std::string& path)
{
    if (path.empty())
        return {};
    CSharedText taken(path);
    if (m_localPathsTaken.insert(taken).second)
        return taken;
    // "name[2].ext", "name[3].ext", ... in the same folder.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const size_t split = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? dot : path.size();
    for (int n = 2;; ++n)
    {
        taken = path.substr(0, split) + "[" + std::to_string(n) + "]" + path.substr(split);
        if (m_localPathsTaken.insert(taken).second)
            return taken;
    }
}

std::string CLinkChecker::MakeLocalPath(const CLinkNode* node) const
{
    if (GetIntOr(m_task, TASK_ACTION) != kActionDownload || node->m_linkType == kTypeFtpList)
        return MakeCacheFilePath(*m_services.m_settings, node->m_url);
    const std::string folder = m_task.GetStringValue(TASK_DOWNLOAD_FOLDER);
    std::string relative;
    if (const CLinkNode* entry = node->GetSiteEntry())
    {
        // The part of the URL below the page where its site was entered.
        int scheme = 0;
        const std::string base = StripUrlScheme(entry->m_url.c_str(), false, scheme);
        const std::string url = StripUrlScheme(node->m_url.c_str(), false, scheme);
        relative = MirrorRelativePath(base, url);
    }
    else
    {
        int scheme = 0;
        const std::string_view address = StripUrlScheme(node->m_url.c_str(), false, scheme);
        // The last segment of the path with the query after it; empty when
        // the address names a folder ("http://host", "http://host/",
        // ".../docs/").
        const size_t pathStart = std::min(address.find_first_of("/?#"), address.size());
        const size_t queryStart = std::min(address.find_first_of("?#", pathStart), address.size());
        const size_t lastSlash = address.substr(0, queryStart).find_last_of('/');
        relative = address.substr(lastSlash == std::string_view::npos || lastSlash < pathStart ? pathStart : lastSlash + 1);
        // A folder's own address is saved as its page, index.html, as every
        // folder below the start page is: an empty name becomes the folder's
        // page below. Only a page named without an extension gets one.
        if (!relative.empty() && (scheme == URL_SCHEME_HTTP || scheme == URL_SCHEME_HTTPS) &&
            relative.find('.') == std::string::npos)
            relative += "[default].html";
    }
    std::string path = MirrorPathBelow(folder, relative);
    // A folder already made for the pages below this URL: the URL's own
    // page goes inside it, as a URL ending in '/' would.
    if (DirectoryExists(path))
        path = CombinePath(path, std::string(kFolderPageName));
    return path;
}

// ---- Local links -----------------------------------------------------------------

void CLinkChecker::CheckLocalLink(CLinkNode* node, bool parseNow, CEngineLock& lock)
{
    CUrlRecord* record = node->GetUrlRecord();
    if (record->m_contentKind == kTypeLocalFolder)
    {
        if (DirectoryExists(record->m_localPath.str()))
        {
            record->m_hasLocalCopy = true;
            SetLinkStatus(record, CUrlStatus::kDone, 0, "OK (Local directory)");
        }
        else
        {
            record->m_hasLocalCopy = false;
            SetLinkStatus(record, CUrlStatus::kError, kResultNotFound, "Local directory NOT found");
            node->SetBrokenCounted(kResultNotFound, m_stats);
        }
        return;
    }
    if (!record->m_url.empty())
        return;
    CheckLocalFile(node, record, parseNow, lock);
}

void CLinkChecker::CheckLocalFile(CLinkNode* node, CUrlRecord* record, bool parseNow, CEngineLock& lock)
{
    if (record->m_localSize < 0)
    {
        int64_t size = -1;
        COleDateTime time;
        uint32_t attributes = 0;
        if (!GetFileInfo(record->m_localPath.str(), size, time, attributes))
        {
            record->m_hasLocalCopy = false;
            SetLinkStatus(record, CUrlStatus::kError, kResultNotFound, "Local file not found");
            node->SetBrokenCounted(kResultNotFound, m_stats);
            return;
        }
        node->SetSize(size);
        node->SetTime(time);
        record->SetLocalTime(time);
        record->SetLocalAttributes(attributes);
        record->m_hasLocalCopy = true;
        UpdateLocalSize(record, size);
    }
    else
    {
        UpdateLocalSize(record, node->m_size);
        record->m_hasLocalCopy = true;
    }
    if (record->m_contentKind != kTypeHtml)
    {
        SetLinkStatus(record, CUrlStatus::kDone, 0, "OK (local file)");
        node->SetStateCounted(kStateDownloaded, m_stats);
        return;
    }
    SetLinkStatus(record, CUrlStatus::kDone, 0, "OK (local HTML)");
    if (parseNow)
    {
        node->SetStateCounted(kStateDownloaded, m_stats);
        ParsePage(node, lock);
    }
}

// ---- StartLink -------------------------------------------------------------------

int CLinkChecker::StartLink(CLinkNode* node, CEngineLock& lock)
{
    CUrlRecord* record = node->GetUrlRecord();
    if (IsStopRequested() || record == nullptr)
    {
        node->SetStateCounted(kStateStopped, m_stats);
        return 0;
    }
    const CLinkNode* first = node->GetFirstOccurrence();
    if (first != node)
    {
        // A repetition follows its first link: now when that has ended,
        // else through PropagateToRepeats when it ends.
        if (first->m_state != kStateUnknown && first->m_state != kStateWaiting && first->m_state != kStateProcessing)
        {
            node->SyncFromFirst(m_stats);
            SettleRedirectTo(node);
        }
        return 0;
    }
    switch (record->m_status.m_state)
    {
    case CUrlStatus::kDone:
        // A local file or folder was looked at when its link was prepared;
        // at the depth limit it is not read for links.
        if (record->m_url.empty() && IsLocalPath(node->m_url) && IsCheckedAtDepthLimit(node, record))
        {
            const bool page = record->m_contentKind == kTypeHtml || record->m_contentKind == kTypeLocalFolder;
            node->SetStateCounted(page ? kStateInfoOnly : kStateDownloaded, m_stats);
            return 0;
        }
        node->SetStateCounted(kStateDownloaded, m_stats);
        ParsePage(node, lock);
        return 0;
    case CUrlStatus::kError:
        record->m_status.SetState(CUrlStatus::kWaiting, 0);
        break;
    case CUrlStatus::kWaiting:
        break;
    default:
        node->SetBrokenCounted(kResultTooManyRedirects, m_stats);
        return 0;
    }
    if (record->m_url.empty() && IsLocalPath(node->m_url))
    {
        const bool follow = !IsCheckedAtDepthLimit(node, record);
        if (record->m_contentKind == kTypeLocalFolder)
            CheckLocalLink(node, follow, lock);
        else
            CheckLocalFile(node, record, follow, lock);
        // Found and not followed: a page or folder at the depth limit, as
        // a remote one asked only for its headers.
        if (node->m_state == kStateWaiting && !follow)
            node->SetStateCounted(kStateInfoOnly, m_stats);
        else if (record->m_contentKind == kTypeLocalFolder && node->m_state == kStateWaiting)
        {
            node->SetStateCounted(kStateDownloaded, m_stats);
            ParsePage(node, lock);
        }
        return 0;
    }
    // A local file the user did not allow to send is never requested.
    if (node->IsPostFileWithheld())
    {
        SetLinkStatus(record, CUrlStatus::kError, kResultAccessDenied, kPostFileWithheldText);
        node->SetBrokenCounted(kResultAccessDenied, m_stats);
        return 0;
    }
    // A link that took no name in the copy when it was found (an external
    // one) takes it now that its file is fetched.
    if (record->m_localPath.empty() && GetIntOr(m_task, TASK_ACTION) == kActionDownload)
    {
        record->m_localPath = TakeLocalPath(MakeLocalPath(node));
        if (record->m_localPath.empty())
        {
            SetLinkStatus(record, CUrlStatus::kError, kResultEmptyParameter, "empty local path");
            node->SetBrokenCounted(kResultEmptyParameter, m_stats);
            return 0;
        }
        SetLocalCopyInfo(record, LookAtLocalCopy(record->m_localPath.str()));
        node->TakeLocalCopyFromRecord();
    }
    CLinkItem request;
    if (!BuildRequest(node, record, request))
    {
        SetLinkStatus(record, CUrlStatus::kError, kResultInvalidParameter, CannotParseUrlText(record->m_url.view()));
        node->SetBrokenCounted(kResultInvalidParameter, m_stats);
        return 0;
    }
    if (GetIntOr(m_task, TASK_ACTION) == kActionBrowseOffline)
    {
        AnswerOffline(node, record, request, lock);
        return 0;
    }
    request.SetOperationAndFlags(ChooseRequestKind(node, record, request), 0);
    request.SetFlag(kCheckRequestFlag);
    // A host that gives no answer is asked once a run (HoldForConnection),
    // and no request waits in a slot between attempts.
    request.SetFlag(LI_FLAG_NO_ANSWER_IS_FINAL);
    // The host's first link of the run holds no transfer slot of the
    // others' until the host answers.
    if (m_connectGate.IsProbe(node))
        request.SetFlag(LI_FLAG_FIRST_CONTACT);
    // A body that goes to the cache is read for its links only, and no
    // further than the parser reads; a site copy keeps every byte.
    if (GetIntOr(m_task, TASK_ACTION) != kActionDownload)
        request.SetFlag(LI_FLAG_READ_FOR_LINKS);
    // A redirect on the site comes back as the other sites' do, and its
    // target becomes a link of its own (FollowRedirect): fetched once, by
    // its own record, however many redirects and pages lead to it. A copy
    // keeps each URL's file where its own name puts it, and a POST keeps
    // what its redirect's code says of the method: their transfers follow
    // such redirects themselves.
    if (GetIntOr(m_task, TASK_ACTION) != kActionDownload && node->GetPostDescription().empty())
        request.SetFlag(LI_FLAG_REDIRECTS_TO_CALLER);
    SubmitRequest(node, record, std::move(request));
    return 0;
}

CUrlRecord* CLinkChecker::GatedRecord(CLinkNode* node) const
{
    CUrlRecord* record = node->GetUrlRecord();
    if (IsStopRequested() || record == nullptr || node->GetFirstOccurrence() != node || record->m_url.empty() ||
        IsLocalPath(record->m_url) || GetIntOr(m_task, TASK_ACTION) == kActionBrowseOffline)
        return nullptr;
    if (record->m_status.m_state != CUrlStatus::kWaiting && record->m_status.m_state != CUrlStatus::kError)
        return nullptr;
    return record;
}

bool CLinkChecker::HoldForHost(CLinkNode* node)
{
    const CUrlRecord* record = GatedRecord(node);
    return record != nullptr && m_hostGate.Hold(node, record->m_url.c_str());
}

bool CLinkChecker::NextQueuedIsProbe()
{
    if (m_connectGate.GetProbeCount() >= static_cast<size_t>(kMaxFirstContacts))
        return false;
    CLinkNode* node = PeekNextQueued();
    const CUrlRecord* record = node != nullptr ? GatedRecord(node) : nullptr;
    return record != nullptr && m_connectGate.IsNewHost(record->m_url.c_str());
}

size_t CLinkChecker::InFlightLimit() const
{
    // The links in flight end and the parse threads merge what waits; the
    // next fill after that starts requests again.
    if (GetPendingParses() >= kMaxPendingParses)
        return 0;
    return static_cast<size_t>(m_maxInFlight) +
           (m_services.m_transport->PreparesJobs() ? static_cast<size_t>(kPreparedRequests) : 0);
}

size_t CLinkChecker::SlotsTaken(const NodeList& inFlight) const
{
    // Probes beyond those the transfer side lets wait at once take slots as
    // any link does: a page linking to a thousand new hosts does not put a
    // thousand requests in flight.
    const size_t probes = std::min(m_connectGate.GetProbeCount(), static_cast<size_t>(kMaxFirstContacts));
    return inFlight.size() - std::min(inFlight.size(), probes);
}

bool CLinkChecker::HoldForConnection(CLinkNode* node)
{
    CUrlRecord* record = GatedRecord(node);
    if (record == nullptr)
        return false;
    switch (m_connectGate.Pass(node, record->m_url.c_str(), GetTickCount()))
    {
    case CConnectGate::EPass::kStart:
        return false;
    case CConnectGate::EPass::kHeld:
        return true;
    case CConnectGate::EPass::kNoAnswer:
        break;
    }
    // The host's first link of the run got no answer: this one takes the
    // same without asking again.
    const int result = m_connectGate.NoAnswerResult(record->m_url.c_str());
    node->SetBrokenCounted(result, m_stats);
    SetLinkStatus(record, CUrlStatus::kError, result, TransferErrorText(result));
    PropagateToRepeats(node);
    return true;
}

void CLinkChecker::SettleConnection(const CLinkNode* node, const CJobStatus& status, bool known,
                                    int64_t received)
{
    if (!known || status.m_result == kResultStopped || IsStopRequested())
        m_connectGate.Abandon(node);
    else
        m_connectGate.Settle(
            node, status.m_state == kJobStopped && received == 0 && IsNoAnswerResult(status.m_result),
            status.m_result);
}

CLinkChecker::CUnansweredHosts CLinkChecker::GetUnansweredHosts() const
{
    CEngineLock lock(m_lock);
    ICrawlTransport& transport = *m_services.m_transport;
    const uint32_t now = GetTickCount();
    const int64_t timeoutMs = CProtocolClient::ConnectionTimeoutMs(*m_services.m_settings);
    CUnansweredHosts unanswered;
    int64_t leftMs = 0;
    for (const CConnectGate::CProbe& probe : m_connectGate.ProbesStartedBy(now - kUnansweredAfterMs))
    {
        // A request still queued behind others has not asked its host yet;
        // one that brought any byte has its answer, and so has one whose
        // question about the host waits for the user.
        const CUrlRecord* record = probe.m_node->GetUrlRecord();
        CJobStatus status;
        CLinkItem properties;
        if (record == nullptr || transport.GetJobStatus(record->m_jobId, status) != 0 ||
            status.m_state != kJobRunning || transport.IsJobAsking(record->m_jobId) ||
            transport.GetJobProperties(record->m_jobId, properties) != 0 ||
            GetInt64Or(properties, LI_BYTES_RECEIVED, 0) != 0)
            continue;
        unanswered.m_hosts.push_back(probe.m_host);
        leftMs = std::max(leftMs, timeoutMs - static_cast<int64_t>(now - probe.m_start));
    }
    // Whole seconds, rounded up: "0 s left" only once the time is up.
    unanswered.m_secondsLeft = static_cast<int>((leftMs + 999) / 1000);
    return unanswered;
}

bool CLinkChecker::BuildRequest(const CLinkNode* node, const CUrlRecord* record, CLinkItem& request) const
{
    if (!request.SetUrl(record->m_url.c_str(), false))
        return false;
    if (request.GetUrl().empty())
        request.SetString(LI_URL_PATH, "/");
    request.LoadOptionsFrom(*m_services.m_settings);
    request.SetString(LI_LOCAL_FILE, record->m_localPath.c_str());
    // A copy's files are written from its folder on, never through a folder
    // of the copy that is (or becomes) a link to elsewhere; the job refuses
    // such a path (kPathThroughLinkText). Cache files start from the cache
    // folder, which the job knows itself.
    if (GetIntOr(m_task, TASK_ACTION) == kActionDownload)
        request.SetString(LI_LOCAL_ROOT, m_task.GetStringValue(TASK_DOWNLOAD_FOLDER).c_str());
    // The URL's log goes on where its last request left it.
    if (record->m_logId != 0)
        request.SetInt(LI_LOG_ID, record->m_logId);
    // The task's choice, kept when the job's run loads the program's settings.
    request.SetFlag(LI_REQUEST_OPTIONS, LI_OPTION_SEND_REFERRER, GetIntOr(m_task, TASK_ENABLE_REFERRER) != 0);
    request.SetFlag(LI_REQUEST_OPTIONS, LI_OPTION_OWN_REFERRER_CHOICE, true);
    const CSharedText& referrer = node->GetReferrer();
    if (!IsLocalPath(referrer))
        request.SetString(LI_REFERRER, referrer.c_str());
    return true;
}

bool CLinkChecker::IsCheckedAtDepthLimit(const CLinkNode* node, const CUrlRecord* record) const
{
    const int action = GetIntOr(m_task, TASK_ACTION);
    if (action == kActionDownload || action == kActionBrowse || record->m_recheck)
        return false;
    // The pages above the limit are still read whole: their links are the
    // ones the limit holds (the start page of a depth-1 check among them).
    return node->m_depth >= GetIntOr(m_task, TASK_RECURSION) && GetIntOr(m_task, TASK_FINISH_ON_MAX_REC) != 0;
}

int CLinkChecker::ChooseRequestKind(const CLinkNode* node, const CUrlRecord* record, CLinkItem& request) const
{
    if (IsCheckedAtDepthLimit(node, record))
        return LI_OP_FILE_INFO;
    const int action = GetIntOr(m_task, TASK_ACTION);
    if (action == kActionDownload || action == kActionBrowse || record->m_recheck)
        return LI_OP_DOWNLOAD;
    if (node->m_url.empty() || node->m_linkType == kTypeHtml)
        return LI_OP_DOWNLOAD;
    if (!node->GetPostDescription().empty())
    {
        const std::string_view body = node->GetPostDescription();
        request.SetBlob(LI_POST_DATA, reinterpret_cast<const uint8_t*>(body.data()), static_cast<int>(body.size()));
        return LI_OP_DOWNLOAD;
    }
    if (node->m_scope == kScopeExternal || node->m_scope == kScopeExtraExternal)
        return LI_OP_FILE_INFO;
    return LI_OP_CHECK;
}

void CLinkChecker::AnswerOffline(CLinkNode* node, CUrlRecord* record, CLinkItem& request, CEngineLock& lock)
{
    const bool found = m_services.m_transport->LookupSiteCache(request);
    if (found)
    {
        ApplyResponse(record, request);
        node->ApplyUrlRecord(m_stats);
    }
    const char* notOffline = "File info is not available offline";
    if (FileExists(record->m_localPath.str()))
    {
        int64_t size = GetFileSize64(record->m_localPath.str());
        if (found && size == record->m_remoteSize)
        {
            record->m_hasLocalCopy = true;
            node->SetStateCounted(kStateDownloaded, m_stats);
            SetLinkStatus(record, CUrlStatus::kDone, 0, "");
            ParsePage(node, lock);
        }
        else if (found)
        {
            record->m_hasLocalCopy = false;
            node->SetStateCounted(kStateInfoOnly, m_stats);
            SetLinkStatus(record, CUrlStatus::kDone, 0, "");
        }
        else
        {
            record->m_hasLocalCopy = true;
            node->SetStateCounted(kStateNotAvailableOffline, m_stats);
            SetLinkStatus(record, CUrlStatus::kError, kResultNotFound, notOffline);
        }
        return;
    }
    record->m_hasLocalCopy = false;
    if (found)
    {
        node->SetStateCounted(kStateInfoOnly, m_stats);
        SetLinkStatus(record, CUrlStatus::kDone, 0, "");
    }
    else
    {
        node->SetStateCounted(kStateNotAvailableOffline, m_stats);
        SetLinkStatus(record, CUrlStatus::kError, kResultNotFound, notOffline);
    }
}

void CLinkChecker::SubmitRequest(CLinkNode* node, CUrlRecord* record, CLinkItem&& request)
{
    // Until StartRequests files its job, the record has none: a command that
    // stops links waits for the filing (WaitForRequestsFiled); one that
    // stops the link meanwhile all the same (from the crawl thread itself)
    // finds no job to stop, and StartRequests removes the job it made for
    // nothing.
    // A host's probe starts at once, beside the slots; every other request
    // waits for its slot in the transport when it holds prepared ones.
    const bool prepare = m_services.m_transport->PreparesJobs() && !request.TestFlag(LI_FLAG_FIRST_CONTACT);
    m_requestsToStart.push_back(
        {node, std::exchange(record->m_jobId, 0), std::make_unique<CLinkItem>(std::move(request)), prepare});
    SetLinkStatus(record, CUrlStatus::kWorking, 0, "");
    node->SetStateCounted(kStateProcessing, m_stats);
}

void CLinkChecker::StartRequests(CEngineLock& lock)
{
    if (m_requestsToStart.empty())
        return;
    std::vector<CRequestToStart> requests = std::exchange(m_requestsToStart, {});
    m_requestsStarting = static_cast<int>(requests.size());
    UnlockForWait(lock);
    MakeAndStartJobs(requests);
    lock.lock();
    FileStartedJobs(requests);
    m_requestsStarting = 0;
    m_requestsFiled.notify_all();
}

void CLinkChecker::WaitForRequestsFiled(CEngineLock& lock)
{
    if (std::this_thread::get_id() == m_crawlThread)
        return;
    m_requestsFiled.wait(lock, [this] { return m_requestsStarting == 0; });
}

void CLinkChecker::MakeAndStartJobs(std::vector<CRequestToStart>& requests)
{
    ICrawlTransport& transport = *m_services.m_transport;
    for (CRequestToStart& request : requests)
    {
        if (request.m_jobId != 0 && transport.UpdateJobRequest(request.m_jobId, *request.m_request) == 1)
            request.m_jobId = 0;
        if (request.m_jobId == 0)
            transport.AddJob(std::move(*request.m_request), request.m_jobId);
        request.m_started = request.m_jobId != 0 && (request.m_prepare
                                                         ? transport.PrepareJob(request.m_jobId, m_maxInFlight) == 0
                                                         : transport.StartJob(request.m_jobId) == 0);
    }
}

void CLinkChecker::FileStartedJobs(const std::vector<CRequestToStart>& requests)
{
    std::vector<int> unwanted;
    for (const CRequestToStart& request : requests)
    {
        CLinkNode* node = request.m_node;
        CUrlRecord* record = node->GetUrlRecord();
        const int jobId = request.m_jobId;
        if (node->m_state != kStateProcessing)
        {
            // Stopped by a command while its job was being made.
            if (jobId != 0)
                unwanted.push_back(jobId);
            continue;
        }
        record->m_jobId = jobId;
        if (request.m_started)
        {
            m_inFlightIds.push_back(jobId);
            continue;
        }
        // A job that cannot be started is lost: the link ends Stopped, so
        // that a later run tries it again, and nothing is left in flight.
        SetLinkStatus(record, CUrlStatus::kError, kResultStopped, "xfer stopped");
        node->SetStateCounted(kStateStopped, m_stats);
        m_connectGate.Abandon(node);
    }
    if (!unwanted.empty())
        m_services.m_transport->RemoveJobs(unwanted.data(), static_cast<int>(unwanted.size()));
}

// ---- Results ---------------------------------------------------------------------

int CLinkChecker::OnTransferDone(CUrlRecord* record, CEngineLock& lock)
{
    CLinkNode* node = record->m_firstNode;
    ICrawlTransport& transport = *m_services.m_transport;
    const bool stopping = IsStopRequested() || node->m_state == kStateStopped;
    if (stopping)
        transport.StopJob(record->m_jobId);
    CJobEnd end;
    const int taken = transport.TakeEndedJob(record->m_jobId, end);
    if (taken == 2)
        return 0; // still waits or runs
    const bool known = taken == 0;
    CJobStatus& status = end.m_status;
    if (known)
        KeepJobLog(record, end.m_logId);
    const int jobId = std::exchange(record->m_jobId, 0);
    std::string text;
    int64_t received = -1;
    if (!known)
    {
        node->SetStateCounted(kStateStopped, m_stats);
        status.m_state = kJobStopped;
        status.m_result = kResultStopped;
        text = "xfer stopped";
    }
    else
    {
        UpdateLocalSize(record, status.m_localBytes);
        if (stopping)
        {
            status.m_state = kJobStopped;
            status.m_result = kResultStopped;
        }
    }
    if (known && (status.m_state == kJobDone || status.m_state == kJobStopped))
    {
        std::unique_ptr<CLinkItem> response = std::move(end.m_response);
        std::string statusLine;
        response->GetString(LI_STATUS_LINE, statusLine);
        std::string localError;
        response->GetString(LI_LOCAL_ERROR, localError);
        std::string refusal;
        response->GetString(LI_AUTH_REFUSAL, refusal);
        received = GetInt64Or(*response, LI_BYTES_RECEIVED, 0);
        TakeTransferTotals(record, *response);
        if (status.m_state == kJobDone)
        {
            ApplyResponse(record, *response);
            text = record->m_contentKind == kTypeFtpList ? "OK (FTP list)"
                   : record->m_contentKind == kTypeHtml  ? "OK (downloaded HTML)"
                                                         : "OK (downloaded file)";
            SetLinkStatus(record, kJobDone, 0, text);
            node->ApplyUrlRecord(m_stats);
            if (status.m_phase == kPhaseTransferred)
            {
                m_stats.m_bytesDownloaded += NonNegative(GetInt64Property(*response, LI_ATTEMPT_BYTES_DOWN));
                m_stats.Touch();
                record->m_hasLocalCopy = true;
                node->SetStateCounted(kStateDownloaded, m_stats);
                ParsePageLater(node, lock, std::move(end.m_pageBody));
            }
            else
            {
                record->m_hasLocalCopy = false;
                node->SetStateCounted(kStateInfoOnly, m_stats);
            }
        }
        else if (status.m_result == kResultRedirectOutside)
        {
            text = "redirected";
            FollowRedirect(node, record, *response, lock);
            if (node->m_state == kStateBroken)
                text = TransferErrorText(kResultTooManyRedirects);
        }
        else if (status.m_result == kResultNotSupported)
        {
            node->SetStateCounted(kStateNotSupported, m_stats);
            text = "protocol or operation is not supported or implemented";
        }
        else if (status.m_result == kResultStopped)
        {
            node->SetStateCounted(kStateStopped, m_stats);
            text = "connection closed.";
        }
        else
        {
            node->SetBrokenCounted(status.m_result, m_stats);
            text = TransferErrorTextForUrl(status.m_result, record->m_url.view());
            // A local file that could not be written says why, and only
            // that: the result code's words ("invalid parameter") would
            // only mislead beside the system's.
            if (!localError.empty())
                text = localError;
            else if (!statusLine.empty())
                text += " (" + statusLine + ")";
            // A refused login says why, as its prompt did.
            if (localError.empty() && !refusal.empty())
                text += ": " + refusal;
        }
        StoreInSiteCacheLater(std::move(response));
    }
    if (status.m_state != kJobDone)
    {
        const bool redirectLimit =
            node->m_state == kStateBroken && node->GetErrorDetail() == kResultTooManyRedirects;
        SetLinkStatus(record, status.m_state, redirectLimit ? kResultTooManyRedirects : status.m_result, text);
    }
    SettleConnection(node, status, known, received);
    PropagateToRepeats(node);
    RemoveInFlightId(jobId);
    return 0;
}

void CLinkChecker::KeepJobLog(CUrlRecord* record, int logId)
{
    // A request made again writes to the log of the one before, so a
    // second log is one the URL no longer shows.
    if (record->m_logId != 0 && record->m_logId != logId)
        m_services.m_transport->ReleaseLogs(&record->m_logId, 1);
    record->m_logId = logId;
}

void CLinkChecker::TakeTransferTotals(CUrlRecord* record, const CLinkItem& response)
{
    const int64_t sent = NonNegative(GetInt64Property(response, LI_BYTES_SENT));
    const int64_t received = NonNegative(GetInt64Property(response, LI_BYTES_RECEIVED));
    m_stats.m_bytesSent += sent - NonNegative(record->m_lastBytesSent);
    m_stats.m_bytesReceived += received - NonNegative(record->m_lastBytesReceived);
    record->m_lastBytesSent = sent;
    record->m_lastBytesReceived = received;
    m_stats.Touch();
}

void CLinkChecker::FollowRedirect(CLinkNode* node, CUrlRecord* record, const CLinkItem& response,
                                  CEngineLock& lock)
{
    SetContentKind(record, kTypeHttpRedirect);
    node->SetLinkTypeCounted(kTypeHttpRedirect, m_stats);
    if (RedirectChainLength(node) > kMaxRedirectChain)
    {
        // The link is the 21st redirect in a row: end the chain here.
        node->SetBrokenCounted(kResultTooManyRedirects, m_stats);
        return;
    }
    node->SetStateCounted(kStateRedirected, m_stats);
    std::string target;
    response.GetString(LI_REDIRECT_URL, target);
    const size_t hash = target.rfind('#');
    const size_t slash = target.rfind('/');
    if (hash != std::string::npos && (slash == std::string::npos || hash > slash))
        target.erase(hash);
    CLinkNodePtr made = m_nodePool.Make();
    // On the same site the target stands in for the page the link names
    // (SettleRedirectTo): asked for as the transfer would have gone on to
    // it, with the link's referrer, at the link's depth, whatever the
    // filter says of its address. A redirect to another site names no
    // referrer, whatever the links read from node name.
    const bool onSite = IsSameLocation(node->m_url.view(), target, false, false);
    made->SetReferrer(onSite ? node->GetReferrer() : CSharedText());
    made->m_redirectStep = true;
    made->m_sourceText = target;
    made->SetName(target);
    made->m_url = target;
    if (IsLocalRedirect(node->m_url.str(), target))
    {
        // A remote server naming a file of this machine is a file: link on a
        // remote page: Not supported, never opened, read or looked at.
        made->m_depth = node->m_depth + 1;
        made->SetScope(kScopeNotSupported);
        made->SetState(kStateNotSupported);
    }
    else
    {
        if (IsStartLink(node))
        {
            // Where the start address leads is the site the user meant
            // ("example.com" to "www.example.com", http to https): the page
            // it lands on stands in for the start, at its depth and site
            // level, and its links are judged against its own site.
            made->m_depth = node->m_depth;
            made->m_siteLevel = node->m_siteLevel;
            made->SetScope(kScopeInternal);
        }
        else
        {
            made->m_depth = onSite ? node->m_depth : node->m_depth + 1;
            const int scope = RedirectTargetScope(
                node, target, GetIntOr(*m_services.m_settings, SETTING_LINKS_TREAT_SUBDOMAINS, 0) != 0);
            made->SetScope(scope);
            if (scope == kScopeInternal)
                made->m_siteLevel = RedirectTargetSiteLevel(node);
        }
        made->SetState(onSite || m_task.GetFilter().Accept(*made) ? kStateWaiting : kStateFiltered);
    }
    CLinkNode* targetNode = AppendNode(std::move(made));
    node->AddChild(targetNode, m_stats);
    PrepareLink(targetNode, lock);
}

void CLinkChecker::ApplyResponse(CUrlRecord* record, const CLinkItem& response)
{
    const std::string url = response.GetUrlText(true, false);
    if (!url.empty() && record->m_url != url)
        record->m_url = url;
    const std::string answered = response.GetRequestUrlText(true, false);
    record->SetContentUrl(answered == record->m_url ? CSharedText() : CSharedText(answered));
    std::string text;
    response.GetString(LI_CONTENT_TYPE, text);
    record->m_contentType = text;
    response.GetString(LI_CONTENT_LOCATION, text);
    record->SetContentLocation(text);
    // The job may have put the file elsewhere (inside a folder that stood
    // at its name).
    std::string localPath;
    if (response.GetString(LI_LOCAL_FILE, localPath) && !localPath.empty())
        record->m_localPath = localPath;
    int64_t size = -1;
    if (response.GetInt64(LI_SIZE, size))
        UpdateRemoteSize(record, size);
    if (response.GetInt64(LI_LOCAL_SIZE, size))
        UpdateLocalSize(record, size);
    const COleDateTime remote = ParsedDate(response, LI_TIME);
    if (remote.m_status == COleDateTime::valid)
        record->SetRemoteTime(remote);
    const COleDateTime local = ParsedDate(response, LI_LOCAL_TIME);
    if (local.m_status == COleDateTime::valid)
        record->SetLocalTime(local);
    int kind = GetIntOr(response, LI_RESOURCE_TYPE);
    if (kind <= 0 || kind >= kLinkTypeCount)
        kind = kTypeFile;
    SetContentKind(record, kind);
}

void CLinkChecker::PropagateToRepeats(CLinkNode* node)
{
    CUrlRecord* record = node->GetUrlRecord();
    if (record == nullptr)
        return;
    if (record->m_occurrences >= 2)
    {
        for (CLinkNode* repeat = NextRepeat(record->m_firstNode); repeat != nullptr;
             repeat = NextRepeat(repeat))
        {
            repeat->SyncFromFirst(m_stats);
            SettleRedirectTo(repeat);
        }
    }
    SettleRedirectTo(record->m_firstNode);
}

CLinkNode* CLinkChecker::NextRepeat(const CLinkNode* node) const
{
    const int next = m_urlRecords.NextRepeat(node->m_linkId);
    return next == 0 ? nullptr : GetNodeById(next);
}

void CLinkChecker::RemoveInFlightId(int jobId)
{
    const auto found = std::find(m_inFlightIds.begin(), m_inFlightIds.end(), jobId);
    if (found != m_inFlightIds.end())
        m_inFlightIds.erase(found);
}
