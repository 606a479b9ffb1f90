#include "pane_accessible.h"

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
    // The piece of text at, before and after an offset, as a plain text view finds it: each
    // found where the offset is, within its paragraph or its row, never over the whole log.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        return told(pieceAt(offset, type), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        // The piece that holds the offset before this one's start; at the text's start, this one.
        const int start = pieceAt(offset, type).first;
        return told(pieceAt(start > 0 ? start - 1 : offset, type), startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        return told(pieceAt(pieceAt(offset, type).second, type), startOffset, endOffset);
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
    const LogText &text() const { return pane()->log().store(); }
    // The position of an offset.
    qsizetype bounded(int offset) const
    {
        return text().positionOfCopied(std::clamp<qsizetype>(offset, 0, text().copiedSize()));
    }
    int offsetOf(qsizetype position) const { return clampToInt(text().copiedOffset(position)); }

    // Where the piece of text of a kind that holds an offset starts and ends, as offsets.
    std::pair<int, int> pieceAt(int offset, QAccessible::TextBoundaryType type) const
    {
        const ShownText &shown = pane()->shown();
        const qsizetype position = bounded(offset);
        std::pair<qsizetype, qsizetype> piece;
        switch (type) {
        case QAccessible::CharBoundary:
            piece = {position, shown.characterAfter(position)};
            break;
        case QAccessible::WordBoundary:
            piece = shown.wordAt(position);
            break;
        case QAccessible::SentenceBoundary:
            piece = shown.sentenceAt(position);
            break;
        case QAccessible::LineBoundary: {
            // A line is a row as shown, wrapped at the pane's width.
            const Row row = pane()->rows().rowAt(position);
            piece = {row.start, pane()->rows().endOf(row)};
            break;
        }
        case QAccessible::ParagraphBoundary: {
            const ShownText::Paragraph paragraph = shown.paragraphAt(position);
            piece = {paragraph.start, paragraph.end};
            break;
        }
        case QAccessible::NoBoundary:
            // What is on screen, for the reason the value is (see text()).
            piece = {pane()->topPosition(), pane()->bottomPosition()};
            break;
        }
        return {offsetOf(piece.first), offsetOf(piece.second)};
    }
    QString told(std::pair<int, int> piece, int *startOffset, int *endOffset) const
    {
        *startOffset = piece.first;
        *endOffset = piece.second;
        return text(piece.first, piece.second);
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
