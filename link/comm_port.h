#pragma once

#include "failure.h"
#include "line_guard.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>

// The one serial port, opened by number at 38400 baud, 8 data bits, no parity, 1 stop bit.
// Everything it reports reaches its owner on the event loop.
class CommPort : public QObject
{
    Q_OBJECT

public:
    explicit CommPort(QObject *parent = nullptr);

    // Chooses the device that port `number` names; fails when no device can have that number.
    [[nodiscard]] Failure setCommPort(int number);
    [[nodiscard]] Failure open();
    bool isOpen() const { return m_port.isOpen(); }
    int commPort() const { return m_number; }

    // Hands the bytes to the OS at once; whatever the OS cannot take yet follows from the loop.
    [[nodiscard]] Failure output(const QByteArray &bytes);
    // Waits, without running the event loop, until everything written is with the OS.
    bool waitForOutput(int msecs);
    // What is written but not yet with the OS.
    qint64 pendingOutput() const { return m_port.bytesToWrite(); }
    bool hasInput() const { return m_port.bytesAvailable() > 0; }
    // Everything waiting, possibly nothing.
    QByteArray input() { return m_port.readAll(); }
    void close();

Q_SIGNALS:
    // Input is waiting, or the line reported an event.
    void notified();
    // The device went away (unplugged, or its far end hung up). The port is still open.
    void deviceLost(const QString &reason);

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    // Destroyed before the port, so that it lets go of the port before the port closes.
    LineGuard m_guard;
    int m_number = 0;
    QString m_path;
    bool m_lost = false;
};
