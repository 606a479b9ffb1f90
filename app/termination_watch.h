#pragma once

#include <QObject>

class QGuiApplication;
class QSocketNotifier;

// Tells when Korvane is being ended from outside its window: by SIGTERM, SIGINT or SIGHUP, by
// the desktop session ending, or by the application quitting; so that it can hang up the line
// the way closing its window does. A signal that was ignored when Korvane started stays ignored.
// The signal handler only writes the signal's number to a socket; everything else happens on the
// event loop. On X11 the session's end is the session manager's Die, which Qt turns into quitting
// the application; saving the session is no end. On Windows, which has no such signals for a
// windowed program, the session's end comes through Qt as the application's quitting, from
// WM_ENDSESSION, while Windows waits for the answer; WM_QUERYENDSESSION only asks, and the
// session may go on.
class TerminationWatch : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatch(QGuiApplication &app, QObject *parent = nullptr);
    ~TerminationWatch() override;

Q_SIGNALS:
    void terminationRequested();

private:
    void onSignalled();

    QSocketNotifier *m_notifier = nullptr;
};
