// What the window costs while nothing happens: the process's CPU time, all threads, over a
// stretch of idling, with the event loop's wake-ups and the timers behind them: with the window
// idle and the port closed; while the dial sequence polls a silent device; once it has dialled,
// the port open and the device silent; and with bare timers of the sequence's periods, the floor
// of what polling can cost.
// Usage: idle_cost [SECONDS], 60 by default. Prints "name value" lines.
#include "cid.h"
#include "dial_sequencer.h"
#include "port_folder.h"
#include "pty_device.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QMap>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <utility>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

double cpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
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

void report(const QString &name, int seconds, const std::function<void(CID &)> &start)
{
    CID window;
    window.show();
    start(window);
    // What starting costs is not idling: let it settle first.
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();

    int wakeUps = 0;
    const auto counting
        = QObject::connect(QAbstractEventDispatcher::instance(),
                           &QAbstractEventDispatcher::aboutToBlock, [&] { ++wakeUps; });
    TimerTally tally;
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    QObject::disconnect(counting);

    QTextStream out(stdout);
    out << name << "_seconds " << wall << Qt::endl;
    out << name << "_cpu_ms " << cpu * 1000 << Qt::endl;
    out << name << "_core_percent " << cpu / wall * 100 << Qt::endl;
    out << name << "_wakeups " << wakeUps << Qt::endl;
    out << name << "_timers " << tally.summary() << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;

    report(u"idle_closed"_s, seconds, [](CID &) {});

    PortFolder folder;
    PtyDevice device;
    if (!device.isValid() || !device.publishAs(3))
        qFatal("idle_cost: no pseudo-terminal to play the device");
    report(u"idle_polling"_s, seconds,
           [](CID &window) { window.findChild<DialSequencer *>()->dial1Click(); });
    // The call is up: the port stays open, the timers are off, and the device is silent.
    report(u"idle_call"_s, seconds, [&](CID &window) {
        window.findChild<DialSequencer *>()->dial1Click();
        device.write("STATUS RING:OFF DIAL:OFF\r\n");
    });

    // What the polling costs at least: timers of the same periods that do nothing, beside the
    // same idle window. Waking up is the whole of their cost.
    QTimer watch;
    QTimer poll;
    report(u"idle_floor"_s, seconds, [&](CID &) {
        watch.setTimerType(Qt::PreciseTimer);
        poll.setTimerType(Qt::PreciseTimer);
        watch.start(100);
        poll.start(2000);
    });
    return 0;
}
