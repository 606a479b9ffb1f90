#include "log_entry.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

QString logEntry(QTime time, QStringView text)
{
    // A format string is read in the C locale, so the digits never follow the user's locale.
    QString entry = u'(' + time.toString(u"HH:mm:ss") + ") "_L1;
    entry += text;
    return entry;
}

QTime StampClock::operator()()
{
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != m_second) {
        m_second = second;
        m_time = QDateTime::fromSecsSinceEpoch(second).time();
    }
    return m_time;
}
