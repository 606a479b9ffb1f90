#include "pane_renderer.h"

#include <QPainter>

void PaneRenderer::paint(QPainter &painter, const QRect &dirty, const QPalette &palette,
                         const Viewport &view, const RowLayouts &rows, const Marks &marks)
{
    painter.fillRect(dirty, palette.brush(QPalette::Base));
    painter.setPen(palette.color(QPalette::Text));
    const int rowHeight = view.rowHeight();
    for (Viewport::RowIterator it = view.rows(); it && it.y() <= dirty.bottom(); it.next()) {
        if (it.y() + rowHeight <= dirty.top())
            continue;
        const Row &row = it.row();
        const QTextLayout &layout = rows.layoutOf(row);
        QList<QTextLayout::FormatRange> selections;
        if (marks.selectionStart < marks.selectionEnd && marks.selectionStart <= row.end
            && marks.selectionEnd > row.start) {
            QTextLayout::FormatRange range;
            range.start = int(std::max(marks.selectionStart, row.start) - row.start);
            range.length = int(std::min(marks.selectionEnd, row.end) - row.start) - range.start;
            range.format.setBackground(palette.brush(QPalette::Highlight));
            range.format.setForeground(palette.brush(QPalette::HighlightedText));
            selections.append(range);
        }
        const QPointF origin(RowLayouts::kMargin, it.y());
        layout.draw(&painter, origin, selections);
        // The caret at a row's break shows at the start of the row after, as the row it is in.
        if (marks.caret && *marks.caret >= row.start
            && (*marks.caret < row.end || (*marks.caret == row.end && row.next != row.end)))
            layout.drawCursor(&painter, origin, int(*marks.caret - row.start));
    }
}
