#pragma once

#include <QScrollBar>

#include <functional>

// The pane's scroll bar: it counts characters, so that its handle shows where in the log the view
// is without the rows of the whole log laid out, while its arrows, its trough and the wheel over
// it scroll the view by rows and screens, which the pane does itself (see actionTriggered). Redrawn
// only when it would look different: following a pane of many lines, its handle moves by a pixel
// only every so many entries, and drawing the bar costs more than drawing the lines.
class PaneScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

    // The range up to `top`, the page and the value as one change that asks nothing of the loop's
    // next turn: the bar is looked at once, where it ends up. Returns whether the bar may come or
    // go, which Qt's scroll area does at that turn.
    bool setSpan(int top, int page, int value);
    // Turns of the wheel over the bar, which scroll the view as over the view itself.
    std::function<void(QWheelEvent *)> onWheel;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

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
    bool m_held = false;
};
