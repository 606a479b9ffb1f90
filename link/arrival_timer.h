#pragma once

#include "port_handle.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

// Makes the bytes that come back to back one arrival, the way a person reading the line would
// count them: an arrival ends once the line has been quiet for kQuiet, long enough to join a
// UART's FIFO pieces and a USB adapter's packets 16 ms apart, or at the first read kCap or more
// after its first byte while the line stays busy, so that a device that never pauses still shows
// steadily. Nothing runs while the line is silent.
class ArrivalTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kQuiet {20};
    static constexpr std::chrono::milliseconds kCap {50};

    explicit ArrivalTimer(QObject *parent = nullptr);

    // The port opened on `line`, which the timer asks whether bytes are waiting that no read has
    // taken yet.
    void start(PortHandle line);
    // Bytes arrived: the first starts an arrival, each one keeps it going.
    void bytesArrived();
    // The port is closing: the next byte starts a new arrival.
    void stop();

Q_SIGNALS:
    // The arrival is over; `quiet` when the line went quiet after it, false when the cap cut it
    // while the line was still busy, from within the read. An arrival that follows a cut may end
    // quiet without a byte.
    void ended(bool quiet);

private:
    void startArrival();
    void onTimeout();
    // Arms the timer for `due`, both counted from the arrival's first byte.
    void armFor(std::chrono::nanoseconds due, std::chrono::nanoseconds now);

    PortHandle m_line {};
    QTimer m_timer;
    QElapsedTimer m_sinceFirst;
    // Counted from the arrival's first byte: the last byte (before it, once a cut began the
    // arrival) and when the timer falls due.
    std::chrono::nanoseconds m_last {0};
    std::chrono::nanoseconds m_due {0};
};
