// What a device that trickles costs: one byte every millisecond, as a slow device or a USB
// adapter flushing each byte sends, for a stretch of seconds. The process's CPU time and
// wake-ups, all threads, for the window polling such a device, and for a bare
// QSerialPort that reads each arrival and drops it, the floor of being woken by every byte. The
// device writes from a child process, so that its own cost is not counted.
// Usage: trickle_cost [SECONDS], 10 by default. Prints "name value" lines.
#include "cid.h"
#include "dial_sequencer.h"
#include "port_folder.h"
#include "process_cost.h"
#include "pty_device.h"

#include <QApplication>
#include <QEventLoop>
#include <QSerialPort>
#include <QTextStream>
#include <QTimer>

#include <functional>

#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A status answer that never holds both idle markers, so the sequence polls on.
constexpr char kText[] = "STATUS RING:ON DIAL:OFF\r\n";

// Writes one byte of the text every millisecond, on absolute deadlines so the pace does not
// drift, until killed. Only async-signal-safe calls: it runs in a forked child.
[[noreturn]] void trickle(int descriptor)
{
    timespec next {};
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    for (size_t i = 0;; ++i) {
        sleepUntilNext(next, 1'000'000);
        if (::write(descriptor, &kText[i % (sizeof kText - 1)], 1) < 0 && errno != EAGAIN)
            ::_exit(0);
    }
}

void report(const QString &name, int seconds, PtyDevice &device, const std::function<void()> &start)
{
    start();
    const pid_t child = ::fork();
    if (child == 0)
        trickle(device.masterDescriptor());
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();

    const ProcessSpan span;
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const ProcessSpan::Cost cost = span.cost();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    QTextStream out(stdout);
    out << name << "_seconds " << cost.seconds << Qt::endl;
    out << name << "_cpu_ms " << cost.cpuSeconds * 1000 << Qt::endl;
    out << name << "_core_percent " << cost.corePercent() << Qt::endl;
    out << name << "_wakeups_per_s " << cost.wakeUpsPerSecond() << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10;

    PortFolder folder;
    {
        PtyDevice device;
        if (!device.isValid() || !device.publishAs(3))
            qFatal("trickle_cost: no pseudo-terminal to play the device");
        CID window;
        window.show();
        report(u"trickle_korvane"_s, seconds, device,
               [&] { window.findChild<DialSequencer *>()->dial1Click(); });
    }
    {
        PtyDevice device;
        QSerialPort port(device.slavePath());
        QObject::connect(&port, &QSerialPort::readyRead, [&] { port.readAll(); });
        report(u"trickle_floor"_s, seconds, device, [&] { port.open(QIODevice::ReadWrite); });
    }
    return 0;
}
