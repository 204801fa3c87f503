// Closing every child of the main window (Window > Close All, closing the
// main window) asks once about each modified document, in front of its
// window, and a Cancel closes nothing; the window keys step through the
// children in the order they opened and close the active one as its close
// box does, which brings up the window the user came from.

#include "platform/ui/DocManager.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/RecordingModalDriver.h"
#include "platform/ui/View.h"

#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Records which child was the active one when each question was asked.
class CWatchingDriver : public CRecordingModalDriver
{
public:
    CMDIFrameWnd* m_frame = nullptr;
    std::vector<std::string> m_activeAtQuestion;

    int MessageBox(QWidget* parent, const std::string& text, const std::string& caption, UINT type) override
    {
        CMDIChildWnd* active = m_frame ? m_frame->MDIGetActive() : nullptr;
        m_activeAtQuestion.push_back(active ? active->windowTitle().toStdString() : "-");
        return CRecordingModalDriver::MessageBox(parent, text, caption, type);
    }
};

class MdiCloseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        m_frame = std::make_unique<CMDIFrameWnd>();
        m_frame->resize(800, 600);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        m_driver.m_frame = m_frame.get();
        m_template = m_manager.AddDocTemplate(std::make_unique<CDocTemplate>(
            180, "\nDoc\nDoc\nDoc (*.doc)\n.doc\nDoc.Document\nDocument",
            [] { return std::make_unique<CDocument>(); },
            [this](CDocument& document) {
                auto* child = new CMDIChildWnd;
                auto* view = new CView(child);
                child->setCentralWidget(view);
                document.AddView(view);
                m_frame->AddChild(child);
                return child;
            }));
    }
    void TearDown() override
    {
        for (CDocument* document : m_template->GetDocuments())
            document->SetModifiedFlag(false);
        m_manager.CloseAllDocuments();
        m_frame.reset();
    }

    // Opens documents Doc1 .. DocN; those in modified are changed.
    std::vector<CDocument*> Open(int count, const std::vector<int>& modified)
    {
        std::vector<CDocument*> documents;
        for (int i = 0; i < count; ++i)
            documents.push_back(m_template->OpenDocumentFile(std::string(), true));
        for (int index : modified)
            documents[size_t(index)]->SetModifiedFlag();
        return documents;
    }

    std::vector<std::string> ChildTitles() const
    {
        std::vector<std::string> titles;
        for (CMDIChildWnd* child : m_frame->GetChildren())
            titles.push_back(child->windowTitle().toStdString());
        return titles;
    }

    std::vector<std::string> Questions() const
    {
        std::vector<std::string> texts;
        for (const auto& box : m_driver.Boxes())
            texts.push_back(box.m_text);
        return texts;
    }

    CWatchingDriver m_driver;
    std::unique_ptr<CMDIFrameWnd> m_frame;
    CDocManager m_manager;
    CDocTemplate* m_template = nullptr;
};

TEST_F(MdiCloseTest, ACancelOnAnyDocumentClosesNothing)
{
    // Closing the main window and Window > Close All take the same way.
    const std::vector<std::function<bool()>> ways = {
        [this] { return m_frame->close(); }, [this] { return m_frame->CloseAllChildren(); }};
    for (size_t way = 0; way < ways.size(); ++way)
    {
        const std::vector<CDocument*> documents = Open(4, {0, 1, 3});
        const std::vector<std::string> opened = ChildTitles();
        m_frame->MDIActivate(m_frame->GetChildren()[2]);
        const size_t asked = m_driver.Boxes().size();
        m_driver.m_activeAtQuestion.clear();

        // No for the first, Cancel for the second: the first is not lost.
        m_driver.QueueAnswer(IDNO);
        m_driver.QueueAnswer(IDCANCEL);
        EXPECT_FALSE(ways[way]()) << way;
        const std::vector<std::string> questions = Questions();
        EXPECT_EQ(std::vector<std::string>(questions.begin() + std::ptrdiff_t(asked), questions.end()),
                  (std::vector<std::string>{"Save changes to " + opened[0] + "?",
                                            "Save changes to " + opened[1] + "?"}))
            << way;
        EXPECT_EQ(m_driver.m_activeAtQuestion, (std::vector<std::string>{opened[0], opened[1]}))
            << "each question in front of its window";
        EXPECT_EQ(ChildTitles(), opened) << way;
        EXPECT_EQ(m_manager.GetOpenDocumentCount(), 4u) << way;

        for (CDocument* document : documents)
            document->SetModifiedFlag(false);
        m_manager.CloseAllDocuments();
        QTest::qWait(0);
    }
}

TEST_F(MdiCloseTest, EveryModifiedDocumentIsAskedAboutOnceAndThenAllClose)
{
    Open(4, {0, 1, 3});
    const std::vector<std::string> opened = ChildTitles();
    m_driver.QueueAnswer(IDNO);
    m_driver.QueueAnswer(IDNO);
    m_driver.QueueAnswer(IDNO);
    EXPECT_TRUE(m_frame->CloseAllChildren());
    EXPECT_EQ(Questions(), (std::vector<std::string>{"Save changes to " + opened[0] + "?",
                                                     "Save changes to " + opened[1] + "?",
                                                     "Save changes to " + opened[3] + "?"}));
    EXPECT_TRUE(m_frame->GetChildren().empty());
    EXPECT_EQ(m_manager.GetOpenDocumentCount(), 0u);
}

TEST_F(MdiCloseTest, CtrlTabStepsThroughEveryChildInOpeningOrderAndBack)
{
    Open(4, {});
    const std::vector<std::string> opened = ChildTitles();
    m_frame->MDIActivate(m_frame->GetChildren()[0]);
    const auto active = [this] { return m_frame->MDIGetActive()->windowTitle().toStdString(); };
    std::vector<std::string> forward;
    for (size_t i = 0; i < opened.size(); ++i)
    {
        QTest::keyClick(m_frame->MDIGetActive(), Qt::Key_Tab, Qt::ControlModifier);
        forward.push_back(active());
    }
    EXPECT_EQ(forward, (std::vector<std::string>{opened[1], opened[2], opened[3], opened[0]}));
    std::vector<std::string> backward;
    for (size_t i = 0; i < opened.size(); ++i)
    {
        QTest::keyClick(m_frame->MDIGetActive(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        backward.push_back(active());
    }
    EXPECT_EQ(backward, (std::vector<std::string>{opened[3], opened[2], opened[1], opened[0]}));
}

TEST_F(MdiCloseTest, CtrlF4ClosesTheActiveChildAskingAsItsCloseBoxDoes)
{
    Open(2, {1});
    const std::vector<std::string> opened = ChildTitles();
    m_frame->MDIActivate(m_frame->GetChildren()[1]);

    m_driver.QueueAnswer(IDCANCEL);
    QTest::keyClick(m_frame->MDIGetActive(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(Questions(), std::vector<std::string>{"Save changes to " + opened[1] + "?"});
    EXPECT_EQ(ChildTitles(), opened) << "Cancel keeps it";

    m_driver.QueueAnswer(IDNO);
    QTest::keyClick(m_frame->MDIGetActive(), Qt::Key_F4, Qt::ControlModifier);
    QTest::qWait(0);
    EXPECT_EQ(ChildTitles(), std::vector<std::string>{opened[0]});
    QTest::keyClick(m_frame->MDIGetActive(), Qt::Key_F4, Qt::ControlModifier);
    QTest::qWait(0);
    EXPECT_TRUE(ChildTitles().empty());
    EXPECT_EQ(m_driver.Boxes().size(), 2u) << "an unchanged one closes without a question";
}
// The user works in one window, opens another (the transfer queue, a
// report) and closes it: the window they came from comes back, not the
// first one opened, nor the next in the opening order; the keys still step
// in that order afterwards.
TEST_F(MdiCloseTest, ClosingTheActiveChildBringsUpTheOneActiveBeforeIt)
{
    Open(4, {});
    const std::vector<std::string> opened = ChildTitles();
    const auto active = [this] { return m_frame->MDIGetActive()->windowTitle().toStdString(); };
    m_frame->MDIActivate(m_frame->GetChildren()[1]);
    m_frame->MDIActivate(m_frame->GetChildren()[3]);
    QTest::keyClick(m_frame->MDIGetActive(), Qt::Key_F4, Qt::ControlModifier);
    QTest::qWait(0);
    ASSERT_EQ(ChildTitles(), (std::vector<std::string>{opened[0], opened[1], opened[2]}));
    EXPECT_EQ(active(), opened[1]);

    m_frame->MDIActivate(m_frame->GetChildren()[0]);
    m_frame->MDIActivate(m_frame->GetChildren()[2]);
    ASSERT_TRUE(m_frame->GetChildren()[2]->parentWidget()->close());
    QTest::qWait(0);
    ASSERT_EQ(ChildTitles(), (std::vector<std::string>{opened[0], opened[1]}));
    EXPECT_EQ(active(), opened[0]) << "closed by its close box";

    QTest::keyClick(m_frame->MDIGetActive(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(active(), opened[1]);
    QTest::keyClick(m_frame->MDIGetActive(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(active(), opened[0]);
}
} // namespace
