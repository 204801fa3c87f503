// Writes a PNG of every window and dialog of the program into one folder
// (the first argument; "screenshots" when none is given), so that anyone
// can look at them all at once. The program runs in a temporary home, as a
// first start does: its own windows are taken as a user meets them
// (ProgramWindows.h: the main window, a task window during and after its
// check, an editor, the transfer queue, a log, a report, a form), then every
// dialog of the catalogue in each of its states. Run it on Qt's offscreen
// platform (tools/screenshots does).

#include "tools/LoopbackSite.h"
#include "tools/ProgramWindows.h"
#include "tools/WindowCatalog.h"

#include "foundation/stores/CookieStore.h"
#include "foundation/stores/PasswordStore.h"
#include "foundation/stores/Settings.h"
#include "platform/ui/RecordingModalDriver.h"
#include "shell/LinkTreeFrame.h"
#include "shell/MainFrame.h"
#include "shell/TanglewardenApp.h"
#include "transfer/auth/PromptRequestQueue.h"

#include "tests/support/ProgramHome.h"

#include <QDir>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
int g_written = 0;
int g_failed = 0;

void Save(const QString& folder, const std::string& name, QWidget& window)
{
    const QString path = folder + '/' + QString::fromStdString(name) + ".png";
    if (window.grab().save(path))
    {
        ++g_written;
        return;
    }
    ++g_failed;
    std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication& application = TestApplication();
    static_cast<void>(application);
    const QString folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"))
                               .absolutePath();
    if (!QDir().mkpath(folder))
    {
        std::fprintf(stderr, "cannot make %s\n", folder.toLocal8Bit().constData());
        return 1;
    }

    CTempFolder temp;
    ScopedEnvironment env;
    EnterProgramHome(env, temp);
    CRecordingModalDriver driver;
    {
        CLoopbackSite site(SampleWebPages());
        CTanglewardenApp app;
        app.AddWindowRegistration(CLinkTreeFrame::RegisterTaskWindow);
        const std::string project = site.Start() ? MakeSampleProject(temp.Path(), site) : std::string();
        const WindowLook save = [&folder](const std::string& name, QWidget& window) { Save(folder, name, window); };
        if (!project.empty() && app.InitInstance({project}) && app.GetMainWindow())
        {
            app.GetMainWindow()->resize(1366, 768);
            g_failed += LookAtProgramWindows(app, site, temp.Path(), save);
        }
        else
        {
            ++g_failed;
            std::fprintf(stderr, "the program did not start\n");
        }

        CPasswordStore passwords;
        CCookieStore cookies;
        CPromptRequestQueue prompts;
        CCatalogServices services;
        services.m_settings = &GetSettings();
        services.m_passwords = &passwords;
        services.m_cookies = &cookies;
        services.m_prompts = &prompts;
        services.m_cacheFolder = temp / "cache";
        // Two cached sites, one of them on a port of its own.
        for (const char* site : {"http/www.example.com", "http/127.0.0.1 29410"})
            std::filesystem::create_directories(services.m_cacheFolder + "/" + site + "/index");
        for (const CCatalogEntry& entry : DialogCatalog())
            entry.m_open(services, save);
        app.ExitInstance();
    }
    LeaveProgramHome();
    std::printf("%d screenshots in %s\n", g_written, folder.toLocal8Bit().constData());
    return g_failed == 0 ? 0 : 1;
}
