#include "row_layouts.h"

#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <utility>

namespace {

// As a plain text view sets its tab stops.
constexpr qreal kTabStop = 80;
// A part of a paragraph wrapped at once: a few screens of rows.
constexpr qsizetype kPartLength = 4096;
// The screens of rows kept: the one shown and two either way, which a page or two up or down and
// the view's walk back from the end to its top look at again.
constexpr int kScreensKept = 5;
// Rows a screen is taken to hold before the view says how high it is.
constexpr int kDefaultScreenRows = 60;
// Long paragraphs whose row starts are kept: those a few screens show at once.
constexpr int kLongKept = 4;
// A paragraph up to this long, as nearly every line of a device is, is laid out whole and drawn
// from that one layout; a longer one in parts, and drawn a row at a time.
constexpr qsizetype kWholeLength = 512;

// How far apart a plain text view stacks lines of `font`: a line's height rounded up, with its
// leading, not the font's line spacing rounded to the nearest pixel, which is a pixel less for a
// font whose spacing is a little over a whole one (IPAGothic at 11 and 12 pt) and adds up to a
// row less or more on a screen; and the height of a line's text itself, unrounded.
std::pair<int, qreal> rowHeightOf(const QFont &font)
{
    QTextLayout layout(QString(QChar(u' ')), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    layout.endLayout();
    // A negative leading draws the lines closer, by whole pixels.
    return {qCeil(line.height()) + std::min(0, qCeil(line.leading())),
            line.naturalTextRect().height()};
}

} // namespace

void RowLayouts::setFormat(const QFont &font, int dpi, int width)
{
    width = std::max(1, width);
    if (width == m_width && dpi == m_dpi && font == m_font)
        return;
    m_font = font;
    m_dpi = dpi;
    m_width = width;
    const auto [rowHeight, lineHeight] = rowHeightOf(font);
    m_rowHeight = std::max(1, rowHeight);
    m_lineHeight = lineHeight;
    clear();
    keepScreens();
}

void RowLayouts::setViewHeight(int height)
{
    m_viewHeight = std::max(0, height);
    keepScreens();
}

void RowLayouts::keepScreens()
{
    const int screenRows = m_viewHeight > 0 ? m_viewHeight / m_rowHeight + 1 : kDefaultScreenRows;
    const qsizetype rows = qsizetype(kScreensKept) * screenRows;
    m_wrapped.setMaxCost(rows);
    m_drawn.setMaxCost(rows);
    m_long.setMaxCost(kLongKept);
}

void RowLayouts::clear()
{
    ++m_layouts;
    m_wrapped.clear();
    m_long.clear();
    m_drawn.clear();
    m_pinnedWrapped.clear();
    m_pinnedDrawn.clear();
    m_recent.clear();
}

QTextOption RowLayouts::option() const
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(kTabStop);
    return option;
}

void RowLayouts::wrapOn(const ShownText::Paragraph &paragraph, Wrapped &rows) const
{
    // The last row so far may take more of what arrived since; the ones before it stay.
    qsizetype from = paragraph.start + rows.starts.takeLast();
    qsizetype length = kPartLength;
    QTextLayout layout;
    layout.setFont(m_font);
    layout.setTextOption(option());
    for (;;) {
        qsizetype to = std::min(from + length, paragraph.end);
        // A surrogate pair stays whole.
        if (to < paragraph.end && m_text.isPairAt(to - 1))
            ++to;
        layout.setText(m_text.shown(from, to));
        layout.beginLayout();
        QList<int> starts;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(m_width);
            starts.append(line.textStart());
        }
        layout.endLayout();
        if (starts.isEmpty())
            starts.append(0);
        const qsizetype base = from - paragraph.start;
        if (to == paragraph.end) {
            for (const int start : std::as_const(starts))
                rows.starts.append(int(base + start));
            rows.end = paragraph.end;
            return;
        }
        // The part's last row was cut short by the part's end, not by the width: wrapped again
        // from its start with what follows it.
        if (starts.size() < 2) {
            length *= 2;
            continue;
        }
        for (qsizetype i = 0; i + 1 < starts.size(); ++i)
            rows.starts.append(int(base + starts[i]));
        from += starts.back();
        length = kPartLength;
    }
}

void RowLayouts::wrapWhole(const ShownText::Paragraph &paragraph, Wrapped &rows) const
{
    rows.start = paragraph.start;
    rows.whole
        = std::make_shared<QTextLayout>(m_text.shown(paragraph.start, paragraph.end), m_font);
    QTextLayout &layout = *rows.whole;
    // A row is shaped once: without its glyphs kept, each repaint would shape it again.
    layout.setCacheEnabled(true);
    layout.setTextOption(option());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(m_width);
        line.setPosition(QPointF(0, line.lineNumber() * m_rowHeight));
        rows.starts.append(line.textStart());
    }
    layout.endLayout();
    if (rows.starts.isEmpty())
        rows.starts.append(0);
    rows.end = paragraph.end;
}

template<typename T>
std::shared_ptr<const T> RowLayouts::keptAt(Kept<T> &cache,
                                            const QList<std::shared_ptr<const T>> &pinned,
                                            qsizetype start) const
{
    if (const std::shared_ptr<const T> *kept = cache.object(start))
        return *kept;
    for (const std::shared_ptr<const T> &kept : pinned) {
        if (kept->start == start)
            return kept;
    }
    return {};
}

template<typename T>
void RowLayouts::keep(Kept<T> &cache, const std::shared_ptr<const T> &kept, qsizetype cost) const
{
    // The cost stays within what is kept, or the cache would refuse it.
    cache.insert(kept->start, new std::shared_ptr<const T>(kept), std::min(cost, cache.maxCost()));
}

std::shared_ptr<const RowLayouts::Wrapped>
RowLayouts::wrapped(const ShownText::Paragraph &paragraph) const
{
    const qsizetype length = paragraph.end - paragraph.start;
    if (length <= kWholeLength) {
        std::shared_ptr<const Wrapped> kept = keptAt(m_wrapped, m_pinnedWrapped, paragraph.start);
        if (kept && kept->end == paragraph.end)
            return kept;
        auto rows = std::make_shared<Wrapped>();
        wrapWhole(paragraph, *rows);
        keep<Wrapped>(m_wrapped, rows, rows->starts.size());
        return rows;
    }
    const std::shared_ptr<const Wrapped> kept = keptAt(m_long, m_pinnedWrapped, paragraph.start);
    if (kept && kept->end == paragraph.end)
        return kept;
    auto rows = std::make_shared<Wrapped>();
    rows->start = paragraph.start;
    // The rows kept, if any, go on; they may have been laid out whole while the paragraph was
    // short, a layout no longer drawn from.
    rows->starts = kept ? kept->starts : QList<int> {0};
    if (!kept || kept->whole)
        m_wrapped.remove(paragraph.start);
    wrapOn(paragraph, *rows);
    keep<Wrapped>(m_long, rows, 1);
    return rows;
}

Row RowLayouts::rowOf(const ShownText::Paragraph &paragraph, const Wrapped &rows,
                      qsizetype index) const
{
    const qsizetype start = paragraph.start + rows.starts[index];
    if (index + 1 < rows.starts.size()) {
        const qsizetype end = paragraph.start + rows.starts[index + 1];
        return {start, end, end};
    }
    return {start, paragraph.end, paragraph.next};
}

ShownText::Paragraph RowLayouts::paragraphAt(qsizetype position) const
{
    if (m_recentRevision != revision()) {
        m_recentRevision = revision();
        m_recent.clear();
    }
    for (const ShownText::Paragraph &paragraph : m_recent) {
        if (paragraph.start <= position && (position < paragraph.next || paragraph.next < 0))
            return paragraph;
    }
    const ShownText::Paragraph paragraph = m_text.paragraphAt(position);
    if (m_recent.size() == kRecent)
        m_recent.removeFirst();
    m_recent.append(paragraph);
    return paragraph;
}

Row RowLayouts::rowAt(qsizetype position) const
{
    const ShownText::Paragraph paragraph = paragraphAt(position);
    const std::shared_ptr<const Wrapped> rows = wrapped(paragraph);
    const qsizetype within
        = std::clamp<qsizetype>(position, paragraph.start, paragraph.end) - paragraph.start;
    const auto after = std::upper_bound(rows->starts.begin(), rows->starts.end(), within);
    return rowOf(paragraph, *rows, qsizetype(after - rows->starts.begin()) - 1);
}

std::optional<Row> RowLayouts::rowBefore(const Row &row) const
{
    const ShownText::Paragraph paragraph = paragraphAt(row.start);
    const std::shared_ptr<const Wrapped> rows = wrapped(paragraph);
    const auto at = std::lower_bound(rows->starts.begin(), rows->starts.end(),
                                     int(row.start - paragraph.start));
    if (at != rows->starts.begin())
        return rowOf(paragraph, *rows, qsizetype(at - rows->starts.begin()) - 1);
    if (paragraph.start == 0)
        return {};
    // Before its start is the end of the paragraph before, or the line break after that end.
    const std::optional<ShownText::Paragraph> before = paragraphAt(paragraph.start - 1);
    const std::shared_ptr<const Wrapped> beforeRows = wrapped(*before);
    return rowOf(*before, *beforeRows, beforeRows->starts.size() - 1);
}

Row RowLayouts::lastRow() const
{
    const ShownText::Paragraph paragraph = paragraphAt(m_text.size());
    const std::shared_ptr<const Wrapped> rows = wrapped(paragraph);
    return rowOf(paragraph, *rows, rows->starts.size() - 1);
}

RowLayouts::Drawing RowLayouts::drawingOf(const Row &row) const
{
    const ShownText::Paragraph paragraph = paragraphAt(row.start);
    const std::shared_ptr<const Wrapped> rows = wrapped(paragraph);
    if (rows->whole) {
        const auto at = std::lower_bound(rows->starts.begin(), rows->starts.end(),
                                         int(row.start - paragraph.start));
        return {rows->whole, int(at - rows->starts.begin()), paragraph.start};
    }
    return {drawn(row)->layout, 0, row.start};
}

std::shared_ptr<const RowLayouts::Drawn> RowLayouts::drawn(const Row &row) const
{
    if (std::shared_ptr<const Drawn> kept = keptAt(m_drawn, m_pinnedDrawn, row.start);
        kept && kept->end == row.end)
        return kept;
    auto layout = std::make_shared<QTextLayout>(m_text.shown(row.start, row.end), m_font);
    // A row is shaped once: without its glyphs kept, each repaint would shape it again.
    layout->setCacheEnabled(true);
    QTextOption option = this->option();
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(m_width);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    const auto kept = std::make_shared<const Drawn>(Drawn {row.start, row.end, layout});
    keep(m_drawn, kept, 1);
    return kept;
}

void RowLayouts::pin(qsizetype top, int count)
{
    QList<std::shared_ptr<const Wrapped>> wrapped;
    QList<std::shared_ptr<const Drawn>> drawn;
    Row row = rowAt(top);
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<const Wrapped> rows = this->wrapped(paragraphAt(row.start));
        if (wrapped.isEmpty() || wrapped.back() != rows)
            wrapped.append(rows);
        // A long paragraph's rows are drawn from layouts of their own.
        if (!rows->whole)
            drawn.append(this->drawn(row));
        if (row.next < 0)
            break;
        row = rowAt(row.next);
    }
    m_pinnedWrapped = std::move(wrapped);
    m_pinnedDrawn = std::move(drawn);
}

qsizetype RowLayouts::positionAt(const Row &row, qreal x) const
{
    const Drawing drawing = drawingOf(row);
    const QTextLine line = drawing.layout->lineAt(drawing.textLine);
    qsizetype position = drawing.base + line.xToCursor(x);
    // The break itself belongs to the next row; a plain text view stays before it, and before
    // the blank a row breaks after.
    if (position >= row.end && row.next == row.end && row.end > row.start) {
        position = m_text.characterBefore(row.end);
    }
    return position;
}

qreal RowLayouts::xOf(const Row &row, qsizetype position) const
{
    const Drawing drawing = drawingOf(row);
    const int column = int(std::clamp<qsizetype>(position, row.start, row.end) - drawing.base);
    return drawing.layout->lineAt(drawing.textLine).cursorToX(column);
}

qsizetype RowLayouts::endOf(const Row &row) const
{
    if (row.next == row.end && row.end > row.start && m_text.shownAt(row.end - 1).isSpace())
        return row.end - 1;
    return row.end;
}
