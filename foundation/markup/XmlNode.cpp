/*
 * Implements a markup tree in which each node owns its children as unique_ptr in a vector, keeps a
 * parent pointer and a cached index into that vector, and stores its markup either as an owned
 * string or as a view into an arena. A node made by CreateNode shares its parent's arena and is
 * marked so that deleting it only destroys it. Deep trees are torn down, searched and visited with
 * loops and explicit stacks instead of recursion. On top of the tree, slash-separated keys name
 * element paths whose first text child holds a value, which the string and integer accessors read
 * and write.
 */
#include "foundation/markup/XmlNode.h"

#include "foundation/text/AbstractVisitor.h"
#include "foundation/text/Escaping.h"
#include "foundation/threads/CancelPoll.h"
#include "platform/core/Text.h"

#include <utility>

namespace
{
bool NamesEqual(std::string_view a, std::string_view b, bool caseSensitive)
{
    return caseSensitive ? a == b : EqualsNoCase(a, b);
}

// Visit never descends below these types, even if such a node has children.
bool IsLeafType(int type)
{
    return type == CXmlNode::kText || type == CXmlNode::kEmptyElement || type == CXmlNode::kStray;
}

// CollectElements matches only these types and descends only through them.
bool IsElementType(int type)
{
    return type == CXmlNode::kOpenElement || type == CXmlNode::kElement || type == CXmlNode::kEmptyElement;
}

// Characters that cannot stand in an element name become '_'. Reading and
// writing map the same set, so a key written is found again.
std::string MapKeyName(std::string_view key)
{
    // Slashes are not mapped, so they still split the path: "a b/c" becomes "a_b/c", the element
    // a_b and below it c.
    std::string mapped(key);
    for (char& c : mapped)
    {
        if (c == ' ' || c == '"' || c == '\'' || c == '\t' || c == '<' || c == '>')
            c = '_';
    }
    return mapped;
}

// Finds or creates the element path of key below start; null when the key
// has an empty part (checked before anything is created).
CXmlNode* WalkKeyPath(CXmlNode& start, std::string_view key, bool caseSensitive)
{
    // Leading slashes are ignored, so "/a/b" and "a/b" name the same path; a key of only slashes,
    // or an empty key, gives null.
    const size_t first = key.find_first_not_of('/');
    if (first == std::string_view::npos)
        return nullptr;
    key.remove_prefix(first);
    const std::vector<std::string> parts = Split(key, '/', true);
    for (const std::string& part : parts)
    {
        if (part.empty())
            return nullptr;
    }
    CXmlNode* node = &start;
    for (const std::string& part : parts)
    {
        // Matches only kElement children by name and, with no attribute given, leaves a found
        // element's markup alone; a missing part is appended as a new element, so a path is
        // created as it is walked.
        node = node->FindChild(part, caseSensitive, {}, {}, CXmlNode::kElement, false);
        if (!node)
            return nullptr;
    }
    return node;
}
} // namespace

// The arena given here also serves CreateNode and CopyMarkup for this node's children and markup.
CXmlNode::CXmlNode(CXmlNodeArena* arena)
    : m_children(CXmlArenaAllocator<std::unique_ptr<CXmlNode>>(arena))
{
}

CXmlNode::~CXmlNode()
{
    if (!m_children.empty())
        DestroyChildren();
}

// The flag and the most-derived address are read before the destructor runs, since neither can be
// read afterwards. Arena nodes are only destroyed; their memory stays with the arena.
void CXmlNode::operator delete(CXmlNode* node, std::destroying_delete_t)
{
    const bool inArena = node->m_inArena;
    // The whole object, whatever subclass it is, was allocated here.
    void* const whole = dynamic_cast<void*>(node);
    node->~CXmlNode();
    if (!inArena)
        ::operator delete(whole);
}

void CXmlNode::DestroyChildren()
{
    // Post-order along the parent pointers: a node is deleted only once it
    // has no children left, so no destructor recurses however deep the tree,
    // and the walk needs no list of its own.
    CXmlNode* current = this;
    // Example: this has child A, which has child B. A has children, so current becomes A; B is a
    // leaf and is popped; A is now empty, so current returns to this and A is popped.
    for (;;)
    {
        if (!current->m_children.empty())
        {
            // Working from the back keeps each pop_back cheap and never needs an index lookup.
            CXmlNode* last = current->m_children.back().get();
            if (last->m_children.empty())
                current->m_children.pop_back();
            else
                current = last;
            continue;
        }
        if (current == this)
            return;
        // current is its parent's last child, and now a leaf.
        current = current->m_parent;
        current->m_children.pop_back();
    }
}

std::unique_ptr<CXmlNode> CXmlNode::Create()
{
    return std::make_unique<CXmlNode>();
}

// The child is placed in the same arena as this node, or on the heap when there is none; m_inArena
// tells the destroying delete not to free it.
std::unique_ptr<CXmlNode> CXmlNode::CreateNode() const
{
    CXmlNodeArena* const arena = m_children.get_allocator().GetArena();
    if (!arena)
        return std::make_unique<CXmlNode>();
    auto* const node = new (arena->Allocate(sizeof(CXmlNode), alignof(CXmlNode))) CXmlNode(arena);
    node->m_inArena = true;
    return std::unique_ptr<CXmlNode>(node);
}

void CXmlNode::SetMarkup(std::string markup)
{
    // Clearing the view makes the owned string the one that holds the markup.
    m_arenaMarkup = {};
    m_ownMarkup = std::move(markup);
}

void CXmlNode::CopyMarkup(std::string_view markup)
{
    CXmlNodeArena* const arena = m_children.get_allocator().GetArena();
    // Empty markup goes to the owned string, so the arena view keeps a null data pointer whenever
    // it holds nothing, which OwnMarkup tests.
    if (!arena || markup.empty())
    {
        SetMarkup(std::string(markup));
        return;
    }
    char* const copy = static_cast<char*>(arena->Allocate(markup.size(), 1));
    markup.copy(copy, markup.size());
    m_ownMarkup.clear();
    m_arenaMarkup = std::string_view(copy, markup.size());
}

std::string& CXmlNode::OwnMarkup()
{
    // Arena text is moved into the owned string before a mutable reference is handed out, so edits
    // never write into arena memory.
    if (m_arenaMarkup.data())
    {
        m_ownMarkup.assign(m_arenaMarkup);
        m_arenaMarkup = {};
    }
    return m_ownMarkup;
}

void CXmlNode::SetPosition(int column, int line, int offset)
{
    m_column = column;
    m_line = line;
    m_offset = offset;
}

// ---- Building and shape -------------------------------------------------------

CXmlNode* CXmlNode::AddChild(std::string_view name, std::string_view attributeName, std::string_view text, int type)
{
    std::unique_ptr<CXmlNode> node = CreateNode();
    node->SetContent(name, attributeName, text, type);
    return AppendChild(std::move(node));
}

CXmlNode* CXmlNode::AppendChild(std::unique_ptr<CXmlNode> node)
{
    // The parser's one way of building: kept to a plain append.
    if (!node)
        return nullptr;
    CXmlNode* raw = node.get();
    raw->m_parent = this;
    // Exact, since the node goes to the end.
    raw->m_indexHint = m_children.size();
    m_children.push_back(std::move(node));
    return raw;
}

CXmlNode* CXmlNode::InsertChild(size_t index, std::unique_ptr<CXmlNode> node)
{
    if (!node)
        return nullptr;
    // An index past the end appends.
    if (index > m_children.size())
        index = m_children.size();
    CXmlNode* raw = node.get();
    raw->m_parent = this;
    // The hints of later siblings are now one too low; IndexInParent notices the mismatch and
    // searches.
    raw->m_indexHint = index;
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(node));
    return raw;
}

std::unique_ptr<CXmlNode> CXmlNode::DetachChild(size_t index)
{
    if (index >= m_children.size())
        return nullptr;
    std::unique_ptr<CXmlNode> node = std::move(m_children[index]);
    // Erasing shifts later siblings, so their hints go stale the same way.
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    // The detached node keeps its own subtree; navigation from it now stops at it.
    node->m_parent = nullptr;
    node->m_indexHint = 0;
    return node;
}

void CXmlNode::SetContent(std::string_view name, std::string_view attributeName, std::string_view text, int type)
{
    // Only the element cases set the name. For an element with an attribute, text becomes that
    // attribute's value and no text child is made: name "item", attribute "id", text "7" gives
    // <item id="7">. Without an attribute, text becomes a new kText child appended after any
    // existing ones.
    switch (type)
    {
    case kText:
        SetMarkup(EscapeXmlEntities(text));
        break;
    case kOpenElement:
    case kElement:
        m_name.assign(name);
        if (!attributeName.empty())
        {
            SetMarkup("<" + m_name + " " + std::string(attributeName) + "=\"" + EscapeXmlEntities(text) + "\">");
        }
        else
        {
            SetMarkup("<" + m_name + ">");
            if (!text.empty())
                AddChild({}, {}, text, kText);
        }
        break;
    case kEmptyElement:
        m_name.assign(name);
        if (!attributeName.empty())
            SetMarkup("<" + m_name + " " + std::string(attributeName) + "=\"" + EscapeXmlEntities(text) + "\"/>");
        else
            SetMarkup("<" + m_name + "/>");
        break;
    case kBangMarkup:
        SetMarkup("<!-- " + std::string(text) + " -->");
        break;
    case kProcessing:
        SetDeclaration();
        break;
    default:
        break;
    }
    // The type is set last for every case; for other types it is the only change.
    m_type = type;
}

void CXmlNode::SetDeclaration()
{
    m_name = "?xml";
    SetMarkup("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    m_type = kProcessing;
}

void CXmlNode::Clear()
{
    // Position and arena are left as they were.
    DestroyChildren();
    SetMarkup({});
    m_name.clear();
    m_type = kRoot;
}

void CXmlNode::DeleteChildren()
{
    DestroyChildren();
}

bool CXmlNode::RemoveNode(CXmlNode* node)
{
    if (!node || node == this)
        return false;
    // A node has one place in the tree; climbing from it finds out whether
    // that place is below this node without searching the whole subtree.
    bool below = false;
    for (const CXmlNode* p = node->m_parent; p; p = p->m_parent)
    {
        if (p == this)
        {
            below = true;
            break;
        }
    }
    if (!below)
        return false;
    CXmlNode* parent = node->m_parent;
    // Detaching and resetting deletes the node and, through DestroyChildren, its whole subtree.
    std::unique_ptr<CXmlNode> removed = parent->DetachChild(node->IndexInParent());
    removed.reset();
    return true;
}

void CXmlNode::BuildDocument(CAbstractVisitor& enumerator, std::string_view rootName, std::string_view rootText,
                             const std::string& itemFormat, std::string_view itemName,
                             std::string_view attributeName)
{
    Clear();
    // The root element is made a child of this declaration node; without rootName, root text and
    // items go directly under the declaration. Example: root "list", item "item", attribute
    // "name", values "x" and "y" give two <item name="..."> elements whose text is itemFormat
    // applied to 1 and 2.
    CXmlNode* parent = AddChild({}, {}, {}, kProcessing);
    if (!rootName.empty())
        parent = parent->AddChild(rootName, {}, {}, kElement);
    if (!rootText.empty())
        parent->AddChild({}, {}, rootText, kText);
    std::string text;
    int number = 0;
    while (enumerator.Next(text))
    {
        ++number;
        CXmlNode* item = parent->AddChild(itemName, attributeName, text, kElement);
        item->AddChild({}, {}, Format(itemFormat.c_str(), number), kText);
    }
}

// ---- Navigation ---------------------------------------------------------------

size_t CXmlNode::IndexInParent() const
{
    // Needs a parent. The hint answers in constant time after appends; otherwise a linear search
    // finds the node and refreshes the hint. Gives the sibling count when the node is not among
    // its parent's children.
    const ChildArray& siblings = m_parent->m_children;
    if (m_indexHint < siblings.size() && siblings[m_indexHint].get() == this)
        return m_indexHint;
    for (size_t i = 0; i < siblings.size(); ++i)
    {
        if (siblings[i].get() == this)
        {
            m_indexHint = i;
            return i;
        }
    }
    return siblings.size();
}

CXmlNode* CXmlNode::GetChild(size_t index) const
{
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

CXmlNode* CXmlNode::GetNextSibling() const
{
    if (!m_parent)
        return nullptr;
    const size_t next = IndexInParent() + 1;
    if (next >= m_parent->m_children.size())
        return nullptr;
    CXmlNode* sibling = m_parent->m_children[next].get();
    // Refreshing the sibling's hint keeps a walk along siblings constant per step.
    sibling->m_indexHint = next;
    return sibling;
}

CXmlNode* CXmlNode::NextNode() const
{
    // Document-order successor: the first child, else the next sibling of the nearest node, this
    // one or an ancestor, that has one. The climb goes up to the top of the tree, not only to
    // where a walk began.
    if (!m_children.empty())
        return m_children.front().get();
    for (const CXmlNode* node = this; node->m_parent; node = node->m_parent)
    {
        if (CXmlNode* sibling = node->GetNextSibling())
            return sibling;
    }
    return nullptr;
}

CXmlNode* CXmlNode::FindByType(int type)
{
    // Search order: all children of a node are checked before any grandchild, then each child's
    // subtree is searched in turn. Example: if the root's second child matches, it is found before
    // a match under the first child.
    if (m_type == type)
        return this;
    struct Frame
    {
        CXmlNode* node;
        size_t next;
    };
    std::vector<Frame> stack;
    // Looks at the direct children of node first; without a match the node
    // is pushed so that its children are searched the same way in order.
    auto enter = [&](CXmlNode* node) -> CXmlNode* {
        for (const std::unique_ptr<CXmlNode>& child : node->m_children)
        {
            if (child->m_type == type)
                return child.get();
        }
        stack.push_back({node, 0});
        return nullptr;
    };
    if (CXmlNode* found = enter(this))
        return found;
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next >= frame.node->m_children.size())
        {
            stack.pop_back();
            continue;
        }
        // next is advanced before enter, because enter can push onto the stack and move the frame
        // this reference points at.
        CXmlNode* child = frame.node->m_children[frame.next++].get();
        if (CXmlNode* found = enter(child))
            return found;
    }
    return nullptr;
}

CXmlNode* CXmlNode::FindElement(int type)
{
    CXmlNode* node = FindByType(type);
    // Gives the node that follows the match in document order (its first child, or the next node
    // after it), not the match itself.
    return node ? node->NextNode() : nullptr;
}

CXmlNode* CXmlNode::FindChild(std::string_view name, bool caseSensitive, std::string_view attributeName,
                              std::string_view attributeValue, int type, bool noCreate)
{
    // An empty name gives null even when creating is allowed.
    if (name.empty())
        return nullptr;
    for (const std::unique_ptr<CXmlNode>& child : m_children)
    {
        if (child->m_type != type || !NamesEqual(child->m_name, name, caseSensitive))
            continue;
        if (!attributeName.empty())
        {
            std::string unused;
            if (!child->HasAttributeFiltered(attributeName, unused, caseSensitive))
                continue;
            // The found child's start tag is rebuilt to carry only this attribute, set to
            // attributeValue; its children stay.
            if (!noCreate)
                child->SetContent(name, attributeName, attributeValue, type);
        }
        // Without an attribute the start tag is left alone: a lookup must
        // not strip the attributes of an element it passes through.
        return child.get();
    }
    if (noCreate)
        return nullptr;
    // Appended after the existing children; with an attribute it carries attributeValue.
    return AddChild(name, attributeName, attributeValue, type);
}

void CXmlNode::CollectElements(std::string_view name, bool caseSensitive, bool recursive,
                               std::vector<CXmlNode*>& out)
{
    struct Frame
    {
        CXmlNode* node;
        size_t next;
    };
    // This node itself is never collected; children come in document order, and non-element
    // children are neither collected nor entered.
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next >= frame.node->m_children.size())
        {
            stack.pop_back();
            continue;
        }
        CXmlNode* child = frame.node->m_children[frame.next++].get();
        if (!IsElementType(child->m_type))
            continue;
        if (NamesEqual(child->m_name, name, caseSensitive))
            out.push_back(child);
        if (recursive && !child->m_children.empty())
            stack.push_back({child, 0});
    }
}

intptr_t CXmlNode::Visit(IXmlNodeVisitor& visitor, intptr_t context, ICancelPoll* cancel)
{
    if (cancel)
    {
        if (const int code = cancel->Poll())
            return code;
    }
    const intptr_t own = visitor.OnNode(*this, context);
    if (IsLeafType(m_type))
        return own;
    // Element nodes hand their OnNode result to their children; other containers, such as the
    // root, pass on the context they received. A non-zero poll code is returned in place of a
    // context.
    const intptr_t childContext = (m_type == kOpenElement || m_type == kElement) ? own : context;

    struct Frame
    {
        CXmlNode* node;
        size_t next;
        intptr_t context;
    };
    std::vector<Frame> stack{{this, 0, childContext}};
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next >= frame.node->m_children.size())
        {
            stack.pop_back();
            continue;
        }
        CXmlNode* child = frame.node->m_children[frame.next++].get();
        // Copied before push_back, which can move the stack and invalidate the frame.
        const intptr_t parentContext = frame.context;
        if (cancel)
        {
            if (const int code = cancel->Poll())
                return code;
        }
        const intptr_t result = visitor.OnNode(*child, parentContext);
        if (IsLeafType(child->m_type) || child->m_children.empty())
            continue;
        const bool element = child->m_type == kOpenElement || child->m_type == kElement;
        stack.push_back({child, 0, element ? result : parentContext});
    }
    return childContext;
}

CXmlNode* CXmlNode::SetPathValue(std::string_view key, std::string_view value, bool caseSensitive)
{
    // Every existing child of the leaf, text or element, is deleted and replaced by one text node.
    CXmlNode* leaf = WalkKeyPath(*this, key, caseSensitive);
    if (!leaf)
        return nullptr;
    leaf->DeleteChildren();
    return leaf->AddChild({}, {}, value, kText);
}

bool CXmlNode::GetPathValue(std::string_view key, std::string& value, bool caseSensitive)
{
    CXmlNode* leaf = WalkKeyPath(*this, key, caseSensitive);
    if (!leaf)
        return false;
    // Only the first child counts, and it must be text; an element holding only child elements
    // yields no value.
    const CXmlNode* first = leaf->GetChild(0);
    if (!first || first->GetType() != kText)
        return false;
    value = UnescapeXmlEntities(first->GetMarkup());
    return true;
}

bool CXmlNode::GetString(std::string_view name, std::string& out)
{
    // Keys are looked up ignoring case, and out is left unchanged on failure.
    std::string value;
    if (!GetPathValue(MapKeyName(name), value, false))
        return false;
    out = std::move(value);
    return true;
}

bool CXmlNode::SetString(std::string_view name, std::string_view text)
{
    return SetPathValue(MapKeyName(name), text, false) != nullptr;
}

bool CXmlNode::GetInt(std::string_view name, int& out)
{
    std::string text;
    if (!GetString(name, text))
    {
        // A missing value reads as 0 as well as false.
        out = 0;
        return false;
    }
    out = StrToIntSafe(text);
    return true;
}

bool CXmlNode::SetInt(std::string_view name, int value)
{
    return SetString(name, Format("%d", value));
}

bool CXmlNode::GetInt64(std::string_view name, int64_t& out)
{
    std::string text;
    if (!GetString(name, text))
    {
        out = 0;
        return false;
    }
    out = StrToInt64Safe(text);
    return true;
}

bool CXmlNode::SetInt64(std::string_view name, int64_t value)
{
    return SetString(name, Format("%I64d", static_cast<long long>(value)));
}

bool CXmlNode::SetBytes(std::string_view, const uint8_t*, int)
{
    return false;
}

bool CXmlNode::GetBytes(std::string_view, uint8_t*, int& length)
{
    length = 0;
    return false;
}

bool CXmlNode::GetBytesSize(std::string_view, unsigned& size)
{
    size = 0;
    return false;
}

bool CXmlNode::DeleteKey(std::string_view)
{
    return false;
}
