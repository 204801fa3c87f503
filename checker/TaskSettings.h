#pragma once
// CTaskSettings: one task - the start URI and everything the user set up for
// one crawl - as a property bag with the crawl filter embedded. The property
// ids 0 to 7 are not stored in the bag but read and written through the
// filter's text forms, so the key table, dialogs and project files handle the
// filter like any other property.
//
// Project files (".vbb") hold one task as markup: an XML declaration, a
// "Favorite" element with the text "X-Favorite", and an empty "Item" element
// whose attributes are the task keys that differ from their defaults, in key
// table order. The action (116) and the download folder (117) have no task
// key (favourites and dialogs do not carry them), but the project file keeps
// them after the keys ("Action" when not 0, "DownloadFolder" for a
// "Download links" task), so a saved copy task reopens as that copy task; a
// file without them leaves the task's own values.
//
// A task has no lock: one thread uses it at a time.

#include "checker/TaskFilter.h"

#include "foundation/properties/PropertySet.h"

#include <string>
#include <string_view>

class CPropertyKeyTable;
class CXmlNode;

// Whether a task may send its POST file ("use POST file"). A project file
// may come from anywhere (a double-click on a download opens it), so a task
// read from one sends a local file only once the user said so. The leave is
// kept beside the task's properties, never in the project file: no file can
// give itself leave, and the file format stays as it is.
enum class PostFileLeave
{
    kGiven,    // a task made in this program, or the user said yes
    kAsk,      // read from a project file; nobody was asked yet
    kRefused,  // the user said no
};

enum TaskProperty : int
{
    TASK_URI = 100,
    TASK_ENABLE_POST = 101,
    TASK_POST_DATA = 102,
    TASK_USE_POST_FILE = 103,
    TASK_POST_FILE_PATH = 104,
    TASK_ENABLE_REFERRER = 105,
    TASK_REFERRER = 106,
    TASK_ENABLE_INCLUDE = 107,
    TASK_INCLUDE = 108,
    TASK_ENABLE_EXCLUDE = 109,
    TASK_EXCLUDE = 110,
    TASK_REDIRECT = 111,
    TASK_RECURSION = 112,
    TASK_FAVORITE_ID = 113,
    TASK_NAME = 114,
    TASK_IGNORE_EMPTY = 115,
    TASK_ACTION = 116,          // no task key: 0 check, 1 browse, 2 browse offline, 3 download, 4 edit, 5 new page
    TASK_DOWNLOAD_FOLDER = 117, // no task key
    TASK_FINISH_ON_MAX_REC = 118,
};

// The values of TASK_ACTION.
enum TaskAction : int
{
    kActionCheck = 0,
    kActionBrowse = 1,
    kActionBrowseOffline = 2,
    kActionDownload = 3,
    kActionEdit = 4,
    kActionNewPage = 5,
};

// Fills the task key table once per process; later calls return at once.
void RegisterTaskKeys();
// The task key table (registered on first use).
const CPropertyKeyTable& GetTaskKeyTable();

// What a task's blank download folder means: the download folder of the
// settings (null settings, or a blank one: the registered default).
std::string DefaultTaskDownloadFolder(const IPropertySet* settings);

class CTaskSettings : public CPropertySet
{
public:
    // A new task: every key's default, except that it checks the links at
    // the depth limit ("FinishOnMaxRec" 1) and ftp links (the protocol mask
    // holds ftp beside http and https); the start URI and, when settings are
    // given, their "Misc/Download Folder" as the download folder.
    explicit CTaskSettings(std::string_view startUri = {}, const IPropertySet* settings = nullptr);
    CTaskSettings(const CTaskSettings& other);
    CTaskSettings& operator=(const CTaskSettings& other);
    ~CTaskSettings() override;

    // Storing writes the project file's bytes; loading reads a project file
    // over the task's values (keys the file does not name keep theirs). A
    // file without the declaration or the Item element changes nothing. False
    // only when the archive cannot be read.
    bool Serialize(CArchive& ar) override;
    // The filter ids and every task key always exist (a key whose value was
    // dropped reads as 0 or empty).
    bool Has(int id) const override;
    bool GetString(int id, std::string& out) const override;
    bool GetInt(int id, int& out) const override;
    void SetString(int id, const char* text) override;
    // Filter ids go to the filter and also to the bag.
    void SetInt(int id, int value) override;
    // Empties the bag and resets the filter, without the key defaults.
    void Clear() override;

    // Clear.
    void Reset() { Clear(); }

    // Applies the Item element of a parsed project file; false when the
    // declaration or the Item element is missing. A task read so must ask
    // before it sends a POST file (PostFileLeave::kAsk), and before it copies
    // into a download folder the file names (MustAskBeforeCopying).
    bool ReadXml(CXmlNode& root);
    // Applies the attributes of a stored task (a project file's or a
    // favourite's Item element). A key the text leaves out reads as the key
    // table's default, as it did when the text was written, even where a new
    // task starts from another value.
    void ApplyStoredAttributes(std::string_view attributes);

    PostFileLeave GetPostFileLeave() const { return m_postFileLeave; }
    void SetPostFileLeave(PostFileLeave leave) { m_postFileLeave = leave; }
    // Whether the task's POST goes to url: POST on and url an http or https
    // address (a local path never).
    bool PostsTo(const std::string& url) const;
    // The local file the task posts to its start address ("use POST file"
    // on, PostsTo the start address); "" when it posts none.
    std::string GetPostFilePath() const;

    // Whether the task must ask before it copies anything: a "Download
    // links" task read from a project file, into the download folder the
    // file gave it (or into the program's own when it gave none), which the
    // user has not allowed yet. Like the POST file's leave, this is kept
    // beside the task's properties, never in the file. A task made in this
    // program, or given another folder since, never asks.
    bool MustAskBeforeCopying() const;
    // The user allowed the copy into the folder.
    void AllowDownloadFolder()
    {
        m_askBeforeCopying = false;
        m_folderToAllow.clear();
    }
    // Turns the download folder of a task that must still ask before
    // copying into the folder it will really write, so that the question
    // names that one: blank is programFolder, "~" the home folder, "file:"
    // an address's path, and a relative folder lies below the folder of
    // the project file (projectPath) it was read from. The task still asks,
    // now about the folder so resolved.
    void ResolveProjectDownloadFolder(const std::string& projectPath, const std::string& programFolder);

    // The start URI (property 100).
    std::string GetUrl() const { return GetStringValue(TASK_URI); }

    // An https start address puts HTTPS into the protocol filter: a task
    // that filtered out its own site's scheme would check its start page
    // and nothing else. The places that make a task from an address the
    // user typed call this; a project file's saved mask is left alone.
    void IncludeStartScheme();

    CTaskFilter& GetFilter() { return m_filter; }
    const CTaskFilter& GetFilter() const { return m_filter; }

private:
    // The project file's text.
    std::string FormatProjectText();

    CTaskFilter m_filter;
    PostFileLeave m_postFileLeave = PostFileLeave::kGiven;
    // Whether the task was read from a project file and the user has not
    // allowed its copy yet, and the download folder it was read with.
    bool m_askBeforeCopying = false;
    std::string m_folderToAllow;
};
