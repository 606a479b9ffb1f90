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
        const RowLayouts::Drawing drawing = rows.drawingOf(row);
        const QTextLayout &layout = *drawing.layout;
        QList<QTextLayout::FormatRange> selections;
        if (marks.selectionStart < marks.selectionEnd && marks.selectionStart <= row.end
            && marks.selectionEnd > row.start) {
            QTextLayout::FormatRange range;
            range.start = int(std::max(marks.selectionStart, row.start) - drawing.base);
            range.length = int(std::min(marks.selectionEnd, row.end) - drawing.base) - range.start;
            range.format.setBackground(palette.brush(QPalette::Highlight));
            range.format.setForeground(palette.brush(QPalette::HighlightedText));
            selections.append(range);
        }
        // Only the row's line of its layout: the clip leaves out the others.
        const QPointF origin(RowLayouts::kMargin, it.y() - layout.lineAt(drawing.line).y());
        layout.draw(&painter, origin, selections,
                    QRectF(0, it.y() + 1, dirty.right() + 1, rowHeight - 2));
        // The caret at a row's break shows at the start of the row after, as the row it is in.
        if (marks.caret && *marks.caret >= row.start
            && (*marks.caret < row.end || (*marks.caret == row.end && row.next != row.end)))
            layout.drawCursor(&painter, origin, int(*marks.caret - drawing.base));
    }
}
