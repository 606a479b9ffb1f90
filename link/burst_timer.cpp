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
        startBurst();
        return;
    }
    m_last = nanoseconds(m_sinceFirst.nsecsElapsed());
    // A busy line is cut at the read that finds the burst as old as the cap, not by a timer of its
    // own: the program then wakes for the line's reads and for nothing else. The bytes just read
    // end the burst; the next one begins with the line busy.
    if (m_last >= kCap) {
        startBurst();
        Q_EMIT ended(false);
        return;
    }
    // A device that keeps sending would have the timer fall due only to find the line still
    // busy, a wake-up for nothing: a byte that comes close to the due time moves the timer to the
    // burst's new end. Earlier on, a byte only notes its time, so that a trickling device costs a
    // clock read per byte rather than a timer restart.
    if (m_due - m_last < kQuiet / 2)
        armFor(m_last + kQuiet, m_last);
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

void BurstTimer::startBurst()
{
    m_sinceFirst.start();
    m_last = 0ns;
    armFor(kQuiet, 0ns);
}

void BurstTimer::onTimeout()
{
    const nanoseconds now(m_sinceFirst.nsecsElapsed());
    // When the timer and the read notification fall due together the timer may run first: bytes
    // still in the OS mean the line is busy, not quiet, and their read ends the burst if it is due.
    if (m_osHasInput())
        m_last = now;
    if (const nanoseconds quietEnd = m_last + kQuiet; quietEnd > now) {
        armFor(quietEnd, now);
        return;
    }
    m_sinceFirst.invalidate();
    Q_EMIT ended(true);
}
