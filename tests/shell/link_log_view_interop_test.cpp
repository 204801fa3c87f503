// The Log page of a task window's link view shows the log a link's request
// wrote, read back from the log registry that keeps the ended requests' logs
// packed.

#include "../checker/RealCrawl.h"
#include "checker/TaskSettings.h"
#include "checker/ui/TanglewardenDoc.h"
#include "editor/EditTextBuffer.h"
#include "editor/ui/HTMLEditView.h"
#include "foundation/stores/PasswordStore.h"
#include "platform/core/RefPtr.h"
#include "platform/ui/FrameWnd.h"
#include "shell/LinkListView.h"
#include "shell/LinkTreeView.h"
#include "shell/LinkViewFrame.h"
#include "transfer/base/LogRegistry.h"
#include "transfer/base/TransferLog.h"
#include "widgets/OwnerDrawListCtrl.h"

#include "tests/servers/NginxServer.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TaskWindowServices.h"
#include "tests/support/TextCount.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

TEST(LinkLogView, ShowsTheLinesACrawledLinksRequestWrote)
{
    (void)TestApplication();
    CNginxServer web;
    ASSERT_TRUE(web.Start());
    ASSERT_TRUE(web.WriteDocument("index.html", "<html><a href=\"a.html\">a</a> <a href=\"gone.html\">g</a></html>"));
    ASSERT_TRUE(web.WriteDocument("a.html", "<html>a</html>"));
    const std::string site = "http://127.0.0.1:" + std::to_string(web.HttpPort()) + "/";

    CRealCrawl crawl;
    CPasswordStore passwords;
    CLogRegistry& logs = GetLogManager();
    CLinkTreeViewServices services = TaskWindowServices(crawl.Transport(), crawl.Settings(), &passwords, &logs);
    CTanglewardenDoc document(crawl.Settings());
    CTaskSettings task(site + "index.html");
    task.SetInt(TASK_RECURSION, 5);
    document.SetTask(&task);
    QPointer<CFrameWnd> frame = new CFrameWnd;
    auto* splitter = new QSplitter(frame);
    auto* tree = new CLinkTreeView(services, splitter);
    auto* list = new CLinkListView(*tree, crawl.Settings(), splitter);
    auto* linkView = new CLinkViewFrame(splitter);
    linkView->Create(&crawl.Settings());
    list->SetLinkViewFrame(linkView);
    frame->setCentralWidget(splitter);
    document.AddView(tree);
    document.AddView(list);
    frame->InitialUpdateFrame(true);
    ASSERT_TRUE(tree->StartTask(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree->GetEngine().IsRunning(); }, 60000));
    QCoreApplication::processEvents();
    tree->RefreshTree(true);
    list->FillList(0, true);

    for (const std::string name : {"a.html", "gone.html"})
    {
        SCOPED_TRACE(name);
        const CLinkChecker& engine = tree->GetEngine();
        int linkId = 0;
        for (int i = 0; i < engine.GetLinkCount(); ++i)
            if (engine.GetNodeAt(i)->m_url == site + name && engine.GetNodeAt(i)->IsFirstOccurrence())
                linkId = engine.GetNodeAt(i)->m_linkId;
        int logId = 0;
        ASSERT_TRUE(engine.GetLinkLogId(linkId, logId));
        // What the request wrote, as the registry gives it back.
        std::string written;
        CRefPtr<ITransferLog>::Adopt(logs.GetLog(logId))->GetText(written);
        EXPECT_EQ(CountOf(written, "GET /" + name + " HTTP/1."), 1u) << written;
        EXPECT_EQ(CountOf(written, name == "a.html" ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found"), 1u) << written;
        EXPECT_EQ(CountOf(written, "Total bytes received"), 1u) << written;

        COwnerDrawListCtrl& rows = list->GetListCtrl();
        int row = -1;
        for (int at = 0; at < rows.GetItemCount(); ++at)
        {
            (void)rows.SetItemState(at, 0, LVIS_SELECTED);
            if (list->RowInfo(at)->m_url == site + name)
                row = at;
        }
        ASSERT_GE(row, 0);
        ASSERT_TRUE(rows.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
        list->SetInfoMode(CLinkListView::kInfoLog);
        list->FillList(0, false);
        const CEditTextBuffer* buffer = linkView->GetEditView()->GetBuffer();
        ASSERT_NE(buffer, nullptr);
        // Each of the view's lines keeps its line end.
        std::string shown;
        for (int line = 0; line < buffer->GetLineCount(); ++line)
            shown += buffer->GetLine(line)->GetText();
        EXPECT_EQ(shown, written);
    }
    delete frame.data();
}

} // namespace
