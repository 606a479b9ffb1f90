#pragma once

#include "log_text.h"

#include <QObject>
#include <QString>

// One traffic log: what went one way over the line, as time-stamped entries. It only grows, by
// whole entries, until it is emptied. The link writes it, the dial sequence reads it, and a pane
// shows it; none of them owns it.
class TrafficLog : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // How many characters were logged since the last clear.
    qsizetype size() const { return m_text.size(); }
    // What was logged since the last clear, exactly as logged, from position `from` on: reading
    // what was appended since a look costs what was appended, not what the log holds.
    QString textFrom(qsizetype from) const { return m_text.mid(from, m_text.size()); }
    QString text() const { return textFrom(0); }
    // The logged text in its store, indexed in pieces, as a view reads it.
    const LogText &store() const { return m_text; }

    // Costs time in proportion to the entry, whatever the log holds.
    void append(QStringView entry);
    void clear();

Q_SIGNALS:
    // An entry was appended at `from`.
    void appended(qsizetype from);
    // The log is about to be emptied; it still holds what it held.
    void aboutToClear();
    void cleared();

private:
    LogText m_text;
};
