#include "tools/ProgramWindows.h"

#include "checker/LinkChecker.h"
#include "checker/LinkNames.h"
#include "checker/ReportWriter.h"
#include "checker/TaskSettings.h"
#include "checker/ui/FormWnd.h"
#include "checker/ui/LinkGroupTree.h"
#include "checker/ui/TanglewardenDoc.h"
#include "editor/ui/HTMLEditView.h"
#include "foundation/links/LinkItem.h"
#include "foundation/properties/PropertySet.h"
#include "platform/core/RefPtr.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/View.h"
#include "res/ResourceIds.h"
#include "shell/LinkGeneralView.h"
#include "shell/LinkListView.h"
#include "shell/LinkTreeFrame.h"
#include "shell/LinkTreeView.h"
#include "shell/LinkViewFrame.h"
#include "shell/MainFrame.h"
#include "shell/TanglewardenApp.h"
#include "shell/TanglewardenDocManager.h"
#include "shell/TransferQueueView.h"
#include "tools/LoopbackSite.h"
#include "transfer/base/LogRegistry.h"
#include "transfer/base/TransferLogInterface.h"
#include "transfer/jobs/TransferManager.h"
#include "widgets/OwnerDrawListCtrl.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
// How long a window may take to reach the state it is looked at in.
constexpr int kWaitMs = 30000;

void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

bool Missing(const char* what)
{
    std::fprintf(stderr, "%s could not be shown\n", what);
    return false;
}

// A child window as the user sees it: in its MDI window with the title bar,
// filling the main window's area.
QWidget* ChildWindowOf(QWidget* frame)
{
    if (!frame)
        return nullptr;
    auto* sub = qobject_cast<QMdiSubWindow*>(frame->parentWidget());
    if (!sub)
        return frame;
    if (QMdiArea* area = sub->mdiArea())
        sub->setGeometry(QRect(QPoint(0, 0), area->viewport()->size()));
    sub->raise();
    QApplication::processEvents();
    return sub;
}

QWidget* ChildWindowOf(CDocument* document)
{
    if (!document || document->GetViews().empty())
        return nullptr;
    return ChildWindowOf(document->GetViews().front()->GetParentFrame());
}

int AddJob(CTransferManager& manager, const std::string& url, const std::string& localFile, int operation)
{
    CLinkItem request;
    if (!request.SetUrl(url.c_str(), true))
        return 0;
    request.SetString(LI_LOCAL_FILE, localFile.c_str());
    request.SetOperationAndFlags(operation, 0);
    int id = 0;
    return manager.AddJob(request, &id, true) == 0 ? id : 0;
}

// Lets the window lay itself out: the layout and paint requests its showing
// posted are handled.
void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Whether the task's tab status begins with status and the link-group list
// shows counts, each as stats gives it when stats is given: the statistics
// reached the window.
bool CountsShown(CLinkTreeFrame& frame, const char* status, const CLinkStats* stats)
{
    const CLinkGroupTree* groups = frame.GetGeneralView() ? frame.GetGeneralView()->GetGroupTree() : nullptr;
    if (!groups || frame.GetFrameStatus().rfind(status, 0) != 0)
        return false;
    bool shown = false;
    for (int row = 0; row < groups->GetItemCount(); ++row)
    {
        for (int half = 0; half < 2; ++half)
        {
            const std::string text = groups->GetItemText(row, 1 + half);
            shown = shown || !text.empty();
            const int count = stats ? CLinkGroupTree::GetRowCount(groups->GetRowCode(row), *stats, half) : -1;
            if (count >= 0 && text != CLinkGroupTree::FormatRowCount(count))
                return false;
        }
    }
    return shown;
}

// Whether the queue's rows show every job of jobs, all but the held one
// (the last) done.
bool QueueSettled(const CTransferQueueView& view, const std::vector<int>& jobs)
{
    const COwnerDrawListCtrl* list = view.GetList();
    int busy = 0;
    for (int id : jobs)
    {
        const int row = view.FindRow(id);
        if (!list || row < 0)
            return false;
        const std::string state = list->GetItemText(row, kTransferQueueColumnCount - 1);
        busy += state == "new" || state == "waiting" || state == "working" || state.empty() ? 1 : 0;
    }
    return busy == 1;
}
} // namespace

namespace
{
const char kStartPage[] =
    "<html><head><title>Sample site</title></head><body>\n"
    "<h1>Sample site</h1>\n"
    "<a href=\"about.html\">About</a> <a href=\"news.html\">News</a>\n"
    "<a href=\"missing.html\">Missing page</a> <img src=\"logo.png\">\n"
    "<a href=\"slow/archive.html\">Archive</a> <a href=\"files/manual.pdf\">Manual</a>\n"
    "<form action=\"search.html\" method=\"get\">\n"
    "<input type=\"text\" name=\"q\" value=\"links\"> <input type=\"checkbox\" name=\"all\" checked>\n"
    "<select name=\"in\"><option>pages</option><option>files</option></select>\n"
    "<input type=\"submit\" value=\"Search\">\n</form>\n</body></html>\n";
} // namespace

std::map<std::string, std::string> SampleWebPages()
{
    return {
        {"/index.html", kStartPage},
        {"/about.html", "<html><body><a href=\"index.html\">Home</a></body></html>\n"},
        {"/news.html", "<html><body><a href=\"index.html\">Home</a> <a href=\"about.html\">About</a></body></html>\n"},
        {"/logo.png", "not really an image"},
        {"/files/manual.pdf", std::string(48000, 'm')},
    };
}

std::string MakeSampleProject(const std::string& home, const CLoopbackSite& site)
{
    // The start page also as a local file, for the editor.
    WriteFile(home + "/site/index.html", kStartPage);
    const std::string project = home + "/sample.vbb";
    CPropertySet settings;
    CTaskSettings task(site.Url("/index.html"));
    task.SetInt(TASK_RECURSION, 3);
    CTanglewardenDoc document(settings);
    document.SetTask(&task);
    return document.OnSaveDocument(project) ? project : std::string();
}

int LookAtProgramWindows(CTanglewardenApp& app, CLoopbackSite& site, const std::string& home,
                         const WindowLook& look)
{
    int missing = 0;
    CTanglewardenDocManager* documents = app.GetDocManager();
    CMainFrame* main = app.GetMainWindow();
    const std::vector<CTanglewardenDoc*> tasks =
        documents ? documents->GetDocumentsOfKind(kKindTask) : std::vector<CTanglewardenDoc*>();
    CLinkTreeView* tree = tasks.empty() ? nullptr : CLinkTreeFrame::FindTreeView(*tasks[0]);
    if (!main || !tree)
        return 7;
    auto* taskFrame = qobject_cast<CLinkTreeFrame*>(tree->GetParentFrame());
    CLinkChecker& engine = tree->GetEngine();

    // While it checks: the page that never answers keeps it going.
    if (QTest::qWaitFor([&] { return engine.IsRunning() && engine.GetLinkCount() > 6; }, kWaitMs))
    {
        // The window follows the check once a second: shown once its tree
        // holds the pages found so far.
        CTreeCtrl& items = tree->GetTreeCtrl();
        (void)QTest::qWaitFor([&] { return items.GetRootItem() && items.GetChildItem(items.GetRootItem()); },
                              kWaitMs);
        // The title and the link groups' counts follow at the next tick.
        (void)QTest::qWaitFor([&] { return CountsShown(*taskFrame, "[checking", nullptr); }, kWaitMs);
        look("task-window-checking", *ChildWindowOf(taskFrame));
    }
    else
        missing += !Missing("a task window during its check");

    site.ReleaseHeld();
    if (QTest::qWaitFor([&] { return !engine.IsRunning(); }, kWaitMs))
    {
        // The run's last counts reach the link groups and the tab with its
        // end.
        const CLinkStats last = engine.GetStats();
        (void)QTest::qWaitFor([&] { return CountsShown(*taskFrame, "[finished", &last); }, kWaitMs);
        look("task-window", *ChildWindowOf(taskFrame));
        look("main-window", *main);
    }
    else
        missing += !Missing("a task window after its check");

    // The start page's form, chosen in the link list as a user does.
    CLinkListView* list = taskFrame ? taskFrame->GetListView() : nullptr;
    CHTMLEditView* pane = taskFrame ? taskFrame->GetEditView() : nullptr;
    int formRow = -1;
    for (int row = 0; list && row < list->GetListCtrl().GetItemCount() && formRow < 0; ++row)
    {
        if (list->RowInfo(row) && list->RowInfo(row)->m_linkType == kTypeForm)
            formRow = row;
    }
    if (formRow >= 0 && pane)
    {
        COwnerDrawListCtrl& rows = list->GetListCtrl();
        for (int row = 0; row < rows.GetItemCount(); ++row)
            (void)rows.SetItemState(row, 0, LVIS_SELECTED);
        (void)rows.SetItemState(formRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list->FillList(0, false);
        // The link view reads the page and builds its form.
        (void)QTest::qWaitFor([&] { return pane->GetFormChild() != nullptr; }, kWaitMs);
    }
    if (pane && pane->GetFormChild())
        look("form", *pane->GetFormChild());
    else
        missing += !Missing("the start page's form");

    if (QWidget* editor = ChildWindowOf(documents->OpenEditDocument(home + "/site/index.html")))
    {
        Settle();
        look("editor", *editor);
    }
    else
        missing += !Missing("an editor with a page");

    // The queue: a download, a request for information, a missing file and
    // one that waits on a page held unanswered.
    site.Hold();
    CTransferManager* manager = GetTransferManager();
    const std::string downloads = home + "/downloads/";
    std::vector<int> jobs;
    if (manager)
    {
        jobs = {AddJob(*manager, site.Url("/files/manual.pdf"), downloads + "manual.pdf", LI_OP_DOWNLOAD),
                AddJob(*manager, site.Url("/index.html"), downloads + "index.html", LI_OP_FILE_INFO),
                AddJob(*manager, site.Url("/files/gone.zip"), downloads + "gone.zip", LI_OP_DOWNLOAD),
                AddJob(*manager, site.Url("/slow/disc.iso"), downloads + "disc.iso", LI_OP_DOWNLOAD)};
    }
    (void)main->ExecuteCommand(ID_VIEW_TRANSFER_QUEUE);
    CTransferQueueView* queue = GetTransferQueueWnd();
    if (queue && QTest::qWaitFor(
                     [&] {
                         queue->Refresh();
                         queue->ScheduleUpdate(0);
                         return QueueSettled(*queue, jobs);
                     },
                     kWaitMs))
    {
        Settle();
        look("transfers", *ChildWindowOf(queue->GetParentFrame()));
    }
    else
        missing += !Missing("the transfer queue with rows");

    int logId = 0;
    if (manager && !jobs.empty() && jobs[0] != 0)
        manager->GetJobAttribute(&jobs[0], 1, kJobAttributeLogId, &logId);
    // Named after its job's address, as Show Log names it.
    if (CRefPtr<ITransferLog> named = CRefPtr<ITransferLog>::Adopt(logId > 0 ? GetLogManager().GetLog(logId) : nullptr))
        named->SetName(site.Url("/files/manual.pdf"));
    if (QWidget* log = logId > 0 ? ChildWindowOf(documents->OpenLogDocument(logId, GetLogManager())) : nullptr)
    {
        Settle();
        look("log", *log);
    }
    else
        missing += !Missing("a log window");

    CLogRegistry& logs = GetLogManager();
    const int reportId = logs.CreateLog();
    CReportOptions options;
    options.m_format = 1; // HTML, the form most reports take
    // Grouped by state with the statistics, the states a reader looks for,
    // as the README shows a report.
    options.m_groupKind = 1;
    options.m_statistics = true;
    options.m_selection.m_stateMask = (1 << kStateDownloaded) | (1 << kStateInfoOnly) | (1 << kStateBroken);
    if (CRefPtr<ITransferLog> report = CRefPtr<ITransferLog>::Adopt(logs.GetLog(reportId)))
        engine.WriteReport(*report.Get(), options);
    CTanglewardenDoc* reportDocument = documents->OpenReportDocument(reportId, options.m_format);
    if (reportDocument)
        reportDocument->SetTitle(site.Url("/index.html"));
    if (QWidget* report = ChildWindowOf(reportDocument))
    {
        Settle();
        look("report-window", *report);
    }
    else
        missing += !Missing("a report in its window");
    site.ReleaseHeld();
    return missing;
}
