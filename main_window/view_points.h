#pragma once

#include "row_source.h"
#include "viewport.h"

#include <QPoint>
#include <QRect>

#include <algorithm>

// Where the view shows what, in the view's coordinates: the position shown nearest to a point, and
// where a position is shown (null if not on screen), as the rows lay their characters out.
class ViewPoints
{
public:
    ViewPoints(const Viewport &view, const LaidOutRows &rows)
        : m_view(view)
        , m_rows(rows)
    { }

    qsizetype positionAt(QPoint point) const
    {
        return m_rows.positionAt(m_view.rowAtY(point.y()).row, point.x() - m_view.margin());
    }

    QRect characterRect(qsizetype position) const
    {
        const std::optional<int> y = m_view.yOf(position);
        if (!y)
            return {};
        const Row row = m_rows.rowAt(position);
        const qreal x = m_rows.xOf(row, position);
        const qreal next = m_rows.xOf(row, position + 1);
        return QRect(int(m_view.margin() + x), *y, std::max(1, int(next - x)), m_view.rowHeight());
    }

private:
    const Viewport &m_view;
    const LaidOutRows &m_rows;
};
