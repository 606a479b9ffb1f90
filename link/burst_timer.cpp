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
    // One timer for both limits, armed for the nearer one; a byte only notes its time, so that a
    // trickling device costs a clock read per arrival rather than a timer restart.
    m_sinceLast.start();
    if (!m_sinceFirst.isValid()) {
        m_sinceFirst.start();
        m_timer.start(kQuiet);
    }
}

void BurstTimer::stop()
{
    m_timer.stop();
    m_sinceFirst.invalidate();
}

void BurstTimer::onTimeout()
{
    // When the timer and the read notification fall due together the timer may run first: bytes
    // still in the OS mean the line is busy, not quiet.
    if (m_osHasInput())
        m_sinceLast.start();
    const nanoseconds quietLeft = kQuiet - nanoseconds(m_sinceLast.nsecsElapsed());
    const nanoseconds capLeft = kCap - nanoseconds(m_sinceFirst.nsecsElapsed());
    if (quietLeft > 0ns && capLeft > 0ns) {
        m_timer.start(ceil<milliseconds>(std::min(quietLeft, capLeft)));
        return;
    }
    if (quietLeft <= 0ns) {
        m_sinceFirst.invalidate();
        Q_EMIT ended(true);
        return;
    }
    // The line is still busy: what follows is the next burst, and should the line go quiet
    // instead, that burst ends empty, so that the quiet is heard all the same.
    m_sinceFirst.start();
    m_timer.start(ceil<milliseconds>(quietLeft));
    Q_EMIT ended(false);
}
