#include "text_cursor.h"

#include <algorithm>

void TextCursor::moveTo(qsizetype position, bool keepAnchor)
{
    m_position = std::clamp<qsizetype>(position, 0, m_text.size());
    if (!keepAnchor)
        m_anchor = m_position;
    m_x.reset();
}

void TextCursor::select(qsizetype anchor, qsizetype position)
{
    m_anchor = std::clamp<qsizetype>(anchor, 0, m_text.size());
    moveTo(position, true);
}

void TextCursor::reset()
{
    m_anchor = m_position = 0;
    m_x.reset();
}

void TextCursor::keepX()
{
    if (!m_x)
        m_x = m_rows.xOf(m_rows.rowAt(m_position), m_position);
}

void TextCursor::grew(qsizetype from)
{
    if (m_anchor == from)
        m_anchor = m_text.size();
    if (m_position == from) {
        m_position = m_text.size();
        m_x.reset();
    }
}

std::optional<qsizetype> TextCursor::verticalStep(bool down)
{
    keepX();
    const Row row = m_rows.rowAt(m_position);
    const std::optional<Row> other = down ? m_rows.rowAfter(row) : m_rows.rowBefore(row);
    if (!other)
        return {};
    return m_rows.positionAt(*other, *m_x);
}

bool TextCursor::stepRow(bool down, bool keepAnchor)
{
    const std::optional<qsizetype> to = verticalStep(down);
    if (!to)
        return false;
    const std::optional<qreal> kept = m_x;
    moveTo(*to, keepAnchor);
    m_x = kept;
    return true;
}

void TextCursor::move(Move move, bool keepAnchor)
{
    const Row row = m_rows.rowAt(m_position);
    switch (move) {
    // Without Shift, a selection gives way to the end it is stepped towards, as in a plain text
    // view, rather than a character past the caret.
    case Move::Left:
        moveTo(hasSelection() && !keepAnchor ? selectionStart()
                                             : m_text.characterBefore(m_position),
               keepAnchor);
        break;
    case Move::Right:
        moveTo(hasSelection() && !keepAnchor ? selectionEnd() : m_text.characterAfter(m_position),
               keepAnchor);
        break;
    case Move::Up:
    case Move::Down: {
        const std::optional<qreal> x = m_x;
        const std::optional<qsizetype> to = verticalStep(move == Move::Down);
        const std::optional<qreal> kept = m_x;
        // Past the first or the last row a plain text view selects on to that end of the log,
        // and moves nothing without Shift, not even a selection's anchor.
        if (to)
            moveTo(*to, keepAnchor);
        else if (keepAnchor)
            moveTo(move == Move::Down ? m_text.size() : 0, true);
        m_x = to ? kept : x;
        break;
    }
    case Move::RowStart:
        moveTo(row.start, keepAnchor);
        break;
    case Move::RowEnd:
        moveTo(m_rows.endOf(row), keepAnchor);
        break;
    case Move::NextWord:
        moveTo(m_text.nextWord(m_position), keepAnchor);
        break;
    case Move::PreviousWord:
        moveTo(m_text.previousWord(m_position), keepAnchor);
        break;
    case Move::LogStart:
        moveTo(0, keepAnchor);
        break;
    case Move::LogEnd:
        moveTo(m_text.size(), keepAnchor);
        break;
    }
}
