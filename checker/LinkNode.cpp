/*
 * Keeps one node of the link tree in step with its parent, its URL record and the view statistics.
 * A node holds its fields plus a rarely used part, created on first write, with its own texts and,
 * for pages, the children and their totals. Each change advances a change stamp, and the parent
 * chain's broken, sized and size totals move by the difference. The "Counted" variants also take
 * the node out of a CLinkStats before the change and count it back in afterwards. A node is
 * attached to its URL record; the record's first node then reads from the record (ApplyUrlRecord)
 * and the other nodes read from that first node (SyncFromFirst). Views copy a node through
 * CopyInfoIfChanged, which copies only the parts whose stamps moved.
 */
#include "checker/LinkNode.h"

#include "checker/FormData.h"
#include "checker/LinkNames.h"
#include "checker/LinkStats.h"
#include "checker/TagTextShape.h"
#include "checker/TaskSettings.h"
#include "checker/UrlRecord.h"

#include "foundation/files/FileSystem.h"
#include "foundation/files/PathUtils.h"
#include "foundation/links/UrlParts.h"
#include "platform/core/LocalPath.h"
#include "platform/core/Text.h"
#include "platform/core/TickCount.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/UrlPasswordMask.h"

#include <algorithm>

namespace
{
template <size_t N>
void AddAt(int32_t (&counters)[N], int index, int delta)
{
    // An index outside the counters, such as a bad stored enumeration value, is dropped instead of
    // being written past the array.
    if (index >= 0 && static_cast<size_t>(index) < N)
        counters[index] += delta;
}

bool SizeKnown(int64_t size)
{
    // A size of -1 marks an unknown size; 0 is a known, empty size.
    return size >= 0;
}
// What a view shows never carries the password of a URL's login, whether
// the link was answered (its address then is the answer's, without a login)
// or not (the address as written): names, tags and statuses show it masked,
// as reports and logs do; the address loses it, so that a command taking the
// address (open, copy, a new task) never takes "****" for a password.
std::string Shown(std::string text)
{
    // MayHoldUrlPassword is a quick first test, so a text with no login is returned unchanged
    // without masking work.
    return MayHoldUrlPassword(text) ? MaskUrlPasswords(text) : text;
}

CSharedText Shown(const CSharedText& text)
{
    // When nothing may need masking, the same shared text is returned; a new text is made only for
    // a masked result.
    return MayHoldUrlPassword(text.view()) ? CSharedText(MaskUrlPasswords(text.view())) : text;
}

CSharedText ShownAddress(const CSharedText& url)
{
    // Unlike Shown, this removes the password rather than masking it, so the address stays usable
    // as an address.
    return MayHoldUrlPassword(url.view()) ? CSharedText(RemoveUrlPasswords(url.view())) : url;
}
} // namespace

CLinkNode::CLinkNode(const CTaskSettings& task, int linkId)
{
    // The source text must be set before SetName, because SetName compares the name with it; a
    // name equal to the source is then stored as a choice, not as a copy.
    m_url = task.GetUrl();
    m_sourceText = m_url;
    SetReferrer(task.GetStringValue(TASK_REFERRER));
    const std::string name = task.GetStringValue(TASK_NAME);
    if (name.empty())
        SetName(m_sourceText);
    else
        SetName(name);
    m_linkId = linkId;
    std::string folder;
    // A local path that names an existing folder becomes a folder listing; any other root,
    // including a local file, gets its post description from the task.
    if (IsLocalPath(m_url) && ToFileSystemPath(m_url, folder) && DirectoryExists(folder))
        SetLinkType(kTypeLocalFolder);
    else
        InitFromUrl(task);
}

CLinkNode::~CLinkNode() = default;

// The node's own bits and error detail sit in the padding at the end of
// CLinkFields (the ABI lays a derived class's first fields there): a node
// is the row of its fields and four pointers, 96 bytes. A field added to
// either goes past that; this says so where it happens.
static_assert(sizeof(CLinkNode) <= 96, "a link node grew: every link of a large table pays for it");

const std::vector<CLinkNode*>& CLinkNode::GetChildren() const
{
    // A leaf has no page parts, so it returns this shared empty vector: reading children never
    // allocates.
    static const std::vector<CLinkNode*> none;
    return m_rare && m_rare->m_page ? m_rare->m_page->m_children : none;
}

const CPageFields& CLinkNode::GetPageFields() const
{
    static const CPageFields none;
    // A node without page parts reads a zero-valued set of totals.
    return m_rare && m_rare->m_page ? static_cast<const CPageFields&>(*m_rare->m_page) : none;
}

CLinkNode::CRareParts& CLinkNode::Rare()
{
    // Only the setters call this, so a node keeps its rare parts empty until something of its own
    // is stored.
    if (!m_rare)
        m_rare = std::make_unique<CRareParts>();
    return *m_rare;
}

CLinkNode::CPageParts& CLinkNode::PageFields()
{
    CRareParts& rare = Rare();
    if (!rare.m_page)
        rare.m_page = std::make_unique<CPageParts>();
    return *rare.m_page;
}

const CSharedText& CLinkNode::GetReferrer() const
{
    static const CSharedText none;
    // An own referrer wins even when it is empty; otherwise the node takes the referrer its parent
    // page set for its links, and a root without its own gets an empty text.
    if (m_rare && m_rare->m_ownReferrer)
        return m_rare->m_referrer;
    if (m_parent && m_parent->m_rare && m_parent->m_rare->m_page)
        return m_parent->m_rare->m_page->m_linksReferrer;
    return none;
}

void CLinkNode::SetReferrer(const CSharedText& referrer)
{
    CRareParts& rare = Rare();
    rare.m_referrer = referrer;
    rare.m_ownReferrer = true;
}

void CLinkNode::SetLinksReferrer(const CSharedText& referrer)
{
    // An empty referrer allocates no page parts on a node without them, but it does clear one that
    // was set before.
    if ((m_rare && m_rare->m_page) || !referrer.empty())
        PageFields().m_linksReferrer = referrer;
}

const CSharedText& CLinkNode::GetPostDescription() const
{
    static const CSharedText none;
    return m_rare ? m_rare->m_postDescription : none;
}

void CLinkNode::SetPostDescription(std::string_view description)
{
    // Like SetLinksReferrer, an empty description creates no rare parts, yet clears an existing
    // one.
    if (m_rare || !description.empty())
        Rare().m_postDescription = description;
}

void CLinkNode::AdoptForm(std::unique_ptr<CFormData> form)
{
    // A null form on a node without rare parts leaves the node unchanged.
    if (m_rare || form)
        Rare().m_form.Adopt(std::move(form));
}

namespace
{
// The source text from its first '#' on; empty without one.
std::string_view SourceFragment(std::string_view source)
{
    const size_t hash = source.find('#');
    // "a.html#top" gives "#top"; "a.html" gives an empty view.
    return hash == std::string_view::npos ? std::string_view() : source.substr(hash);
}

// The source text up to its first '#'; the whole text without one.
std::string_view SourceBeforeHash(std::string_view source)
{
    // substr with npos keeps the whole text, so "a.html" stays "a.html", while "a.html#top" gives
    // "a.html".
    return source.substr(0, source.find('#'));
}
} // namespace

std::string_view CLinkNode::GetName() const
{
    // kNameOwn is the only case that reads m_rare, and SetName created the rare parts when it
    // chose that case.
    switch (m_nameFrom)
    {
    case kNameIsSource:
        return m_sourceText.view();
    case kNameBeforeHash:
        return SourceBeforeHash(m_sourceText.view());
    case kNameOwn:
        return m_rare->m_name.view();
    default:
        return {};
    }
}

void CLinkNode::SetName(std::string_view name)
{
    // The order of checks matters. With source "a.html#top", the name "a.html#top" becomes
    // kNameIsSource, "a.html" becomes kNameBeforeHash, and "Home" is stored as kNameOwn. Because
    // the choice is tied to the source text, a later change of m_sourceText changes the name that
    // is read.
    if (name.empty())
        m_nameFrom = kNameNone;
    else if (name == m_sourceText.view())
        m_nameFrom = kNameIsSource;
    else if (name == SourceBeforeHash(m_sourceText.view()))
        m_nameFrom = kNameBeforeHash;
    else
    {
        Rare().m_name = name;
        m_nameFrom = kNameOwn;
    }
}

std::string_view CLinkNode::GetFragment() const
{
    switch (m_fragmentFrom)
    {
    case kFragmentInSource:
        return SourceFragment(m_sourceText.view());
    case kFragmentOwn:
        return m_rare->m_fragment.view();
    default:
        return {};
    }
}

void CLinkNode::SetFragment(std::string_view fragment)
{
    // With source "a.html#top", the fragment "#top" is read back from the source and needs no
    // storage; any other fragment is kept in the rare parts.
    if (fragment.empty())
        m_fragmentFrom = kFragmentNone;
    else if (fragment == SourceFragment(m_sourceText.view()))
        m_fragmentFrom = kFragmentInSource;
    else
    {
        Rare().m_fragment = fragment;
        m_fragmentFrom = kFragmentOwn;
    }
}

std::string CLinkNode::GetTagText() const
{
    // The shape is relative to the source text, so it expands correctly only while m_sourceText is
    // the text that SetTagText saw.
    return ExpandTagTextShape(m_tagShape, m_sourceText);
}

void CLinkNode::SetTagText(std::string_view tagText)
{
    m_tagShape = MakeTagTextShape(tagText, m_sourceText);
}

void CLinkNode::InitFromUrl(const CTaskSettings& task)
{
    // The old description and withheld flag are cleared first, so a URL the task no longer posts
    // to shows no post data.
    SetPostDescription({});
    if (m_rare)
        m_rare->m_postFileWithheld = false;
    if (!task.PostsTo(m_url.str()))
        return;
    std::string text;
    if (GetIntOr(task, TASK_USE_POST_FILE) != 0)
    {
        task.GetString(TASK_POST_FILE_PATH, text);
        SetPostDescription("file:" + text);
        // The file is marked withheld unless the task's leave mode is kGiven; the description
        // still names the file's path.
        Rare().m_postFileWithheld = task.GetPostFileLeave() != PostFileLeave::kGiven;
    }
    else
    {
        task.GetString(TASK_POST_DATA, text);
        SetPostDescription("data:" + text);
    }
}

void CLinkNode::StampContent()
{
    // A copy holding an older stamp sees the difference and recopies the content part.
    m_contentStamp = NextChangeStamp(m_contentStamp);
}

// ---- Plain changes ------------------------------------------------------------

void CLinkNode::TouchStamps(uint32_t floor)
{
    // Each stamp is advanced from the larger of itself and floor. The children stamp is touched
    // only when page parts exist, so no page is allocated for a leaf.
    m_contentStamp = NextChangeStamp(std::max(m_contentStamp, floor));
    if (m_rare && m_rare->m_page)
        m_rare->m_page->m_childrenStamp = NextChangeStamp(std::max(m_rare->m_page->m_childrenStamp, floor));
}

void CLinkNode::SetLinkType(int linkType)
{
    m_linkType = linkType;
    StampContent();
}

void CLinkNode::SetScope(int scope)
{
    m_scope = scope;
}

void CLinkNode::SetState(int state)
{
    const bool wasBroken = m_state == kStateBroken;
    m_state = state;
    // The state change always clears the error detail, which is why SetBroken sets its code
    // afterwards.
    SetErrorDetail(0);
    const bool isBroken = state == kStateBroken;
    // A broken redirect step is its chain's verdict, which the link above
    // carries: no broken link on the redirect.
    if (m_parent && wasBroken != isBroken && !m_redirectStep)
    {
        m_parent->PageFields().m_brokenChildren += isBroken ? 1 : -1;
        m_parent->StampContent();
    }
    StampContent();
}

int CLinkNode::GetErrorDetail() const
{
    // Small codes are kept in the 16-bit field in the node's padding; only a code outside that
    // range costs rare parts.
    return m_errorDetailOwn ? m_rare->m_errorDetail : m_errorDetail;
}

void CLinkNode::SetErrorDetail(int code)
{
    // For example, 404 fits the short field, while 70000 clears it to 0 and goes to the rare parts
    // with the own flag set.
    const bool fits = code >= INT16_MIN && code <= INT16_MAX;
    m_errorDetailOwn = !fits;
    m_errorDetail = fits ? static_cast<int16_t>(code) : 0;
    if (!fits)
        Rare().m_errorDetail = code;
}

void CLinkNode::SetBroken(int code)
{
    SetState(kStateBroken);
    SetErrorDetail(code);
}

int64_t CLinkNode::SizeContribution() const
{
    // Only a first occurrence found through a page-part tag counts toward the page. A repetition
    // contributes 0, and an unknown size counts as 0.
    if (!IsFirstOccurrence() || !IsPagePartTag(m_tagType))
        return 0;
    int64_t contribution = SizeKnown(m_size) ? m_size : 0;
    // A frame with size 1000 whose own children total 5000 contributes 6000 to the page holding
    // it.
    if (IsFrameTag(m_tagType))
        contribution += GetPageFields().m_childrenSize;
    return contribution;
}

void CLinkNode::AddChildrenSize(int64_t delta)
{
    if (delta == 0)
        return;
    // Walking up the tree, each node takes the delta. The walk goes past a node only while that
    // node is a first-occurrence frame. For example, 200 bytes added to frame F reach F and the
    // page P that holds F, then stop at P unless P is itself a frame.
    for (CLinkNode* node = this; node; node = node->m_parent)
    {
        node->PageFields().m_childrenSize += delta;
        node->StampContent();
        if (!node->IsFirstOccurrence() || !IsFrameTag(node->m_tagType))
            break;
    }
}

void CLinkNode::SetSize(int64_t size)
{
    if (m_parent)
    {
        // The contribution is measured before and after the change and only the difference is
        // passed up, so the parent's total stays a sum without rescanning its children.
        const int64_t before = SizeContribution();
        const bool wasKnown = SizeKnown(m_size);
        m_size = size;
        // The sized-children count moves only when the size goes from unknown to known or back.
        // For example, -1 to 300 adds 1, while 300 to 400 adds nothing.
        if (wasKnown != SizeKnown(size))
        {
            m_parent->PageFields().m_sizedChildren += SizeKnown(size) ? 1 : -1;
            m_parent->StampContent();
        }
        m_parent->AddChildrenSize(SizeContribution() - before);
    }
    else
    {
        m_size = size;
    }
    StampContent();
}

void CLinkNode::SetTime(const COleDateTime& time)
{
    Rare().m_time = time;
    // An own time takes precedence over the URL record's times in GetTime.
    m_timeFrom = kFromOwn;
    StampContent();
}

// ---- What the node takes from its record ------------------------------------

const CLinkNode* CLinkNode::SourceNode(uint8_t from) const
{
    // kFromRecord and kFromOwn are read on this node and kFromFirst on the first occurrence; any
    // other value gives null, meaning nothing known.
    if (from == kFromRecord || from == kFromOwn)
        return this;
    if (from != kFromFirst)
        return nullptr;
    // A repetition reads its first occurrence's own source, which is never
    // the first occurrence again.
    const CLinkNode* first = GetFirstOccurrence();
    // A node that is its own first occurrence gets null, so the getters never call themselves.
    return first != this ? first : nullptr;
}

COleDateTime CLinkNode::GetTime() const
{
    const CLinkNode* node = SourceNode(m_timeFrom);
    if (node != nullptr && node != this)
        return node->m_timeFrom == kFromFirst ? COleDateTime() : node->GetTime();
    if (node != nullptr && m_timeFrom == kFromOwn)
        return m_rare->m_time.Get();
    if (node != nullptr && m_urlRecord)
        return m_urlRecord->m_url.empty() ? m_urlRecord->GetLocalTime() : m_urlRecord->GetRemoteTime();
    COleDateTime none;
    none.m_status = COleDateTime::invalid;
    return none;
}

const CSharedText& CLinkNode::GetContentType() const
{
    static const CSharedText none;
    const CLinkNode* node = SourceNode(m_typeFrom);
    if (node != nullptr && node != this)
        return node->m_typeFrom == kFromFirst ? none : node->GetContentType();
    // A local file has no content type, whatever its name suggests.
    if (node != nullptr && m_urlRecord && !m_urlRecord->m_url.empty() && !IsLocalPath(m_urlRecord->m_url))
        return m_urlRecord->m_contentType;
    return none;
}

const CSharedText& CLinkNode::GetLocalCopy() const
{
    static const CSharedText none;
    const CLinkNode* node = SourceNode(m_copyFrom);
    if (node != nullptr && node != this)
        return node->m_copyFrom == kFromFirst ? none : node->GetLocalCopy();
    if (node != nullptr && m_urlRecord)
        return m_urlRecord->m_localPath;
    return none;
}

void CLinkNode::TakeLocalCopyFromRecord()
{
    if (m_urlRecord)
        m_copyFrom = kFromRecord;
}

// ---- Statistics ---------------------------------------------------------------

void CLinkNode::AdjustStats(CLinkStats& stats, int delta) const
{
    // The protocol is worked out from the current URL at each call, so the URL must not change
    // between counting a node in and taking it out.
    const int protocol = GetLinkProtocol(m_url);
    // Every node is counted in group 0; a first occurrence is counted in group 1 as well.
    const int groups = IsFirstOccurrence() ? 2 : 1;
    const int brokenChildren = GetPageFields().m_brokenChildren;
    for (int group = 0; group < groups; ++group)
    {
        // A page counts once per broken child as references, and once in total among pages with
        // broken links when it has any broken child.
        stats.m_brokenReferences[group] += delta * brokenChildren;
        stats.m_brokenPages[group] += brokenChildren > 0 ? delta : 0;
        AddAt(stats.m_linkTypes[group], m_linkType, delta);
        AddAt(stats.m_states[group], m_state, delta);
        AddAt(stats.m_scopes[group], m_scope, delta);
        AddAt(stats.m_protocols[group], protocol, delta);
        if (m_redirectStep && m_state == kStateBroken)
            stats.m_brokenRedirectSteps[group] += delta;
    }
    // State, type, interest and protocol are the URL's, the same in each of
    // its occurrences; a tag is the occurrence's own. A URL counts once
    // under each tag it was found in, whichever occurrence came first, as
    // long as one occurrence with that tag is counted. A node not joined to
    // a record yet stands for its URL alone.
    AddAt(stats.m_tagTypes[CLinkStats::kAll], m_tagType, delta);
    // Without a record, the node stands for its URL alone and always counts as unique under its
    // tag.
    const bool crossed = m_urlRecord ? m_urlRecord->AddTagOccurrences(m_tagType, delta) : true;
    if (crossed)
        AddAt(stats.m_tagTypes[CLinkStats::kUnique], m_tagType, delta);
    stats.Touch();
}

void CLinkNode::CountInStats(CLinkStats& stats) const
{
    AdjustStats(stats, 1);
}

void CLinkNode::RemoveFromStats(CLinkStats& stats) const
{
    AdjustStats(stats, -1);
}

void CLinkNode::AddBrokenReferences(CLinkStats& stats, int delta) const
{
    // The broken-children count has already moved by delta: the page counts
    // as one with broken links when it crossed zero.
    const int brokenChildren = GetPageFields().m_brokenChildren;
    // This must run after the broken-children count has moved. For example, the count now at 1
    // with delta 1 gives pageDelta 1; now at 2 with delta 1 gives 0; now at 0 with delta -1 gives
    // -1.
    const int wasPage = brokenChildren - delta > 0 ? 1 : 0;
    const int pageDelta = (brokenChildren > 0 ? 1 : 0) - wasPage;
    const int groups = IsFirstOccurrence() ? 2 : 1;
    for (int group = 0; group < groups; ++group)
    {
        stats.m_brokenReferences[group] += delta;
        stats.m_brokenPages[group] += pageDelta;
    }
    stats.Touch();
}

// ---- Counted changes ----------------------------------------------------------

void CLinkNode::SetLinkTypeCounted(int linkType, CLinkStats& stats)
{
    // The node is taken out with its old values before the change and counted back in with the new
    // ones; reversing the order would leave the old type in the statistics.
    RemoveFromStats(stats);
    SetLinkType(linkType);
    CountInStats(stats);
}

void CLinkNode::SetStateCounted(int state, CLinkStats& stats)
{
    const bool wasBroken = m_state == kStateBroken;
    RemoveFromStats(stats);
    // SetState has already moved the parent's broken-children count, which AddBrokenReferences
    // expects to have happened.
    SetState(state);
    CountInStats(stats);
    const bool isBroken = m_state == kStateBroken;
    if (m_parent && wasBroken != isBroken && !m_redirectStep)
        m_parent->AddBrokenReferences(stats, isBroken ? 1 : -1);
}

void CLinkNode::SetBrokenCounted(int code, CLinkStats& stats)
{
    SetStateCounted(kStateBroken, stats);
    // The detail is set after the state, since SetState clears it.
    SetErrorDetail(code);
}

void CLinkNode::SetUrlCounted(const CSharedText& url, CLinkStats& stats)
{
    // An unchanged URL leaves the statistics and stamp alone.
    if (url == m_url)
        return;
    // The display protocol follows the URL.
    RemoveFromStats(stats);
    m_url = url;
    CountInStats(stats);
    StampContent();
}

void CLinkNode::PlaceChild(CLinkNode* child, CLinkStats& stats)
{
    CPageParts& page = PageFields();
    // The child's index is its position in the parent's array at the moment it is placed.
    child->m_index = static_cast<int32_t>(page.m_children.size());
    child->m_parent = this;
    child->StampContent();
    page.m_children.push_back(child);
    // A broken redirect step is not counted, matching SetState, since the link above carries the
    // chain's verdict.
    if (child->m_state == kStateBroken && !child->m_redirectStep)
    {
        ++page.m_brokenChildren;
        AddBrokenReferences(stats, 1);
    }
    if (SizeKnown(child->m_size))
        ++page.m_sizedChildren;
    // This covers only the totals and sizes. The sublink and descendant counts are set by
    // AddChildren, which is the one caller shown.
    AddChildrenSize(child->SizeContribution());
}

void CLinkNode::AddDescendants(int count)
{
    // Every ancestor, and this node itself, takes the count and a new descendants stamp; a node
    // reached here gets page parts if it had none.
    for (CLinkNode* node = this; node; node = node->m_parent)
    {
        CPageFields& page = node->PageFields();
        page.m_sublinksRecursive += count;
        page.m_descendantsStamp = NextChangeStamp(page.m_descendantsStamp);
    }
}

void CLinkNode::AddChild(CLinkNode* child, CLinkStats& stats)
{
    AddChildren({child}, stats);
}

void CLinkNode::AddChildren(const std::vector<CLinkNode*>& children, CLinkStats& stats)
{
    if (children.empty())
        return;
    if (children.size() > 1)
    {
        // A page's links come in one batch: one array of their number, not
        // a series of doublings that leaves up to half of it unused.
        std::vector<CLinkNode*>& placed = PageFields().m_children;
        // The capacity is reserved before any child is placed, so push_back in PlaceChild never
        // has to grow the array during the batch.
        placed.reserve(placed.size() + children.size());
    }
    int added = 0;
    for (CLinkNode* child : children)
    {
        PlaceChild(child, stats);
        // A child that brings a subtree brings its descendants too.
        added += 1 + child->GetPageFields().m_sublinksRecursive;
    }
    CPageParts& page = PageFields();
    // The sublink count is the array's length, so the children already present are included.
    page.m_sublinks = static_cast<int32_t>(page.m_children.size());
    StampContent();
    page.m_childrenStamp = NextChangeStamp(page.m_childrenStamp);
    AddDescendants(added);
}

void CLinkNode::AttachToUrlRecord(CUrlRecord* record, CLinkStats& stats)
{
    if (!record)
        return;
    // The statistics are taken out first, because the repetition number and the record's tag count
    // are about to change.
    RemoveFromStats(stats);
    const int64_t before = m_parent ? SizeContribution() : 0;

    m_urlRecord = record;
    ++record->m_occurrences;
    // References count only occurrences found on an HTML page.
    if (m_parent && m_parent->m_linkType == kTypeHtml)
        ++record->m_references;
    if (!record->m_firstNode)
        record->m_firstNode = this;
    // The repetition number is the record's occurrence count after this node, so the first node
    // attached gets 1, the next 2.
    m_repetition = record->m_occurrences;

    // A node that turns out to be a repetition no longer counts to its
    // page's size.
    if (m_parent)
        m_parent->AddChildrenSize(SizeContribution() - before);
    CountInStats(stats);
    StampContent();
}

void CLinkNode::SetRepetitionCounted(int repetition, CLinkStats& stats)
{
    if (repetition == m_repetition)
        return;
    RemoveFromStats(stats);
    // The size contribution depends on the repetition number, so the page's total is corrected by
    // the difference.
    const int64_t before = m_parent ? SizeContribution() : 0;
    m_repetition = repetition;
    if (m_parent)
        m_parent->AddChildrenSize(SizeContribution() - before);
    CountInStats(stats);
    StampContent();
}

bool CLinkNode::SyncFromFirst(CLinkStats& stats)
{
    // Only a repetition of an attached record syncs; the first node returns false and goes through
    // ApplyUrlRecord instead.
    if (!m_urlRecord || !m_urlRecord->m_firstNode || m_urlRecord->m_firstNode == this)
        return false;
    const CLinkNode& first = *m_urlRecord->m_firstNode;
    // On a repetition, SetSize adds nothing to the page's size but can still change the parent's
    // sized-children count.
    SetSize(first.m_size);
    m_timeFrom = kFromFirst;
    m_typeFrom = kFromFirst;
    SetUrlCounted(first.m_url, stats);
    m_copyFrom = kFromFirst;
    SetLinkTypeCounted(first.m_linkType, stats);
    // A broken first occurrence passes on its error detail as well; other states carry none.
    if (first.m_state == kStateBroken)
        SetBrokenCounted(first.GetErrorDetail(), stats);
    else
        SetStateCounted(first.m_state, stats);
    return true;
}

bool CLinkNode::ApplyUrlRecord(CLinkStats& stats)
{
    // Only the record's first node takes values from it; every other node returns false.
    if (!m_urlRecord || m_urlRecord->m_firstNode != this)
        return false;
    const CUrlRecord& record = *m_urlRecord;
    // Local copy, content type and time are read through the record from
    // now on (GetLocalCopy, GetContentType, GetTime).
    m_copyFrom = kFromRecord;
    m_typeFrom = kFromRecord;
    m_timeFrom = kFromRecord;
    if (record.m_url.empty())
    {
        // A local link: the file or folder itself is the content.
        if (!record.m_localPath.empty())
            SetUrlCounted(record.m_localPath, stats);
        SetSize(record.m_localSize);
    }
    else
    {
        SetUrlCounted(record.m_url, stats);
        SetSize(record.m_remoteSize);
    }
    SetLinkTypeCounted(record.m_contentKind, stats);
    return true;
}

// ---- Copies for the views -----------------------------------------------------

int CLinkNode::CopyInfoIfChanged(CLinkInfo& copy) const
{
    // The result is a mask of the parts copied. Each part is guarded by its own stamp, and the
    // link id is always copied.
    int changed = 0;
    copy.m_linkId = m_linkId;
    if (m_contentStamp != copy.m_contentStamp)
    {
        changed |= kCopiedContent;
        // GetFirstOccurrence never returns null; a node that is its own first occurrence gets
        // itself.
        const CLinkNode& first = *GetFirstOccurrence();
        copy.m_contentStamp = m_contentStamp;
        copy.m_state = m_state;
        copy.m_errorDetail = GetErrorDetail();
        copy.m_scope = m_scope;
        copy.m_name = Shown(GetNumberedName());
        copy.m_tagText = Shown(GetTagText());
        copy.m_sourceText = Shown(m_sourceText);
        copy.m_index = m_index;
        copy.m_repetition = m_repetition;
        copy.m_depth = m_depth;
        copy.m_fragment = GetFragment();
        copy.m_tagType = m_tagType;
        copy.m_referrer = Shown(GetReferrer());
        copy.m_statusText = Shown(GetStateText());
        const CPageFields& page = GetPageFields();
        copy.m_brokenChildren = page.m_brokenChildren;
        copy.m_sizedChildren = page.m_sizedChildren;
        copy.m_localCopy = GetLocalCopy();
        copy.m_childrenSize = page.m_childrenSize;
        // These fields are the URL's and come from the first occurrence, so a repetition shows its
        // URL's type, size, time and address.
        copy.m_linkType = first.m_linkType;
        copy.m_size = first.m_size;
        copy.m_time = first.GetTime();
        copy.m_url = ShownAddress(first.m_url);
        copy.m_contentType = first.GetContentType();
        // Resetting the form ensures that a reused copy of another link does not keep that link's
        // form.
        if (m_rare)
            copy.m_form = m_rare->m_form;
        else
            copy.m_form.Reset();
        copy.m_references = GetReferenceCount();
    }
    // Children and descendants have stamps of their own, so a changed sublink count updates
    // without recopying the texts.
    const CPageFields& page = GetPageFields();
    if (page.m_childrenStamp != copy.m_childrenStamp)
    {
        changed |= kCopiedChildren;
        copy.m_childrenStamp = page.m_childrenStamp;
        copy.m_sublinks = page.m_sublinks;
    }
    if (page.m_descendantsStamp != copy.m_descendantsStamp)
    {
        changed |= kCopiedDescendants;
        copy.m_descendantsStamp = page.m_descendantsStamp;
        copy.m_sublinksRecursive = page.m_sublinksRecursive;
    }
    return changed;
}

// ---- Questions ----------------------------------------------------------------

std::string CLinkNode::GetStateText() const
{
    std::string text(LinkStateName(m_state));
    // For example, "Broken" with a record status becomes "Broken, " followed by that status, and
    // gains ", contains broken links" when a child is broken too.
    if (m_state == kStateBroken && m_urlRecord && !m_urlRecord->m_status.m_text.empty())
        text += ", " + m_urlRecord->m_status.m_text;
    // A reference that resolves to no address is never requested, so it
    // has no record to say why it is broken.
    else if (m_state == kStateBroken && !m_urlRecord && GetErrorDetail() == kResultInvalidParameter &&
             !GetName().empty())
        text += ", " + CannotParseUrlText(GetName());
    if (m_urlRecord && m_urlRecord->m_linksCut)
        text += ", more links not checked";
    if (GetPageFields().m_brokenChildren > 0)
        text += ", contains broken links";
    return text;
}

std::string CLinkNode::GetNumberedName() const
{
    const std::string name(GetName());
    // For example, repetition 3 of "a.html" shows as "a.html (3)".
    if (m_repetition == 1 || m_repetition == -1)
        return name;
    return Format("%s (%d)", name.c_str(), m_repetition);
}

const CLinkNode* CLinkNode::GetFirstOccurrence() const
{
    // A node without a record or first node stands for itself.
    if (IsFirstOccurrence() || !m_urlRecord || !m_urlRecord->m_firstNode)
        return this;
    return m_urlRecord->m_firstNode;
}

int CLinkNode::GetReferenceCount() const
{
    return m_urlRecord ? m_urlRecord->m_references : 0;
}

CLinkNode* CLinkNode::GetSiteEntry() const
{
    if (m_siteLevel <= 0)
        return nullptr;
    CLinkNode* node = m_parent;
    // The search goes m_siteLevel steps up; a level of 2 gives the grandparent. A generic URL
    // passed on the way, or a chain shorter than the level, gives null.
    for (int step = 1; node; ++step, node = node->m_parent)
    {
        if (node->m_linkType == kTypeGenericUrl)
            return nullptr;
        if (step == m_siteLevel)
            return node;
    }
    return nullptr;
}

std::string CLinkNode::GetDisplayUrl() const
{
    // What is shown never carries the password of a "user:password@" login.
    const CSharedText& post = GetPostDescription();
    // A posted remote URL shows its post description after a '/', such as "data:" and the posted
    // text.
    if (!post.empty() && !IsLocalPath(m_url))
        return MaskUrlPasswords(m_url) + "/" + post;
    return MaskUrlPasswords(m_url);
}

std::string CLinkNode::GetLinkHref() const
{
    if (!IsLocalPath(m_url))
        return m_url.str();
    std::string path;
    // A local path that cannot be turned into a file-system path is returned as stored.
    if (!ToFileSystemPath(m_url, path))
        return m_url.str();
    return "file://" + path;
}

bool CLinkNode::IsInProgress() const
{
    return m_state == kStateWaiting || m_state == kStateProcessing;
}

bool CLinkNode::IsRecheckable() const
{
    switch (m_state)
    {
    case kStateBroken:
        // A broken link whose address could not be parsed cannot be asked for again, so it is not
        // rechecked.
        return GetErrorDetail() != kResultInvalidParameter;
    case kStateInfoOnly:
    case kStateFiltered:
    case kStateStopped:
    case kStateMaxRecursion:
    case kStateIsExternal:
        return true;
    default:
        return false;
    }
}

bool CLinkNode::IsCheckable() const
{
    if (m_state == kStateUnknown || m_state == kStateFiltered)
        return false;
    // The same unparsable case is excluded here, before the link type is considered.
    if (m_state == kStateBroken && GetErrorDetail() == kResultInvalidParameter)
        return false;
    switch (m_linkType)
    {
    case kTypeForm:
    case kTypeGenericUrl:
    case kTypeScript:
    case kTypeAnchor:
        return false;
    default:
        return true;
    }
}

bool CLinkNode::HasLocalCopy() const
{
    if (m_state == kStateDownloaded)
        return true;
    std::string path;
    // Besides a downloaded state, this checks the file system at each call for an existing local
    // file.
    return IsLocalPath(m_url) && ToFileSystemPath(m_url, path) && FileExists(path);
}

bool CLinkNode::CanResume(const CTaskFilter& filter) const
{
    // Extra-external links are never resumed, and the task filter must accept the node as well.
    return m_scope != kScopeExtraExternal && (m_state == kStateStopped || m_state == kStateMaxRecursion) &&
           filter.Accept(*this);
}

bool CLinkNode::CanFollowExternal(const CTaskFilter& filter) const
{
    // Like CanResume, but for links stopped or held back as external.
    return m_scope != kScopeExtraExternal && (m_state == kStateStopped || m_state == kStateIsExternal) &&
           filter.Accept(*this);
}
