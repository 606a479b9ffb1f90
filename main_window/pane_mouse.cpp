#include "pane_mouse.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTimerEvent>
#include <QWidget>

#include <algorithm>
#include <tuple>

namespace {

// How far a coordinate is past the edges of a view `length` long, as a plain text view measures it
// for scrolling on: negative within the view, 0 just past it.
int pastTheEdge(int at, int length)
{
    return std::max(at, length - 1 - at) - length;
}

} // namespace

PaneMouse::PaneMouse(const ShownText &text, TextCursor &cursor, ViewPlace &place,
                     const ViewPoints &points, const QWidget &view)
    : m_text(text)
    , m_cursor(cursor)
    , m_place(place)
    , m_points(points)
    , m_view(view)
{ }

void PaneMouse::press(QPoint point, bool extend)
{
    // As in a read-only plain text view, a press scrolls nothing, not even to a row the view's
    // edge cuts.
    // Following pauses from the press: what the reader points at stays where it is.
    m_pressed = true;
    m_plainPress = true;
    m_place.press();
    if (m_sinceDoubleClick.isValid()
        && m_sinceDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && (point - m_doubleClickPoint).manhattanLength()
            < QGuiApplication::styleHints()->startDragDistance()) {
        m_sinceDoubleClick.invalidate();
        std::tie(m_clickedFrom, m_clickedTo) = m_text.lineAround(m_points.positionAt(point));
        m_unit = Unit::Line;
        m_cursor.select(m_clickedFrom, m_clickedTo);
        Q_EMIT caretMoved(false, PaneAnnouncer::Move::Press);
        Q_EMIT selectedAtOnce();
        return;
    }
    const qsizetype at = m_points.positionAt(point);
    // As in a plain text view, a press on the selection may start dragging it out, and leaves it
    // as it is until then.
    if (!extend && m_cursor.hasSelection() && at >= m_cursor.selectionStart()
        && at <= m_cursor.selectionEnd()) {
        m_pressedOnSelection = true;
        m_pressPoint = point;
        return;
    }
    // With Shift the selection goes on as a drag from the last click would; without, the words
    // or the line that click selected are forgotten.
    if (extend) {
        extendTo(at, point.x());
    } else {
        m_unit = Unit::Character;
        m_cursor.moveTo(at, false);
    }
    Q_EMIT caretMoved(false, PaneAnnouncer::Move::Press);
}

void PaneMouse::forgetClick()
{
    m_unit = Unit::Character;
}

void PaneMouse::dragTo(QPoint point)
{
    // The selection runs to the point, on screen or not; past an edge the view does not scroll to
    // it, the scrolling on does.
    extendTo(m_points.positionAt(point), point.x());
    Q_EMIT caretMoved(false, PaneAnnouncer::Move::Drag);
}

void PaneMouse::extendTo(qsizetype position, qreal x)
{
    // Within the word or the line the click selected, that stays selected.
    if (m_unit != Unit::Character && position >= m_clickedFrom && position <= m_clickedTo) {
        m_cursor.select(m_clickedFrom, m_clickedTo);
        return;
    }
    switch (m_unit) {
    case Unit::Character:
        m_cursor.moveTo(position, true);
        break;
    case Unit::Word:
        dragByWordsTo(position, x);
        break;
    case Unit::Line:
        dragByLinesTo(position);
        break;
    }
}

void PaneMouse::dragByWordsTo(qsizetype position, qreal x)
{
    const std::optional<qsizetype> start = m_text.startOfWord(position);
    const std::optional<qsizetype> end = start ? m_text.endOfWord(*start) : std::nullopt;
    // A word that a row's end cuts, or none, moves nothing.
    if (!end || *end == *start || m_points.rowStart(*start) != m_points.rowStart(*end))
        return;
    const qreal startX = m_points.xOf(*start);
    const qreal endX = m_points.xOf(*end);
    if (x < startX || x > endX)
        return;
    // The clicked word stays selected, whichever way the drag goes.
    const qsizetype anchor = position < m_clickedTo ? m_clickedTo : m_clickedFrom;
    m_cursor.select(anchor, x - startX < endX - x ? *start : *end);
}

void PaneMouse::dragByLinesTo(qsizetype position)
{
    const auto [from, to] = m_text.lineAround(position);
    if (position < m_clickedTo)
        m_cursor.select(m_clickedTo, from);
    else
        m_cursor.select(m_clickedFrom, to);
}

void PaneMouse::move(QPoint point, Qt::MouseButtons buttons)
{
    if (!(buttons & Qt::LeftButton) || !m_pressed)
        return;
    if (m_pressedOnSelection) {
        if ((point - m_pressPoint).manhattanLength()
            > QGuiApplication::styleHints()->startDragDistance()) {
            m_pressedOnSelection = false;
            m_pressed = false;
            Q_EMIT selectionDraggedOut();
        }
        return;
    }
    m_dragPoint = point;
    dragTo(m_dragPoint);
    // As in a plain text view, the view scrolls on from a tenth of a second after the pointer
    // left it.
    if (m_view.rect().contains(point))
        m_dragScroll.stop();
    else if (!m_dragScroll.isActive())
        m_dragScroll.start(100, this);
}

void PaneMouse::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_dragScroll.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || !m_pressed) {
        m_dragScroll.stop();
        return;
    }
    // The button held still past an edge: the selection runs on to the row now under the
    // pointer, and past the top or the bottom the view scrolls a row, the further out the sooner
    // again, out to either side counted as well, as a plain text view does it.
    dragTo(m_dragPoint);
    const int height = m_view.height();
    const int pastY = pastTheEdge(m_dragPoint.y(), height);
    const int past = std::max(pastY, pastTheEdge(m_dragPoint.x(), m_view.width()));
    if (past < 0) {
        m_dragScroll.stop();
        return;
    }
    const int distance = std::max(7, past);
    m_dragScroll.start(4900 / (distance * distance), this);
    if (pastY > 0) {
        m_place.scrollBy(m_dragPoint.y() < height / 2 ? -1 : 1);
        Q_EMIT scrolled();
    }
}

void PaneMouse::release(QPoint point)
{
    m_pressed = false;
    // Let go while scrolling on, the view shows the caret where the selection ended.
    const bool scrolling = m_dragScroll.isActive();
    m_dragScroll.stop();
    if (m_pressedOnSelection) {
        // A press on the selection let go where it was clears the selection there.
        m_pressedOnSelection = false;
        m_cursor.moveTo(m_points.positionAt(point), false);
        Q_EMIT caretMoved(scrolling, PaneAnnouncer::Move::Set);
    } else if (m_plainPress) {
        Q_EMIT caretMoved(scrolling, PaneAnnouncer::Move::Release);
    }
    m_plainPress = false;
    // A click that selected nothing lets the view go on following.
    if (m_place.release(m_cursor.hasSelection()))
        Q_EMIT followingResumed();
}

void PaneMouse::doubleClick(QPoint point)
{
    m_pressed = true;
    m_plainPress = false;
    m_place.holdForTheReader();
    m_doubleClickPoint = point;
    m_sinceDoubleClick.start();
    std::tie(m_clickedFrom, m_clickedTo) = m_text.wordAround(m_points.positionAt(point));
    m_unit = m_clickedFrom < m_clickedTo ? Unit::Word : Unit::Character;
    m_cursor.select(m_clickedFrom, m_clickedTo);
    Q_EMIT caretMoved(false, PaneAnnouncer::Move::Word);
    Q_EMIT selectedAtOnce();
}
