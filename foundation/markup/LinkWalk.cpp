/*
 * Reports the links of an HTML tree to an ILinkSink. WalkLinks visits nodes depth first using an
 * explicit stack. For each element, CElementLinks reads, through CWantedAttributes, only the
 * attributes in which that tag can carry links, and passes each value to the sink with a context.
 * The context returned for an element becomes the starting context of its children, while siblings
 * each start from their parent's. The mask selects the wanted kinds: unwanted kinds never reach
 * the sink, and a tag with no wanted kind is not read. CSS from style attributes and STYLE
 * elements goes through CCssReferenceScanner.
 */
#include "foundation/markup/LinkWalk.h"

#include "foundation/markup/CssReferenceScanner.h"
#include "foundation/markup/SrcsetCandidates.h"

#include "foundation/text/AbstractVisitor.h"
#include "foundation/text/AttributeList.h"
#include "foundation/threads/CancelPoll.h"
#include "foundation/text/HtmlEntities.h"
#include "foundation/markup/FoldedName.h"
#include "foundation/markup/XmlNode.h"
#include "platform/core/Text.h"

#include <array>
#include <string>
#include <vector>

namespace
{
// Enumerators start at 1, so index 0 stands for the empty name in kTagNames and a tag can be
// tested with > 0. kTagNames and kTagKindBits must list tags in this same order.
enum TagIndex : int
{
    kTagA = 1,
    kTagImg,
    kTagLink,
    kTagArea,
    kTagForm,
    kTagInput,
    kTagFrame,
    kTagIframe,
    kTagLayer,
    kTagIlayer,
    kTagScript,
    kTagEmbed,
    kTagObject,
    kTagApplet,
    kTagBody,
    kTagTable,
    kTagTd,
    kTagTh,
    kTagBgsound,
    kTagMeta,
    kTagSource,
    kTagVideo,
    kTagAudio,
    kTagTrack,
    kTagStyle,
    kTagButton,
    kTagCount,
};

// Indexed by TagIndex. Every name is at most seven characters long, so NameKeys accepts the table
// at compile time.
constexpr std::array<std::string_view, kTagCount> kTagNames{
    "",      "A",     "IMG",    "LINK",   "AREA",   "FORM", "INPUT", "FRAME", "IFRAME", "LAYER",   "ILAYER",
    "SCRIPT", "EMBED", "OBJECT", "APPLET", "BODY", "TABLE", "TD",    "TH",    "BGSOUND", "META",
    "SOURCE", "VIDEO", "AUDIO", "TRACK", "STYLE",  "BUTTON",
};

// Indexed by link kind, with the untagged name at 0. The BODY, TABLE, TD and TH BACKGROUND entries
// are consecutive, which Report's arithmetic for those tags relies on.
constexpr std::array<const char*, kLinkKindCount> kLinkKindNames{
    "Not tagged",        "A HREF",           "A NAME",           "IMG SRC",          "LINK HREF ",
    "AREA HREF",         "FORM ACTION",      "INPUT SRC",        "FRAME SRC",        "IFRAME SRC",
    "LAYER SRC",         "LAYER BACKGROUND", "ILAYER SRC",       "ILAYER BACKGROUND", "SCRIPT SRC",
    "EMBED SRC",         "OBJECT SRC",       "APPLET ARCHIVE",   "APPLET CODEBASE",  "BODY BACKGROUND",
    "TABLE BACKGROUND",  "TD BACKGROUND",    "TH BACKGROUND",    "BGSOUND SRC",      "META REFRESH",
    "META EMAIL",        "MEDIA SRC",        "CSS URL",          "CSS IMPORT",
};

// The first kind after the untagged one takes bit 0, so kind k owns bit k-1 of a mask.
constexpr uint32_t KindBit(int kind)
{
    return uint32_t{1} << (kind - 1);
}

// The kinds each tag can report, by tag index.
constexpr std::array<uint32_t, kTagCount> kTagKindBits{
    0,
    KindBit(kLinkAHref) | KindBit(kLinkAName),
    KindBit(kLinkImgSrc),
    KindBit(kLinkLinkHref),
    KindBit(kLinkAreaHref),
    KindBit(kLinkFormAction),
    KindBit(kLinkInputSrc) | KindBit(kLinkFormAction),
    KindBit(kLinkFrameSrc),
    KindBit(kLinkIframeSrc),
    KindBit(kLinkLayerSrc) | KindBit(kLinkLayerBackground),
    KindBit(kLinkIlayerSrc) | KindBit(kLinkIlayerBackground),
    KindBit(kLinkScriptSrc),
    KindBit(kLinkEmbedSrc),
    KindBit(kLinkObjectSrc),
    KindBit(kLinkAppletArchive) | KindBit(kLinkAppletCodebase),
    KindBit(kLinkBodyBackground),
    KindBit(kLinkTableBackground),
    KindBit(kLinkTdBackground),
    KindBit(kLinkThBackground),
    KindBit(kLinkBgsoundSrc),
    KindBit(kLinkMetaRefresh) | KindBit(kLinkMetaEmail),
    KindBit(kLinkMediaSrc),
    KindBit(kLinkMediaSrc),
    KindBit(kLinkMediaSrc),
    KindBit(kLinkMediaSrc),
    KindBit(kLinkCssUrl) | KindBit(kLinkCssImport),
    KindBit(kLinkFormAction),
};

// Collects, from a start tag's attribute list, the values of up to three
// wanted attributes. An attribute given twice keeps its first value, as a
// browser's parser does; values are entity-decoded. A value
// without a '&' holds no reference and is its own decoding: it stays a view
// of the element's markup, so most links cost no copy.
class CWantedAttributes : public CAbstractVisitor
{
public:
    // Three covers the most any tag asks for: A, INPUT and META each read three attributes.
    static constexpr int kSlots = 3;

    // Unused slots get empty names. These never match, because Add requires the attribute name to
    // have the same length and to be non-empty. Resetting m_present hides the previous element's
    // values, which m_values still holds.
    void Read(const CXmlNode& element, std::string_view first, std::string_view second = {},
              std::string_view third = {})
    {
        m_names = {first, second, third};
        m_present = {};
        m_haveName = false;
        ParseAttributeList(element.GetAttributeText(), *this);
    }

    // The parser is taken to call Add with a name and then its value, alternately; m_haveName says
    // which of the two this call brings.
    bool Add(std::string_view text) override
    {
        if (!m_haveName)
        {
            m_name = text;
            m_haveName = true;
            return true;
        }
        m_haveName = false;
        for (int i = 0; i < kSlots; ++i)
        {
            // Lengths first: most attributes are none of the wanted ones.
            if (!m_present[i] && m_names[i].size() == m_name.size() && !m_name.empty() &&
                EqualsNoCase(m_name, m_names[i]))
            {
                // Without '&' the value is a view into the element's attribute text. With one, the
                // decoded copy lives in m_decoded, so the view stays valid until the next Read
                // overwrites it.
                if (text.find('&') == std::string_view::npos)
                {
                    m_values[i] = text;
                }
                else
                {
                    m_decoded[i] = DecodeHtmlEntities(text);
                    m_values[i] = m_decoded[i];
                }
                m_present[i] = true;
            }
        }
        return true;
    }

    bool Has(int slot) const { return m_present[slot]; }
    // The value, or "" when the attribute is absent; valid until the next
    // Read.
    std::string_view Value(int slot) const { return m_present[slot] ? m_values[slot] : ""; }

private:
    std::array<std::string_view, kSlots> m_names{};
    std::array<bool, kSlots> m_present{};
    std::array<std::string_view, kSlots> m_values{};
    // The decoded values that needed decoding.
    std::array<std::string, kSlots> m_decoded;
    std::string_view m_name;
    bool m_haveName = false;
};

// The refresh target as a browser takes it: no surrounding white space, and
// a quoted URL without its quotes.
std::string_view RefreshTarget(std::string_view url)
{
    // Trims with kBlanks, then drops quotes. ' "a b" x ' gives a b, and an unclosed quote, as in
    // 'a b, gives everything after it. All-blank input gives an empty view.
    const size_t first = url.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    url = url.substr(first, url.find_last_not_of(kBlanks) + 1 - first);
    if (url.front() == '"' || url.front() == '\'')
    {
        const size_t close = url.find(url.front(), 1);
        url = url.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    }
    return url;
}

// Reports the links of one element; returns the context for its children.
class CElementLinks
{
public:
    CElementLinks(ILinkSink& sink, uint32_t mask)
        : m_sink(sink)
        , m_mask(mask)
    {
    }

    // tag must be a positive index from GetTagIndex, since it indexes kTagKindBits. The result is
    // the context the element's children start from.
    intptr_t Report(CXmlNode& element, int tag, intptr_t context)
    {
        // Reading attributes is the walk's main cost: skip tags whose kinds
        // are all unwanted.
        if (!(m_mask & kTagKindBits[static_cast<size_t>(tag)]))
            return context;
        CWantedAttributes& a = m_attributes;
        switch (tag)
        {
        case kTagA:
            // Only the first of HREF, XHREF and NAME that is present is reported: an anchor with
            // both HREF and NAME gives A HREF only.
            a.Read(element, "HREF", "XHREF", "NAME");
            if (a.Has(0))
                return Link(kLinkAHref, a.Value(0), element, context);
            if (a.Has(1))
                return Link(kLinkAHref, a.Value(1), element, context);
            if (a.Has(2))
                return Link(kLinkAName, a.Value(2), element, context);
            return context;
        case kTagLink:
        case kTagArea:
            a.Read(element, "HREF");
            return a.Has(0) ? Link(tag == kTagLink ? kLinkLinkHref : kLinkAreaHref, a.Value(0), element, context)
                            : context;
        case kTagForm:
            a.Read(element, "ACTION");
            // FORM, like IMG SRC, AlwaysSrc, OBJECT and APPLET CODEBASE, is reported even when its
            // attribute is absent, with an empty value.
            return Link(kLinkFormAction, a.Value(0), element, context);
        case kTagInput:
            a.Read(element, "SRC", "FORMACTION", "TYPE");
            if (a.Has(0))
                context = Link(kLinkInputSrc, a.Value(0), element, context);
            // SRC is reported whatever the type. FORMACTION counts only for submit and image
            // inputs, so an INPUT with no TYPE (Value "") gives no form action.
            return a.Has(1) && (EqualsNoCase(a.Value(2), "submit") || EqualsNoCase(a.Value(2), "image"))
                       ? Link(kLinkFormAction, a.Value(1), element, context)
                       : context;
        case kTagButton:
            // A button is a submit button unless its type says otherwise.
            a.Read(element, "FORMACTION", "TYPE");
            // An absent TYPE reads as "", which is neither "button" nor "reset", so the FORMACTION
            // counts.
            return a.Has(0) && !EqualsNoCase(a.Value(1), "button") && !EqualsNoCase(a.Value(1), "reset")
                       ? Link(kLinkFormAction, a.Value(0), element, context)
                       : context;
        case kTagScript:
        case kTagBgsound:
            a.Read(element, "SRC");
            if (!a.Has(0))
                return context;
            return Link(tag == kTagScript ? kLinkScriptSrc : kLinkBgsoundSrc, a.Value(0), element, context);
        case kTagImg:
            a.Read(element, "SRC", "SRCSET");
            // SRC is passed on first, then each srcset candidate, with the context threaded
            // through all of them.
            context = Link(kLinkImgSrc, a.Value(0), element, context);
            return Srcset(kLinkImgSrc, a.Value(1), element, context);
        case kTagFrame:
            return AlwaysSrc(kLinkFrameSrc, element, context);
        case kTagIframe:
            return AlwaysSrc(kLinkIframeSrc, element, context);
        case kTagEmbed:
            return AlwaysSrc(kLinkEmbedSrc, element, context);
        case kTagObject:
            // HTML names an object's resource DATA; SRC is kept for old pages.
            a.Read(element, "DATA", "SRC");
            // DATA wins when both are present.
            return Link(kLinkObjectSrc, a.Has(0) ? a.Value(0) : a.Value(1), element, context);
        case kTagLayer:
        case kTagIlayer:
            a.Read(element, "BACKGROUND", "SRC");
            if (a.Has(0))
                Link(tag == kTagLayer ? kLinkLayerBackground : kLinkIlayerBackground, a.Value(0), element, context);
            if (a.Has(1))
                return Link(tag == kTagLayer ? kLinkLayerSrc : kLinkIlayerSrc, a.Value(1), element, context);
            return context;
        case kTagApplet:
            a.Read(element, "ARCHIVE", "CODEBASE");
            if (a.Has(0))
                Link(kLinkAppletArchive, a.Value(0), element, context);
            return Link(kLinkAppletCodebase, a.Value(1), element, context);
        case kTagBody:
        case kTagTable:
        case kTagTd:
        case kTagTh:
            a.Read(element, "BACKGROUND");
            if (!a.Has(0))
                return context;
            // Relies on BODY, TABLE, TD and TH being consecutive in TagIndex and their BACKGROUND
            // kinds being consecutive in the same order: TD gives kLinkBodyBackground + 2, the TD
            // BACKGROUND kind.
            return Link(kLinkBodyBackground + (tag - kTagBody), a.Value(0), element, context);
        case kTagMeta:
            return Meta(element, context);
        case kTagSource:
        case kTagVideo:
            // The second attribute: a source's candidates, a video's poster.
            a.Read(element, "SRC", tag == kTagSource ? "SRCSET" : "POSTER");
            if (a.Has(0))
                context = Link(kLinkMediaSrc, a.Value(0), element, context);
            if (tag == kTagSource)
                return Srcset(kLinkMediaSrc, a.Value(1), element, context);
            // For a VIDEO, slot 1 is POSTER, reported as a media link only when present.
            return a.Has(1) ? Link(kLinkMediaSrc, a.Value(1), element, context) : context;
        case kTagAudio:
        case kTagTrack:
            a.Read(element, "SRC");
            return a.Has(0) ? Link(kLinkMediaSrc, a.Value(0), element, context) : context;
        case kTagStyle:
            return StyleContent(element, context);
        default:
            return context;
        }
    }

    // The url() references of the element's style attribute.
    intptr_t StyleAttribute(CXmlNode& element, intptr_t context)
    {
        // Every url() holds a '(': most elements need no attribute read.
        if (!(m_mask & KindBit(kLinkCssUrl)) || element.GetAttributeText().find('(') == std::string_view::npos)
            return context;
        // The '(' test looks at the whole attribute text, so a '(' in any attribute leads to
        // reading STYLE. The scanner runs only when STYLE is present.
        m_attributes.Read(element, "STYLE");
        if (!m_attributes.Has(0))
            return context;
        return Css(m_attributes.Value(0), element, context);
    }

private:
    intptr_t Link(int kind, std::string_view value, CXmlNode& element, intptr_t context)
    {
        // Every report passes through here, so an unwanted kind never reaches the sink, even when
        // another kind of the same tag made Report read the attributes.
        if (!(m_mask & KindBit(kind)))
            return context;
        return m_sink.OnLink(kind, value, element, context);
    }

    intptr_t Srcset(int kind, std::string_view srcset, CXmlNode& element, intptr_t context)
    {
        // Each candidate URL is a separate report of the same kind, in srcset order.
        for (const std::string_view url : GetSrcsetUrls(srcset))
            context = Link(kind, url, element, context);
        return context;
    }

    // A STYLE element's content is raw text: its text children, joined.
    intptr_t StyleContent(CXmlNode& element, intptr_t context)
    {
        // Only text children are joined; other nodes inside STYLE are left out of the scanned CSS.
        std::string css;
        for (size_t i = 0; i < element.GetChildCount(); ++i)
        {
            const CXmlNode* child = element.GetChild(i);
            if (child->GetType() == CXmlNode::kText)
                css += child->GetMarkup();
        }
        return Css(css, element, context);
    }

    intptr_t Css(std::string_view css, CXmlNode& element, intptr_t context)
    {
        CCssReferenceScanner scanner(css);
        CCssReferenceScanner::Reference reference;
        while (scanner.Next(reference))
        {
            // @import targets become CSS IMPORT and every other url() becomes CSS URL; Link checks
            // each against the mask separately.
            const int kind = reference.m_kind == CCssReferenceScanner::kImport ? kLinkCssImport : kLinkCssUrl;
            context = Link(kind, reference.m_url, element, context);
        }
        return context;
    }

    intptr_t AlwaysSrc(int kind, CXmlNode& element, intptr_t context)
    {
        m_attributes.Read(element, "SRC");
        return Link(kind, m_attributes.Value(0), element, context);
    }

    intptr_t Meta(CXmlNode& element, intptr_t context)
    {
        CWantedAttributes& a = m_attributes;
        a.Read(element, "HTTP-EQUIV", "CONTENT", "NAME");
        if (a.Has(0))
        {
            // With HTTP-EQUIV present, the element is either a refresh or nothing; NAME=email is
            // looked at only when HTTP-EQUIV is absent.
            if (!a.Has(1) || !EqualsNoCase(a.Value(0), "refresh"))
                return context;
            // The refresh reader wants the content with its terminating NUL.
            const std::string content(a.Value(1));
            // url points into content, which stays alive until Link returns. A null result means
            // no "url=" was found, and nothing is reported.
            const char* url = GetMetaRefreshUrl(content.c_str());
            return url ? Link(kLinkMetaRefresh, RefreshTarget(url), element, context) : context;
        }
        if (!a.Has(1) || !a.Has(2) || !EqualsNoCase(a.Value(2), "email"))
            return context;
        const std::string_view content = a.Value(1);
        if (StartsWithNoCase(content, "mailto:"))
            return Link(kLinkMetaEmail, content, element, context);
        // Content x without the prefix is reported as mailto:x; the temporary string lives until
        // the sink returns.
        return Link(kLinkMetaEmail, "mailto:" + std::string(content), element, context);
    }

    ILinkSink& m_sink;
    const uint32_t m_mask;
    CWantedAttributes m_attributes;
};
} // namespace

int GetTagIndex(std::string_view name)
{
    // Keys are computed once at compile time. A name not in the table, or longer than seven
    // characters, gives -1; the empty name gives 0. WalkLinks skips both.
    static constexpr auto kTagKeys = NameKeys(kTagNames);
    return IndexOfNameKey(kTagKeys, NameKey(name));
}

const char* GetLinkKindName(int kind)
{
    // 0 and any kind outside the table get the untagged name.
    if (kind <= 0 || kind >= kLinkKindCount)
        return kLinkKindNames[kLinkNotTagged];
    return kLinkKindNames[static_cast<size_t>(kind)];
}

void FillLinkKindNames(CAbstractVisitor& list)
{
    // Names go in kind order, so a name's position in the list equals its kind. The list can stop
    // the filling by returning false.
    for (const char* name : kLinkKindNames)
    {
        if (!list.Add(name))
            return;
    }
}

const char* GetMetaRefreshUrl(const char* content)
{
    if (!content)
        return nullptr;
    // state counts how much of an optional ';' and then "url" has been matched, and a byte that
    // fits no step leaves it unchanged. For "5; URL=/next", ';' sets 1, U 2, R 3, L 4, and '='
    // returns a pointer to "/next". Content "url=x" reaches '=' at state 3.
    int state = 0;
    for (const char* p = content; *p; ++p)
    {
        const char c = *p;
        if (c == ';' && state == 0)
            state = 1;
        else if ((c == 'U' || c == 'u') && (state == 0 || state == 1))
            ++state;
        else if ((c == 'R' || c == 'r') && (state == 1 || state == 2))
            ++state;
        else if ((c == 'L' || c == 'l') && (state == 2 || state == 3))
            ++state;
        else if (c == '=' && (state == 3 || state == 4))
            return p + 1;
    }
    // Reached when no "url=" occurs, including for empty content.
    return nullptr;
}

void WalkLinks(CXmlNode& root, ILinkSink& sink, intptr_t context, uint32_t mask, ICancelPoll* cancel)
{
    // An explicit stack instead of recursion: a page may nest very deeply.
    struct Frame
    {
        CXmlNode* node;
        size_t next;
        intptr_t context;
    };
    std::vector<Frame> stack;
    // Most pages nest no deeper: the stack is made once per walk.
    constexpr size_t kUsualDepth = 64;
    stack.reserve(kUsualDepth);
    CElementLinks links(sink, mask);

    // Reports the node's links and schedules its children; false to stop.
    const auto enter = [&](CXmlNode& node, intptr_t nodeContext) {
        // Cancel is polled before every node, the root included; a non-zero poll ends the whole
        // walk at once.
        if (cancel && cancel->Poll() != 0)
            return false;
        // Only element nodes are reported, but any other node that has children is still descended
        // into.
        if (node.GetType() == CXmlNode::kOpenElement || node.GetType() == CXmlNode::kElement)
        {
            const int tag = GetTagIndex(node.GetName());
            if (tag > 0)
                nodeContext = links.Report(node, tag, nodeContext);
            nodeContext = links.StyleAttribute(node, nodeContext);
            // A SCRIPT's children are never visited and report nothing.
            if (tag == kTagScript)
                return true;
        }
        // Leaf nodes get no frame, so the stack grows only with the nesting of nodes that have
        // children.
        if (node.GetChildCount() > 0)
            stack.push_back({&node, 0, nodeContext});
        return true;
    };

    if (!enter(root, context))
        return;
    while (!stack.empty())
    {
        // top refers into the vector, and enter may push and reallocate, so top is not used after
        // enter is called.
        Frame& top = stack.back();
        if (top.next >= top.node->GetChildCount())
        {
            stack.pop_back();
            continue;
        }
        // next is advanced before enter, so the child's own frame, pushed on top, is handled
        // first, and this frame then resumes at the following child.
        CXmlNode* child = top.node->GetChild(top.next++);
        // Each child starts from its parent's context, not from what its previous sibling
        // returned.
        const intptr_t childContext = top.context;
        if (!enter(*child, childContext))
            return;
    }
}
