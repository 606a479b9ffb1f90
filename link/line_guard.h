#pragma once

#include <QString>

#include <sys/types.h>

// Hangs the line up when Korvane ends with the port open but without closing it: a crash, an
// exit() from inside Qt, SIGKILL. While the port is open a small process forked from Korvane, the
// guard, holds the port's descriptor and one end of a socket whose other end only Korvane holds.
// When that socket ends without Korvane having released the guard, Korvane is gone, and the
// guard sends the hang-up line itself. Inside the process, hangUpNow() does the same from a
// fatal-signal handler or an exit handler, and tells the guard that it need not.
class LineGuard
{
public:
    // How long a normal close waits for the guard to end before it ends it.
    static constexpr int kReleaseWaitMs = 200;

    LineGuard() = default;
    ~LineGuard() { release(); }
    LineGuard(const LineGuard &) = delete;
    LineGuard &operator=(const LineGuard &) = delete;

    // Guards the open port `descriptor`; `portName` names it in warnings. A guard that cannot
    // start is reported on standard error, and the port works on without it.
    void watch(int descriptor, const QString &portName);
    // Lets go of the port before it is closed: the guard ends without sending anything, and is
    // gone when this returns, so that the port can be opened again at once.
    void release();

    // Sends the hang-up line on the guarded port, at most once, and clears the port's exclusive
    // use so that the next program can open it. Async-signal-safe.
    static void hangUpNow() noexcept;

private:
    int m_port = -1;
    int m_socket = -1;
    pid_t m_guard = -1;
    QString m_portName;
};
