#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// A log that only grows, held compactly: in chunks of Latin-1, one byte a character, a chunk
// widened to UTF-16 only once a character needs it; and an index of where its lines start. A
// line here is a piece of the text of at most kMaxLineLength characters, so that a reader never
// has to take in more than that at once: any of CR LF, CR and LF ends one, and text that runs on
// without a line break is cut into lines of that length, which isCut() tells from ended ones. A
// reader that wants a whole line joins its cut pieces; neither the breaks nor the cuts change
// the text.
class LogText
{
public:
    // A surrogate pair is never cut in two, so a line may be one longer than this.
    static constexpr qsizetype kMaxLineLength = 512;

    qsizetype size() const { return m_size; }
    // At least one: an empty log is one empty line.
    qsizetype lineCount() const { return m_lineCount; }

    // Costs time in proportion to the entry, whatever the log holds.
    void append(QStringView entry);
    void clear();

    QChar at(qsizetype position) const;
    // The text between two positions, exactly as logged.
    QString mid(qsizetype from, qsizetype to) const;

    qsizetype lineStart(qsizetype line) const;
    // Where the line's characters end, before the line break that ends it, if any.
    qsizetype lineEnd(qsizetype line) const;
    // Whether the line goes on in the next one, cut for length rather than ended.
    bool isCut(qsizetype line) const;
    // The line that holds `position`; a position within a line break belongs to the line before.
    qsizetype lineAt(qsizetype position) const;

    // The text as copied, where a CR LF that ends a line is one character: its size, the offset
    // in it of a position, and the position of an offset (after a CR LF, never within one). Cost
    // time in proportion to a chunk at most.
    qsizetype copiedSize() const { return m_size - m_pairs; }
    qsizetype copiedOffset(qsizetype position) const;
    qsizetype positionOfCopied(qsizetype offset) const;

private:
    // Small enough that a line start fits 16 bits even a character or two past the chunk's end,
    // where a line break at the end of the chunk puts it.
    static constexpr qsizetype kChunkSize = 1 << 15;

    struct Chunk
    {
        QByteArray latin1;
        QString wide;
        bool isWide = false;
        // Where the lines recorded while this chunk was the last start, from the chunk's start.
        QList<quint16> lineStarts;
        // The number of the first of those lines.
        qsizetype firstLine = 0;
        // How many CR LFs that end a line came before the chunk.
        qsizetype pairsBefore = 0;
    };

    void startLine(qsizetype position);
    Chunk &chunkFor(qsizetype position);
    // The chunk whose lineStarts hold the line, which must not be line 0.
    const Chunk &chunkOfLine(qsizetype line) const;
    // Whether `position` is the LF of a CR LF that ends a line, one line break.
    bool isPairedLf(qsizetype position) const;

    std::vector<Chunk> m_chunks;
    qsizetype m_size = 0;
    qsizetype m_lineCount = 1;
    // Characters in the last line so far.
    qsizetype m_lastLineLength = 0;
    // CR LFs that end a line.
    qsizetype m_pairs = 0;
};
