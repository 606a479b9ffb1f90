#include "pane_mouse.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTimerEvent>

#include <algorithm>

namespace {

// How often a drag held past an edge scrolls a row, as a plain text view does: the further out,
// the faster, from every 100 ms.
int dragScrollMs(int outside)
{
    const int distance = std::max(7, outside);
    return std::max(1, 4900 / (distance * distance));
}

} // namespace

PaneMouse::PaneMouse(const ShownText &text, TextCursor &cursor, Viewport &view,
                     const ViewPoints &points)
    : m_text(text)
    , m_cursor(cursor)
    , m_view(view)
    , m_points(points)
{ }

void PaneMouse::press(QPoint point, bool extend)
{
    // Following pauses from the press: what the reader points at stays where it is.
    m_pressed = true;
    m_view.press();
    if (m_sinceDoubleClick.isValid()
        && m_sinceDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && (point - m_doubleClickPoint).manhattanLength()
            < QGuiApplication::styleHints()->startDragDistance()) {
        m_sinceDoubleClick.invalidate();
        const auto [from, to] = m_text.lineAround(m_points.positionAt(point));
        m_cursor.select(from, to);
        Q_EMIT caretMoved(true);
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
    m_cursor.moveTo(at, extend);
    Q_EMIT caretMoved(true);
}

void PaneMouse::dragTo(QPoint point)
{
    const int height = m_view.height();
    // Past an edge the view scrolls a row and the caret goes to the row brought on.
    if (point.y() < 0)
        m_view.scrollBy(-1);
    else if (point.y() >= height)
        m_view.scrollBy(1);
    m_cursor.moveTo(m_points.positionAt(QPoint(point.x(), std::clamp(point.y(), 0, height - 1))),
                    true);
    Q_EMIT caretMoved(true);
    const int outside = point.y() < 0 ? -point.y() : point.y() - height + 1;
    if (outside > 0)
        m_dragScroll.start(dragScrollMs(outside), this);
    else
        m_dragScroll.stop();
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
}

void PaneMouse::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_dragScroll.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // The button held still past an edge: the view scrolls on.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton && m_pressed)
        dragTo(m_dragPoint);
    else
        m_dragScroll.stop();
}

void PaneMouse::release(QPoint point)
{
    m_pressed = false;
    m_dragScroll.stop();
    if (m_pressedOnSelection) {
        // A press on the selection let go where it was clears the selection there.
        m_pressedOnSelection = false;
        m_cursor.moveTo(m_points.positionAt(point), false);
        Q_EMIT caretMoved(false);
    }
    // A click that selected nothing lets the view go on following.
    if (m_view.release(m_cursor.hasSelection()))
        Q_EMIT followingResumed();
    if (m_cursor.hasSelection())
        Q_EMIT caretMoved(false);
}

void PaneMouse::doubleClick(QPoint point)
{
    m_pressed = true;
    m_view.holdForTheReader();
    m_doubleClickPoint = point;
    m_sinceDoubleClick.start();
    const auto [from, to] = m_text.wordAround(m_points.positionAt(point));
    m_cursor.select(from, to);
    Q_EMIT caretMoved(true);
    Q_EMIT selectedAtOnce();
}
