#include "log_entry.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLogEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void prefix_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("entry");
        QTest::newRow("morning, one-digit fields") << QTime(9, 5, 7) << u"(09:05:07) /S\r\n"_s;
        QTest::newRow("midnight") << QTime(0, 0, 0) << u"(00:00:00) /S\r\n"_s;
        QTest::newRow("noon") << QTime(12, 0, 0) << u"(12:00:00) /S\r\n"_s;
        QTest::newRow("last second of the day") << QTime(23, 59, 59) << u"(23:59:59) /S\r\n"_s;
        QTest::newRow("milliseconds are dropped")
            << QTime(10, 15, 2, 999) << u"(10:15:02) /S\r\n"_s;
    }

    void prefix()
    {
        QFETCH(QTime, time);
        QFETCH(QString, entry);
        QCOMPARE(logEntry(time, u"/S\r\n"), entry);
    }

    // The user's locale has digits of its own and a 12-hour clock; the prefix keeps neither.
    void prefixIgnoresTheLocale()
    {
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        const QString entry = logEntry(QTime(21, 5, 7), u"OK");
        QLocale::setDefault(previous);
        QCOMPARE(entry, u"(21:05:07) OK"_s);
    }

    void emptyText() { QCOMPARE(logEntry(QTime(10, 15, 3), {}), u"(10:15:03) "_s); }

    // Stamps are local time to the second, and follow a change of time zone within a second.
    void stampClockShowsLocalTime()
    {
#ifdef Q_OS_WIN
        // TZ is how a Unix process is told its zone; Windows takes it from its own settings.
        QSKIP("the zone is set through TZ, which Windows does not follow");
#endif
        const QByteArray zone = qgetenv("TZ");
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        StampClock clock;
        const auto showsZone = [&](const char *tz, int hoursAhead) {
            qputenv("TZ", tz);
            // Read around the stamp, so that a second's turning in between is seen and retried.
            return QTest::qWaitFor(
                [&] {
                    const QDateTime before = QDateTime::currentDateTimeUtc();
                    const QTime stamp = clock();
                    const QDateTime after = QDateTime::currentDateTimeUtc();
                    return before.toSecsSinceEpoch() == after.toSecsSinceEpoch()
                        && stamp
                        == before.addSecs(hoursAhead * 3600).time().addMSecs(-before.time().msec());
                },
                1500);
        };
        const bool tokyo = showsZone("JST-9", 9);
        const bool newYork = showsZone("EST5", -5);
        if (hadZone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        QVERIFY(tokyo);
        QVERIFY(newYork);
    }
};

QTEST_GUILESS_MAIN(TestLogEntry)
#include "tst_log_entry.moc"
