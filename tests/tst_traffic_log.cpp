// The traffic log as its readers see it: what was appended where, and a clear announced while
// the old text can still be read.
#include "traffic_log.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTrafficLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void appendTellsWhereTheEntryStarts()
    {
        TrafficLog log;
        QSignalSpy appended(&log, &TrafficLog::appended);
        log.append(u"(10:15:03) RING:"_s);
        log.append(QString());
        log.append(u"(10:15:03) OFF\r\n"_s);
        QCOMPARE(appended.size(), 2);
        QCOMPARE(appended.at(0).at(0).toLongLong(), 0);
        QCOMPARE(appended.at(1).at(0).toLongLong(), 16);
        QCOMPARE(log.textFrom(16), u"(10:15:03) OFF\r\n"_s);
        QCOMPARE(log.text(), u"(10:15:03) RING:(10:15:03) OFF\r\n"_s);
    }

    void clearIsAnnouncedWhileTheTextIsThere()
    {
        TrafficLog log;
        QSignalSpy cleared(&log, &TrafficLog::cleared);
        log.clear();
        // Nothing to empty, nothing for a reader to redo.
        QCOMPARE(cleared.size(), 0);

        log.append(u"(10:15:03) RING:OFF\r\n"_s);
        QString seenBefore;
        connect(&log, &TrafficLog::aboutToClear, this, [&] { seenBefore = log.text(); });
        log.clear();
        QCOMPARE(seenBefore, u"(10:15:03) RING:OFF\r\n"_s);
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(log.size(), 0);
        QCOMPARE(log.store().pieceCount(), 1);
    }

    void copiedOffsets_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("CR LF in entries") << QStringList {u"ab\r\ncd\r\n"_s, u"\r\nef"_s};
        QTest::newRow("CR LF across entries, two breaks") << QStringList {u"ab\r"_s, u"\ncd"_s};
        QTest::newRow("lone CR and LF") << QStringList {u"a\rb\nc\r"_s, u"d\n"_s};
        // Past a few chunks of the store, one ending between a CR and its LF.
        QStringList many;
        for (int i = 0; i < 3000; ++i)
            many << u"(10:15:03) RING:OFF DIAL:OFF %1\r\n"_s.arg(i) << (i % 7 ? u"x\r"_s : u"\n"_s);
        many << QString(32768 - 1, u'y') + u"\r\n"_s;
        QTest::newRow("many chunks") << many;
    }

    // Where a CR LF that ends a line counts as one character, as copying gives the text, the
    // offsets of positions and the positions of offsets agree with it.
    void copiedOffsets()
    {
        QFETCH(QStringList, entries);

        TrafficLog log;
        // What copying gives: within an entry a CR LF is one break; a CR and an LF alone are one
        // each, as is a CR ending an entry and an LF starting the next.
        QList<qsizetype> offsets {0};
        for (const QString &entry : std::as_const(entries)) {
            log.append(entry);
            for (qsizetype i = 0; i < entry.size(); ++i) {
                const bool paired = i > 0 && entry[i] == u'\n' && entry[i - 1] == u'\r';
                offsets << offsets.back() + (paired ? 0 : 1);
            }
        }
        const LogText &text = log.store();
        QCOMPARE(text.size() - text.pairedLfCount(), offsets.back());
        for (qsizetype position = 0; position <= log.size(); position += position < 200 ? 1 : 97) {
            QCOMPARE(position - text.pairedLfsBefore(position), offsets[position]);
            // The last position of that offset: after a CR LF, never within it.
            const qsizetype last
                = std::upper_bound(offsets.begin(), offsets.end(), offsets[position])
                - offsets.begin() - 1;
            QCOMPARE(text.positionAfterUnpaired(offsets[position]), last);
        }
    }
};

QTEST_GUILESS_MAIN(TestTrafficLog)
#include "tst_traffic_log.moc"
