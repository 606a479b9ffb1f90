#include "paced_writer.h"

#include <QTest>

PacedWriter::PacedWriter(PtyDevice &device, QList<Piece> pieces)
    : m_pieces(std::move(pieces))
    , m_thread([this, &device] {
        // Absolute deadlines, so that a late wake-up does not delay every piece after it.
        const auto start = std::chrono::steady_clock::now();
        for (const Piece &piece : m_pieces) {
            std::this_thread::sleep_until(start + piece.at);
            if (!device.write(piece.bytes))
                m_failed = true;
            m_written.append(std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - start));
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

bool PacedWriter::keptTo(std::chrono::microseconds quiet) const
{
    if (!m_finished || m_written.size() != m_pieces.size())
        return false;
    for (qsizetype i = 1; i < m_pieces.size(); ++i) {
        const auto meant = m_pieces[i].at - m_pieces[i - 1].at;
        const auto played = m_written[i] - m_written[i - 1];
        if (meant < quiet ? played >= quiet : played < 2 * quiet)
            return false;
    }
    return true;
}

bool PacedWriter::waitForFinished(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_finished.load(); }, timeoutMs) && !m_failed;
}
