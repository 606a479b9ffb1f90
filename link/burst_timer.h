#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Makes the bytes that come back to back one arrival, the way a person reading the line would
// count them: a burst ends once the line has been quiet for kQuiet, long enough to join a UART's
// FIFO pieces and a USB adapter's packets 16 ms apart, or at the first read kCap or more after its
// first byte while the line stays busy, so that a device that never pauses still shows steadily.
// Nothing runs while the line is silent.
class BurstTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kQuiet {20};
    static constexpr std::chrono::milliseconds kCap {50};

    // `osHasInput` tells whether bytes are waiting in the OS that the port has not read yet.
    explicit BurstTimer(std::function<bool()> osHasInput, QObject *parent = nullptr);

    // Bytes arrived: the first starts a burst, each one keeps it going.
    void bytesArrived();
    // The port is closing: the next byte starts a new burst.
    void stop();

Q_SIGNALS:
    // The burst is over; `quiet` when the line went quiet after it, false when the cap cut it
    // while the line was still busy, from within the read. A burst that follows a cut may end
    // quiet without a byte.
    void ended(bool quiet);

private:
    void startBurst();
    void onTimeout();
    // Arms the timer for `due`, both counted from the burst's first byte.
    void armFor(std::chrono::nanoseconds due, std::chrono::nanoseconds now);

    std::function<bool()> m_osHasInput;
    QTimer m_timer;
    QElapsedTimer m_sinceFirst;
    // Counted from the burst's first byte: the last byte (before it, once a cut began the burst)
    // and when the timer falls due.
    std::chrono::nanoseconds m_last {0};
    std::chrono::nanoseconds m_due {0};
};
