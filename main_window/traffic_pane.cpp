#include "traffic_pane.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

namespace {

// The user state of a view paragraph that goes on with the line of the paragraph before it.
constexpr int kContinuesLine = 1;

// An entry as the view holds it.
struct ViewText
{
    QString text;
    // Where in `text` a line break cuts a long line rather than ends it.
    QList<qsizetype> cuts;
};

// The entry as the view shows it, joining a last paragraph of `paragraphLength` characters: any
// of CR LF, CR and LF is one line break, and the other C0 controls become the pictures of U+2400,
// so that a NUL or an escape neither vanishes nor cuts the line. No paragraph grows past
// TrafficPane::kMaxParagraphLength.
ViewText viewText(const QString &entry, qsizetype paragraphLength)
{
    const auto isControl = [](QChar c) {
        return c.unicode() < 0x20 && c != u'\t';
    };
    if (paragraphLength + entry.size() <= TrafficPane::kMaxParagraphLength
        && std::none_of(entry.begin(), entry.end(), isControl)) {
        return {entry, {}};
    }

    ViewText view;
    view.text.reserve(entry.size() + entry.size() / TrafficPane::kMaxParagraphLength + 1);
    qsizetype length = paragraphLength;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry[i];
        if (c == u'\r' || c == u'\n') {
            view.text += u'\n';
            length = 0;
            if (c == u'\r' && i + 1 < entry.size() && entry[i + 1] == u'\n')
                ++i;
            continue;
        }
        // A surrogate pair stays in one paragraph, or it would show as two broken halves.
        if (length >= TrafficPane::kMaxParagraphLength && !c.isLowSurrogate()) {
            view.cuts.append(view.text.size());
            view.text += u'\n';
            length = 0;
        }
        view.text += isControl(c) ? QChar(char16_t(0x2400 + c.unicode())) : c;
        ++length;
    }
    return view;
}

} // namespace

TrafficPane::TrafficPane(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    // An undo history would keep a second copy of everything logged.
    setUndoRedoEnabled(false);
}

void TrafficPane::append(const QString &entry)
{
    m_text += entry;

    const bool follow = followsEnd();
    QTextCursor end(document());
    // Inside an edit block, placing the cursor does not lay out the paragraph it lands in, which
    // inserting lays out again anyway.
    end.beginEditBlock();
    end.movePosition(QTextCursor::End);
    const int start = end.position();
    const ViewText view = viewText(entry, end.block().length() - 1);
    end.insertText(view.text);
    for (const qsizetype cut : view.cuts)
        document()->findBlock(start + int(cut) + 1).setUserState(kContinuesLine);
    end.endEditBlock();
    if (follow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool TrafficPane::followsEnd() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() == bar->maximum() && !textCursor().hasSelection();
}

void TrafficPane::resizeEvent(QResizeEvent *event)
{
    // A new width, such as the scroll bar's appearing leaves, wraps the lines anew and would push
    // the end out of a view that showed it.
    const bool follow = followsEnd();
    QPlainTextEdit::resizeEvent(event);
    if (follow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TrafficPane::clear()
{
    m_text.clear();
    QPlainTextEdit::clear();
}

QMimeData *TrafficPane::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    QString copied;
    for (QTextBlock block = document()->findBlock(start);
         block.isValid() && block.position() <= end; block = block.next()) {
        if (block.position() > start && block.userState() != kContinuesLine)
            copied += u'\n';
        const int from = std::max(start - block.position(), 0);
        const int to = std::min(end - block.position(), block.length() - 1);
        copied += block.text().mid(from, to - from);
    }
    // Copying from a plain text view has always given these as a space and a line break.
    copied.replace(QChar::Nbsp, u' ').replace(QChar::LineSeparator, u'\n');

    auto *mime = new QMimeData;
    mime->setText(copied);
    return mime;
}
