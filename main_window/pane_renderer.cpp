#include "pane_renderer.h"

#include <QPainter>

namespace {

// What of a layout the selection covers, for drawing one of its rows, as a plain text view selects
// in a paragraph: from the selection's start to its end, on past the line break where it goes on
// to the next line, which shows as a little more highlight after the line. A layout of one row of
// a longer paragraph, whose only QTextLine is its last, takes no more of the selection than the
// row where the paragraph goes on, and not the blanks the row breaks after, which a wrapped row
// leaves out of its highlight.
QTextLayout::FormatRange selectionOf(const Row &row, const RowLayouts::Drawing &drawing,
                                     const PaneRenderer::Marks &marks)
{
    const QString &text = drawing.layout->text();
    const qsizetype layoutEnd = drawing.base + text.size();
    qsizetype end = layoutEnd + 1;
    if (row.next == row.end && layoutEnd == row.end) {
        end = row.end;
        while (end > row.start && text.at(end - 1 - drawing.base).isSpace())
            --end;
    }
    QTextLayout::FormatRange range;
    range.start = int(std::max(marks.selectionStart, drawing.base - 1) - drawing.base);
    range.length = int(std::min(marks.selectionEnd, end) - drawing.base) - range.start;
    return range;
}

} // namespace

void PaneRenderer::paint(QPainter &painter, const QRect &dirty, const QPalette &palette,
                         const ViewPlace &place, const RowLayouts &rows, const Marks &marks)
{
    painter.fillRect(dirty, palette.brush(QPalette::Base));
    painter.setPen(palette.color(QPalette::Text));
    const int rowHeight = place.rowHeight();
    for (ViewPlace::RowIterator it = place.rows(); it && it.y() <= dirty.bottom(); it.next()) {
        if (it.y() + rowHeight <= dirty.top())
            continue;
        const Row &row = it.row();
        const RowLayouts::Drawing drawing = rows.drawingOf(row);
        const QTextLayout &layout = *drawing.layout;
        const QTextLine line = layout.lineAt(drawing.textLine);
        const QPointF origin(RowLayouts::kMargin, it.y() - line.y());
        if (marks.selectionStart < marks.selectionEnd && marks.selectionStart <= row.end
            && marks.selectionEnd > row.start) {
            QTextLayout::FormatRange range = selectionOf(row, drawing, marks);
            range.format.setBackground(palette.brush(QPalette::Highlight));
            range.format.setForeground(palette.brush(QPalette::HighlightedText));
            // A layout draws the lines next to the one the clip is on too: the painter's clip
            // keeps the row's pixels to its own.
            const QRect box(0, it.y(), dirty.right() + 1, rowHeight);
            painter.save();
            painter.setClipRect(box, Qt::IntersectClip);
            layout.draw(&painter, origin, {range}, box);
            painter.restore();
        } else {
            // The row's line alone: each row of a paragraph is drawn once.
            line.draw(&painter, origin);
        }
        // The caret at a row's break shows at the start of the row after, as the row it is in.
        if (marks.caret && *marks.caret >= row.start
            && (*marks.caret < row.end || (*marks.caret == row.end && row.next != row.end)))
            layout.drawCursor(&painter, origin, int(*marks.caret - drawing.base));
    }
}
