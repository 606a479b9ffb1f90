#include "commands.h"
#include "device_link.h"
#include "grid_timer.h"
#include "sequence_rig.h"
#include "traffic_log.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <tuple>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using State = DialSequencer::State;
enum class Event { DialOpens, DialFails, Stop, StatusPoll, IdleWatch, DeviceLost };

// The link without a port, so that the whole state table runs in a moment from every state; what
// the link itself does on a line is its own tests' business, and the rows below that depend on it
// run again on a pty. Like the link, it leaves an open port as it is, takes nothing while closed,
// and sends the hang-up before it closes.
class StandInLink : public DeviceLink
{
public:
    bool isOpen() const override { return m_open; }
    Failure init1com() override
    {
        if (m_open)
            return {};
        if (openFails)
            return u"COM0 を開けません。"_s;
        m_open = true;
        ++opens;
        return {};
    }
    Failure end1com() override
    {
        if (!m_open)
            return {};
        std::ignore = Tx1out(Commands::line(Commands::kHangUp));
        m_open = false;
        return {};
    }
    Failure Tx1out(const QString &text) override
    {
        if (!m_open)
            return u"ポートが閉じています。"_s;
        sent += text;
        return {};
    }
    TrafficLog &receiveLog() override { return rx; }

    // The device went away, and the link closed the port without the sequence's doing.
    void lose() { m_open = false; }

    // Whether the port field names a port that cannot be opened.
    bool openFails = false;
    int opens = 0;
    // Every command line that went out, in order.
    QString sent;
    TrafficLog rx;

private:
    bool m_open = false;
};

struct StandInRig
{
    explicit StandInRig(const DialSequencer::Periods &periods = DialSequencer::kPeriods)
        : sequencer(link, [this] { return numberField; }, periods)
    { }

    StandInLink link;
    QString numberField = u"0120-000-000"_s;
    DialSequencer sequencer;
};

// Brings a new sequence into `state` through its handlers.
void enter(DialSequencer &sequencer, TrafficLog &rx, State state)
{
    if (state == State::Idle)
        return;
    sequencer.dial1Click();
    if (state == State::PollingWithoutPort)
        sequencer.hang1Click();
    if (state == State::Dialled) {
        rx.append(u"(10:15:02) RING:OFF DIAL:OFF\r\n"_s);
        sequencer.Timer11Timer();
    }
}

void handle(DialSequencer &sequencer, Event event)
{
    switch (event) {
    case Event::DialOpens:
    case Event::DialFails:
        sequencer.dial1Click();
        break;
    case Event::Stop:
        sequencer.hang1Click();
        break;
    case Event::StatusPoll:
        sequencer.Timer1Timer();
        break;
    case Event::IdleWatch:
        sequencer.Timer11Timer();
        break;
    case Event::DeviceLost:
        // The link closes the port on its own; the sequence is not told.
        break;
    }
}

const QString kDialled = u"/H11\r\n/D,,,0120-000-000\r\n"_s;
const QString kHangUp = u"/H00\r\n"_s;

enum class Rows { All, OnTheLine };

// The state table: from each state, each event, the next state, what went out, whether the
// receive log was emptied, whether the port was opened, whether a failure was reported.
// `OnTheLine` keeps the rows whose outcome the real link decides.
void addStateRows(Rows rows)
{
    QTest::addColumn<State>("state");
    QTest::addColumn<Event>("event");
    QTest::addColumn<State>("next");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("rxEmptied");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("reported");

    struct Row
    {
        const char *name;
        bool onTheLine;
        State state;
        Event event;
        State next;
        QString sent;
        bool rxEmptied;
        bool opened;
        bool reported;
    };
    const QString none;
    const State idle = State::Idle, polling = State::Polling,
                withoutPort = State::PollingWithoutPort, dialled = State::Dialled;
    const Row table[] = {
        {"idle, Dial, open succeeds", true, idle, Event::DialOpens, polling, none, true, true,
         false},
        {"idle, Dial, open fails", true, idle, Event::DialFails, idle, none, true, false, true},
        {"idle, Stop", false, idle, Event::Stop, idle, none, false, false, false},

        {"polling, markers at a watch tick", true, polling, Event::IdleWatch, dialled, kDialled,
         false, false, false},
        {"polling, status poll", false, polling, Event::StatusPoll, polling, u"/S\r\n"_s, true,
         false, false},
        {"polling, Stop: the timers stay on", true, polling, Event::Stop, withoutPort, kHangUp,
         false, false, false},
        {"polling, Dial: the port is kept", false, polling, Event::DialOpens, polling, none, true,
         false, false},
        // The port field is not read while the port is open, so a field that names no port
        // cannot fail it.
        {"polling, Dial, the field names no port", true, polling, Event::DialFails, polling, none,
         true, false, false},
        {"polling, the device goes away", false, polling, Event::DeviceLost, withoutPort, none,
         false, false, false},

        {"polling without port, status poll", true, withoutPort, Event::StatusPoll, withoutPort,
         none, true, false, false},
        {"polling without port, markers at a watch tick: idle, nothing logged", true, withoutPort,
         Event::IdleWatch, idle, none, false, false, false},
        {"polling without port, Dial, open succeeds", false, withoutPort, Event::DialOpens, polling,
         none, true, true, false},
        {"polling without port, Dial, open fails", false, withoutPort, Event::DialFails,
         withoutPort, none, true, false, true},
        {"polling without port, Stop", false, withoutPort, Event::Stop, withoutPort, none, false,
         false, false},

        {"dialled, Stop", true, dialled, Event::Stop, idle, kHangUp, false, false, false},
        {"dialled, Dial: the port is kept", false, dialled, Event::DialOpens, polling, none, true,
         false, false},
        {"dialled, the device goes away", false, dialled, Event::DeviceLost, idle, none, false,
         false, false},
    };
    for (const Row &row : table) {
        if (rows == Rows::All || row.onTheLine) {
            QTest::newRow(row.name) << row.state << row.event << row.next << row.sent
                                    << row.rxEmptied << row.opened << row.reported;
        }
    }
}

} // namespace

class TestDialSequencer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stateTable_data() { addStateRows(Rows::All); }

    void stateTable()
    {
        QFETCH(State, state);
        QFETCH(Event, event);
        QFETCH(State, next);
        QFETCH(QString, sent);
        QFETCH(bool, rxEmptied);
        QFETCH(bool, opened);
        QFETCH(bool, reported);

        StandInRig rig;
        QCOMPARE(rig.sequencer.state(), State::Idle);
        QSignalSpy failures(&rig.sequencer, &DialSequencer::failed);
        enter(rig.sequencer, rig.link.rx, state);
        QCOMPARE(rig.sequencer.state(), state);
        rig.link.sent.clear();
        const int opensBefore = rig.link.opens;
        // Stale text holding both markers, as the log may hold it when the event comes.
        rig.link.rx.append(u"(10:15:01) RING:OFF DIAL:OFF\r\n"_s);
        const QString rxBefore = rig.link.rx.text();

        rig.link.openFails = event == Event::DialFails;
        if (event == Event::DeviceLost)
            rig.link.lose();
        handle(rig.sequencer, event);

        QCOMPARE(rig.sequencer.state(), next);
        QCOMPARE(rig.link.sent, sent);
        QCOMPARE(rig.link.rx.text(), rxEmptied ? QString() : rxBefore);
        QCOMPARE(rig.link.opens - opensBefore, opened ? 1 : 0);
        QCOMPARE(failures.size(), reported ? 1 : 0);
    }

    // The timers follow the state: with real timers, at short periods, polls come in the polling
    // states and nothing ticks in the others, however much arrives.
    void timersRunWhilePollingOnly_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("polls");
        QTest::newRow("idle") << State::Idle << false;
        QTest::newRow("polling") << State::Polling << true;
        QTest::newRow("polling without port") << State::PollingWithoutPort << true;
        QTest::newRow("dialled") << State::Dialled << false;
    }

    void timersRunWhilePollingOnly()
    {
        QFETCH(State, state);
        QFETCH(bool, polls);

        const DialSequencer::Periods periods {40ms, 10ms};
        StandInRig rig(periods);
        enter(rig.sequencer, rig.link.rx, state);
        rig.link.sent.clear();
        QSignalSpy emptied(&rig.link.rx, &TrafficLog::cleared);
        if (polls) {
            // Each poll empties the log; something to empty, twice.
            for (int poll = 1; poll <= 2; ++poll) {
                rig.link.rx.append(u"(10:15:03) STATUS RING:ON DIAL:OFF\r\n"_s);
                QTRY_COMPARE(emptied.size(), poll);
            }
            // A status query a poll, and none without a port.
            const qsizetype queries = rig.link.sent.count(u"/S\r\n"_s);
            QCOMPARE(rig.link.sent, u"/S\r\n"_s.repeated(queries));
            QCOMPARE(queries >= 2, state == State::Polling);
        } else {
            // Both markers, which a running idle watch would dial on.
            rig.link.rx.append(u"(10:15:03) RING:OFF DIAL:OFF\r\n"_s);
            // A timer of the poll's period beside the sequence: its third tick leaves room for
            // two polls and many looks of the idle watch.
            QTimer beside;
            beside.setTimerType(Qt::PreciseTimer);
            beside.setInterval(periods.statusPoll);
            QSignalSpy besideTicks(&beside, &QTimer::timeout);
            beside.start();
            QTRY_VERIFY(besideTicks.size() >= 3);
            QCOMPARE(emptied.size(), 0);
            QCOMPARE(rig.link.sent, QString());
        }
        QCOMPARE(rig.sequencer.state(), state);
    }

    void dialCommandCarriesTheFieldAsItIsThen_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("as typed") << u" 03-1234 #5 "_s << QByteArray("/D,,, 03-1234 #5 \r\n");
        QTest::newRow("empty") << QString() << QByteArray("/D,,,\r\n");
        QTest::newRow("full-width digits") << u"０３"_s << QByteArray("/D,,,\x82\x4f\x82\x52\r\n");
    }

    // On the line: what the device receives is the field's text as the link encodes it.
    void dialCommandCarriesTheFieldAsItIsThen()
    {
        QFETCH(QString, number);
        QFETCH(QByteArray, line);

        SequenceRig rig;
        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        rig.sequencer.dial1Click();
        rig.rx.append(u"(10:15:02) RING:OFF DIAL:OFF"_s);
        // The field is read when dialling, not when Dial was pressed.
        rig.numberField = number;
        rig.sequencer.Timer11Timer();
        QCOMPARE(rig.device.received(), "/H11\r\n" + line);
    }

    void markers_data()
    {
        QTest::addColumn<QString>("logText");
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
        QFETCH(QString, logText);
        QFETCH(bool, dials);

        StandInRig rig;
        rig.sequencer.dial1Click();
        rig.link.rx.append(logText);
        rig.sequencer.Timer11Timer();
        QCOMPARE(rig.link.sent, dials ? kDialled : QString());
        QCOMPARE(rig.sequencer.state(), dials ? State::Dialled : State::Polling);
    }

    // The rows whose outcome the link decides, again on a pty with the real link: its failure to
    // open, what goes out on the line and into the transmit log, and writes on a closed port.
    void stateTableOnTheLine_data() { addStateRows(Rows::OnTheLine); }

    void stateTableOnTheLine()
    {
        QFETCH(State, state);
        QFETCH(Event, event);
        QFETCH(State, next);
        QFETCH(QString, sent);
        QFETCH(bool, rxEmptied);
        QFETCH(bool, reported);

        SequenceRig rig;
        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        QSignalSpy failures(&rig.sequencer, &DialSequencer::failed);
        enter(rig.sequencer, rig.rx, state);
        rig.device.clearReceived();
        const QString txBefore = rig.tx.text();
        // Stale text holding both markers, as the log may hold it when the event comes.
        rig.rx.append(u"(10:15:01) RING:OFF DIAL:OFF\r\n"_s);
        const QString rxBefore = rig.rx.text();

        if (event == Event::DialFails)
            rig.portField = u"0"_s;
        handle(rig.sequencer, event);

        QCOMPARE(rig.sequencer.state(), next);
        QCOMPARE(rig.device.received(), sent.toLatin1());
        // Everything sent is logged, and nothing else.
        QString logged;
        for (const QString &line : sent.split(u'\n', Qt::SkipEmptyParts))
            logged += u"(10:15:02) "_s + line + u'\n';
        QCOMPARE(rig.tx.text(), txBefore + logged);
        QCOMPARE(rig.rx.text(), rxEmptied ? QString() : rxBefore);
        QCOMPARE(failures.size(), reported ? 1 : 0);
    }

    void dialWhilePollingKeepsThePortItHas()
    {
        SequenceRig rig;
        QVERIFY2(rig.published, "the pty device could not be published as COM3");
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
        SequenceRig rig;
        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        PtyDevice other;
        QVERIFY(other.publishAs(4));
        enter(rig.sequencer, rig.rx, State::PollingWithoutPort);
        rig.portField = u"4"_s;
        rig.sequencer.dial1Click();
        rig.sequencer.Timer1Timer();
        QCOMPARE(other.received(), QByteArray("/S\r\n"));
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

        SequenceRig rig;
        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        QSignalSpy lost(&rig.link, &SerialLink::lineLost);
        enter(rig.sequencer, rig.rx, state);
        rig.device.unplug();
        QVERIFY(lost.wait(2000));
        QCOMPARE(lost.size(), 1);
        QCOMPARE(rig.state(), state == State::Polling ? State::PollingWithoutPort : State::Idle);

        PtyDevice replugged;
        QVERIFY(replugged.publishAs(3));
        rig.sequencer.dial1Click();
        QCOMPARE(rig.state(), State::Polling);
        rig.sequencer.Timer1Timer();
        rig.rx.append(u"(10:15:02) STATUS RING:OFF DIAL:OFF\r\n"_s);
        rig.sequencer.Timer11Timer();
        QCOMPARE(replugged.received(), QByteArray("/S\r\n/H11\r\n/D,,,0120-000-000\r\n"));
        QCOMPARE(rig.state(), State::Dialled);
    }

    // 停止 right after the idle answer, with the real timers: the answer that is still arriving
    // is logged at the close, or is logged already with the watch's look still to come. Either
    // way the watch finds both markers at its next look, its dialling cannot be written on the
    // closed port, and the polling stops with it: nothing is dialled, nothing more is sent.
    void stopRightAfterTheIdleAnswer_data()
    {
        QTest::addColumn<bool>("arrivalEnded");
        QTest::newRow("the answer still arriving") << false;
        QTest::newRow("the answer logged, the watch's look to come") << true;
    }

    void stopRightAfterTheIdleAnswer()
    {
        QFETCH(bool, arrivalEnded);

        const QByteArray answer("STATUS RING:OFF DIAL:OFF\r\n");
        // A try whose timing the machine did not let play out (the arrival ended, or the watch
        // looked, before the test could press 停止) is made again, never judged.
        constexpr int kTries = 10;
        for (int attempt = 0; attempt < kTries; ++attempt) {
            SequenceRig rig;
            QVERIFY2(rig.published, "the pty device could not be published as COM3");
            QSignalSpy failures(&rig.sequencer, &DialSequencer::failed);
            QSignalSpy looks(rig.sequencer.findChild<GridTimer *>(u"Timer11"_s),
                             &GridTimer::timeout);
            rig.sequencer.dial1Click();
            QVERIFY(rig.device.write(answer));
            const QDeadlineTimer deadline(2000);
            while (!deadline.hasExpired()
                   && (arrivalEnded ? rig.rx.size() == 0 : rig.device.unread() > 0))
                QCoreApplication::processEvents();
            if (!looks.isEmpty() || (rig.rx.size() > 0) != arrivalEnded)
                continue;

            rig.sequencer.hang1Click();
            QCOMPARE(rig.rx.text(), u"(10:15:02) "_s + QString::fromLatin1(answer));
            QCOMPARE(rig.state(), State::PollingWithoutPort);
            QVERIFY(looks.wait(1000));
            QCOMPARE(rig.state(), State::Idle);
            QCOMPARE(rig.device.received(), QByteArray("/H00\r\n"));
            QCOMPARE(rig.tx.text(), u"(10:15:02) /H00\r\n"_s);
            QCOMPARE(failures.size(), 0);
            return;
        }
        QFAIL("the machine never let the answer and 停止 come in that order");
    }

    void stopAfterTheDeviceWentAwayIsQuiet()
    {
        SequenceRig rig;
        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        QSignalSpy failures(&rig.sequencer, &DialSequencer::failed);
        rig.sequencer.dial1Click();
        rig.device.unplug();
        QVERIFY(QTest::qWaitFor([&] { return !rig.link.isOpen(); }));
        // The port went with the device: Stop has nothing to do and nothing to report.
        rig.sequencer.hang1Click();
        QCOMPARE(failures.size(), 0);
        QCOMPARE(rig.state(), State::PollingWithoutPort);
    }
};

QTEST_MAIN(TestDialSequencer)
#include "tst_dial_sequencer.moc"
