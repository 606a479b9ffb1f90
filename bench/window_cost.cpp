// What a whole window costs the process, all threads counted, while a pseudo-terminal plays the
// device from a process of its own: Korvane's real window driven through its controls, or a
// reference window (bench/reference_windows.h) on the same port, each in a process of its own so
// that one's memory never counts against another.
//
// Usage: window_cost --variant=korvane|hidden|plain|floor|repaint|timers --measure=MEASURE
//                     [--option=value...]
//   hidden is Korvane's window shown, which lays it out, and hidden again: all its work but
//   drawing it. repaint is the floor with a strip that moves up a row in each frame that logs
//   something, drawing no text.
//   idle    --state=closed|polling|call --seconds=30: the window idle with the port closed,
//           polling a silent device (after 100 polls, quickened), or dialled with the device
//           silent; CPU and wake-ups.
//   stream  --seconds=25 --piece=16: dialled, the device sends status lines at the line rate,
//           3,840 B/s, in pieces of that many bytes as a UART FIFO hands them over.
//   chars   --line=20 --fill-mb=10 --ingest-mb=4: dialled, the device sends lines of that many
//           characters and a CR LF as fast as the window reads them until 10 MB arrived; resident
//           memory per character received, then the rate at which 4 MB more arrive.
//   polls   --polls=20000: the status poll quickened to 1 ms against a busy device that answers
//           every poll; resident memory per poll.
// Prints "name value" lines; a wake-up is a context switch of any thread of the process, counted
// by getrusage, which keeps the counts of threads that have ended.
#include "cid.h"
#include "dial_sequencer.h"
#include "port_folder.h"
#include "process_cost.h"
#include "processes.h"
#include "pty_device.h"
#include "raw_pty.h"
#include "reference_windows.h"
#include "start_up_choices.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLineRate = 3840;
constexpr int kSettleMs = 1000;
// Enough for the slowest measure, filling a plain window with 10 MB of the shortest lines, several
// times over; a window that never dials must not hold up the whole run for long.
constexpr int kGiveUpMs = 240'000;
constexpr int kWarmUpPolls = 1000;
constexpr int kAgedPolls = 100;

// Messages between the two processes, one byte each.
constexpr char kDialled = 'd';
constexpr char kGo = 'g';
constexpr char kWritten = 'w';

// Korvane's own window, shown or hidden, rather than a reference window.
bool isKorvanes(const QString &variant)
{
    return variant == u"korvane"_s || variant == u"hidden"_s;
}

// The windows whose process is made as Korvane makes its own: the floor that repaints as well, so
// that its repaints do not wake it where Korvane's would not.
bool startsAsKorvane(const QString &variant)
{
    return isKorvanes(variant) || variant == u"repaint"_s;
}

struct Options
{
    QString variant;
    QString measure;
    QString state = u"polling"_s;
    int seconds = 30;
    int piece = 16;
    int line = 20;
    int fillMB = 10;
    int ingestMB = 4;
    int polls = 20000;
};

std::optional<Options> parse(const QStringList &arguments)
{
    Options options;
    const auto text = [](QString &field) {
        return [&field](const QString &value) {
            field = value;
        };
    };
    const auto number = [](int &field) {
        return [&field](const QString &value) {
            field = value.toInt();
        };
    };
    const QHash<QString, std::function<void(const QString &)>> fields = {
        {u"variant"_s, text(options.variant)},  {u"measure"_s, text(options.measure)},
        {u"state"_s, text(options.state)},      {u"seconds"_s, number(options.seconds)},
        {u"piece"_s, number(options.piece)},    {u"line"_s, number(options.line)},
        {u"fill-mb"_s, number(options.fillMB)}, {u"ingest-mb"_s, number(options.ingestMB)},
        {u"polls"_s, number(options.polls)},
    };
    for (const QString &argument : arguments.sliced(1)) {
        const qsizetype equals = argument.indexOf(u'=');
        const auto field = fields.find(argument.sliced(2, equals < 0 ? 0 : equals - 2));
        if (!argument.startsWith(u"--"_s) || equals < 0 || field == fields.end())
            return std::nullopt;
        (*field)(argument.sliced(equals + 1));
    }
    const QStringList variants
        = {u"korvane"_s, u"hidden"_s, u"plain"_s, u"floor"_s, u"repaint"_s, u"timers"_s};
    const QStringList measures = {u"idle"_s, u"stream"_s, u"chars"_s, u"polls"_s};
    if (!variants.contains(options.variant) || !measures.contains(options.measure)
        || (options.variant == u"timers"_s && options.measure != u"idle"_s) || options.piece < 1
        || options.line < 1 || options.seconds < 1)
        return std::nullopt;
    return options;
}

// Lines of `length` characters and a CR LF each, `size` bytes in all.
QByteArray lines(int length, qsizetype size)
{
    const QByteArray text = "STATUS RING:ON DIAL:OFF LINE 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ "
                            "abcdefghijklmnopqrstuvwxyz 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ"_ba;
    QByteArray line;
    for (int i = 0; i < length; ++i)
        line += text.at(i % text.size());
    line += "\r\n";
    QByteArray all = line.repeated(size / line.size() + 1);
    all.truncate(size);
    return all;
}

// The device, in a process of its own so that none of its work counts against the window's.
// It talks to the window's process over two pipes.
class DeviceProcess
{
public:
    DeviceProcess(PtyDevice &device, const Options &options)
    {
        int up[2];
        int down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            qFatal("window_cost: no pipes");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            Child child {device.masterDescriptor(), up[1], down[0], {}};
            child.run(options);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        m_fromDevice = up[0];
        m_toDevice = down[1];
    }
    ~DeviceProcess()
    {
        ::close(m_toDevice);
        ::close(m_fromDevice);
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    DeviceProcess(const DeviceProcess &) = delete;
    DeviceProcess &operator=(const DeviceProcess &) = delete;

    int messages() const { return m_fromDevice; }
    void tell(char message) { std::ignore = ::write(m_toDevice, &message, 1); }

private:
    struct Child
    {
        int master;
        int up;
        int down;
        QByteArray heard;

        void run(const Options &options)
        {
            if (options.measure == u"polls"_s) {
                answerEveryPoll();
                return;
            }
            // Idle until the window polls, then answer so that it dials.
            waitToHear("/S\r\n");
            writeAll("STATUS RING:OFF DIAL:OFF\r\n");
            waitToHear("/D,,,");
            waitToHear("\r\n");
            say(kDialled);
            if (options.measure == u"stream"_s) {
                waitFor(kGo);
                stream(options.piece);
            } else if (options.measure == u"chars"_s) {
                waitFor(kGo);
                writeAll(lines(options.line, qsizetype(options.fillMB) * 1'000'000));
                say(kWritten);
                waitFor(kGo);
                writeAll(lines(options.line, qsizetype(options.ingestMB) * 1'000'000));
                say(kWritten);
            }
            waitFor(kGo);
        }

        void say(char message) { std::ignore = ::write(up, &message, 1); }
        void waitFor(char message)
        {
            char got = 0;
            while (::read(down, &got, 1) == 1 && got != message) { }
        }
        // Reads what the window sent until `bytes` turns up, and forgets what came before.
        void waitToHear(QByteArrayView bytes)
        {
            for (;;) {
                const qsizetype at = heard.indexOf(bytes);
                if (at >= 0) {
                    heard.remove(0, at + bytes.size());
                    return;
                }
                if (!readSome())
                    ::_exit(1);
            }
        }
        bool readSome()
        {
            pollfd readable {master, POLLIN, 0};
            if (::poll(&readable, 1, -1) < 0 && errno != EINTR)
                return false;
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                heard.append(buffer, n);
            return n > 0 || errno == EAGAIN || errno == EINTR;
        }
        void writeAll(QByteArrayView bytes)
        {
            if (!::writeAll(master, bytes, -1))
                ::_exit(1);
        }
        // A busy line: every poll has its answer, and no answer makes the window dial.
        void answerEveryPoll()
        {
            for (;;) {
                waitToHear("/S\r\n");
                writeAll("STATUS RING:ON DIAL:OFF\r\n");
            }
        }
        // Status lines at the line rate, a piece at a time, on a clock that does not drift.
        void stream(int piece)
        {
            const QByteArray text = lines(23, 1'000'000);
            const long periodNs = long(1e9 * piece / kLineRate);
            timespec next {};
            ::clock_gettime(CLOCK_MONOTONIC, &next);
            for (qsizetype sent = 0;; sent = (sent + piece) % (text.size() - piece)) {
                writeAll(QByteArrayView(text).sliced(sent, piece));
                sleepUntilNext(next, periodNs);
            }
        }
    };

    pid_t m_pid = -1;
    int m_fromDevice = -1;
    int m_toDevice = -1;
};

// The window under measure, whichever it is, as the measures drive it.
class Subject
{
public:
    Subject(const QString &variant, const QString &portPath)
    {
        if (isKorvanes(variant)) {
            auto *window = new CID;
            window->findChild<QLineEdit *>(u"Tx1Port"_s)->setText(u"3"_s);
            m_dial = [window] {
                window->findChild<QPushButton *>(u"dial1"_s)->click();
            };
            m_pollTimer = window->findChild<QTimer *>(u"Timer1"_s);
            m_window.reset(window);
        } else if (variant == u"timers"_s) {
            auto *window = new BareTimers;
            m_dial = [window] {
                window->start();
            };
            m_pollTimer = &window->pollTimer();
            m_window.reset(window);
        } else {
            SequenceWindow *window = nullptr;
            if (variant == u"plain"_s)
                window = new PlainWindow(portPath);
            else if (variant == u"repaint"_s)
                window = new RepaintingFloorWindow(portPath);
            else
                window = new FloorWindow(portPath);
            m_dial = [window] {
                if (!window->dial())
                    qFatal("window_cost: the reference window could not open the port");
            };
            m_pollTimer = &window->pollTimer();
            m_window.reset(window);
        }
        m_window->show();
        if (variant == u"hidden"_s)
            m_window->hide();
    }

    void dial() { m_dial(); }
    // The status poll's timer, or null when the window has none that the benchmark can find.
    QTimer *pollTimer() { return m_pollTimer; }

private:
    std::unique_ptr<QWidget> m_window;
    std::function<void()> m_dial;
    QTimer *m_pollTimer = nullptr;
};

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

// A figure of /proc/self/status or of a thread's status file, in its own unit.
qint64 statusField(const QString &path, QByteArrayView field)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(field) && line.size() > field.size() && line.at(field.size()) == ':')
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

qint64 rssKB()
{
    return statusField(u"/proc/self/status"_s, "VmRSS");
}

// Each thread's context switches, by thread id, with its name.
QHash<QString, std::pair<QString, long>> threadSwitches()
{
    QHash<QString, std::pair<QString, long>> threads;
    const QDir tasks(u"/proc/self/task"_s);
    // A thread's id names it in /proc as a process id does.
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString name = Processes::name(tid.toLongLong());
        threads.insert(
            tid, {name.isEmpty() ? tid : name, long(Processes::contextSwitches(tid.toLongLong()))});
    }
    return threads;
}

// Counts the timer events the application delivers, by the class and name of the object that
// receives them, named when first seen so that counting costs next to nothing.
class TimerTally : public QObject
{
public:
    TimerTally() { qApp->installEventFilter(this); }
    ~TimerTally() override { qApp->removeEventFilter(this); }

    QString summary() const
    {
        QMap<QString, int> byName;
        for (const auto &[name, count] : std::as_const(m_counts))
            byName[name] += count;
        QStringList parts;
        for (auto it = byName.begin(); it != byName.end(); ++it)
            parts << u"%1=%2"_s.arg(it.key()).arg(it.value());
        return parts.isEmpty() ? u"none"_s : parts.join(u',');
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Timer)
            return false;
        auto it = m_counts.find(watched);
        if (it == m_counts.end()) {
            const QString name = watched->objectName();
            it = m_counts.insert(watched,
                                 {QString::fromLatin1(watched->metaObject()->className())
                                      + (name.isEmpty() ? QString() : u':' + name),
                                  0});
        }
        ++it->second;
        return false;
    }

private:
    QHash<QObject *, std::pair<QString, int>> m_counts;
};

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
QTimer &dialQuickened(Subject &subject)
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
void pollAWhile(Subject &subject)
{
    QTimer &poll = dialQuickened(subject);
    waitForPolls(poll, kAgedPolls);
    poll.setInterval(DialSequencer::kStatusPoll);
}

void dialAndWait(Subject &subject, DeviceProcess &device)
{
    subject.dial();
    waitForDevice(device, kDialled);
    wait(kSettleMs);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const std::optional<Options> parsed = parse(arguments);
    if (!parsed) {
        std::fputs("usage: window_cost --variant=korvane|hidden|plain|floor|repaint|timers "
                   "--measure=idle|stream|chars|polls [--state=closed|polling|call] "
                   "[--seconds=N] [--piece=N] [--line=N] [--fill-mb=N] [--ingest-mb=N] "
                   "[--polls=N]\n",
                   stderr);
        return 2;
    }
    const Options options = *parsed;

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
    const std::unique_ptr<QApplication> app = startsAsKorvane(options.variant)
        ? makeApplication(argc, argv)
        : std::make_unique<QApplication>(argc, argv);
    QTimer::singleShot(kGiveUpMs, [] { qFatal("window_cost: gave up after 4 minutes"); });
    Subject subject(options.variant, pty.slavePath());
    wait(kSettleMs);
    print("rss_start_kB", double(rssKB()));

    if (options.measure == u"idle"_s) {
        if (options.state == u"call"_s)
            dialAndWait(subject, *device);
        else if (options.state == u"polling"_s)
            pollAWhile(subject);
        wait(kSettleMs);
        measureCost(options.seconds);
    } else if (options.measure == u"stream"_s) {
        dialAndWait(subject, *device);
        device->tell(kGo);
        wait(kSettleMs);
        measureCost(options.seconds);
    } else if (options.measure == u"chars"_s) {
        dialAndWait(subject, *device);
        const qint64 before = rssKB();
        QElapsedTimer clock;
        clock.start();
        device->tell(kGo);
        waitForDevice(*device, kWritten);
        waitUntil(std::ref(drained));
        const double fillSeconds = double(clock.nsecsElapsed()) / 1e9;
        wait(kSettleMs);
        const qint64 after = rssKB();
        print("fill_MB_per_s", options.fillMB / fillSeconds);
        print("rss_before_kB", double(before));
        print("rss_after_kB", double(after));
        print("rss_peak_kB", double(statusField(u"/proc/self/status"_s, "VmHWM")));
        print("rss_per_char_B", double(after - before) * 1024 / (options.fillMB * 1e6));

        drained.reset();
        clock.restart();
        device->tell(kGo);
        waitForDevice(*device, kWritten);
        waitUntil(std::ref(drained));
        print("ingest_MB_per_s", options.ingestMB / (double(clock.nsecsElapsed()) / 1e9));
    } else if (options.measure == u"polls"_s) {
        QTimer &poll = dialQuickened(subject);
        waitForPolls(poll, kWarmUpPolls);
        const qint64 before = rssKB();
        waitForPolls(poll, options.polls);
        poll.stop();
        wait(kSettleMs);
        const qint64 after = rssKB();
        print("rss_before_kB", double(before));
        print("rss_after_kB", double(after));
        print("rss_per_poll_B", double(after - before) * 1024 / options.polls);
    }
    return 0;
}
