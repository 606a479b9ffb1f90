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
        const QStringView slice = entry.sliced(i, std::min(room, entry.size() - i));
        i += slice.size();

        if (!chunk.isWide) {
            const bool latin1 = std::all_of(slice.begin(), slice.end(),
                                            [](QChar c) { return c.unicode() < 0x100; });
            if (latin1) {
                const qsizetype old = chunk.latin1.size();
                chunk.latin1.resize(old + slice.size());
                char *out = chunk.latin1.data() + old;
                for (const QChar c : slice)
                    *out++ = char(c.unicode());
            } else {
                chunk.wide = QString::fromLatin1(chunk.latin1);
                chunk.wide.reserve(kChunkSize);
                chunk.latin1 = QByteArray();
                chunk.isWide = true;
            }
        }
        if (chunk.isWide)
            chunk.wide.append(slice);

        for (const QChar c : slice) {
            ++m_size;
            if (c == u'\n' && afterCr) {
                // The piece the CR started begins after the LF; the CR may have ended the chunk
                // before this one.
                auto last = m_chunks.rbegin();
                while (last->pieceStarts.isEmpty())
                    ++last;
                ++last->pieceStarts.back();
                ++m_pairs;
                afterCr = false;
                continue;
            }
            afterCr = c == u'\r';
            if (c == u'\r' || c == u'\n') {
                startPiece(m_size);
                continue;
            }
            if (m_lastPieceLength >= kMaxPieceLength && !c.isLowSurrogate())
                startPiece(m_size - 1);
            ++m_lastPieceLength;
        }
    }
}

void LogText::clear()
{
    m_chunks = {};
    m_size = 0;
    m_pieceCount = 1;
    m_lastPieceLength = 0;
    m_pairs = 0;
}

void LogText::startPiece(qsizetype position)
{
    Chunk &chunk = m_chunks.back();
    chunk.pieceStarts.append(quint16(position - qsizetype(m_chunks.size() - 1) * kChunkSize));
    ++m_pieceCount;
    m_lastPieceLength = 0;
}

LogText::Chunk &LogText::chunkFor(qsizetype position)
{
    if (qsizetype(m_chunks.size()) * kChunkSize > position)
        return m_chunks.back();
    if (!m_chunks.empty())
        m_chunks.back().pieceStarts.squeeze();
    Chunk &chunk = m_chunks.emplace_back();
    chunk.latin1.reserve(kChunkSize);
    chunk.firstPiece = m_pieceCount;
    chunk.pairsBefore = m_pairs;
    return chunk;
}

const LogText::Chunk &LogText::chunkOfPiece(qsizetype piece) const
{
    const auto after
        = std::upper_bound(m_chunks.begin(), m_chunks.end(), piece,
                           [](qsizetype p, const Chunk &c) { return p < c.firstPiece; });
    return *(after - 1);
}

QChar LogText::at(qsizetype position) const
{
    const Chunk &chunk = m_chunks[size_t(position / kChunkSize)];
    const qsizetype within = position % kChunkSize;
    return chunk.isWide ? chunk.wide[within] : QChar(char16_t(uchar(chunk.latin1[within])));
}

QString LogText::mid(qsizetype from, qsizetype to) const
{
    QString text;
    text.reserve(to - from);
    while (from < to) {
        const Chunk &chunk = m_chunks[size_t(from / kChunkSize)];
        const qsizetype within = from % kChunkSize;
        const qsizetype length = std::min(kChunkSize - within, to - from);
        if (chunk.isWide)
            text.append(QStringView(chunk.wide).sliced(within, length));
        else
            text.append(QLatin1StringView(chunk.latin1.constData() + within, length));
        from += length;
    }
    return text;
}

qsizetype LogText::pieceStart(qsizetype piece) const
{
    if (piece == 0)
        return 0;
    const Chunk &chunk = chunkOfPiece(piece);
    const qsizetype base = qsizetype(&chunk - m_chunks.data()) * kChunkSize;
    return base + chunk.pieceStarts[piece - chunk.firstPiece];
}

qsizetype LogText::pieceEnd(qsizetype piece) const
{
    const qsizetype start = pieceStart(piece);
    qsizetype end = piece + 1 < m_pieceCount ? pieceStart(piece + 1) : m_size;
    if (end > start && at(end - 1) == u'\n')
        --end;
    if (end > start && at(end - 1) == u'\r')
        --end;
    return end;
}

bool LogText::isCut(qsizetype piece) const
{
    return piece + 1 < m_pieceCount && pieceEnd(piece) == pieceStart(piece + 1);
}

qsizetype LogText::pieceAt(qsizetype position) const
{
    qsizetype low = 0;
    qsizetype high = m_pieceCount - 1;
    while (low < high) {
        const qsizetype middle = low + (high - low + 1) / 2;
        if (pieceStart(middle) <= position)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

LogText::Paragraph LogText::paragraphAt(qsizetype position) const
{
    constexpr qsizetype kPieces = kParagraphLength / kMaxPieceLength;
    const qsizetype piece = pieceAt(position);
    // On the grid of pieces or where a line starts.
    qsizetype first = piece;
    while (first % kPieces != 0 && isCut(first - 1))
        --first;
    qsizetype last = piece;
    while ((last + 1) % kPieces != 0 && isCut(last))
        ++last;
    const qsizetype next = last + 1 < m_pieceCount ? pieceStart(last + 1) : -1;
    return {pieceStart(first), pieceEnd(last), next};
}

std::optional<LogText::Paragraph> LogText::paragraphBefore(const Paragraph &paragraph) const
{
    if (paragraph.start == 0)
        return {};
    return paragraphAt(pieceStart(pieceAt(paragraph.start) - 1));
}

std::pair<qsizetype, qsizetype> LogText::lineAround(qsizetype position) const
{
    qsizetype first = pieceAt(position);
    while (first > 0 && isCut(first - 1))
        --first;
    qsizetype last = pieceAt(position);
    while (isCut(last))
        ++last;
    const qsizetype to = last + 1 < m_pieceCount ? pieceStart(last + 1) : m_size;
    return {pieceStart(first), to};
}

QString LogText::withBreaksAsLf(qsizetype from, qsizetype to) const
{
    QString text;
    if (from >= to)
        return text;
    const qsizetype last = pieceAt(to);
    for (qsizetype piece = pieceAt(from); piece <= last; ++piece) {
        const qsizetype start = std::max(from, pieceStart(piece));
        const qsizetype end = std::min(to, pieceEnd(piece));
        if (end > start)
            text += mid(start, end);
        if (piece < last && !isCut(piece))
            text += u'\n';
    }
    return text;
}

bool LogText::isPairedLf(qsizetype position) const
{
    // The piece after a CR LF starts after its LF; one that began at the LF had a CR of its own
    // before, ending the entry before.
    return position > 0 && at(position) == u'\n' && at(position - 1) == u'\r'
        && pieceStart(pieceAt(position)) != position;
}

qsizetype LogText::pairedLfsBefore(qsizetype position) const
{
    if (m_chunks.empty())
        return 0;
    const size_t index = std::min(size_t(position / kChunkSize), m_chunks.size() - 1);
    qsizetype pairs = m_chunks[index].pairsBefore;
    for (qsizetype at = qsizetype(index) * kChunkSize; at < position; ++at)
        pairs += isPairedLf(at);
    return pairs;
}

qsizetype LogText::positionAfterUnpaired(qsizetype count) const
{
    if (m_chunks.empty())
        return 0;
    // The last chunk that has no more than `count` of those characters before it.
    const auto after = std::upper_bound(
        m_chunks.begin(), m_chunks.end(), count, [this](qsizetype wanted, const Chunk &chunk) {
            return wanted < qsizetype(&chunk - m_chunks.data()) * kChunkSize - chunk.pairsBefore;
        });
    const auto chunk = after - 1;
    qsizetype position = qsizetype(chunk - m_chunks.begin()) * kChunkSize;
    for (qsizetype at = position - chunk->pairsBefore; position < m_size;) {
        if (isPairedLf(position)) {
            ++position;
            continue;
        }
        if (at == count)
            break;
        ++position;
        ++at;
    }
    return position;
}
