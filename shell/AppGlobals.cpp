/*
 * Starts and stops the process-wide services. InitGlobalsAtStart installs the shell's hooks,
 * starts sockets, loads the stores and settings, and creates the transfer manager with its
 * callbacks. ShutdownGlobals tears this down once, and only after a start, beginning by clearing
 * the prompt window. Worker notifications are posted as WM_WORKER_NOTIFY to that prompt window,
 * which is held in an atomic so that it can be read off the UI thread while it changes.
 */
#include "shell/AppGlobals.h"

#include "Common/SslCertificateStore.h"
#include "Common/SslClientSettings.h"
#include "foundation/desktop/ShellHooks.h"
#include "foundation/files/PathUtils.h"
#include "foundation/stores/CookieStore.h"
#include "foundation/stores/DataFolderFile.h"
#include "foundation/stores/PasswordStore.h"
#include "foundation/stores/Settings.h"
#include "foundation/stores/UrlHistory.h"
#include "foundation/threads/PeriodicPoster.h"
#include "transfer/auth/PromptRequestQueue.h"
#include "transfer/base/LogRegistry.h"
#include "transfer/jobs/TransferManager.h"
#include "transfer/net/Connection.h"
#include "shell/HelpFile.h"

#include <atomic>

namespace
{
std::atomic<WindowHandle> g_promptWindow{nullptr};
bool g_started = false;

int PostWorkerNotification(int code)
{
    // The code travels as wParam; the result is 1 when the post succeeded and 0 otherwise.
    return PostMessage(g_promptWindow.load(), WM_WORKER_NOTIFY, static_cast<WPARAM>(code), 0) ? 1 : 0;
}

// The transfer manager's callbacks carry the notification code as their
// user value.
int NotifyFromTransferManager(int code)
{
    return NotifyMainFrame(code);
}

void ReloadPasswords()
{
    (void)LoadPasswordStore();
}

void ReloadCookies()
{
    (void)LoadCookieStore();
}
} // namespace

void InstallShellServices()
{
    // Installed before any other step of the start, so every later step already has them.
    SetNotifyMainFrameHook(PostWorkerNotification);
    SetLoadPasswordsHook(ReloadPasswords);
    SetLoadCookiesHook(ReloadCookies);
    SetHelpFilePathHook(FindHelpFilePath);
}

int InitGlobalsAtStart()
{
    InstallShellServices();
    (void)SocketsStartup(1);
    LoadPasswords();
    LoadCookies();
    LoadHistory();
    LoadSettingsAtStartup();
    // Certificates the user accepted always; asking happens per handshake,
    // through the prompt queue.
    GetSslClientSettings().SetAcceptedCertificatesFile(GetDataFolderFilePath(kAcceptedCertificatesFileName));
    CreateTransferManager();
    if (CTransferManager* manager = GetTransferManager())
    {
        // Each kind of event gets its own code (added 0, group 2, removed 1), and that code is
        // what the main frame receives.
        manager->SetCallback(NotifyFromTransferManager, 0, kTransferCallbackAdded);
        manager->SetCallback(NotifyFromTransferManager, 2, kTransferCallbackGroup);
        manager->SetCallback(NotifyFromTransferManager, 1, kTransferCallbackRemoved);
    }
    g_started = true;
    return 1;
}

void ShutdownGlobals()
{
    // A second call, or a call without a start, does nothing.
    if (!g_started)
        return;
    g_started = false;
    // No worker may notify a window that is about to go.
    SetPromptWindow(nullptr);
    // Periodic posts, the transfer manager, the prompt queue and the logs go first; only then are
    // the stores saved and sockets stopped.
    RemoveAllPeriodicPosts();
    DestroyTransferManager();
    DestroyPromptQueue();
    DestroyLogManager();
    (void)SavePasswordStore();
    (void)SaveCookieStore();
    (void)SaveAllSettings();
    (void)SocketsStartup(0);
}

void SetPromptWindow(WindowHandle window)
{
    g_promptWindow.store(window);
}

WindowHandle GetPromptWindow()
{
    return g_promptWindow.load();
}
