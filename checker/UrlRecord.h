#pragma once
// CUrlRecord: what a task knows of one distinct URL (with its POST data):
// where its content is kept, how its transfer went, and which link node met
// it first. Every node with that URL points to the record; the engine finds
// records by their exact key through CUrlRecordIndex, which makes and owns
// them.
//
// Memory: a large crawl keeps a record per URL. Texts are shared (a plain
// URL's key and its URL are the one text its nodes hold too), the small
// fields are packed, and the facts few records have (a content URL after a
// redirect, a Content-Location, file attributes) sit behind one pointer made
// when the first of them is set. The repetitions of the URL are not listed
// here: the index chains them through the link ids. Of the tags its links
// were found in, the record keeps one count in place (most URLs are linked
// by one kind of tag) and any others with its rare facts. No lock: the
// engine changes a record under its own lock.

#include "foundation/text/SharedText.h"
#include "platform/core/OleDateTime.h"

#include <cstdint>
#include <memory>
#include <string>

class CLinkNode;

// The transfer status of a URL.
class CUrlStatus
{
public:
    enum State : int
    {
        kNew = 0,
        kError = 1,
        kWaiting = 2,
        kWorking = 3,
        kDone = 4,
    };

    // The status text; when it is empty, "Waiting" while waiting, "Busy"
    // while working, else "None".
    std::string GetText() const;
    // Sets status and code and moves the stamp on.
    void SetState(int state, int code);

    // Empty: use the default text. Shared: most records say one of a few.
    CSharedText m_text;
    int m_state = kNew;
    int m_code = 0;
    uint32_t m_stamp = 0; // moves on with every status or text change
};

class CUrlRecord
{
public:
    // Times invalid, sizes not known.
    CUrlRecord();
    ~CUrlRecord();
    CUrlRecord(const CUrlRecord&) = delete;
    CUrlRecord& operator=(const CUrlRecord&) = delete;

    // The exact key the index found the record by.
    const CSharedText& GetKey() const { return m_key; }

    // Sets the status text and moves the status stamp on.
    void SetText(std::string_view text);

    // Dates are kept as their value and status; these read and write them
    // whole.
    COleDateTime GetLocalTime() const { return MakeTime(m_localTime, m_localTimeStatus); }
    void SetLocalTime(const COleDateTime& time);
    COleDateTime GetRemoteTime() const { return MakeTime(m_remoteTime, m_remoteTimeStatus); }
    void SetRemoteTime(const COleDateTime& time);

    // Where the content came from when the transfer followed redirects on
    // the same site ("/pub" answered from "/pub/"); empty when that is m_url.
    // The page's links are relative to it, not to the URL that was asked for.
    const CSharedText& GetContentUrl() const;
    void SetContentUrl(const CSharedText& url);
    // The Content-Location the server gave; empty for none.
    const CSharedText& GetContentLocation() const;
    void SetContentLocation(const CSharedText& location);
    // The local copy's file attributes; 0 while not known.
    uint32_t GetLocalAttributes() const;
    void SetLocalAttributes(uint32_t attributes);

    // The counted occurrences of the URL found in a tag of the given type
    // (LinkWalk.h). A tag's unique count in the statistics is the number of
    // URLs with at least one such occurrence, whichever was met first: it
    // moves when this count crosses zero. AddTagOccurrences moves the count
    // by delta and says whether it crossed zero.
    int CountTagOccurrences(int tagType) const;
    bool AddTagOccurrences(int tagType, int delta);

    // The local file or folder that holds the content; shared with the
    // local copy of every node of the URL.
    CSharedText m_localPath;
    CSharedText m_url; // the remote URL; empty for a local link
    // What the links of the page were resolved against when it was parsed
    // as HTML (its <base href>, else where its content came from); empty
    // until then. The HTML view reads the page's links against it too.
    CSharedText m_linkBase;
    CSharedText m_contentType;
    CLinkNode* m_firstNode = nullptr; // not owned
    int64_t m_lastBytesSent = 0;
    int64_t m_lastBytesReceived = 0;
    int64_t m_localSize = -1;  // -1 while not known
    int64_t m_remoteSize = -1; // -1 while not known
    CUrlStatus m_status;
    int m_jobId = 0;        // the transfer job serving this URL; 0 for none
    int m_logId = 0;        // the log its ended requests left; 0 for none
    int m_parsedNodeId = 0; // the node whose page was parsed; 0 for none
    int m_occurrences = 0;  // nodes attached to the record
    int m_references = 0;   // of those, the ones found on HTML pages
    uint32_t m_contentKindStamp = 0;
    uint32_t m_parseStamp = 0;    // tick count when the page's parse ended
    uint32_t m_parseDuration = 0; // milliseconds its parse and link walk took
    int8_t m_contentKind = 0;     // link type
    // The parse stopped at a cap (TransferLimits.h): the page has links that
    // were not taken, and its state text says so.
    bool m_linksCut : 1 = false;
    bool m_recheck : 1 = false;      // the next request downloads
    bool m_hasLocalCopy : 1 = false; // a usable local copy exists

private:
    friend class CUrlRecordIndex;

    struct CRareFacts;

    static COleDateTime MakeTime(double value, int8_t status);
    CRareFacts& Rare();

    int32_t* FindTagCount(int tagType);

    int8_t m_localTimeStatus = COleDateTime::invalid;
    int8_t m_remoteTimeStatus = COleDateTime::invalid;
    int8_t m_tagType = 0;       // the tag type m_tagOccurrences counts
    int32_t m_tagOccurrences = 0;
    // The link id of the last repetition joined (0 for none): where the
    // index's chain of this record's repetitions is extended.
    int m_lastRepeatId = 0;
    CSharedText m_key;
    std::unique_ptr<CRareFacts> m_rare; // null while none is set
    double m_localTime = 0.0;
    double m_remoteTime = 0.0;
};
