#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

// A periodic timer that ticks only when there is something to look at: switched on, it keeps the
// grid of its interval from the moment it was started, and ticks once at the first point of that
// grid after each wake(). While nothing wakes it, it costs nothing, not even a wake-up.
class GridTimer : public QObject
{
    Q_OBJECT

public:
    explicit GridTimer(QObject *parent = nullptr);

    void setInterval(int milliseconds) { m_interval = milliseconds; }
    void setInterval(std::chrono::milliseconds interval) { setInterval(int(interval.count())); }

    void start();
    void stop();
    // Whether it is switched on, woken or not.
    bool isActive() const { return m_active; }
    // Something arrived: tick at the next grid point, unless a tick is already due.
    void wake();

Q_SIGNALS:
    void timeout();

private:
    void tick();

    int m_interval = 0;
    bool m_active = false;
    QElapsedTimer m_started;
    QTimer m_next;
};
