/*
 * The favourites dialog: a tree over the loaded favourites store, in which each item's data points
 * at the store's XML node ("Folder" or "Item"). CTreeAdapter fills and reorders the tree on the
 * store's behalf. Selecting a task loads its attributes into m_task and shows a task General page
 * over it. Leaving the task, OK or a run writes the page back into the node (ApplyTask), and
 * SaveEdits writes the stores to their files. In-place label editing both renames items and
 * creates them: a new item has no node until its label is confirmed. Close runs once, storing the
 * selection, saving unless cancelled and freeing the store.
 */
#include "dialogs/FavoritesDlg.h"

#include "dialogs/LinkPropertiesDlg.h"
#include "dialogs/PageArea.h"
#include "dialogs/StartUrl.h"
#include "dialogs/TaskGeneralPage.h"
#include "foundation/files/PathUtils.h"
#include "foundation/links/UrlParts.h"
#include "foundation/markup/XmlNode.h"
#include "foundation/properties/PropertyKeyTable.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/Favorites.h"
#include "foundation/stores/PasswordStore.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/text/Escaping.h"
#include "platform/core/Text.h"
#include "platform/ui/DialogBuilder.h"
#include "res/Resources.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <map>
#include <vector>

namespace
{
// Indices into the IDB_FAVORITES image strip. EndLabelEdit reads a new item's image to tell
// whether a task or a folder is being created.
constexpr int kImageFolder = 0;
constexpr int kImageTask = 1;

// The store's opaque item handle is the tree item pointer itself, reinterpreted both ways, so no
// lookup table is kept.
HTREEITEM ItemOf(IFavoritesTreeControl::Item item)
{
    return reinterpret_cast<HTREEITEM>(item);
}

IFavoritesTreeControl::Item HandleOf(HTREEITEM item)
{
    return reinterpret_cast<IFavoritesTreeControl::Item>(item);
}

// The store's view of the dialog's tree. Reordering takes items out of the
// tree, which moves the current item; the dialog sets its re-entry flag
// around every call that may reorder.
class CTreeAdapter : public IFavoritesTreeControl
{
public:
    // Holds a reference only, so an adapter must not outlive the tree; the dialog makes one per
    // fill or sort.
    explicit CTreeAdapter(CTreeCtrl& tree) : m_tree(tree) {}

    Item InsertItem(Item parent, const std::string& text, int image, int selectedImage, CXmlNode* node) override
    {
        HTREEITEM item = m_tree.InsertItem(text, image, selectedImage, ItemOf(parent), TVI_LAST);
        // The node pointer rides in the item data, where NodeOf reads it back; items without a
        // node get null.
        m_tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(node));
        // The first top-level item inserted with no node is taken as the All item; FillTree reads
        // it through GetAll into m_allItem.
        if (!parent && !node && !m_all)
            m_all = item;
        return HandleOf(item);
    }
    void Expand(Item item) override { m_tree.Expand(ItemOf(item), TVE_EXPAND); }
    void SelectItem(Item item) override { m_tree.SelectItem(ItemOf(item)); }

    std::vector<Item> GetChildren(Item parent) override
    {
        std::vector<Item> children;
        // A null parent lists the top-level items, so the top level can be sorted like any folder.
        HTREEITEM child = parent ? m_tree.GetChildItem(ItemOf(parent)) : m_tree.GetRootItem();
        for (; child; child = m_tree.GetNextSiblingItem(child))
            children.push_back(HandleOf(child));
        return children;
    }
    CXmlNode* GetItemNode(Item item) override
    {
        return reinterpret_cast<CXmlNode*>(m_tree.GetItemData(ItemOf(item)));
    }
    void SetChildOrder(Item parent, const std::vector<Item>& children) override
    {
        // Takes every child out and adds them back in the given order. Expansion is recorded first
        // and the selection is restored last, because taking items out loses both.
        QTreeWidgetItem* holder = parent ? ItemOf(parent) : m_tree.invisibleRootItem();
        HTREEITEM current = m_tree.GetSelectedItem();
        // Taking items out of the tree forgets which of them (and of their
        // descendants) were open.
        std::vector<HTREEITEM> open;
        std::vector<HTREEITEM> pending;
        for (Item child : children)
            pending.push_back(ItemOf(child));
        // Depth-first walk over a stack covering the children and all their descendants, since any
        // of them may be open.
        while (!pending.empty())
        {
            HTREEITEM item = pending.back();
            pending.pop_back();
            if (item->isExpanded())
                open.push_back(item);
            for (int index = 0; index < item->childCount(); ++index)
                pending.push_back(item->child(index));
        }
        const QList<QTreeWidgetItem*> taken = holder->takeChildren();
        for (Item child : children)
            holder->addChild(ItemOf(child));
        for (HTREEITEM item : open)
            item->setExpanded(true);
        // Reselecting the item that was current before the children were taken out.
        if (current)
            m_tree.SelectItem(current);
    }

    HTREEITEM GetAll() const { return m_all; }

private:
    CTreeCtrl& m_tree;
    HTREEITEM m_all = nullptr;
};

// A null node has no name, so a nodeless item (All, or a new unconfirmed one) is neither a folder
// nor a task.
bool IsNamed(const CXmlNode* node, const char* name)
{
    return node && node->GetName() == name;
}

// A favourite's markup holds only the keys that differ from the key table's
// values, and a key left out reads back as that value: a new favourite
// writes a new task's values out, so it checks as a new task does.
std::string NewFavoriteMarkup(const std::string& name, const std::string& id, const CPropertySet* settings)
{
    // The task starts from the settings so that the formatted attributes hold only what differs
    // from a new task's values.
    CTaskSettings task({}, settings);
    task.SetString(TASK_NAME, name.c_str());
    // The id text is converted with StrToIntSafe before it is stored as an int.
    task.SetInt(TASK_FAVORITE_ID, StrToIntSafe(id));
    std::string attributes;
    GetTaskKeyTable().FormatAttributes(task, attributes);
    // Same element form as ApplyTask writes, so a new favourite and an applied one read back
    // alike.
    return Format("<%s %s />", "Item", attributes.c_str());
}
} // namespace

CFavoritesDlg::CFavoritesDlg(CTaskDialogContext context, CPasswordStore* passwords,
                             std::function<bool()> savePasswords, QWidget* parent)
    : CDialog(IDD_FAVORITES, parent), m_context(std::move(context)), m_passwords(passwords),
      m_savePasswords(std::move(savePasswords))
{
    if (const DialogDesc* description = FindDialog(IDD_FAVORITES))
        BuildDialogFromDescription(*this, *description);
    // m_tree can be null when the description has no tree, which is why the methods below test it.
    m_tree = qobject_cast<CTreeCtrl*>(GetDlgItem(IDC_FAV_TREE));
    const QImage icon = LoadIconResource(IDI_MAINFRAME);
    if (!icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));

    // The page's Compose URL button has New Folder's id, and a page offers
    // its commands to its host first; New Folder is therefore tied to its
    // own button rather than to the id.
    if (auto* newFolder = qobject_cast<QPushButton*>(GetDlgItem(IDC_FAV_NEW_FOLDER)))
        connect(newFolder, &QPushButton::clicked, this, [this] { OnNewFolder(); });
    // Each run command goes through OnRun with its own id, which becomes the code the dialog ends
    // with.
    OnCommand(IDC_FAV_NEW_TASK, [this] { OnNewTask(); });
    OnCommand(IDC_FAV_RENAME, [this] { OnRename(); });
    OnCommand(IDC_FAV_DELETE, [this] { OnDelete(); });
    OnCommand(IDC_FAV_PROPERTIES, [this] { OnProperties(); });
    OnCommand(IDC_FAV_HELP, [this] { OnHelp(); });
    OnCommand(IDC_FAV_CHECK, [this] { OnRun(IDC_FAV_CHECK, kActionCheck); });
    OnCommand(IDC_FAV_BROWSE, [this] { OnRun(IDC_FAV_BROWSE, kActionBrowse); });
    OnCommand(IDC_FAV_OFFLINE, [this] { OnRun(IDC_FAV_OFFLINE, kActionBrowseOffline); });
}

CFavoritesDlg::~CFavoritesDlg()
{
    // Close does nothing if done already ran it, because m_loaded is then false.
    Close();
}

bool CFavoritesDlg::OnInitDialog()
{
    // Without a tree nothing is loaded, m_loaded stays false and Close later does nothing.
    CDialog::OnInitDialog();
    setMinimumSize(sizeHint());
    // The page sits where its placeholder was.
    m_pageArea = PlacePageArea(*this, IDC_FAV_PAGE_AREA);
    if (!m_tree)
        return true;
    (void)m_images.AddStrip(LoadBitmapResource(IDB_FAVORITES));
    m_tree->SetImageList(&m_images);
    connect(m_tree, &CTreeCtrl::selectionChanged, this,
            [this](HTREEITEM oldItem, HTREEITEM newItem, int) { OnSelectionChanged(oldItem, newItem); });
    connect(m_tree, &CTreeCtrl::itemActivatedByUser, this, [this](HTREEITEM) { OnProperties(); });
    m_tree->installEventFilter(this);
    FillTree();
    m_tree->setFocus();
    // False because the focus has already been put on the tree.
    return false;
}

CXmlNode* CFavoritesDlg::NodeOf(HTREEITEM item) const
{
    // Null for a null item, for no tree, and for items without a node.
    return item && m_tree ? reinterpret_cast<CXmlNode*>(m_tree->GetItemData(item)) : nullptr;
}

bool CFavoritesDlg::IsFolder(HTREEITEM item) const
{
    return IsNamed(NodeOf(item), "Folder");
}

bool CFavoritesDlg::IsTask(HTREEITEM item) const
{
    return IsNamed(NodeOf(item), "Item");
}

void CFavoritesDlg::FillTree()
{
    // The load result is ignored; a damaged file shows up through GetDamagedFavoritesFile instead.
    static_cast<void>(LoadFavorites());
    // Set before filling so that Close frees the store even if nothing else happens.
    m_loaded = true;
    // The tree shown is empty; the user must know why before saving over it.
    if (const std::string& damaged = GetDamagedFavoritesFile(); !damaged.empty())
        AfxMessageBox(Format(LoadResourceString(IDS_FAVORITES_DAMAGED), damaged.c_str()), MB_OK | MB_ICONWARNING);
    CTreeAdapter adapter(*m_tree);
    {
        // The fill selects "All" and then the remembered favourite; only the
        // last selection gets a page.
        m_selecting = true;
        // While m_selecting is set, the selection changes caused by clearing, filling and sorting
        // show no page.
        m_tree->DeleteAllItems();
        FillFavoritesTree(adapter);
        SortTreeRecursive(adapter, CompareFavoriteNames);
        m_selecting = false;
    }
    m_allItem = adapter.GetAll();
    // The single page shown is for whatever the fill left selected.
    ShowPageFor(m_tree->GetSelectedItem());
    UpdateButtons();
}

void CFavoritesDlg::UpdateButtons()
{
    // New Folder works only under a folder or All, and never while a label is edited; Rename and
    // Delete need a favourite; the task commands need a task. For example, with All selected only
    // New Folder and New Task are enabled.
    const HTREEITEM selected = m_tree ? m_tree->GetSelectedItem() : nullptr;
    const bool editing = m_editItem != nullptr;
    const bool folder = IsFolder(selected);
    const bool task = IsTask(selected);
    const std::pair<int, bool> states[] = {
        {IDC_FAV_NEW_FOLDER, (folder || (selected && selected == m_allItem)) && !editing},
        {IDC_FAV_NEW_TASK, !editing},
        {IDC_FAV_RENAME, folder || task},
        {IDC_FAV_DELETE, folder || task},
        {IDC_FAV_PROPERTIES, task},
        {IDC_FAV_CHECK, task},
        {IDC_FAV_BROWSE, task},
        {IDC_FAV_OFFLINE, task},
    };
    for (const auto& [id, on] : states)
    {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(on);
    }
}

void CFavoritesDlg::OnSelectionChanged(HTREEITEM oldItem, HTREEITEM newItem)
{
    // Changes the dialog makes itself are neither checked nor shown.
    if (m_selecting)
        return;
    // Leaving a task whose address does not do: back to it.
    if (m_page && !ApplyTask(oldItem, true))
    {
        m_selecting = true;
        m_tree->SelectItem(oldItem);
        m_selecting = false;
        if (QWidget* url = m_page ? m_page->GetDlgItem(IDC_TASKGEN_URI) : nullptr)
            url->setFocus();
        UpdateButtons();
        return;
    }
    ShowPageFor(newItem);
    UpdateButtons();
}

void CFavoritesDlg::LoadTaskOf(HTREEITEM item)
{
    // Starts from a new task over the settings; with no node (the All item), m_task keeps only
    // those defaults.
    m_task = CTaskSettings({}, m_context.m_settings);
    if (const CXmlNode* node = NodeOf(item))
        m_task.ApplyStoredAttributes(node->GetAttributeText());
}

void CFavoritesDlg::ShowPageFor(HTREEITEM item)
{
    // The old page always goes first, so m_page is null whenever the selection is not a task.
    DiscardPage();
    if (!IsTask(item) || !m_pageArea)
        return;
    LoadTaskOf(item);
    ShowTaskPage();
}

void CFavoritesDlg::ShowTaskPage()
{
    // The page is built over m_task; ApplyTask later reads the edited task back from the page.
    m_page = std::make_unique<CTaskGeneralPage>(m_task);
    m_page->CreatePage(m_pageArea, this, 0);
    m_pageArea->layout()->addWidget(m_page.get());
    m_page->setEnabled(true);
    m_page->show();
}

void CFavoritesDlg::DiscardPage()
{
    m_page.reset();
}

bool CFavoritesDlg::ApplyTask(HTREEITEM item, bool discardPage)
{
    CXmlNode* node = NodeOf(item);
    // No page, or an item that is not a task, counts as success, so callers may pass any
    // selection.
    if (!m_page || !IsNamed(node, "Item"))
        return true;
    // A refused field leaves the page and the node as they were.
    if (!m_page->ApplyBindings())
        return false;
    m_task = m_page->GetTask();
    std::string url = m_task.GetUrl();
    if (url.empty())
    {
        AfxMessageBox(InvalidUrlMessage(url), MB_OK | MB_ICONERROR);
        return false;
    }
    // Local paths skip URL parsing and password handling.
    if (!IsLocalPath(url))
    {
        int scheme = 0;
        int port = -1;
        std::string host;
        std::string user;
        std::string password;
        std::string path;
        if (!ParseUrl(url.c_str(), scheme, host, port, &user, &password, &path, false))
        {
            AfxMessageBox(InvalidUrlMessage(url), MB_OK | MB_ICONERROR);
            return false;
        }
        // The favourites file is plain text; a password belongs in the
        // enciphered password store, where the transfer clients find it.
        if (!password.empty())
        {
            // The password is filed under the address rebuilt without a path and without a
            // password. m_passwordMoved records only a successful Set, and that flag makes
            // SaveEdits write the password store.
            if (m_passwords && m_passwords->Set(ComposeUrl(scheme, host, "", port, user, ""), password))
                m_passwordMoved = true;
            // Rebuilt with the path but no password. For user ann with password pw, the store gets
            // pw, while the task, the page's task and the field all hold the address naming ann
            // without pw.
            url = ComposeUrl(scheme, host, path, port, user, "");
            m_task.SetString(TASK_URI, url.c_str());
            m_page->GetTask().SetString(TASK_URI, url.c_str());
            if (auto* edit = qobject_cast<QLineEdit*>(m_page->GetDlgItem(IDC_TASKGEN_URI)))
                edit->setText(QString::fromStdString(url));
        }
    }
    std::string attributes;
    GetTaskKeyTable().FormatAttributes(m_task, attributes);
    // The whole markup of the node is replaced, so keys that match the key table's values drop out
    // of the file.
    node->SetMarkup(Format("<%s %s />", "Item", attributes.c_str()));
    if (discardPage)
        DiscardPage();
    return true;
}

void CFavoritesDlg::SortChildrenOf(HTREEITEM parent)
{
    if (!m_tree)
        return;
    CTreeAdapter adapter(*m_tree);
    m_selecting = true;
    SortTreeChildren(adapter, CompareFavoriteNames, HandleOf(parent));
    m_selecting = false;
}

void CFavoritesDlg::OnNewFolder()
{
    const HTREEITEM selected = m_tree ? m_tree->GetSelectedItem() : nullptr;
    // A folder goes only under All or another folder, and only one label is edited at a time.
    if (m_editItem || !selected || (selected != m_allItem && !IsFolder(selected)))
        return;
    // A nodeless item with the folder image; EndLabelEdit turns it into a Folder node once a label
    // is confirmed.
    HTREEITEM item = m_tree->InsertItem("", kImageFolder, kImageFolder, selected, TVI_LAST);
    m_tree->Expand(selected, TVE_EXPAND);
    m_tree->EnsureVisible(item);
    BeginLabelEdit(item);
}

void CFavoritesDlg::OnNewTask()
{
    if (m_editItem || !m_tree || !m_allItem)
        return;
    HTREEITEM parent = m_tree->GetSelectedItem();
    // Walks up to the nearest folder or All. For example, a task selected inside folder F puts the
    // new task in F, and no selection puts it under All.
    while (parent && parent != m_allItem && !IsFolder(parent))
        parent = m_tree->GetParentItem(parent);
    if (!parent)
        parent = m_allItem;
    HTREEITEM item = m_tree->InsertItem("", kImageTask, kImageTask, parent, TVI_LAST);
    m_tree->Expand(parent, TVE_EXPAND);
    m_tree->EnsureVisible(item);
    BeginLabelEdit(item);
}

void CFavoritesDlg::OnRename()
{
    const HTREEITEM selected = m_tree ? m_tree->GetSelectedItem() : nullptr;
    if (!m_editItem && (IsFolder(selected) || IsTask(selected)))
        BeginLabelEdit(selected);
}

void CFavoritesDlg::OnDelete()
{
    const HTREEITEM selected = m_tree ? m_tree->GetSelectedItem() : nullptr;
    CXmlNode* node = NodeOf(selected);
    CXmlNode* root = GetFavoritesRoot();
    // The All item has no node and cannot be deleted, nor can anything while a label is edited.
    if (m_editItem || !node || !root)
        return;
    if (IsFolder(selected) && !ConfirmFolderDelete(selected))
        return;
    // The page belongs to the task going away: it goes first, so that the
    // selection change the deletion causes finds no page of a freed task.
    DiscardPage();
    // The node leaves the store before its item leaves the tree; RemoveNode's result is ignored.
    static_cast<void>(root->RemoveNode(node));
    m_tree->DeleteItem(selected);
    // Deleting the item may already have shown a page through the selection change; if not, one is
    // shown for the new selection here.
    if (!m_page)
        ShowPageFor(m_tree->GetSelectedItem());
    UpdateButtons();
}

bool CFavoritesDlg::ConfirmFolderDelete(HTREEITEM folder)
{
    // Counts descendants at every depth. A folder holding one subfolder with two tasks gives tasks
    // 2 and folders 1, so the question names "the 2 tasks in it".
    int tasks = 0;
    int folders = 0;
    std::vector<HTREEITEM> pending{folder};
    while (!pending.empty())
    {
        const HTREEITEM item = pending.back();
        pending.pop_back();
        for (HTREEITEM child = m_tree->GetChildItem(item); child; child = m_tree->GetNextSiblingItem(child))
        {
            tasks += IsTask(child) ? 1 : 0;
            folders += IsFolder(child) ? 1 : 0;
            pending.push_back(child);
        }
    }
    // An empty folder loses nobody's work.
    if (tasks == 0 && folders == 0)
        return true;
    const std::string name = m_tree->GetItemText(folder);
    const std::string what = tasks == 0   ? std::string("the folders in it")
                             : tasks == 1 ? std::string("the task in it")
                                          : Format("the %d tasks in it", tasks);
    // A dismissed question without an answer counts as No.
    return AskYesNo(Format("Delete the folder \"%s\" and %s?", name.c_str(), what.c_str())).value_or(false);
}

void CFavoritesDlg::OnProperties()
{
    const HTREEITEM selected = m_tree ? m_tree->GetSelectedItem() : nullptr;
    // The page's fields are first applied into its task, so Properties edits what the user typed.
    if (!m_page || !IsTask(selected) || !m_page->ApplyBindings())
        return;
    CTaskSettings task = m_page->GetTask();
    // A copy is edited; on cancel the page and m_task stay untouched.
    if (!EditLinkProperties(task, m_context, this))
        return;
    // A new page over the edited task shows what the dialog changed.
    DiscardPage();
    m_task = task;
    ShowTaskPage();
    m_page->SetModified(true);
}

void CFavoritesDlg::OnRun(int command, int action)
{
    const HTREEITEM selected = m_tree ? m_tree->GetSelectedItem() : nullptr;
    // ApplyTask writes the page into the node and drops the page; for a non-task it returns true,
    // and IsTask then stops the run.
    if (m_editItem || !ApplyTask(selected, true) || !IsTask(selected))
        return;
    // Re-reading the node makes m_task the stored form, with any password already taken out of the
    // address.
    LoadTaskOf(selected);
    m_task.SetInt(TASK_ACTION, action);
    // A failed save keeps the dialog open; SaveEdits brings the page back.
    if (!SaveEdits())
        return;
    EndDialog(command);
}

void CFavoritesDlg::OnOK()
{
    if (m_editItem)
    {
        // While a label is edited, OK confirms the label as Return would, and the dialog stays
        // open.
        m_editEndKey = Qt::Key_Return;
        EndLabelEdit();
        return;
    }
    if (!ApplyTask(m_tree ? m_tree->GetSelectedItem() : nullptr, true) || !SaveEdits())
        return;
    EndDialog(IDOK);
}

bool CFavoritesDlg::SaveEdits()
{
    // The passwords go first: a favourite written without its password
    // while the store that should keep it could not be written would leave
    // the password only in this run's memory.
    UINT failure = 0;
    // A password store that fails keeps m_passwordMoved set, so the next attempt writes it again
    // before the favourites.
    if (m_passwordMoved && m_savePasswords && !m_savePasswords())
        failure = IDS_CANNOT_SAVE_PASSWORDS;
    else
    {
        m_passwordMoved = false;
        if (!SaveFavorites())
            failure = IDS_CANNOT_SAVE_FAVORITES;
    }
    if (failure == 0)
    {
        // Tells Close that the favourites need no second save.
        m_favoritesSaved = true;
        return true;
    }
    AfxMessageBox(LoadResourceString(failure), MB_OK | MB_ICONERROR);
    // The page was let go for the end that did not come; the task it showed
    // is in the tree, so it comes back as it was.
    if (!m_page && m_tree)
        ShowPageFor(m_tree->GetSelectedItem());
    return false;
}

void CFavoritesDlg::OnCancel()
{
    // With this flag cleared, Close frees the store without saving it.
    m_saveOnClose = false;
    EndDialog(IDCANCEL);
}

void CFavoritesDlg::BeginLabelEdit(HTREEITEM item)
{
    if (!item || m_editItem)
        return;
    m_editItem = item;
    // Cleared so that a focus loss ends the edit as a confirmation, not a cancel.
    m_editEndKey = 0;
    // The editor sits over the item's rectangle in the viewport; eventFilter ends it on Return,
    // Enter, Escape or focus loss.
    m_labelEdit = new QLineEdit(m_tree->viewport());
    m_labelEdit->setText(QString::fromStdString(m_tree->GetItemText(item)));
    m_labelEdit->selectAll();
    QRect rect;
    if (m_tree->GetItemRect(item, rect))
        m_labelEdit->setGeometry(rect);
    m_labelEdit->installEventFilter(this);
    m_labelEdit->show();
    m_labelEdit->setFocus();
    UpdateButtons();
}

void CFavoritesDlg::EndLabelEdit()
{
    if (!m_editItem || !m_labelEdit)
        return;
    HTREEITEM item = m_editItem;
    const std::string label = m_labelEdit->text().toStdString();
    const bool cancelled = m_editEndKey == Qt::Key_Escape;
    // All edit state is cleared before the editor is hidden, since hiding may send a FocusOut that
    // calls back here; with m_editItem null, that call returns at once.
    m_editItem = nullptr;
    m_labelEdit->removeEventFilter(this);
    m_labelEdit->hide();
    // deleteLater, because this may run inside the editor's own event filter.
    m_labelEdit->deleteLater();
    m_labelEdit = nullptr;

    HTREEITEM parent = m_tree->GetParentItem(item);
    if (CXmlNode* node = NodeOf(item))
    {
        // An empty or cancelled label leaves an existing favourite's name unchanged.
        if (!label.empty() && !cancelled)
        {
            m_tree->SetItemText(item, label);
            static_cast<void>(node->SetAttribute("Name", label, true));
            // The task shown on the page keeps the new name, so a later ApplyTask does not write
            // the old one back.
            if (m_page && item == m_tree->GetSelectedItem())
            {
                m_page->GetTask().SetString(TASK_NAME, label.c_str());
                m_task.SetString(TASK_NAME, label.c_str());
            }
            SortChildrenOf(parent);
        }
        m_tree->setFocus();
    }
    else
    {
        // A new item under All goes into the store's root, otherwise into its folder's node;
        // without such a node the item is dropped.
        CXmlNode* parentNode = parent == m_allItem ? GetFavoritesRoot() : NodeOf(parent);
        int image = kImageFolder;
        int selectedImage = kImageFolder;
        m_tree->GetItemImage(item, image, selectedImage);
        if (label.empty() || cancelled || !parentNode)
        {
            // The removal changes the selection; m_selecting keeps that from showing a page.
            m_selecting = true;
            m_tree->DeleteItem(item);
            m_selecting = false;
            m_tree->setFocus();
        }
        else
        {
            const bool task = image == kImageTask;
            // Tasks are empty elements whose markup is then replaced with a new task's attributes;
            // folders are elements that can hold children and carry an ID attribute.
            CXmlNode* added = task ? parentNode->AddChild("Item", "Name", label, CXmlNode::kEmptyElement)
                                   : parentNode->AddChild("Folder", "Name", label, CXmlNode::kElement);
            const std::string id = NewFavoriteId();
            if (task)
                added->SetMarkup(NewFavoriteMarkup(label, id, m_context.m_settings));
            else
                static_cast<void>(added->SetAttribute("ID", id, true));
            m_tree->SetItemText(item, label);
            // The node is attached before the item is selected, so the selection change finds a
            // task and shows its page; focus can then go to the page's URL field.
            m_tree->SetItemData(item, reinterpret_cast<DWORD_PTR>(added));
            m_tree->SelectItem(item);
            SortChildrenOf(parent);
            QWidget* url = task && m_page ? m_page->GetDlgItem(IDC_TASKGEN_URI) : nullptr;
            if (url)
                url->setFocus();
            else
                m_tree->setFocus();
        }
    }
    m_editEndKey = 0;
    UpdateButtons();
}

bool CFavoritesDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (m_labelEdit && watched == m_labelEdit)
    {
        if (event->type() == QEvent::KeyPress)
        {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
            {
                // Enter counts as Return; Escape alone marks a cancel.
                m_editEndKey = key == Qt::Key_Escape ? Qt::Key_Escape : Qt::Key_Return;
                EndLabelEdit();
                return true;
            }
        }
        else if (event->type() == QEvent::FocusOut)
        {
            // Losing focus confirms the label, as m_editEndKey is still 0.
            EndLabelEdit();
        }
        return CDialog::eventFilter(watched, event);
    }
    if (watched == m_tree && event->type() == QEvent::KeyPress)
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Delete and F2 with no modifiers act on the tree's selection and are consumed.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier)
        {
            OnDelete();
            return true;
        }
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier)
        {
            OnRename();
            return true;
        }
    }
    return CDialog::eventFilter(watched, event);
}

void CFavoritesDlg::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Alt+Enter, without Ctrl or Shift, opens Properties unless a label is being edited.
    if (enter && (event->modifiers() & Qt::AltModifier) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) && !m_editItem)
    {
        OnProperties();
        return;
    }
    CDialog::keyPressEvent(event);
}

void CFavoritesDlg::done(int code)
{
    // Close runs before the dialog ends, so saving and freeing happen here, and the destructor's
    // Close then returns at once.
    Close();
    CDialog::done(code);
}

void CFavoritesDlg::Close()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    const HTREEITEM selected = m_tree ? m_tree->GetSelectedItem() : nullptr;
    if (m_context.m_settings)
    {
        // The selected favourite's id is kept so that the next fill can select it again.
        m_context.m_settings->SetString(SETTING_LAYOUT_LAST_FAVORITE_SITE, GetFavoriteId(NodeOf(selected)).c_str());
        if (m_context.m_saveSettings)
            static_cast<void>(m_context.m_saveSettings());
    }
    // OK and the run commands have saved already; any other end that keeps
    // the edits still reports a failure.
    if (m_saveOnClose && !m_favoritesSaved)
        static_cast<void>(SaveEdits());
    DiscardPage();
    // The items point into the store, which goes now.
    m_selecting = true;
    if (m_tree)
        m_tree->DeleteAllItems();
    m_allItem = nullptr;
    // The tree is emptied first, since its items point into the store being freed.
    FreeFavorites();
}

int RunFavoritesDlg(CPropertySet& task, const CTaskDialogContext& context, CPasswordStore* passwords,
                    std::function<bool()> savePasswords, QWidget* parent)
{
    CFavoritesDlg dialog(context, passwords, std::move(savePasswords), parent);
    const int code = dialog.DoModal();
    // Copied whatever the end code, so after a plain OK or Cancel the caller gets the task that
    // was last selected.
    task.CopyFrom(dialog.m_task);
    // The filter's keys live in the task's filter, not in its bag.
    for (int id = 0; id < kTaskFilterIdCount; ++id)
    {
        std::string text;
        if (dialog.m_task.GetString(id, text))
            task.SetString(id, text.c_str());
    }
    return code;
}
