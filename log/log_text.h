#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// A log that only grows, held compactly: in chunks of Latin-1, one byte a character, a chunk
// widened to UTF-16 only once a character needs it; and an index of where its pieces start. A
// piece is a line of the log, or at most kMaxPieceLength characters of a longer one, so that a
// reader never has to take in more than that at once: any of CR LF, CR and LF ends a line
// and with it a piece, and a line that runs on is cut into pieces of that length, which isCut()
// tells from ended ones. A reader that wants a whole line joins its cut pieces; neither the
// breaks nor the cuts change the text.
class LogText
{
public:
    // A surrogate pair is never cut in two, so a piece may be one longer than this.
    static constexpr qsizetype kMaxPieceLength = 512;
    // A paragraph is what a reader lays out at once: a line of the log, or this much of a longer
    // one, so that no change of the reader's width lays out more than one paragraph of it anew.
    static constexpr qsizetype kParagraphLength = 32768;
    static_assert(kParagraphLength % kMaxPieceLength == 0);

    struct Paragraph
    {
        qsizetype start = 0;
        // Where its characters end, before the line break that ends it, if any.
        qsizetype end = 0;
        // Where the next paragraph starts: after the line break, or at `end` where a long line
        // goes on; -1 for the last paragraph of the log.
        qsizetype next = -1;
        bool operator==(const Paragraph &) const = default;
    };

    qsizetype size() const { return m_size; }
    // At least one: an empty log is one empty piece.
    qsizetype pieceCount() const { return m_pieceCount; }

    // Costs time in proportion to the entry, whatever the log holds.
    void append(QStringView entry);
    void clear();

    QChar at(qsizetype position) const;
    // The text between two positions, exactly as logged.
    QString mid(qsizetype from, qsizetype to) const;

    qsizetype pieceStart(qsizetype piece) const;
    // Where the piece's characters end, before the line break that ends it, if any.
    qsizetype pieceEnd(qsizetype piece) const;
    // Whether the piece's line goes on in the next piece, cut for length rather than ended.
    bool isCut(qsizetype piece) const;
    // The piece that holds `position`; a position within a line break belongs to the piece before.
    qsizetype pieceAt(qsizetype position) const;

    // The paragraph that holds `position`; a position within a line break is the line's end.
    // Where a paragraph starts does not depend on how much of its line has arrived.
    Paragraph paragraphAt(qsizetype position) const;
    std::optional<Paragraph> paragraphBefore(const Paragraph &paragraph) const;
    // The line around a position, with the line break that ends it.
    std::pair<qsizetype, qsizetype> lineAround(qsizetype position) const;
    // The text between two positions with each line break, whichever it was, as one LF.
    QString withBreaksAsLf(qsizetype from, qsizetype to) const;

    // The LFs of the CR LFs that end a line, each one line break with its CR: how many the log
    // holds, how many come before a position, and the position before which `count` characters
    // stand that are none of them (after such an LF, never before it). Cost time in proportion to
    // a chunk at most.
    qsizetype pairedLfCount() const { return m_pairs; }
    qsizetype pairedLfsBefore(qsizetype position) const;
    qsizetype positionAfterUnpaired(qsizetype count) const;

private:
    // Small enough that a piece's start fits 16 bits even a character or two past the chunk's end,
    // where a line break at the end of the chunk puts it.
    static constexpr qsizetype kChunkSize = 1 << 15;

    struct Chunk
    {
        QByteArray latin1;
        QString wide;
        bool isWide = false;
        // Where the pieces recorded while this chunk was the last start, from the chunk's start.
        QList<quint16> pieceStarts;
        // The number of the first of those pieces.
        qsizetype firstPiece = 0;
        // How many CR LFs that end a line came before the chunk.
        qsizetype pairsBefore = 0;
    };

    void startPiece(qsizetype position);
    Chunk &chunkFor(qsizetype position);
    // The chunk whose pieceStarts hold the piece, which must not be piece 0.
    const Chunk &chunkOfPiece(qsizetype piece) const;
    // Whether `position` is the LF of a CR LF that ends a line, one line break.
    bool isPairedLf(qsizetype position) const;

    std::vector<Chunk> m_chunks;
    qsizetype m_size = 0;
    qsizetype m_pieceCount = 1;
    // Characters in the last piece so far.
    qsizetype m_lastPieceLength = 0;
    // CR LFs that end a line.
    qsizetype m_pairs = 0;
};
