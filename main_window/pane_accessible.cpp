#include "pane_accessible.h"

#include "pane_control.h"

#include <QAccessibleWidget>
#include <QWidget>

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
    explicit TrafficPaneAccessible(PaneControl *control)
        : QAccessibleWidget(control->pane(), QAccessible::EditableText)
        , m_control(control)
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
            return text().copied(control()->topPosition(), control()->bottomPosition());
        return QAccessibleWidget::text(type);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && control()->cursor().hasSelection()) {
            *startOffset = offsetOf(control()->cursor().selectionStart());
            *endOffset = offsetOf(control()->cursor().selectionEnd());
        }
    }
    int selectionCount() const override { return control()->cursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int) override
    {
        control()->setSelection(control()->cursor().position(), control()->cursor().position());
    }
    void setSelection(int, int startOffset, int endOffset) override
    {
        control()->setSelection(bounded(startOffset), bounded(endOffset));
    }
    int cursorPosition() const override { return offsetOf(control()->cursor().position()); }
    void setCursorPosition(int position) override
    {
        control()->setSelection(bounded(position), bounded(position));
    }
    QString text(int startOffset, int endOffset) const override
    {
        const qsizetype from = bounded(startOffset);
        const qsizetype to = std::max(from, bounded(endOffset));
        return text().copied(from, to);
    }
    // The span of text at, before and after an offset, as a plain text view finds it: each
    // found where the offset is, within its paragraph or its row, never over the whole log.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        return told(spanAt(offset, type), startOffset, endOffset);
    }
    // The span next to the one at the offset: the one that holds the offset before its start, or
    // its end. There is none before the first or after the last, which Qt's text interfaces tell
    // as no text from -1 to -1.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        const int start = spanAt(offset, type).first;
        return told(start > 0 ? spanAt(start - 1, type) : kNoSpan, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        const int end = spanAt(offset, type).second;
        return told(end < characterCount() ? spanAt(end, type) : kNoSpan, startOffset, endOffset);
    }
    int characterCount() const override { return clampToInt(text().copiedSize()); }
    QRect characterRect(int offset) const override
    {
        // Off screen too, so that a screen reader finds it past the view's edge.
        const QRect rect = control()->points().characterRect(bounded(offset));
        return QRect(control()->viewWidget()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = control()->viewWidget()->mapFromGlobal(point);
        if (!control()->viewWidget()->rect().contains(local))
            return -1;
        return offsetOf(control()->points().positionAt(local));
    }
    void scrollToSubstring(int startIndex, int) override
    {
        control()->scrollToPosition(bounded(startIndex));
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
    PaneControl *control() const { return m_control; }
    const ShownText &text() const { return m_control->text(); }
    // The position of an offset a screen reader gives, held within the text, as a reader may ask
    // past either end; the offset after a CR LF is the position after its LF, never within it.
    qsizetype bounded(int offset) const
    {
        return text().positionOfCopied(std::clamp<qsizetype>(offset, 0, text().copiedSize()));
    }
    int offsetOf(qsizetype position) const { return clampToInt(text().copiedOffset(position)); }

    PaneControl *m_control;

    // Where the span of text of a kind that holds an offset starts and ends, as offsets.
    std::pair<int, int> spanAt(int offset, QAccessible::TextBoundaryType type) const
    {
        const ShownText &shown = text();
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
            const Row row = control()->rows().rowAt(position);
            span = {row.start, control()->rows().endOf(row)};
            break;
        }
        case QAccessible::ParagraphBoundary: {
            const ShownText::Paragraph paragraph = shown.paragraphAt(position);
            span = {paragraph.start, paragraph.end};
            break;
        }
        case QAccessible::NoBoundary:
            // What is on screen, for the reason the value is (see text()).
            span = {control()->topPosition(), control()->bottomPosition()};
            break;
        }
        return {offsetOf(span.first), offsetOf(span.second)};
    }
    // What is told where there is no span; text() gives no text for it.
    static constexpr std::pair<int, int> kNoSpan {-1, -1};
    QString told(std::pair<int, int> span, int *startOffset, int *endOffset) const
    {
        *startOffset = span.first;
        *endOffset = span.second;
        return text(span.first, span.second);
    }
};

} // namespace

QAccessibleInterface *trafficPaneAccessible(const QString &, QObject *object)
{
    // A pane is the widget whose text its control holds.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *control = object->findChild<PaneControl *>(QString(), Qt::FindDirectChildrenOnly);
    if (!control || control->pane() != object)
        return nullptr;
    return new TrafficPaneAccessible(control);
}
