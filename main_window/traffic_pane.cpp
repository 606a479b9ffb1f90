#include "traffic_pane.h"

#include "burst_timer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionSlider>

#include <algorithm>
#include <limits>

// A frame ends before a busy line's arrival is cut (see kFrameMs).
static_assert(std::chrono::milliseconds(TrafficPane::kFrameMs) < BurstTimer::kCap);

using namespace Qt::StringLiterals;

namespace {

// Room between the frame and the text, as a plain text view leaves it.
constexpr int kMargin = 4;
// As a plain text view sets its tab stops.
constexpr qreal kTabStop = 80;

// The C0 controls but TAB, which would vanish or break the line, as the pictures of U+2400; the
// text keeps its length, so a position in it is one in the log.
QString withControlPictures(QString text, bool keepLineBreaks)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 && c != u'\t' && !(keepLineBreaks && (c == u'\r' || c == u'\n')))
            c = QChar(char16_t(0x2400 + c.unicode()));
    }
    return text;
}

int clampToInt(qsizetype n)
{
    return int(std::min<qsizetype>(n, std::numeric_limits<int>::max()));
}

// A scroll bar that is redrawn only when it would look different. Following a pane of many lines,
// its handle moves by a pixel only every so many entries, and drawing the bar costs more than
// drawing the lines.
class PaneScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

    // The range up to `top`, the page and, with `toEnd`, the value at the new end, as one change
    // that asks nothing of the loop's next turn: the bar is looked at once, where it ends up.
    // Returns whether the bar may come or go, which Qt's scroll area does at that turn.
    bool setSpan(int top, int page, bool toEnd)
    {
        m_held = true;
        // Qt's scroll area lays itself out again at the loop's next turn after every change of
        // range, to show or hide the bar: not needed when the bar stays as it is and the value
        // in range.
        const bool comesOrGoes = (maximum() > 0) != (top > 0);
        {
            const QSignalBlocker unseen(!comesOrGoes && value() <= top ? this : nullptr);
            setRange(0, top);
        }
        setPageStep(page);
        if (toEnd) {
            // Following the end is not the user scrolling: Qt's scroll area would flash the bar
            // for it, a timer of its own after every entry. The pane redraws its view itself.
            const QSignalBlocker unflashed(this);
            setValue(maximum());
        }
        m_held = false;
        updateIfChanged();
        return comesOrGoes;
    }

protected:
    void sliderChange(SliderChange change) override
    {
        if (change != SliderValueChange && change != SliderRangeChange) {
            QScrollBar::sliderChange(change);
            return;
        }
        // A new range and the value that follows it come one after the other; only where they
        // end up counts. Within setSpan, which looks at the bar itself once it is done.
        if (m_held || m_checkPending)
            return;
        m_checkPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_checkPending = false;
                updateIfChanged();
            },
            Qt::QueuedConnection);
    }

    void paintEvent(QPaintEvent *event) override
    {
        m_drawn = look();
        QScrollBar::paintEvent(event);
    }

private:
    struct Look
    {
        QRect handle;
        bool atStart = false;
        bool atEnd = false;
        bool operator==(const Look &) const = default;
    };

    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        this),
                value() == minimum(), value() == maximum()};
    }

    void updateIfChanged()
    {
        if (look() != m_drawn)
            update();
    }

    Look m_drawn;
    bool m_checkPending = false;
    bool m_held = false;
};

// The pane as a screen reader reads it: the logged text, its control characters as their
// pictures, the selection and the caret, in positions of the log.
class TrafficPaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TrafficPaneAccessible(TrafficPane *pane)
        : QAccessibleWidget(pane, QAccessible::EditableText)
    { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(type);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && pane()->hasSelection()) {
            *startOffset = clampToInt(pane()->selectionStart());
            *endOffset = clampToInt(pane()->selectionEnd());
        }
    }
    int selectionCount() const override { return pane()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int) override
    {
        pane()->setSelection(pane()->caretPosition(), pane()->caretPosition());
    }
    void setSelection(int, int startOffset, int endOffset) override
    {
        pane()->setSelection(bounded(startOffset), bounded(endOffset));
    }
    int cursorPosition() const override { return clampToInt(pane()->caretPosition()); }
    void setCursorPosition(int position) override
    {
        pane()->setSelection(bounded(position), bounded(position));
    }
    QString text(int startOffset, int endOffset) const override
    {
        const qsizetype from = bounded(startOffset);
        const qsizetype to = std::max(from, bounded(endOffset));
        return withControlPictures(pane()->textBetween(from, to), true);
    }
    int characterCount() const override { return clampToInt(pane()->log().size()); }
    QRect characterRect(int offset) const override
    {
        const QRect rect = pane()->characterRect(bounded(offset));
        if (rect.isNull())
            return rect;
        return QRect(pane()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = pane()->viewport()->mapFromGlobal(point);
        if (!pane()->viewport()->rect().contains(local))
            return -1;
        return clampToInt(pane()->positionAt(local));
    }
    void scrollToSubstring(int startIndex, int) override
    {
        pane()->scrollToPosition(bounded(startIndex));
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        // Plain text: one run without attributes.
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    TrafficPane *pane() const { return static_cast<TrafficPane *>(widget()); }
    qsizetype bounded(int offset) const
    {
        return std::clamp<qsizetype>(offset, 0, pane()->log().size());
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (object && object->isWidgetType()
        && className == QLatin1StringView(TrafficPane::staticMetaObject.className())) {
        return new TrafficPaneAccessible(static_cast<TrafficPane *>(object));
    }
    return nullptr;
}

} // namespace

TrafficPane::TrafficPane(const TrafficLog &log, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_source(log)
    , m_log(log.lines())
{
    // Once a process: a factory installed twice would be asked twice.
    static const bool accessible = (QAccessible::installFactory(accessibleFactory), true);
    Q_ASSERT(accessible);

    setVerticalScrollBar(new PaneScrollBar(Qt::Vertical, this));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    // The view fills its background with the painter that draws its lines: left to Qt, each
    // repaint would make a painter of its own first just to fill it.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);
    m_frame.setSingleShot(true);
    m_frame.setTimerType(Qt::CoarseTimer);
    connect(&m_frame, &QTimer::timeout, this, &TrafficPane::refresh);
    connect(&log, &TrafficLog::appended, this, &TrafficPane::scheduleRefresh);
    connect(&log, &TrafficLog::aboutToClear, this, [this] {
        if (QAccessible::isActive() && m_announced > 0) {
            QAccessibleTextRemoveEvent removed(
                this, 0, withControlPictures(m_log.mid(0, m_announced), true));
            QAccessible::updateAccessibility(&removed);
        }
    });
    connect(&log, &TrafficLog::cleared, this, &TrafficPane::forgetShown);
}

TrafficPane::~TrafficPane() = default;

void TrafficPane::forgetShown()
{
    m_announced = 0;
    m_layouts.clear();
    m_paintedLines = 0;
    m_anchor = m_caret = 0;
    scheduleRefresh();
}

QString TrafficPane::shownLine(qsizetype line) const
{
    return withControlPictures(m_log.mid(m_log.lineStart(line), m_log.lineEnd(line)), false);
}

qsizetype TrafficPane::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

QString TrafficPane::textBetween(qsizetype from, qsizetype to) const
{
    return m_log.mid(from, to);
}

void TrafficPane::setSelection(qsizetype anchor, qsizetype position)
{
    m_anchor = std::clamp<qsizetype>(anchor, 0, m_log.size());
    moveCaret(position, true);
}

QString TrafficPane::selectedText() const
{
    QString text = shownText(selectionStart(), selectionEnd());
    // Copying from a plain text view has always given these as a space and a line break.
    text.replace(QChar::Nbsp, u' ').replace(QChar::LineSeparator, u'\n');
    return text;
}

QString TrafficPane::shownText(qsizetype from, qsizetype to) const
{
    QString text;
    if (from >= to)
        return text;
    const qsizetype last = m_log.lineAt(to);
    for (qsizetype line = m_log.lineAt(from); line <= last; ++line) {
        const qsizetype start = std::max(from, m_log.lineStart(line));
        const qsizetype end = std::min(to, m_log.lineEnd(line));
        if (end > start)
            text += m_log.mid(start, end);
        if (line < last && !m_log.isCut(line))
            text += u'\n';
    }
    return withControlPictures(std::move(text), true);
}

void TrafficPane::selectAll()
{
    m_anchor = 0;
    m_caret = m_log.size();
    viewport()->update();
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
    const bool follow = followsEnd();
    // A bar that comes or goes changes the view's width at the loop's next turn, and the view is
    // drawn after that, once.
    if (updateScrollRange(follow) || !follow)
        viewport()->update();
    else
        updateFollowing();
    // A screen reader hears what arrived, a frame's worth at a time.
    if (QAccessible::isActive() && m_log.size() > m_announced) {
        QAccessibleTextInsertEvent inserted(
            this, clampToInt(m_announced),
            withControlPictures(m_log.mid(m_announced, m_log.size()), true));
        QAccessible::updateAccessibility(&inserted);
    }
    m_announced = m_log.size();
}

void TrafficPane::updateFollowing()
{
    // The log only grows between clears, so every line before the last one painted looks as it
    // did: the picture moves up by what arrived, and only the rows from that last line down are
    // drawn, not the whole view once an entry.
    const Origin now = origin();
    const qsizetype last = m_paintedLines - 1;
    if (m_paintedLines == 0 || m_painted.line > now.line || last < now.line) {
        viewport()->update();
        return;
    }
    const int rowHeight = lineHeight();
    const int wasAt = m_painted.y + rowsBetween(m_painted.line, now.line) * rowHeight;
    const int dy = now.y - wasAt;
    // Drawn now, not at the loop's next turn, so that the move and the new rows reach the X server
    // together: each write to it on its own wakes the server, which then takes this core over.
    if (-dy >= viewport()->height()) {
        // Nothing of the picture stays in the view.
        viewport()->repaint();
    } else {
        if (dy != 0)
            viewport()->scroll(0, dy);
        const int lastAt = now.y + rowsBetween(now.line, last) * rowHeight;
        viewport()->repaint(0, lastAt, viewport()->width(), viewport()->height() - lastAt);
    }
    m_painted = now;
    m_paintedLines = m_log.lineCount();
}

bool TrafficPane::followsEnd() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() == bar->maximum() && !hasSelection();
}

bool TrafficPane::updateScrollRange(bool keepTheEnd)
{
    // The last line at the bottom of the view, lines wrapped at its width: the view never scrolls
    // further than that.
    const int lineRows = viewport()->height() / lineHeight();
    return static_cast<PaneScrollBar *>(verticalScrollBar())
        ->setSpan(clampToInt(topShowing(m_log.lineCount() - 1, lineRows)), std::max(1, lineRows),
                  keepTheEnd);
}

const TrafficPane::TextFont &TrafficPane::textFont() const
{
    const int dpi = viewport()->logicalDpiY();
    if (m_textFont.dpi != dpi) {
        QFont font(this->font(), viewport());
        // Device text is Latin and Japanese, which need no shaping; without it a line costs a
        // table lookup a character to lay out instead of a pass through the shaper.
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
        m_textFont = {font, std::max(1, QFontMetrics(font).lineSpacing()), dpi};
    }
    return m_textFont;
}

int TrafficPane::lineHeight() const
{
    return textFont().lineHeight;
}

void TrafficPane::layOut(QTextLayout &layout, qsizetype line) const
{
    layout.setText(shownLine(line));
    layout.setFont(textFont().font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(kTabStop);
    layout.setTextOption(option);
    const int width = std::max(1, viewport()->width() - 2 * kMargin);
    const int height = lineHeight();
    layout.beginLayout();
    for (int row = 0;; ++row) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid())
            break;
        textLine.setLineWidth(width);
        textLine.setPosition(QPointF(0, row * height));
    }
    layout.endLayout();
}

const QTextLayout &TrafficPane::layoutOf(qsizetype line) const
{
    // Only the last line grows; one laid out once the next had begun keeps its layout, and is
    // looked up without working out where it ends, as the lines on screen are several times a
    // refresh.
    const bool ended = line + 1 < m_log.lineCount();
    CachedLayout *kept = m_layouts.object(line);
    if (kept && kept->ended)
        return kept->layout;
    const qsizetype end = m_log.lineEnd(line);
    if (kept && kept->end == end) {
        kept->ended = ended;
        return kept->layout;
    }
    auto *cached = new CachedLayout {end, ended, QTextLayout(QString(), textFont().font)};
    // A line is shaped once: without its glyphs kept, each repaint would shape it again.
    cached->layout.setCacheEnabled(true);
    layOut(cached->layout, line);
    // Kept glyphs make a long line cost more to hold than a short one.
    m_layouts.insert(line, cached, 1 + int((end - m_log.lineStart(line)) / kCostChars));
    return cached->layout;
}

int TrafficPane::rowsOf(qsizetype line) const
{
    return std::max(1, layoutOf(line).lineCount());
}

int TrafficPane::rowsBetween(qsizetype from, qsizetype to) const
{
    int rows = 0;
    for (qsizetype line = from; line < to; ++line)
        rows += rowsOf(line);
    return rows;
}

qsizetype TrafficPane::topShowing(qsizetype bottom, int lineRows) const
{
    qsizetype top = bottom;
    for (int rows = rowsOf(bottom); top > 0 && rows + rowsOf(top - 1) <= lineRows;)
        rows += rowsOf(--top);
    return top;
}

void TrafficPane::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), viewport()->palette().brush(viewport()->backgroundRole()));
    painter.setPen(palette().color(QPalette::Text));
    const int height = viewport()->height();
    const int rowHeight = lineHeight();
    const qsizetype from = selectionStart();
    const qsizetype to = selectionEnd();
    auto [line, y] = origin();
    // Only a whole view, or a part of one in the place it already shows, is a picture to move.
    if ((QRegion(viewport()->rect()) - event->region()).isEmpty()) {
        m_painted = {line, y};
        m_paintedLines = m_log.lineCount();
    } else if (line != m_painted.line || y != m_painted.y) {
        m_paintedLines = 0;
    }
    // Lines outside what needs painting are clipped away anyway, but drawing them still costs
    // their glyphs: following the end repaints only the rows that arrived.
    const QRect dirty = event->rect();
    const qsizetype caretLine = hasFocus() ? m_log.lineAt(m_caret) : -1;
    for (; line < m_log.lineCount() && y < height && y <= dirty.bottom(); ++line) {
        const QTextLayout &layout = layoutOf(line);
        const int bottom = y + std::max(1, layout.lineCount()) * rowHeight;
        if (bottom <= dirty.top()) {
            y = bottom;
            continue;
        }
        const qsizetype start = m_log.lineStart(line);
        const qsizetype end = m_log.lineEnd(line);
        QList<QTextLayout::FormatRange> selections;
        if (from < to && from <= end && to > start) {
            QTextLayout::FormatRange range;
            range.start = int(std::max(from, start) - start);
            range.length = int(std::min(to, end) - start) - range.start;
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selections.append(range);
        }
        const QPointF origin(kMargin, y);
        layout.draw(&painter, origin, selections);
        if (line == caretLine)
            layout.drawCursor(&painter, origin, int(m_caret - start));
        y = bottom;
    }
}

TrafficPane::Origin TrafficPane::origin() const
{
    const qsizetype top = firstVisibleLine();
    if (top < verticalScrollBar()->maximum())
        return {top, 0};
    // Scrolled to the end, the last line sits at the bottom, with as much of the lines before it
    // above as fits, rather than the view ending in blank rows.
    const int rowHeight = lineHeight();
    Origin origin {top, viewport()->height() - rowsBetween(top, m_log.lineCount()) * rowHeight};
    while (origin.y > 0 && origin.line > 0)
        origin.y -= rowsOf(--origin.line) * rowHeight;
    return {origin.line, std::min(origin.y, 0)};
}

qsizetype TrafficPane::positionAt(QPoint point) const
{
    auto [line, y] = origin();
    if (point.y() < 0)
        return m_log.lineStart(line);
    const int rowHeight = lineHeight();
    for (; line < m_log.lineCount(); ++line) {
        const QTextLayout &layout = layoutOf(line);
        const int rows = std::max(1, layout.lineCount());
        if (point.y() < y + rows * rowHeight) {
            const QTextLine row = layout.lineAt(std::min((point.y() - y) / rowHeight, rows - 1));
            const int column = row.isValid() ? row.xToCursor(point.x() - kMargin) : 0;
            return m_log.lineStart(line) + column;
        }
        y += rows * rowHeight;
    }
    return m_log.lineEnd(m_log.lineCount() - 1);
}

QRect TrafficPane::characterRect(qsizetype position) const
{
    const qsizetype wanted = m_log.lineAt(position);
    const int rowHeight = lineHeight();
    auto [line, y] = origin();
    for (; line <= wanted && y < viewport()->height(); ++line) {
        const QTextLayout &layout = layoutOf(line);
        if (line == wanted) {
            const int column = int(position - m_log.lineStart(line));
            const QTextLine row = layout.lineForTextPosition(column);
            if (!row.isValid())
                return {};
            const qreal x = row.cursorToX(column);
            const qreal next = row.cursorToX(column + 1);
            return QRect(int(kMargin + x), int(y + row.y()), std::max(1, int(next - x)), rowHeight);
        }
        y += std::max(1, layout.lineCount()) * rowHeight;
    }
    return {};
}

void TrafficPane::scrollToPosition(qsizetype position)
{
    const qsizetype line = m_log.lineAt(position);
    QScrollBar *bar = verticalScrollBar();
    if (line < bar->value()) {
        bar->setValue(clampToInt(line));
        return;
    }
    // Down just far enough that the line is the last one wholly on screen.
    const int lineRows = viewport()->height() / lineHeight();
    // Every line takes a row at least, so one that many lines down is off screen for sure.
    int rows = line - bar->value() >= lineRows ? lineRows + 1 : 0;
    for (qsizetype shown = bar->value(); shown <= line && rows <= lineRows; ++shown)
        rows += rowsOf(shown);
    if (rows <= lineRows)
        return;
    bar->setValue(clampToInt(topShowing(line, lineRows)));
}

void TrafficPane::moveCaret(qsizetype position, bool keepAnchor)
{
    m_caret = std::clamp<qsizetype>(position, 0, m_log.size());
    if (!keepAnchor)
        m_anchor = m_caret;
    scrollToPosition(m_caret);
    viewport()->update();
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
    const bool keep = event->modifiers() & Qt::ShiftModifier;
    const bool whole = event->modifiers() & Qt::ControlModifier;
    const qsizetype line = m_log.lineAt(m_caret);
    const qsizetype start = m_log.lineStart(line);
    const qsizetype end = m_log.lineEnd(line);
    // A surrogate pair is one character to step over.
    const auto isPairAt = [&](qsizetype position) {
        return position >= 0 && position + 1 < m_log.size() && m_log.at(position).isHighSurrogate()
            && m_log.at(position + 1).isLowSurrogate();
    };
    // The same column counted in UTF-16 units, before the character it would fall inside.
    const auto sameColumnIn = [&](qsizetype other) {
        other = std::clamp<qsizetype>(other, 0, m_log.lineCount() - 1);
        const qsizetype position
            = std::min(m_log.lineStart(other) + (m_caret - start), m_log.lineEnd(other));
        return isPairAt(position - 1) ? position - 1 : position;
    };
    const int page = verticalScrollBar()->pageStep();

    switch (event->key()) {
    case Qt::Key_Left:
        // A line cut for length goes on in the next one with no line break between: the step
        // back from the start of that next one is a character of the line.
        if (m_caret > start || (line > 0 && m_log.isCut(line - 1)))
            moveCaret(m_caret - (isPairAt(m_caret - 2) ? 2 : 1), keep);
        else if (line > 0)
            moveCaret(m_log.lineEnd(line - 1), keep);
        break;
    case Qt::Key_Right:
        if (m_caret < end)
            moveCaret(m_caret + (isPairAt(m_caret) ? 2 : 1), keep);
        else if (line + 1 < m_log.lineCount())
            moveCaret(m_log.lineStart(line + 1), keep);
        break;
    case Qt::Key_Up:
        moveCaret(sameColumnIn(line - 1), keep);
        break;
    case Qt::Key_Down:
        moveCaret(sameColumnIn(line + 1), keep);
        break;
    case Qt::Key_PageUp:
        moveCaret(sameColumnIn(line - page), keep);
        break;
    case Qt::Key_PageDown:
        moveCaret(sameColumnIn(line + page), keep);
        break;
    case Qt::Key_Home:
        moveCaret(whole ? 0 : start, keep);
        break;
    case Qt::Key_End:
        moveCaret(whole ? m_log.size() : end, keep);
        break;
    default:
        // Typing changes nothing; the keys go on to whoever wants them.
        event->ignore();
        return;
    }
}

void TrafficPane::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    moveCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TrafficPane::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    // Dragging past the top or the bottom scrolls on, a line at a time.
    QScrollBar *bar = verticalScrollBar();
    if (point.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (point.y() >= viewport()->height())
        bar->setValue(bar->value() + 1);
    m_caret = positionAt(
        point.y() >= viewport()->height() ? QPoint(point.x(), viewport()->height() - 1) : point);
    viewport()->update();
}

void TrafficPane::mouseReleaseEvent(QMouseEvent *event)
{
    QClipboard *clipboard = QApplication::clipboard();
    if (event->button() == Qt::LeftButton && hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void TrafficPane::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype position = positionAt(event->position().toPoint());
    const qsizetype line = m_log.lineAt(position);
    const qsizetype start = m_log.lineStart(line);
    const qsizetype end = m_log.lineEnd(line);
    const auto inWord = [&](qsizetype at) {
        const QChar c = m_log.at(at);
        return c.isLetterOrNumber() || c == u'_';
    };
    qsizetype from = position;
    qsizetype to = position;
    while (from > start && inWord(from - 1))
        --from;
    while (to < end && inWord(to))
        ++to;
    m_anchor = from;
    moveCaret(to, true);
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
    // A new width, such as the scroll bar's appearing leaves, wraps the lines anew and would push
    // the end out of a view that showed it.
    const bool follow = followsEnd();
    QAbstractScrollArea::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        m_layouts.clear();
    updateScrollRange(follow);
}

void TrafficPane::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // Another font wraps the lines anew too.
    if (event->type() == QEvent::FontChange) {
        const bool follow = followsEnd();
        m_textFont.dpi = 0;
        m_layouts.clear();
        updateScrollRange(follow);
    }
}
