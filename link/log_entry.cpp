#include "log_entry.h"

using namespace Qt::StringLiterals;

namespace {

void appendTwoDigits(QString &s, int value)
{
    s += QChar(u'0' + value / 10);
    s += QChar(u'0' + value % 10);
}

} // namespace

QString logEntry(QTime time, QStringView text)
{
    QString entry;
    entry.reserve(11 + text.size());
    entry += u'(';
    appendTwoDigits(entry, time.hour());
    entry += u':';
    appendTwoDigits(entry, time.minute());
    entry += u':';
    appendTwoDigits(entry, time.second());
    entry += ") "_L1;
    entry += text;
    return entry;
}
