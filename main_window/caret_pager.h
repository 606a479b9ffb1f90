#pragma once

#include "text_cursor.h"
#include "view_place.h"

#include <optional>

// Page Up and Page Down as a plain text view has them: the view moves a page (ViewPlace's
// pageDownTop and pageUpTop) and the caret moves row by row, keeping its x, back to where it
// showed on screen at the first of the page keys pressed one after the other; on the last page to
// the last row, on the first to the first.
class CaretPager
{
public:
    CaretPager(ViewPlace &place, TextCursor &cursor, const RowSource &rows)
        : m_place(place)
        , m_cursor(cursor)
        , m_rows(rows)
    { }

    // `keepAnchor` makes a selection from the anchor.
    void pageDown(bool keepAnchor);
    void pageUp(bool keepAnchor);
    // Something else moved the caret: the next page key keeps the caret where it shows then.
    void forget() { m_caretY.reset(); }

private:
    int caretY();
    // The caret moves row by row until it shows at `y` or below (above, for `down` false).
    void moveCaretToY(int y, bool down, bool keepAnchor);

    ViewPlace &m_place;
    TextCursor &m_cursor;
    const RowSource &m_rows;
    // Where the caret was on screen at the first of the page keys pressed one after the other.
    std::optional<int> m_caretY;
};
