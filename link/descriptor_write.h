#pragma once

// Writing to a non-blocking POSIX descriptor: what it takes now, or all, waiting for room. One
// loop for the hang-up guard (line_guard_posix.cpp) and for what plays the device on a
// pseudo-terminal (tools/raw_pty), header-only and free of Qt so that both can link it.
//
// Async-signal-safe, and it must stay so: the guard writes the hang-up with it from a
// fatal-signal handler, from an exit handler and in the forked guard of a process that may have
// had other threads. Nothing here may allocate, lock or call anything but write, poll and
// clock_gettime.
//
// On Windows the guard writes with ForcedHangUp::write (forced_hang_up_windows.h) instead: an
// overlapped WriteFile waits on an event, where a descriptor waits in poll.

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace DescriptorWrite {

// Writes what `descriptor` takes now of the `size` bytes at `bytes` and returns how many that
// was; when that is less than all, errno says why (EAGAIN: it is full).
inline std::size_t writeNow(int descriptor, const char *bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(descriptor, bytes + done, size - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n == 0) {
            // Nothing taken and no error: the same as no room.
            errno = EAGAIN;
            break;
        } else if (errno != EINTR) {
            break;
        }
    }
    return done;
}

// Writes all of the `size` bytes at `bytes`, waiting for room while `descriptor` is full, within
// `timeoutMs` in all (-1: for ever). False when the time ran out or a write failed.
inline bool writeAll(int descriptor, const char *bytes, std::size_t size, int timeoutMs)
{
    timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const std::size_t done = writeNow(descriptor, bytes, size);
        bytes += done;
        size -= done;
        if (size == 0)
            return true;
        if (errno != EAGAIN)
            return false;
        int waitMs = -1;
        if (timeoutMs >= 0) {
            timespec now {};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const long elapsedMs
                = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (elapsedMs >= timeoutMs)
                return false;
            waitMs = int(timeoutMs - elapsedMs);
        }
        pollfd writable {descriptor, POLLOUT, 0};
        if (::poll(&writable, 1, waitMs) < 0 && errno != EINTR)
            return false;
    }
}

} // namespace DescriptorWrite
