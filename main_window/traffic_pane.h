#pragma once

#include "pane_renderer.h"
#include "row_layouts.h"
#include "shown_text.h"
#include "text_cursor.h"
#include "traffic_log.h"
#include "viewport.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QTimer>

class PaneScrollBar;

// A traffic pane: shows a traffic log, for reading and copying, not for typing. On screen a CR LF
// is one line break, the other control characters show as their control pictures, and lines wrap
// at the pane's width; keys, wheel and mouse go through it as through a read-only plain text view.
// The pane keeps no copy of the log and lays out only the rows it looks at, so a log of a
// gigabyte costs what one of a screenful does to show.
//
// What it is made of: the shown text (ShownText) is wrapped into rows (RowLayouts), of which the
// viewport (Viewport) picks those on screen; the cursor (TextCursor) holds the selection, the
// renderer (PaneRenderer) draws, and the scroll bar (PaneScrollBar) shows where the view is. The
// pane maps the reader's events to those, brings the view up to date once a frame, and owns the
// menu and the clipboard.
class TrafficPane : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // What the user sees is brought up to date at most once in this time, however many entries
    // arrive meanwhile. Shorter than the time after which a busy line's arrival is cut: with a
    // frame as long, each such arrival would find its frame due a moment later, and the loop
    // would wake once more for every one.
    static constexpr int kFrameMs = 40;
    // A clear is told to screen readers as the removal of at most this many characters. Qt's
    // bridge takes the length it tells from a text it is given, and sends that text along: the
    // removal of a gigabyte's log would cost a text of its length, sent in a D-Bus message longer
    // than one may be (128 MiB).
    static constexpr qsizetype kMaxToldRemoval = 1 << 20;

    // The pane shows `log`, which must outlive it. The view follows the newest entry only while
    // it is at the bottom, nothing is selected and no mouse button is held down in it.
    explicit TrafficPane(const TrafficLog &log, QWidget *parent = nullptr);
    ~TrafficPane() override;

    const TrafficLog &log() const { return m_source; }

    // What the view shows, a row a string, as shown, top to bottom.
    QStringList rowsOnScreen() const;
    // Where the top row on screen starts, and where the bottom one ends.
    qsizetype topPosition() const;
    qsizetype bottomPosition() const;
    // Whether what arrived, or the reader did, is yet to show: a refresh or a repaint to come.
    bool refreshPending() const { return m_refreshPending || m_paintPending; }

    // Positions are those of the logged text; a selection runs from `anchor` to `position`.
    void setSelection(qsizetype anchor, qsizetype position);
    qsizetype selectionStart() const { return m_cursor.selectionStart(); }
    qsizetype selectionEnd() const { return m_cursor.selectionEnd(); }
    qsizetype caretPosition() const { return m_cursor.position(); }
    bool hasSelection() const { return m_cursor.hasSelection(); }
    // The selection as copying gives it: each line break as LF.
    QString selectedText() const;
    QString shownText(qsizetype from, qsizetype to) const { return m_text.copied(from, to); }
    void selectAll();
    void copy() const;
    bool isReadOnly() const { return true; }

    // In the view's coordinates: the position shown nearest to a point, where a position is shown
    // (null if not on screen), and scrolling just far enough to show one.
    qsizetype positionAt(QPoint point) const;
    QRect characterRect(qsizetype position) const;
    void scrollToPosition(qsizetype position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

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
    // The scroll bar to where the view is. Returns whether the bar may come or go.
    bool updateScrollBar();
    void redraw();
    // The bar's arrows, trough and handle, as the reader works them.
    void scrollBarAction(int action);
    void scrollBarMoved(int value);
    int toBar(qsizetype position) const;
    void scrollRows(int rows);
    // The font a number of points larger, or smaller for fewer than none.
    void zoomBy(qreal points);
    // The view stays where the reader saw it while they select, whatever arrives.
    void holdForTheReader();
    // After the reader moved the caret or the selection: the view shows the caret, and screen
    // readers and the primary selection hear of it.
    void cursorMoved(bool scroll = true);
    // Every selection the reader makes is the primary selection, as a plain text view makes it.
    void publishSelection();
    int pageCaretY();
    void pageDown(bool keepAnchor);
    void pageUp(bool keepAnchor);
    // The caret moves row by row until it shows at `y` or below (above, for `down` false).
    void moveCaretToY(int y, bool down, bool keepAnchor);
    // Drag-selecting to a point of the view, and on past its edges while the button is held.
    void dragTo(QPoint point);
    // The selection dragged out, as text, to wherever the reader drops it.
    void dragSelectionOut();

    const TrafficLog &m_source;
    const LogText &m_log;
    ShownText m_text;
    RowLayouts m_rows;
    Viewport m_view;
    TextCursor m_cursor;
    PaneScrollBar *m_bar;
    int m_dpi = 0;
    // The bar counts characters, fewer of them to a step in a log too long for its range.
    int m_barShift = 0;
    bool m_settingBar = false;
    // How much of the log a screen reader was told of.
    qsizetype m_announced = 0;
    // What a screen reader was told of the caret and the selection.
    qsizetype m_announcedCaret = 0;
    std::pair<qsizetype, qsizetype> m_announcedSelection {0, 0};
    bool m_refreshPending = false;
    bool m_paintPending = false;
    // What the view showed when last painted, so that following the end can move those pixels up
    // and draw only what arrived; none after a clear.
    Viewport::Picture m_painted;
    qsizetype m_paintedTop = 0;
    int m_paintedY = 0;
    // Where the left button went down and whether the view followed the end then.
    bool m_pressed = false;
    bool m_followedAtPress = false;
    // A press on the selection: a move from there drags the selection out, a release clears it.
    bool m_pressedOnSelection = false;
    QPoint m_pressPoint;
    QPoint m_dragPoint;
    QBasicTimer m_dragScroll;
    // A press this soon after a double click, near it, selects the line.
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickPoint;
    // Where the caret was on screen at the first of the page keys pressed one after the other:
    // each of them brings it back there, as in a plain text view.
    std::optional<int> m_pageCaretY;
    // The wheel's turn not yet a whole row.
    int m_wheelRemainder = 0;
    QTimer m_frame;
    QElapsedTimer m_sinceRefresh;
};
