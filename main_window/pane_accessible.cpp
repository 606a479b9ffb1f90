#include "pane_accessible.h"

#include "shown_text.h"
#include "text_cursor.h"
#include "traffic_pane.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <limits>

namespace {

int clampToInt(qsizetype n)
{
    return int(std::min<qsizetype>(n, std::numeric_limits<int>::max()));
}

// The pane as a screen reader reads it: the text as copying gives it (each line break one LF, the
// control characters as their pictures), the selection and the caret, in offsets of that text.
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
        // What is on screen: a bridge that asks for the value of a text, such as Windows' for a
        // text control's value, would otherwise have the whole log copied for it, a gigabyte's
        // copy for a gigabyte's log. AT-SPI reads a text through the text interface only, range
        // by range, and never asks for the value.
        if (type == QAccessible::Value)
            return pane()->copiedText(pane()->topPosition(), pane()->bottomPosition());
        return QAccessibleWidget::text(type);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && pane()->hasSelection()) {
            *startOffset = offsetOf(pane()->selectionStart());
            *endOffset = offsetOf(pane()->selectionEnd());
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
    int cursorPosition() const override { return offsetOf(pane()->caretPosition()); }
    void setCursorPosition(int position) override
    {
        pane()->setSelection(bounded(position), bounded(position));
    }
    QString text(int startOffset, int endOffset) const override
    {
        const qsizetype from = bounded(startOffset);
        const qsizetype to = std::max(from, bounded(endOffset));
        return pane()->copiedText(from, to);
    }
    // The span of text at, before and after an offset, as a plain text view finds it: each
    // found where the offset is, within its paragraph or its row, never over the whole log.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        return told(spanAt(offset, type), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        // The span that holds the offset before this one's start; at the text's start, this one.
        const int start = spanAt(offset, type).first;
        return told(spanAt(start > 0 ? start - 1 : offset, type), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        return told(spanAt(spanAt(offset, type).second, type), startOffset, endOffset);
    }
    int characterCount() const override { return clampToInt(text().copiedSize()); }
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
        return offsetOf(pane()->positionAt(local));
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
    const ShownText &text() const { return pane()->shown(); }
    // The position of an offset a screen reader gives, held within the text, as a reader may ask
    // past either end; the offset after a CR LF is the position after its LF, never within it.
    qsizetype bounded(int offset) const
    {
        return text().positionOfCopied(std::clamp<qsizetype>(offset, 0, text().copiedSize()));
    }
    int offsetOf(qsizetype position) const { return clampToInt(text().copiedOffset(position)); }

    // Where the span of text of a kind that holds an offset starts and ends, as offsets.
    std::pair<int, int> spanAt(int offset, QAccessible::TextBoundaryType type) const
    {
        const ShownText &shown = pane()->shown();
        const qsizetype position = bounded(offset);
        std::pair<qsizetype, qsizetype> span;
        switch (type) {
        case QAccessible::CharBoundary:
            span = {position, shown.characterAfter(position)};
            break;
        case QAccessible::WordBoundary:
            span = shown.wordAt(position);
            break;
        case QAccessible::SentenceBoundary:
            span = shown.sentenceAt(position);
            break;
        case QAccessible::LineBoundary: {
            // A line is a row as shown, wrapped at the pane's width.
            const Row row = pane()->rows().rowAt(position);
            span = {row.start, pane()->rows().endOf(row)};
            break;
        }
        case QAccessible::ParagraphBoundary: {
            const ShownText::Paragraph paragraph = shown.paragraphAt(position);
            span = {paragraph.start, paragraph.end};
            break;
        }
        case QAccessible::NoBoundary:
            // What is on screen, for the reason the value is (see text()).
            span = {pane()->topPosition(), pane()->bottomPosition()};
            break;
        }
        return {offsetOf(span.first), offsetOf(span.second)};
    }
    QString told(std::pair<int, int> span, int *startOffset, int *endOffset) const
    {
        *startOffset = span.first;
        *endOffset = span.second;
        return text(span.first, span.second);
    }
};

} // namespace

QAccessibleInterface *trafficPaneAccessible(const QString &className, QObject *object)
{
    if (object && object->isWidgetType()
        && className == QLatin1StringView(TrafficPane::staticMetaObject.className())) {
        return new TrafficPaneAccessible(static_cast<TrafficPane *>(object));
    }
    return nullptr;
}

void PaneAnnouncer::tellArrivals()
{
    if (QAccessible::isActive() && m_text.size() > m_told) {
        QAccessibleTextInsertEvent inserted(m_pane, clampToInt(m_text.copiedOffset(m_told)),
                                            m_text.copied(m_told, m_text.size()));
        QAccessible::updateAccessibility(&inserted);
    }
    m_told = m_text.size();
}

void PaneAnnouncer::tellClearing()
{
    if (QAccessible::isActive() && m_told > 0) {
        // Blanks, not a copy of what a screen reader can no longer ask for; past the limit, what
        // it reads afterwards, nothing, says the rest.
        const qsizetype told = std::min(m_text.copiedOffset(m_told), kMaxToldRemoval);
        QAccessibleTextRemoveEvent removed(m_pane, 0, QString(told, u' '));
        QAccessible::updateAccessibility(&removed);
    }
}

void PaneAnnouncer::tellCursor(const TextCursor &cursor)
{
    if (QAccessible::isActive()) {
        if (cursor.position() != m_toldCaret) {
            QAccessibleTextCursorEvent moved(m_pane,
                                             clampToInt(m_text.copiedOffset(cursor.position())));
            QAccessible::updateAccessibility(&moved);
        }
        const std::pair selection {cursor.selectionStart(), cursor.selectionEnd()};
        if (selection != m_toldSelection
            && (cursor.hasSelection() || m_toldSelection.first != m_toldSelection.second)) {
            QAccessibleTextSelectionEvent selected(
                m_pane, clampToInt(m_text.copiedOffset(selection.first)),
                clampToInt(m_text.copiedOffset(selection.second)));
            selected.setCursorPosition(clampToInt(m_text.copiedOffset(cursor.position())));
            QAccessible::updateAccessibility(&selected);
        }
        m_toldSelection = selection;
    }
    m_toldCaret = cursor.position();
}
