#include "pane_control.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace {

// The keys that move the caret, or with the selection's end, as a plain text view's control
// matches them: the platform's standard keys, not raw modifiers.
struct CaretKey
{
    QKeySequence::StandardKey key;
    TextCursor::Move move;
    bool select;
};

constexpr CaretKey kCaretKeys[] = {
    {QKeySequence::MoveToNextChar, TextCursor::Move::Right, false},
    {QKeySequence::MoveToPreviousChar, TextCursor::Move::Left, false},
    {QKeySequence::MoveToNextWord, TextCursor::Move::NextWord, false},
    {QKeySequence::MoveToPreviousWord, TextCursor::Move::PreviousWord, false},
    {QKeySequence::MoveToNextLine, TextCursor::Move::Down, false},
    {QKeySequence::MoveToPreviousLine, TextCursor::Move::Up, false},
    {QKeySequence::MoveToStartOfLine, TextCursor::Move::RowStart, false},
    {QKeySequence::MoveToEndOfLine, TextCursor::Move::RowEnd, false},
    {QKeySequence::MoveToStartOfDocument, TextCursor::Move::LogStart, false},
    {QKeySequence::MoveToEndOfDocument, TextCursor::Move::LogEnd, false},
    {QKeySequence::SelectNextChar, TextCursor::Move::Right, true},
    {QKeySequence::SelectPreviousChar, TextCursor::Move::Left, true},
    {QKeySequence::SelectNextWord, TextCursor::Move::NextWord, true},
    {QKeySequence::SelectPreviousWord, TextCursor::Move::PreviousWord, true},
    {QKeySequence::SelectNextLine, TextCursor::Move::Down, true},
    {QKeySequence::SelectPreviousLine, TextCursor::Move::Up, true},
    {QKeySequence::SelectStartOfLine, TextCursor::Move::RowStart, true},
    {QKeySequence::SelectEndOfLine, TextCursor::Move::RowEnd, true},
    {QKeySequence::SelectStartOfDocument, TextCursor::Move::LogStart, true},
    {QKeySequence::SelectEndOfDocument, TextCursor::Move::LogEnd, true},
};

// The keys that page, which move the view as well as the caret.
struct PageKey
{
    QKeySequence::StandardKey key;
    bool down;
    bool select;
};

constexpr PageKey kPageKeys[] = {
    {QKeySequence::MoveToNextPage, true, false},
    {QKeySequence::MoveToPreviousPage, false, false},
    {QKeySequence::SelectNextPage, true, true},
    {QKeySequence::SelectPreviousPage, false, true},
};

} // namespace

PaneControl::PaneControl(const ShownText &text, const LaidOutRows &rows, ViewPlace &place,
                         QWidget *pane, QWidget *viewWidget)
    : QObject(pane)
    , m_text(text)
    , m_rows(rows)
    , m_place(place)
    , m_pane(pane)
    , m_viewWidget(viewWidget)
    , m_points(place, rows)
    , m_cursor(text, rows)
    , m_pager(place, m_cursor, rows)
    , m_mouse(text, m_cursor, place, m_points, *viewWidget)
    , m_announcer(pane, text)
{
    connect(&m_mouse, &PaneMouse::caretMoved, this, &PaneControl::cursorMoved);
    connect(&m_mouse, &PaneMouse::scrolled, this, &PaneControl::viewChanged);
    connect(&m_mouse, &PaneMouse::selectedAtOnce, this, &PaneControl::publishSelection);
    connect(&m_mouse, &PaneMouse::followingResumed, this, &PaneControl::viewChanged);
    connect(&m_mouse, &PaneMouse::selectionDraggedOut, this, &PaneControl::dragSelectionOut);
}

bool PaneControl::processEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPress(static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        break;
    default:
        return false;
    }
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint point = mouse->position().toPoint();
    if (event->type() == QEvent::MouseMove) {
        m_mouse.move(point, mouse->buttons());
        return true;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        m_pager.forget();
        m_mouse.press(point, mouse->modifiers() & Qt::ShiftModifier);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_mouse.release(point);
    } else {
        m_mouse.doubleClick(point);
    }
    return true;
}

bool PaneControl::keyPress(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return true;
    }
    for (const PageKey &pageKey : kPageKeys) {
        if (!event->matches(pageKey.key))
            continue;
        if (pageKey.select)
            m_place.holdForTheReader();
        if (pageKey.down)
            m_pager.pageDown(pageKey.select);
        else
            m_pager.pageUp(pageKey.select);
        // A plain text view sets its cursor after a page at once.
        cursorMoved(true, PaneAnnouncer::Move::Set);
        return true;
    }
    for (const CaretKey &caretKey : kCaretKeys) {
        if (!event->matches(caretKey.key))
            continue;
        if (caretKey.select)
            m_place.holdForTheReader();
        m_cursor.move(caretKey.move, caretKey.select);
        m_pager.forget();
        cursorMoved(true,
                    caretKey.select ? PaneAnnouncer::Move::SelectingKey : PaneAnnouncer::Move::Key);
        return true;
    }
    return false;
}

qsizetype PaneControl::topPosition() const
{
    return m_place.origin().row.start;
}

qsizetype PaneControl::bottomPosition() const
{
    qsizetype end = m_place.origin().row.end;
    for (ViewPlace::RowIterator it = m_place.rows(); it; it.next())
        end = it.row().end;
    return end;
}

void PaneControl::setSelection(qsizetype anchor, qsizetype position)
{
    m_place.holdForTheReader();
    m_pager.forget();
    m_cursor.select(anchor, position);
    cursorMoved(true, PaneAnnouncer::Move::Set);
}

void PaneControl::selectAll()
{
    m_place.holdForTheReader();
    m_cursor.select(0, m_text.size());
    cursorMoved(false, PaneAnnouncer::Move::SelectAll);
}

QString PaneControl::selectedText() const
{
    return m_text.copied(m_cursor.selectionStart(), m_cursor.selectionEnd());
}

void PaneControl::copy() const
{
    if (m_cursor.hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void PaneControl::scrollToPosition(qsizetype position)
{
    m_place.ensureVisible(position);
    Q_EMIT viewChanged();
}

void PaneControl::logGrew(qsizetype from)
{
    m_cursor.grew(from);
    if (m_cursor.hasSelection() || m_mouse.isPressed())
        m_place.holdForTheReader();
}

void PaneControl::logCleared()
{
    m_announcer.cleared();
    m_mouse.forgetClick();
    m_cursor.reset();
}

void PaneControl::tellArrivals()
{
    m_announcer.tellArrivals();
    m_announcer.tellCursor(m_cursor);
}

void PaneControl::cursorMoved(bool scroll, PaneAnnouncer::Move move)
{
    if (scroll)
        m_place.ensureVisible(m_cursor.position());
    Q_EMIT viewChanged();
    // A drag's selection is the primary one once the button is let go.
    if (!m_mouse.isPressed())
        publishSelection();
    m_announcer.tellCursor(m_cursor, move);
}

void PaneControl::publishSelection()
{
    QClipboard *clipboard = QApplication::clipboard();
    if (m_cursor.hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void PaneControl::dragSelectionOut()
{
    auto *text = new QMimeData;
    text->setText(selectedText());
    auto *drag = new QDrag(m_pane);
    drag->setMimeData(text);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}
