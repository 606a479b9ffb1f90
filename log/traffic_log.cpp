#include "traffic_log.h"

void TrafficLog::append(QStringView entry)
{
    if (entry.isEmpty())
        return;
    const qsizetype from = m_text.size();
    m_text.append(entry);
    Q_EMIT appended(from);
}

void TrafficLog::clear()
{
    // Emptying an empty log changes nothing that anyone could see.
    if (m_text.size() == 0)
        return;
    Q_EMIT aboutToClear();
    m_text.clear();
    Q_EMIT cleared();
}
