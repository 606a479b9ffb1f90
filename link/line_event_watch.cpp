#include "line_event_watch.h"

#include <QMetaObject>

#include <cerrno>
#include <chrono>
#include <system_error>

#ifdef Q_OS_LINUX
#include <csignal>
#include <linux/serial.h>
#include <pthread.h>
#include <sys/ioctl.h>
#elif defined(Q_OS_WIN)
#include "comm_status_windows.h"

#include <windows.h>
#endif

namespace {

#ifdef Q_OS_LINUX

// Interrupts the thread's wait in the driver. Its handler does nothing; installed without
// SA_RESTART so that the wait returns EINTR instead of resuming.
const int kWakeSignal = SIGURG;

void ignoreWake(int) { }

void installWakeHandler()
{
    struct sigaction action {};
    action.sa_handler = ignoreWake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(kWakeSignal, &action, nullptr);
}

class TtyDriver : public LineEventWatch::Driver
{
public:
    int waitForModemChange(LineEventWatch::Descriptor descriptor) override
    {
        const int lines = TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RNG;
        return ::ioctl(descriptor, TIOCMIWAIT, lines) == 0 ? 0 : errno;
    }

    int readCounters(LineEventWatch::Descriptor descriptor,
                     LineEventWatch::Counters &counters) override
    {
        serial_icounter_struct icount {};
        if (::ioctl(descriptor, TIOCGICOUNT, &icount) != 0)
            return errno;
        counters = {icount.cts,     icount.dsr,    icount.rng, icount.dcd,        icount.frame,
                    icount.overrun, icount.parity, icount.brk, icount.buf_overrun};
        return 0;
    }
};
#elif defined(Q_OS_WIN)
// Windows keeps no counts: each look counts what changed since the last one.
class TtyDriver : public LineEventWatch::Driver
{
public:
    // Waiting would take WaitCommEvent, of which a port has one at a time, and QSerialPort's
    // wait for input holds it.
    int waitForModemChange(LineEventWatch::Descriptor) override { return ENOTTY; }

    int readCounters(LineEventWatch::Descriptor port, LineEventWatch::Counters &counters) override
    {
        DWORD modem = 0;
        if (!::GetCommModemStatus(port, &modem))
            return ENOTTY;
        // QSerialPort does not stop the line at an error, so clearing the errors here takes
        // nothing from it.
        const std::optional<DWORD> taken = CommStatus::takeErrors(port);
        if (!taken)
            return ENOTTY;
        const DWORD errors = *taken;
        const DWORD changed = m_looked ? modem ^ m_modem : 0;
        m_modem = modem;
        m_looked = true;
        m_counts.cts += int((changed & MS_CTS_ON) != 0);
        m_counts.dsr += int((changed & MS_DSR_ON) != 0);
        m_counts.rng += int((changed & MS_RING_ON) != 0);
        m_counts.dcd += int((changed & MS_RLSD_ON) != 0);
        m_counts.frame += int((errors & CE_FRAME) != 0);
        m_counts.overrun += int((errors & CE_OVERRUN) != 0);
        m_counts.parity += int((errors & CE_RXPARITY) != 0);
        m_counts.brk += int((errors & CE_BREAK) != 0);
        m_counts.bufOverrun += int((errors & CE_RXOVER) != 0);
        counters = m_counts;
        return 0;
    }

private:
    DWORD m_modem = 0;
    bool m_looked = false;
    LineEventWatch::Counters m_counts;
};

void installWakeHandler() { }
#else
// Elsewhere the line's events are not watched.
class TtyDriver : public LineEventWatch::Driver
{
public:
    int waitForModemChange(LineEventWatch::Descriptor) override { return ENOTTY; }
    int readCounters(LineEventWatch::Descriptor, LineEventWatch::Counters &) override
    {
        return ENOTTY;
    }
};

void installWakeHandler() { }
#endif

int modemChanges(const LineEventWatch::Counters &a, const LineEventWatch::Counters &b)
{
    return int(a.cts != b.cts) + int(a.dsr != b.dsr) + int(a.rng != b.rng) + int(a.dcd != b.dcd);
}

int errorChanges(const LineEventWatch::Counters &a, const LineEventWatch::Counters &b)
{
    return int(a.frame != b.frame) + int(a.overrun != b.overrun) + int(a.parity != b.parity)
        + int(a.brk != b.brk) + int(a.bufOverrun != b.bufOverrun);
}

} // namespace

std::unique_ptr<LineEventWatch::Driver> LineEventWatch::ttyDriver()
{
    return std::make_unique<TtyDriver>();
}

LineEventWatch::LineEventWatch(std::unique_ptr<Driver> driver, QObject *parent)
    : QObject(parent)
    , m_driver(std::move(driver))
{ }

LineEventWatch::~LineEventWatch()
{
    stop();
}

void LineEventWatch::start(Descriptor descriptor)
{
    stop();
    m_descriptor = descriptor;
    // The first look is the baseline; a driver that keeps no counters is not watched, and no
    // thread is started for it.
    {
        const std::lock_guard lock(m_mutex);
        if (m_driver->readCounters(descriptor, m_seen) != 0)
            return;
        m_ended = false;
    }
    m_counting = true;
    // Installed anew for each thread, in case anything reset the signal to its default, which
    // ignores it and would leave a blocked wait uninterrupted.
    installWakeHandler();
    m_watching = true;
    try {
        m_thread = std::thread(&LineEventWatch::run, this, descriptor, m_generation);
    } catch (const std::system_error &) {
        // No thread to be had (the process limit used up): the counters are still compared at
        // each arrival and write, and the call goes on.
        m_watching = false;
        return;
    }
#ifdef Q_OS_LINUX
    // Named for whoever looks at the process's threads.
    ::pthread_setname_np(m_thread.native_handle(), "line events");
#endif
}

void LineEventWatch::stop()
{
    ++m_generation;
    m_counting = false;
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    // The thread may be between its look at the flag and the driver's wait, where one signal
    // would be missed: signal until it has ended.
    {
        std::unique_lock lock(m_mutex);
        while (!m_ended) {
#ifdef Q_OS_LINUX
            ::pthread_kill(m_thread.native_handle(), kWakeSignal);
#endif
            m_threadEnded.wait_for(lock, std::chrono::milliseconds(2));
        }
    }
    m_thread.join();
    m_stopping = false;
    m_watching = false;
}

void LineEventWatch::checkCounters()
{
    if (m_counting)
        compare(m_descriptor, m_generation);
}

void LineEventWatch::run(Descriptor descriptor, int generation)
{
#ifdef Q_OS_LINUX
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, kWakeSignal);
    ::pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
#endif

    // The thread's own last look, apart from the one shared with the loop, which may have taken
    // a change first.
    Counters before;
    bool watching = compare(descriptor, generation, &before);
    while (watching && !m_stopping) {
        const int error = m_driver->waitForModemChange(descriptor);
        if (error == EINTR)
            continue;
        // ENOTTY or EINVAL: the driver cannot wait for modem lines; EIO: the line went away.
        Counters now;
        watching = error == 0
            && compare(descriptor, generation, &now)
            // A driver that wakes without a change would have the thread spin: not watched.
            && modemChanges(before, now) > 0;
        before = now;
    }
    m_watching = false;
    const std::lock_guard lock(m_mutex);
    m_ended = true;
    m_threadEnded.notify_all();
}

bool LineEventWatch::compare(Descriptor descriptor, int generation, Counters *looked)
{
    int events = 0;
    {
        // Read under the lock, so that the thread and the loop never compare out of order.
        const std::lock_guard lock(m_mutex);
        Counters now;
        if (m_driver->readCounters(descriptor, now) != 0)
            return false;
        events = modemChanges(m_seen, now) + errorChanges(m_seen, now);
        m_seen = now;
        if (looked)
            *looked = now;
    }
    for (int i = 0; i < events; ++i) {
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_generation)
                    Q_EMIT lineEvent();
            },
            Qt::QueuedConnection);
    }
    return true;
}
