// The real program, started as a user starts it, asked to stop by a signal
// while its start-up action holds the Settings dialog open: it ends with
// status 0 after saving what it holds, as at any other time.

#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"

#include "tests/support/ProgramHome.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <filesystem>
#include <string>

namespace
{
constexpr int kBoundMs = 60000;

// The instance sockets of running copies below the runtime folder.
int CountSockets(const std::string& folder)
{
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        count += entry.is_socket(error) ? 1 : 0;
    return count;
}

class ProgramSignalTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { EnterProgramHome(m_env, m_temp); }
    void TearDown() override { LeaveProgramHome(); }

    // The page the Settings dialog last showed, as the registry file holds
    // it for the next run.
    std::string StoredLastSettingsPath()
    {
        GetRegistry().SetBackend(nullptr);
        LoadSettings();
        const std::string path = GetSettings().GetStringValue(SETTING_LAYOUT_LAST_SETTINGS_PATH);
        GetSettings().Clear();
        return path;
    }

    CTempFolder m_temp;
    ScopedEnvironment m_env;
};
} // namespace

TEST_P(ProgramSignalTest, AStopSignalDuringAStartUpDialogEndsTheProgramSavedWithStatusZero)
{
    // A previous run chose the Settings dialog as the start-up action.
    ASSERT_TRUE(StorePreviousRunSettings(
        [](CPropertySet& settings)
        {
            settings.SetInt(SETTING_MISC_FIRST_LAUNCH, 1);
            settings.SetInt(SETTING_LAYOUT_PROGRAM_START_EVENT, 3);
        }));
    ASSERT_EQ(StoredLastSettingsPath(), "");

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.setProgram(TW_PROGRAM);
    program.setWorkingDirectory(QString::fromStdString(m_temp.Path()));
    program.start();
    ASSERT_TRUE(program.waitForStarted(kBoundMs));

    // The copy's socket comes just before the start-up action; the dialog
    // it opens then waits for the user.
    const std::string runtime = m_temp / "run";
    QDeadlineTimer deadline(kBoundMs);
    while (CountSockets(runtime) == 0 && !deadline.hasExpired() && program.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(CountSockets(runtime), 1) << "the program did not start";
    QThread::msleep(1500);
    ASSERT_EQ(program.state(), QProcess::Running) << "the start-up dialog did not wait";

    ::kill(static_cast<pid_t>(program.processId()), GetParam());
    ASSERT_TRUE(program.waitForFinished(kBoundMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    // The dialog ended as by Cancel, and the settings were saved on the way
    // out; the copy took its socket along.
    EXPECT_NE(StoredLastSettingsPath(), "");
    EXPECT_EQ(CountSockets(runtime), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info)
                         {
                             switch (info.param)
                             {
                             case SIGTERM: return std::string("SIGTERM");
                             case SIGHUP: return std::string("SIGHUP");
                             default: return std::string("SIGINT");
                             }
                         });
