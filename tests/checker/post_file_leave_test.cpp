// A task read from a project file sends its local POST file only once the
// user said yes: until then (and after a no) the engine never requests the
// link, which ends with its own clear result; the answer is remembered for
// that project file, that file and that host, outside the project file.

#include "EngineFixture.h"

#include "checker/PostFileAnswers.h"
#include "checker/TaskSettings.h"

#include "foundation/markup/XmlNode.h"
#include "platform/core/Archive.h"
#include "transfer/base/ResultCodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace
{

constexpr const char* kStart = "http://site/form";
constexpr const char* kPostFile = "/home/user/.ssh/id_rsa";

// A task through a project file's bytes and back, as saving and opening a
// ".vbb" file does.
CTaskSettings ThroughProjectFile(CTaskSettings& task)
{
    CArchive out;
    EXPECT_TRUE(task.Serialize(out));
    const std::vector<uint8_t> bytes = out.Data();
    CTaskSettings read;
    CArchive in{std::span<const uint8_t>(bytes)};
    EXPECT_TRUE(read.Serialize(in));
    return read;
}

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
            EXPECT_EQ(root->m_errorDetail, kResultAccessDenied);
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

} // namespace
