#include "grid_timer.h"

#include <algorithm>

GridTimer::GridTimer(QObject *parent)
    : QObject(parent)
{
    m_next.setSingleShot(true);
    // Dialling may follow the second marker by one period and no more; a coarse timer may slip.
    m_next.setTimerType(Qt::PreciseTimer);
    connect(&m_next, &QTimer::timeout, this, &GridTimer::tick);
}

void GridTimer::start()
{
    m_active = true;
    m_started.start();
    m_next.stop();
}

void GridTimer::stop()
{
    m_active = false;
    m_next.stop();
}

void GridTimer::wake()
{
    if (!m_active || m_next.isActive())
        return;
    const qint64 interval = std::max<qint64>(m_interval, 1) * 1'000'000;
    const qint64 elapsed = m_started.nsecsElapsed();
    // The first grid point after now.
    const qint64 next = (elapsed / interval + 1) * interval;
    // Rounded up: a tick a moment before its grid point would leave that point free for the next
    // wake(), and the same point would be ticked twice.
    m_next.start(int((next - elapsed + 999'999) / 1'000'000));
}

void GridTimer::tick()
{
    if (m_active)
        Q_EMIT timeout();
}
