#pragma once

#include <QObject>

class QGuiApplication;
class QSocketNotifier;

// Tells when Korvane is being ended from outside its window: by SIGTERM, SIGINT or SIGHUP, by
// the desktop session ending, or by the application quitting; so that it can hang up the line
// the way closing its window does. The signal handler only writes the signal's number to a
// socket; everything else happens on the event loop.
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
