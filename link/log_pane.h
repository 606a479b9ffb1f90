#pragma once

#include <QString>

// A traffic pane as the link and the dial sequence see it: a text that only grows by whole
// entries until it is emptied.
class LogPane
{
public:
    virtual ~LogPane() = default;

    // Everything logged since the last clear, exactly as logged.
    virtual const QString &text() const = 0;
    virtual void append(const QString &entry) = 0;
    virtual void clear() = 0;
};
