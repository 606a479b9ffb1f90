#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

// Whether a text that only grows, by appends, until it is emptied holds every one of a few
// markers. Each search reads only what was appended since the last one, so that watching a long
// text costs what it gains, not what it holds; the answer is always that of searching the whole
// text for each marker.
class MarkerSearch
{
public:
    // The markers are not empty; case counts.
    explicit MarkerSearch(const QList<QLatin1StringView> &markers);

    // Whether a text of `size` characters holds every marker, given only `tail`, its part from
    // readFrom(size) on. Until restart(), the text is that of the last search, possibly with more
    // appended.
    bool foundAllIn(qsizetype size, QStringView tail);
    // Where in a text of `size` characters the next search starts reading.
    qsizetype readFrom(qsizetype size) const;
    // The text was emptied or replaced: the next search reads it from the start. A text shorter
    // than the last one searched starts the search over by itself.
    void restart();

private:
    struct Marker
    {
        QLatin1StringView text;
        bool found = false;
    };

    // Where an occurrence of `marker` not wholly inside the part already searched can start.
    qsizetype searchFrom(const Marker &marker) const;

    QList<Marker> m_markers;
    // How much of the text the last search covered.
    qsizetype m_searched = 0;
};
