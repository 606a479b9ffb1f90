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
    // Fails when the port is closed or the OS refuses the bytes (the line has gone, say); the
    // loss itself is then reported from the loop.
    [[nodiscard]] Failure output(const QByteArray &bytes);
    // Waits, without running the event loop, until everything written is with the OS.
    bool waitForOutput(std::chrono::milliseconds timeout);
    // What is written but not yet with the OS.
    qint64 pendingOutput() const { return m_port.bytesToWrite(); }
    // Reads what the OS holds and reports, as one bytesRead(), everything read but not reported
    // yet (what came in during waitForOutput(), say): for a close, after which nothing can be.
    void readWaitingInput();
    // Closes the port. A guard that had stopped working by then is the failure; the port is
    // closed all the same.
    [[nodiscard]] Failure close();

Q_SIGNALS:
    // All but readWaitingInput()'s bytesRead() come from the loop, none from within a call of the
    // owner's.
    // Bytes were read from the line. They come back to back with what came before until
    // inputQuiet() or inputCut().
    void bytesRead(const QByteArray &bytes);
    // The line has been quiet for BurstTimer::kQuiet since the last bytes; it may come after an
    // inputCut() with no bytes between.
    void inputQuiet();
    // The bytes read since the first of the arrival have come for BurstTimer::kCap or more and
    // the line is still busy; the next bytes begin an arrival of their own.
    void inputCut();
    // A modem line changed or the line reported an error, one kind of change each.
    void lineEvent();
    // The device went away (unplugged, or its far end hung up). The port is still open.
    void deviceLost(const QString &reason);
    // The port was opened, but a kill of Korvane would leave its line as it is: the message says
    // why and what to do.
    void unguarded(const QString &message);

private:
    void onReadyRead();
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
    // Whether bytes were read since the last arrival ended.
    bool m_arrivalHasBytes = false;
    // Within output(): a write's failure goes to its caller.
    bool m_writing = false;
};
