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
};

QTEST_GUILESS_MAIN(TestLogEntry)
#include "tst_log_entry.moc"
