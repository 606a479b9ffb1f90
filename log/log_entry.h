#pragma once

#include <QString>
#include <QTime>

#include <limits>

// One entry of a traffic log: "(" HH:MM:SS ") " and the text, with nothing after it.
QString logEntry(QTime time, QStringView text);

// The local time of day that entries are stamped with, to the second. Local time costs a look at
// the OS's time zone file each time it is asked for, and a busy line is stamped many times a
// second: it is asked for once in each second of UTC, so that a new time zone shows from the next
// second on.
class StampClock
{
public:
    QTime operator()();

private:
    qint64 m_second = std::numeric_limits<qint64>::min();
    QTime m_time;
};
