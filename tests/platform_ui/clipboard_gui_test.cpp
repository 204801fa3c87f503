// The Qt desktop services on the offscreen platform: the clipboard, posting
// to widgets, the widget tree, and opening documents that are missing.

#include "platform/ui/QtDesktopServices.h"
#include "platform/ui/WidgetWindow.h"

#include "foundation/desktop/ShellHelpers.h"

#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCompleter>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QWidget>

#include <memory>
#include <thread>
#include <vector>

namespace
{
// SetUp makes sure a Qt application exists before it installs the Qt-backed services. TearDown
// puts null in each service slot, so no later test reaches a service bound to this fixture.
class QtDesktopServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        InstallQtDesktopServices();
    }
    void TearDown() override
    {
        InstallClipboard(nullptr);
        InstallDocumentLauncher(nullptr);
        InstallFilePicker(nullptr);
        InstallWindowTree(nullptr);
        InstallAutoComplete(nullptr);
    }
};

TEST_F(QtDesktopServicesTest, ClipboardTextRoundTrip)
{
    const std::string text = "Link 1: http://example.com/caf\xC3\xA9 (OK)\r\nsecond line";
    // The second argument is a byte count. Here it covers the whole string, and the UTF-8 é and
    // the CRLF must both survive the round trip.
    ASSERT_TRUE(SetClipboardText(text, text.size()));
    EXPECT_TRUE(ClipboardHasText());
    std::string read;
    ASSERT_TRUE(GetClipboardText(read));
    EXPECT_EQ(read, text);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text) << "what other programs see";

    // A count shorter than the string copies only that many bytes: 3 of "abcdef" reads back as
    // "abc".
    ASSERT_TRUE(SetClipboardText("abcdef", 3));
    ASSERT_TRUE(GetClipboardText(read));
    EXPECT_EQ(read, "abc");
}

// A Latin-1 page copied and pasted inside the program keeps its bytes;
// other programs see UTF-8 text, and what they copy is read as UTF-8.
TEST_F(QtDesktopServicesTest, TextThatIsNotUtf8ComesBackByteForByte)
{
    IClipboard* clipboard = GetClipboard();
    ASSERT_NE(clipboard, nullptr);
    const std::string latin1 = "caf\xE9 \xFC\xFF\r\nna\xEFve";
    ASSERT_TRUE(clipboard->SetText(latin1));
    std::string read;
    ASSERT_TRUE(clipboard->GetText(read));
    EXPECT_EQ(read, latin1);
    // Other programs get QString::fromUtf8 of the raw bytes, where each invalid sequence becomes a
    // replacement character. GetText still returns the original bytes.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(latin1.data(), latin1.size()));

    // QClipboard::setMimeData takes ownership of the object, so it is not deleted here.
    auto* other = new QMimeData;
    other->setText(QStringLiteral("gr\u00FC\u00DFe"));
    QGuiApplication::clipboard()->setMimeData(other);
    ASSERT_TRUE(clipboard->HasText());
    ASSERT_TRUE(clipboard->GetText(read));
    // The literal is split because a hex escape keeps consuming hex digits, and e would otherwise
    // join the \x9F escape.
    EXPECT_EQ(read, "gr\xC3\xBC\xC3\x9F" "e");
}

TEST_F(QtDesktopServicesTest, AClipboardHoldingOnlyAPictureHasNoText)
{
    auto* data = new QMimeData;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    data->setImageData(picture);
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_FALSE(ClipboardHasText());
    // Starting from "old" shows that a failed read also empties the output.
    std::string read = "old";
    EXPECT_FALSE(GetClipboardText(read));
    EXPECT_TRUE(read.empty());
}

// A widget that keeps the posted messages it receives.
class CMessageWidget : public QWidget
{
public:
    using QWidget::QWidget;
    std::vector<WindowMessage> m_received;

protected:
    // Only events of the posted-message type are consumed and recorded. Returning true marks them
    // as handled, and every other event goes on to QWidget.
    bool event(QEvent* event) override
    {
        if (event->type() == CPostedMessageEvent::EventType())
        {
            m_received.push_back(static_cast<CPostedMessageEvent*>(event)->Message());
            return true;
        }
        return QWidget::event(event);
    }
};

// Processes events until the condition holds or the bound passes.
template <typename Condition> bool ProcessEventsUntil(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    // The loop gives up after 10000 ms, and each processEvents call runs for at most 50 ms, so the
    // bound is checked often. The final call reports the state after the loop, whichever way it
    // ended.
    while (!condition() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

TEST_F(QtDesktopServicesTest, PostsFromAnyThreadArriveOnTheUiThread)
{
    CMessageWidget widget;
    const WindowHandle handle = CWidgetWindow::Attach(&widget);
    ASSERT_NE(handle, nullptr);
    // Attaching a widget a second time returns the handle it already has.
    EXPECT_EQ(CWidgetWindow::Attach(&widget), handle);
    EXPECT_EQ(CWidgetWindow::FindWidget(handle), &widget);

    std::thread worker([handle] { EXPECT_TRUE(PostMessage(handle, 0x0AB1, 2, -7)); });
    worker.join();
    // The worker is joined before any event is processed. An empty list therefore proves the post
    // was queued for the UI thread rather than delivered on the worker.
    EXPECT_TRUE(widget.m_received.empty()) << "delivered before the UI thread ran";
    ASSERT_TRUE(ProcessEventsUntil([&] { return !widget.m_received.empty(); }));
    EXPECT_EQ(widget.m_received[0].m_window, handle);
    EXPECT_EQ(widget.m_received[0].m_message, 0x0AB1u);
    EXPECT_EQ(widget.m_received[0].m_wParam, 2u);
    // wParam and lParam pass through unchanged, the negative lParam included.
    EXPECT_EQ(widget.m_received[0].m_lParam, -7);
}

TEST_F(QtDesktopServicesTest, AGoneWidgetsHandleIsClosed)
{
    WindowHandle handle = nullptr;
    {
        CMessageWidget widget;
        handle = CWidgetWindow::Attach(&widget);
        EXPECT_TRUE(PostMessage(handle, 1, 0, 0)); // still queued when it goes
    }
    // The widget was destroyed with a post still queued. Its handle is then no window, new posts
    // fail, and the handle maps to no widget.
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(PostMessage(handle, 1, 0, 0));
    EXPECT_EQ(CWidgetWindow::FindWidget(handle), nullptr);
    // Drains the message that was still queued for the destroyed widget.
    QCoreApplication::processEvents();
}

TEST_F(QtDesktopServicesTest, SettingsChangesReachEveryWindowBelowTheMainOne)
{
    CMessageWidget main;
    auto* view = new CMessageWidget(&main);
    auto* pane = new CMessageWidget(view);
    new QWidget(view); // a widget without a handle is not a window of ours
    auto* dialog = new CMessageWidget(&main);
    dialog->setWindowFlags(Qt::Dialog);
    const WindowHandle mainHandle = CWidgetWindow::Attach(&main);
    CWidgetWindow::Attach(view);
    CWidgetWindow::Attach(pane);
    CWidgetWindow::Attach(dialog);

    // 3 counts the view, the pane and the dialog. The main window itself receives nothing, the
    // plain QWidget has no handle, and the dialog counts even though it is a top-level window of
    // its own.
    EXPECT_EQ(PostMessageToAllWindows(mainHandle, 0x0AA4, 0, 0), 3);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return pane->m_received.size() == 1 && dialog->m_received.size() == 1; }));
    EXPECT_EQ(view->m_received.size(), 1u);
    EXPECT_TRUE(main.m_received.empty());

    // Top-level windows of the UI thread: the main window and the dialog.
    const std::vector<WindowHandle> top = GetWindowTree()->GetThreadTopLevelWindows();
    EXPECT_NE(std::find(top.begin(), top.end(), mainHandle), top.end());
    EXPECT_NE(std::find(top.begin(), top.end(), CWidgetWindow::HandleOf(dialog)), top.end());
    EXPECT_EQ(std::find(top.begin(), top.end(), CWidgetWindow::HandleOf(pane)), top.end());
    // The vector starts with one null element, so an empty result shows that the worker's call
    // really replaced it.
    std::vector<WindowHandle> fromWorker{nullptr};
    std::thread worker([&] { fromWorker = GetWindowTree()->GetThreadTopLevelWindows(); });
    worker.join();
    EXPECT_TRUE(fromWorker.empty()) << "a worker thread owns no windows";
}

TEST_F(QtDesktopServicesTest, WindowTextsAndOwners)
{
    QWidget dialog;
    dialog.setWindowTitle("Settings");
    auto* edit = new QLineEdit("/srv/downloads", &dialog);
    const WindowHandle editHandle = CWidgetWindow::Attach(edit);
    IWindowTree* tree = GetWindowTree();
    std::string text;
    ASSERT_TRUE(tree->GetText(editHandle, text));
    EXPECT_EQ(text, "/srv/downloads");
    // SetText takes UTF-8 bytes, and the edit shows the decoded text.
    ASSERT_TRUE(tree->SetText(editHandle, "/srv/caf\xC3\xA9"));
    EXPECT_EQ(edit->text(), QString::fromUtf8("/srv/caf\xC3\xA9"));
    // The edit's owner is the dialog. The dialog was never attached, yet it gets a handle whose
    // text is its window title.
    const WindowHandle owner = tree->GetOwnerOrParent(editHandle);
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(tree->GetText(owner, text));
    EXPECT_EQ(text, "Settings");
    EXPECT_FALSE(tree->GetText(nullptr, text));
}

TEST_F(QtDesktopServicesTest, AutoCompletionNeedsAnEditBox)
{
    QWidget dialog;
    auto* edit = new QLineEdit(&dialog);
    // Enable on a line edit installs a completer with one row per given entry. On a widget that is
    // not an edit box it returns false.
    EXPECT_TRUE(GetAutoComplete()->Enable(CWidgetWindow::Attach(edit), 14, {"http://a.example/"}));
    ASSERT_NE(edit->completer(), nullptr);
    EXPECT_EQ(edit->completer()->model()->rowCount(), 1);
    EXPECT_FALSE(GetAutoComplete()->Enable(CWidgetWindow::Attach(&dialog), 14, {}));
}

TEST_F(QtDesktopServicesTest, AMissingDocumentIsReportedWithoutStartingAnything)
{
    // A missing folder and a file missing from /tmp give different messages. In each case
    // ShellOpen must return false and leave its message, CRLF included, as the last log line.
    const struct
    {
        std::string m_target;
        const char* m_text;
    } cases[] = {
        {"/tw-no-such-folder/report.html", "The specified path was not found.\r\n"},
        {"/tmp/tw-no-such-report-9d1c.html", "The specified file was not found.\r\n"},
    };
    struct CLog : IShellLog
    {
        // Keeps only the last line written, which is the one each case compares.
        void WriteLine(int, const std::string& text) override { m_last = text; }
        std::string m_last;
    };
    for (const auto& test : cases)
    {
        CLog log;
        EXPECT_FALSE(ShellOpen(test.m_target, &log));
        EXPECT_EQ(log.m_last, test.m_text);
    }
}
} // namespace
