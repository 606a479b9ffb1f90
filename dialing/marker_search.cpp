#include "marker_search.h"

#include <algorithm>

MarkerSearch::MarkerSearch(const QList<QLatin1StringView> &markers)
{
    for (const QLatin1StringView marker : markers) {
        Q_ASSERT(!marker.isEmpty());
        m_markers.append({marker});
    }
}

qsizetype MarkerSearch::readFrom(qsizetype size) const
{
    if (size < m_searched)
        return 0;
    qsizetype from = m_searched;
    for (const Marker &marker : m_markers) {
        if (!marker.found)
            from = std::min(from, searchFrom(marker));
    }
    return from;
}

qsizetype MarkerSearch::searchFrom(const Marker &marker) const
{
    // An occurrence that is not wholly inside the part already searched ends in the part appended
    // since, so it starts at most one character short of the marker before it.
    return std::max(m_searched - marker.text.size() + 1, qsizetype(0));
}

bool MarkerSearch::foundAllIn(qsizetype size, QStringView tail)
{
    if (size < m_searched)
        restart();
    const qsizetype tailStart = size - tail.size();
    bool all = true;
    for (Marker &marker : m_markers) {
        if (!marker.found) {
            marker.found
                = tail.indexOf(marker.text, std::max(searchFrom(marker) - tailStart, qsizetype(0)))
                >= 0;
        }
        all = all && marker.found;
    }
    m_searched = size;
    return all;
}

void MarkerSearch::restart()
{
    for (Marker &marker : m_markers)
        marker.found = false;
    m_searched = 0;
}
