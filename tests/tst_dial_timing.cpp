#include "grid_timer.h"
#include "paced_writer.h"
#include "window_rig.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QByteArray kIdleStatus("STATUS RING:OFF DIAL:OFF\r\n");
const QByteArray kDialled("/H11\r\n/D,,,0120-000-000\r\n");
// For the cases that wait to see what the sequence no longer does: a status poll of 500 ms, long
// enough for an answer between two polls, short enough that a few polls take a second or two.
constexpr DialSequencer::Periods kQuickPoll {500ms, DialSequencer::kIdleWatch};

} // namespace

class TestDialTiming : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answeredPollDialsOnce()
    {
        WindowRig rig;
        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        QElapsedTimer clock;
        rig.click(u"dial1");
        clock.start();

        QVERIFY(rig.device.waitForReceived("/S\r\n", 4000));
        const qint64 polledAt = clock.elapsed();
        QVERIFY2(polledAt >= 1900 && polledAt <= 3000, qPrintable(QString::number(polledAt)));

        QCOMPARE(rig.timersOn(), 2);
        QVERIFY(rig.device.write(kIdleStatus));
        QElapsedTimer answer;
        answer.start();
        QVERIFY(rig.device.waitForReceived(kDialled, 2000));
        // One idle-watch period, with room for a loaded machine.
        QVERIFY2(answer.elapsed() <= 400, qPrintable(QString::number(answer.elapsed())));

        // The sequence is over: both timers are off, so no further poll can come.
        QCOMPARE(rig.timersOn(), 0);
        QCOMPARE(rig.device.received(), "/S\r\n" + kDialled);
    }

    // The answer the way real lines hand it over: one UART interrupt or USB packet at a time.
    void answerInPiecesDialsAtTheFirstPoll_data()
    {
        using namespace std::chrono_literals;
        using Pieces = QList<PacedWriter::Piece>;
        QTest::addColumn<Pieces>("pieces");
        QTest::newRow("in one write") << Pieces {{kIdleStatus, 0us}};
        QTest::newRow("byte by byte at line pace") << PacedWriter::pieces(kIdleStatus, 1, 260us);
        QTest::newRow("FIFO pieces of 14 bytes 3.6 ms apart")
            << PacedWriter::pieces(kIdleStatus, 14, 3600us);
        QTest::newRow("two USB packets 16 ms apart") << PacedWriter::pieces(kIdleStatus, 13, 16ms);
        QTest::newRow("behind a stray lead byte 50 ms earlier")
            << Pieces {{"\x82", 0us}, {"RING:OFF DIAL:OFF\r\n", 50ms}};
        QTest::newRow("behind a noise byte in the same arrival")
            << Pieces {{"\x85RING:OFF DIAL:OFF\r\n", 0us}};
    }

    void answerInPiecesDialsAtTheFirstPoll()
    {
        QFETCH(QList<PacedWriter::Piece>, pieces);

        WindowRig rig;

        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        rig.click(u"dial1");
        QVERIFY(rig.device.waitForReceived("/S\r\n", 4000));
        PacedWriter writer(rig.device, pieces);
        QVERIFY(writer.waitForFinished());
        // Before the next poll empties the receive pane.
        QVERIFY(rig.device.waitForReceived(kDialled, 1500));
        QCOMPARE(rig.device.received(), "/S\r\n" + kDialled);
    }

    void markersSentUnaskedDialBeforeAnyPoll()
    {
        WindowRig rig;
        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        rig.click(u"dial1");
        QVERIFY(rig.device.write(kIdleStatus));
        QVERIFY(rig.device.waitForReceived(kDialled, 1500));
        QCOMPARE(rig.device.received(), kDialled);
    }

    void markersStraddlingAPollNeverDial()
    {
        WindowRig rig;
        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        rig.click(u"dial1");
        const QList<QByteArray> answers
            = {"STATUS RING:OFF\r\n", "STATUS DIAL:OFF\r\n", "STATUS RING:OFF\r\n"};
        for (qsizetype poll = 1; poll <= answers.size(); ++poll) {
            QVERIFY(QTest::qWaitFor([&] { return rig.device.received().count("/S\r\n") == poll; },
                                    3000));
            QVERIFY(rig.device.write(answers[poll - 1]));
        }
        // The idle watch looks at the last answer once it has arrived, and does not dial.
        const QSignalSpy looks(rig.window.findChild<GridTimer *>(u"Timer11"_s),
                               &GridTimer::timeout);
        qsizetype looksBeforeArrival = -1;
        connect(rig.log(u"Rx1"), &TrafficLog::appended, this,
                [&] { looksBeforeArrival = looks.size(); });
        QVERIFY(QTest::qWaitFor(
            [&] { return looksBeforeArrival >= 0 && looks.size() > looksBeforeArrival; }, 3000));
        QCOMPARE(rig.rx().count(u"RING:OFF"_s), 1);
        QVERIFY(!rig.log(u"Tx1")->text().contains(u"/H11"_s));
        QVERIFY(!rig.device.received().contains("/H11"));
    }

    void stopWhilePollingHangsUpOnceAndPollsNoMore()
    {
        WindowRig rig(kQuickPoll);
        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        rig.click(u"dial1");
        QVERIFY(rig.device.waitForReceived("/S\r\n", 4000));
        QVERIFY(rig.device.write("STATUS RING:ON DIAL:OFF\r\n"));
        QVERIFY(QTest::qWaitFor([&] { return rig.rx().contains(u"RING:ON"_s); }));
        rig.click(u"hang1");
        QCOMPARE(rig.device.received(), QByteArray("/S\r\n/H00\r\n"));

        // The poll runs on without a port: it empties the receive pane and sends nothing.
        QVERIFY(QTest::qWaitFor([&] { return rig.rx().isEmpty(); }, 3000));
        // Two more polls, each emptying what stands in the pane.
        auto *rx1 = rig.window.findChild<TrafficLog *>(u"Rx1"_s);
        QSignalSpy emptied(rx1, &TrafficLog::cleared);
        for (int poll = 1; poll <= 2; ++poll) {
            rx1->append(u"(10:15:04) STATUS RING:ON DIAL:OFF\r\n"_s);
            QTRY_COMPARE_WITH_TIMEOUT(emptied.size(), poll, 3000);
        }
        QCOMPARE(rig.device.received(), QByteArray("/S\r\n/H00\r\n"));

        rig.click(u"dial1");
        QVERIFY(rig.device.waitForReceived("/H00\r\n/S\r\n", 4000));
    }

    void closingWhilePollingHangsUpAndEndsTheTicks()
    {
        WindowRig rig(kQuickPoll);
        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        rig.click(u"dial1");
        QVERIFY(rig.device.waitForReceived("/S\r\n", 4000));
        QCOMPARE(rig.timersOn(), 2);
        QVERIFY(rig.window.close());
        QCOMPARE(rig.device.received(), QByteArray("/S\r\n/H00\r\n"));
        // No tick runs after the close: both timers are off.
        QCOMPARE(rig.timersOn(), 0);
    }
};

QTEST_MAIN(TestDialTiming)
#include "tst_dial_timing.moc"
