#include "traffic_pane.h"

#include "pane_accessible.h"
#include "pane_renderer.h"
#include "pane_scroll_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

TrafficPane::TrafficPane(const TrafficLog &log, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_text(log.store())
    , m_rows(m_text)
    , m_place(m_rows)
    , m_control(new PaneControl(m_text, m_rows, m_place, this, viewport()))
    , m_bar(new PaneScrollBar(this))
{
    // Once a process: a factory installed twice would be asked twice.
    static const bool accessible = (QAccessible::installFactory(trafficPaneAccessible), true);
    Q_ASSERT(accessible);

    setVerticalScrollBar(m_bar);
    // The wheel over the bar scrolls the view as over the view itself.
    m_bar->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    // The view fills its background with the painter that draws its rows: left to Qt, each
    // repaint would make a painter of its own first just to fill it.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_bar, &QAbstractSlider::actionTriggered, this, &TrafficPane::scrollBarAction);
    connect(m_bar, &PaneScrollBar::movedByReader, this, &TrafficPane::scrollBarMoved);
    connect(m_control, &PaneControl::viewChanged, this, &TrafficPane::redraw);
    m_frame.setSingleShot(true);
    m_frame.setTimerType(Qt::CoarseTimer);
    connect(&m_frame, &QTimer::timeout, this, &TrafficPane::refresh);
    connect(&log, &TrafficLog::appended, this, [this](qsizetype from) {
        m_control->logGrew(from);
        scheduleRefresh();
    });
    connect(&log, &TrafficLog::aboutToClear, m_control, &PaneControl::logAboutToClear);
    connect(&log, &TrafficLog::cleared, this, &TrafficPane::forgetShown);
    updateFormat();
}

TrafficPane::~TrafficPane()
{
    // The control is a child of the pane, which would delete it only after the text, the rows and
    // the view it works on are gone.
    delete m_control;
}

void TrafficPane::forgetShown()
{
    m_control->logCleared();
    m_rows.clear();
    m_place.forgetPainted();
    m_place.toEnd();
    scheduleRefresh();
}

QStringList TrafficPane::rowsOnScreen() const
{
    QStringList rows;
    for (ViewPlace::RowIterator it = m_place.rows(); it; it.next())
        rows.append(m_text.shown(it.row().start, it.row().end));
    return rows;
}

qsizetype TrafficPane::topPosition() const
{
    return m_control->topPosition();
}

qsizetype TrafficPane::bottomPosition() const
{
    return m_control->bottomPosition();
}

void TrafficPane::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    // Off screen, with no screen reader to tell, there is nothing to bring up to date before the
    // pane is painted again: not even a turn of the event loop.
    if (!isOnScreen() && !QAccessible::isActive()) {
        m_barBehind = true;
        m_control->tellArrivals();
        return;
    }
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
    followTheResolution();
    if (!isOnScreen()) {
        // Hidden or minimized, the pane wraps what arrived only once it can be seen: the scroll bar
        // is brought up to date as the view is next painted, from what the log holds then. A
        // screen reader still hears what arrived, a frame's worth at a time.
        m_barBehind = true;
    } else if (const bool follow = m_place.atEnd(); updateScrollBar() || !follow) {
        // A bar that comes or goes changes the view's width at the loop's next turn, and the view
        // is drawn after that, once.
        redraw();
    } else {
        updateFollowing();
    }
    // A screen reader hears what arrived, a frame's worth at a time, and of a caret at the end
    // that moved on with it.
    m_control->tellArrivals();
}

void TrafficPane::updateFollowing()
{
    // The log only grows between clears, so every row before the last one painted looks as it
    // did: the picture moves up by what arrived, and only the rows from that last one down are
    // drawn, not the whole view once an entry.
    const ViewPlace::Step step = m_place.step();
    // Drawn now, not at the loop's next turn, so that the move and the new rows reach the X server
    // together: each write to it on its own wakes the server, which then takes this core over.
    if (step.whole || -step.dy >= viewport()->height()) {
        viewport()->repaint();
    } else {
        if (step.dy != 0)
            viewport()->scroll(0, step.dy);
        // Above a top row that sits lower than its place (ViewPlace::origin), what moved up there
        // is the row before's, which the view does not show.
        const int above = m_place.origin().y;
        viewport()->repaint(
            QRegion(0, step.from, viewport()->width(), viewport()->height() - step.from)
            + QRegion(0, 0, viewport()->width(), above));
    }
    m_place.painted(true);
}

bool TrafficPane::isOnScreen() const
{
    const QWindow *window = viewport()->window()->windowHandle();
    return viewport()->isVisible() && window && window->isExposed();
}

void TrafficPane::redraw()
{
    updateScrollBar();
    viewport()->update();
    if (isOnScreen())
        m_paintPending = true;
}

void TrafficPane::updateFormat()
{
    m_control->keepCaretX();
    m_dpi = viewport()->logicalDpiY();
    QFont font(this->font(), viewport());
    // Device text is Latin and Japanese, which need no shaping; without it a line costs a table
    // lookup a character to lay out instead of a pass through the shaper.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    m_rows.setFormat(font, m_dpi, viewport()->width() - 2 * RowLayouts::kMargin);
    m_rows.setViewHeight(viewport()->height());
    m_place.setGeometry(viewport()->height(), m_rows.rowHeight(), RowLayouts::kMargin,
                        m_rows.lineHeight());
}

void TrafficPane::followTheResolution()
{
    if (viewport()->logicalDpiY() != m_dpi)
        updateFormat();
}

bool TrafficPane::updateScrollBar()
{
    return m_bar->showView(
        {m_text.size(), m_place.endTop().start, topPosition(), m_place.pageEnd(), m_place.atEnd()});
}

void TrafficPane::scrollBarAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        m_place.scrollBy(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        m_place.scrollBy(-1);
        break;
    // A click in the trough pages as the keys do, the caret left where it is.
    case QAbstractSlider::SliderPageStepAdd:
        if (const std::optional<qsizetype> top = m_place.pageDownTop())
            m_place.setTop(*top);
        break;
    case QAbstractSlider::SliderPageStepSub:
        if (const std::optional<qsizetype> top = m_place.pageUpTop())
            m_place.setTop(*top);
        break;
    case QAbstractSlider::SliderToMinimum:
        m_place.setTop(0);
        break;
    case QAbstractSlider::SliderToMaximum:
        m_place.toEnd();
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
    if (value == m_bar->valueOf(topPosition()))
        return;
    if (const std::optional<qsizetype> top = m_bar->topAt(value))
        m_place.setTopNear(*top);
    else
        m_place.toEnd();
    redraw();
}

void TrafficPane::scrollContentsBy(int, int)
{
    // The view is redrawn where it moves (redraw), not by Qt's scroll area for each value.
}

void TrafficPane::scrollRows(int rows)
{
    m_place.scrollBy(rows);
    redraw();
}

void TrafficPane::paintEvent(QPaintEvent *event)
{
    followTheResolution();
    m_paintPending = false;
    if (m_barBehind) {
        m_barBehind = false;
        updateScrollBar();
    }
    QPainter painter(viewport());
    m_place.painted((QRegion(viewport()->rect()) - event->region()).isEmpty());
    PaneRenderer::Marks marks {selectionStart(), selectionEnd(), {}};
    if (hasFocus())
        marks.caret = caretPosition();
    PaneRenderer::paint(painter, event->rect(), viewport()->palette(), m_place, m_rows, marks);
    m_rows.pin(topPosition(), m_place.height() / m_place.rowHeight() + 1);
}

void TrafficPane::keyPressEvent(QKeyEvent *event)
{
    if (m_control->processEvent(event))
        return;
    // The keys the control leaves, as a plain text view's scroll area takes them: Space pages, as a
    // click in the scroll bar's trough does, back with Shift; Up and Down with Ctrl, Alt or Meta
    // scroll a row, the caret left where it is; Left and Right are for a horizontal bar the pane
    // never has; the rest go on to whoever wants them.
    switch (event->key()) {
    case Qt::Key_Space:
        scrollBarAction(event->modifiers() & Qt::ShiftModifier
                            ? QAbstractSlider::SliderPageStepSub
                            : QAbstractSlider::SliderPageStepAdd);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        scrollRows(event->key() == Qt::Key_Down ? 1 : -1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        return;
    default:
        event->ignore();
    }
}

void TrafficPane::mousePressEvent(QMouseEvent *event)
{
    m_control->processEvent(event);
}

void TrafficPane::mouseMoveEvent(QMouseEvent *event)
{
    m_control->processEvent(event);
}

void TrafficPane::mouseReleaseEvent(QMouseEvent *event)
{
    m_control->processEvent(event);
}

void TrafficPane::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_control->processEvent(event);
}

void TrafficPane::wheelEvent(QWheelEvent *event)
{
    event->accept();
    const int delta = event->angleDelta().y();
    const qreal notches = qreal(delta) / int(QWheelEvent::DefaultDeltasPerStep);
    // As a plain text view turns: with Ctrl the font grows a point a notch away from the reader
    // and shrinks one towards them, with Shift the view pages by the rows the end shows, and
    // without either it scrolls three rows a notch, a part of a notch kept for the next.
    if (event->modifiers() & Qt::ControlModifier) {
        zoomBy(notches);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        m_wheelRemainder = 0;
        const int page = m_place.screenRows();
        scrollRows(-std::clamp(int(notches * page), -page, page));
        return;
    }
    m_wheelRemainder += delta;
    const int turned = m_wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRemainder -= turned * QWheelEvent::DefaultDeltasPerStep;
    if (turned != 0)
        scrollRows(-turned * QApplication::wheelScrollLines());
}

bool TrafficPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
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
    if (!m_place.atEnd()) {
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
        m_place.keepTop(row.start);
        redraw();
    }
}

void TrafficPane::contextMenuEvent(QContextMenuEvent *event)
{
    // A read-only plain text view's menu, in the words of Qt's Japanese catalogue that the fields'
    // menus read: the mnemonic, the shortcut after a tab (which screen readers read with the
    // item) unless the platform shows none in context menus, and a separator before selecting
    // all.
    const auto item = [](const QString &text, QKeySequence::StandardKey key) {
        if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus))
            return text;
        return text + u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
    };
    const auto themeIcon = [](QAction *action, const QString &name) {
        if (const QIcon icon = QIcon::fromTheme(name); !icon.isNull())
            action->setIcon(icon);
    };
    QMenu menu(this);
    QAction *copyAction
        = menu.addAction(item(u"コピー(&C)"_s, QKeySequence::Copy), this, &TrafficPane::copy);
    copyAction->setEnabled(hasSelection());
    copyAction->setObjectName(u"edit-copy"_s);
    themeIcon(copyAction, u"edit-copy"_s);
    menu.addSeparator();
    QAction *selectAllAction = menu.addAction(item(u"すべてを選択"_s, QKeySequence::SelectAll),
                                              this, &TrafficPane::selectAll);
    selectAllAction->setEnabled(m_text.size() > 0);
    selectAllAction->setObjectName(u"select-all"_s);
    themeIcon(selectAllAction, u"edit-select-all"_s);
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
