#include "checker/PageParser.h"

#include "checker/LinkExtractor.h"
#include "checker/LinkNames.h"
#include "checker/LinkNode.h"
#include "checker/LinkStats.h"
#include "checker/TaskSettings.h"
#include "checker/UrlRecord.h"

#include "foundation/files/DirectoryTree.h"
#include "foundation/files/FileSystem.h"
#include "foundation/files/PathUtils.h"
#include "foundation/files/RawFile.h"
#include "foundation/markup/CssReferenceScanner.h"
#include "foundation/markup/DocumentHead.h"
#include "foundation/markup/LinkWalk.h"
#include "foundation/markup/XmlNode.h"
#include "foundation/markup/XmlNodeArena.h"
#include "foundation/markup/XmlParser.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/text/MemoryReadStream.h"
#include "foundation/text/StreamInterface.h"
#include "foundation/stores/SettingIds.h"
#include "platform/core/LocalPath.h"
#include "platform/core/Text.h"
#include "platform/core/TickCount.h"
#include "transfer/base/TransferLimits.h"
#include "transfer/client/LocalNaming.h"
#include "transfer/client/PageBody.h"
#include "transfer/client/ResourceKind.h"
#include "transfer/ftp/FtpListing.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace
{

// Content sniffing looks no further than this into a file of another kind.
constexpr int64_t kSniffBytes = 300;

// Every tag type of the link walk.
constexpr uint32_t kAllTagTypes = ~0u;

// The parser's cancel object for one page: the extractor's answer, until the
// parser has asked once per token kMaxParsedTokens times; then the parse
// ends, keeping the tree built so far, and the page counts as cut.
class CTokenBudget : public ICancelPoll
{
public:
    explicit CTokenBudget(ICancelPoll& inner) : m_inner(inner) {}

    int Poll() override
    {
        if (m_left-- <= 0)
        {
            m_spent = true;
            return 1;
        }
        return m_inner.Poll();
    }
    bool IsSpent() const { return m_spent; }

private:
    ICancelPoll& m_inner;
    // The parser polls before each token and once more before it finds the
    // end: a page of exactly the cap counts as cut.
    int64_t m_left = kMaxParsedTokens;
    bool m_spent = false;
};

// The first `left` bytes of an open file as a stream, so that a page or a
// listing is parsed as it is read, never held whole.
class CFileHeadStream : public StreamInterface
{
public:
    CFileHeadStream(CRawFile& file, int64_t left) : m_file(file), m_left(left) {}

    int32_t Read(void* buffer, int32_t count) override
    {
        if (m_left <= 0)
            return 0;
        const int32_t got = m_file.Read(buffer, static_cast<int32_t>(std::min<int64_t>(count, m_left)));
        if (got > 0)
            m_left -= got;
        return got;
    }
    int32_t Write(const void*, int32_t) override { return -1; }
    int64_t Tell() override { return -1; }
    int64_t Seek(int64_t, int) override { return -1; }

private:
    CRawFile& m_file;
    int64_t m_left;
};

// Whether the content kind is read from a file: listings and pages always,
// any file kind of a local link (it may turn out to be a page), never a
// folder.
bool HasContentFile(int kind, bool local)
{
    if (kind == kTypeLocalFolder)
        return false;
    return kind == kTypeFtpList || kind == kTypeHtml || (local && kind >= kTypeText && kind <= kTypeArchive);
}

std::string FileSystemPath(const std::string& localPath)
{
    std::string path;
    if (IsLocalPath(localPath) && ToFileSystemPath(localPath, path))
        return path;
    return localPath;
}

// Hands the references of a style sheet to the extractor, each with the line
// and column (from 0) where its text ends, as the markup parser gives a tag's.
void ExtractStyleSheetLinks(std::string_view css, CLinkExtractor& extractor)
{
    CCssReferenceScanner scanner(css);
    CCssReferenceScanner::Reference reference;
    size_t counted = 0;
    size_t lineStart = 0;
    int line = 0;
    while (!extractor.IsCancelled() && scanner.Next(reference))
    {
        for (; counted < reference.m_end; ++counted)
        {
            if (css[counted] == '\n')
            {
                ++line;
                lineStart = counted + 1;
            }
        }
        const int kind = reference.m_kind == CCssReferenceScanner::kImport ? kLinkCssImport : kLinkCssUrl;
        extractor.OnStyleSheetReference(kind, reference.m_url,
                                        css.substr(reference.m_begin, reference.m_end - reference.m_begin), line,
                                        static_cast<int>(reference.m_end - lineStart));
    }
}

} // namespace

CPageRead::CPageRead() = default;
CPageRead::~CPageRead() = default;

bool CPageParser::ParsePage(CLinkNode& node, CEngineLock& lock)
{
    std::unique_ptr<CPageRead> read = Prepare(node);
    if (!read)
        return false;
    lock.unlock();
    Read(*read);
    lock.lock();
    return Merge(*read, lock);
}

std::unique_ptr<CPageRead> CPageParser::Prepare(CLinkNode& node)
{
    CUrlRecord* record = node.GetUrlRecord();
    if (!record || record->m_status.m_state != CUrlStatus::kDone || record->m_parsedNodeId != 0 ||
        node.GetFirstOccurrence() != &node || node.m_state != kStateDownloaded)
        return nullptr;

    const IPropertySet& settings = m_host.GetSettings();
    CExtractedPage page;
    page.m_baseUrl = record->m_url.empty()             ? record->m_localPath.str()
                     : record->GetContentUrl().empty() ? record->m_url.str()
                                                       : record->GetContentUrl().str();
    page.m_depth = node.m_depth;
    page.m_siteLevel = node.m_siteLevel;
    page.m_linkType = node.m_linkType;
    page.m_external = node.m_scope == kScopeExternal || node.m_scope == kScopeExtraExternal;
    page.m_treatSubdomains = GetIntOr(settings, SETTING_LINKS_TREAT_SUBDOMAINS, 0) != 0;
    page.m_collectFiltered = GetIntOr(settings, SETTING_LINKS_COLLECT_FILTERED_LINK, 1) != 0;
    page.m_charset = CharsetOfContentType(record->m_contentType);

    auto read = std::make_unique<CPageRead>();
    read->m_node = &node;
    read->m_record = record;
    read->m_stop = &m_host.GetStopSource();
    read->m_extractor = std::make_unique<CLinkExtractor>(page, m_host.GetTask(), read->m_stop, m_host.GetNodePool());
    read->m_local = record->m_url.empty();
    read->m_path = FileSystemPath(record->m_localPath.str());
    read->m_url = record->m_url;
    read->m_contentType = record->m_contentType.str();
    read->m_contentKind = record->m_contentKind;
    return read;
}

bool CPageParser::Merge(CPageRead& read, CEngineLock& lock)
{
    CLinkNode& node = *read.m_node;
    CUrlRecord& record = *read.m_record;
    if (!read.m_folderPagePath.empty())
        record.m_localPath = read.m_folderPagePath;
    if (read.m_opened)
    {
        m_host.UpdateLocalSize(record, read.m_fileSize);
        record.SetLocalTime(read.m_fileTime);
    }
    if (read.m_foundHtml)
    {
        record.m_contentKind = kTypeHtml;
        node.SetLinkTypeCounted(kTypeHtml, m_host.GetStats());
    }
    if (read.m_outcome == CPageRead::kCannotOpen)
    {
        FailOpen(node, record, read.m_failDetail, read.m_failStatus);
        return false;
    }
    if (read.m_outcome == CPageRead::kNotText)
    {
        FailNotText(node, record);
        return false;
    }
    if (read.m_walked)
    {
        record.m_linkBase = read.m_linkBase;
        record.m_parseDuration = read.m_parseDuration;
    }

    const IStopSource& stop = *read.m_stop;
    CLinkExtractor& extractor = *read.m_extractor;
    if (!stop.IsStopRequested())
    {
        std::vector<CLinkNodePtr> nodes = extractor.TakeNodes();
        if (!nodes.empty())
            node.SetLinksReferrer(extractor.GetLinksReferrer());
        AddExtractedLinks(node, nodes, lock);
    }
    if (stop.IsStopRequested())
    {
        node.SetStateCounted(kStateStopped, m_host.GetStats());
        record.m_status.SetState(CUrlStatus::kError, kParseStopped);
        record.SetText("Parsing stopped");
        return false;
    }
    if (read.m_cut || extractor.IsCut())
    {
        record.m_linksCut = true;
        node.TouchStamps(0);
    }
    record.m_parsedNodeId = node.m_linkId;
    record.m_parseStamp = GetTickCount();
    return true;
}

void CPageParser::Read(CPageRead& read)
{
    const IStopSource& stop = *read.m_stop;
    CLinkExtractor& extractor = *read.m_extractor;
    const bool local = read.m_local;
    const std::string& path = read.m_path;

    if (read.m_contentKind == kTypeLocalFolder)
    {
        if (!stop.IsStopRequested())
            (void)EnumerateFilesRecursive(path, extractor, 0, nullptr, false, &extractor);
        return;
    }
    if (!HasContentFile(read.m_contentKind, local))
        return;
    if (read.m_body && !local)
    {
        ReadKeptBody(read);
        return;
    }

    // Opened without a look at the path first: the open refuses a missing
    // name and a folder by itself, and both read as "cannot open" with the
    // missing file's code, as any other failure keeps its own.
    CRawFile file;
    bool opened = file.Open(path, O_RDONLY);
    if (!opened && errno == EISDIR && !local)
    {
        // A page below this URL needed its name for a folder after the page
        // was saved: the page is that folder's page now.
        const std::string page = path + "/" + std::string(kFolderPageName);
        opened = file.Open(page, O_RDONLY);
        if (opened)
            read.m_folderPagePath = page;
        else
            errno = EISDIR;
    }
    if (!opened)
    {
        read.m_outcome = CPageRead::kCannotOpen;
        if (errno == ENOENT || errno == EISDIR)
        {
            read.m_failDetail = FileErrorToResultCode(ENOENT);
            read.m_failStatus = kParseCannotOpen;
        }
        else
        {
            read.m_failDetail = read.m_failStatus = file.GetLastError();
        }
        return;
    }
    read.m_opened = true;
    read.m_fileSize = file.GetLength();
    read.m_fileTime = file.GetModifiedTime();
    read.m_cut = read.m_fileSize > kMaxParsedPageSize;

    if (read.m_contentKind != kTypeHtml && read.m_contentKind != kTypeFtpList)
    {
        std::string text;
        if (file.ReadAll(text, kSniffBytes) && FindNoCase(text, "<html>") != std::string::npos)
            read.m_foundHtml = true;
        else
            return;
        if (file.SeekFromStart(0) != 0)
        {
            read.m_outcome = CPageRead::kNotText;
            return;
        }
    }
    CFileHeadStream head(file, kMaxParsedPageSize);
    WalkContent(read, head, [&file](std::string& text) { return file.ReadAll(text, kMaxParsedPageSize); });
}

void CPageParser::ReadKeptBody(CPageRead& read)
{
    // What the file would give: its size and date, and its bytes.
    const std::unique_ptr<CPageBody> body = std::move(read.m_body);
    const std::string& bytes = body->Bytes();
    read.m_opened = true;
    read.m_fileSize = static_cast<int64_t>(bytes.size());
    read.m_fileTime = COleDateTime::FromTimeT(body->GetModified(), true);
    read.m_cut = read.m_fileSize > kMaxParsedPageSize;
    const size_t parsed = static_cast<size_t>(std::min<int64_t>(read.m_fileSize, kMaxParsedPageSize));
    CMemoryReadStream head(bytes.data(), parsed);
    WalkContent(read, head, [&](std::string& text) {
        // As a file's whole text is read: NUL bytes as '?'.
        text.assign(bytes, 0, parsed);
        std::replace(text.begin(), text.end(), '\0', '?');
        return true;
    });
}

void CPageParser::WalkContent(CPageRead& read, StreamInterface& head,
                              const std::function<bool(std::string&)>& readWholeText)
{
    const IStopSource& stop = *read.m_stop;
    CLinkExtractor& extractor = *read.m_extractor;
    if (read.m_contentKind == kTypeFtpList)
    {
        if (!stop.IsStopRequested())
            ParseFtpListingStream(extractor, head, &extractor);
        return;
    }
    const bool styleSheet = IsStyleSheet(read.m_contentType, read.m_local ? read.m_path : read.m_url);
    std::string text;
    if (styleSheet && !readWholeText(text))
    {
        read.m_outcome = CPageRead::kNotText;
        return;
    }
    const uint32_t start = GetTickCount();
    if (styleSheet)
    {
        // A style sheet is its own page: what it names resolves against
        // its URL, and its broken targets show under it.
        if (!stop.IsStopRequested())
            ExtractStyleSheetLinks(text, extractor);
    }
    else
    {
        // Built, walked and freed here: the tree is the extractor's alone,
        // its nodes in one arena that goes with it. The page is parsed as it
        // is read: its text is never held beside the tree.
        CXmlNodeArena arena;
        CXmlNode root(&arena);
        CTokenBudget budget(extractor);
        if (!stop.IsStopRequested())
            (void)CXmlParser(CXmlParser::kHtml).ParseStream(root, head, &budget);
        read.m_cut = read.m_cut || budget.IsSpent();
        if (!stop.IsStopRequested())
        {
            // A <base href> anywhere in the page is the base of every link
            // in it, those before it too, as in a browser.
            const CDocumentHead document = ReadDocumentHead(root, &extractor);
            extractor.UseDocumentHead(document.m_baseHref, document.m_charset);
            WalkLinks(root, extractor, 0, kAllTagTypes, &extractor);
        }
    }
    read.m_walked = true;
    read.m_linkBase = extractor.GetLinkBase();
    read.m_parseDuration = GetTickCount() - start;
}

void CPageParser::FailOpen(CLinkNode& node, CUrlRecord& record, int detail, int statusCode)
{
    node.SetBrokenCounted(detail, m_host.GetStats());
    record.m_status.SetState(CUrlStatus::kError, statusCode);
    record.SetText(record.m_url.empty() ? "Cannot open local file" : "Cannot open downloaded file");
}

void CPageParser::FailNotText(CLinkNode& node, CUrlRecord& record)
{
    node.SetBrokenCounted(kParseNotText, m_host.GetStats());
    record.m_status.SetState(CUrlStatus::kError, kParseNotText);
    record.SetText("Is not ASCII");
}

void CPageParser::AddExtractedLinks(CLinkNode& page, std::vector<CLinkNodePtr>& nodes, CEngineLock& lock)
{
    if (nodes.empty())
        return;
    CLinkStats& stats = m_host.GetStats();
    std::vector<CLinkNode*> children;
    children.reserve(nodes.size());
    for (const auto& node : nodes)
        children.push_back(node.get());
    page.AddChildren(children, stats);

    for (auto& owned : nodes)
        (void)m_host.AppendNode(std::move(owned));
    m_host.PrepareLinks(children, lock);
    for (CLinkNode* node : children)
        (void)node->SyncFromFirst(stats);
    nodes.clear();
}
