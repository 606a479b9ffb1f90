#pragma once

#include "failure.h"
#include "port_handle.h"

#include <QString>

#ifndef Q_OS_WIN
#include <sys/types.h>
#endif

// Hangs the line up when Korvane ends with the port open but without closing it: a crash, an
// exit() from inside Qt, a kill (SIGKILL; TerminateProcess, as Task Manager does). While the port
// is open a small process, the guard, holds the port too and waits for Korvane to end. When
// Korvane ends without having released the guard, the guard sends the hang-up line itself.
// Inside the process, hangUpNow() does the same from a crash handler or an exit handler, and
// tells the guard that it need not.
//
// On Linux the guard is forked from Korvane and holds the port's descriptor and one end of a
// socket whose other end only Korvane holds: the socket's end is Korvane's. On Windows it is
// korvane-guard.exe, from beside the program, started so that it is no descendant of Korvane's,
// and holds a duplicate of the port's handle and a handle of Korvane's process, which Windows
// signals when the process has ended.
class LineGuard
{
public:
    // How long a normal close waits for a guard that watches to end before it ends it.
    static constexpr int kReleaseWaitMs = 200;
#ifdef Q_OS_WIN
    // How long a guard may take to start, which the first run after an update, a busy disk or a
    // virus scan can make long.
    static constexpr int kStartWaitMs = 10000;
#endif

    LineGuard() = default;
    ~LineGuard() { static_cast<void>(release()); }
    LineGuard(const LineGuard &) = delete;
    LineGuard &operator=(const LineGuard &) = delete;

    // Guards the open `port`; `portName` names it in what the user is told. A guard that cannot
    // start is the failure, and the port works on without it.
    [[nodiscard]] Failure watch(PortHandle port, const QString &portName);
    // Lets go of the port before it is closed: the guard ends without sending anything, and is
    // gone when this returns, so that the port can be opened again at once. A guard that had
    // stopped working by then (stuck, or ended of itself) is the failure.
    [[nodiscard]] Failure release();

    // Sends the hang-up line on the guarded port, at most once, and leaves the port so that the
    // next program can open it. Async-signal-safe on Linux; on Windows, safe in an
    // unhandled-exception filter.
    static void hangUpNow() noexcept;

private:
#ifdef Q_OS_WIN
    // The port, and Korvane's HANDLEs: the events that tell the guard it is released or need not
    // hang up, the one it sets once it watches, the event of the in-process hang-up's write, and
    // the guard's process.
    PortHandle m_port = nullptr;
    void *m_released = nullptr;
    void *m_hungUp = nullptr;
    void *m_ready = nullptr;
    void *m_writeDone = nullptr;
    void *m_guard = nullptr;
#else
    int m_port = -1;
    int m_socket = -1;
    pid_t m_guard = -1;
#endif
    QString m_portName;
};
