#include "foundation/stores/FavoritesMerge.h"

#include "foundation/markup/XmlNode.h"

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace
{
struct Entry
{
    std::string m_key;
    std::string m_parentKey;
    CXmlNode* m_node = nullptr;
    // The favourite before it in its folder; "" for the first.
    std::string m_previousKey;
};

// The favourites below top in document order, each with its identity and
// its parent's ("" for top).
std::vector<Entry> CollectEntries(const CXmlNode& top)
{
    std::vector<Entry> entries;
    // An explicit stack: folders may nest deeply.
    std::vector<std::pair<const CXmlNode*, std::string>> pending{{&top, std::string()}};
    while (!pending.empty())
    {
        auto [parent, parentKey] = std::move(pending.back());
        pending.pop_back();
        std::map<std::string, int> seen;
        std::string previousKey;
        std::vector<std::pair<const CXmlNode*, std::string>> folders;
        for (size_t i = 0; i < parent->GetChildCount(); ++i)
        {
            CXmlNode* child = parent->GetChild(i);
            if (!IsFavoriteNode(*child))
                continue;
            const std::string own = child->GetName() + '\x1f' + child->GetAttribute("Name", true);
            const int n = seen[own]++;
            std::string key = parentKey + '\x1e' + own + '\x1f' + std::to_string(n);
            entries.push_back({key, parentKey, child, previousKey});
            previousKey = key;
            if (child->GetChildCount() > 0)
                folders.emplace_back(child, std::move(key));
        }
        pending.insert(pending.end(), folders.rbegin(), folders.rend());
    }
    return entries;
}

bool HasFavoriteChild(const CXmlNode& node)
{
    for (size_t i = 0; i < node.GetChildCount(); ++i)
    {
        if (IsFavoriteNode(*node.GetChild(i)))
            return true;
    }
    return false;
}

// A copy of node without its children, made by parent's tree, inserted
// before child index (at the end when past it).
CXmlNode* InsertShallowCopy(CXmlNode& parent, size_t index, const CXmlNode& node)
{
    std::unique_ptr<CXmlNode> copy = parent.CreateNode();
    copy->SetName(node.GetName());
    copy->SetType(node.GetType());
    copy->SetMarkup(std::string(node.GetMarkup()));
    return parent.InsertChild(index, std::move(copy));
}

// Where a new entry goes among parent's children: after the entry that
// precedes it in this copy's folder when the file has that one there, else
// before the folder's first favourite, so the copy's order (the user sorts
// the folders) carries over.
size_t InsertionIndex(const CXmlNode& parent, const CXmlNode* previous)
{
    for (size_t i = 0; i < parent.GetChildCount(); ++i)
    {
        const CXmlNode* child = parent.GetChild(i);
        if (previous ? child == previous : IsFavoriteNode(*child))
            return previous ? i + 1 : i;
    }
    return parent.GetChildCount();
}

// Text children (a folder's own text) follow the node's markup.
void CopyTextChildren(CXmlNode& target, const CXmlNode& source)
{
    for (size_t i = 0; i < source.GetChildCount(); ++i)
    {
        const CXmlNode* child = source.GetChild(i);
        if (child->GetType() == CXmlNode::kText)
            InsertShallowCopy(target, target.GetChildCount(), *child);
    }
}
} // namespace

bool IsFavoriteNode(const CXmlNode& node)
{
    const std::string& name = node.GetName();
    if (name.empty())
        return false;
    return (node.GetType() == CXmlNode::kElement && name == "Folder") ||
           node.GetType() == CXmlNode::kEmptyElement || name == "Item";
}

FavoriteSnapshot SnapshotFavorites(const CXmlNode& top)
{
    FavoriteSnapshot snapshot;
    for (const Entry& entry : CollectEntries(top))
        snapshot.emplace(entry.m_key, entry.m_node->GetMarkup());
    return snapshot;
}

std::vector<CXmlNode*> MergeFavoritesInto(CXmlNode& fileTop, CXmlNode& own, const FavoriteSnapshot& base,
                                          unsigned firstId)
{
    const std::vector<Entry> ownEntries = CollectEntries(own);
    std::set<std::string> ownKeys;
    for (const Entry& entry : ownEntries)
        ownKeys.insert(entry.m_key);

    // Removals, deepest first, so a folder is judged after its contents.
    const std::vector<Entry> fileEntries = CollectEntries(fileTop);
    for (auto it = fileEntries.rbegin(); it != fileEntries.rend(); ++it)
    {
        if (base.count(it->m_key) && !ownKeys.count(it->m_key) && !HasFavoriteChild(*it->m_node))
            static_cast<void>(it->m_node->GetParent()->RemoveNode(it->m_node));
    }

    std::map<std::string, CXmlNode*> inFile{{std::string(), &fileTop}};
    for (const Entry& entry : CollectEntries(fileTop))
        inFile.emplace(entry.m_key, entry.m_node);

    // New and edited entries, parents first (document order). A parent that
    // another copy removed comes back when this copy changed something in it.
    std::map<std::string, const Entry*> ownByKey;
    std::set<std::string> changed;
    for (const Entry& entry : ownEntries)
    {
        ownByKey.emplace(entry.m_key, &entry);
        const auto was = base.find(entry.m_key);
        if (was == base.end() || was->second != entry.m_node->GetMarkup())
            changed.insert(entry.m_key);
    }
    std::set<std::string> needed = changed;
    for (const std::string& key : changed)
    {
        for (auto up = ownByKey.find(ownByKey.at(key)->m_parentKey); up != ownByKey.end();
             up = ownByKey.find(up->second->m_parentKey))
        {
            if (!needed.insert(up->first).second)
                break;
        }
    }
    std::vector<std::pair<CXmlNode*, CXmlNode*>> written; // (file node, own node)
    for (const Entry& entry : ownEntries)
    {
        if (!needed.count(entry.m_key) || (!changed.count(entry.m_key) && inFile.count(entry.m_key)))
            continue;
        const auto parent = inFile.find(entry.m_parentKey);
        if (parent == inFile.end())
            continue; // parents come first, so this does not happen
        CXmlNode* target = nullptr;
        if (const auto there = inFile.find(entry.m_key); there != inFile.end())
        {
            target = there->second;
            target->SetMarkup(std::string(entry.m_node->GetMarkup()));
        }
        else
        {
            // The nearest entry before it in this copy's folder that the
            // file holds too (the key of a sibling, so in the same folder).
            const CXmlNode* after = nullptr;
            for (std::string previous = entry.m_previousKey; !previous.empty() && !after;
                 previous = ownByKey.at(previous)->m_previousKey)
            {
                if (const auto there = inFile.find(previous); there != inFile.end())
                    after = there->second;
            }
            target =
                InsertShallowCopy(*parent->second, InsertionIndex(*parent->second, after), *entry.m_node);
            CopyTextChildren(*target, *entry.m_node);
            inFile.emplace(entry.m_key, target);
        }
        written.emplace_back(target, entry.m_node);
    }

    // Ids: the file's entries keep theirs; one of this copy's that clashes
    // gets the next free number.
    std::set<std::string> taken;
    std::set<const CXmlNode*> mine;
    for (const auto& pair : written)
        mine.insert(pair.first);
    unsigned next = firstId;
    for (const Entry& entry : CollectEntries(fileTop))
    {
        const std::string id = entry.m_node->GetAttribute("ID", true);
        if (id.empty())
            continue;
        if (!mine.count(entry.m_node))
            taken.insert(id);
        const unsigned long number = std::strtoul(id.c_str(), nullptr, 10);
        if (number >= next)
            next = static_cast<unsigned>(number + 1);
    }
    std::vector<CXmlNode*> renumbered;
    for (const auto& [target, source] : written)
    {
        const std::string id = target->GetAttribute("ID", true);
        if (id.empty())
            continue;
        if (taken.insert(id).second)
            continue;
        const std::string fresh = std::to_string(next++);
        taken.insert(fresh);
        static_cast<void>(target->SetAttribute("ID", fresh, true));
        static_cast<void>(source->SetAttribute("ID", fresh, true));
        renumbered.push_back(source);
    }
    return renumbered;
}
