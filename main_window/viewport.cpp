#include "viewport.h"

#include <algorithm>

void Viewport::setGeometry(int height, int rowHeight, int margin)
{
    m_height = height;
    m_rowHeight = std::max(1, rowHeight);
    m_margin = margin;
    // The cached end top is keyed by the rows' revision alone, so a change of height has to drop
    // it here.
    m_endTop = {};
}

int Viewport::screenRows() const
{
    // With a height of 100, a margin of 4 and rows of 15, 95 / 15 gives 6 rows.
    return std::max(1, (m_height - m_margin - 1) / m_rowHeight);
}

Row Viewport::endTop() const
{
    if (m_endTop.revision == m_rows.revision())
        return m_endTop.top;
    const int fit = screenRows();
    Row top = m_rows.lastRow();
    for (int rows = 1; rows < fit; ++rows) {
        const std::optional<Row> before = m_rows.rowBefore(top);
        if (!before)
            break;
        top = *before;
    }
    m_endTop = {m_rows.revision(), top};
    return top;
}

Viewport::Origin Viewport::origin() const
{
    const Row end = endTop();
    Row top = end;
    if (!m_atEnd) {
        const Row held = m_rows.rowAt(m_top);
        // A held top past the end's gives way to it, so no blank space opens below the last row.
        if (held.start < end.start)
            top = held;
    }
    return {top, m_rows.rowBefore(top) ? 0 : m_margin};
}

void Viewport::settle(const Row &top)
{
    m_atEnd = top.start >= endTop().start;
    m_top = top.start;
    m_held = false;
}

void Viewport::holdAt(qsizetype top)
{
    m_top = top;
    m_atEnd = false;
    m_held = true;
}

void Viewport::setTop(qsizetype position)
{
    settle(m_rows.rowAt(position));
}

void Viewport::scrollBy(int rows)
{
    Row top = origin().row;
    for (; rows > 0; --rows) {
        const std::optional<Row> after = m_rows.rowAfter(top);
        if (!after || top.start >= endTop().start)
            break;
        top = *after;
    }
    for (; rows < 0; ++rows) {
        const std::optional<Row> before = m_rows.rowBefore(top);
        if (!before)
            break;
        top = *before;
    }
    settle(top);
}

void Viewport::ensureVisible(qsizetype position)
{
    const Row wanted = m_rows.rowAt(position);
    const Origin now = origin();
    if (wanted.start < now.row.start) {
        settle(wanted);
        return;
    }
    // A row off screen counts as starting at the view's height, which fails this test and so
    // scrolls.
    if (yOf(position).value_or(m_height) + m_rowHeight <= m_height)
        return;
    // Down until the row is the last one wholly on screen.
    Row top = wanted;
    int bottom = m_rowHeight;
    for (;;) {
        const std::optional<Row> before = m_rows.rowBefore(top);
        // The log's first row is drawn a margin down, so taking it as the top needs that much more
        // room.
        const int margin = before && m_rows.rowBefore(*before) ? 0 : m_margin;
        if (!before || bottom + m_rowHeight + margin > m_height)
            break;
        top = *before;
        bottom += m_rowHeight;
    }
    settle(top);
}

std::optional<qsizetype> Viewport::pageDownTop() const
{
    const Origin origin = this->origin();
    Row row = origin.row;
    for (int y = origin.y; y + m_rowHeight <= m_height; y += m_rowHeight) {
        const std::optional<Row> after = m_rows.rowAfter(row);
        // The last row is wholly on screen with the margin below it, which a plain text view
        // counts as part of the last line: without room for the margin the page goes on to
        // the end, by a row where the end's top is one lower.
        if (!after)
            return y + m_rowHeight + m_margin <= m_height ? std::nullopt : std::optional(row.start);
        row = *after;
    }
    return row.start;
}

std::optional<qsizetype> Viewport::pageUpTop() const
{
    Row top = origin().row;
    const int rows = std::max(1, m_height / m_rowHeight);
    bool crossedABreak = false;
    for (int i = 0; i < rows; ++i) {
        const std::optional<Row> before = m_rows.rowBefore(top);
        if (!before)
            return i == 0 ? std::nullopt : std::optional(top.start);
        crossedABreak = crossedABreak || before->next != before->end;
        top = *before;
    }
    // A plain text view looks for the new top in the lines before the one at its top: paging up
    // from within a line onto that line's first row, it goes a row further, onto the line before.
    if (!crossedABreak) {
        const std::optional<Row> before = m_rows.rowBefore(top);
        if (before && before->next != before->end)
            return before->start;
    }
    return top.start;
}

void Viewport::RowIterator::next()
{
    const std::optional<Row> after = m_view.m_rows.rowAfter(m_row);
    m_valid = after.has_value();
    if (after)
        m_row = *after;
    m_y += m_view.m_rowHeight;
}

Viewport::Origin Viewport::rowAtY(int y) const
{
    RowIterator it = rows();
    Origin found {it.row(), it.y()};
    for (; it && it.y() <= y; it.next())
        found = {it.row(), it.y()};
    return found;
}

std::optional<int> Viewport::yOf(qsizetype position) const
{
    const Row wanted = m_rows.rowAt(position);
    for (RowIterator it = rows(); it; it.next()) {
        if (it.row().start == wanted.start)
            return it.y();
        // Starts grow down the screen, so a later one means the row isn't shown.
        if (it.row().start > wanted.start)
            break;
    }
    return {};
}

Viewport::Picture Viewport::picture() const
{
    const Row last = m_rows.lastRow();
    const std::optional<int> y = yOf(last.start);
    if (!y)
        return {};
    return {last.start, *y};
}

Viewport::Step Viewport::stepFrom(const Picture &picture) const
{
    if (picture.lastRow < 0)
        return {};
    // Every row before the last one pictured looks as it did, as the log only grows at its end.
    for (RowIterator it = rows(); it; it.next()) {
        // If the last row was at y 75 and is now at 45, the picture moves by -30 and drawing
        // starts at 45, with that row included.
        if (it.row().start == picture.lastRow)
            return {false, it.y() - picture.y, it.y()};
        if (it.row().start > picture.lastRow)
            break;
    }
    // Scrolled past it: nothing of the picture is still on screen.
    return {};
}

void Viewport::holdForTheReader()
{
    if (atEnd())
        holdAt(m_paintedTop);
}

void Viewport::press()
{
    m_followedAtPress = atEnd() || held();
    holdForTheReader();
}

bool Viewport::release(bool selected)
{
    if (selected || !m_followedAtPress)
        return false;
    toEnd();
    return true;
}

void Viewport::painted(bool whole)
{
    const Origin now = origin();
    // Only a whole view, or a part of one in the place it already shows, is a picture to move.
    if (whole)
        m_painted = picture();
    else if (now.row.start != m_paintedTop || now.y != m_paintedY)
        m_painted = {};
    m_paintedTop = now.row.start;
    m_paintedY = now.y;
}
