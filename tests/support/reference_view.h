#pragma once

#include <QCoreApplication>
#include <QFont>
#include <QPlainTextEdit>
#include <QSize>
#include <QString>
#include <QTest>

// A read-only plain text view, as a reader reads a log in one: what the pane is held against. Its
// font leaves out shaping, as the pane's does for speed, so that the glyphs are the same and what
// differs is where they go.
struct ReferenceView
{
    ReferenceView(const QString &text, QSize size, QFont font)
        : m_text(text)
    {
        edit.setReadOnly(true);
        edit.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
        edit.setFont(font);
        edit.resize(size);
    }

    // Shows the view and then gives it its text, as the pane shows a log it was given before: a
    // hidden plain text view takes every line for a screen to scroll by and brings its scroll bar
    // for any text of two lines, and keeps the bar once shown where the lines would fit without
    // it. Whether it came on screen.
    [[nodiscard]] bool show()
    {
        edit.show();
        if (!QTest::qWaitForWindowExposed(&edit))
            return false;
        edit.setPlainText(m_text);
        // The bar comes or goes at the loop's next turn.
        QCoreApplication::sendPostedEvents();
        return true;
    }

    QPlainTextEdit edit;

private:
    QString m_text;
};
