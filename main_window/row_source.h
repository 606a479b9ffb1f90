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

// Rows whose characters have places along them: what the caret and the pointer move over.
class LaidOutRows : public RowSource
{
public:
    // The position nearest to `x` in the row; never past the break of a row that a later one goes
    // on from, so that a click right of a wrapped row stays on it.
    virtual qsizetype positionAt(const Row &row, qreal x) const = 0;
    virtual qreal xOf(const Row &row, qsizetype position) const = 0;
    // Where the row ends for the End key and for a screen reader: before the blank that a row
    // wrapped after, as in a plain text view.
    virtual qsizetype endOf(const Row &row) const = 0;
};
