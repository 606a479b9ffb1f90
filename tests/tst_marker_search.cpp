#include "commands.h"
#include "marker_search.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Asked as the idle watch asks it of the receive log: given only what the search has yet to read.
bool foundAllIn(MarkerSearch &search, const QString &text)
{
    return search.foundAllIn(text.size(), QStringView(text).sliced(search.readFrom(text.size())));
}

// The search the idle watch would do without MarkerSearch: every marker, over the whole text.
bool plainSearch(const QString &text, const QList<QLatin1StringView> &markers)
{
    return std::all_of(markers.begin(), markers.end(),
                       [&](QLatin1StringView marker) { return text.contains(marker); });
}

QList<QLatin1StringView> views(const QByteArrayList &markers)
{
    QList<QLatin1StringView> result;
    for (const QByteArray &marker : markers)
        result.append(QLatin1StringView(marker));
    return result;
}

QByteArray bytes(QLatin1StringView marker)
{
    return QByteArray(marker.data(), marker.size());
}

const QByteArrayList kIdleMarkers {bytes(Commands::kRingOff), bytes(Commands::kDialOff)};

} // namespace

class TestMarkerSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void markerAcrossEveryBoundary_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");

        const QString marker = u"DIAL:OFF"_s;
        for (qsizetype cut = 1; cut < marker.size(); ++cut) {
            QTest::addRow("cut after %lld", qlonglong(cut))
                << u"(10:15:03) RING:OFF "_s + marker.left(cut) << marker.mid(cut) + u"\r\n"_s;
        }
    }

    // The second marker arrives in two entries, cut at each of its characters.
    void markerAcrossEveryBoundary()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);

        MarkerSearch search(views(kIdleMarkers));
        QString text = first;
        QVERIFY(!foundAllIn(search, text));
        text += second;
        QVERIFY(foundAllIn(search, text));
        // Found stays found while the text grows.
        text += u"(10:15:04) STATUS\r\n"_s;
        QVERIFY(foundAllIn(search, text));
    }

    void randomAppendsAndClears_data()
    {
        QTest::addColumn<QByteArrayList>("markers");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<int>("clearPercent");
        QTest::addColumn<bool>("announceClears");
        QTest::addColumn<int>("searchEvery");
        QTest::addColumn<quint32>("seed");

        const QStringList markerPieces {u"RING:"_s,   u"OFF"_s,         u"DIAL:"_s,    u"R"_s,
                                        u"ING:OFF"_s, u"DIAL:OFF"_s,    u"RING:OFF"_s, u"x"_s,
                                        u"\r\n"_s,    u"(10:15:03) "_s, u"RING:ON"_s,  u":OFF"_s,
                                        u"OF"_s,      u"F"_s,           u"ring:off"_s};
        const QStringList letters {u"A"_s, u"B"_s, u"C"_s};
        const QStringList overlapping {u"A"_s, u"B"_s, u"AB"_s, u"ABA"_s, u"BAB"_s};
        const QStringList longEntries {u"(10:15:03) "_s + QString(300, u'.') + u"RING:OFF"_s,
                                       QString(700, u'-') + u"DIAL:"_s, u"OFF\r\n"_s,
                                       u"(10:15:04) STATUS RING:ON DIAL:ON\r\n"_s};

        QTest::newRow("marker pieces, every step searched")
            << kIdleMarkers << markerPieces << 3 << true << 1 << 1u;
        QTest::newRow("marker pieces, searched every 7 steps")
            << kIdleMarkers << markerPieces << 3 << true << 7 << 2u;
        QTest::newRow("marker pieces, clears unannounced")
            << kIdleMarkers << markerPieces << 3 << false << 1 << 3u;
        QTest::newRow("marker pieces, clears unannounced, searched every 5 steps")
            << kIdleMarkers << markerPieces << 3 << false << 5 << 12u;
        QTest::newRow("single letters")
            << QByteArrayList {"ABC", "CAB"} << letters << 1 << true << 1 << 4u;
        QTest::newRow("single letters, searched every 3 steps")
            << QByteArrayList {"ABC", "CAB"} << letters << 1 << true << 3 << 5u;
        QTest::newRow("single letters, clears unannounced")
            << QByteArrayList {"ABC", "CAB"} << letters << 1 << false << 1 << 6u;
        QTest::newRow("self-overlapping markers")
            << QByteArrayList {"ABAB", "BABBA"} << overlapping << 2 << true << 1 << 7u;
        QTest::newRow("self-overlapping markers, searched every 5 steps")
            << QByteArrayList {"ABAB", "BABBA"} << overlapping << 2 << true << 5 << 8u;
        QTest::newRow("one marker")
            << QByteArrayList {"ING:O"} << markerPieces << 4 << true << 2 << 9u;
        QTest::newRow("long entries") << kIdleMarkers << longEntries << 10 << true << 1 << 10u;
        QTest::newRow("long entries, searched every 4 steps")
            << kIdleMarkers << longEntries << 10 << true << 4 << 11u;
    }

    // Whatever the appends and clears, the answer is the plain search's.
    void randomAppendsAndClears()
    {
        QFETCH(QByteArrayList, markers);
        QFETCH(QStringList, pieces);
        QFETCH(int, clearPercent);
        QFETCH(bool, announceClears);
        QFETCH(int, searchEvery);
        QFETCH(quint32, seed);

        const QList<QLatin1StringView> markerViews = views(markers);
        MarkerSearch search(markerViews);
        QRandomGenerator random(seed);
        QString text;
        int found = 0;
        int notFound = 0;
        for (int step = 1; step <= 4000; ++step) {
            if (int(random.bounded(100)) < clearPercent) {
                text.clear();
                if (announceClears)
                    search.restart();
            } else {
                text += pieces[random.bounded(int(pieces.size()))];
            }
            // An unannounced clear is only told by a search that sees the shorter text.
            const bool cleared = text.isEmpty();
            if (step % searchEvery != 0 && !(cleared && !announceClears))
                continue;
            const bool expected = plainSearch(text, markerViews);
            QVERIFY2(foundAllIn(search, text) == expected,
                     qPrintable(u"step %1, text \"%2\""_s.arg(step).arg(text.right(80))));
            ++(expected ? found : notFound);
        }
        // The sequence reached both answers, or it proved little.
        QVERIFY(found > 0);
        QVERIFY(notFound > 0);
    }

    void restartForgetsAReplacedText()
    {
        MarkerSearch search(views(kIdleMarkers));
        QVERIFY(foundAllIn(search, u"RING:OFF DIAL:OFF"_s));
        // As long as the old text, so only the restart tells the change.
        search.restart();
        QVERIFY(!foundAllIn(search, u"RING:OFF DIAL:ONN"_s));
        QVERIFY(foundAllIn(search, u"RING:OFF DIAL:ONN DIAL:OFF"_s));
    }

    void caseCounts()
    {
        MarkerSearch search(views(kIdleMarkers));
        QVERIFY(!foundAllIn(search, u"ring:off dial:off"_s));
        QVERIFY(!foundAllIn(search, u"ring:off dial:off RING:OFF"_s));
        QVERIFY(foundAllIn(search, u"ring:off dial:off RING:OFF DIAL:OFF"_s));
    }
};

QTEST_APPLESS_MAIN(TestMarkerSearch)
#include "tst_marker_search.moc"
