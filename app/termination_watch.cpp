#include "termination_watch.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#ifdef Q_OS_WIN
#include <QSessionManager>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The two ends of the socket pair: the handler writes to [0], the loop reads [1].
int signalSocket[2] = {-1, -1};

// What each signal did before the watch took it over; a signal left alone is SIG_IGN here.
struct sigaction previous[NSIG];

void onSignal(int number)
{
    const int savedErrno = errno;
    const char byte = char(number);
    // Async-signal-safe; a full socket already holds a wake-up, so a lost byte costs nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[0], &byte, 1);
    errno = savedErrno;
}

} // namespace
#endif

TerminationWatch::TerminationWatch(QGuiApplication &app, QObject *parent)
    : QObject(parent)
{
    // Not commitDataRequest: that asks to save, and the session may go on (a checkpoint, a log-out
    // that is cancelled). A session that really ends quits the application: on X11 the session
    // manager's Die, on Windows WM_ENDSESSION.
    connect(&app, &QCoreApplication::aboutToQuit, this, &TerminationWatch::terminationRequested);

#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSocket) != 0) {
        qWarning("TerminationWatch: no socket pair (%s); signals end Korvane without hanging up",
                 strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatch::onSignalled);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals) {
        // A signal ignored from the start is one whoever started Korvane meant it not to hear:
        // nohup's SIGHUP, a background job's SIGINT.
        if (::sigaction(number, nullptr, &previous[number]) == 0
            && previous[number].sa_handler != SIG_IGN) {
            ::sigaction(number, &action, nullptr);
        }
    }
#endif
}

TerminationWatch::~TerminationWatch()
{
#ifdef Q_OS_UNIX
    if (!m_notifier)
        return;
    for (const int number : kSignals)
        ::sigaction(number, &previous[number], nullptr);
    ::close(signalSocket[0]);
    ::close(signalSocket[1]);
    signalSocket[0] = signalSocket[1] = -1;
#endif
}

void TerminationWatch::onSignalled()
{
#ifdef Q_OS_UNIX
    char bytes[16];
    while (::read(signalSocket[1], bytes, sizeof bytes) > 0) { }
#endif
    Q_EMIT terminationRequested();
}
