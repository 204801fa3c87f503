#include "foundation/stores/UrlHistory.h"

#include "foundation/desktop/ShellHooks.h"
#include "foundation/files/PathUtils.h"
#include "foundation/markup/XmlDocumentFile.h"
#include "foundation/markup/XmlNode.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/ChangeJournal.h"
#include "foundation/stores/DataFolderFile.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"
#include "foundation/text/AbstractVisitor.h"
#include "foundation/text/AttributeList.h"
#include "foundation/text/StringVisitors.h"
#include "platform/core/FileUpdateLock.h"
#include "platform/core/Text.h"
#include "platform/core/TickCount.h"

#include <algorithm>
#include <memory>

namespace
{
constexpr const char kHistoryFileName[] = "History.xml";

uint32_t g_historyStamp = 0;

// The URLs this copy added or cleared since it last saved or loaded.
CChangeJournal& HistoryJournal()
{
    static CChangeJournal journal;
    return journal;
}

void TouchHistory()
{
    g_historyStamp = NextChangeStamp(g_historyStamp);
}

// Takes the attributes of one "Item" as name, value, name, value, ... and
// hands each usable "URI" value on to the loading visitor.
class CUriAttributeSink : public CAttributePairVisitor
{
public:
    explicit CUriAttributeSink(CAbstractVisitor& target) : m_target(target) {}

    bool OnAttribute(std::string_view name, std::string_view text) override
    {
        if (name != "URI" || m_stopped)
            return !m_stopped;
        const std::string url = Trim(text);
        if (!url.empty() && !m_target.Add(url))
            m_stopped = true;
        return !m_stopped;
    }

    bool IsStopped() const { return m_stopped; }

private:
    CAbstractVisitor& m_target;
    bool m_stopped = false;
};

// Collects the URLs of a load in file order, each only once.
class CDistinctListVisitor : public CAbstractVisitor
{
public:
    explicit CDistinctListVisitor(std::vector<std::string>& list) : m_list(list) {}

    bool Add(std::string_view text) override
    {
        if (std::find(m_list.begin(), m_list.end(), text) == m_list.end())
            m_list.emplace_back(text);
        return true;
    }

private:
    std::vector<std::string>& m_list;
};
// Hands the URLs of the file at path to the visitor (see
// LoadHistoryFromFile) without touching the stamp; false when the file
// cannot be read.
bool ReadHistoryFile(const std::string& path, CAbstractVisitor& visitor)
{
    std::unique_ptr<CXmlNode> root = CXmlNode::Create();
    if (!ReadXmlDocumentFile(path, *root, nullptr))
        return false;
    std::vector<CXmlNode*> items;
    root->CollectElements("Item", true, true, items);
    for (const CXmlNode* item : items)
    {
        CUriAttributeSink sink(visitor);
        item->ParseAttributes(sink);
        if (sink.IsStopped())
            break;
    }
    return true;
}
} // namespace

std::vector<std::string>& GetHistoryList()
{
    static std::vector<std::string> list;
    return list;
}

uint32_t GetHistoryStamp()
{
    return g_historyStamp;
}

// Cuts list to the history size the settings allow.
void TrimToMaxHistory(std::vector<std::string>& list)
{
    int maxSize = 0;
    GetSettings().GetInt(SETTING_MISC_MAX_HISTORY_SIZE, maxSize);
    const size_t cap = static_cast<size_t>(std::max(maxSize, 0));
    if (list.size() > cap)
        list.resize(cap);
}

void AddToHistory(std::string_view url)
{
    if (url.empty())
        return;
    std::vector<std::string>& list = GetHistoryList();
    list.erase(std::remove(list.begin(), list.end(), url), list.end());
    list.emplace(list.begin(), url);
    HistoryJournal().Record(std::string(url), COleDateTime());
    TrimToMaxHistory(list);
    TouchHistory();
}

void ClearHistory()
{
    for (const std::string& url : GetHistoryList())
        HistoryJournal().Record(url, COleDateTime());
    GetHistoryList().clear();
    TouchHistory();
}

int GetHistoryCount()
{
    return static_cast<int>(GetHistoryList().size());
}

void EnumHistory(CAbstractVisitor& visitor)
{
    // A copy, so that a visitor that changes the history cannot invalidate
    // the walk.
    const std::vector<std::string> entries = GetHistoryList();
    for (const std::string& url : entries)
        visitor.Add(url);
}

bool SaveHistory()
{
    if (HistoryJournal().IsEmpty())
        return true; // nothing of this copy's to write over the others'
    const std::string path = GetDataFolderFilePath(kHistoryFileName);
    if (path.empty())
        return false; // no data folder: nowhere to save
    const CFileUpdateLock fileLock(GetStoreLockPath(path));
    // Another copy may have saved since: its URLs stay, behind this copy's
    // own additions, and what this copy cleared stays cleared.
    std::vector<std::string> file;
    CDistinctListVisitor reader(file);
    std::vector<std::string>& list = GetHistoryList();
    if (ReadHistoryFile(path, reader))
    {
        std::vector<std::string> merged;
        for (const std::string& url : list)
        {
            if (HistoryJournal().Has(url))
                merged.push_back(url);
        }
        for (const std::string& url : file)
        {
            if (!HistoryJournal().Has(url) && std::find(merged.begin(), merged.end(), url) == merged.end())
                merged.push_back(url);
        }
        TrimToMaxHistory(merged);
        list = std::move(merged);
    }
    CStringArrayVisitor enumerator(list);
    if (!SaveHistoryToFile(enumerator))
        return false;
    HistoryJournal().Clear();
    return true;
}

bool SaveHistoryToFile(CAbstractVisitor& enumerator)
{
    return SaveAndAnnounce(
        kHistoryFileName, kBroadcastHistorySaved,
        [&enumerator](const std::string& path)
        {
            std::unique_ptr<CXmlNode> root = CXmlNode::Create();
            root->BuildDocument(enumerator, "History", "XVebb History", "Item %d", "Item", "URI");
            return WriteXmlDocumentFile(*root, path, 0600);
        },
        [] { return static_cast<int64_t>(g_historyStamp); });
}

void LoadHistory()
{
    std::vector<std::string> loaded;
    CDistinctListVisitor visitor(loaded);
    if (LoadHistoryFromFile(visitor))
    {
        GetHistoryList() = std::move(loaded);
        HistoryJournal().Clear();
    }
}

bool LoadHistoryFromFile(CAbstractVisitor& visitor)
{
    const std::string path = GetDataFolderFilePath(kHistoryFileName);
    if (path.empty() || !ReadHistoryFile(path, visitor))
        return false;
    TouchHistory();
    return true;
}
