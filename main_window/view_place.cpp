#include "view_place.h"

#include <QtMath>

#include <algorithm>

void ViewPlace::setGeometry(int height, int rowHeight, int margin, std::optional<qreal> lineHeight)
{
    m_height = height;
    m_rowHeight = std::max(1, rowHeight);
    m_margin = margin;
    const qreal rounding = m_rowHeight - lineHeight.value_or(m_rowHeight);
    m_shiftDown = qCeil(rounding);
    m_shiftUp = qFloor(rounding);
    m_endTop = {};
}

int ViewPlace::screenRows() const
{
    // As a plain text view counts the lines its end shows: the last row with the margin below it,
    // within the view's height less a margin and a pixel, so a margin's room at the top too.
    return std::max(1, (m_height - 2 * m_margin - 1) / m_rowHeight);
}

qsizetype ViewPlace::pageEnd() const
{
    const Row first = origin().row;
    Row row = first;
    int rows = 1;
    for (; rows < screenRows(); ++rows) {
        const std::optional<Row> after = m_rows.rowAfter(row);
        if (!after)
            break;
        row = *after;
    }
    if (row.next >= 0)
        return row.next;
    // The empty row after the log's last line break holds no position; a plain text view counts
    // it a row like any other, so it counts as long as the page's other rows.
    if (row.start == row.end && rows > 1)
        return row.end + (row.start - first.start) / (rows - 1);
    return row.end;
}

Row ViewPlace::endTop() const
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

ViewPlace::Origin ViewPlace::origin() const
{
    const Row end = endTop();
    Row top = end;
    if (!m_atEnd) {
        const Row held = m_rows.rowAt(m_top);
        if (held.start < end.start)
            top = held;
    }
    if (!m_rows.rowBefore(top))
        return {top, m_margin};
    return {top, shiftOf(top)};
}

int ViewPlace::shiftOf(const Row &top) const
{
    const std::optional<Row> before = m_rows.rowBefore(top);
    // A row that starts a line sits in its place; the view follows the end downwards.
    if (!before || before->next != before->end)
        return 0;
    return m_atEnd || m_scrolledDown ? m_shiftDown : m_shiftUp;
}

void ViewPlace::settle(const Row &top)
{
    const qsizetype was = origin().row.start;
    if (top.start != was)
        m_scrolledDown = top.start > was;
    m_atEnd = top.start >= endTop().start;
    m_top = top.start;
    m_held = false;
    ++m_moves;
}

void ViewPlace::holdAt(qsizetype top)
{
    // Held where the end was drawn, which it came down to.
    m_scrolledDown = m_scrolledDown || m_atEnd;
    m_top = top;
    m_atEnd = false;
    m_held = true;
}

void ViewPlace::setTop(qsizetype position)
{
    settle(m_rows.rowAt(position));
}

void ViewPlace::setTopNear(qsizetype position)
{
    const Row row = m_rows.rowAt(position);
    const std::optional<Row> after = m_rows.rowAfter(row);
    settle(after && position - row.start > after->start - position ? *after : row);
}

void ViewPlace::keepTop(qsizetype position)
{
    const bool scrolledDown = m_scrolledDown;
    setTop(position);
    m_scrolledDown = scrolledDown;
}

void ViewPlace::scrollBy(int rows)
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

void ViewPlace::ensureVisible(qsizetype position)
{
    const Row wanted = m_rows.rowAt(position);
    const Origin now = origin();
    if (wanted.start < now.row.start) {
        settle(wanted);
        return;
    }
    if (yOf(position).value_or(m_height) + m_rowHeight <= m_height)
        return;
    // Down until the row is the last one wholly on screen.
    Row top = wanted;
    int bottom = m_rowHeight;
    for (;;) {
        const std::optional<Row> before = m_rows.rowBefore(top);
        const int margin = before && m_rows.rowBefore(*before) ? 0 : m_margin;
        if (!before || bottom + m_rowHeight + margin > m_height)
            break;
        top = *before;
        bottom += m_rowHeight;
    }
    settle(top);
}

std::optional<qsizetype> ViewPlace::pageDownTop() const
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

std::optional<qsizetype> ViewPlace::pageUpTop() const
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

void ViewPlace::RowIterator::next()
{
    const std::optional<Row> after = m_place.m_rows.rowAfter(m_row);
    m_valid = after.has_value();
    if (after)
        m_row = *after;
    m_y += m_place.m_rowHeight;
}

ViewPlace::Origin ViewPlace::rowAtY(int y) const
{
    Origin at = origin();
    // Past the view's edges the rows go on, a row's height each, as far as the log has rows.
    while (y < at.y) {
        const std::optional<Row> before = m_rows.rowBefore(at.row);
        if (!before)
            break;
        at = {*before, at.y - m_rowHeight};
    }
    while (y >= at.y + m_rowHeight) {
        const std::optional<Row> after = m_rows.rowAfter(at.row);
        if (!after)
            break;
        at = {*after, at.y + m_rowHeight};
    }
    return at;
}

std::optional<int> ViewPlace::yOf(qsizetype position) const
{
    const Row wanted = m_rows.rowAt(position);
    for (RowIterator it = rows(); it; it.next()) {
        if (it.row().start == wanted.start)
            return it.y();
        if (it.row().start > wanted.start)
            break;
    }
    return {};
}

int ViewPlace::placeOf(qsizetype position) const
{
    const qsizetype wanted = m_rows.rowAt(position).start;
    Origin at = origin();
    while (wanted < at.row.start && at.y > -m_height) {
        const std::optional<Row> before = m_rows.rowBefore(at.row);
        if (!before)
            break;
        at = {*before, at.y - m_rowHeight};
    }
    while (wanted > at.row.start && at.y < 2 * m_height) {
        const std::optional<Row> after = m_rows.rowAfter(at.row);
        if (!after)
            break;
        at = {*after, at.y + m_rowHeight};
    }
    return at.y;
}

ViewPlace::Picture ViewPlace::picture() const
{
    const Row last = m_rows.lastRow();
    const std::optional<int> y = yOf(last.start);
    if (!y)
        return {};
    return {last.start, *y};
}

ViewPlace::Step ViewPlace::stepFrom(const Picture &picture) const
{
    if (picture.lastRow < 0)
        return {};
    // Every row before the last one pictured looks as it did, as the log only grows at its end.
    for (RowIterator it = rows(); it; it.next()) {
        if (it.row().start == picture.lastRow)
            return {false, it.y() - picture.y, it.y()};
        if (it.row().start > picture.lastRow)
            break;
    }
    // Scrolled past it: nothing of the picture is still on screen.
    return {};
}

void ViewPlace::holdForTheReader()
{
    if (!atEnd())
        return;
    // Moved to the end by the reader since painted, the view is where the reader put it, not yet
    // drawn.
    holdAt(m_moves == m_paintedMoves ? m_paintedTop : origin().row.start);
}

void ViewPlace::press()
{
    m_followedAtPress = atEnd() || held();
    holdForTheReader();
}

bool ViewPlace::release(bool selected)
{
    if (selected || !m_followedAtPress)
        return false;
    toEnd();
    return true;
}

void ViewPlace::painted(bool whole)
{
    const Origin now = origin();
    // Only a whole view, or a part of one in the place it already shows, is a picture to move.
    if (whole)
        m_painted = picture();
    else if (now.row.start != m_paintedTop || now.y != m_paintedY)
        m_painted = {};
    m_paintedTop = now.row.start;
    m_paintedY = now.y;
    m_paintedMoves = m_moves;
}
