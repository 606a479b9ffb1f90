#include "log_entry.h"

using namespace Qt::StringLiterals;

QString logEntry(QTime time, QStringView text)
{
    // A format string is read in the C locale, so the digits never follow the user's locale.
    QString entry = u'(' + time.toString(u"HH:mm:ss") + ") "_L1;
    entry += text;
    return entry;
}
