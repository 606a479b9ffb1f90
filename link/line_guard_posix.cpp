#include "line_guard.h"

#include "descriptor_write.h"
#include "forced_hang_up.h"
#include "user_messages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What Korvane tells its guard before the guard's socket ends.
constexpr char kReleased = 'R'; // the port is being closed normally: send nothing
constexpr char kHungUp = 'H'; // the hang-up has been sent from inside Korvane

// The port and the guard's socket as a fatal-signal or exit handler finds them; -1 when closed.
std::atomic<int> guardedPort {-1};
std::atomic<int> guardSocket {-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from signal handlers");

// Writes all of the hang-up on the non-blocking port, waiting for room up to
// ForcedHangUp::kWriteMs in all. Async-signal-safe.
bool writeHangUp(int port)
{
    return DescriptorWrite::writeAll(port, ForcedHangUp::kLine, ForcedHangUp::kSize,
                                     ForcedHangUp::kWriteMs);
}

// Closes, one by one, every descriptor but `keep` and `alsoKeep`: those /proc lists, or where it
// cannot be read, every number below the process's limit. Async-signal-safe: raw system calls on
// a buffer of the stack. /proc numbers its entries by descriptor, so closing one does not move
// the next read.
void closeEachBut(int keep, int alsoKeep)
{
    const int listing = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return;
        const rlim_t end = std::min<rlim_t>(limit.rlim_cur, rlim_t(INT_MAX));
        for (int descriptor = 0; rlim_t(descriptor) < end; ++descriptor) {
            if (descriptor != keep && descriptor != alsoKeep)
                ::close(descriptor);
        }
        return;
    }
    alignas(dirent64) char entries[4096];
    ssize_t size = 0;
    while ((size = ::getdents64(listing, entries, sizeof entries)) > 0) {
        for (ssize_t at = 0; at < size;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(entries + at);
            at += entry->d_reclen;
            int descriptor = 0;
            const char *digit = entry->d_name;
            if (*digit < '0' || *digit > '9')
                continue;
            for (; *digit >= '0' && *digit <= '9'; ++digit)
                descriptor = descriptor * 10 + (*digit - '0');
            if (descriptor != keep && descriptor != alsoKeep && descriptor != listing)
                ::close(descriptor);
        }
    }
    ::close(listing);
}

// Closes every descriptor but `keep` and `alsoKeep`. close_range() does it in three calls where
// the kernel has it (Linux 5.9) and lets it run: sandboxes' seccomp filters refuse it with
// ENOSYS or EPERM.
void closeAllBut(int keep, int alsoKeep)
{
    const unsigned low = unsigned(std::min(keep, alsoKeep));
    const unsigned high = unsigned(std::max(keep, alsoKeep));
    const bool closed = (low == 0 || ::close_range(0, low - 1, 0) == 0)
        && (high == low + 1 || ::close_range(low + 1, high - 1, 0) == 0)
        && ::close_range(high + 1, ~0U, 0) == 0;
    if (!closed)
        closeEachBut(keep, alsoKeep);
}

// The guard, in the child of a process that may have had other threads: only async-signal-safe
// calls from here on, and _exit, so that none of Korvane's exit handlers or destructors run.
[[noreturn]] void runGuard(int port, int socket, int korvanesEnd)
{
    // Closed by name, before anything else: were the guard to hold Korvane's end of the socket,
    // the socket could never end with Korvane, and the guard would never hang up.
    ::close(korvanesEnd);
    // A session of its own: a Ctrl+C or a hang-up of Korvane's terminal goes to Korvane's process
    // group, and the guard must outlive Korvane to do its work.
    ::setsid();
    ::prctl(PR_SET_NAME, "korvane-guard");
    // Korvane's own handlers would act on descriptors that the guard does not have.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number)
        ::sigaction(number, &action, nullptr);
    action.sa_handler = SIG_IGN;
    for (const int number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE})
        ::sigaction(number, &action, nullptr);
    closeAllBut(port, socket);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // Asking for no events on the port still reports its hang-up; input does not wake the guard.
    pollfd watched[2] = {{socket, POLLIN, 0}, {port, 0, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            _exit(1);
        }
        // The device is gone: there is no line left to hang up.
        if (watched[1].revents & (POLLHUP | POLLERR | POLLNVAL))
            _exit(0);
        if (watched[0].revents == 0)
            continue;
        char said = 0;
        const ssize_t n = ::read(socket, &said, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 1 && said == kReleased)
            _exit(0);
        if (n == 1 && said != kHungUp)
            continue;
        // Korvane ended without closing the port: the exclusive use it set dies with it only
        // where nothing else holds the device open, so it is cleared here for the next program.
        const bool sent = n == 1 || writeHangUp(port);
        ::ioctl(port, TIOCNXCL);
        _exit(sent ? 0 : 1);
    }
}

} // namespace

Failure LineGuard::watch(PortHandle descriptor, const QString &portName)
{
    // Only a port that is closed, and so released, is opened and watched.
    Q_ASSERT(m_guard < 0);
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return UserMessages::guardNotStarted(portName, qt_error_string(errno));
    // Until the guard has put its own signal dispositions in place, a signal for Korvane would
    // run Korvane's handlers in it.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        runGuard(descriptor, ends[1], ends[0]);
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return UserMessages::guardNotStarted(portName, qt_error_string(forkError));
    }
    m_port = descriptor;
    m_socket = ends[0];
    m_guard = pid;
    m_portName = portName;
    guardSocket.store(m_socket);
    guardedPort.store(m_port);
    return {};
}

Failure LineGuard::release()
{
    if (m_guard < 0)
        return {};
    int expected = m_port;
    guardedPort.compare_exchange_strong(expected, -1);
    expected = m_socket;
    guardSocket.compare_exchange_strong(expected, -1);

    // A guard that has already gone (the device went away, or it was killed) cannot be told;
    // its socket has ended then, and the wait below returns at once.
    [[maybe_unused]] const ssize_t sent = ::send(m_socket, &kReleased, 1, MSG_NOSIGNAL);
    pollfd ended {m_socket, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&ended, 1, kReleaseWaitMs);
    } while (ready < 0 && errno == EINTR);
    Failure failure;
    const bool stuck = ready <= 0;
    if (stuck) {
        failure = UserMessages::guardStuck(m_portName, kReleaseWaitMs);
        ::kill(m_guard, SIGKILL);
    }
    int status = 0;
    while (::waitpid(m_guard, &status, 0) < 0 && errno == EINTR) { }
    if (!stuck && WIFSIGNALED(status))
        failure = UserMessages::guardEndedEarly(m_portName, WTERMSIG(status));
    ::close(m_socket);
    m_port = m_socket = -1;
    m_guard = -1;
    return failure;
}

void LineGuard::hangUpNow() noexcept
{
    const int savedErrno = errno;
    const int port = guardedPort.exchange(-1);
    if (port >= 0) {
        const bool sent = writeHangUp(port);
        ::ioctl(port, TIOCNXCL);
        const int socket = guardSocket.exchange(-1);
        // Only a hang-up that went out spares the guard from sending its own.
        if (sent && socket >= 0) {
            [[maybe_unused]] const ssize_t told = ::send(socket, &kHungUp, 1, MSG_NOSIGNAL);
        }
    }
    errno = savedErrno;
}
