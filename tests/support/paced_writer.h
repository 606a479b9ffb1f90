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
    // Once finished: whether the line was quiet between two pieces, for as long as a reader waits
    // for `quiet` after a byte, exactly where the pieces meant it to be. A gap meant shorter than
    // `quiet` must have been played shorter, one meant longer at least twice as long: a machine
    // that held the writer up plays other arrivals than the pieces'.
    bool keptTo(std::chrono::microseconds quiet) const;

private:
    QList<Piece> m_pieces;
    // When each piece had been written, from the start.
    QList<std::chrono::microseconds> m_written;
    std::atomic<bool> m_finished = false;
    std::atomic<bool> m_failed = false;
    std::thread m_thread;
};
