#pragma once
// CLinkNode: one link of a task's link table, a node of the link tree. The
// engine's link table owns every node; a node's children and its URL record
// are pointers it does not own.
//
// Two kinds of operations change a node. The plain ones (SetState, SetSize,
// ...) change the node and the counts its parent keeps of its children. The
// counted ones (...Counted, AddChild, AttachToUrlRecord) also keep a
// CLinkStats in step: a node is counted in the "all" group, and also in the
// "unique" group while it is a first occurrence, except for its tag: a tag's
// unique count is the number of URLs with an occurrence in that tag, kept
// through the URL record's count of them. A node enters the statistics
// with CountInStats once it is in the table; from then on only counted
// operations keep every counter equal to a recount.
//
// Sizes: a child that is a first occurrence with a page-part tag adds its size
// (when known) to its parent's children size; a child with a frame tag adds
// its own children size as well, so a page's size includes its frames'
// images. A size of -1 is not known and adds nothing; the parent's count of
// sized children follows a size that becomes known (or unknown) later.
//
// Memory: a large table holds hundreds of thousands of nodes, most of them
// repetitions of a URL met before. A node keeps the fields every link shares
// with a view's copy (CLinkFields), its tag text in compact form
// (TagTextShape.h) and the parts few links have (children with the page's
// counts of them, CPageFields; a POST description; a form; a time of its
// own; a name or fragment its source text does not spell) behind one
// pointer. What a node takes from its URL record (content
// type, local copy, remote time) it does not copy: it notes in a few bits
// where they come from, the record or its first occurrence, and reads them
// there. The texts only a copy shows are worked out by CopyInfoIfChanged.
// The table makes its nodes in slabs (LinkNodePool.h).
//
// Nothing here locks: the caller holds the engine's lock.

#include "checker/LinkInfo.h"
#include "checker/PackedTime.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CFormData;
class CLinkStats;
class CTaskFilter;
class CTaskSettings;
class CUrlRecord;
class IPropertySet;

class CLinkNode : public CLinkFields
{
    // Where the node's content type, local copy and remote time come from:
    // nowhere yet (empty, invalid), its URL record (ApplyUrlRecord, or the
    // record naming its local copy), its first occurrence (SyncFromFirst), or
    // for the time its own (SetTime, kept with the rare parts). Declared
    // first: they sit in the padding at the end of CLinkFields.
    enum Source : uint8_t
    {
        kFromNone = 0,
        kFromRecord = 1,
        kFromFirst = 2,
        kFromOwn = 3,
    };
    uint8_t m_typeFrom : 2 = kFromNone;
    uint8_t m_copyFrom : 2 = kFromNone;
    uint8_t m_timeFrom : 2 = kFromNone;
    // The fragment: none, the source text's from its first '#' on (most
    // links with one: "page.html#part"), or one of its own in the rare parts.
    enum FragmentSource : uint8_t
    {
        kFragmentNone = 0,
        kFragmentInSource = 1,
        kFragmentOwn = 2,
    };
    uint8_t m_fragmentFrom : 2 = kFragmentNone;
    // The name: none, the source text (most links: the link as written), the
    // source text up to its first '#' ("page.html" of "page.html#part"), or
    // one of its own in the rare parts.
    enum NameSource : uint8_t
    {
        kNameNone = 0,
        kNameIsSource = 1,
        kNameBeforeHash = 2,
        kNameOwn = 3,
    };
    uint8_t m_nameFrom : 2 = kNameNone;
    // The error detail does not fit m_errorDetail and is kept with the rare
    // parts.
    uint8_t m_errorDetailOwn : 1 = 0;

public:
    // Made by following a redirect to another site: a step of the chain
    // that the link on its page starts, not a link of a page itself. Its
    // verdict is also its chain's (LinkCheckerRedirects.cpp), so a broken
    // step is no broken link of its own in the counts.
    bool m_redirectStep : 1 = false;

private:
    // The result code of a broken link (ResultCodes.h, the page parse's
    // details), 0 for none: all of them below 32,768 (the largest, the
    // socket errors, end at 10107); any other goes to the rare parts.
    int16_t m_errorDetail = 0;

public:
    CLinkNode() = default;
    // The root of a task: name, URI and referrer from the task (the name is
    // the start URI when the task has none); a LOCALFOLDER when the URI names
    // an existing folder, else InitFromUrl with the task.
    CLinkNode(const CTaskSettings& task, int linkId);
    CLinkNode(const CLinkNode&) = delete;
    CLinkNode& operator=(const CLinkNode&) = delete;
    ~CLinkNode();

    CLinkNode* GetParent() const { return m_parent; }
    const std::vector<CLinkNode*>& GetChildren() const;
    // The counts of the children (all zero for a node that never had any).
    const CPageFields& GetPageFields() const;
    // The remote file time (for a local link its file's time); invalid
    // until known.
    COleDateTime GetTime() const;
    // The content type; empty for a local link and until known.
    const CSharedText& GetContentType() const;
    // The path of the link's local copy; empty until its record names one.
    const CSharedText& GetLocalCopy() const;
    // The record's local path is the node's local copy from now on.
    void TakeLocalCopyFromRecord();
    CUrlRecord* GetUrlRecord() const { return m_urlRecord; }

    // The link's name: mostly the link as written, without its fragment.
    // Valid while the node keeps its source text and name.
    std::string_view GetName() const;
    // Set after the source text.
    void SetName(std::string_view name);

    // From the '#' on, cut from the URL; empty for none. Valid while the
    // node keeps its source text and fragment.
    std::string_view GetFragment() const;
    // Set after the source text.
    void SetFragment(std::string_view fragment);

    // The referrer its request names: a root's (and a project's start
    // link's) from its task, empty for a redirect's target and a form's
    // submission, and for the links read from a page the address the page
    // was read against, kept once with the page (SetLinksReferrer) rather
    // than in each link.
    const CSharedText& GetReferrer() const;
    // The node's own referrer, whatever its parent's links name.
    void SetReferrer(const CSharedText& referrer);
    // What the node's children name as their referrer unless they have
    // their own.
    void SetLinksReferrer(const CSharedText& referrer);

    // The POST description of the node's URL from a task's POST properties:
    // "file:" and the POST file path, or "data:" and the POST text, for an
    // http or https URL whose POST is enabled; else empty. A POST file is
    // withheld unless the task has leave to send it.
    void InitFromUrl(const CTaskSettings& task);

    // The node would post a local file that the user did not allow: it is
    // never requested (PrepareLink gives it its result instead).
    bool IsPostFileWithheld() const { return m_rare && m_rare->m_postFileWithheld; }

    // "data:..." or "file:..." for POST links, else empty.
    const CSharedText& GetPostDescription() const;
    void SetPostDescription(std::string_view description);

    // The parsed form of a FORM link; null for any other.
    CFormData* GetForm() const { return m_rare ? m_rare->m_form.Get() : nullptr; }
    void AdoptForm(std::unique_ptr<CFormData> form);

    // The tag as found in the page. Set after the source text: it is kept
    // as its shape around the source text.
    std::string GetTagText() const;
    void SetTagText(std::string_view tagText);

    // ---- Plain changes (each stamps the content stamp unless said) ----------
    void SetLinkType(int linkType);
    // No stamp.
    void SetScope(int scope);
    // Clears the error detail; the parent's broken-children count follows the
    // node into and out of Broken (not a redirect step's: its chain's verdict
    // is the link above it).
    void SetState(int state);
    void SetBroken(int code);
    // The result code of a broken link; 0 for none.
    int GetErrorDetail() const;
    void SetSize(int64_t size);
    void SetTime(const COleDateTime& time);
    // Gives the content and children stamps a value above both their own and
    // floor, so that every view copy of the node, and every watermark a view
    // took up to floor, counts as old. A node without children keeps its
    // children stamp 0: there is nothing of them to read again.
    void TouchStamps(uint32_t floor);

    // ---- Counted changes ----------------------------------------------------
    void SetLinkTypeCounted(int linkType, CLinkStats& stats);
    // As SetState; the parent's broken-children change goes to the broken
    // references of the parent's groups.
    void SetStateCounted(int state, CLinkStats& stats);
    void SetBrokenCounted(int code, CLinkStats& stats);
    // Appends a child: its index and parent, the sublinks, broken and sized
    // children, children size (up the frame chain), the broken references,
    // and every ancestor's recursive count. An empty array changes nothing.
    void AddChild(CLinkNode* child, CLinkStats& stats);
    void AddChildren(const std::vector<CLinkNode*>& children, CLinkStats& stats);
    // Joins the node to its URL record: one more occurrence (and reference
    // when the parent is an HTML page), the first node when the record has
    // none, and the repetition number; the node moves between the groups as
    // its first-occurrence status changes.
    void AttachToUrlRecord(CUrlRecord* record, CLinkStats& stats);
    // Numbers an occurrence of a URL that gets no record (a filtered link:
    // never requested), so that its repetitions count once among the
    // unique links as a record's do; the node moves between the groups as
    // AttachToUrlRecord moves it.
    void SetRepetitionCounted(int repetition, CLinkStats& stats);
    void CountInStats(CLinkStats& stats) const;
    void RemoveFromStats(CLinkStats& stats) const;
    // A repetition takes size, time, content type, URL, local copy, link type
    // and state from the first node of its record. False for the first node
    // and without a record.
    bool SyncFromFirst(CLinkStats& stats);
    // The first node of a record takes URL, local copy, content type, time
    // and size from the record's results (the local side for a local link)
    // and the record's content kind. False for any other node.
    bool ApplyUrlRecord(CLinkStats& stats);

    // Refreshes a view's copy: returns 1 when the content was newer, 2 the
    // children, 4 the descendants (or-ed), and copies what changed.
    enum CopyBits : int
    {
        kCopiedContent = 1,
        kCopiedChildren = 2,
        kCopiedDescendants = 4,
    };
    int CopyInfoIfChanged(CLinkInfo& copy) const;

    // ---- Questions ----------------------------------------------------------
    // The state name; for Broken with a status text on the record ", " and
    // that text (for a reference that resolved to no address, which has no
    // record, CannotParseUrlText of its name); ", more links not checked"
    // when the page's parse stopped at a cap; ", contains broken links" when
    // a child is broken.
    std::string GetStateText() const;
    // The name alone for repetition 1 or -1, else "name (repetition)".
    std::string GetNumberedName() const;
    // This node when it is a first occurrence, else its record's first node.
    const CLinkNode* GetFirstOccurrence() const;
    // Occurrences of the URL on HTML pages; 0 without a record.
    int GetReferenceCount() const;
    // The page where the site of this link was entered: the ancestor site
    // level steps up. Null for site level 0, when there is no such ancestor
    // or when a GENERICURL node is met on the way.
    CLinkNode* GetSiteEntry() const;
    // The URL; for a remote URL with a POST description, URL "/" description.
    std::string GetDisplayUrl() const;
    // A "file://" address for a local path, else the URL.
    std::string GetLinkHref() const;
    bool IsInProgress() const;
    bool IsRecheckable() const;
    bool IsCheckable() const;
    // The URL is a local path naming an existing file, or the link was
    // downloaded.
    bool HasLocalCopy() const;
    // Stopped or at the recursion limit, not "Extra external", and accepted
    // by the task filter.
    bool CanResume(const CTaskFilter& filter) const;
    // Stopped or external, not "Extra external", and accepted by the filter.
    bool CanFollowExternal(const CTaskFilter& filter) const;

private:
    // Adds delta (+1 or -1) times the node's counters to its groups.
    void AdjustStats(CLinkStats& stats, int delta) const;
    // Adds delta to the broken references of this node's groups, after its
    // broken-children count moved by delta, and moves its pages-with-broken-
    // links count when that count crossed zero.
    void AddBrokenReferences(CLinkStats& stats, int delta) const;
    // What this node adds to its parent's children size.
    int64_t SizeContribution() const;
    // Adds delta to this node's children size and on up while the node in
    // hand is a first occurrence with a frame tag.
    void AddChildrenSize(int64_t delta);
    // Places one child without touching the ancestors' recursive counts.
    void PlaceChild(CLinkNode* child, CLinkStats& stats);
    // Adds count to the recursive count of this node and its ancestors.
    void AddDescendants(int count);
    void SetUrlCounted(const CSharedText& url, CLinkStats& stats);
    void StampContent();
    void SetErrorDetail(int code);

    // What only pages have: children, the page's counts of them, the
    // referrer the page's links name. Pages are a small part of a large
    // table.
    struct CPageParts : CPageFields
    {
        std::vector<CLinkNode*> m_children;
        CSharedText m_linksReferrer; // the children's
    };
    // What few links have, made when one is set: a page's parts, a POST
    // description, a form, a referrer of the link's own, and a time, name,
    // fragment or error detail the node cannot keep in place. Apart from
    // the page's parts, so that a link with only one of these (a folder
    // entry's date) takes little.
    struct CRareParts
    {
        std::unique_ptr<CPageParts> m_page;
        CSharedText m_postDescription;
        COwnedForm m_form;
        CSharedText m_referrer; // with m_ownReferrer
        bool m_ownReferrer = false;
        bool m_postFileWithheld = false;
        int32_t m_errorDetail = 0; // with m_errorDetailOwn
        CPackedTime m_time;        // with m_timeFrom kFromOwn: a folder entry's date
        CSharedText m_fragment;    // with m_fragmentFrom kFragmentOwn
        CSharedText m_name;        // with m_nameFrom kNameOwn
    };
    CRareParts& Rare();

    // For a node that has children (the parent of another), or is given
    // them now.
    CPageParts& PageFields();

    // The node that holds the source's facts: this node for the record
    // (or its own time), the first occurrence for kFromFirst; null while
    // there is none.
    const CLinkNode* SourceNode(uint8_t from) const;

    CSharedText m_tagShape; // TagTextShape.h
    CUrlRecord* m_urlRecord = nullptr;
    CLinkNode* m_parent = nullptr;
    std::unique_ptr<CRareParts> m_rare;
};
