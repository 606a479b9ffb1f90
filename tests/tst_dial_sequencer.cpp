#include "commands.h"
#include "sequence_rig.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

enum class State { Idle, Polling, PollingWithoutPort, Dialled };
enum class Event { DialOpens, DialFails, Stop, StatusPoll, IdleWatch };

// Brings a freshly loaded sequence into `state` through the handlers.
void enter(SequenceRig &rig, State state)
{
    if (state == State::Idle)
        return;
    rig.sequencer.dial1Click();
    if (state == State::PollingWithoutPort)
        rig.sequencer.hang1Click();
    if (state == State::Dialled) {
        rig.rx.append(u"(10:15:02) RING:OFF DIAL:OFF\r\n"_s);
        rig.sequencer.Timer11Timer();
    }
}

} // namespace

class TestDialSequencer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_rig = std::make_unique<SequenceRig>();
        QVERIFY2(m_rig->published, "the pty device could not be published as COM3");
    }

    void cleanup() { m_rig.reset(); }

    void madeWithBothTimersOffAndTheirPeriods()
    {
        SequenceRig &rig = *m_rig;
        QVERIFY(rig.timersOff());
        QCOMPARE(rig.sequencer.findChild<QObject *>(u"Timer1"_s)->property("interval"), 2000);
        QCOMPARE(rig.sequencer.findChild<QObject *>(u"Timer11"_s)->property("interval"), 100);
        QVERIFY(!rig.link.isOpen());
    }

    void stateTable_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<Event>("event");
        QTest::addColumn<bool>("timersOn");
        QTest::addColumn<bool>("portOpen");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("rxEmptied");

        const QByteArray none;
        const QByteArray hangUp("/H00\r\n");
        const QByteArray dialled("/H11\r\n/D,,,0120-000-000\r\n");
        const State idle = State::Idle, polling = State::Polling,
                    withoutPort = State::PollingWithoutPort, dialledState = State::Dialled;

        QTest::newRow("idle, Dial, open succeeds")
            << idle << Event::DialOpens << true << true << none << true;
        QTest::newRow("idle, Dial, open fails")
            << idle << Event::DialFails << false << false << none << true;
        QTest::newRow("idle, Stop") << idle << Event::Stop << false << false << none << false;
        QTest::newRow("polling, markers at a watch tick")
            << polling << Event::IdleWatch << false << true << dialled << false;
        QTest::newRow("polling, status poll")
            << polling << Event::StatusPoll << true << true << QByteArray("/S\r\n") << true;
        QTest::newRow("polling, Stop")
            << polling << Event::Stop << true << false << hangUp << false;
        QTest::newRow("polling, Dial")
            << polling << Event::DialOpens << true << true << none << true;
        QTest::newRow("polling without port, status poll")
            << withoutPort << Event::StatusPoll << true << false << none << true;
        QTest::newRow("polling without port, markers at a watch tick")
            << withoutPort << Event::IdleWatch << false << false << none << false;
        QTest::newRow("polling without port, Dial, open succeeds")
            << withoutPort << Event::DialOpens << true << true << none << true;
        QTest::newRow("polling without port, Dial, open fails")
            << withoutPort << Event::DialFails << true << false << none << true;
        QTest::newRow("polling without port, Stop")
            << withoutPort << Event::Stop << true << false << none << false;
        QTest::newRow("dialled, Stop")
            << dialledState << Event::Stop << false << false << hangUp << false;
        QTest::newRow("dialled, Dial")
            << dialledState << Event::DialOpens << true << true << none << true;
    }

    void stateTable()
    {
        QFETCH(State, state);
        QFETCH(Event, event);
        QFETCH(bool, timersOn);
        QFETCH(bool, portOpen);
        QFETCH(QByteArray, sent);
        QFETCH(bool, rxEmptied);

        SequenceRig &rig = *m_rig;
        QSignalSpy failures(&rig.sequencer, &DialSequencer::failed);
        enter(rig, state);
        rig.device.clearReceived();
        const QString txBefore = rig.tx.text();
        // Stale text holding both markers, as a pane may hold it when the event comes.
        rig.rx.append(u"(10:15:01) RING:OFF DIAL:OFF\r\n"_s);
        const QString rxBefore = rig.rx.text();

        switch (event) {
        case Event::DialOpens:
            rig.sequencer.dial1Click();
            break;
        case Event::DialFails:
            rig.portField = u"0"_s;
            rig.sequencer.dial1Click();
            break;
        case Event::Stop:
            rig.sequencer.hang1Click();
            break;
        case Event::StatusPoll:
            rig.sequencer.Timer1Timer();
            break;
        case Event::IdleWatch:
            rig.sequencer.Timer11Timer();
            break;
        }

        QCOMPARE(timersOn ? rig.timersOn() : rig.timersOff(), true);
        QCOMPARE(rig.link.isOpen(), portOpen);
        QCOMPARE(rig.device.received(), sent);
        // Everything sent is logged, and nothing else.
        QString logged;
        for (const QByteArray &line : sent.split('\n')) {
            if (!line.isEmpty())
                logged += u"(10:15:02) "_s + QString::fromLatin1(line) + u'\n';
        }
        QCOMPARE(rig.tx.text(), txBefore + logged);
        QCOMPARE(rig.rx.text(), rxEmptied ? QString() : rxBefore);
        // Only a failed Dial is reported, once.
        QCOMPARE(failures.size(), event == Event::DialFails ? 1 : 0);
    }

    void dialWhilePollingKeepsThePortItHas()
    {
        SequenceRig &rig = *m_rig;
        PtyDevice other;
        QVERIFY(other.publishAs(4));
        rig.sequencer.dial1Click();
        rig.portField = u"4"_s;
        rig.sequencer.dial1Click();
        rig.sequencer.Timer1Timer();
        QCOMPARE(rig.device.received(), QByteArray("/S\r\n"));
        QCOMPARE(other.received(), QByteArray());
    }

    void dialWithoutPortReopensWithTheCurrentField()
    {
        SequenceRig &rig = *m_rig;
        PtyDevice other;
        QVERIFY(other.publishAs(4));
        enter(rig, State::PollingWithoutPort);
        rig.portField = u"4"_s;
        rig.sequencer.dial1Click();
        rig.sequencer.Timer1Timer();
        QCOMPARE(other.received(), QByteArray("/S\r\n"));
    }

    void dialCommandCarriesTheFieldAsItIsThen_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("as typed") << u" 03-1234 #5 "_s << QByteArray("/D,,, 03-1234 #5 \r\n");
        QTest::newRow("empty") << QString() << QByteArray("/D,,,\r\n");
        QTest::newRow("full-width digits") << u"０３"_s << QByteArray("/D,,,\x82\x4f\x82\x52\r\n");
    }

    void dialCommandCarriesTheFieldAsItIsThen()
    {
        QFETCH(QString, number);
        QFETCH(QByteArray, line);

        SequenceRig &rig = *m_rig;
        rig.sequencer.dial1Click();
        rig.rx.append(u"(10:15:02) RING:OFF DIAL:OFF"_s);
        // The field is read when dialling, not when Dial was pressed.
        rig.numberField = number;
        rig.sequencer.Timer11Timer();
        QCOMPARE(rig.device.received(), "/H11\r\n" + line);
    }

    void markers_data()
    {
        QTest::addColumn<QString>("paneText");
        QTest::addColumn<bool>("dials");

        QTest::newRow("in one line among other text")
            << u"(10:15:02) STATUS LINE1 RING:OFF DIAL:OFF READY\r\n"_s << true;
        QTest::newRow("in two entries, either order")
            << u"(10:15:02) DIAL:OFF\r\n(10:15:02) RING:OFF\r\n"_s << true;
        QTest::newRow("lower case is no marker") << u"(10:15:02) ring:off DIAL:OFF"_s << false;
        QTest::newRow("only one of them, again and again")
            << u"(10:15:02) DIAL:OFF DIAL:OFF(10:15:02) DIAL:OFF"_s << false;
        QTest::newRow("split by a time prefix")
            << u"(10:15:02) RING:OF(10:15:02) F DIAL:OFF"_s << false;
        QTest::newRow("behind a NUL") << u"(10:15:02) \0RING:OFF\0DIAL:OFF"_s << true;
    }

    void markers()
    {
        QFETCH(QString, paneText);
        QFETCH(bool, dials);

        SequenceRig &rig = *m_rig;
        rig.sequencer.dial1Click();
        rig.rx.append(paneText);
        rig.sequencer.Timer11Timer();
        QCOMPARE(rig.device.received().contains("/H11\r\n/D,,,"), dials);
        QCOMPARE(rig.timersOff(), dials);
    }

    void replacedDeviceRunsTheWholeSequenceAgain_data()
    {
        QTest::addColumn<State>("state");
        QTest::newRow("gone while polling") << State::Polling;
        QTest::newRow("gone mid-call") << State::Dialled;
    }

    void replacedDeviceRunsTheWholeSequenceAgain()
    {
        QFETCH(State, state);

        SequenceRig &rig = *m_rig;
        QSignalSpy lost(&rig.link, &SerialLink::lineLost);
        enter(rig, state);
        rig.device.unplug();
        QVERIFY(lost.wait(2000));
        QCOMPARE(lost.size(), 1);
        QVERIFY(!rig.link.isOpen());

        PtyDevice replugged;
        QVERIFY(replugged.publishAs(3));
        rig.sequencer.dial1Click();
        QVERIFY(rig.timersOn());
        rig.sequencer.Timer1Timer();
        rig.rx.append(u"(10:15:02) STATUS RING:OFF DIAL:OFF\r\n"_s);
        rig.sequencer.Timer11Timer();
        QCOMPARE(replugged.received(), QByteArray("/S\r\n/H11\r\n/D,,,0120-000-000\r\n"));
        QVERIFY(rig.timersOff());
    }

    void stopAfterTheDeviceWentAwayIsQuiet()
    {
        SequenceRig &rig = *m_rig;
        QSignalSpy failures(&rig.sequencer, &DialSequencer::failed);
        rig.sequencer.dial1Click();
        rig.device.unplug();
        QVERIFY(QTest::qWaitFor([&] { return !rig.link.isOpen(); }));
        // The port went with the device: Stop has nothing to do and nothing to report.
        rig.sequencer.hang1Click();
        QCOMPARE(failures.size(), 0);
        QVERIFY(rig.timersOn());
    }

private:
    std::unique_ptr<SequenceRig> m_rig;
};

QTEST_MAIN(TestDialSequencer)
#include "tst_dial_sequencer.moc"
