// korvane-guard.exe: started by Korvane on Windows for as long as a port is open, with the
// handles that GuardCommandLine names. It starts the guard proper, a copy of itself, and ends;
// the guard waits, and when Korvane's process ends before Korvane has released it (killed from
// Task Manager, TerminateProcess, a crash), writes the hang-up on the port. Plain Win32, so that
// it starts at once and holds nothing but its handles.
#include "forced_hang_up_windows.h"
#include "guard_command_line.h"
#include "guard_start_windows.h"

#include <cstdlib>
#include <cstring>

namespace {

using namespace GuardCommandLine;

// The handles on the command line, or false when it does not hold them.
bool readHandles(const char *line, HANDLE (&handles)[kHandleCount])
{
    for (HANDLE &handle : handles) {
        char *end = nullptr;
        const unsigned long long value = std::strtoull(line, &end, 10);
        if (end == line || value == 0)
            return false;
        handle = HANDLE(uintptr_t(value));
        line = end;
    }
    return true;
}

// Starts the guard with the same handles, but for Korvane's process, which it needs only to wait
// for; Korvane is given the guard's process, which it waits for at a close and ends when it is
// stuck. Out of Korvane's job where the job allows it: a job that is closed with Korvane would end
// the guard with it.
DWORD startGuard(const HANDLE (&handles)[kHandleCount])
{
    const HANDLE self = ::GetCurrentProcess();
    HANDLE inherited[kHandleCount];
    for (int i = 0; i < kHandleCount; ++i)
        inherited[i] = handles[i];
    if (!::DuplicateHandle(self, handles[kKorvane], self, &inherited[kKorvane], SYNCHRONIZE, TRUE,
                           0))
        return kNotStarted;
    const std::wstring program = GuardStart::thisProgram();
    const std::wstring words
        = L" " + std::wstring(kGuardWord, kGuardWord + std::strlen(kGuardWord));
    HANDLE guard = GuardStart::start(program, words.c_str(), inherited, CREATE_BREAKAWAY_FROM_JOB);
    if (!guard && ::GetLastError() == ERROR_ACCESS_DENIED)
        guard = GuardStart::start(program, words.c_str(), inherited, 0);
    if (!guard)
        return kNotStarted;
    HANDLE inKorvane = nullptr;
    if (!::DuplicateHandle(self, guard, handles[kKorvane], &inKorvane,
                           SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION,
                           FALSE, 0)) {
        // A guard that Korvane cannot wait for could outlive the port's close.
        ::TerminateProcess(guard, kNotStarted);
        return kNotStarted;
    }
    return DWORD(uintptr_t(inKorvane));
}

DWORD guard(const HANDLE (&handles)[kHandleCount])
{
#ifdef KORVANE_GUARD_READY_DELAY_MS
    // A test's guard that is slow to start, as on a machine that is slow to load a program.
    ::Sleep(KORVANE_GUARD_READY_DELAY_MS);
#endif
    ::SetEvent(handles[kReady]);
    const HANDLE waitedFor[] = {handles[kReleased], handles[kKorvane]};
    const DWORD woken = ::WaitForMultipleObjects(2, waitedFor, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0)
        return kDone;
    if (woken != WAIT_OBJECT_0 + 1)
        return kBadCommandLine;
    // Korvane has ended without closing the port, unless it has hung up itself on its way out.
    if (::WaitForSingleObject(handles[kHungUp], 0) == WAIT_OBJECT_0)
        return kDone;
    const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!done || !ForcedHangUp::write(handles[kPort], done))
        return kNotSent;
    return kDone;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR line, int)
{
    const size_t wordSize = std::strlen(kGuardWord);
    const bool isGuard = std::strncmp(line, kGuardWord, wordSize) == 0;
    HANDLE handles[kHandleCount] = {};
    if (!readHandles(isGuard ? line + wordSize : line, handles))
        return int(kBadCommandLine);
    return int(isGuard ? guard(handles) : startGuard(handles));
}
