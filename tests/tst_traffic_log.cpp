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
        QCOMPARE(log.lines().lineCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTrafficLog)
#include "tst_traffic_log.moc"
