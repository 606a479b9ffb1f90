#include "log_text.h"

#include <algorithm>

void LogText::append(QStringView entry)
{
    // A CR LF is one line break only within an entry, as the entries are what the view is told.
    bool afterCr = false;
    qsizetype i = 0;
    while (i < entry.size()) {
        Chunk &chunk = chunkFor(m_size);
        const qsizetype room = kChunkSize - (m_size - qsizetype(m_chunks.size() - 1) * kChunkSize);
        const QStringView piece = entry.sliced(i, std::min(room, entry.size() - i));
        i += piece.size();

        if (!chunk.isWide) {
            const bool latin1 = std::all_of(piece.begin(), piece.end(),
                                            [](QChar c) { return c.unicode() < 0x100; });
            if (latin1) {
                const qsizetype old = chunk.latin1.size();
                chunk.latin1.resize(old + piece.size());
                char *out = chunk.latin1.data() + old;
                for (const QChar c : piece)
                    *out++ = char(c.unicode());
            } else {
                chunk.wide = QString::fromLatin1(chunk.latin1);
                chunk.wide.reserve(kChunkSize);
                chunk.latin1 = QByteArray();
                chunk.isWide = true;
            }
        }
        if (chunk.isWide)
            chunk.wide.append(piece);

        for (const QChar c : piece) {
            ++m_size;
            if (c == u'\n' && afterCr) {
                // The line the CR started begins after the LF; the CR may have ended the chunk
                // before this one.
                auto last = m_chunks.rbegin();
                while (last->lineStarts.isEmpty())
                    ++last;
                ++last->lineStarts.back();
                ++m_pairs;
                afterCr = false;
                continue;
            }
            afterCr = c == u'\r';
            if (c == u'\r' || c == u'\n') {
                startLine(m_size);
                continue;
            }
            if (m_lastLineLength >= kMaxLineLength && !c.isLowSurrogate())
                startLine(m_size - 1);
            ++m_lastLineLength;
        }
    }
}

void LogText::clear()
{
    m_chunks = {};
    m_size = 0;
    m_lineCount = 1;
    m_lastLineLength = 0;
    m_pairs = 0;
}

void LogText::startLine(qsizetype position)
{
    Chunk &chunk = m_chunks.back();
    chunk.lineStarts.append(quint16(position - qsizetype(m_chunks.size() - 1) * kChunkSize));
    ++m_lineCount;
    m_lastLineLength = 0;
}

LogText::Chunk &LogText::chunkFor(qsizetype position)
{
    if (qsizetype(m_chunks.size()) * kChunkSize > position)
        return m_chunks.back();
    if (!m_chunks.empty())
        m_chunks.back().lineStarts.squeeze();
    Chunk &chunk = m_chunks.emplace_back();
    chunk.latin1.reserve(kChunkSize);
    chunk.firstLine = m_lineCount;
    chunk.pairsBefore = m_pairs;
    return chunk;
}

const LogText::Chunk &LogText::chunkOfLine(qsizetype line) const
{
    const auto after
        = std::upper_bound(m_chunks.begin(), m_chunks.end(), line,
                           [](qsizetype l, const Chunk &c) { return l < c.firstLine; });
    return *(after - 1);
}

QChar LogText::at(qsizetype position) const
{
    const Chunk &chunk = m_chunks[size_t(position / kChunkSize)];
    const qsizetype offset = position % kChunkSize;
    return chunk.isWide ? chunk.wide[offset] : QChar(char16_t(uchar(chunk.latin1[offset])));
}

QString LogText::mid(qsizetype from, qsizetype to) const
{
    QString text;
    text.reserve(to - from);
    while (from < to) {
        const Chunk &chunk = m_chunks[size_t(from / kChunkSize)];
        const qsizetype offset = from % kChunkSize;
        const qsizetype length = std::min(kChunkSize - offset, to - from);
        if (chunk.isWide)
            text.append(QStringView(chunk.wide).sliced(offset, length));
        else
            text.append(QLatin1StringView(chunk.latin1.constData() + offset, length));
        from += length;
    }
    return text;
}

qsizetype LogText::lineStart(qsizetype line) const
{
    if (line == 0)
        return 0;
    const Chunk &chunk = chunkOfLine(line);
    const qsizetype base = qsizetype(&chunk - m_chunks.data()) * kChunkSize;
    return base + chunk.lineStarts[line - chunk.firstLine];
}

qsizetype LogText::lineEnd(qsizetype line) const
{
    const qsizetype start = lineStart(line);
    qsizetype end = line + 1 < m_lineCount ? lineStart(line + 1) : m_size;
    if (end > start && at(end - 1) == u'\n')
        --end;
    if (end > start && at(end - 1) == u'\r')
        --end;
    return end;
}

bool LogText::isCut(qsizetype line) const
{
    return line + 1 < m_lineCount && lineEnd(line) == lineStart(line + 1);
}

qsizetype LogText::lineAt(qsizetype position) const
{
    qsizetype low = 0;
    qsizetype high = m_lineCount - 1;
    while (low < high) {
        const qsizetype middle = low + (high - low + 1) / 2;
        if (lineStart(middle) <= position)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

bool LogText::isPairedLf(qsizetype position) const
{
    // The line a CR LF ends starts after its LF; one that began at the LF had a CR of its own
    // before, ending the entry before.
    return position > 0 && at(position) == u'\n' && at(position - 1) == u'\r'
        && lineStart(lineAt(position)) != position;
}

qsizetype LogText::copiedOffset(qsizetype position) const
{
    if (m_chunks.empty())
        return 0;
    const size_t index = std::min(size_t(position / kChunkSize), m_chunks.size() - 1);
    qsizetype pairs = m_chunks[index].pairsBefore;
    for (qsizetype at = qsizetype(index) * kChunkSize; at < position; ++at)
        pairs += isPairedLf(at);
    return position - pairs;
}

qsizetype LogText::positionOfCopied(qsizetype offset) const
{
    if (m_chunks.empty())
        return 0;
    // The last chunk that starts at or before the offset.
    const auto after = std::upper_bound(
        m_chunks.begin(), m_chunks.end(), offset, [this](qsizetype wanted, const Chunk &chunk) {
            return wanted < qsizetype(&chunk - m_chunks.data()) * kChunkSize - chunk.pairsBefore;
        });
    const auto chunk = after - 1;
    qsizetype position = qsizetype(chunk - m_chunks.begin()) * kChunkSize;
    for (qsizetype at = position - chunk->pairsBefore; position < m_size;) {
        if (isPairedLf(position)) {
            ++position;
            continue;
        }
        if (at == offset)
            break;
        ++position;
        ++at;
    }
    return position;
}
