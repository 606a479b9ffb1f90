#pragma once

#include "forced_hang_up.h"

#include <windows.h>

namespace ForcedHangUp {

// Writes the hang-up on `port`, opened for overlapped I/O as QSerialPort opens it, waiting up to
// kWriteMs; `done` is a manual-reset event of the caller's, so that a crash handler need not make
// one. Only calls that are safe in an unhandled-exception filter.
inline bool write(HANDLE port, HANDLE done)
{
    OVERLAPPED writing {};
    // The low bit keeps the completion off the completion port that QSerialPort tied the port to,
    // which is Korvane's and may be gone; Wine 8 fails such a write outright.
    writing.hEvent = HANDLE(uintptr_t(done) | 1);
    ::ResetEvent(done);
    DWORD written = 0;
    if (!::WriteFile(port, kLine, kSize, nullptr, &writing)) {
        if (::GetLastError() != ERROR_IO_PENDING)
            return false;
        if (::WaitForSingleObject(done, kWriteMs) != WAIT_OBJECT_0) {
            // The write must not outlive the OVERLAPPED it was given.
            ::CancelIoEx(port, &writing);
            ::GetOverlappedResult(port, &writing, &written, TRUE);
            return false;
        }
    }
    return ::GetOverlappedResult(port, &writing, &written, FALSE) && written == DWORD(kSize);
}

} // namespace ForcedHangUp
