#pragma once

#include "failure.h"
#include "hang_up_watch.h"
#include "line_event_watch.h"
#include "line_guard.h"
#include "receiver.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>

#include <chrono>

// The one serial port, opened by number at 38400 baud, 8 data bits, no parity, 1 stop bit.
// Everything it reports reaches its owner on the event loop: what it received as entries of the
// receive log, and the device's loss.
class CommPort : public QObject
{
    Q_OBJECT

public:
    using Clock = Receiver::Clock;

    // `clock` stamps the entries; `lineDriver` is what asks the driver for the line's events.
    explicit CommPort(Clock clock,
                      std::unique_ptr<LineEventWatch::Driver> lineDriver
                      = LineEventWatch::ttyDriver(),
                      QObject *parent = nullptr);

    void setClock(Clock clock) { m_receiver.setClock(std::move(clock)); }

    // Chooses the device that port `number` names; fails when no device can have that number.
    [[nodiscard]] Failure setCommPort(int number);
    [[nodiscard]] Failure open();
    bool isOpen() const { return m_port.isOpen(); }
    int commPort() const { return m_number; }

    // Hands the bytes to the OS at once; whatever the OS cannot take yet follows from the loop.
    // Fails when the port is closed or the OS refuses the bytes (the line has gone, say); the
    // loss itself is then reported from the loop.
    [[nodiscard]] Failure output(const QByteArray &bytes);
    // Waits, without running the event loop, until everything written is with the OS.
    bool waitForOutput(std::chrono::milliseconds timeout);
    // What is written but not yet with the OS.
    qint64 pendingOutput() const { return m_port.bytesToWrite(); }
    // Logs what is still waiting, what has come in since the last read included (during
    // waitForOutput(), say), since nothing can follow it, and closes the port. After the
    // device's loss it only closes. A guard that had stopped working by then is the failure; the
    // port is closed all the same.
    [[nodiscard]] Failure close();

Q_SIGNALS:
    // An entry for the receive log: an arrival of bytes, a line event (a modem line changed or
    // the line reported an error, one kind of change each), the device's loss, what waited at
    // the close. All but close()'s come from the loop, none from within a call of the owner's.
    void received(const QString &entry);
    // The device went away (unplugged, or its far end hung up), or the port can no longer read
    // from it; once for each open, after its entry. The port is still open.
    void deviceLost();
    // The port was opened, but a kill of Korvane would leave its line as it is: the message says
    // why and what to do.
    void unguarded(const QString &message);

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void reportLoss();

    // A child, so that what watches the port's signals can find it.
    QSerialPort m_port {this};
    Receiver m_receiver;
    // Declared after the port: they must stop before the port's descriptor closes.
    LineEventWatch m_lineEvents;
    HangUpWatch m_hangUps;
    // Destroyed before the port, so that it lets go of the port before the port closes.
    LineGuard m_guard;
    int m_number = 0;
    QString m_path;
    bool m_lost = false;
    // Within output(): a write's failure goes to its caller.
    bool m_writing = false;
};
