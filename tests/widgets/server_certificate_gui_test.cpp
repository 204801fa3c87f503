// The server certificate question answering a worker that waits in the
// prompt queue: every field of the question is shown read-only, the three
// buttons give their answers, and nothing but a click on an accept button
// accepts (Enter, Esc and closing deny).

#include "widgets/ServerCertificateDlg.h"

#include "platform/ui/RecordingModalDriver.h"
#include "res/Resources.h"

#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace
{
using namespace std::chrono_literals;

SslCertQuestion Question()
{
    SslCertQuestion question;
    question.m_host = "intranet.example";
    question.m_port = 8443;
    question.m_subject = "CN=intranet.example,O=Staging";
    question.m_issuer = "CN=Staging CA";
    question.m_validFrom = "01/01/20 00:00:00 GMT";
    question.m_validTo = "01/01/21 00:00:00 GMT";
    question.m_fingerprint = "AB:CD:EF";
    question.m_error = 62;
    question.m_errorText = "hostname mismatch; certificate has expired";
    return question;
}

QString Text(const CDialog& dialog, int id)
{
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
    EXPECT_NE(edit, nullptr) << id;
    if (edit)
    {
        EXPECT_TRUE(edit->isReadOnly()) << id;
    }
    return edit ? edit->text() : QString();
}

QPushButton* Button(const CDialog& dialog, int id)
{
    return qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
}

// How the user ends the dialog, and what the worker must get.
struct AnswerCase
{
    const char* m_name;
    std::function<void(CServerCertificateDlg&)> m_act;
    int m_code;
    SslCertAnswer m_answer;
};

class ServerCertificateDlgTest : public ::testing::TestWithParam<AnswerCase>
{
protected:
    void SetUp() override
    {
        TestApplication();
        m_queue.SetRunning(true);
    }

    CRecordingModalDriver m_driver;
    CPromptRequestQueue m_queue{60s, 60s};
};

TEST_P(ServerCertificateDlgTest, ShowsTheQuestionAndHandsBackTheAnswer)
{
    const AnswerCase& c = GetParam();
    std::atomic<int> id{0};
    auto worker = std::async(std::launch::async, [&] { return m_queue.AskServerCertificate(id, Question()); });
    CPromptRequest pending;
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_queue.GetPending(pending) != 0; }, 10000));

    CServerCertificateDlg dialog(m_queue);
    m_driver.SetDialogScript([&](QDialog&) {
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(Text(dialog, IDC_CERT_HOST), "intranet.example:8443");
        EXPECT_EQ(Text(dialog, IDC_CERT_REASON), "hostname mismatch; certificate has expired");
        EXPECT_EQ(Text(dialog, IDC_CERT_SUBJECT), "CN=intranet.example,O=Staging");
        EXPECT_EQ(Text(dialog, IDC_CERT_ISSUER), "CN=Staging CA");
        EXPECT_EQ(Text(dialog, IDC_CERT_VALID_FROM), "01/01/20 00:00:00 GMT");
        EXPECT_EQ(Text(dialog, IDC_CERT_VALID_TO), "01/01/21 00:00:00 GMT");
        EXPECT_EQ(Text(dialog, IDC_CERT_FINGERPRINT), "AB:CD:EF");
        ASSERT_TRUE(Button(dialog, IDC_CERT_ACCEPT_ONCE) && Button(dialog, IDC_CERT_ACCEPT_ALWAYS) &&
                    Button(dialog, IDCANCEL));
        EXPECT_EQ(Button(dialog, IDC_CERT_ACCEPT_ONCE)->text(), "Accept once");
        EXPECT_EQ(Button(dialog, IDC_CERT_ACCEPT_ALWAYS)->text(), "Accept always");
        EXPECT_EQ(Button(dialog, IDCANCEL)->text(), "Deny");
        EXPECT_EQ(dialog.GetDlgItem(IDOK), nullptr);
        c.m_act(dialog);
    });

    EXPECT_EQ(dialog.DoModalNext(), c.m_code);
    ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(worker.get(), c.m_answer);
    EXPECT_EQ(m_queue.GetPending(pending), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ServerCertificateDlgTest,
    ::testing::Values(
        AnswerCase{"AcceptOnce",
                   [](CServerCertificateDlg& d) { QTest::mouseClick(Button(d, IDC_CERT_ACCEPT_ONCE), Qt::LeftButton); },
                   IDC_CERT_ACCEPT_ONCE, SslCertAnswer::AcceptOnce},
        AnswerCase{"AcceptAlways",
                   [](CServerCertificateDlg& d) {
                       QTest::mouseClick(Button(d, IDC_CERT_ACCEPT_ALWAYS), Qt::LeftButton);
                   },
                   IDC_CERT_ACCEPT_ALWAYS, SslCertAnswer::AcceptAlways},
        AnswerCase{"Deny", [](CServerCertificateDlg& d) { QTest::mouseClick(Button(d, IDCANCEL), Qt::LeftButton); },
                   IDCANCEL, SslCertAnswer::Refuse},
        AnswerCase{"Enter", [](CServerCertificateDlg& d) { QTest::keyClick(&d, Qt::Key_Return); }, IDCANCEL,
                   SslCertAnswer::Refuse},
        AnswerCase{"Escape", [](CServerCertificateDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, IDCANCEL,
                   SslCertAnswer::Refuse},
        AnswerCase{"Closed", [](CServerCertificateDlg& d) { d.close(); }, IDCANCEL, SslCertAnswer::Refuse}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.m_name); });

// A login request waiting first is not this dialog's to answer.
TEST(ServerCertificateQueueTest, TakesOnlyCertificateQuestions)
{
    TestApplication();
    CRecordingModalDriver driver;
    CPromptRequestQueue queue{60s, 60s};
    queue.SetRunning(true);
    std::atomic<int> loginId{0};
    std::string user;
    std::string password;
    auto login = std::async(std::launch::async,
                            [&] { return queue.PostAndWait(loginId, user, password, "http://a.example"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return loginId.load() != 0; }, 10000));

    CServerCertificateDlg dialog(queue);
    EXPECT_EQ(dialog.DoModalNext(), IDCANCEL);
    EXPECT_EQ(driver.DialogRuns(), 0);
    queue.Cancel(loginId.load());
    ASSERT_EQ(login.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(login.get(), 0);
}

} // namespace
