#pragma once

#include "port_handle.h"

#include <QObject>

#include <memory>

// Tells when the line hangs up: its device went away (unplugged, switched off, its far end
// closed). QSerialPort cannot be relied on for that on Linux: from Qt 6.7.1 and 6.8 its read that
// finds the end of the file is passed over in silence, with its read notifier left on, so that the
// event loop spins; before that it is a read error that carries whatever errno an earlier call
// left behind. So a thread sleeps in the kernel on the line and
// wakes only when it hangs up: neither input nor output wakes it. On Windows QSerialPort's own
// reads fail when the device goes away, and nothing more is watched.
class HangUpWatch : public QObject
{
    Q_OBJECT

public:
    explicit HangUpWatch(QObject *parent = nullptr);
    ~HangUpWatch() override;

    // Watches the open line `port` until stop().
    void start(PortHandle port);
    // Returns once the thread has ended; no hungUp() follows, not even one already posted. Must
    // come before the port's descriptor is closed.
    void stop();

Q_SIGNALS:
    // The line hung up; once for each start().
    void hungUp();

private:
    class Sleeper;

    std::unique_ptr<Sleeper> m_sleeper;
    // hungUp() posted before the latest start() or stop() is dropped on arrival.
    int m_generation = 0;
};
