#pragma once

#include "pty_device.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <chrono>
#include <thread>

// Plays a device the way real lines hand bytes over, from a thread of its own so that the event
// loop under test runs meanwhile: each piece is written at its own moment after the start, as a
// UART raises its interrupt per FIFO load, a USB adapter sends a packet every few milliseconds,
// and a slow line trickles byte by byte.
class PacedWriter
{
public:
    struct Piece
    {
        QByteArray bytes;
        std::chrono::microseconds at;
    };

    // `bytes` in pieces of `size`, `gap` apart, the first at `start`.
    static QList<Piece> pieces(const QByteArray &bytes, qsizetype size,
                               std::chrono::microseconds gap,
                               std::chrono::microseconds start = std::chrono::microseconds(0));

    PacedWriter(PtyDevice &device, QList<Piece> pieces);
    ~PacedWriter();
    PacedWriter(const PacedWriter &) = delete;
    PacedWriter &operator=(const PacedWriter &) = delete;

    // Runs the event loop until the last piece is written; false when a write failed.
    bool waitForFinished(int timeoutMs = 10000);

private:
    std::atomic<bool> m_finished = false;
    std::atomic<bool> m_failed = false;
    std::thread m_thread;
};
