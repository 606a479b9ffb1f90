#include "paced_writer.h"

#include <QTest>

PacedWriter::PacedWriter(PtyDevice &device, QList<Piece> pieces)
    : m_thread([this, &device, pieces = std::move(pieces)] {
        // Absolute deadlines, so that a late wake-up does not delay every piece after it.
        const auto start = std::chrono::steady_clock::now();
        for (const Piece &piece : pieces) {
            std::this_thread::sleep_until(start + piece.at);
            if (!device.write(piece.bytes))
                m_failed = true;
        }
        m_finished = true;
    })
{ }

PacedWriter::~PacedWriter()
{
    m_thread.join();
}

QList<PacedWriter::Piece> PacedWriter::pieces(const QByteArray &bytes, qsizetype size,
                                              std::chrono::microseconds gap,
                                              std::chrono::microseconds start)
{
    QList<Piece> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        pieces.append({bytes.mid(at, size), start + gap * (at / size)});
    return pieces;
}

bool PacedWriter::waitForFinished(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_finished.load(); }, timeoutMs) && !m_failed;
}
