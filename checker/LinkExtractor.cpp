#include "checker/LinkExtractor.h"

#include "checker/FormData.h"
#include "checker/LinkNames.h"

#include "foundation/files/FileSystem.h"
#include "foundation/files/PathUtils.h"
#include "foundation/links/UrlParts.h"
#include "foundation/links/UrlReference.h"
#include "foundation/text/Charset.h"
#include "foundation/markup/XmlNode.h"
#include "foundation/text/Escaping.h"
#include "foundation/text/StringLineSink.h"
#include "platform/core/LocalPath.h"
#include "platform/core/Text.h"
#include "transfer/base/TransferLimits.h"
#include "transfer/client/LinkLocation.h"
#include "transfer/client/ResourceKind.h"

namespace
{

constexpr int kDetailUnresolvable = 102;

// References that name a local file whatever page they are on. A reference
// beginning with '/' is not one of them: on a web page it is a path of the
// page's site; nor is "~/x", a relative path to a browser.
bool IsLocalFileReference(std::string_view value)
{
    return ReferenceScheme(value) == "file";
}

// A listing's or folder's entry name must be one name: a server that sends
// "..", a name with a separator, or a URL in place of a name could otherwise
// point the crawl anywhere, local files included.
bool IsPlainEntryName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

// A symbolic link's target is a path on the same server; one that reads as a
// URL or a local file is not followed.
bool IsServerPathTarget(std::string_view target)
{
    return !target.empty() && target.find("://") == std::string_view::npos && !target.starts_with("file:") &&
           !target.starts_with('~');
}

} // namespace

CLinkExtractor::CLinkExtractor(const CExtractedPage& page, const CTaskSettings& task, const IStopSource* stop,
                               CLinkNodePool& pool)
    : m_page(page), m_resolver(page.m_baseUrl, false), m_linkBase(page.m_baseUrl, false), m_task(task), m_stop(stop),
      m_pool(pool)
{
    // A "file:" base is read as its path once, so that what is resolved
    // below it is plain path text whose escapes are decoded exactly once;
    // a path spelled otherwise ("//a", "/b/../a") in its one spelling, so
    // that the links below it are spelled as their files' records are.
    std::string path;
    if ((m_page.m_baseUrl.starts_with("file:") || m_page.m_baseUrl.starts_with('/')) &&
        ToFileSystemPath(m_page.m_baseUrl, path) && path != m_page.m_baseUrl)
    {
        m_page.m_baseUrl = path;
        m_resolver = CLinkResolver(m_page.m_baseUrl, false);
        m_linkBase = m_resolver;
    }
    m_referrer = m_page.m_baseUrl;
    m_recursion = GetIntOr(m_task, TASK_RECURSION, 1);
    m_action = GetIntOr(m_task, TASK_ACTION, kActionCheck);
}

CLinkExtractor::~CLinkExtractor() = default;

bool CLinkExtractor::IsCancelled()
{
    // Once cut, nothing more is taken: the rest of the walk is skipped.
    return m_cut || (m_stop && m_stop->IsStopRequested());
}

std::vector<CLinkNodePtr> CLinkExtractor::TakeNodes()
{
    return std::exchange(m_nodes, {});
}

bool CLinkExtractor::IsOpenedFromLocalPage(std::string_view reference) const
{
    // A browser opens a "file:" link of a local page, as it opens a relative
    // one; a file of another host ("file://host/x") and "~/" name none it
    // finds.
    return IsLocalPath(m_page.m_baseUrl) && ReferenceScheme(reference) == "file" &&
           m_linkBase.Resolve(reference).starts_with('/');
}

std::string CLinkExtractor::ResolveArchive(std::string_view reference, const CXmlNode& applet,
                                           std::string* fragment) const
{
    // The archive is found where the applet's classes are: below its
    // CODEBASE, a folder, itself resolved against the page.
    std::string converted;
    const std::string codebase = applet.GetAttribute("CODEBASE", false);
    std::string cleaned;
    const std::string_view written =
        CleanReference(ToUtf8FromCharset(m_page.m_charset, codebase, converted), cleaned);
    if (written.empty())
        return m_linkBase.Resolve(reference, fragment);
    const std::string folder = m_linkBase.Resolve(written);
    if (folder.empty())
        return m_linkBase.Resolve(reference, fragment);
    return CLinkResolver(folder, true).Resolve(reference, fragment);
}

CLinkNodePtr CLinkExtractor::NewNode(std::string_view sourceText) const
{
    CLinkNodePtr node = m_pool.Make();
    node->m_sourceText = sourceText;
    node->m_linkId = -1;
    node->m_depth = m_page.m_depth + 1;
    // Not in the statistics yet: AddExtractedLinks counts the node.
    node->m_state = kStateWaiting;
    return node;
}

void CLinkExtractor::Collect(CLinkNodePtr node)
{
    if (m_nodes.size() >= static_cast<size_t>(kMaxLinksPerPage))
    {
        m_cut = true;
        return;
    }
    m_nodes.push_back(std::move(node));
}

void CLinkExtractor::UseDocumentHead(std::string_view baseHref, std::string_view charset)
{
    if (m_page.m_charset.empty())
        m_page.m_charset = charset;
    const std::string href = ToUtf8FromCharset(m_page.m_charset, baseHref);
    if (CleanReference(href).empty())
        return;
    // The base is resolved against the page; one that gives nothing usable
    // (a "javascript:" base, say) leaves the page as the base, as browsers
    // do.
    const std::string base = m_resolver.Resolve(href);
    if (IsLocalPath(base) || IsFetchedScheme(ReferenceScheme(base)))
        m_linkBase = CLinkResolver(base, false);
}

intptr_t CLinkExtractor::OnLink(int tagType, std::string_view value, CXmlNode& element, intptr_t context)
{
    if (IsCancelled())
        return context;
    std::string converted;
    const std::string_view text = ToUtf8FromCharset(m_page.m_charset, value, converted);
    std::string cleaned;
    const std::string_view reference = CleanReference(text, cleaned);
    if (reference.empty() && !m_task.GetFilter().m_keepEmptyTags)
        return context;
    if (tagType == kLinkAName)
        return context;
    AddReference(tagType, text, reference, element.GetMarkup(), element.GetLine(), element.GetColumn(), &element);
    return context;
}

void CLinkExtractor::OnStyleSheetReference(int tagType, std::string_view value, std::string_view text, int line,
                                           int column)
{
    if (IsCancelled())
        return;
    std::string converted;
    const std::string_view written = ToUtf8FromCharset(m_page.m_charset, value, converted);
    std::string cleaned;
    const std::string_view reference = CleanReference(written, cleaned);
    if (reference.empty())
        return;
    AddReference(tagType, written, reference, text, line, column, nullptr);
}

void CLinkExtractor::AddReference(int tagType, std::string_view written, std::string_view reference,
                                  std::string_view tagText, int line, int column, CXmlNode* element)
{
    CLinkNodePtr node = NewNode(written);
    node->SetTagText(tagText);
    node->m_sourceLine = line;
    node->m_sourceColumn = column;
    node->m_tagType = tagType;

    if (IsLocalFileReference(reference) && !IsOpenedFromLocalPage(reference))
    {
        // Read as on a local page: the file's path, escapes decoded.
        node->m_url = ResolveLinkPath("/", reference, true);
        node->SetName(node->m_url);
        node->m_state = kStateNotSupported;
        node->m_scope = kScopeNotSupported;
        Collect(std::move(node));
        return;
    }
    if (tagType == kLinkFormAction && element)
    {
        if (m_action != kActionDownload)
            AddForm(std::move(node), reference, *element);
        return;
    }
    if (reference.empty())
    {
        if (m_action != kActionDownload)
        {
            node->SetBroken(kDetailUnresolvable);
            Collect(std::move(node));
        }
        return;
    }

    std::string fragment;
    std::string url = tagType == kLinkAppletArchive && element ? ResolveArchive(reference, *element, &fragment)
                                                               : m_linkBase.Resolve(reference, &fragment);
    node->SetFragment(fragment);
    const std::string scheme = ReferenceScheme(url);
    if (scheme == "mailto" || scheme == "javascript" || (!scheme.empty() && !IsFetchedScheme(scheme)))
    {
        // Shown as written and never requested.
        node->SetName(reference);
        if (scheme == "mailto")
        {
            node->m_url = reference;
            node->m_linkType = kTypeMailto;
        }
        else if (scheme == "javascript")
            node->m_linkType = kTypeScript;
        else
            node->m_url = url;
        node->m_state = kStateNotSupported;
        node->m_scope = kScopeNotSupported;
        Collect(std::move(node));
        return;
    }
    if (reference.starts_with('#'))
    {
        if (m_action == kActionDownload)
            return;
        node->SetName(node->GetFragment());
    }
    else
    {
        const std::string_view name =
            reference.starts_with("//") ? std::string_view(url) : reference.substr(0, reference.find('#'));
        // Mostly the link as written, kept as its place in that text.
        node->SetName(name);
    }
    if (url.empty())
    {
        node->SetBroken(kDetailUnresolvable);
        Collect(std::move(node));
        return;
    }

    node->m_url = url;
    const bool sameSite = m_resolver.IsSameLocationAs(url, false, m_page.m_treatSubdomains);
    if (sameSite)
        node->m_siteLevel = m_page.m_siteLevel + 1;
    node->m_scope = m_page.m_external ? kScopeExtraExternal : sameSite ? kScopeInternal : kScopeExternal;

    if (!m_task.GetFilter().Accept(*node))
    {
        node->m_state = kStateFiltered;
        if (m_page.m_collectFiltered)
            Collect(std::move(node));
        return;
    }
    std::string folderPath;
    if (m_page.m_external || (!sameSite && !m_task.GetFilter().m_external))
        node->m_state = kStateIsExternal;
    else if (node->m_depth >= m_recursion)
        node->m_state = kStateMaxRecursion;
    else if (IsLocalPath(url) && ToFileSystemPath(url, folderPath) && DirectoryExists(folderPath))
    {
        if (m_page.m_linkType == kTypeLocalFolder)
        {
            std::string trimmed = url;
            while (trimmed.size() > 1 && trimmed.ends_with('/'))
                trimmed.pop_back();
            const char* name = FindFileName(trimmed.c_str());
            node->SetName(name ? std::string_view(name) : std::string_view(trimmed));
            node->m_linkType = kTypeLocalFolder;
        }
        else
        {
            node->m_state = kStateNotSupported;
        }
    }
    Collect(std::move(node));
}

void CLinkExtractor::AddForm(CLinkNodePtr node, std::string_view value, CXmlNode& element)
{
    // A submit button's own target (FORMACTION) sends the form it is in.
    CXmlNode* sent = &element;
    while (sent != nullptr && !EqualsNoCase(sent->GetName(), "form"))
        sent = sent->GetParent();
    CStringLineSink markup;
    (sent != nullptr ? *sent : element).Write(markup, "  ", "", "\r\n", CXmlNode::kMaskAll, false);

    node->SetName(Format("FORM Action=\"%s\"", std::string(value).c_str()));
    node->m_linkType = kTypeForm;

    // A local page's form is resolved as a browser does: to a local file,
    // on the page's own "site", never asked for.
    const std::string action = m_linkBase.Resolve(value);

    // Subdomains never count as the same site here: a form sends data, and
    // sending it to a sibling host is leaving the site. The interest is the
    // action's and the page's, never the way the crawl came to the page: a
    // page met first along another path keeps its forms' interest.
    if (!m_page.m_external && m_resolver.IsSameLocationAs(action, false, false))
    {
        node->m_siteLevel = m_page.m_siteLevel + 1;
        node->m_scope = kScopeInternal;
    }
    else
    {
        node->m_scope = m_page.m_external ? kScopeExtraExternal : kScopeExternal;
    }
    node->m_url = action;

    auto form = std::make_unique<CFormData>();
    form->SetActionAndMethod(markup.GetText(), action);
    node->AdoptForm(std::move(form));
    // A form is never requested; submitting it makes a new link.
    node->m_state = kStateDownloaded;
    Collect(std::move(node));
}

void CLinkExtractor::AddEntry(CLinkNodePtr node)
{
    node->m_siteLevel = m_page.m_siteLevel + 1;
    if (node->m_depth < m_recursion)
    {
        if (!m_task.GetFilter().Accept(*node))
            node->m_state = kStateFiltered;
    }
    else
    {
        node->m_state = kStateMaxRecursion;
    }
    node->m_scope = m_page.m_external ? kScopeExtraExternal : kScopeInternal;
    Collect(std::move(node));
}

void CLinkExtractor::OnListingEntry(const CFtpListingEntry& entry)
{
    if (IsCancelled())
        return;
    std::string_view name = entry.m_name;
    std::string_view target = name;
    const size_t arrow = name.find(" -> ");
    if (arrow != std::string_view::npos)
    {
        target = name.substr(arrow + 4);
        name = name.substr(0, arrow);
        if (!IsServerPathTarget(target))
            target = name;
    }
    if (!IsPlainEntryName(name))
        return;

    CLinkNodePtr node = NewNode(entry.m_name);
    node->SetName(entry.m_name);
    // The name goes into the URL escaped, so that the server gets it back
    // exactly and a name such as "a b" or "50%" is no broken link.
    node->m_url = ResolveLinkPath(m_page.m_baseUrl, EncodePathText(target), true);
    node->m_size = entry.m_size;
    node->SetTime(entry.m_date);
    if (entry.m_kind == kEntryFolder)
        node->m_linkType = kTypeFtpList;
    else if (entry.m_kind == kEntrySymbolicLink)
        node->m_linkType = kTypeFtpLink;
    else
        node->m_linkType = GetResourceKind({}, std::string(name));
    AddEntry(std::move(node));
}

void CLinkExtractor::OnFolderEntry(const std::string& name, int64_t size, const COleDateTime& time, bool isFolder)
{
    if (IsCancelled() || !IsPlainEntryName(name))
        return;
    CLinkNodePtr node = NewNode(name);
    node->SetName(name);
    // Joined by hand: CombinePath would take a name such as "file:x" for a
    // path of its own.
    std::string base = m_page.m_baseUrl;
    while (base.size() > 1 && base.ends_with('/'))
        base.pop_back();
    node->m_url = base + (base.ends_with('/') ? "" : "/") + name;
    node->m_size = size;
    node->SetTime(time);
    node->m_linkType = isFolder ? kTypeLocalFolder : GetResourceKind({}, name);
    AddEntry(std::move(node));
}

bool CLinkExtractor::OnEntry(const std::string& name, int64_t size, uint32_t attributes, const COleDateTime& modified,
                             int kind, const std::string& folder)
{
    OnFolderEntry(name, size, modified, kind == kPathDirectory);
    return !IsCancelled();
}
