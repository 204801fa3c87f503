#pragma once
// CPageParser: reads the content of a link once it is available locally (a
// downloaded page, a local file, a local folder, an FTP listing) and adds
// every reference in it to the engine's link table as a child of the link.
// The engine's page-parse function (PageParse.h) runs one whenever a link
// reaches Downloaded.
//
// The engine is reached through IPageParseHost, a handful of the engine's
// own calls, so the parser runs the same against the real engine and
// against a test's fake.
//
// A parse is three steps: Prepare takes what the parse needs under the
// engine lock, Read opens, reads and walks the content without it (it may
// take long for a big page, and the crawl's parse threads run it beside the
// crawl thread), and Merge puts what was found into the table under the
// lock again. ParsePage runs the three in a row for a caller that holds the
// lock.
//
// Lock contract: ParsePage, Prepare, Merge and AddExtractedLinks are called
// with the engine lock held exactly once by the calling thread, through the
// unique_lock the engine's public entry took; ParsePage lets it go for the
// read and Merge may let it go for the look at new URLs' local copies (see
// IPageParseHost::PrepareLinks). A lock taken a second time further up the
// stack would not be released by one unlock, so the lock is handed down
// rather than taken again.

#include "checker/LinkNodePool.h"
#include "checker/PageParse.h"

#include "platform/core/OleDateTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLinkExtractor;
class CLinkNode;
class CLinkStats;
class StreamInterface;
class CPageBody;
class CTaskSettings;
class CUrlRecord;
class IPropertySet;
class IStopSource;

// What page parsing needs of the crawl engine. Every call is made with the
// engine lock held.
class IPageParseHost
{
public:
    virtual ~IPageParseHost() = default;

    virtual const IStopSource& GetStopSource() const = 0;
    virtual CLinkStats& GetStats() = 0;
    virtual const CTaskSettings& GetTask() const = 0;
    // The program's settings ("Links/Treat Subdomains", "Links/Collect
    // Filtered Link").
    virtual const IPropertySet& GetSettings() const = 0;
    // Stores the node at the end of the link table with its link id (index
    // + 100) and a fresh content stamp, and counts it in the statistics.
    virtual CLinkNode* AppendNode(CLinkNodePtr node) = 0;
    // Where the table's nodes are made: a page's new links are made there
    // while it is read.
    virtual CLinkNodePool& GetNodePool() = 0;
    // Prepares a new link: joins it to the URL record of its URL and answers
    // what can be answered without a transfer. May release and retake the
    // lock (a local page may be parsed at once).
    virtual void PrepareLink(CLinkNode& node, CEngineLock& lock) = 0;
    // PrepareLink for each of a page's new links, in order; the engine may
    // let the lock go once all are prepared.
    virtual void PrepareLinks(const std::vector<CLinkNode*>& nodes, CEngineLock& lock)
    {
        for (CLinkNode* node : nodes)
            PrepareLink(*node, lock);
    }
    // Sets the record's local size and keeps the engine's size totals.
    virtual void UpdateLocalSize(CUrlRecord& record, int64_t size) = 0;
};

// Status codes and details of a page that could not be parsed.
enum PageParseCode : int
{
    kParseStopped = 3,      // "Parsing stopped"
    kParseNotSupported = 100,
    kParseNotText = 102,    // "Is not ASCII"; also the detail of unresolvable references
    kParseCannotOpen = 106, // "Cannot open downloaded file" / "Cannot open local file"
};

// One page's parse between its steps (CPageParser::Prepare, Read, Merge):
// what the parse was given under the engine lock, and what reading the
// content found, to be put in place under the lock again. The read touches
// nothing of the engine's: the table, the node and its record are only
// named here for the merge.
struct CPageRead
{
    CPageRead();
    ~CPageRead();
    CPageRead(const CPageRead&) = delete;
    CPageRead& operator=(const CPageRead&) = delete;

    // ---- Given, under the lock ------------------------------------------
    CLinkNode* m_node = nullptr;
    CUrlRecord* m_record = nullptr;
    const IStopSource* m_stop = nullptr;
    std::unique_ptr<CLinkExtractor> m_extractor;
    std::string m_path;        // the content's file or folder
    std::string m_url;         // the remote URL; empty for a local link
    std::string m_contentType;
    int m_contentKind = 0;
    bool m_local = false;
    // The downloaded page as its download kept it in memory: read instead
    // of its file (null: the file is read).
    std::unique_ptr<CPageBody> m_body;

    // ---- Found by the read --------------------------------------------------
    enum Outcome : int
    {
        kParsed,        // read and walked (or nothing to read for its kind)
        kCannotOpen,    // "Cannot open ..." with m_failDetail / m_failStatus
        kNotText,       // "Is not ASCII"
    };
    int m_outcome = kParsed;
    int m_failDetail = 0;
    int m_failStatus = 0;
    // The file was opened: its size and time go on the record.
    bool m_opened = false;
    int64_t m_fileSize = -1;
    COleDateTime m_fileTime;
    // The page was found as the page of a folder of its name: its local
    // path from now on; empty otherwise.
    std::string m_folderPagePath;
    // A local file of another kind turned out to be a page.
    bool m_foundHtml = false;
    // The content was longer than the parse takes.
    bool m_cut = false;
    // Markup or a style sheet was walked: what its links were resolved
    // against, and how long the walk took.
    bool m_walked = false;
    std::string m_linkBase;
    uint32_t m_parseDuration = 0;
};

class CPageParser
{
public:
    explicit CPageParser(IPageParseHost& host) : m_host(host) {}

    // Parses the node's content when its record is done and not parsed yet,
    // the node is its first occurrence and in state Downloaded; otherwise
    // nothing. A page that cannot be opened or read becomes Broken, one
    // whose parse was stopped Stopped, and neither gets children. A page,
    // listing or folder past kMaxParsedPageSize bytes, kMaxParsedTokens
    // tokens or kMaxLinksPerPage links (TransferLimits.h) gives the links found up to there, and its
    // record is marked (m_linksCut: the state text gains ", more links not
    // checked"). Returns true when the
    // content was parsed (to its end, or to a cap). The three steps below,
    // with the lock let go for the read.
    bool ParsePage(CLinkNode& node, CEngineLock& lock);

    // With the engine lock held: what a parse of the node needs, or null
    // when the node is not to be parsed (see ParsePage).
    std::unique_ptr<CPageRead> Prepare(CLinkNode& node);
    // Without the engine lock, on any thread: opens, reads and walks the
    // content as its kind asks, collecting its links in the extractor (a
    // downloaded page or listing from its kept body when it has one, with
    // the same outcome as from its file). A
    // page or listing is read up to kMaxParsedPageSize and parsed as it is
    // read (a style sheet is read whole first), and a page's tree built
    // from its first kMaxParsedTokens tokens (TransferLimits.h). A download
    // read for its links ends one byte past kMaxParsedPageSize
    // (kMaxReadForLinksSize), so its file tells that it was longer.
    static void Read(CPageRead& read);
    // With the engine lock held: the read's findings go on the record and
    // the node, and the links into the table. Returns as ParsePage does.
    bool Merge(CPageRead& read, CEngineLock& lock);

    // Makes the nodes children of the page, gives them table places, ids and
    // statistics, and prepares each; the list is emptied.
    void AddExtractedLinks(CLinkNode& page, std::vector<CLinkNodePtr>& nodes, CEngineLock& lock);

private:
    // Read from the body its download kept, instead of the file.
    static void ReadKeptBody(CPageRead& read);
    // Walks the opened content as its kind asks: a listing or page as it
    // is read from head (its first kMaxParsedPageSize bytes), a style sheet
    // from its whole text, which readWholeText gives (false: a read error).
    static void WalkContent(CPageRead& read, StreamInterface& head,
                            const std::function<bool(std::string&)>& readWholeText);
    void FailOpen(CLinkNode& node, CUrlRecord& record, int detail, int statusCode);
    void FailNotText(CLinkNode& node, CUrlRecord& record);

    IPageParseHost& m_host;
};
