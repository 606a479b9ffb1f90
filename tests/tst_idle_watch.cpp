// The idle watch reads only what the receive pane gained since its last look; the pane emptied
// between two looks, by the status poll or by Dial, must not leave it believing what the old
// text held.
#include "dial_sequencer.h"
#include "port_folder.h"
#include "pty_device.h"
#include "serial_link.h"
#include "traffic_pane.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The sequence on a pty device published as COM3, its handlers driven directly so that no real
// tick comes between a step and its check.
struct Rig
{
    Rig()
    {
        device.publishAs(3);
        sequencer.load();
        sequencer.dial1Click();
    }

    bool dialled() { return device.received().contains("/H11"); }

    PortFolder folder;
    PtyDevice device;
    TrafficPane rx;
    TrafficPane tx;
    SerialLink link {rx, tx, [] {
                         return u"3"_s;
                     }};
    DialSequencer sequencer {link, rx, [] {
                                 return u"0120-000-000"_s;
                             }};
};

} // namespace

class TestIdleWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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

        Rig rig;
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

    void bothMarkersAfterThePollDial()
    {
        Rig rig;
        rig.rx.append(u"(10:15:02) STATUS RING:OFF DIAL:ON\r\n"_s);
        rig.sequencer.Timer11Timer();
        rig.sequencer.Timer1Timer();
        rig.rx.append(u"(10:15:04) STATUS RING:OFF "_s);
        rig.sequencer.Timer11Timer();
        rig.rx.append(u"(10:15:04) DIAL:OFF\r\n"_s);
        rig.sequencer.Timer11Timer();
        QVERIFY(rig.device.waitForReceived("/H11\r\n/D,,,0120-000-000\r\n"));
    }
};

QTEST_MAIN(TestIdleWatch)
#include "tst_idle_watch.moc"
