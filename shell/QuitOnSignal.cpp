#include "shell/QuitOnSignal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
volatile sig_atomic_t g_writeFd = -1;
volatile sig_atomic_t g_requested = 0;

void OnStopSignal(int)
{
    g_requested = 1;
    const char byte = 1;
    if (g_writeFd >= 0)
        (void)!::write(g_writeFd, &byte, 1);
}

// More nested dialogs than this are not opened by anything in the program;
// the bound only keeps the loop finite.
constexpr int kMostModalDialogs = 32;
} // namespace

CQuitOnSignal::CQuitOnSignal()
{
    g_requested = 0;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0)
        return;
    g_writeFd = m_fds[0];
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnRequest(); });
    struct sigaction action{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &m_oldTerm);
    ::sigaction(SIGINT, &action, &m_oldInt);
    ::sigaction(SIGHUP, &action, &m_oldHup);
}

CQuitOnSignal::~CQuitOnSignal()
{
    if (m_fds[0] < 0)
        return;
    ::sigaction(SIGTERM, &m_oldTerm, nullptr);
    ::sigaction(SIGINT, &m_oldInt, nullptr);
    ::sigaction(SIGHUP, &m_oldHup, nullptr);
    g_writeFd = -1;
    if (m_filtering)
        qApp->removeEventFilter(this);
    delete m_notifier;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

bool CQuitOnSignal::IsRequested()
{
    return g_requested != 0;
}

void CQuitOnSignal::OnRequest()
{
    char buffer[16];
    while (::read(m_fds[1], buffer, sizeof buffer) > 0)
    {
    }
    // A modal dialog runs a loop of its own, which must end before the
    // code that opened it can go on to the shutdown. Each is cancelled, as
    // the user's Escape would.
    for (int i = 0; i < kMostModalDialogs; ++i)
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (modal == QApplication::activeModalWidget() && modal->isVisible())
            break; // it will not go; the loops' ends below still apply
    }
    // Code that goes on after its dialog may open another one on the way
    // out; that one is cancelled as soon as it shows.
    if (!m_filtering)
    {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    // exit, not quit: quit first asks every window to close, and a window
    // with unsaved changes asks the user, whose question the filter above
    // cancels at once, so the close and with it the quit would be refused
    // and the program left running with every later question cancelled.
    // The shutdown after the loop closes the windows without asking.
    QCoreApplication::exit(0);
}

bool CQuitOnSignal::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show)
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isModal())
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
