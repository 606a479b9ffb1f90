// Modem-line changes and line errors: the watch on a real pty, which refuses it, and, through a
// line that stands in for the driver's two requests, the way from a line event to its entry in
// the receive log.
#include "comes_true.h"
#include "cpu_time.h"
#include "line_event_watch.h"
#include "link_rig.h"
#include "processes.h"
#include "pty_device.h"
#include "serial_link.h"
#include "traffic_log.h"
#include "verify_succeeds.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kPrefix = u"(10:15:02) "_s;

// The watch's threads; the port's other watchers, such as the one for a hang-up, are not counted.
qsizetype threadCount()
{
    return Processes::ownThreadsNamed(u"line events"_s).size();
}

// Until the process has `count` of the watch's threads. A joined thread is still listed for a
// moment: the join returns as the thread exits, before the kernel has reaped it.
bool threadCountComesTo(qsizetype count)
{
    return comesTrue([count] { return threadCount() == count; }, std::chrono::seconds(2));
}

// A line whose driver supports both requests: the wait blocks in a read of a pipe, which the
// watch's signal interrupts as it does the real wait, and a line event is a change of the
// counters followed by a byte down the pipe.
class FakeLine
{
public:
    enum class Wait { Blocks, Refused, WakesWithoutChange };

    explicit FakeLine(Wait wait = Wait::Blocks)
        : m_wait(wait)
    {
        if (::pipe2(m_pipe, O_CLOEXEC) != 0)
            qFatal("no pipe");
    }
    ~FakeLine()
    {
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }

    // Changes the counters the way `how` says, waking no one, as a line error does.
    void change(const std::function<void(LineEventWatch::Counters &)> &how)
    {
        const std::lock_guard lock(m_mutex);
        how(m_counters);
    }
    // Changes the counters and wakes the wait once, as a modem line's change does.
    void raise(const std::function<void(LineEventWatch::Counters &)> &how)
    {
        change(how);
        [[maybe_unused]] const ssize_t n = ::write(m_pipe[1], "x", 1);
    }
    // Forgets a wake that no wait took.
    void discardWakes()
    {
        ::fcntl(m_pipe[0], F_SETFL, O_NONBLOCK);
        char bytes[16];
        while (::read(m_pipe[0], bytes, sizeof bytes) > 0) { }
        ::fcntl(m_pipe[0], F_SETFL, 0);
    }
    int wakes() const { return m_wakes; }
    // Without running the event loop, until the watch has taken `count` wakes in all.
    bool waitForWakes(int count) { return waitFor(m_wakes, count); }
    // Likewise, until the watch has begun `count` waits.
    bool waitForWaits(int count) { return waitFor(m_waits, count); }
    int waits() const { return m_waits; }

    class Driver : public LineEventWatch::Driver
    {
    public:
        explicit Driver(FakeLine &line)
            : m_line(line)
        { }
        int waitForModemChange(int) override { return m_line.waitForModemChange(); }
        int readCounters(int, LineEventWatch::Counters &counters) override
        {
            counters = m_line.counters();
            return 0;
        }

    private:
        FakeLine &m_line;
    };
    std::unique_ptr<LineEventWatch::Driver> driver() { return std::make_unique<Driver>(*this); }

private:
    static bool waitFor(const std::atomic<int> &counter, int count)
    {
        return comesTrue([&counter, count] { return counter >= count; }, std::chrono::seconds(5));
    }

    int waitForModemChange()
    {
        // A wait is counted as begun once it has taken the counters it compares with, so that a
        // change raised after waitForWaits() is always one it sees.
        const LineEventWatch::Counters before = counters();
        ++m_waits;
        switch (m_wait) {
        case Wait::Refused:
            return ENOTTY;
        case Wait::WakesWithoutChange:
            return 0;
        case Wait::Blocks:
            break;
        }
        // As the driver does, it returns for a change of a modem line after it began.
        for (;;) {
            char byte = 0;
            if (::read(m_pipe[0], &byte, 1) != 1)
                return errno;
            const LineEventWatch::Counters now = counters();
            if (now.cts != before.cts || now.dsr != before.dsr || now.rng != before.rng
                || now.dcd != before.dcd) {
                ++m_wakes;
                return 0;
            }
        }
    }
    LineEventWatch::Counters counters()
    {
        const std::lock_guard lock(m_mutex);
        return m_counters;
    }

    Wait m_wait;
    int m_pipe[2] = {-1, -1};
    std::mutex m_mutex;
    LineEventWatch::Counters m_counters;
    std::atomic<int> m_waits = 0;
    std::atomic<int> m_wakes = 0;
};

// The link on a pty device published as COM3, its line's events from a FakeLine.
struct Rig
{
    explicit Rig(FakeLine::Wait wait = FakeLine::Wait::Blocks)
        : line(wait)
    {
        published = device.publishAs(3);
    }
    qsizetype entries() const { return linked.rx.text().count(kPrefix); }

    // Whether the device could be published as COM3.
    bool published = false;
    FakeLine line;
    PtyDevice device;
    LinkRig linked {u"3"_s, line.driver()};
    TrafficLog &rx = linked.rx;
    TrafficLog &tx = linked.tx;
    SerialLink &link = linked.link;
};

using Change = std::function<void(LineEventWatch::Counters &)>;

} // namespace

class TestLineEventWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ptyRefusesTheWatch()
    {
        LinkRig rig;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        SerialLink &link = rig.link;
        const qsizetype threads = threadCount();
        const double cpuBefore = processCpuSeconds();
        for (int i = 0; i < 100; ++i) {
            VERIFY_SUCCEEDS(link.init1com());
            QCOMPARE(threadCount(), threads);
            VERIFY_SUCCEEDS(link.end1com());
        }
        qInfo("CPU time for 100 opens and closes: %.3f s", processCpuSeconds() - cpuBefore);
        QVERIFY(device.waitForReceived(QByteArray("/H00\r\n").repeated(100)));
        QCOMPARE(rig.rx.text(), QString());

        // Nor does the watch itself wait on a pty.
        const int descriptor = ::open(QFile::encodeName(device.slavePath()), O_RDWR | O_NOCTTY);
        QVERIFY(descriptor >= 0);
        LineEventWatch watch;
        watch.start(descriptor);
        QVERIFY(!watch.isWatching());
        QCOMPARE(threadCount(), threads);
        watch.stop();
        ::close(descriptor);
    }

    void driverThatCannotWaitIsLeftAlone_data()
    {
        QTest::addColumn<FakeLine::Wait>("wait");
        QTest::newRow("wait refused") << FakeLine::Wait::Refused;
        QTest::newRow("wakes without a change") << FakeLine::Wait::WakesWithoutChange;
    }

    void driverThatCannotWaitIsLeftAlone()
    {
        QFETCH(FakeLine::Wait, wait);

        Rig rig(wait);

        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        const qsizetype threads = threadCount();
        VERIFY_SUCCEEDS(rig.link.init1com());
        // The thread finds out once and ends: it never spins.
        QVERIFY(threadCountComesTo(threads));
        QCOMPARE(rig.line.waits(), 1);
        QCOMPARE(rig.rx.text(), QString());
        VERIFY_SUCCEEDS(rig.link.end1com());
    }

    // Where no thread can be started (the user's processes used up), the watch only compares the
    // counters when asked, as for a driver that cannot wait, and the call goes on.
    void watchWithoutAThreadStillComparesCounters()
    {
        const pid_t child = ::fork();
        if (child == 0) {
            qInstallMessageHandler(nullptr);
            if (!Processes::forbidNew())
                _exit(100);
            FakeLine line;
            LineEventWatch watch(line.driver());
            int events = 0;
            QObject::connect(&watch, &LineEventWatch::lineEvent, [&] { ++events; });
            watch.start(0);
            if (watch.isWatching())
                _exit(101);
            line.change([](auto &c) { ++c.frame; });
            watch.checkCounters();
            QCoreApplication::processEvents();
            watch.stop();
            _exit(events == 1 ? 0 : 102);
        }
        QVERIFY(child > 0);
        int status = 0;
        // A thread that failed to start once ended the copy in std::terminate, which a forked
        // copy of a process with threads may never get out of.
        bool reaped = false;
        const bool ended = comesTrue(
            [&] { return reaped = reaped || ::waitpid(child, &status, WNOHANG) == child; },
            std::chrono::seconds(10));
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        QVERIFY2(ended, "the copy without threads did not end");
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
                 qPrintable(u"status %1"_s.arg(status)));
    }

    void lineEventIsOnePrefixOnlyEntry_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("entries");
        QTest::newRow("CTS") << Change([](auto &c) { ++c.cts; }) << 1;
        QTest::newRow("DSR") << Change([](auto &c) { ++c.dsr; }) << 1;
        QTest::newRow("ring indicator") << Change([](auto &c) { ++c.rng; }) << 1;
        QTest::newRow("carrier detect") << Change([](auto &c) { ++c.dcd; }) << 1;
        // Each kind once per look, however often it changed since the last.
        QTest::newRow("CTS toggled three times before the look")
            << Change([](auto &c) { c.cts += 3; }) << 1;
        QTest::newRow("DCD and RI at once") << Change([](auto &c) {
            ++c.dcd;
            ++c.rng;
        }) << 2;
        QTest::newRow("framing error found at a modem change") << Change([](auto &c) {
            ++c.dsr;
            ++c.frame;
        }) << 2;
        QTest::newRow("break, parity, overrun, buffer overrun at a modem change")
            << Change([](auto &c) {
                   ++c.cts;
                   ++c.brk;
                   ++c.parity;
                   ++c.overrun;
                   ++c.bufOverrun;
               })
            << 5;
    }

    void lineEventIsOnePrefixOnlyEntry()
    {
        QFETCH(Change, change);
        QFETCH(int, entries);

        Rig rig;

        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        VERIFY_SUCCEEDS(rig.link.init1com());
        QVERIFY(rig.line.waitForWaits(1));
        rig.line.raise(change);
        QVERIFY(QTest::qWaitFor([&] { return rig.entries() == entries; }, 2000));
        // Once the watch waits again it has posted all it will of the change, and the loop's
        // next pass delivers what it posted.
        QVERIFY(rig.line.waitForWaits(2));
        QCoreApplication::processEvents();
        QCOMPARE(rig.rx.text(), kPrefix.repeated(entries));
        QCOMPARE(rig.tx.text(), QString());
    }

    void eventThatWakesNoOneIsFoundWithTheNextTraffic_data()
    {
        QTest::addColumn<FakeLine::Wait>("wait");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("byOutput");
        const Change framingError = [](auto &c) {
            ++c.frame;
        };
        // A carrier change with no wake: where the driver cannot wait for modem lines, or where
        // the line changed just before the watch's wait began, which then waits for the next.
        const Change carrierChange = [](auto &c) {
            ++c.dcd;
        };
        const auto watched = FakeLine::Wait::Blocks;
        const auto countersOnly = FakeLine::Wait::Refused;
        QTest::newRow("framing error, input") << watched << framingError << false;
        QTest::newRow("framing error, counters only, input")
            << countersOnly << framingError << false;
        QTest::newRow("carrier change the wait missed, input") << watched << carrierChange << false;
        QTest::newRow("carrier change, counters only, input")
            << countersOnly << carrierChange << false;
        // A silent line too: the status poll's write is the next look.
        QTest::newRow("framing error, output") << watched << framingError << true;
        QTest::newRow("carrier change the wait missed, output") << watched << carrierChange << true;
    }

    void eventThatWakesNoOneIsFoundWithTheNextTraffic()
    {
        QFETCH(FakeLine::Wait, wait);
        QFETCH(Change, change);
        QFETCH(bool, byOutput);

        Rig rig(wait);

        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        VERIFY_SUCCEEDS(rig.link.init1com());
        QVERIFY(rig.line.waitForWaits(1));
        rig.line.change(change);
        // Nothing woke the watch, or it has ended: nothing is posted for the loop's next pass.
        QCoreApplication::processEvents();
        QCOMPARE(rig.rx.text(), QString());
        if (byOutput) {
            VERIFY_SUCCEEDS(rig.link.Tx1out(u"/S\r\n"_s));
            QVERIFY(QTest::qWaitFor([&] { return rig.entries() == 1; }, 2000));
            // The look was the write's own, and posted all it found before the write returned.
            QCoreApplication::processEvents();
            QCOMPARE(rig.rx.text(), kPrefix);
            QCOMPARE(rig.tx.text(), kPrefix + u"/S\r\n"_s);
        } else {
            QVERIFY(rig.device.write("OK"));
            QVERIFY(QTest::qWaitFor([&] { return rig.entries() == 2; }, 2000));
            // The look was the arrival's own, and posted all it found as the arrival ended.
            QCoreApplication::processEvents();
            QCOMPARE(rig.rx.text(), kPrefix + u"OK"_s + kPrefix);
        }
    }

    void severalEventsBetweenTwoTurnsOfTheLoopAreOneEntryEach()
    {
        Rig rig;
        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        VERIFY_SUCCEEDS(rig.link.init1com());
        // The loop does not run while the line changes three times.
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(rig.line.waitForWaits(i));
            rig.line.raise([](auto &c) { ++c.rng; });
            QVERIFY(rig.line.waitForWakes(i));
        }
        QCOMPARE(rig.rx.text(), QString());
        QVERIFY(QTest::qWaitFor([&] { return rig.entries() == 3; }, 2000));
        QVERIFY(rig.line.waitForWaits(4));
        QCoreApplication::processEvents();
        QCOMPARE(rig.rx.text(), kPrefix.repeated(3));
    }

    void eventRacingTheCloseIsDropped()
    {
        Rig rig;
        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        const qsizetype threads = threadCount();
        for (int i = 0; i < 100; ++i) {
            const int waits = rig.line.waits();
            const int wakes = rig.line.wakes();
            VERIFY_SUCCEEDS(rig.link.init1com());
            QCOMPARE(threadCount(), threads + 1);
            // Half of the times the watch has posted the event before the close; the other half
            // the thread may be anywhere, starting even.
            if (i % 2 == 0)
                QVERIFY(rig.line.waitForWaits(waits + 1));
            rig.line.raise([](auto &c) { ++c.cts; });
            if (i % 2 == 0)
                QVERIFY(rig.line.waitForWakes(wakes + 1));
            VERIFY_SUCCEEDS(rig.link.end1com());
            QVERIFY(threadCountComesTo(threads));
            rig.line.discardWakes();
        }
        // Every watch has ended; what any of them posted is delivered in the loop's next pass.
        QCoreApplication::processEvents();
        QCOMPARE(rig.rx.text(), QString());
    }
};

QTEST_MAIN(TestLineEventWatch)
#include "tst_line_event_watch.moc"
