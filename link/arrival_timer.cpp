#include "arrival_timer.h"

#include "line_status.h"

#include <algorithm>

using namespace std::chrono;

ArrivalTimer::ArrivalTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ArrivalTimer::onTimeout);
}

void ArrivalTimer::start(PortHandle line)
{
    m_line = line;
}

void ArrivalTimer::bytesArrived()
{
    if (!m_sinceFirst.isValid()) {
        startArrival();
        return;
    }
    m_last = nanoseconds(m_sinceFirst.nsecsElapsed());
    // A busy line is cut at the read that finds the arrival as old as the cap, not by a timer of
    // its own: the program then wakes for the line's reads and for nothing else. The bytes just
    // read end the arrival; the next one begins with the line busy.
    if (m_last >= kCap) {
        startArrival();
        Q_EMIT ended(false);
        return;
    }
    // A device that keeps sending would have the timer fall due only to find the line still
    // busy, a wake-up for nothing: a byte that comes close to the due time moves the timer to the
    // arrival's new end. Earlier on, a byte only notes its time, so that a trickling device costs a
    // clock read per byte rather than a timer restart.
    if (m_due - m_last < kQuiet / 2)
        armFor(m_last + kQuiet, m_last);
}

void ArrivalTimer::stop()
{
    m_timer.stop();
    m_sinceFirst.invalidate();
}

void ArrivalTimer::armFor(nanoseconds due, nanoseconds now)
{
    m_due = due;
    // After the loop was held up, bytes can be read past the time the arrival was due to end: it
    // ends now. (A negative interval would leave the timer stopped and the arrival never ending.)
    m_timer.start(std::max(ceil<milliseconds>(due - now), 0ms));
}

void ArrivalTimer::startArrival()
{
    m_sinceFirst.start();
    m_last = 0ns;
    armFor(kQuiet, 0ns);
}

void ArrivalTimer::onTimeout()
{
    const nanoseconds now(m_sinceFirst.nsecsElapsed());
    // When the timer and the read notification fall due together the timer may run first: bytes
    // still in the OS mean the line is busy, not quiet, and their read ends the arrival if it is
    // due.
    if (LineStatus::hasInput(m_line))
        m_last = now;
    if (const nanoseconds quietEnd = m_last + kQuiet; quietEnd > now) {
        armFor(quietEnd, now);
        return;
    }
    m_sinceFirst.invalidate();
    Q_EMIT ended(true);
}
