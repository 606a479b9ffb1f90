#pragma once

#include <QScrollBar>

#include <optional>

// The pane's scroll bar: it counts positions, so that its handle shows where in the log the view
// is without the rows of the whole log laid out, while its arrows, its trough and the wheel over
// it scroll the view by rows and screens, which the pane does itself (see actionTriggered; the
// pane takes the wheel's turns over the bar before the bar does). Redrawn
// only when it would look different: following a long log, its handle moves by a pixel only every
// so many entries, and drawing the bar costs more than drawing the rows that arrived.
class PaneScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit PaneScrollBar(QWidget *parent = nullptr);

    // Where the view is in the log, in positions: the log's size, the top of the view at the end,
    // the view's top and the end of a page from there (ViewPlace::pageEnd), and whether it follows
    // the end.
    struct View
    {
        qsizetype size = 0;
        qsizetype endTop = 0;
        qsizetype top = 0;
        qsizetype bottom = 0;
        bool atEnd = true;
    };
    // The bar to the view, its range, page and value as one change that asks nothing of the loop's
    // next turn: the bar is looked at once, where it ends up. Returns whether the bar may come or
    // go, which Qt's scroll area does at that turn.
    bool showView(const View &view);
    // The value that shows a position, and the top of the view that a value stands for: none for
    // the maximum, which is the end.
    int valueOf(qsizetype position) const;
    std::optional<qsizetype> topAt(int value) const;

Q_SIGNALS:
    // The reader moved the bar to `value` (the handle dragged), not the pane.
    void movedByReader(int value);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Look
    {
        QRect handle;
        bool atStart = false;
        bool atEnd = false;
        bool operator==(const Look &) const = default;
    };
    Look look() const;
    void updateIfChanged();

    // What was drawn of the bar as a whole; none where a part of it was drawn since, as when the
    // pointer over an arrow has Qt draw only that arrow, which leaves the handle where it was.
    std::optional<Look> m_drawn;
    bool m_checkPending = false;
    // Within showView: the bar moves where the pane puts it.
    bool m_held = false;
    // The bar counts positions, fewer of them to a step in a log too long for its range.
    int m_shift = 0;
};
