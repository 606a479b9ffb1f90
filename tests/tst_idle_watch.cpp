// The idle watch reads only what the receive pane gained since its last look; the pane emptied
// between two looks, by the status poll or by Dial, must not leave it believing what the old
// text held.
#include "arrival_timer.h"
#include "sequence_rig.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestIdleWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every case starts polling.
    void init()
    {
        m_rig = std::make_unique<SequenceRig>();
        QVERIFY2(m_rig->published, "the pty device could not be published as COM3");
        m_rig->sequencer.dial1Click();
        QVERIFY(m_rig->link.isOpen());
    }

    void cleanup() { m_rig.reset(); }

    void emptiedBetweenTheMarkersNeverDials_data()
    {
        QTest::addColumn<bool>("byDial");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        const QString shortFirst = u"(10:15:02) RING:OFF\r\n"_s;
        const QString longFirst = u"(10:15:02) STATUS RING:OFF DIAL:ON\r\n"_s;
        const QString shortSecond = u"(10:15:04) DIAL:OFF\r\n"_s;
        const QString longSecond = u"(10:15:04) STATUS RING:ON DIAL:OFF\r\n"_s;
        for (const bool byDial : {false, true}) {
            const char *by = byDial ? "Dial" : "the poll";
            QTest::addRow("%s, shorter text after", by) << byDial << longFirst << shortSecond;
            // Longer than what the watch last read, so that only being told of the emptying
            // helps.
            QTest::addRow("%s, longer text after", by) << byDial << shortFirst << longSecond;
        }
    }

    void emptiedBetweenTheMarkersNeverDials()
    {
        QFETCH(bool, byDial);
        QFETCH(QString, before);
        QFETCH(QString, after);

        SequenceRig &rig = *m_rig;
        rig.rx.append(before);
        rig.sequencer.Timer11Timer();
        if (byDial)
            rig.sequencer.dial1Click();
        else
            rig.sequencer.Timer1Timer();
        QVERIFY(rig.rx.text().isEmpty());
        rig.rx.append(after);
        rig.sequencer.Timer11Timer();
        if (!byDial)
            QVERIFY(rig.device.waitForReceived("/S\r\n"));
        QVERIFY(!rig.dialled());
    }

    // Real timers and a device that is silent but for the two markers: the watch does not tick
    // while nothing arrives, and dials at the first tick of its 100 ms grid after the second.
    void watchTicksOnlyAfterArrivals()
    {
        SequenceRig &rig = *m_rig;
        auto *watch = rig.sequencer.findChild<GridTimer *>(u"Timer11"_s);
        QVERIFY(watch);
        QCOMPARE(rig.state(), DialSequencer::State::Polling);
        QElapsedTimer clock;
        clock.start();
        QList<qint64> ticks;
        connect(watch, &GridTimer::timeout, this, [&] { ticks.append(clock.elapsed()); });

        // Less than a status poll's period, so that nothing at all arrives. No tick over a set
        // span is the behaviour, so the pause is the test.
        QTest::qWait(900);
        QCOMPARE(ticks.size(), 0);

        QVERIFY(rig.device.write("STATUS RING:OFF DIAL:ON\r\n"));
        QTRY_COMPARE(ticks.size(), 1);
        // Nor does it tick on without another arrival, over more than two of its periods: again
        // no tick over a set span, so the pause is the test.
        QTest::qWait(250);
        QCOMPARE(ticks.size(), 1);
        QVERIFY(!rig.dialled());

        // The second marker is written so that its arrival ends about half a period after a point
        // of the first tick's grid, allowing a few milliseconds for the bytes and the quiet time's
        // timer: a tick timed from that end would fall as far off the grid as any can, which
        // stands out from a loaded machine's lateness. The pause places the write on that grid,
        // which no event marks, so its span is the test.
        constexpr qint64 period = DialSequencer::kIdleWatch.count();
        constexpr qint64 lateness = 40;
        constexpr qint64 writeAt = period / 2 - ArrivalTimer::kQuiet.count() - 5;
        static_assert(writeAt > 0 && period / 2 > lateness + 5);
        const qint64 phase = (clock.elapsed() - ticks[0]) % period;
        QTest::qWait(int((period + writeAt - phase) % period));
        const qint64 secondAt = clock.elapsed();
        QVERIFY(rig.device.write("STATUS RING:ON DIAL:OFF\r\n"));
        QVERIFY(rig.device.waitForReceived("/H11\r\n/D,,,0120-000-000\r\n"));
        QCOMPARE(ticks.size(), 2);
        // On the grid the first tick was on, and no later than one period after the marker's
        // arrival ended, give or take a loaded machine's lateness.
        const qint64 sinceFirst = ticks[1] - ticks[0];
        const qint64 offGrid = std::min(sinceFirst % period, period - sinceFirst % period);
        QVERIFY2(offGrid <= lateness, qPrintable(QString::number(sinceFirst)));
        const qint64 afterMarker = ticks[1] - secondAt;
        QVERIFY2(afterMarker <= ArrivalTimer::kQuiet.count() + period + lateness,
                 qPrintable(QString::number(afterMarker)));
        QCOMPARE(rig.state(), DialSequencer::State::Dialled);
    }

    void bothMarkersAfterThePollDial()
    {
        SequenceRig &rig = *m_rig;
        rig.rx.append(u"(10:15:02) STATUS RING:OFF DIAL:ON\r\n"_s);
        rig.sequencer.Timer11Timer();
        rig.sequencer.Timer1Timer();
        rig.rx.append(u"(10:15:04) STATUS RING:OFF "_s);
        rig.sequencer.Timer11Timer();
        rig.rx.append(u"(10:15:04) DIAL:OFF\r\n"_s);
        rig.sequencer.Timer11Timer();
        QVERIFY(rig.device.waitForReceived("/H11\r\n/D,,,0120-000-000\r\n"));
    }

private:
    std::unique_ptr<SequenceRig> m_rig;
};

QTEST_MAIN(TestIdleWatch)
#include "tst_idle_watch.moc"
