#pragma once

#include <QString>

// A traffic pane as the link and the dial sequence see it: a text that only grows by whole
// entries until it is emptied.
class LogPane
{
public:
    virtual ~LogPane() = default;

    // How many characters were logged since the last clear.
    virtual qsizetype size() const = 0;
    // What was logged since the last clear, exactly as logged, from position `from` on: reading
    // what was appended since a look costs what was appended, not what the pane holds.
    virtual QString textFrom(qsizetype from) const = 0;
    virtual void append(const QString &entry) = 0;
    virtual void clear() = 0;

    QString text() const { return textFrom(0); }
};
