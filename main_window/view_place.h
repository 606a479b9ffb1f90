#pragma once

#include "row_source.h"

#include <optional>

// Which rows a view of a given height shows, and where: its top is a row, or the end, which it
// then follows as the log grows. As a plain text view does it, the first row of the log sits a
// margin below the view's top, and at the end the last row leaves two margins and a pixel below it.
// The one owner of where the view is and whether it follows: it pauses for the reader, from the
// moment the left button is pressed in the view and while anything is selected, where the reader
// last saw it, whatever arrives; a click that leaves nothing selected lets it follow again where
// it followed at the press, and so does one that ends a selection made at the end while the view
// stays where it paused. Following moves what was painted up by what arrived and draws only the
// rows that changed, so the view keeps what it showed when last painted. Knows nothing of
// widgets: heights and y are pixels, from the view's top.
class ViewPlace
{
public:
    explicit ViewPlace(const RowSource &rows)
        : m_rows(rows)
    { }

    // `lineHeight` is the height of a line's text, which the rows' height rounds to whole pixels;
    // the rows' own unless given.
    void setGeometry(int height, int rowHeight, int margin, std::optional<qreal> lineHeight = {});
    int height() const { return m_height; }
    int rowHeight() const { return m_rowHeight; }
    // Room between the frame and the text, left and right too.
    int margin() const { return m_margin; }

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
    // The view stays with `top` at its top, whatever arrives.
    void holdAt(qsizetype top);
    // The view, if it follows the end, stays with the top last painted at its top: where the
    // reader saw it, which may be a frame behind the end; or, moved to the end by the reader since,
    // where that put it.
    void holdForTheReader();
    // A button pressed in the view: following pauses.
    void press();
    // The click ended, leaving something `selected` or not. Returns whether the view follows the
    // end again.
    bool release(bool selected);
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
        explicit operator bool() const { return m_valid && m_y < m_place.m_height; }
        const Row &row() const { return m_row; }
        int y() const { return m_y; }
        void next();

    private:
        friend class ViewPlace;
        RowIterator(const ViewPlace &place, Origin origin)
            : m_place(place)
            , m_row(origin.row)
            , m_y(origin.y)
        { }
        const ViewPlace &m_place;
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
    // The view was painted, whole or a part of it, as it is now.
    void painted(bool whole);
    // From what was painted last to the view now: what to move and what to draw.
    Step step() const { return stepFrom(m_painted); }
    // The log was emptied: nothing painted is left to move.
    void forgetPainted() { m_painted = {}; }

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
    // How often the view was moved to a top or the end, so that a hold can tell it moved since
    // painted.
    int m_moves = 0;
    bool m_atEnd = true;
    bool m_held = false;
    // The top when not at the end: a position its row shows.
    qsizetype m_top = 0;
    // What the view showed when last painted whole, and where its top was; no picture once a part
    // of another view was painted, or after a clear.
    Picture m_painted;
    qsizetype m_paintedTop = 0;
    int m_paintedY = 0;
    // How often the view had been moved when it was painted.
    int m_paintedMoves = 0;
    // Whether the view followed the end, or paused for a selection at the end, at the press.
    bool m_followedAtPress = false;
};
