#pragma once

#include "burst_timer.h"
#include "failure.h"
#include "line_event_watch.h"
#include "line_guard.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>

#include <chrono>

// The one serial port, opened by number at 38400 baud, 8 data bits, no parity, 1 stop bit.
// Everything it reports reaches its owner on the event loop.
class CommPort : public QObject
{
    Q_OBJECT

public:
    // `lineDriver` is what asks the driver for the line's events.
    explicit CommPort(std::unique_ptr<LineEventWatch::Driver> lineDriver
                      = LineEventWatch::ttyDriver(),
                      QObject *parent = nullptr);

    // Chooses the device that port `number` names; fails when no device can have that number.
    [[nodiscard]] Failure setCommPort(int number);
    [[nodiscard]] Failure open();
    bool isOpen() const { return m_port.isOpen(); }
    int commPort() const { return m_number; }

    // Hands the bytes to the OS at once; whatever the OS cannot take yet follows from the loop.
    [[nodiscard]] Failure output(const QByteArray &bytes);
    // Waits, without running the event loop, until everything written is with the OS.
    bool waitForOutput(std::chrono::milliseconds timeout);
    // What is written but not yet with the OS.
    qint64 pendingOutput() const { return m_port.bytesToWrite(); }
    bool hasInput() const { return m_port.bytesAvailable() > 0; }
    // Everything waiting, possibly nothing.
    QByteArray input() { return m_port.readAll(); }
    void close();

Q_SIGNALS:
    // An arrival of input is waiting (the bytes that came back to back), or a modem line
    // changed, or the line reported an error, or the device went away. `inputEnded`: nothing
    // more of the waiting input can follow, because the line went quiet after it or the device
    // went away.
    void notified(bool inputEnded);
    // The line went quiet with no input waiting: the input before was all there is for now.
    void inputPaused();
    // The device went away (unplugged, or its far end hung up). The port is still open.
    void deviceLost(const QString &reason);

private:
    void onError(QSerialPort::SerialPortError error);
    void onBurstEnded(bool quiet);

    QSerialPort m_port;
    BurstTimer m_burst;
    // Declared after the port: it must stop before the port's descriptor closes.
    LineEventWatch m_lineEvents;
    // Destroyed before the port, so that it lets go of the port before the port closes.
    LineGuard m_guard;
    int m_number = 0;
    QString m_path;
    bool m_lost = false;
};
