/*
 * Builds the lower pane that shows details of the link selected in the link list: an address bar
 * with a lock button, an editor view, and a strip of information tabs below it. The tabs come from
 * a fixed page table in tab order. A tab click or Ctrl+Page Down/Up, caught in the event filter,
 * sets the list's info mode, and ShowPageForKind moves the tab to match the mode. Lock clicks go
 * through the ID_LOCK_BUTTON command, which flips the list's lock. Until a list pane is set,
 * choosing a page, locking and ShowPageForKind do nothing.
 */
#include "shell/LinkViewFrame.h"

#include "checker/ui/FormWnd.h"
#include "editor/ui/HTMLEditView.h"
#include "res/Resources.h"
#include "shell/LinkListPane.h"
#include "widgets/TabbedBar.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Entry order is the tab order, and m_page is the info mode, so tab index and page differ: page 3
// is tab 1, page 2 is tab 2.
constexpr CLinkViewPage kPages[] = {
    {1, IDS_PAGE_CONTENT},       {3, IDS_PAGE_INFORMATION}, {2, IDS_PAGE_LOG},       {4, IDS_PAGE_FORM},
    {5, IDS_PAGE_HTML_ELEMENTS}, {6, IDS_PAGE_HTML_TAGS},   {7, IDS_PAGE_HTML_TEXT},
};
constexpr int kPageCount = int(std::size(kPages));

// Ctrl+Page Down / Up: the frame's own keys while the focus is in it.
int TabStepOfKey(const QKeyEvent& key)
{
    // The keypad bit is masked out so keypad Page keys count too; Ctrl together with any other
    // modifier, such as Shift, gives no step.
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return 0;
    if (key.key() == Qt::Key_PageDown)
        return 1;
    if (key.key() == Qt::Key_PageUp)
        return -1;
    return 0;
}
} // namespace

std::span<const CLinkViewPage> GetLinkViewPages()
{
    return kPages;
}

int LinkViewTabOfPage(int page)
{
    for (int i = 0; i < kPageCount; ++i)
    {
        if (kPages[i].m_page == page)
            return i;
    }
    return -1;
}

int LinkViewStepTab(int index, bool forward)
{
    // With seven pages, forward from 6 gives 0 and backward from 0 gives 6; an index of -1 (no
    // active tab) steps forward to 0 and backward to 6.
    if (forward)
        return index + 1 >= kPageCount ? 0 : index + 1;
    return index - 1 < 0 ? kPageCount - 1 : index - 1;
}

CLinkViewFrame::CLinkViewFrame(QWidget* parent) : CFrameWnd(parent)
{
    setWindowFlags(Qt::Widget);
    // Stepping goes through commands so the key path in eventFilter and any other trigger of these
    // ids end in the same StepTab.
    OnCommand(ID_TAB_NEXT, [this] { StepTab(true); });
    OnCommand(ID_TAB_PREVIOUS, [this] { StepTab(false); });
    OnCommand(ID_LOCK_BUTTON, [this] {
        if (m_list)
            m_list->SetLocked(!m_list->IsLocked());
    });
}

CLinkViewFrame::~CLinkViewFrame() = default;

void CLinkViewFrame::Create(IPropertySet* settings)
{
    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The Link View bar: the address line stretches with the bar.
    auto* bar = new QWidget(client);
    bar->setObjectName("linkViewBar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    m_barText = new QLineEdit(bar);
    m_barText->setObjectName("linkViewText");
    m_barText->setReadOnly(true);
    m_lockButton = new QToolButton(bar);
    m_lockButton->setObjectName("linkViewLock");
    m_lockButton->setCheckable(true);
    m_lockButton->setEnabled(false);
    if (const QImage icon = LoadIconResource(IDI_LOCK); !icon.isNull())
        m_lockButton->setIcon(QIcon(QPixmap::fromImage(icon)));
    connect(m_lockButton, &QToolButton::clicked, this, [this] {
        // The button shows the list's state, which the command changes.
        m_lockButton->setChecked(m_list && m_list->IsLocked());
        ExecuteCommand(ID_LOCK_BUTTON);
    });
    row->addWidget(m_barText, 1);
    row->addWidget(m_lockButton);
    column->addWidget(bar);

    // The editor view stands on its own: the task's document holds no text,
    // and the view's edits must never mark the task as changed.
    m_editView = new CHTMLEditView(client);
    m_editView->SetSettings(settings);
    m_editView->setObjectName("linkViewEditor");
    column->addWidget(m_editView, 1);

    m_tabs = new CTabbedBar(client);
    m_tabs->Create(client, 0, false);
    m_tabs->setObjectName("linkViewTabs");
    for (const CLinkViewPage& page : kPages)
    {
        auto* key = new QWidget(this);
        key->hide();
        m_tabKeys.push_back(key);
        // OnTab is static: the frame travels as the tab's user data and the page number as its
        // value, which OnTab hands to OnPageChosen.
        m_tabs->AddTab(LoadResourceString(page.m_caption), &CLinkViewFrame::OnTab, key, this, page.m_page, false);
    }
    column->addWidget(m_tabs);
    setCentralWidget(client);

    // Both the editor view and the client are watched so the tab keys are caught wherever the
    // focus is inside the frame.
    m_editView->installEventFilter(this);
    client->installEventFilter(this);
}

void CLinkViewFrame::OnTab(const CTabInfo& tab, int flag, const std::string&)
{
    // Only flag 1 changes the page; any other flag, or a tab without user data, is ignored.
    if (flag == 1 && tab.m_userData)
        static_cast<CLinkViewFrame*>(tab.m_userData)->OnPageChosen(int(tab.m_value));
}

void CLinkViewFrame::OnPageChosen(int page)
{
    if (m_list)
        m_list->SetInfoMode(page);
}

void CLinkViewFrame::StepTab(bool forward)
{
    CTabStripWnd& strip = m_tabs->Strip();
    const int next = LinkViewStepTab(strip.GetActiveIndex(), forward);
    strip.SelectTab(next, true, true);
}

void CLinkViewFrame::ShowPageForKind()
{
    if (!m_list)
        return;
    const int tab = LinkViewTabOfPage(m_list->GetInfoMode());
    if (tab >= 0)
        m_tabs->Strip().SelectTab(tab, false, true);
}

int CLinkViewFrame::GetCurrentPage() const
{
    const int index = m_tabs->Strip().GetActiveIndex();
    // An index outside the table, such as -1 when no tab is active, gives 0, which is no page.
    return index >= 0 && index < kPageCount ? kPages[index].m_page : 0;
}

void CLinkViewFrame::SetBarText(const std::string& text)
{
    m_barText->setText(QString::fromStdString(text));
}

std::string CLinkViewFrame::GetBarText() const
{
    return m_barText->text().toStdString();
}

void CLinkViewFrame::SetLockCheck(bool checked)
{
    m_lockButton->setChecked(checked);
}

void CLinkViewFrame::EnableLockButton(bool enable)
{
    m_lockButton->setEnabled(enable);
}

void CLinkViewFrame::ShowingPage()
{
    if (!m_formRoomRequest || !m_editView)
        return;
    const CFormWnd* form = m_editView->GetFormChild();
    // A height is asked for only in form mode with a form child; otherwise the request is 0.
    const int wanted = m_editView->GetMode() == CHTMLEditView::kModeForm && form ? form->WantedHeight() : 0;
    // The bar and the tabs above the form stay as they are.
    m_formRoomRequest(wanted > 0 ? height() - form->height() + wanted : 0);
}

void CLinkViewFrame::SetActive(bool active)
{
    m_tabs->SetActiveLook(active);
}

bool CLinkViewFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Both event types are claimed, but only KeyPress runs the command, so one press steps one
    // tab.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
    {
        const int step = TabStepOfKey(*static_cast<QKeyEvent*>(event));
        if (step != 0)
        {
            // Claimed before the window's accelerators see the key.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                ExecuteCommand(step > 0 ? ID_TAB_NEXT : ID_TAB_PREVIOUS);
            return true;
        }
    }
    return CFrameWnd::eventFilter(watched, event);
}
