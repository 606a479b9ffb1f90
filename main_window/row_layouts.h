#pragma once

#include "row_source.h"
#include "shown_text.h"

#include <QCache>
#include <QFont>
#include <QList>
#include <QTextLayout>

#include <memory>

// The shown text wrapped into rows at a font, a resolution and a width, as a plain text view
// wraps a paragraph: at word boundaries, within a word only where it is longer than the row.
// Kept for the paragraphs and rows looked at lately, by where they start. A short paragraph, as
// nearly every line of a device is, is one layout whose QTextLines are its rows; a long one is
// wrapped in parts of a few thousand characters, each from the start of a row, and only the last
// row is laid out again as it grows, so that it costs what its rows looked at do. What is kept is a
// few screens of rows, whatever the log holds: the rows on screen and those a scroll of a few
// screens either way looks at again.
class RowLayouts : public LaidOutRows
{
public:
    // Room between the frame and the text, as a plain text view leaves it.
    static constexpr int kMargin = 4;

    explicit RowLayouts(const ShownText &text)
        : m_text(text)
    { }

    // `font` must be resolved for the device the rows are drawn on, whose resolution is `dpi`;
    // another font, resolution or width lays every row out anew.
    void setFormat(const QFont &font, int dpi, int width);
    int rowHeight() const { return m_rowHeight; }
    // The height of a line's text, which the rows' height rounds up to whole pixels.
    qreal lineHeight() const { return m_lineHeight; }
    // The height of the view the rows are shown in, in pixels, which sets how many are kept.
    void setViewHeight(int height);
    // The log was emptied.
    void clear();

    Row rowAt(qsizetype position) const override;
    std::optional<Row> rowBefore(const Row &row) const override;
    Row lastRow() const override;
    std::pair<qsizetype, int> revision() const override { return {m_text.size(), m_layouts}; }

    // What a row is drawn from: a QTextLine of a layout whose text starts at `base`. A short
    // paragraph is one layout, shaped once, whose QTextLines are its rows; a long one a layout a
    // row. The drawing holds its layout for as long as it is kept, whatever the layouts kept for
    // the rows looked at lately let go of meanwhile.
    struct Drawing
    {
        std::shared_ptr<const QTextLayout> layout;
        int textLine = 0;
        qsizetype base = 0;
    };
    Drawing drawingOf(const Row &row) const;
    // Holds `count` rows from the one that shows `top`, those on screen, until the next call,
    // whatever else is looked at meanwhile: a screen reader reading far off never makes the next
    // frame lay out again what it shows.
    void pin(qsizetype top, int count);
    qsizetype positionAt(const Row &row, qreal x) const override;
    qreal xOf(const Row &row, qsizetype position) const override;
    qsizetype endOf(const Row &row) const override;

private:
    struct Wrapped
    {
        qsizetype start = 0;
        qsizetype end = 0;
        // Where each row starts, from the paragraph's start.
        QList<int> starts;
        // A short paragraph laid out whole, its QTextLines the rows.
        std::shared_ptr<QTextLayout> whole;
    };
    // A row of a long paragraph laid out on its own.
    struct Drawn
    {
        qsizetype start = 0;
        qsizetype end = 0;
        std::shared_ptr<QTextLayout> layout;
    };
    // What is kept is shared with whoever looks at it, so that a lookup that makes the cache let
    // go of it leaves a holder's copy whole.
    template<typename T>
    using Kept = QCache<qsizetype, std::shared_ptr<const T>>;

    // The shown text's paragraph, remembered for the few looked at last: a refresh and its
    // repaint look at the rows on screen several times over.
    ShownText::Paragraph paragraphAt(qsizetype position) const;
    std::shared_ptr<const Wrapped> wrapped(const ShownText::Paragraph &paragraph) const;
    std::shared_ptr<const Drawn> drawn(const Row &row) const;
    // What `cache` or the pinned rows hold from `start`.
    template<typename T>
    std::shared_ptr<const T> keptAt(Kept<T> &cache, const QList<std::shared_ptr<const T>> &pinned,
                                    qsizetype start) const;
    template<typename T>
    void keep(Kept<T> &cache, const std::shared_ptr<const T> &kept, qsizetype cost) const;
    // Lays a short paragraph out whole.
    void wrapWhole(const ShownText::Paragraph &paragraph, Wrapped &rows) const;
    // Wraps from the last row start kept on to the paragraph's end.
    void wrapOn(const ShownText::Paragraph &paragraph, Wrapped &rows) const;
    Row rowOf(const ShownText::Paragraph &paragraph, const Wrapped &rows, qsizetype index) const;
    QTextOption option() const;
    // Keeps rows for kScreensKept screens of the view's height.
    void keepScreens();

    const ShownText &m_text;
    QFont m_font;
    int m_dpi = 0;
    int m_width = 1;
    int m_rowHeight = 1;
    qreal m_lineHeight = 1;
    int m_viewHeight = 0;
    // How many times every row was laid out anew.
    int m_layouts = 0;
    // The short paragraphs and the rows of long ones looked at lately, each costing the rows it
    // holds laid out, up to a few screens of rows: one scrolled that far off is laid out again if
    // it comes back.
    mutable Kept<Wrapped> m_wrapped;
    mutable Kept<Drawn> m_drawn;
    // Where the rows of the long paragraphs looked at lately start, which holds no layout, a few
    // bytes a row: kept while other paragraphs come and go, so that scrolling back to a long
    // paragraph does not wrap all of it again.
    mutable Kept<Wrapped> m_long;
    // The paragraphs and the rows of long ones on screen.
    QList<std::shared_ptr<const Wrapped>> m_pinnedWrapped;
    QList<std::shared_ptr<const Drawn>> m_pinnedDrawn;
    static constexpr qsizetype kRecent = 32;
    mutable QList<ShownText::Paragraph> m_recent;
    mutable std::pair<qsizetype, int> m_recentRevision {-1, 0};
};
