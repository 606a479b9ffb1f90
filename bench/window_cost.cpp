// What a whole window costs the process, all threads counted, while a pseudo-terminal plays the
// device from a process of its own: Korvane's real window driven through its controls, or a
// reference window (bench/reference_windows.h) on the same port, each in a process of its own so
// that one's memory never counts against another.
//
// Usage: window_cost --variant=korvane|hidden|plain|floor|repaint|timers --measure=MEASURE
//                     [--option=value...]
//   hidden is Korvane's window shown, which lays it out, and hidden again, as when minimized:
//   off screen its panes lay out nothing of what arrives until they are next drawn. repaint is
//   the floor with a strip that moves up a row in each frame that logs something, drawing no
//   text.
//   idle    --state=closed|polling|call --seconds=30: the window idle with the port closed,
//           polling a silent device (after 100 polls, quickened), or dialled with the device
//           silent; CPU and wake-ups.
//   stream  --seconds=30 --piece=16: dialled, the device sends status lines at the line rate,
//           3,840 B/s, in pieces of that many bytes as a UART FIFO hands them over.
//   chars   --line=20 --fill-mb=10 --ingest-mb=4: dialled, the device sends lines of that many
//           characters and a CR LF as fast as the window reads them until 10 MB arrived; resident
//           memory per character received, then the rate at which 4 MB more arrive.
//   polls   --polls=20000: the status poll quickened to 1 ms against a busy device that answers
//           every poll; resident memory grown over the first 10 polls, then per poll, and over
//           the later half of the run, which tells whether the growth levels off.
// Prints "name value" lines; a wake-up is a context switch of any thread of the process, counted
// by getrusage, which keeps the counts of threads that have ended. The options are read by
// window_cost_options.h, the device is played by device_process.h, the windows are made by
// window_subject.h and the process is measured by process_cost.h.
#include "device_process.h"
#include "dial_sequencer.h"
#include "port_folder.h"
#include "process_cost.h"
#include "pty_device.h"
#include "start_up_choices.h"
#include "timer_tally.h"
#include "window_cost_options.h"
#include "window_subject.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QMap>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSettleMs = 1000;
// Enough for the slowest measure, filling a plain window with 10 MB of the shortest lines, several
// times over; a window that never dials must not hold up the whole run for long.
constexpr int kGiveUpMs = 240'000;
constexpr int kAgedPolls = 100;
// The first polls, whose growth is measured on its own (see measurePolls), and how many times
// resident memory is looked at over the polls after them.
constexpr int kFirstPolls = 10;
constexpr int kPollSamples = 40;

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds, checking every few milliseconds.
void waitUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(2);
    if (!done())
        loop.exec();
}

// Runs the event loop until the device process sends `message`.
void waitForDevice(DeviceProcess &device, char message)
{
    QEventLoop loop;
    QSocketNotifier notifier(device.messages(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        char got = 0;
        if (::read(device.messages(), &got, 1) != 1)
            qFatal("window_cost: the device process has gone");
        if (got == message)
            loop.quit();
    });
    loop.exec();
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void print(const char *name, const QString &value)
{
    out() << name << ' ' << value << Qt::endl;
}

void print(const char *name, double value)
{
    print(name, QString::number(value, 'g', 6));
}

// CPU and wake-ups of the whole process over `seconds` of the event loop running.
void measureCost(int seconds)
{
    // The threads are looked at inside the span the process's count of switches covers, so that
    // what is left over for threads that ended is never below nought; but outside the span the
    // cost is measured over, since reading their files costs the process about a millisecond a
    // time, as much as a tenth of what a quiet window spends in the whole measure.
    const ProcessSpan switchesSpan;
    const auto threadsBefore = threadSwitches();
    int loopWakeUps = 0;
    const auto counting
        = QObject::connect(QAbstractEventDispatcher::instance(),
                           &QAbstractEventDispatcher::aboutToBlock, [&] { ++loopWakeUps; });
    TimerTally tally;
    const ProcessSpan span;
    wait(seconds * 1000);
    const ProcessSpan::Cost cost = span.cost();
    QObject::disconnect(counting);
    const auto threadsAfter = threadSwitches();
    const ProcessSpan::Cost switchesCost = switchesSpan.cost();
    const double wall = cost.seconds;
    const long switches = switchesCost.voluntary + switchesCost.involuntary;

    // Per thread name, over the threads alive at the end; what is left over belonged to threads
    // that ended meanwhile.
    QMap<QString, long> byName;
    long counted = 0;
    for (auto it = threadsAfter.begin(); it != threadsAfter.end(); ++it) {
        const long before = threadsBefore.value(it.key(), {QString(), 0}).second;
        byName[it->first] += it->second - before;
        counted += it->second - before;
    }
    QStringList perThread;
    for (auto it = byName.begin(); it != byName.end(); ++it)
        perThread << u"%1=%2"_s.arg(it.key()).arg(double(it.value()) / wall, 0, 'f', 2);
    perThread << u"ended=%1"_s.arg(double(switches - counted) / wall, 0, 'f', 2);

    print("seconds", wall);
    print("cpu_ms", cost.cpuSeconds * 1000);
    print("core_percent", cost.corePercent());
    print("wakeups_per_s", cost.wakeUpsPerSecond());
    print("voluntary_per_s", double(cost.voluntary) / wall);
    print("involuntary_per_s", double(cost.involuntary) / wall);
    print("loop_wakeups_per_s", double(loopWakeUps) / wall);
    print("threads", perThread.join(u','));
    print("timers", tally.summary());
}

// True when the tty holds nothing the window has yet to read, three looks in a row.
class Drained
{
public:
    explicit Drained(const QString &slavePath)
        : m_fd(::open(QFile::encodeName(slavePath).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK))
    {
        if (m_fd < 0)
            qFatal("window_cost: cannot look at the device's queue");
    }
    ~Drained() { ::close(m_fd); }
    Drained(const Drained &) = delete;
    Drained &operator=(const Drained &) = delete;

    bool operator()()
    {
        int queued = 0;
        ::ioctl(m_fd, FIONREAD, &queued);
        m_emptyLooks = queued == 0 ? m_emptyLooks + 1 : 0;
        return m_emptyLooks >= 3;
    }
    void reset() { m_emptyLooks = 0; }

private:
    int m_fd;
    int m_emptyLooks = 0;
};

// Dials, and quickens the status poll to one a millisecond.
QTimer &dialQuickened(WindowSubject &subject)
{
    subject.dial();
    QTimer *poll = subject.pollTimer();
    if (!poll)
        qFatal("window_cost: the window's status-poll timer is not to be found");
    poll->setInterval(1);
    return *poll;
}

// Runs the event loop until `poll` has run `count` times.
void waitForPolls(QTimer &poll, int count)
{
    int polls = 0;
    QEventLoop loop;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (++polls == count)
            loop.quit();
    });
    loop.exec();
}

// Dials and lets the window poll, quickened, as often as in a few minutes of polling, so that the
// measure sees the transmit log past its first screenful; then the poll goes back to its pace.
void pollAWhile(WindowSubject &subject)
{
    QTimer &poll = dialQuickened(subject);
    waitForPolls(poll, kAgedPolls);
    poll.setInterval(DialSequencer::kStatusPoll);
}

void dialAndWait(WindowSubject &subject, DeviceProcess &device)
{
    subject.dial();
    waitForDevice(device, DeviceProcess::kDialled);
    wait(kSettleMs);
}

// Resident memory over `count` polls after the first few: what they grew it by, a poll, and the
// least-squares slope over the later half of the run, which is what the polls go on costing once
// whatever they grow at first has grown. The first few polls are measured on their own: the
// dial and the first text shown map the code and the fonts they use, once, a megabyte or two of
// a window that shows text, whatever it keeps. The samples are printed as "poll:kB" pairs.
void measurePolls(WindowSubject &subject, int count)
{
    const qint64 dialled = residentKB();
    QTimer &poll = dialQuickened(subject);
    waitForPolls(poll, kFirstPolls);
    const qint64 before = residentKB();
    QList<std::pair<int, qint64>> samples {{0, before}};
    const int step = std::max(1, count / kPollSamples);
    for (int done = 0; done < count;) {
        const int next = std::min(count, done + step);
        waitForPolls(poll, next - done);
        done = next;
        samples.append({done, residentKB()});
    }
    poll.stop();
    wait(kSettleMs);
    const qint64 after = residentKB();

    const QList<std::pair<int, qint64>> later = samples.sliced(samples.size() / 2);
    double meanPoll = 0;
    double meanKB = 0;
    for (const auto &[polls, kB] : later) {
        meanPoll += polls;
        meanKB += double(kB);
    }
    meanPoll /= double(later.size());
    meanKB /= double(later.size());
    double covariance = 0;
    double variance = 0;
    for (const auto &[polls, kB] : later) {
        covariance += (polls - meanPoll) * (double(kB) - meanKB);
        variance += (polls - meanPoll) * (polls - meanPoll);
    }
    QStringList curve;
    for (const auto &[polls, kB] : samples)
        curve << u"%1:%2"_s.arg(polls).arg(kB);

    print("polls", count);
    print("first_polls", kFirstPolls);
    print("rss_first_polls_kB", double(before - dialled));
    print("rss_before_kB", double(before));
    print("rss_after_kB", double(after));
    print("rss_per_poll_B", double(after - before) * 1024 / count);
    print("rss_late_from_poll", later.front().first);
    print("rss_late_per_poll_B", variance > 0 ? covariance / variance * 1024 : 0.0);
    print("rss_curve_kB", curve.join(u','));
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const std::optional<WindowCostOptions> parsed = WindowCostOptions::parse(arguments);
    if (!parsed) {
        std::fputs(WindowCostOptions::usage(), stderr);
        return 2;
    }
    const WindowCostOptions options = *parsed;

    // The device comes first, and its process with it, before any thread of Qt's exists.
    PortFolder folder;
    PtyDevice pty;
    if (!pty.isValid() || !pty.publishAs(3))
        qFatal("window_cost: no pseudo-terminal to play the device");
    const bool silent = options.measure == u"idle"_s && options.state != u"call"_s;
    std::optional<DeviceProcess> device;
    if (!silent)
        device.emplace(pty, options);
    Drained drained(pty.slavePath());

    // Korvane's application made as Korvane makes it (see startsAsKorvane); the plain window and
    // the bare floors keep Qt's and glibc's defaults.
    const std::unique_ptr<QApplication> app = WindowSubject::startsAsKorvane(options.variant)
        ? makeApplication(argc, argv)
        : std::make_unique<QApplication>(argc, argv);
    QTimer::singleShot(kGiveUpMs, [] { qFatal("window_cost: gave up after 4 minutes"); });
    WindowSubject subject(options.variant, pty.slavePath());
    wait(kSettleMs);
    print("rss_start_kB", double(residentKB()));

    if (options.measure == u"idle"_s) {
        if (options.state == u"call"_s)
            dialAndWait(subject, *device);
        else if (options.state == u"polling"_s)
            pollAWhile(subject);
        wait(kSettleMs);
        measureCost(options.seconds);
    } else if (options.measure == u"stream"_s) {
        dialAndWait(subject, *device);
        device->tell(DeviceProcess::kGo);
        wait(kSettleMs);
        measureCost(options.seconds);
    } else if (options.measure == u"chars"_s) {
        dialAndWait(subject, *device);
        const qint64 before = residentKB();
        QElapsedTimer clock;
        clock.start();
        device->tell(DeviceProcess::kGo);
        waitForDevice(*device, DeviceProcess::kWritten);
        waitUntil(std::ref(drained));
        const double fillSeconds = double(clock.nsecsElapsed()) / 1e9;
        wait(kSettleMs);
        const qint64 after = residentKB();
        print("fill_MB_per_s", options.fillMB / fillSeconds);
        print("rss_before_kB", double(before));
        print("rss_after_kB", double(after));
        print("rss_peak_kB", double(peakResidentKB()));
        print("rss_per_char_B", double(after - before) * 1024 / (options.fillMB * 1e6));

        drained.reset();
        clock.restart();
        device->tell(DeviceProcess::kGo);
        waitForDevice(*device, DeviceProcess::kWritten);
        waitUntil(std::ref(drained));
        print("ingest_MB_per_s", options.ingestMB / (double(clock.nsecsElapsed()) / 1e9));
    } else if (options.measure == u"polls"_s) {
        measurePolls(subject, options.polls);
    }
    return 0;
}
