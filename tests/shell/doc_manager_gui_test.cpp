// The document manager: which window a path opens in, exact path matches,
// the new-document kinds and what they hold, and the file types its prompts
// offer.

#include "../editor/BufferText.h"

#include "checker/TaskSettings.h"
#include "checker/ui/TanglewardenDoc.h"
#include "editor/EditLine.h"
#include "editor/EditTextBuffer.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "platform/core/PosixFile.h"
#include "platform/core/RecordingDesktop.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/RecordingModalDriver.h"
#include "platform/ui/View.h"
#include "shell/TanglewardenDocManager.h"
#include "shell/TanglewardenTemplate.h"
#include "transfer/base/LogRegistry.h"
#include "transfer/base/TransferLogInterface.h"

#include "tests/support/FileContents.h"
#include "tests/support/QtApplication.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace
{
// Fixture that gives each test a document manager built from its own settings. A recording driver
// answers and records message boxes, a scripted picker answers file prompts, and an MDI main frame
// holds every child window. Members are built in declaration order, so m_settings exists before
// m_manager, which is built from it.
class DocManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pointing HOME at the temporary folder makes "~" paths and the home-folder start of Save
        // As resolve inside the test's own folder.
        m_env.Set("HOME", m_folder.Path());
        // With this on, closing a modified document asks whether to save, as the Untitled close
        // below expects.
        m_settings.SetInt(SETTING_PROMPTS_SAVE, 1);
        // Each template calls this factory for a new document's window: an MDI child holding one
        // view, attached to the document and added to the test's main frame. The child returned is
        // what GetViews()[0]->GetParentFrame() reaches later.
        m_manager.CreateDocTemplates([this](CDocument& document) -> CFrameWnd* {
            auto* child = new CMDIChildWnd;
            auto* view = new CView(child);
            child->setCentralWidget(view);
            document.AddView(view);
            m_frame.AddChild(child);
            return child;
        });
        // Tasks are never run here; the starter only records each document it is handed, so tests
        // can check which were started and in what order.
        m_manager.SetTaskStarter([this](CTanglewardenDoc& document) { m_started.push_back(&document); });
    }
    void TearDown() override
    {
        // Clearing every modified flag first lets CloseAllDocuments close them without a save
        // question that has no queued answer.
        for (CDocTemplate* docTemplate : m_manager.GetTemplates())
        {
            for (CDocument* document : docTemplate->GetDocuments())
                document->SetModifiedFlag(false);
        }
        m_manager.CloseAllDocuments();
    }

    std::string File(const std::string& name, const std::string& content)
    {
        const std::string path = m_folder / name;
        WriteWhole(path, content);
        return path;
    }
    // Builds a real project file by saving a task document that holds a task for url. EXPECT_TRUE
    // is used because gtest's ASSERT macros only work in functions returning void. The document is
    // local, so only the file outlives the call.
    std::string ProjectFile(const std::string& name, const std::string& url)
    {
        CTaskSettings task(url);
        CTanglewardenDoc document(m_settings);
        document.SetTask(&task);
        const std::string path = m_folder / name;
        EXPECT_TRUE(document.OnSaveDocument(path));
        return path;
    }
    // Gives 0 when the document's template is not a CTanglewardenTemplate, because the
    // dynamic_cast then yields null.
    int KindOf(CDocument* document)
    {
        auto* docTemplate = dynamic_cast<CTanglewardenTemplate*>(document->GetDocTemplate());
        return docTemplate ? docTemplate->GetKind() : 0;
    }

    // The comma expression runs TestApplication() as the first member initializer, before the
    // frame and every other widget member; the bool itself is never read.
    bool m_application = (TestApplication(), true); // before any widget
    ScopedEnvironment m_env;
    CTempFolder m_folder;
    CRecordingModalDriver m_driver;
    CScriptedFilePicker m_picker;
    CPropertySet m_settings;
    CMDIFrameWnd m_frame;
    CTanglewardenDocManager m_manager{m_settings};
    std::vector<CTanglewardenDoc*> m_started;
};

TEST_F(DocManagerTest, FiveTemplatesInKindOrderWithTheirDocumentStrings)
{
    // Kinds are numbered 1 to 5, and the template of kind k must sit at index k - 1 of
    // GetTemplates. The resources array is indexed the same way.
    const std::vector<CDocTemplate*> templates = m_manager.GetTemplates();
    ASSERT_EQ(templates.size(), 5u);
    const UINT resources[] = {129, 133, 139, 140, 180};
    for (int kind = 1; kind <= 5; ++kind)
    {
        CTanglewardenTemplate* docTemplate = m_manager.FindTemplateOfKind(kind);
        ASSERT_EQ(docTemplate, templates[static_cast<size_t>(kind - 1)]);
        EXPECT_EQ(docTemplate->GetResourceId(), resources[kind - 1]);
        EXPECT_FALSE(docTemplate->HasWindow()) << "no kind has its own window registered yet";
    }
    EXPECT_EQ(m_manager.FindTemplateOfKind(1)->GetDocString(CDocTemplate::filterExt), ".vbb");
    // A kind past the last one finds no template and gives null rather than failing.
    EXPECT_EQ(m_manager.FindTemplateOfKind(6), nullptr);
}

TEST_F(DocManagerTest, NewDocumentsOfEachKindHoldWhatTheKindShowsUnderItsTitle)
{
    struct Case
    {
        int m_kind;
        const char* m_title;
        bool m_text;
    };
    // The transfer-queue kind holds no text buffer, while the log, report and edit kinds do. None
    // of these new documents holds a task.
    for (const Case& c : {Case{2, "Transfer Queue", false}, Case{3, "Log", true}, Case{4, "Report", true},
                          Case{5, "Edit", true}})
    {
        CTanglewardenDoc* document = m_manager.NewDocumentOfKind(c.m_kind);
        ASSERT_NE(document, nullptr) << c.m_kind;
        EXPECT_EQ(document->GetTitle(), c.m_title);
        EXPECT_EQ(document->GetText() != nullptr, c.m_text) << c.m_kind;
        EXPECT_EQ(document->GetTask(), nullptr);
    }
}

// A new text can be edited, saved and asked about before any view fills it.
TEST_F(DocManagerTest, ANewTextIsEditableAndClosingItAsks)
{
    CTanglewardenDoc* document = m_manager.NewDocumentOfKind(kKindTextEditor);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->GetText(), nullptr);
    EXPECT_FALSE(document->IsModified());
    int endLine = 0;
    int endIndex = 0;
    document->GetText()->Replace(0, 0, endLine, endIndex, "typed");

    const std::string path = m_folder / "typed.txt";
    // The two queues are used in turn: IDYES answers the save question, then the picker's path
    // answers the Save As prompt that an untitled document needs.
    m_picker.m_answers.push_back(path);
    m_driver.QueueAnswer(IDYES);
    // The fixture's factory put the document's single view in an MDI child, so closing that child
    // runs the document's save-on-close question.
    CFrameWnd* frame = document->GetViews()[0]->GetParentFrame();
    EXPECT_TRUE(frame->close());
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].m_text, "Save changes to Untitled?");
    EXPECT_EQ(ReadWhole(path), "typed");
}

TEST_F(DocManagerTest, AProjectFileOpensItsTaskAndStartsIt)
{
    // Opening by path picks the task kind from the saved file, loads its task and hands the
    // document to the starter exactly once.
    const std::string path = ProjectFile("site.vbb", "https://example.test/site/");
    CTanglewardenDoc* document = m_manager.OpenDocumentByPath(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(KindOf(document), kKindTask);
    ASSERT_NE(document->GetTask(), nullptr);
    EXPECT_EQ(document->GetTask()->GetUrl(), "https://example.test/site/");
    EXPECT_EQ(document->GetPathName(), path);
    EXPECT_EQ(document->GetTitle(), "https://example.test/site/") << "a task is named by its address, not its file";
    EXPECT_EQ(m_started, std::vector<CTanglewardenDoc*>{document});
    EXPECT_EQ(m_manager.GetRecentFiles(), std::vector<std::string>{}) << "no list loaded in this test";
}

// A file named as a project whose bytes hold none (another kind of file,
// or one cut before its task) opens nothing; the user is told why.
TEST_F(DocManagerTest, AProjectFileWithoutAProjectOpensNothing)
{
    // Each string is written in turn to the same .vbb name: binary bytes, plain text, and XML
    // whose root is not a project. None opens, no document stays open and nothing is started.
    for (const char* bytes : {"\x89PNG\r\n", "just some text", "<?xml version=\"1.0\"?>\n<other/>"})
    {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(m_manager.OpenDocumentByPath(File("garbled.vbb", bytes)), nullptr);
        EXPECT_EQ(m_manager.GetOpenDocumentCount(), 0u);
        EXPECT_TRUE(m_started.empty());
    }
}

TEST_F(DocManagerTest, HomeRelativeAndFileAddressesAreLocalPaths)
{
    const std::string path = ProjectFile("home.vbb", "https://example.test/home/");
    for (const std::string& text : {std::string("~/home.vbb"), "file://" + path})
    {
        CTanglewardenDoc* document = m_manager.OpenDocumentByPath(text);
        ASSERT_NE(document, nullptr) << text;
        EXPECT_EQ(document->GetPathName(), path) << text;
        EXPECT_EQ(document->GetTask()->GetUrl(), "https://example.test/home/") << text;
    }
}

TEST_F(DocManagerTest, MissingFilesAndUnknownKindsOpenNothingWithoutAMessage)
{
    // A missing file and an unknown extension both return null with no message box. Only the
    // manager without templates, further down, shows one.
    EXPECT_EQ(m_manager.OpenDocumentByPath(m_folder / "missing.vbb"), nullptr);
    EXPECT_EQ(m_manager.OpenDocumentByPath(File("picture.png", "\x89PNG")), nullptr);
    EXPECT_EQ(m_manager.GetOpenDocumentCount(), 0u);
    EXPECT_TRUE(m_driver.Boxes().empty());
}

// What the message about a file that would not open says of it: the
// system's reason when it cannot be read, else that it is of no kind the
// program shows.
TEST_F(DocManagerTest, TheMessageForAFileThatDoesNotOpenSaysWhy)
{
    // A folder given a project name, so reading it fails with EISDIR rather than ENOENT.
    const std::string folder = m_folder / "folder.vbb";
    std::filesystem::create_directories(folder);
    const struct
    {
        std::string m_path;
        std::string m_reason;
    } cases[] = {
        {m_folder / "missing.vbb", PosixErrorText(ENOENT)},
        {m_folder / "gone/missing.html", PosixErrorText(ENOENT)},
        {folder, PosixErrorText(EISDIR)},
        {File("picture.png", "\x89PNG"), "it is not a project, log, text or HTML file"},
        {File("broken.vbb", "\x89PNG"), "it is not a project file the program can read"},
        {"http://example.test/page.html", "it is not a local file"},
    };
    for (const auto& c : cases)
    {
        // CannotOpenMessage is static and wraps each reason the same way. For the missing project
        // the expected text is: Cannot open the document "<folder>/missing.vbb": no such file or
        // directory.
        EXPECT_EQ(CTanglewardenDocManager::CannotOpenMessage(c.m_path),
                  "Cannot open the document \"" + c.m_path + "\": " + c.m_reason + ".");
    }
    // Pins the system text for ENOENT so the expected messages above are concrete strings.
    EXPECT_EQ(PosixErrorText(ENOENT), "no such file or directory");
}

TEST_F(DocManagerTest, WithoutTemplatesTheUserIsToldNoDocumentCanBeMade)
{
    // CreateDocTemplates is never called on this manager, so it has no template. Opening even a
    // plain .txt then fails and shows one message box.
    CTanglewardenDocManager empty(m_settings);
    EXPECT_EQ(empty.OpenDocumentByPath(File("a.txt", "a")), nullptr);
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].m_text, "Failed to create empty document.");
}

// Linux file names are case-sensitive: "a.htm" and "A.htm" are two files.
TEST_F(DocManagerTest, AnOpenEditorIsReusedOnlyForExactlyTheSamePath)
{
    // Two files whose names differ only in case are separate files, and each gets its own editor
    // document.
    const std::string lower = File("page.htm", "<p>lower</p>");
    const std::string upper = File("PAGE.htm", "<p>upper</p>");
    CTanglewardenDoc* first = m_manager.OpenDocumentByPath(lower);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KindOf(first), kKindTextEditor);
    // Opening exactly the same path again returns the document already open rather than a second
    // one.
    EXPECT_EQ(m_manager.OpenDocumentByPath(lower), first);
    CTanglewardenDoc* other = m_manager.OpenDocumentByPath(upper);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(m_manager.FindEditDocument(upper, false), other);
    EXPECT_EQ(m_manager.GetDocumentsOfKind(kKindTextEditor).size(), 2u);
}

TEST_F(DocManagerTest, LongPathsAreKeptWhole)
{
    // Each level adds 61 characters ("/" plus 60), so six levels add 366. That pushes the path
    // past 260 characters whatever the temporary folder is.
    std::string folder = m_folder.Path();
    for (int i = 0; i < 6; ++i)
    {
        folder += "/" + std::string(60, static_cast<char>('a' + i));
        // mkdir does not create parents, so the levels are made one at a time, each inside the
        // last; 0 means success.
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    const std::string path = folder + "/long.txt";
    ASSERT_GT(path.size(), 260u);
    WriteWhole(path, "long");
    CTanglewardenDoc* document = m_manager.OpenDocumentByPath(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPathName(), path);
    EXPECT_EQ(m_manager.FindEditDocument(path, false), document);
}

TEST_F(DocManagerTest, CheckHtmlOnOpenMakesATaskOfDepthOne)
{
    // With the check-HTML-on-open setting on, an .html file opens as a task for that file's path.
    // The task has recursion 1 and is started.
    m_settings.SetInt(SETTING_MISC_CHECK_HTML_ON_OPEN, 1);
    const std::string path = File("index.html", "<a href='x.html'>x</a>");
    CTanglewardenDoc* document = m_manager.OpenDocumentByPath(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(KindOf(document), kKindTask);
    EXPECT_EQ(document->GetTask()->GetUrl(), path);
    EXPECT_EQ(GetIntOr(*document->GetTask(), TASK_RECURSION), 1);
    EXPECT_EQ(m_started.size(), 1u);
}

TEST_F(DocManagerTest, ASingleLogWindowTakesTheNextLog)
{
    const std::string first = File("first.log", "first\n");
    const std::string second = File("second.log", "second\n");
    CTanglewardenDoc* one = m_manager.OpenDocumentByPath(first);
    CTanglewardenDoc* two = m_manager.OpenDocumentByPath(second);
    ASSERT_TRUE(one && two);
    // By default every log file gets its own window, and a log already shown is found again by its
    // path.
    EXPECT_NE(one, two) << "one window per log by default";
    EXPECT_EQ(m_manager.OpenDocumentByPath(first), one) << "the window showing a log file is reused";

    // With the single-log-window setting on, the next log is loaded into an existing log window
    // (here the first one), which takes the new path. The count of log windows stays at 2.
    m_settings.SetInt(SETTING_MISC_SINGLE_LOG_WINDOW, 1);
    const std::string third = File("third.log", "third\n");
    CTanglewardenDoc* three = m_manager.OpenDocumentByPath(third);
    EXPECT_EQ(three, one);
    EXPECT_EQ(three->GetPathName(), third);
    EXPECT_EQ(m_manager.GetDocumentsOfKind(kKindTransferLog).size(), 2u);
}

TEST_F(DocManagerTest, ARegistryLogOpensOnceUnderItsNameOrInTheSingleLogWindow)
{
    CLogRegistry logs;
    std::vector<int> ids;
    for (const char* name : {"http://a.example/1", "http://a.example/2", "http://a.example/3"})
    {
        // Each log is created, named, given one line and released before the manager opens it by
        // id.
        const int id = logs.CreateLog();
        ITransferLog* log = logs.GetLog(id);
        ASSERT_NE(log, nullptr);
        log->SetName(name);
        log->AppendLine(0, std::string("fetched ") + name);
        log->Release();
        ids.push_back(id);
    }
    // Id 0 opens nothing.
    EXPECT_EQ(m_manager.OpenLogDocument(0, logs), nullptr);
    CTanglewardenDoc* first = m_manager.OpenLogDocument(ids[0], logs);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTitle(), "http://a.example/1");
    EXPECT_EQ(first->GetLogId(), ids[0]);
    ASSERT_NE(first->GetText(), nullptr);
    // The window's text is filled from the log's lines, so the appended line must appear in it.
    const std::string text = WholeText(*first->GetText());
    EXPECT_NE(text.find("fetched http://a.example/1"), std::string::npos) << text;
    CTanglewardenDoc* second = m_manager.OpenLogDocument(ids[1], logs);
    EXPECT_NE(second, first);
    // Asking again for an open log's id returns its window unchanged.
    EXPECT_EQ(m_manager.OpenLogDocument(ids[0], logs), first) << "the window of that log, as it is";
    EXPECT_EQ(m_manager.GetDocumentsOfKind(kKindTransferLog).size(), 2u);

    m_settings.SetInt(SETTING_MISC_SINGLE_LOG_WINDOW, 1);
    // In single-window mode the third log takes over the first window: its log id and its title,
    // the log's name, change to the third log's.
    CTanglewardenDoc* third = m_manager.OpenLogDocument(ids[2], logs);
    EXPECT_EQ(third, first);
    EXPECT_EQ(third->GetLogId(), ids[2]);
    EXPECT_EQ(third->GetTitle(), "http://a.example/3");
    EXPECT_EQ(m_manager.GetDocumentsOfKind(kKindTransferLog).size(), 2u);
}

TEST_F(DocManagerTest, FileNewWithoutTheNewActionPromptDoesNothingAndActionsFourAndFiveEdit)
{
    // Without a new-action prompt, File > New makes nothing and returns null.
    EXPECT_EQ(m_manager.OnFileNew(), nullptr);
    EXPECT_FALSE(m_manager.HasNewActionPrompt());

    const std::string page = File("edit.txt", "edit me");
    // The prompt fills the task settings. An action of 4 with the URI of a local file opens that
    // file in the editor instead of making a task, so nothing is started.
    m_manager.SetNewActionPrompt([&](CTaskSettings& task) {
        task.SetString(TASK_URI, page.c_str());
        task.SetInt(TASK_ACTION, 4);
        return true;
    });
    CTanglewardenDoc* edited = m_manager.OnFileNew();
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(KindOf(edited), kKindTextEditor);
    EXPECT_EQ(edited->GetPathName(), page);
    EXPECT_TRUE(m_started.empty());

    // A prompt that sets only a URI makes a task document for that address and starts it.
    m_manager.SetNewActionPrompt([](CTaskSettings& task) {
        task.SetString(TASK_URI, "https://example.test/new/");
        return true;
    });
    CTanglewardenDoc* checked = m_manager.OnFileNew();
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(KindOf(checked), kKindTask);
    EXPECT_EQ(checked->GetTask()->GetUrl(), "https://example.test/new/");
    EXPECT_EQ(m_started, std::vector<CTanglewardenDoc*>{checked});

    // A prompt that returns false counts as cancelled, so File > New gives null.
    m_manager.SetNewActionPrompt([](CTaskSettings&) { return false; });
    EXPECT_EQ(m_manager.OnFileNew(), nullptr) << "a cancelled prompt opens nothing";
}

TEST_F(DocManagerTest, PromptFiltersFollowTheNameAndTheTemplate)
{
    // Filters are pipe-separated pairs of description and pattern, with the list ending in "||".
    const std::string all = "All Files (*.*)|*.*||";
    const std::string web = "Web Files (*.html;*.htm)|*.html;*.htm|Text Files (*.txt)|*.txt|"
                            "Text Documents (*.txt;*.html;*.htm)|*.txt;*.html;*.htm|";
    struct Case
    {
        const char* m_extension;
        int m_kind;
        std::string m_filter;
        const char* m_defaultExtension;
        // The 1-based filter entry preselected in the prompt. For ".txt" the filter is web + all,
        // where Web Files is entry 1 and Text Files entry 2, so 2 is selected. A given extension
        // picks the default extension over the kind ("" with kKindTextEditor gives "html"). With
        // neither, every type is offered and "vbb" is the default.
        int m_selected = 1;
    };
    const Case cases[] = {
        {".vbb", 0, "Tanglewarden Files (*.vbb)|*.vbb|" + all, "vbb"},
        {"", kKindTask, "Tanglewarden Files (*.vbb)|*.vbb|" + all, "vbb"},
        {".log", 0, "Log Files (*.log)|*.log|" + all, "log"},
        {"", kKindTransferLog, "Log Files (*.log)|*.log|" + all, "log"},
        {".txt", 0, web + all, "txt", 2},
        {".txt", kKindLinkReport, web + all, "txt", 2},
        {".html", kKindLinkReport, web + all, "html"},
        {"", kKindTextEditor, web + all, "html"},
        {"", 0, "Tanglewarden Files (*.vbb)|*.vbb|Log Files (*.log)|*.log|" + web + all, "vbb"},
    };
    for (const Case& c : cases)
    {
        const PromptFilter filter = MakePromptFilter(c.m_extension, c.m_kind);
        EXPECT_EQ(filter.m_filter, c.m_filter) << c.m_extension << c.m_kind;
        EXPECT_EQ(filter.m_selected, c.m_selected) << c.m_extension << c.m_kind;
        EXPECT_EQ(filter.m_defaultExtension, c.m_defaultExtension) << c.m_extension << c.m_kind;
    }
}

TEST_F(DocManagerTest, FileOpenAsksWithEveryTypeAndOpensTheChoice)
{
    const std::string path = ProjectFile("chosen.vbb", "https://example.test/chosen/");
    // The queued path answers the open prompt. The second OnFileOpen finds no answer left, which
    // counts as a cancel.
    m_picker.m_answers.push_back(path);
    CTanglewardenDoc* document = m_manager.OnFileOpen();
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(m_picker.m_fileRequests.size(), 1u);
    const FileDialogRequest& request = m_picker.m_fileRequests[0];
    EXPECT_FALSE(request.m_save);
    EXPECT_EQ(request.m_title, "Open");
    EXPECT_EQ(request.m_defaultExtension, "vbb");
    // rfind with position 0 checks for a prefix: the open prompt offers the every-type filter,
    // project entry first and then logs.
    EXPECT_EQ(request.m_filter.rfind("Tanglewarden Files (*.vbb)|*.vbb|Log Files", 0), 0u);
    EXPECT_EQ(document->GetTask()->GetUrl(), "https://example.test/chosen/");

    EXPECT_EQ(m_manager.OnFileOpen(), nullptr) << "a cancelled prompt opens nothing";
}

// Save As of a file not yet saved starts where a file of its kind was last
// saved, else in the home folder: never where the program was started, also
// when the window offers a name ("Report.html", a task's "example.test.vbb").
// Reports hold one rule from any window, a saved one included: the folder of
// the last report written by the Report command or saved, whichever came
// last, and before either the folder the Report command writes to. A file
// that has a path starts at it.
TEST_F(DocManagerTest, SaveAsStartsInTheLastFolderOfItsKindElseAtHome)
{
    const std::string home = m_folder / "home";
    const std::string pages = m_folder / "pages";
    const std::string tasks = m_folder / "tasks";
    const std::string reports = m_folder / "reports";
    for (const std::string& folder : {home, pages, tasks, reports})
        std::filesystem::create_directories(folder);
    // Home is moved to its own subfolder so that starting at home can be told apart from the other
    // folders here.
    m_env.Set("HOME", home);
    m_settings.SetString(SETTING_MISC_REPORT_FOLDER, reports.c_str());

    CTanglewardenDoc* report = nullptr;
    // Makes a new document of the kind (a task for example.test through NewTaskDocument, otherwise
    // NewDocumentOfKind) and queues the answer. An empty name makes DoSave prompt, and the helper
    // returns the folder that prompt started in.
    const auto saveAs = [&](int kind, const std::string& answer) {
        const CTaskSettings task("https://example.test/");
        CTanglewardenDoc* document =
            kind == kKindTask ? m_manager.NewTaskDocument(&task) : m_manager.NewDocumentOfKind(kind);
        if (!document)
            return std::string("no document");
        if (kind == kKindLinkReport)
        {
            document->SetProposedName("Report.html");
            report = document;
        }
        m_picker.m_answers.push_back(answer);
        EXPECT_TRUE(document->DoSave(std::string()));
        return m_picker.m_fileRequests.back().m_folder;
    };
    // The first save of any kind starts at home, given without a trailing slash. Later saves start
    // in the folder of the kind's last save, which ends in "/".
    EXPECT_EQ(saveAs(kKindTextEditor, pages + "/a.html"), home);
    // A task still starts at home after a text save, because the text editor's last folder does
    // not count for tasks.
    EXPECT_EQ(saveAs(kKindTask, tasks + "/a.vbb"), home) << "each kind has its own last folder";
    EXPECT_EQ(m_picker.m_fileRequests.back().m_fileName, "example.test.vbb") << "a task is offered a name";
    EXPECT_EQ(saveAs(kKindTextEditor, pages + "/b.html"), pages + "/");
    EXPECT_EQ(saveAs(kKindTask, tasks + "/b.vbb"), tasks + "/");
    // A report before any report has been saved starts in the folder set for the Report command,
    // as given in the setting.
    EXPECT_EQ(saveAs(kKindLinkReport, pages + "/q.html"), reports) << "before any, where reports are written";
    EXPECT_EQ(m_picker.m_fileRequests.back().m_fileName, "Report.html");
    // The file the Report command wrote is the last report saved.
    m_manager.NoteSavedFile(kKindLinkReport, reports + "/default_report.html");
    EXPECT_EQ(saveAs(kKindLinkReport, pages + "/r.html"), reports + "/");
    // After r.html was saved into pages, the next report starts there. The later text editor save
    // also starts in pages, but from its own earlier saves.
    EXPECT_EQ(saveAs(kKindLinkReport, tasks + "/s.html"), pages + "/");
    EXPECT_EQ(saveAs(kKindTextEditor, pages + "/d.html"), pages + "/") << "no other kind's";
    // A report file written after a Save As moves it again, for a report
    // window saved before too, which keeps its own name.
    m_manager.NoteSavedFile(kKindLinkReport, reports + "/default_report.txt");
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->GetPathName(), tasks + "/s.html");
    m_picker.m_answers.push_back(tasks + "/t.html");
    EXPECT_TRUE(report->DoSave(std::string()));
    EXPECT_EQ(m_picker.m_fileRequests.back().m_folder, reports + "/");
    EXPECT_EQ(m_picker.m_fileRequests.back().m_fileName, "s.html");

    // A saved file's Save As starts at its own path.
    CTanglewardenDoc* saved = m_manager.OpenEditDocument(File("kept.html", "<p>kept</p>"));
    ASSERT_NE(saved, nullptr);
    m_picker.m_answers.push_back(pages + "/c.html");
    EXPECT_TRUE(saved->DoSave(std::string()));
    // A document that already has a path gets no start folder; the prompt is handed its full path
    // as the file name instead.
    EXPECT_EQ(m_picker.m_fileRequests.back().m_folder, "");
    EXPECT_EQ(m_picker.m_fileRequests.back().m_fileName, m_folder / "kept.html");
}

TEST_F(DocManagerTest, CloseAllOfAKindClosesOnlyThatKind)
{
    ASSERT_NE(m_manager.NewDocumentOfKind(kKindTransferLog), nullptr);
    ASSERT_NE(m_manager.NewDocumentOfKind(kKindTransferLog), nullptr);
    ASSERT_NE(m_manager.NewDocumentOfKind(kKindLinkReport), nullptr);
    // Both log documents close while the report stays open, so only the given kind is affected.
    m_manager.CloseAllOfKind(kKindTransferLog);
    EXPECT_TRUE(m_manager.GetDocumentsOfKind(kKindTransferLog).empty());
    EXPECT_EQ(m_manager.GetDocumentsOfKind(kKindLinkReport).size(), 1u);
}
} // namespace
