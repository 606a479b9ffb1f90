#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <ctime>
#include <utility>

#include <sys/resource.h>

// What the whole process spends from its making on, every thread counted, those that ended
// included: CPU time, and wake-ups, the context switches of any of its threads, voluntary (a
// thread blocked until woken) or not (a thread preempted).
class ProcessSpan
{
public:
    struct Cost
    {
        double seconds = 0;
        double cpuSeconds = 0;
        long voluntary = 0;
        long involuntary = 0;

        double corePercent() const { return cpuSeconds / seconds * 100; }
        double wakeUpsPerSecond() const { return double(voluntary + involuntary) / seconds; }
    };

    ProcessSpan()
        : m_before(usage())
    {
        m_clock.start();
    }

    Cost cost() const
    {
        const double seconds = double(m_clock.nsecsElapsed()) / 1e9;
        const rusage now = usage();
        return {seconds, cpuSeconds(now) - cpuSeconds(m_before), now.ru_nvcsw - m_before.ru_nvcsw,
                now.ru_nivcsw - m_before.ru_nivcsw};
    }

private:
    static rusage usage()
    {
        rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage;
    }
    static double cpuSeconds(const rusage &usage)
    {
        const auto seconds = [](const timeval &t) {
            return double(t.tv_sec) + double(t.tv_usec) / 1e6;
        };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

    QElapsedTimer m_clock;
    rusage m_before;
};

// Moves `next` on by `periodNs` and sleeps until then: a pace that does not drift, however long
// the work between the sleeps takes. Async-signal-safe, for a device played by a forked child.
inline void sleepUntilNext(timespec &next, long periodNs)
{
    next.tv_nsec += periodNs;
    while (next.tv_nsec >= 1'000'000'000) {
        next.tv_nsec -= 1'000'000'000;
        ++next.tv_sec;
    }
    ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
}

// The whole process's resident memory, now and at its peak, in kB.
qint64 residentKB();
qint64 peakResidentKB();

// Each thread's context switches, by thread id, with the thread's name.
QHash<QString, std::pair<QString, long>> threadSwitches();
