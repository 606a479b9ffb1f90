#pragma once

#include "caret_pager.h"
#include "pane_announcer.h"
#include "pane_mouse.h"
#include "row_source.h"
#include "shown_text.h"
#include "text_cursor.h"
#include "view_place.h"
#include "view_points.h"

#include <QObject>

class QEvent;
class QKeyEvent;
class QWidget;

// What the reader does with a pane's text, as a plain text view's control does it beside the
// widget that scrolls and paints: the caret and the selection, the keys that move them (matched
// as QKeySequence's standard keys), the left button's gestures, the clipboard, the primary
// selection and dragging the selection out, and what a screen reader is told. The pane hands it
// the reader's events through processEvent() and hears of what to draw; it keeps the view, which
// the control moves where the caret, a page key or a drag past an edge takes it.
class PaneControl : public QObject
{
    Q_OBJECT

public:
    // `view` is the widget the text is drawn in, whose coordinates the events' points are in; the
    // control is a child of `pane`, the widget a screen reader reads it through.
    PaneControl(const ShownText &text, const LaidOutRows &rows, ViewPlace &place, QWidget *pane,
                QWidget *viewWidget);

    // A key, or the left button in the view: whether the event was the control's. A key that is
    // not, such as Space or Ctrl with Up, is the scroll area's.
    bool processEvent(QEvent *event);

    const TextCursor &cursor() const { return m_cursor; }
    const ShownText &text() const { return m_text; }
    const LaidOutRows &rows() const { return m_rows; }
    const ViewPoints &points() const { return m_points; }
    QWidget *pane() const { return m_pane; }
    QWidget *viewWidget() const { return m_viewWidget; }
    // The view's top and the end of its bottom row now.
    qsizetype topPosition() const;
    qsizetype bottomPosition() const;

    // Positions are those of the logged text; a selection runs from `anchor` to `position`.
    void setSelection(qsizetype anchor, qsizetype position);
    void selectAll();
    // The selection as copying gives it: each line break as LF.
    QString selectedText() const;
    void copy() const;
    // Scrolls just far enough to show a position.
    void scrollToPosition(qsizetype position);

    // The log grew from `from`, its end until then. A reader who selects keeps the view they
    // selected in, whatever arrives.
    void logGrew(qsizetype from);
    void logAboutToClear() { m_announcer.tellClearing(); }
    void logCleared();
    // Tells a screen reader what arrived, and of a caret at the end that moved on with it.
    void tellArrivals();
    // Measures the x the caret keeps before the rows are wrapped anew.
    void keepCaretX() { m_cursor.keepX(); }

Q_SIGNALS:
    // The view moved, or what it shows of the caret and the selection: it is to be drawn anew.
    void viewChanged();

private:
    bool keyPress(QKeyEvent *event);
    // After the reader moved the caret or the selection: the view shows the caret, if `scroll`,
    // and screen readers, told as `move` tells, and the primary selection hear of it.
    void cursorMoved(bool scroll = true, PaneAnnouncer::Move move = PaneAnnouncer::Move::Key);
    // Every selection the reader makes is the primary selection, as a plain text view makes it.
    void publishSelection();
    // The selection dragged out, as text, to wherever the reader drops it.
    void dragSelectionOut();

    const ShownText &m_text;
    const LaidOutRows &m_rows;
    ViewPlace &m_place;
    QWidget *m_pane;
    QWidget *m_viewWidget;
    ViewPoints m_points;
    TextCursor m_cursor;
    CaretPager m_pager;
    PaneMouse m_mouse;
    PaneAnnouncer m_announcer;
};
