// korvane-guard.exe: started by Korvane on Windows for as long as a port is open, with the
// handles that GuardCommandLine names. When Korvane's process ends before Korvane has released the
// guard (killed from Task Manager, TerminateProcess, a crash), it writes the hang-up on the port.
// Plain Win32, so that it starts at once and holds nothing but its handles.
#include "forced_hang_up_windows.h"
#include "guard_command_line.h"

#include <cstdlib>

namespace {

// The handles on the command line, or false when it does not hold them.
bool readHandles(const char *line, HANDLE (&handles)[GuardCommandLine::kHandleCount])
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

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR line, int)
{
    using namespace GuardCommandLine;
    HANDLE handles[kHandleCount] = {};
    if (!readHandles(line, handles))
        return int(kBadCommandLine);

    const HANDLE waitedFor[] = {handles[kReleased], handles[kKorvane]};
    const DWORD woken = ::WaitForMultipleObjects(2, waitedFor, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0)
        return int(kDone);
    if (woken != WAIT_OBJECT_0 + 1)
        return int(kBadCommandLine);
    // Korvane has ended without closing the port, unless it has hung up itself on its way out.
    if (::WaitForSingleObject(handles[kHungUp], 0) == WAIT_OBJECT_0)
        return int(kDone);
    const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!done || !ForcedHangUp::write(handles[kPort], done))
        return int(kNotSent);
    return int(kDone);
}
