#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QSize>
#include <QString>

// A read-only plain text view, as a reader reads a log in one: what the pane is held against. Its
// font leaves out shaping, as the pane's does for speed, so that the glyphs are the same and what
// differs is where they go.
struct ReferenceView
{
    ReferenceView(const QString &text, QSize size, QFont font)
    {
        edit.setReadOnly(true);
        edit.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
        edit.setFont(font);
        edit.setPlainText(text);
        edit.resize(size);
    }

    QPlainTextEdit edit;
};
