#pragma once

#include <QtGlobal>

#include <optional>
#include <utility>

// One row on screen: a paragraph wrapped at the view's width is one or more of them. Positions
// are the log's.
struct Row
{
    qsizetype start = 0;
    // Where the characters it shows end.
    qsizetype end = 0;
    // Where the row after it starts; -1 for the last row of the log.
    qsizetype next = -1;
    bool operator==(const Row &) const = default;
};

// Where the view's rows come from: the layouts, or anything that wraps text into rows.
class RowSource
{
public:
    virtual ~RowSource() = default;
    // The row that shows `position`; where one row ends and the next starts, the next one.
    virtual Row rowAt(qsizetype position) const = 0;
    // None before the first row.
    virtual std::optional<Row> rowBefore(const Row &row) const = 0;
    virtual Row lastRow() const = 0;
    // Changes whenever a row may have: the text grew, or the rows were laid out anew.
    virtual std::pair<qsizetype, int> revision() const = 0;

    std::optional<Row> rowAfter(const Row &row) const
    {
        if (row.next < 0)
            return {};
        return rowAt(row.next);
    }
};

// Which rows a view of a given height shows, and where: its top is a row, or the end, which it
// then follows as the log grows. As a plain text view does it, the first row of the log sits a
// margin below the view's top, and at the end the last row leaves two margins and a pixel below it.
// Knows nothing of widgets: heights and y are pixels, from the view's top.
class Viewport
{
public:
    explicit Viewport(const RowSource &rows)
        : m_rows(rows)
    { }

    // `lineHeight` is the height of a line's text, which the rows' height rounds to whole pixels;
    // the rows' own unless given.
    void setGeometry(int height, int rowHeight, int margin, std::optional<qreal> lineHeight = {});
    int height() const { return m_height; }
    int rowHeight() const { return m_rowHeight; }

    // The first row drawn and the y of its top.
    struct Origin
    {
        Row row;
        int y = 0;
    };
    Origin origin() const;

    // Whether the view shows the end and moves on with it.
    bool atEnd() const { return m_atEnd; }
    void toEnd()
    {
        m_atEnd = true;
        m_held = false;
        ++m_moves;
    }
    // How often the view was moved to a top or the end, so that a later look can tell it moved.
    int moves() const { return m_moves; }
    // The view stays with `top` at its top, whatever arrives: where it was drawn last.
    void holdAt(qsizetype top);
    // Whether the view is where it was held, not moved since.
    bool held() const { return m_held; }
    // Starts the view at the row that shows `position`, or at the end if that is further.
    void setTop(qsizetype position);
    // Starts the view at the row that starts nearest `position`, as a plain text view's scroll bar
    // rounds to a row, or at the end if that is further.
    void setTopNear(qsizetype position);
    // The view's top row, laid out anew, is the one that shows `position`: the view keeps its
    // place, as scrolled neither up nor down.
    void keepTop(qsizetype position);
    // Scrolls by whole rows, down for positive ones, no further than either end.
    void scrollBy(int rows);
    // Scrolls just far enough that the row showing `position` is wholly on screen.
    void ensureVisible(qsizetype position);
    // The top that a page down or up leaves, as a plain text view pages: down to the first row
    // not wholly on screen (the last one with the margin below it), up by as many rows as the view
    // is high (a row more from within a line onto its first row). None where the page is the last
    // or the first, which moves only the caret.
    std::optional<qsizetype> pageDownTop() const;
    std::optional<qsizetype> pageUpTop() const;

    // The rows on screen, top to bottom: `for (auto it = view.rows(); it; it.next())`.
    class RowIterator
    {
    public:
        explicit operator bool() const { return m_valid && m_y < m_view.m_height; }
        const Row &row() const { return m_row; }
        int y() const { return m_y; }
        void next();

    private:
        friend class Viewport;
        RowIterator(const Viewport &view, Origin origin)
            : m_view(view)
            , m_row(origin.row)
            , m_y(origin.y)
        { }
        const Viewport &m_view;
        Row m_row;
        int m_y;
        bool m_valid = true;
    };
    RowIterator rows() const { return RowIterator(*this, origin()); }

    // The row at a height of the view, on screen or past its top or bottom, with the y of its top;
    // above the log's first row that row, below its last row that one.
    Origin rowAtY(int y) const;
    // The y of the top of the row that shows `position`, none if it is not on screen.
    std::optional<int> yOf(qsizetype position) const;
    // The y of the top of that row on screen or off it, as far as a screen past either edge; a
    // row further off is placed that far, past the rows between, which are not laid out for it.
    int placeOf(qsizetype position) const;

    // What a picture of the view showed, so that a later one can be had by moving it and drawing
    // only what changed: the last row of the log, which alone may have grown, and its y.
    struct Picture
    {
        qsizetype lastRow = -1;
        int y = 0;
    };
    Picture picture() const;
    // From a picture to now: move it by `dy` and draw the rows from `from` down; or draw whole.
    struct Step
    {
        bool whole = true;
        int dy = 0;
        int from = 0;
    };
    Step stepFrom(const Picture &picture) const;

    // The top of the view at the end: the first of the last rows the end shows.
    Row endTop() const;

    // The rows the end shows: those that fit with two margins and a pixel to spare. A page of the
    // wheel.
    int screenRows() const;
    // Where a page from the view's top ends: after as many rows as the end shows, or at the log's
    // end, past it by a row's worth for the empty row after a last line break. What the scroll
    // bar's handle stands for, as a plain text view's counts those rows.
    qsizetype pageEnd() const;

private:
    // After a move: a top at or past the end's is the end.
    void settle(const Row &top);
    // How far below its place the top row `top` sits (see m_shiftDown).
    int shiftOf(const Row &top) const;

    const RowSource &m_rows;
    // The end's top is looked for several times a refresh, and found once.
    struct EndTop
    {
        std::pair<qsizetype, int> revision {-1, 0};
        Row top;
    };
    mutable EndTop m_endTop;
    int m_height = 0;
    int m_rowHeight = 1;
    int m_margin = 0;
    // How much lower than a row's place the rows sit when the top row is not the first of its
    // line, as a plain text view shows them: its view moves by whole pixels from the line's text
    // above, whose height the row rounds, so a pixel lower where it scrolled down to it than
    // where it scrolled up (or as many as the rounding makes).
    int m_shiftDown = 0;
    int m_shiftUp = 0;
    bool m_scrolledDown = false;
    int m_moves = 0;
    bool m_atEnd = true;
    bool m_held = false;
    // The top when not at the end: a position its row shows.
    qsizetype m_top = 0;
};
