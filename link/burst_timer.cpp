#include "burst_timer.h"

#include <algorithm>

using namespace std::chrono;

BurstTimer::BurstTimer(std::function<bool()> osHasInput, QObject *parent)
    : QObject(parent)
    , m_osHasInput(std::move(osHasInput))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BurstTimer::onTimeout);
}

void BurstTimer::bytesArrived()
{
    if (!m_sinceFirst.isValid()) {
        m_sinceFirst.start();
        m_last = 0ns;
        armFor(kQuiet, 0ns);
        return;
    }
    m_last = nanoseconds(m_sinceFirst.nsecsElapsed());
    // A device that keeps sending would have the timer fall due only to find the line still
    // busy, a wake-up for nothing: a byte that comes close to the due time moves the timer to the
    // burst's new end. Earlier on, a byte only notes its time, so that a trickling device costs a
    // clock read per byte rather than a timer restart.
    const nanoseconds due = std::min(m_last + kQuiet, nanoseconds(kCap));
    if (m_due - m_last < kQuiet / 2 && due > m_due)
        armFor(due, m_last);
}

void BurstTimer::stop()
{
    m_timer.stop();
    m_sinceFirst.invalidate();
}

void BurstTimer::armFor(nanoseconds due, nanoseconds now)
{
    m_due = due;
    // After the loop was held up, bytes can be read past the time the burst was due to end: it
    // ends now. (A negative interval would leave the timer stopped and the burst never ending.)
    m_timer.start(std::max(ceil<milliseconds>(due - now), 0ms));
}

void BurstTimer::onTimeout()
{
    const nanoseconds now(m_sinceFirst.nsecsElapsed());
    // When the timer and the read notification fall due together the timer may run first: bytes
    // still in the OS mean the line is busy, not quiet.
    if (m_osHasInput())
        m_last = now;
    const nanoseconds quietEnd = m_last + kQuiet;
    if (quietEnd > now && now < kCap) {
        armFor(std::min(quietEnd, nanoseconds(kCap)), now);
        return;
    }
    if (quietEnd <= now) {
        m_sinceFirst.invalidate();
        Q_EMIT ended(true);
        return;
    }
    // The line is still busy: what follows is the next burst, and should the line go quiet
    // instead, that burst ends empty, so that the quiet is heard all the same.
    m_sinceFirst.start();
    m_last -= now;
    armFor(m_last + kQuiet, 0ns);
    Q_EMIT ended(false);
}
