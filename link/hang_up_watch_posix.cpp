#include "hang_up_watch.h"

#include <QMetaObject>

#include <cerrno>
#include <functional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

// A thread in poll() on the line, asking for no event at all: the kernel answers that only with
// POLLHUP or POLLERR, so the thread sleeps through all the traffic. A pipe wakes it to end.
class HangUpWatch::Sleeper
{
public:
    Sleeper(PortHandle port, std::function<void()> hungUp)
    {
        // Without the pipe the thread could not be woken to end, so the line is not watched.
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            return;
        try {
            m_thread = std::thread([this, port, hungUp = std::move(hungUp)] {
                if (sleepUntilHangUp(port))
                    hungUp();
            });
        } catch (const std::system_error &) {
            // No thread to be had (the process limit used up, which the guard that could not
            // start has told the user of): the call goes on, and only QSerialPort's read errors
            // can tell of the loss, which Qt 6.8 does not report.
            ::close(m_wake[0]);
            ::close(m_wake[1]);
            return;
        }
        // Named for whoever looks at the process's threads.
        ::pthread_setname_np(m_thread.native_handle(), "hang-up watch");
    }

    ~Sleeper()
    {
        if (!m_thread.joinable())
            return;
        const char end = 0;
        while (::write(m_wake[1], &end, 1) < 0 && errno == EINTR) { }
        m_thread.join();
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }

    Sleeper(const Sleeper &) = delete;
    Sleeper &operator=(const Sleeper &) = delete;

private:
    // True when the line hung up, false when woken to end.
    bool sleepUntilHangUp(PortHandle port) const
    {
        pollfd watched[] = {{port, 0, 0}, {m_wake[0], POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(watched, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            // An error of poll() itself, or a descriptor that is no longer open (POLLNVAL),
            // would return at once forever after: the thread ends rather than spin.
            return ready > 0 && watched[1].revents == 0
                && (watched[0].revents & (POLLHUP | POLLERR)) != 0;
        }
    }

    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

HangUpWatch::HangUpWatch(QObject *parent)
    : QObject(parent)
{ }

HangUpWatch::~HangUpWatch()
{
    stop();
}

void HangUpWatch::start(PortHandle port)
{
    stop();
    const int generation = m_generation;
    m_sleeper = std::make_unique<Sleeper>(port, [this, generation] {
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_generation)
                    Q_EMIT hungUp();
            },
            Qt::QueuedConnection);
    });
}

void HangUpWatch::stop()
{
    ++m_generation;
    m_sleeper.reset();
}
