#pragma once

#include "pane_control.h"
#include "row_layouts.h"
#include "shown_text.h"
#include "traffic_log.h"
#include "view_place.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>

class PaneScrollBar;

// A traffic pane: shows a traffic log, for reading and copying, not for typing. On screen each line
// break (CR LF, CR or LF) ends a line, the other control characters but TAB show as their control
// pictures, and lines wrap into rows at the pane's width. Keys, wheel and mouse go through it as
// through a read-only plain text view whose text the keyboard selects too.
// The pane keeps no copy of the log and lays out only the rows it looks at, so a log of a
// gigabyte costs what one of a screenful does to show.
//
// What it is made of: the shown text (ShownText) is wrapped into rows (RowLayouts), of which the
// viewport (ViewPlace) picks those on screen, following the end or held for the reader; the
// control (PaneControl) holds the caret and the selection and takes the
// reader's keys and the left button, as a plain text view's control does; the renderer
// (PaneRenderer) draws, and the scroll bar (PaneScrollBar) shows where the view is. The pane hands
// the reader's events to the control, scrolls for the wheel, the bar and the keys the control
// leaves, brings the view up to date once a frame and paints it, and owns the menu.
class TrafficPane : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // What the user sees is brought up to date at most once in this time, however many entries
    // arrive meanwhile. Shorter than the time after which a busy line's arrival is cut: with a
    // frame as long, each such arrival would find its frame due a moment later, and the loop
    // would wake once more for every one.
    static constexpr int kFrameMs = 40;

    // The pane shows `log`, which must outlive it. The view follows the newest entry only while
    // it is at the bottom, nothing is selected and the left button is not held down in it.
    explicit TrafficPane(const TrafficLog &log, QWidget *parent = nullptr);
    ~TrafficPane() override;

    // What the view shows, a row a string, as shown, top to bottom.
    QStringList rowsOnScreen() const;
    // Where the top row on screen starts, and where the bottom one ends.
    qsizetype topPosition() const;
    qsizetype bottomPosition() const;
    // Whether what arrived, or the reader did, is yet to show: a refresh or a repaint to come, or
    // on screen again, the paint that brings the scroll bar up to what arrived off screen.
    bool refreshPending() const
    {
        return m_refreshPending || m_paintPending || (m_barBehind && isOnScreen());
    }

    // Positions are those of the logged text; a selection runs from `anchor` to `position`.
    void setSelection(qsizetype anchor, qsizetype position)
    {
        m_control->setSelection(anchor, position);
    }
    qsizetype selectionStart() const { return m_control->cursor().selectionStart(); }
    qsizetype selectionEnd() const { return m_control->cursor().selectionEnd(); }
    qsizetype caretPosition() const { return m_control->cursor().position(); }
    bool hasSelection() const { return m_control->cursor().hasSelection(); }
    // The selection, and the text between two positions, as copying gives them: each line break
    // as LF.
    QString selectedText() const { return m_control->selectedText(); }
    QString copiedText(qsizetype from, qsizetype to) const { return m_text.copied(from, to); }
    // The text and its rows as the pane shows them, at its width now.
    const ShownText &shown() const { return m_text; }
    const RowLayouts &rows() const { return m_rows; }
    void selectAll() { m_control->selectAll(); }
    void copy() const { m_control->copy(); }

    // In the view's coordinates: the position shown nearest to a point (past the view's edges, in
    // the rows there), where a position is shown, on screen or off it as far as a screen past
    // either edge (ViewPlace::placeOf), and scrolling just far enough to show one.
    qsizetype positionAt(QPoint point) const { return m_control->points().positionAt(point); }
    QRect characterRect(qsizetype position) const
    {
        return m_control->points().characterRect(position);
    }
    void scrollToPosition(qsizetype position) { m_control->scrollToPosition(position); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The log emptied: nothing of what was shown is left.
    void forgetShown();
    void scheduleRefresh();
    // Brings the scroll bar and the screen up to date with the log, in one step.
    void refresh();
    // Brings the view up to the end it follows, moving what is on screen.
    void updateFollowing();
    // The rows at the font, resolution and width of the view now.
    void updateFormat();
    // A new resolution (the window moved to another screen, or the screen's setting changed)
    // reaches no widget as an event on every Qt the pane is built with: the pane looks before it
    // brings the view up to date and before it paints.
    void followTheResolution();
    // The scroll bar to where the view is. Returns whether the bar may come or go.
    bool updateScrollBar();
    void redraw();
    // Whether the view can be seen: shown, in a window that is exposed.
    bool isOnScreen() const;
    // The bar's arrows, trough and handle, as the reader works them.
    void scrollBarAction(int action);
    // The handle dragged: the view to the top the bar's value stands for.
    void scrollBarMoved(int value);
    void scrollRows(int rows);
    // The font a number of points larger, or smaller for fewer than none.
    void zoomBy(qreal points);

    ShownText m_text;
    RowLayouts m_rows;
    ViewPlace m_place;
    PaneControl *m_control;
    PaneScrollBar *m_bar;
    int m_dpi = 0;
    bool m_refreshPending = false;
    bool m_paintPending = false;
    // What arrived while the pane was off screen is not yet in the scroll bar.
    bool m_barBehind = false;
    // The wheel's turn not yet a whole row.
    int m_wheelRemainder = 0;
    QTimer m_frame;
    QElapsedTimer m_sinceRefresh;
};
