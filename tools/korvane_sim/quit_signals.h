#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT, SIGTERM and SIGHUP into a Qt signal, so that the simulator stops through its
// event loop and its destructors remove the port link. The signals are read from a signalfd;
// no handler runs in signal context.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    // Call first thing in main: only threads started afterwards inherit the blocked mask, and a
    // thread that does not block them would be killed by them instead.
    static void block();

    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    void caught(int signalNumber);

private:
    void readSignal();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
