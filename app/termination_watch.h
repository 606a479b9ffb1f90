#pragma once

#include <QObject>

class QSocketNotifier;

// Brings SIGTERM, SIGINT and SIGHUP onto the event loop, so that a Korvane told to end hangs up
// the line the way closing its window does. The handler only writes the signal's number to a
// socket; everything else happens on the loop.
class TerminationWatch : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatch(QObject *parent = nullptr);
    ~TerminationWatch() override;

Q_SIGNALS:
    void terminationRequested();

private:
    void onSignalled();

    QSocketNotifier *m_notifier = nullptr;
};
