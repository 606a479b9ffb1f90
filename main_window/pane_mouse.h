#pragma once

#include "pane_announcer.h"
#include "shown_text.h"
#include "text_cursor.h"
#include "view_points.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>

// What the left button does in the pane's view, as in a plain text view: a press puts the caret
// there, or with Shift the selection's end; a drag selects, and held past the view's top or
// bottom scrolls on, a row at a time, the sooner the further out; a double click selects a word,
// and a press soon after it and near it the line; a press on the selection may drag it out as text,
// and let go where it went down clears it. Following the end pauses from the press (ViewPlace).
// Points are the view's.
class PaneMouse : public QObject
{
    Q_OBJECT

public:
    // `view` is the widget the points are in.
    PaneMouse(const ShownText &text, TextCursor &cursor, ViewPlace &place, const ViewPoints &points,
              const QWidget &view);

    // From a press to its release, or until the selection is dragged out.
    bool isPressed() const { return m_pressed; }

    // The left button's events; `extend` is Shift held at the press.
    void press(QPoint point, bool extend);
    void move(QPoint point, Qt::MouseButtons buttons);
    void release(QPoint point);
    void doubleClick(QPoint point);
    // The log was emptied: the word or the line clicked last is gone.
    void forgetClick();

Q_SIGNALS:
    // The caret or the selection moved, as `move` tells; with `scroll` the view is to show the
    // caret.
    void caretMoved(bool scroll, PaneAnnouncer::Move move);
    // The view scrolled on past an edge.
    void scrolled();
    // A word or a line was selected with a click: the primary selection is to have it.
    void selectedAtOnce();
    // A click let the view follow the end again.
    void followingResumed();
    // The reader takes the selection out of the view, as text, to wherever they drop it; the press
    // ends here, the selection kept.
    void selectionDraggedOut();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // Drag-selecting to a point, in the view or past its edges.
    void dragTo(QPoint point);
    // The selection on to a position, at `x` from the view's left, by what the last click selected.
    void extendTo(qsizetype position, qreal x);
    // On from a double click, by whole words, as a plain text view goes: to the start or the end
    // of the word under the point, whichever the point is nearer, and not at all while the point is
    // beside every word; on from a triple click, by whole lines.
    void dragByWordsTo(qsizetype position, qreal x);
    void dragByLinesTo(qsizetype position);

    const ShownText &m_text;
    TextCursor &m_cursor;
    ViewPlace &m_place;
    const ViewPoints &m_points;
    const QWidget &m_view;
    bool m_pressed = false;
    // The press a release ends was a plain one, not a double click's.
    bool m_plainPress = false;
    // A press on the selection: a move from there drags the selection out, a release clears it.
    bool m_pressedOnSelection = false;
    QPoint m_pressPoint;
    QPoint m_dragPoint;
    QBasicTimer m_dragScroll;
    // A press this soon after a double click, near it, selects the line.
    QElapsedTimer m_sinceDoubleClick;
    QPoint m_doubleClickPoint;
    // What a drag or a Shift+click after the last click selects by, and the word or the line that
    // click selected.
    enum class Unit { Character, Word, Line };
    Unit m_unit = Unit::Character;
    qsizetype m_clickedFrom = 0;
    qsizetype m_clickedTo = 0;
};
