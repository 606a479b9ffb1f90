#include "traffic_pane.h"

#include "burst_timer.h"
#include "pane_accessible.h"
#include "pane_scroll_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <QWindow>

#include <algorithm>
#include <limits>

// A frame ends before a busy line's arrival is cut (see kFrameMs).
static_assert(std::chrono::milliseconds(TrafficPane::kFrameMs) < BurstTimer::kCap);

using namespace Qt::StringLiterals;

namespace {

int clampToInt(qsizetype n)
{
    return int(std::min<qsizetype>(n, std::numeric_limits<int>::max()));
}

// How often a drag held past an edge scrolls a row, as a plain text view does: the further out,
// the faster, from every 100 ms.
int dragScrollMs(int outside)
{
    const int distance = std::max(7, outside);
    return std::max(1, 4900 / (distance * distance));
}

} // namespace

TrafficPane::TrafficPane(const TrafficLog &log, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_source(log)
    , m_log(log.lines())
    , m_text(m_log)
    , m_rows(m_text)
    , m_view(m_rows)
    , m_cursor(m_text, m_rows)
    , m_bar(new PaneScrollBar(Qt::Vertical, this))
{
    // Once a process: a factory installed twice would be asked twice.
    static const bool accessible = (QAccessible::installFactory(trafficPaneAccessible), true);
    Q_ASSERT(accessible);

    setVerticalScrollBar(m_bar);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    // The view fills its background with the painter that draws its lines: left to Qt, each
    // repaint would make a painter of its own first just to fill it.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_bar->onWheel = [this](QWheelEvent *event) {
        wheelEvent(event);
    };
    connect(m_bar, &QAbstractSlider::actionTriggered, this, &TrafficPane::scrollBarAction);
    connect(m_bar, &QAbstractSlider::valueChanged, this, &TrafficPane::scrollBarMoved);
    m_frame.setSingleShot(true);
    m_frame.setTimerType(Qt::CoarseTimer);
    connect(&m_frame, &QTimer::timeout, this, &TrafficPane::refresh);
    connect(&log, &TrafficLog::appended, this, &TrafficPane::scheduleRefresh);
    connect(&log, &TrafficLog::aboutToClear, this, [this] {
        if (QAccessible::isActive() && m_announced > 0) {
            // Blanks, not a copy of what a screen reader can no longer ask for; past the limit,
            // what it reads afterwards, nothing, says the rest.
            const qsizetype told = std::min(m_log.copiedOffset(m_announced), kMaxToldRemoval);
            QAccessibleTextRemoveEvent removed(this, 0, QString(told, u' '));
            QAccessible::updateAccessibility(&removed);
        }
    });
    connect(&log, &TrafficLog::cleared, this, &TrafficPane::forgetShown);
    updateFormat();
}

TrafficPane::~TrafficPane() = default;

void TrafficPane::forgetShown()
{
    m_announced = 0;
    m_rows.clear();
    m_painted = {};
    m_cursor.reset();
    m_view.toEnd();
    scheduleRefresh();
}

QStringList TrafficPane::rowsOnScreen() const
{
    QStringList rows;
    for (Viewport::RowIterator it = m_view.rows(); it; it.next())
        rows.append(m_text.shown(it.row().start, it.row().end));
    return rows;
}

qsizetype TrafficPane::topPosition() const
{
    return m_view.origin().row.start;
}

qsizetype TrafficPane::bottomPosition() const
{
    qsizetype end = m_view.origin().row.end;
    for (Viewport::RowIterator it = m_view.rows(); it; it.next())
        end = it.row().end;
    return end;
}

void TrafficPane::setSelection(qsizetype anchor, qsizetype position)
{
    holdForTheReader();
    m_pageCaretY.reset();
    m_cursor.select(anchor, position);
    cursorMoved();
}

QString TrafficPane::selectedText() const
{
    return m_text.copied(selectionStart(), selectionEnd());
}

void TrafficPane::selectAll()
{
    holdForTheReader();
    m_cursor.select(0, m_log.size());
    cursorMoved(false);
}

void TrafficPane::copy() const
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void TrafficPane::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : kFrameMs;
    // The first entry after a quiet spell shows at once, in this turn of the event loop; those
    // that follow it within the frame wait for the frame's end.
    if (since >= kFrameMs)
        QMetaObject::invokeMethod(this, &TrafficPane::refresh, Qt::QueuedConnection);
    else
        m_frame.start(int(kFrameMs - since));
}

void TrafficPane::refresh()
{
    m_refreshPending = false;
    m_sinceRefresh.start();
    if (viewport()->logicalDpiY() != m_dpi)
        updateFormat();
    // A reader who selects keeps the view they selected in, whatever arrived since.
    if (hasSelection() || m_pressed)
        holdForTheReader();
    const bool follow = m_view.atEnd();
    // A bar that comes or goes changes the view's width at the loop's next turn, and the view is
    // drawn after that, once.
    if (updateScrollBar() || !follow)
        redraw();
    else
        updateFollowing();
    // A screen reader hears what arrived, a frame's worth at a time.
    if (QAccessible::isActive() && m_log.size() > m_announced) {
        QAccessibleTextInsertEvent inserted(this, clampToInt(m_log.copiedOffset(m_announced)),
                                            m_text.copied(m_announced, m_log.size()));
        QAccessible::updateAccessibility(&inserted);
    }
    m_announced = m_log.size();
}

void TrafficPane::updateFollowing()
{
    // The log only grows between clears, so every row before the last one painted looks as it
    // did: the picture moves up by what arrived, and only the rows from that last one down are
    // drawn, not the whole view once an entry.
    const Viewport::Step step = m_view.stepFrom(m_painted);
    // Drawn now, not at the loop's next turn, so that the move and the new rows reach the X server
    // together: each write to it on its own wakes the server, which then takes this core over.
    if (step.whole || -step.dy >= viewport()->height()) {
        viewport()->repaint();
    } else {
        if (step.dy != 0)
            viewport()->scroll(0, step.dy);
        viewport()->repaint(0, step.from, viewport()->width(), viewport()->height() - step.from);
    }
    m_painted = m_view.picture();
    const Viewport::Origin origin = m_view.origin();
    m_paintedTop = origin.row.start;
    m_paintedY = origin.y;
}

void TrafficPane::redraw()
{
    updateScrollBar();
    viewport()->update();
    const QWindow *window = viewport()->window()->windowHandle();
    if (viewport()->isVisible() && window && window->isExposed())
        m_paintPending = true;
}

void TrafficPane::updateFormat()
{
    m_cursor.keepX();
    m_dpi = viewport()->logicalDpiY();
    QFont font(this->font(), viewport());
    // Device text is Latin and Japanese, which need no shaping; without it a line costs a table
    // lookup a character to lay out instead of a pass through the shaper.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    m_rows.setFormat(font, m_dpi, viewport()->width() - 2 * RowLayouts::kMargin);
    m_view.setGeometry(viewport()->height(), m_rows.rowHeight(), RowLayouts::kMargin);
}

int TrafficPane::toBar(qsizetype position) const
{
    return clampToInt(position >> m_barShift);
}

bool TrafficPane::updateScrollBar()
{
    m_barShift = 0;
    while ((m_log.size() >> m_barShift) > (1 << 30))
        ++m_barShift;
    const Viewport::Origin origin = m_view.origin();
    const qsizetype shownEnd = bottomPosition();
    const int top = toBar(m_view.endTop().start);
    const int value = m_view.atEnd() ? top : std::min(top, toBar(origin.row.start));
    m_settingBar = true;
    const bool comesOrGoes
        = m_bar->setSpan(top, std::max(1, toBar(shownEnd) - toBar(origin.row.start)), value);
    m_settingBar = false;
    return comesOrGoes;
}

void TrafficPane::scrollBarAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        m_view.scrollBy(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        m_view.scrollBy(-1);
        break;
    // A click in the trough pages as the keys do, the caret left where it is.
    case QAbstractSlider::SliderPageStepAdd:
        if (const std::optional<qsizetype> top = m_view.pageDownTop())
            m_view.setTop(*top);
        break;
    case QAbstractSlider::SliderPageStepSub:
        if (const std::optional<qsizetype> top = m_view.pageUpTop())
            m_view.setTop(*top);
        break;
    case QAbstractSlider::SliderToMinimum:
        m_view.setTop(0);
        break;
    case QAbstractSlider::SliderToMaximum:
        m_view.toEnd();
        break;
    default:
        // The handle dragged: where it is let go is a position (scrollBarMoved).
        return;
    }
    // The bar then takes the value it shows the view at, not a step of its own.
    redraw();
}

void TrafficPane::scrollBarMoved(int value)
{
    if (m_settingBar || value == toBar(topPosition()))
        return;
    if (value >= m_bar->maximum())
        m_view.toEnd();
    else
        m_view.setTop(qsizetype(value) << m_barShift);
    redraw();
}

void TrafficPane::scrollContentsBy(int, int)
{
    // The view is redrawn where it moves (redraw), not by Qt's scroll area for each value.
}

void TrafficPane::scrollRows(int rows)
{
    m_view.scrollBy(rows);
    redraw();
}

void TrafficPane::holdForTheReader()
{
    if (m_view.atEnd())
        m_view.holdAt(m_paintedTop);
}

void TrafficPane::cursorMoved(bool scroll)
{
    if (scroll)
        m_view.ensureVisible(m_cursor.position());
    redraw();
    // A drag's selection is the primary one once the button is let go.
    if (!m_pressed)
        publishSelection();
    if (QAccessible::isActive()) {
        if (m_cursor.position() != m_announcedCaret) {
            QAccessibleTextCursorEvent moved(this,
                                             clampToInt(m_log.copiedOffset(m_cursor.position())));
            QAccessible::updateAccessibility(&moved);
        }
        const std::pair selection {selectionStart(), selectionEnd()};
        if (selection != m_announcedSelection
            && (hasSelection() || m_announcedSelection.first != m_announcedSelection.second)) {
            QAccessibleTextSelectionEvent selected(
                this, clampToInt(m_log.copiedOffset(selection.first)),
                clampToInt(m_log.copiedOffset(selection.second)));
            selected.setCursorPosition(clampToInt(m_log.copiedOffset(m_cursor.position())));
            QAccessible::updateAccessibility(&selected);
        }
        m_announcedSelection = selection;
    }
    m_announcedCaret = m_cursor.position();
}

void TrafficPane::publishSelection()
{
    QClipboard *clipboard = QApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

qsizetype TrafficPane::positionAt(QPoint point) const
{
    const Viewport::Origin at = m_view.rowAtY(point.y());
    return m_rows.positionAt(at.row, point.x() - RowLayouts::kMargin);
}

QRect TrafficPane::characterRect(qsizetype position) const
{
    const std::optional<int> y = m_view.yOf(position);
    if (!y)
        return {};
    const Row row = m_rows.rowAt(position);
    const qreal x = m_rows.xOf(row, position);
    const qreal next = m_rows.xOf(row, position + 1);
    return QRect(int(RowLayouts::kMargin + x), *y, std::max(1, int(next - x)), m_rows.rowHeight());
}

void TrafficPane::scrollToPosition(qsizetype position)
{
    m_view.ensureVisible(position);
    redraw();
}

void TrafficPane::paintEvent(QPaintEvent *event)
{
    if (viewport()->logicalDpiY() != m_dpi)
        updateFormat();
    m_paintPending = false;
    QPainter painter(viewport());
    const Viewport::Origin origin = m_view.origin();
    // Only a whole view, or a part of one in the place it already shows, is a picture to move.
    if ((QRegion(viewport()->rect()) - event->region()).isEmpty())
        m_painted = m_view.picture();
    else if (origin.row.start != m_paintedTop || origin.y != m_paintedY)
        m_painted = {};
    m_paintedTop = origin.row.start;
    m_paintedY = origin.y;
    PaneRenderer::Marks marks {selectionStart(), selectionEnd(), {}};
    if (hasFocus())
        marks.caret = m_cursor.position();
    PaneRenderer::paint(painter, event->rect(), viewport()->palette(), m_view, m_rows, marks);
}

void TrafficPane::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    using Move = TextCursor::Move;
    const bool keep = event->modifiers() & Qt::ShiftModifier;
    const bool whole = event->modifiers() & Qt::ControlModifier;
    // As in a plain text view that cannot be typed in: Space pages, as a click in the scroll
    // bar's trough does, and Ctrl with the arrows up and down scrolls a row, the caret left
    // where it is.
    if (event->key() == Qt::Key_Space) {
        scrollBarAction(keep ? QAbstractSlider::SliderPageStepSub
                             : QAbstractSlider::SliderPageStepAdd);
        return;
    }
    if (whole && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        scrollRows(event->key() == Qt::Key_Down ? 1 : -1);
        return;
    }
    if (keep)
        holdForTheReader();
    switch (event->key()) {
    case Qt::Key_Left:
        m_cursor.move(Move::Left, keep);
        break;
    case Qt::Key_Right:
        m_cursor.move(Move::Right, keep);
        break;
    case Qt::Key_Up:
        m_cursor.move(Move::Up, keep);
        break;
    case Qt::Key_Down:
        m_cursor.move(Move::Down, keep);
        break;
    case Qt::Key_PageUp:
        pageUp(keep);
        cursorMoved();
        return;
    case Qt::Key_PageDown:
        pageDown(keep);
        cursorMoved();
        return;
    case Qt::Key_Home:
        m_cursor.move(whole ? Move::LogStart : Move::RowStart, keep);
        break;
    case Qt::Key_End:
        m_cursor.move(whole ? Move::LogEnd : Move::RowEnd, keep);
        break;
    default:
        // Typing changes nothing; the keys go on to whoever wants them.
        event->ignore();
        return;
    }
    m_pageCaretY.reset();
    cursorMoved();
}

void TrafficPane::moveCaretToY(int y, bool down, bool keepAnchor)
{
    // Row by row, as a plain text view pages, so that the caret keeps its x.
    for (;;) {
        const std::optional<int> at = m_view.yOf(m_cursor.position());
        const bool above = m_rows.rowAt(m_cursor.position()).start < topPosition();
        const int now = at
            ? *at
            : (above ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max());
        if ((down && now >= y) || (!down && now <= y))
            return;
        if (!m_cursor.stepRow(down, keepAnchor))
            return;
    }
}

int TrafficPane::pageCaretY()
{
    if (!m_pageCaretY)
        m_pageCaretY = m_view.yOf(m_cursor.position()).value_or(0);
    return *m_pageCaretY;
}

void TrafficPane::pageDown(bool keepAnchor)
{
    m_view.ensureVisible(m_cursor.position());
    const int caretY = pageCaretY();
    const std::optional<qsizetype> top = m_view.pageDownTop();
    if (top)
        m_view.setTop(*top);
    // On the last page the caret goes to the last row.
    moveCaretToY(top ? caretY : m_view.height(), true, keepAnchor);
}

void TrafficPane::pageUp(bool keepAnchor)
{
    m_view.ensureVisible(m_cursor.position());
    const int caretY = pageCaretY();
    const std::optional<qsizetype> top = m_view.pageUpTop();
    if (top)
        m_view.setTop(*top);
    // On the first page the caret goes to the first row.
    moveCaretToY(top ? caretY : 0, false, keepAnchor);
}

void TrafficPane::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Following pauses from the press: what the reader points at stays where it is. It goes on
    // after a click that leaves nothing selected where it followed, or paused following for a
    // selection the click ends.
    m_pressed = true;
    m_followedAtPress = m_view.atEnd() || m_view.held();
    holdForTheReader();
    m_pageCaretY.reset();
    const QPoint point = event->position().toPoint();
    if (m_sinceDoubleClick.isValid()
        && m_sinceDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && (point - m_doubleClickPoint).manhattanLength()
            < QGuiApplication::styleHints()->startDragDistance()) {
        m_sinceDoubleClick.invalidate();
        const auto [from, to] = m_text.lineAround(positionAt(point));
        m_cursor.select(from, to);
        cursorMoved();
        publishSelection();
        return;
    }
    const qsizetype at = positionAt(point);
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    // As in a plain text view, a press on the selection may start dragging it out, and leaves it
    // as it is until then.
    if (!extend && hasSelection() && at >= selectionStart() && at <= selectionEnd()) {
        m_pressedOnSelection = true;
        m_pressPoint = point;
        return;
    }
    m_cursor.moveTo(at, extend);
    cursorMoved();
}

void TrafficPane::dragTo(QPoint point)
{
    const int height = viewport()->height();
    // Past an edge the view scrolls a row and the caret goes to the row brought on.
    if (point.y() < 0)
        m_view.scrollBy(-1);
    else if (point.y() >= height)
        m_view.scrollBy(1);
    m_cursor.moveTo(positionAt(QPoint(point.x(), std::clamp(point.y(), 0, height - 1))), true);
    cursorMoved();
    const int outside = point.y() < 0 ? -point.y() : point.y() - height + 1;
    if (outside > 0)
        m_dragScroll.start(dragScrollMs(outside), this);
    else
        m_dragScroll.stop();
}

void TrafficPane::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_pressed)
        return;
    const QPoint point = event->position().toPoint();
    if (m_pressedOnSelection) {
        if ((point - m_pressPoint).manhattanLength()
            > QGuiApplication::styleHints()->startDragDistance())
            dragSelectionOut();
        return;
    }
    m_dragPoint = point;
    dragTo(m_dragPoint);
}

void TrafficPane::dragSelectionOut()
{
    // The drag takes the button's release: the press ends here, the selection kept.
    m_pressedOnSelection = false;
    m_pressed = false;
    auto *text = new QMimeData;
    text->setText(selectedText());
    auto *drag = new QDrag(this);
    drag->setMimeData(text);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void TrafficPane::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_dragScroll.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // The button held still past an edge: the view scrolls on.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton && m_pressed)
        dragTo(m_dragPoint);
    else
        m_dragScroll.stop();
}

void TrafficPane::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    m_dragScroll.stop();
    if (m_pressedOnSelection) {
        // A press on the selection let go where it was clears the selection there.
        m_pressedOnSelection = false;
        m_cursor.moveTo(positionAt(event->position().toPoint()), false);
        cursorMoved(false);
    }
    if (!hasSelection() && m_followedAtPress) {
        // A click selected nothing: the view goes on following.
        m_view.toEnd();
        redraw();
    }
    if (hasSelection())
        cursorMoved(false);
}

void TrafficPane::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    holdForTheReader();
    m_doubleClickPoint = event->position().toPoint();
    m_sinceDoubleClick.start();
    const auto [from, to] = m_text.wordAround(positionAt(m_doubleClickPoint));
    m_cursor.select(from, to);
    cursorMoved();
    publishSelection();
}

void TrafficPane::wheelEvent(QWheelEvent *event)
{
    event->accept();
    const int delta = event->angleDelta().y();
    const qreal notches = qreal(delta) / QWheelEvent::DefaultDeltasPerStep;
    // As a plain text view turns: with Ctrl the font grows a point a notch away from the reader
    // and shrinks one towards them, with Shift the view pages by the rows the end shows, and
    // without either it scrolls three rows a notch, a part of a notch kept for the next.
    if (event->modifiers() & Qt::ControlModifier) {
        zoomBy(notches);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        m_wheelRemainder = 0;
        const int page = m_view.screenRows();
        scrollRows(-std::clamp(int(notches * page), -page, page));
        return;
    }
    m_wheelRemainder += delta;
    const int turned = m_wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRemainder -= turned * QWheelEvent::DefaultDeltasPerStep;
    if (turned != 0)
        scrollRows(-turned * QApplication::wheelScrollLines());
}

void TrafficPane::zoomBy(qreal points)
{
    QFont zoomed = font();
    const qreal size = zoomed.pointSizeF() + points;
    // A font given in pixels has no point size to grow.
    if (points == 0 || size <= 0)
        return;
    zoomed.setPointSizeF(size);
    // A plain text view keeps its top row's place among the rows of its paragraph, whatever text
    // that row holds once they are wrapped anew; a view at the end stays at the end.
    std::optional<std::pair<qsizetype, int>> kept;
    if (!m_view.atEnd()) {
        const qsizetype top = topPosition();
        const qsizetype start = m_text.paragraphAt(top).start;
        int rows = 0;
        for (Row row = m_rows.rowAt(start); row.start < top; row = *m_rows.rowAfter(row))
            ++rows;
        kept = {start, rows};
    }
    setFont(zoomed);
    if (kept) {
        Row row = m_rows.rowAt(kept->first);
        for (int i = 0; i < kept->second; ++i) {
            const std::optional<Row> after = m_rows.rowAfter(row);
            if (!after)
                break;
            row = *after;
        }
        m_view.setTop(row.start);
        redraw();
    }
}

void TrafficPane::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(u"コピー"_s, this, &TrafficPane::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction *selectAllAction = menu.addAction(u"すべて選択"_s, this, &TrafficPane::selectAll);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(m_log.size() > 0);
    menu.exec(event->globalPos());
}

void TrafficPane::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TrafficPane::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TrafficPane::resizeEvent(QResizeEvent *event)
{
    // A new width, such as the scroll bar's appearing leaves, wraps the lines anew; the view keeps
    // its top row's text, or the end.
    QAbstractScrollArea::resizeEvent(event);
    updateFormat();
    updateScrollBar();
}

void TrafficPane::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // Another font wraps the lines anew too.
    if (event->type() == QEvent::FontChange) {
        updateFormat();
        updateScrollBar();
    }
}
