#pragma once

#include "row_source.h"
#include "view_place.h"

#include <QPoint>
#include <QRect>

#include <algorithm>

// Where the view shows what, in the view's coordinates: the position shown nearest to a point
// (past the view's edges, in the rows there), and where a position is shown, on screen or off it
// as far as a screen past either edge (ViewPlace::placeOf), as the rows lay their characters out.
class ViewPoints
{
public:
    ViewPoints(const ViewPlace &place, const LaidOutRows &rows)
        : m_place(place)
        , m_rows(rows)
    { }

    qsizetype positionAt(QPoint point) const
    {
        const ViewPlace::Origin at = m_place.rowAtY(point.y());
        // Above the log's first row a plain text view finds its start, below the last row its end.
        if (point.y() < at.y)
            return at.row.start;
        if (point.y() >= at.y + m_place.rowHeight())
            return m_rows.endOf(at.row);
        return m_rows.positionAt(at.row, point.x() - m_place.margin());
    }

    // Where a position is along its row, from the view's left; and where that row starts.
    qreal xOf(qsizetype position) const
    {
        return m_place.margin() + m_rows.xOf(m_rows.rowAt(position), position);
    }
    qsizetype rowStart(qsizetype position) const { return m_rows.rowAt(position).start; }

    QRect characterRect(qsizetype position) const
    {
        const Row row = m_rows.rowAt(position);
        const qreal x = m_rows.xOf(row, position);
        const qreal next = m_rows.xOf(row, position + 1);
        return QRect(int(m_place.margin() + x), m_place.placeOf(position),
                     std::max(1, int(next - x)), m_place.rowHeight());
    }

private:
    const ViewPlace &m_place;
    const LaidOutRows &m_rows;
};
