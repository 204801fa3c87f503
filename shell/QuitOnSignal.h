#pragma once
// Ends the program in order when the process is asked to stop (SIGTERM, as
// at the end of a desktop session, SIGHUP when its terminal goes, or SIGINT
// from a terminal), so that the shutdown still saves the settings and stores
// and tells the other running copies, and the program ends with status 0.
// The signal handler only notes the request and writes a byte to a socket;
// the UI thread reads it, ends every modal dialog that is open (a start-up
// action may have opened one before the main loop runs) and ends the event
// loops, without asking the windows to close (nobody is there to answer).
//
// One object, made on the UI thread before start-up runs, so that a signal
// is never left to its default action (which ends the process unsaved); the
// old handlers come back when it goes. A request that came before the main
// loop started is seen through IsRequested, and the caller then does not
// enter that loop at all.

#include <QObject>

#include <csignal>

class QSocketNotifier;

class CQuitOnSignal : public QObject
{
    Q_OBJECT

public:
    CQuitOnSignal();
    ~CQuitOnSignal() override;

    // Whether a stop signal has come since this object was made.
    static bool IsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnRequest();

    bool m_filtering = false;
    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_oldTerm{};
    struct sigaction m_oldInt{};
    struct sigaction m_oldHup{};
};
