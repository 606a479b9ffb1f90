#include "traffic_pane.h"

#include <QScrollBar>
#include <algorithm>

namespace {

// The entry as the view shows it: any of CR LF, CR and LF is one line break, and the other C0
// controls become the pictures of U+2400, so that a NUL or an escape neither vanishes nor cuts
// the line.
QString displayed(const QString &entry)
{
    const auto isControl = [](QChar c) {
        return c.unicode() < 0x20 && c != u'\t';
    };
    if (std::none_of(entry.begin(), entry.end(), isControl))
        return entry;

    QString shown;
    shown.reserve(entry.size());
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry[i];
        if (c == u'\r') {
            shown += u'\n';
            if (i + 1 < entry.size() && entry[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n' || !isControl(c)) {
            shown += c;
        } else {
            shown += QChar(char16_t(0x2400 + c.unicode()));
        }
    }
    return shown;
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

    QScrollBar *bar = verticalScrollBar();
    const bool follow = bar->value() == bar->maximum() && !textCursor().hasSelection();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(displayed(entry));
    if (follow)
        bar->setValue(bar->maximum());
}

void TrafficPane::clear()
{
    m_text.clear();
    QPlainTextEdit::clear();
}
