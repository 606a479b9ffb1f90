#pragma once

#include "row_source.h"
#include "shown_text.h"

#include <optional>

// The caret and the anchor of the selection, and how the reader's keys move them over the rows:
// by characters and words, by rows keeping the caret's x as a plain text view does, to a row's
// ends and to the log's. Paging is CaretPager's, which moves the view a page and then the caret
// by rows.
class TextCursor
{
public:
    TextCursor(const ShownText &text, const LaidOutRows &rows)
        : m_text(text)
        , m_rows(rows)
    { }

    qsizetype anchor() const { return m_anchor; }
    qsizetype position() const { return m_position; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_position); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_position); }
    bool hasSelection() const { return m_anchor != m_position; }

    // Both ends within the log; `keepAnchor` makes a selection from the anchor.
    void moveTo(qsizetype position, bool keepAnchor);
    void select(qsizetype anchor, qsizetype position);
    // The log was emptied.
    void reset();
    // The log grew from `from`, its end until then: an end of the selection there moves on with
    // the end, as a plain text view's cursor moves on with what is added where it is.
    void grew(qsizetype from);

    enum class Move {
        Left,
        Right,
        Up,
        Down,
        RowStart,
        RowEnd,
        LogStart,
        LogEnd,
        NextWord,
        PreviousWord
    };
    void move(Move move, bool keepAnchor);
    // One row up or down at the x the caret keeps; false on the first or the last row.
    bool stepRow(bool down, bool keepAnchor);
    // Measures the x the caret keeps now, in the rows as they are, before they are wrapped anew:
    // a plain text view measures it as the caret moves along a row.
    void keepX();

private:
    // Where the caret goes in the row above or below, at the x it keeps.
    std::optional<qsizetype> verticalStep(bool down);

    const ShownText &m_text;
    const LaidOutRows &m_rows;
    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    // The x the caret keeps over rows up and down, from the last move along a row.
    std::optional<qreal> m_x;
};
