// Writes a PNG of every window and dialog of the program into one folder
// (the first argument; "screenshots" when none is given), so that anyone
// can look at them all at once. The program runs in a temporary home, as a
// first start does: the main window is taken with a task window that has
// checked a small local site, then every dialog of the catalogue in each of
// its states. Run it on Qt's offscreen platform (tools/screenshots does).

#include "tools/WindowCatalog.h"

#include "checker/TaskSettings.h"
#include "checker/ui/TanglewardenDoc.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/CookieStore.h"
#include "foundation/stores/PasswordStore.h"
#include "foundation/stores/Settings.h"
#include "platform/ui/RecordingModalDriver.h"
#include "shell/LinkTreeFrame.h"
#include "shell/LinkTreeView.h"
#include "shell/MainFrame.h"
#include "shell/TanglewardenApp.h"
#include "shell/TanglewardenDocManager.h"
#include "transfer/auth/PromptRequestQueue.h"

#include "tests/support/ProgramHome.h"

#include <QDir>
#include <QPixmap>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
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

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A few pages with one broken link, checked in a task window.
std::string MakeSampleProject(const std::string& home)
{
    const std::string site = home + "/site";
    std::filesystem::create_directories(site);
    WriteFile(site + "/index.html",
              "<html><head><title>Sample site</title></head><body>\n"
              "<a href=\"about.html\">About</a> <a href=\"news.html\">News</a>\n"
              "<a href=\"missing.html\">Missing page</a> <img src=\"logo.png\">\n</body></html>\n");
    WriteFile(site + "/about.html", "<a href=\"index.html\">Home</a>\n");
    WriteFile(site + "/news.html", "<a href=\"index.html\">Home</a> <a href=\"about.html\">About</a>\n");
    WriteFile(site + "/logo.png", "not really an image");
    const std::string project = home + "/sample.vbb";
    CPropertySet settings;
    CTaskSettings task(site + "/index.html");
    task.SetInt(TASK_RECURSION, 3);
    CTanglewardenDoc document(settings);
    document.SetTask(&task);
    return document.OnSaveDocument(project) ? project : std::string();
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
        CTanglewardenApp app;
        app.AddWindowRegistration(CLinkTreeFrame::RegisterTaskWindow);
        const std::string project = MakeSampleProject(temp.Path());
        if (!project.empty() && app.InitInstance({project}) && app.GetMainWindow())
        {
            CMainFrame& frame = *app.GetMainWindow();
            frame.resize(1000, 700);
            const std::vector<CTanglewardenDoc*> tasks = app.GetDocManager()->GetDocumentsOfKind(kKindTask);
            if (CLinkTreeView* tree = tasks.empty() ? nullptr : CLinkTreeFrame::FindTreeView(*tasks[0]))
            {
                CLinkChecker& engine = tree->GetEngine();
                if (!QTest::qWaitFor([&] { return engine.GetLinkCount() > 1 && !engine.IsRunning(); }, 20000))
                    std::fprintf(stderr, "the check did not end in time\n");
            }
            QTest::qWait(200);
            Save(folder, "main-window", frame);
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
        const WindowLook save = [&folder](const std::string& name, QWidget& window) { Save(folder, name, window); };
        for (const CCatalogEntry& entry : DialogCatalog())
            entry.m_open(services, save);
        app.ExitInstance();
    }
    LeaveProgramHome();
    std::printf("%d screenshots in %s\n", g_written, folder.toLocal8Bit().constData());
    return g_failed == 0 ? 0 : 1;
}
