#include "marker_search.h"

#include <algorithm>

MarkerSearch::MarkerSearch(const QList<QLatin1StringView> &markers)
{
    for (const QLatin1StringView marker : markers) {
        Q_ASSERT(!marker.isEmpty());
        m_markers.append({marker});
    }
}

bool MarkerSearch::foundAllIn(const QString &text)
{
    if (text.size() < m_searched)
        restart();
    bool all = true;
    for (Marker &marker : m_markers) {
        if (!marker.found) {
            // An occurrence that is not wholly inside the part already searched ends in the part
            // appended since, so it starts at most one character short of the marker before it.
            const qsizetype from = std::max(m_searched - marker.text.size() + 1, qsizetype(0));
            marker.found = text.indexOf(marker.text, from) >= 0;
        }
        all = all && marker.found;
    }
    m_searched = text.size();
    return all;
}

void MarkerSearch::restart()
{
    for (Marker &marker : m_markers)
        marker.found = false;
    m_searched = 0;
}
