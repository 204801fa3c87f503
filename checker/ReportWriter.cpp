#include "checker/ReportWriter.h"

#include "checker/CheckSummary.h"
#include "checker/LinkNames.h"
#include "checker/LinkNode.h"
#include "checker/LinkStats.h"

#include "foundation/files/PathUtils.h"
#include "foundation/markup/LinkWalk.h"
#include "foundation/text/DisplayFormats.h"
#include "foundation/text/Escaping.h"
#include "platform/core/OleDateTime.h"
#include "platform/core/Text.h"
#include "transfer/base/TransferLogInterface.h"
#include "transfer/base/UrlPasswordMask.h"
#include "transfer/client/ResourceKind.h"

#include <unordered_set>

namespace
{
// The style sheet of every HTML report, one line in its head.
constexpr const char* kStyleSheet =
    "body { font: 11px Verdana, Arial, Helvetica, sans-serif; color: #000000; letter-spacing: 200%; "
    "line-height: 120%; } "
    "td { font: 11px Verdana, Arial, Helvetica, sans-serif; color: #000000; letter-spacing: 200%; "
    "line-height: 120%; } "
    "h1 { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 18px; font-weight: bold; "
    "align: left; padding:2.25pt; line-height: 140%; } "
    "h2 { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 16px; font-weight: bold; "
    "align: left; padding:2.25pt; line-height: 120%; } "
    "h3 { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 14px; font-weight: bold; "
    "align: left; padding:2.25pt; line-height: 100%; } "
    ".xnormal { color:#000000; line-height: 120%; padding-left: 4px; } "
    ".xinfo { color:#000055; line-height: 120%; padding-left: 8px; } "
    ".xbroken { color:#FF0000; line-height: 120%; padding-left: 4px; } "
    ".xcontbroken { color:#700000; line-height: 120%; padding-left: 4px; } "
    ".xmaxrec { color:#AAAAAA; line-height: 120%; padding-left: 4px; } "
    ".xextern { color:#000080; line-height: 120%; padding-left: 4px; } "
    ".xorphan { color:#559955; line-height: 120%; padding-left: 8px; } "
    ".filesize { font-size: 75%; color:#aaaaaa } "
    ".filedate { font-style:italic; font-size:10pt; font-weight:normal; color:white; } "
    ".doctop { color:#9999DD; font-weight:normal; line-height: 220%; } ";

constexpr const char* kHtmlHead =
    "<html>\r\n<head>\r\n<title>%s</title>\r\n<style type=\"text/css\">\r\n<!--\r\n%s\r\n-->\r\n</style>\r\n"
    "</head>\r\n<body text=\"#000000\" bgcolor=\"#FFFFFF\"  link=\"#0000DD\" vlink=\"#500090\" "
    "alink=\"#FF0000\">\r\n\r\n<a name=\"doc_top\"></a>\r\n<h1>%s</h1>\r\n<h2>%s</h2>\r\n\r\n";

constexpr const char* kInfoStart = "<span class=\"xinfo\">";
constexpr const char* kInfoEnd = "</span><br>";

// The characters a report's link address escapes. Unlike the unsafe set
// ("% <>..."), '%' stays: the addresses are already escaped, and escaping
// their escapes again would point the link elsewhere.
constexpr std::string_view kHrefUnsafe = " <>\"#{}|\\^~[]'";

enum Placeholder : int
{
    kDisp,
    kLink,
    kTag,
    kSrc,
    kType,
    kStatus,
    kParent,
    kDepth,
    kRep,
    kSize,
    kTimeDate,
    kOrder,
    kRefs,
    kSizeBytes,
    kPageSize,
    kPageSizeBytes,
    kPlaceholderCount,
};

// In matching order: a placeholder is the first row it begins.
constexpr const char* kPlaceholders[kPlaceholderCount] = {
    "disp", "link", "tag",      "src",   "type", "status",    "parent",   "depth",
    "rep",  "size", "timedate", "order", "refs", "sizebytes", "pagesize", "pagesizebytes",
};

int MatchPlaceholder(std::string_view name)
{
    for (int row = 0; row < kPlaceholderCount; ++row)
    {
        if (StartsWithNoCase(kPlaceholders[row], name))
            return row;
    }
    return -1;
}

const char* LinkClass(const CLinkNode& node)
{
    if (node.m_state == kStateBroken)
        return "xbroken";
    if (node.GetPageFields().m_brokenChildren > 0)
        return "xcontbroken";
    if (node.m_state == kStateMaxRecursion)
        return "xmaxrec";
    if (node.m_state == kStateIsExternal)
        return "xextern";
    return "xnormal";
}

// The address a report's anchor leads to. Addresses of schemes a browser
// would run (javascript:, data: and the like) lead nowhere. A login's
// password is left out, not masked: a browser following the anchor would
// send "****" for it.
std::string LinkHref(const CLinkNode& node)
{
    const int protocol = GetLinkProtocol(node.m_url);
    if (protocol == kProtocolScript || protocol == kProtocolUnknown)
        return "#";
    return EscapeCharSet(RemoveUrlPasswords(node.GetLinkHref()), kHrefUnsafe, '%');
}

// The selection's masks, as the list and the tree apply them to a link.
bool PassesMasks(const CLinkNode& node, const CLinkViewFilter& selection)
{
    return selection.PassesMasks(node.m_state, node.GetPageFields().m_brokenChildren, node.m_linkType, node.m_tagType, node.m_scope,
                                 GetLinkProtocol(node.m_url));
}

int NormalGroupKind(int kind)
{
    return kind >= 0 && kind <= 5 ? kind : 0;
}

// Which listed links of a group count as unique, as the statistics count
// them: a first occurrence, except in a grouping by tag type, where a URL is
// unique once in each tag it was found in whichever occurrence came first.
// There the first link of each URL the group lists stands for it; asked of
// the links in table order, once each.
class CGroupUrls
{
public:
    explicit CGroupUrls(int groupKind) : m_byTag(groupKind == 5) {}

    bool StandsForUrl(const CLinkNode& node)
    {
        if (!m_byTag || node.GetUrlRecord() == nullptr)
            return node.IsFirstOccurrence();
        return m_listed.insert(node.GetUrlRecord()).second;
    }

private:
    bool m_byTag;
    std::unordered_set<const CUrlRecord*> m_listed;
};

// Whether the selection lists only some states: a choice of states, or the
// pages that contain broken links alone. Nothing chosen takes every state.
bool NarrowsStates(const CLinkViewFilter& selection)
{
    if (selection.m_stateMask == 0)
        return selection.m_containsBroken != 0;
    // State 0 ("Unknown") cannot be chosen.
    for (int state = 1; state < kLinkStateCount; ++state)
    {
        if (!MaskHasBit(selection.m_stateMask, state))
            return true;
    }
    return false;
}

std::string SizeText(int64_t size, int style)
{
    return FormatSizeWithBytes(size, style, "?");
}

// What a tree report writes of a link: nothing, its line, or its line with
// its page's links below it. After the first line only pages and lists,
// which have sublinks.
enum class TreeEntry
{
    kSkip,
    kLine,
    kPage,
};

TreeEntry TreeEntryOf(const CLinkNode& node, bool first)
{
    if (!node.IsFirstOccurrence() || node.m_scope == kScopeExternal || node.m_scope == kScopeExtraExternal ||
        node.m_linkType == kTypeForm)
        return TreeEntry::kSkip;
    if (!first)
    {
        if (!IsContainerType(node.m_linkType))
            return TreeEntry::kSkip;
        const int state = node.m_state;
        if (state == kStateFiltered || state == kStateStopped || state == kStateMaxRecursion ||
            state == kStateIsExternal)
            return TreeEntry::kSkip;
    }
    return node.m_state == kStateDownloaded || node.m_state == kStateInfoOnly ? TreeEntry::kPage : TreeEntry::kLine;
}

int64_t PageSize(const CLinkNode& node)
{
    const int64_t childrenSize = node.GetPageFields().m_childrenSize;
    return node.m_size == -1 ? childrenSize : node.m_size + childrenSize;
}
} // namespace

// ---- Groups ---------------------------------------------------------------------

int ReportGroupEntries(int groupKind)
{
    static const int kEntries[] = {
        1, kLinkStateCount, kLinkTypeCount, kLinkProtocolCount, kLinkScopeCount, kTagTypeCount};
    return kEntries[NormalGroupKind(groupKind)];
}

bool ReportGroupSelected(int groupKind, int entry, const CLinkViewFilter& selection)
{
    switch (NormalGroupKind(groupKind))
    {
    case 1:
        return MaskHasBit(selection.m_stateMask, entry) ||
               (entry == kStateDownloaded && selection.m_containsBroken);
    case 2:
        return MaskHasBit(selection.m_typeMask, entry);
    case 3:
        return MaskHasBit(selection.m_protocolMask, entry);
    case 4:
        return MaskHasBit(selection.m_scopeMask, entry);
    case 5:
        return MaskHasBit(selection.m_tagMask, entry);
    default:
        return true;
    }
}

int ReportNodeEntry(const CLinkNode& node, int groupKind)
{
    switch (NormalGroupKind(groupKind))
    {
    case 1: return static_cast<int>(node.m_state);
    case 2: return static_cast<int>(node.m_linkType);
    case 3: return GetLinkProtocol(node.m_url);
    case 4: return static_cast<int>(node.m_scope);
    case 5: return static_cast<int>(node.m_tagType);
    default: return 0;
    }
}

bool ReportNodeInGroup(const CLinkNode& node, int groupKind, int entry, bool containsBroken)
{
    switch (NormalGroupKind(groupKind))
    {
    case 1:
        // A page with broken links on it is also listed with the downloaded.
        return node.m_state == entry ||
               (containsBroken && entry == kStateDownloaded && node.GetPageFields().m_brokenChildren > 0);
    case 2:
        return node.m_linkType == entry;
    case 3:
        return GetLinkProtocol(node.m_url) == entry;
    case 4:
        return node.m_scope == entry;
    case 5:
        return node.m_tagType == entry;
    default:
        return true;
    }
}

namespace
{
int32_t KindMask(const CLinkViewFilter& selection, int groupKind)
{
    switch (groupKind)
    {
    case 1: return selection.m_stateMask;
    case 2: return selection.m_typeMask;
    case 3: return selection.m_protocolMask;
    case 4: return selection.m_scopeMask;
    case 5: return selection.m_tagMask;
    default: return -1;
    }
}

// What a list without groups holds, named after the choices that narrow it;
// "All links" when none does.
std::string SelectionName(const CLinkViewFilter& selection)
{
    std::string name;
    for (int kind = 1; kind <= 5; ++kind)
    {
        // State 0 ("Unknown") cannot be chosen, so it does not count.
        const int first = kind == 1 ? 1 : 0;
        const int entries = ReportGroupEntries(kind);
        std::string chosen;
        int count = 0;
        for (int entry = first; entry < entries; ++entry)
        {
            if (!MaskHasBit(KindMask(selection, kind), entry))
                continue;
            chosen += (count++ == 0 ? "" : ", ") + ReportGroupName(kind, entry);
        }
        const bool pagesWithBroken = kind == 1 && selection.m_containsBroken;
        // Nothing chosen does not narrow the list, and neither does all.
        if ((count == 0 && !pagesWithBroken) || count == entries - first)
            continue;
        if (pagesWithBroken)
            chosen += count == 0 ? "Pages containing broken links" : ", pages containing broken links";
        name += (name.empty() ? "" : "; ") + chosen;
    }
    return name.empty() ? std::string("All links") : name;
}
} // namespace

std::string ListedGroupName(int groupKind, int entry, const CLinkViewFilter& selection)
{
    if (NormalGroupKind(groupKind) == 0)
        return SelectionName(selection);
    // Downloaded links not asked for: the group holds only the pages that
    // contain broken links, and says so.
    if (NormalGroupKind(groupKind) == 1 && entry == kStateDownloaded && selection.m_containsBroken &&
        !MaskHasBit(selection.m_stateMask, entry))
        return "Pages containing broken links";
    return ReportGroupName(groupKind, entry);
}

std::string ReportGroupName(int groupKind, int entry)
{
    switch (NormalGroupKind(groupKind))
    {
    case 1:
        return std::string(LinkStateName(entry));
    case 2:
        return LinkTypeName(entry);
    case 3:
        return std::string(LinkProtocolName(entry));
    case 4:
        return std::string(LinkScopeName(entry));
    case 5:
    {
        const char* name = GetLinkKindName(entry);
        return name != nullptr ? name : "";
    }
    default:
        return "All links";
    }
}

// ---- The writer -----------------------------------------------------------------

CReportWriter::CReportWriter(const CReportSource& source, ITransferLog& sink, const CReportOptions& options)
    : m_source(source), m_sink(sink), m_options(options),
      m_html(options.m_format == 1 || options.m_format == 3), m_lineBreak(m_html ? "<br>" : ""),
      m_template(options.m_template)
{
    while (!m_template.empty() && (m_template.back() == '\r' || m_template.back() == '\n'))
        m_template.pop_back();
    if (m_template.empty())
        m_template = kDefaultReportTemplate;
    m_indented = (m_html ? "&nbsp;&nbsp;" : "  ") + m_template;
}

void CReportWriter::Raw(const std::string& text)
{
    m_sink.AppendLine(kLogRaw, text);
}

std::string CReportWriter::Text(std::string_view text) const
{
    const std::string shown = MaskUrlPasswords(text);
    return m_html ? EscapeXmlEntities(shown) : shown;
}

std::string CReportWriter::Info(const std::string& text) const
{
    return m_html ? kInfoStart + text + "</span>" + m_lineBreak : text;
}

bool CReportWriter::Write()
{
    if (m_source.m_links->empty())
        return true;
    WriteHeader();
    if (m_options.m_statistics)
        WriteStatistics();
    const bool list = m_options.m_format == 0 || m_options.m_format == 1;
    // The progress counts the work: every link passed over, and every line
    // written as kLineWork of those. A list's lines are counted group by
    // group before it writes (the groups' headers need the counts anyway);
    // a tree's are its pages' and their links', which come early in the
    // table, so that the links that only pass by after them do not make its
    // progress stand at half and then jump to the end.
    if (!list)
    {
        int64_t lines = 0;
        bool first = true;
        for (const CLinkNode* node : *m_source.m_links)
        {
            const TreeEntry entry = TreeEntryOf(*node, first);
            first = first && entry == TreeEntry::kSkip;
            if (entry != TreeEntry::kSkip)
                ++lines;
            if (entry == TreeEntry::kPage)
                lines += static_cast<int64_t>(node->GetChildren().size());
        }
        m_toVisit = static_cast<int64_t>(m_source.m_links->size()) + kLineWork * lines;
    }
    if (!(list ? WriteList() : WriteTree()))
        return false;
    if (m_source.m_progress)
        m_source.m_progress(m_toVisit, m_toVisit);
    Raw(m_lineBreak + "\r\n");
    WriteOrphans();
    if (m_html)
    {
        Raw("<b><a class=\"doctop\" href=\"#doc_top\">Back to the Top</a></b>\r\n");
        Raw("\r\n</body>\r\n</html>\r\n");
    }
    return true;
}

void CReportWriter::WriteHeader()
{
    const CLinkNode& root = *m_source.m_links->front();
    const std::string when = !m_source.m_generatedOn.empty()
                                 ? m_source.m_generatedOn
                                 : FormatDateTime(COleDateTime::GetCurrentTime(), "");
    if (!m_html)
    {
        Raw(Format("Tanglewarden's Report for \"%s\" generated on %s.\r\n", Text(root.m_url).c_str(),
                   when.c_str()));
        Raw(SummaryLine() + "\r\n\r\n");
        return;
    }
    const std::string title = Format("Tanglewarden's Report for \"%s\" generated on %s",
                                     Text(root.m_url).c_str(), Text(when).c_str());
    const std::string start = Format("Starting link: <a href=\"%s\" target=\"_blank\">%s</a>",
                                     EscapeXmlEntities(LinkHref(root)).c_str(), Text(root.m_url).c_str());
    Raw(Format(kHtmlHead, title.c_str(), kStyleSheet, "Tanglewarden's summary link report", start.c_str()));
    // A block of its own, ended by a line break: after the heading a bare
    // line is read as part of it, and what follows a block without a break
    // runs on in its line.
    Raw("<div>" + Info(Text(SummaryLine())) + "</div>\r\n\r\n");
}

std::string CReportWriter::SummaryLine() const
{
    const CCheckSummary summary = CCheckSummary::Of(*m_source.m_stats);
    if (!m_source.m_crawlEnded)
        return Format("Checking: %d of %d links, ", summary.m_done, summary.m_links) + summary.BrokenText();
    return "Check finished: " + summary.FinishedText();
}

void CReportWriter::WriteStatistics()
{
    const CLinkStats& stats = *m_source.m_stats;
    const char* prefix = m_html ? kInfoStart : "";
    const char* suffix = m_html ? kInfoEnd : "";
    const auto number = [&](const char* label, int value)
    { Raw(Format("%s%s: %d%s\r\n", prefix, label, value, suffix)); };
    const auto size = [&](const char* label, int64_t value)
    { Raw(Format("%s%s: %s%s\r\n", prefix, label, SizeText(value, 3).c_str(), suffix)); };
    number("Total links", stats.SumStates(CLinkStats::kAll));
    number("Unique links", stats.SumStates(CLinkStats::kUnique));
    number("Checked links", stats.CountChecked(CLinkStats::kAll));
    number("Processed links", stats.CountProcessed(CLinkStats::kAll));
    // The same counts as the check's summary: unique links, with every
    // occurrence beside them.
    const CCheckSummary summary = CCheckSummary::Of(stats);
    Raw(Format("%sBroken links: %d%s%s\r\n", prefix, summary.m_broken, summary.OccurrencesText().c_str(), suffix));
    number("Pages containing broken links", summary.m_brokenPages);
    number("Links processed last time", stats.CountProcessed(CLinkStats::kAll) - m_source.m_processedAtStart);
    size("Total bytes downloaded", stats.m_bytesDownloaded);
    size("Total bytes received", stats.m_bytesReceived);
    size("Total bytes sent", stats.m_bytesSent);
    size("Local size", stats.m_localSize);
    size("Remote size", stats.m_remoteSize);
    if (m_source.m_crawlEnded)
        Raw(Format("%sTime processed: %d ms%s\r\n", prefix,
                   static_cast<int>(m_source.m_crawlEnd - m_source.m_crawlStart), suffix));
    else
        Raw(Format("%sProcessing...%s\r\n", prefix, suffix));
    Raw(m_html ? "<br>\r\n" : "\r\n");
}

bool CReportWriter::WriteList()
{
    const CLinkViewFilter& selection = m_options.m_selection;
    const int kind = NormalGroupKind(m_options.m_groupKind);
    const std::vector<CLinkNode*>& links = *m_source.m_links;
    const int64_t size = static_cast<int64_t>(links.size());
    // Every group's counts first: the header of each, and the lines of all,
    // which the progress counts. The header counts the links the group
    // lists, never the whole group of the statistics: a selection of the
    // broken only, say, is not headed by the number of every link. One pass
    // over the table counts them all: a link lies in the group of its own
    // state (type, protocol, scope, tag), a page with broken links also in
    // the downloaded when those are asked for.
    struct GroupCount
    {
        int m_entry = 0;
        int m_all = 0;
        int m_unique = 0;
    };
    const int entries = ReportGroupEntries(kind);
    std::vector<GroupCount> counts(static_cast<size_t>(entries));
    std::vector<CGroupUrls> urls(static_cast<size_t>(entries), CGroupUrls(kind));
    std::vector<bool> selected(static_cast<size_t>(entries));
    for (int entry = 0; entry < entries; ++entry)
    {
        counts[static_cast<size_t>(entry)].m_entry = entry;
        selected[static_cast<size_t>(entry)] = ReportGroupSelected(kind, entry, selection);
    }
    const auto tally = [&](const CLinkNode& node, int entry) {
        if (entry < 0 || entry >= entries || !selected[static_cast<size_t>(entry)] || !Listed(node, kind, entry))
            return;
        GroupCount& count = counts[static_cast<size_t>(entry)];
        ++count.m_all;
        count.m_unique += urls[static_cast<size_t>(entry)].StandsForUrl(node) ? 1 : 0;
    };
    for (size_t at = 0; at < links.size(); ++at)
    {
        if (at % kProgressStep == 0 && m_source.m_stopRequested())
            return false;
        const CLinkNode& node = *links[at];
        const int own = ReportNodeEntry(node, kind);
        tally(node, own);
        if (kind == 1 && selection.m_containsBroken && own != kStateDownloaded)
            tally(node, kStateDownloaded);
    }
    std::vector<GroupCount> groups;
    int64_t lines = 0;
    for (int entry = 0; entry < entries; ++entry)
    {
        if (!selected[static_cast<size_t>(entry)])
            continue;
        const GroupCount& group = counts[static_cast<size_t>(entry)];
        lines += selection.m_hideRepeats ? group.m_unique : group.m_all;
        groups.push_back(group);
    }
    // Counted: one pass; to come, one for each group and the lines.
    const int64_t passes = static_cast<int64_t>(groups.size());
    m_toVisit = (1 + passes) * size + kLineWork * lines;
    Count(size);
    for (const GroupCount& group : groups)
    {
        if (m_source.m_stopRequested())
            return false;
        Raw(Format("\r\n%sLink group: %s (%d in all, %d unique)%s\r\n", m_html ? kInfoStart : "",
                   Text(ListedGroupName(kind, group.m_entry, selection)).c_str(), group.m_all, group.m_unique,
                   m_html ? kInfoEnd : ""));
        CGroupUrls urls(kind);
        for (const CLinkNode* node : links)
        {
            if (!Advance(1))
                return false;
            if (Listed(*node, kind, group.m_entry) && (!selection.m_hideRepeats || urls.StandsForUrl(*node)))
            {
                Raw(FormatLinkLine(*node, m_template));
                Count(kLineWork);
            }
        }
    }
    return true;
}

bool CReportWriter::WriteTree()
{
    const int kind = NormalGroupKind(m_options.m_groupKind);
    bool written = false;
    for (const CLinkNode* node : *m_source.m_links)
    {
        if (!Advance(1))
            return false;
        const TreeEntry entry = TreeEntryOf(*node, !written);
        if (entry == TreeEntry::kSkip)
            continue;
        if (written)
            Raw("\r\n");
        Raw(FormatLinkLine(*node, m_template));
        written = true;
        Count(kLineWork);
        if (entry != TreeEntry::kPage)
            continue;
        WriteSublinks(*node, kind);
        Count(kLineWork * static_cast<int64_t>(node->GetChildren().size()));
    }
    return true;
}

void CReportWriter::WriteSublinks(const CLinkNode& page, int kind)
{
    const auto& children = page.GetChildren();
    // The count is that of the links listed below it, group by group, never
    // of every link on the page: a list of the broken says how many are.
    std::vector<int> counts(static_cast<size_t>(ReportGroupEntries(kind)), 0);
    int listed = 0;
    for (int entry = 0; entry < ReportGroupEntries(kind); ++entry)
    {
        if (!ReportGroupSelected(kind, entry, m_options.m_selection))
            continue;
        for (const CLinkNode* child : children)
            counts[static_cast<size_t>(entry)] += Listed(*child, kind, entry) ? 1 : 0;
        listed += counts[static_cast<size_t>(entry)];
    }
    const std::string sublinks = children.empty() ? std::string("(no sublinks)") : Format("(sublinks: %d)", listed);
    Raw(Info(sublinks) + "\r\n");
    for (int entry = 0; entry < ReportGroupEntries(kind); ++entry)
    {
        if (counts[static_cast<size_t>(entry)] == 0)
            continue;
        // Grouped, each group of the page's links under its name.
        if (kind != 0)
            Raw(Info(Text(Format("%s%s (%d)", m_html ? "" : "  ",
                                 ListedGroupName(kind, entry, m_options.m_selection).c_str(),
                                 counts[static_cast<size_t>(entry)]))) +
                "\r\n");
        for (const CLinkNode* child : children)
        {
            if (Listed(*child, kind, entry))
                Raw(FormatLinkLine(*child, m_indented));
        }
    }
    Raw(m_lineBreak + "\r\n");
}

bool CReportWriter::Listed(const CLinkNode& node, int kind, int entry) const
{
    const CLinkViewFilter& selection = m_options.m_selection;
    if (!ReportNodeInGroup(node, kind, entry, selection.m_containsBroken) || !PassesMasks(node, selection))
        return false;
    // A broken step of a redirect chain is no broken link of its own: the
    // link on its page that starts the chain carries its verdict, and the
    // summary, the statistics and the link groups count only that one as
    // broken. So the states leave it out (grouped by state, or a choice of
    // states); every other group lists it, as the totals count it.
    if (node.m_redirectStep && node.m_state == kStateBroken)
        return kind != 1 && !NarrowsStates(selection);
    return true;
}

bool CReportWriter::Advance(int64_t work)
{
    if (m_source.m_stopRequested())
        return false;
    Count(work);
    return true;
}

void CReportWriter::Count(int64_t work)
{
    const int64_t before = m_visited;
    m_visited += work;
    if (m_source.m_progress && before / kProgressStep != m_visited / kProgressStep)
        m_source.m_progress(m_visited, m_toVisit);
}

void CReportWriter::WriteOrphans()
{
    const CLinkNode& root = *m_source.m_links->front();
    const bool applies =
        root.m_linkType == kTypeLocalFolder || (root.m_linkType == kTypeHtml && IsLocalPath(root.m_url));
    if (!applies)
    {
        Raw(Info("Orphan files: available only for local HTML files") + "\r\n");
        return;
    }
    const int pending = m_source.m_stats->CountPending(CLinkStats::kAll);
    if (pending != 0)
    {
        Raw(Info(Format("Orphan files: test is not complete, unchecked internal files: %d", pending)) +
            "\r\n");
        return;
    }
    std::vector<std::string> names;
    int64_t total = 0;
    const std::string folder = m_source.m_findOrphans(names, total);
    Raw(Info(Format("Orphan (unreferenced) files relative to the starting link: %s quantity: %d, size: %s",
                    Text(folder).c_str(), static_cast<int>(names.size()), SizeText(total, 3).c_str())) +
        "\r\n");
    for (const std::string& name : names)
    {
        if (m_html)
            Raw(Format("<a class=\"xorphan\" href=\"%s\" target=\"_blank\">%s</a><br>\r\n",
                       EscapeXmlEntities(UrlEscapeUnsafe(name)).c_str(), Text(name).c_str()));
        else
            Raw(name + "\r\n");
    }
    Raw(m_lineBreak + "\r\n");
}

// ---- Lines ----------------------------------------------------------------------

std::string CReportWriter::FormatLinkLine(const CLinkNode& node, std::string_view recordTemplate) const
{
    std::string line;
    if (recordTemplate.empty())
        return line;
    if (m_html)
        line = Format("<span class=\"%s\">", LinkClass(node));
    for (size_t at = 0; at < recordTemplate.size(); ++at)
    {
        if (recordTemplate[at] != '%')
        {
            line += recordTemplate[at];
            continue;
        }
        // A placeholder runs to the next '%', or to the end of the template.
        size_t end = recordTemplate.find('%', at + 1);
        if (end == std::string_view::npos)
            end = recordTemplate.size();
        FormatPlaceholder(node, line, recordTemplate.substr(at + 1, end - at - 1));
        at = end;
    }
    line += m_html ? "</span><br>\r\n" : "\r\n";
    return line;
}

std::string CReportWriter::LinkAnchor(const CLinkNode& node) const
{
    return Format("<a class=\"%s\" href=\"%s\" target=\"_blank\">", LinkClass(node),
                  EscapeXmlEntities(LinkHref(node)).c_str()) +
           Text(node.m_url) + "</a>";
}

void CReportWriter::FormatPlaceholder(const CLinkNode& node, std::string& out, std::string_view name) const
{
    switch (MatchPlaceholder(name))
    {
    case kDisp:
        out += Text(node.GetName());
        break;
    case kLink:
        out += m_html ? LinkAnchor(node) : Text(node.m_url);
        break;
    case kTag:
        out += Text(node.GetTagText());
        break;
    case kSrc:
        out += Text(node.m_sourceText);
        break;
    case kType:
    {
        const char* tagName = GetLinkKindName(node.m_tagType);
        out += Text(tagName != nullptr ? tagName : "");
        break;
    }
    case kStatus:
        out += Text(node.GetStateText());
        break;
    case kParent:
        out += node.GetParent() != nullptr ? Text(node.GetParent()->m_url) : std::string("N/A");
        break;
    case kDepth:
        out += Format("%d", node.m_depth);
        break;
    case kRep:
        out += Format("%d", node.m_repetition);
        break;
    case kSize:
        out += Text(SizeText(node.m_size, 3));
        break;
    case kTimeDate:
        out += FormatDateTime(node.GetTime(), "?");
        break;
    case kOrder:
        out += Format("%d", node.m_linkId - 100 + 1);
        break;
    case kRefs:
        out += Format("%d", node.GetReferenceCount());
        break;
    case kSizeBytes:
        out += SizeText(node.m_size, 0);
        break;
    case kPageSize:
        out += Text(SizeText(PageSize(node), 3));
        break;
    case kPageSizeBytes:
        out += SizeText(PageSize(node), 0);
        break;
    default:
        // A name the table does not know stands for itself.
        out += name;
        break;
    }
}
