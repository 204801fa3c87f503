// A task read from a project file sends its local POST file only once the
// user said yes: until then (and after a no) the engine never requests the
// link, which ends with its own clear result; the answer is remembered for
// that project file, that file and that host, outside the project file.
// Likewise a copy task read from a project file copies into the folder the
// file names only once the user said yes; only the yes is remembered.

#include "EngineFixture.h"

#include "checker/DownloadFolderAnswers.h"
#include "checker/PostFileAnswers.h"
#include "checker/TaskSettings.h"

#include "foundation/markup/XmlNode.h"
#include "transfer/base/ResultCodes.h"

#include "tests/support/ProjectFileTask.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

constexpr const char* kStart = "http://site/form";
constexpr const char* kPostFile = "/home/user/.ssh/id_rsa";
// The program's own download folder, where a copy task naming none goes.
constexpr const char* kProgramFolder = "/home/ann/.local/share/Tanglewarden/Downloads";

// A task that posts postFile to start, as a project file gives it.
CTaskSettings ProjectTask(const std::string& postFile = kPostFile, const std::string& start = kStart)
{
    CTaskSettings made(start);
    made.SetInt(TASK_ENABLE_POST, 1);
    made.SetInt(TASK_USE_POST_FILE, 1);
    made.SetString(TASK_POST_FILE_PATH, postFile.c_str());
    made.SetInt(TASK_RECURSION, 1);
    return ThroughProjectFile(made);
}

// The POST bodies the engine sent to the start address.
std::vector<std::string> PostsSent(CFakeCrawlTransport& transport)
{
    std::vector<std::string> posts;
    for (const CFakeCrawlTransport::Request& request : transport.Requests())
    {
        if (!request.post.empty())
            posts.push_back(request.post);
    }
    return posts;
}

void RunTask(CEngineFixture& f, const CTaskSettings& task)
{
    ASSERT_TRUE(f.engine->SetTaskSettings(task));
    f.RunToEnd();
}

TEST(PostFileLeave, ATaskFromAProjectFileSendsNoFileUntilTheUserSaysYes)
{
    const std::string posted = std::string("file:") + kPostFile;
    struct Case
    {
        const char* m_name;
        PostFileLeave m_leave;
        bool m_sent;
    } cases[] = {
        {"read, nobody asked", PostFileLeave::kAsk, false},
        {"the user said no", PostFileLeave::kRefused, false},
        {"the user said yes", PostFileLeave::kGiven, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        CEngineFixture f;
        f.transport.m_site[kStart] = CFakeReply{};
        CTaskSettings task = ProjectTask();
        ASSERT_EQ(task.GetPostFileLeave(), PostFileLeave::kAsk) << "a project file never gives itself leave";
        task.SetPostFileLeave(c.m_leave);
        RunTask(f, task);

        const CLinkNode* root = f.Node(0);
        ASSERT_NE(root, nullptr);
        if (c.m_sent)
        {
            EXPECT_EQ(PostsSent(f.transport), std::vector<std::string>{posted});
            EXPECT_EQ(root->m_state, kStateDownloaded);
        }
        else
        {
            EXPECT_TRUE(f.transport.Requests().empty()) << "the link was requested";
            EXPECT_EQ(root->m_state, kStateBroken);
            EXPECT_EQ(root->GetErrorDetail(), kResultAccessDenied);
            EXPECT_NE(root->GetStateText().find(kPostFileWithheldText), std::string::npos)
                << root->GetStateText();
        }
    }

    // A task made in the program posts its file as before.
    CEngineFixture f;
    f.transport.m_site[kStart] = CFakeReply{};
    CTaskSettings own(kStart);
    own.SetInt(TASK_ENABLE_POST, 1);
    own.SetInt(TASK_USE_POST_FILE, 1);
    own.SetString(TASK_POST_FILE_PATH, kPostFile);
    RunTask(f, own);
    EXPECT_EQ(PostsSent(f.transport), std::vector<std::string>{posted});
}

TEST(PostFileLeave, TheLeaveIsNeverWrittenToTheProjectFile)
{
    CTaskSettings given = ProjectTask();
    given.SetPostFileLeave(PostFileLeave::kGiven);
    const CTaskSettings read = ThroughProjectFile(given);
    EXPECT_EQ(read.GetPostFileLeave(), PostFileLeave::kAsk);
    EXPECT_EQ(read.GetPostFilePath(), kPostFile);
}

// The questions asked, answered from a list.
struct CAsker
{
    std::vector<std::string> m_questions;
    std::optional<bool> m_answer = false;
    std::optional<bool> Ask(const std::string& question)
    {
        m_questions.push_back(question);
        return m_answer;
    }
};

TEST(PostFileAnswers, AsksOnceThenRemembersForThatProjectFileAndHost)
{
    const std::unique_ptr<CXmlNode> store = CXmlNode::Create();
    CAsker asker;
    const auto ask = [&](const std::string& question) { return asker.Ask(question); };
    const std::string project = "/home/user/Downloads/offer.vbb";

    // First opening: the question, answered yes.
    asker.m_answer = true;
    CTaskSettings first = ProjectTask();
    CPostFileAnswers(*store).Decide(first, project, ask);
    ASSERT_EQ(asker.m_questions.size(), 1u);
    EXPECT_EQ(asker.m_questions[0],
              std::string("This task sends the file ") + kPostFile + " to site. Send it?");
    EXPECT_EQ(first.GetPostFileLeave(), PostFileLeave::kGiven);

    // Opened again (another answers object over the same store, as the next
    // run of the program): no question, the same leave.
    CTaskSettings again = ProjectTask();
    CPostFileAnswers(*store).Decide(again, project, ask);
    EXPECT_EQ(asker.m_questions.size(), 1u);
    EXPECT_EQ(again.GetPostFileLeave(), PostFileLeave::kGiven);

    // A changed task (another file, another host) or another project file
    // is asked about again; a no is remembered as a no.
    asker.m_answer = false;
    struct Change
    {
        CTaskSettings m_task;
        std::string m_project;
    } changes[] = {
        {ProjectTask("/etc/shadow"), project},
        {ProjectTask(kPostFile, "http://elsewhere.example/form"), project},
        {ProjectTask(), "/home/user/Downloads/other.vbb"},
    };
    size_t asked = asker.m_questions.size();
    for (Change& change : changes)
    {
        CPostFileAnswers(*store).Decide(change.m_task, change.m_project, ask);
        EXPECT_EQ(asker.m_questions.size(), ++asked);
        EXPECT_EQ(change.m_task.GetPostFileLeave(), PostFileLeave::kRefused);
        CTaskSettings reopened = change.m_task;
        reopened.SetPostFileLeave(PostFileLeave::kAsk);
        CPostFileAnswers(*store).Decide(reopened, change.m_project, ask);
        EXPECT_EQ(asker.m_questions.size(), asked) << "the no was remembered";
        EXPECT_EQ(reopened.GetPostFileLeave(), PostFileLeave::kRefused);
    }

    // A task that sends no file is never asked about.
    CTaskSettings noFile = ProjectTask();
    noFile.SetInt(TASK_USE_POST_FILE, 0);
    CPostFileAnswers(*store).Decide(noFile, project, ask);
    EXPECT_EQ(asker.m_questions.size(), asked);
    EXPECT_EQ(noFile.GetPostFileLeave(), PostFileLeave::kGiven);
}

// With nobody to ask (an unattended run), or a question closed without an
// answer (its window closed, the program ended meanwhile), the file is not
// sent, and the next opening with someone to ask still asks.
TEST(PostFileAnswers, NoAnswerSendsNothingAndRemembersNothing)
{
    CAsker closing;
    closing.m_answer = std::nullopt;
    const PostFileAsk unanswered[] = {nullptr, [&](const std::string& question) { return closing.Ask(question); }};
    for (const PostFileAsk& first : unanswered)
    {
        const std::unique_ptr<CXmlNode> store = CXmlNode::Create();
        const std::string project = "/home/user/Downloads/offer.vbb";
        CTaskSettings unattended = ProjectTask();
        CPostFileAnswers(*store).Decide(unattended, project, first);
        EXPECT_EQ(unattended.GetPostFileLeave(), PostFileLeave::kRefused);
        bool known = true;
        (void)CPostFileAnswers(*store).Find(project, kPostFile, "site", known);
        EXPECT_FALSE(known) << "no answer was stored";

        CAsker asker;
        asker.m_answer = true;
        CTaskSettings attended = ProjectTask();
        CPostFileAnswers(*store).Decide(attended, project,
                                        [&](const std::string& question) { return asker.Ask(question); });
        EXPECT_EQ(asker.m_questions.size(), 1u);
        EXPECT_EQ(attended.GetPostFileLeave(), PostFileLeave::kGiven);
    }
    EXPECT_EQ(closing.m_questions.size(), 1u);
}

// A "Download links" task into folder, as a project file gives it.
CTaskSettings CopyTask(const std::string& folder = "/home/ann/sites/docs", const std::string& start = kStart)
{
    CTaskSettings made(start);
    made.SetInt(TASK_ACTION, kActionDownload);
    made.SetString(TASK_DOWNLOAD_FOLDER, folder.c_str());
    return ThroughProjectFile(made);
}

TEST(DownloadFolderLeave, OnlyAFolderAProjectFileNamesNeedsLeave)
{
    CTaskSettings own(kStart);
    own.SetInt(TASK_ACTION, kActionDownload);
    own.SetString(TASK_DOWNLOAD_FOLDER, "/home/ann/sites/docs");
    CTaskSettings changed = CopyTask();
    changed.SetString(TASK_DOWNLOAD_FOLDER, "/home/ann/elsewhere");
    CTaskSettings checking = CopyTask();
    checking.SetInt(TASK_ACTION, kActionCheck);
    CTaskSettings allowed = CopyTask();
    allowed.AllowDownloadFolder();
    // A project file of a copy task without its folder copies into the
    // program's own, which needs leave as any other.
    CTaskSettings withoutFolder(kStart);
    withoutFolder.SetInt(TASK_ACTION, kActionDownload);
    withoutFolder.SetString(TASK_DOWNLOAD_FOLDER, "");
    withoutFolder = ThroughProjectFile(withoutFolder);
    const struct
    {
        const char* m_name;
        const CTaskSettings& m_task;
        bool m_asks;
    } cases[] = {
        {"read from a project file", CopyTask(), true},
        {"copied, as a window's document does", CTaskSettings(CopyTask()), true},
        {"made in this program", own, false},
        {"given another folder since", changed, false},
        {"a check since", checking, false},
        {"allowed", allowed, false},
        {"a project file naming no folder", withoutFolder, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        EXPECT_EQ(c.m_task.MustAskBeforeCopying(), c.m_asks);
    }
    // The leave is never written to the project file.
    EXPECT_TRUE(ThroughProjectFile(allowed).MustAskBeforeCopying());
}

TEST(DownloadFolderAnswers, AsksUntilAYesThenRemembersItForThatProjectFolderAndAddress)
{
    const std::unique_ptr<CXmlNode> store = CXmlNode::Create();
    CAsker asker;
    const auto ask = [&](const std::string& question) { return asker.Ask(question); };
    const std::string project = "/home/ann/Downloads/offer.vbb";

    // A no, a question closed without an answer, and nobody to ask: not
    // allowed, nothing kept, and the next start asks again.
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()})
    {
        asker.m_answer = answer;
        CTaskSettings task = CopyTask();
        EXPECT_FALSE(CDownloadFolderAnswers(*store).Decide(task, project, kProgramFolder, ask));
        EXPECT_TRUE(task.MustAskBeforeCopying());
    }
    CTaskSettings unattended = CopyTask();
    EXPECT_FALSE(CDownloadFolderAnswers(*store).Decide(unattended, project, kProgramFolder, nullptr));
    ASSERT_EQ(asker.m_questions.size(), 2u);
    EXPECT_EQ(asker.m_questions[0],
              std::string("This task copies ") + kStart + " into the folder /home/ann/sites/docs. Copy into it?");
    EXPECT_EQ(asker.m_questions[1], asker.m_questions[0]);

    asker.m_answer = true;
    CTaskSettings first = CopyTask();
    EXPECT_TRUE(CDownloadFolderAnswers(*store).Decide(first, project, kProgramFolder, ask));
    EXPECT_FALSE(first.MustAskBeforeCopying());
    EXPECT_EQ(asker.m_questions.size(), 3u);

    // Opened again (the next run of the program): allowed without a question.
    CTaskSettings again = CopyTask();
    EXPECT_TRUE(CDownloadFolderAnswers(*store).Decide(again, project, kProgramFolder, ask));
    EXPECT_FALSE(again.MustAskBeforeCopying());
    EXPECT_EQ(asker.m_questions.size(), 3u);

    // Another folder, another site or another project file asks again.
    asker.m_answer = false;
    struct Change
    {
        CTaskSettings m_task;
        std::string m_project;
    } changes[] = {
        {CopyTask("/home/ann/.config"), project},
        {CopyTask("/home/ann/sites/docs", "http://elsewhere.example/"), project},
        {CopyTask(), "/home/ann/Downloads/other.vbb"},
    };
    size_t asked = asker.m_questions.size();
    for (Change& change : changes)
    {
        EXPECT_FALSE(CDownloadFolderAnswers(*store).Decide(change.m_task, change.m_project, kProgramFolder, ask));
        EXPECT_EQ(asker.m_questions.size(), ++asked);
    }

    // A task that needs no leave is never asked about.
    CTaskSettings own(kStart);
    own.SetInt(TASK_ACTION, kActionDownload);
    own.SetString(TASK_DOWNLOAD_FOLDER, "/home/ann/sites/docs");
    EXPECT_TRUE(CDownloadFolderAnswers(*store).Decide(own, project, kProgramFolder, ask));
    EXPECT_EQ(asker.m_questions.size(), asked);
}

// The question names the folder the copy will really write, and the task
// copies into that folder: "~" is the home folder, a relative folder lies
// below the project file's own folder (never below the folder the program
// started in), and no folder at all is the program's own download folder.
TEST(DownloadFolderAnswers, AsksAboutTheFolderTheCopyWillReallyWrite)
{
    ScopedEnvironment home;
    home.Set("HOME", "/home/ann");
    const std::string project = "/home/ann/projects/offer.vbb";
    const struct
    {
        const char* m_given;
        std::string m_written;
    } cases[] = {
        {"~/copy", "/home/ann/copy"},
        {"copy", "/home/ann/projects/copy"},
        {"sites/copy", "/home/ann/projects/sites/copy"},
        // ".." names the folder above, as the system reads it.
        {"../../x", "/home/x"},
        {"../copy/./docs/", "/home/ann/copy/docs"},
        {"../../../../..", "/"},
        {"/srv/a/../copy", "/srv/copy"},
        {"~/../bob/copy", "/home/bob/copy"},
        {"/srv/copy", "/srv/copy"},
        {"file:///srv/my%20copy", "/srv/my copy"},
        {"", kProgramFolder},
        {"  ", kProgramFolder},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_given);
        const std::unique_ptr<CXmlNode> store = CXmlNode::Create();
        CAsker asker;
        asker.m_answer = false;
        CTaskSettings task = CopyTask(c.m_given);
        ASSERT_TRUE(task.MustAskBeforeCopying());
        EXPECT_FALSE(CDownloadFolderAnswers(*store).Decide(task, project, kProgramFolder,
                                                           [&](const std::string& q) { return asker.Ask(q); }));
        ASSERT_EQ(asker.m_questions.size(), 1u);
        EXPECT_EQ(asker.m_questions[0], CDownloadFolderAnswers::Question(kStart, c.m_written));
        EXPECT_EQ(task.GetStringValue(TASK_DOWNLOAD_FOLDER), c.m_written);
        EXPECT_TRUE(task.MustAskBeforeCopying()) << "a no leaves the next start asking";

        asker.m_answer = true;
        EXPECT_TRUE(CDownloadFolderAnswers(*store).Decide(task, project, kProgramFolder,
                                                          [&](const std::string& q) { return asker.Ask(q); }));
        EXPECT_EQ(task.GetStringValue(TASK_DOWNLOAD_FOLDER), c.m_written);
        // The yes holds for the folder written: reopened, the file asks no more.
        CTaskSettings reopened = CopyTask(c.m_given);
        EXPECT_TRUE(CDownloadFolderAnswers(*store).Decide(reopened, project, kProgramFolder, nullptr));
        EXPECT_EQ(reopened.GetStringValue(TASK_DOWNLOAD_FOLDER), c.m_written);
    }
}

} // namespace
