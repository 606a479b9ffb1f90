// Plays Korvane with a port open, for tst_line_guard_windows: opens the far end's pipe as Korvane
// opens a port (overlapped, read and write), guards it as Korvane does, with the same handlers
// for a crash and an exit, says "watching" on standard output and then ends the way it is told.
// What the user would be told of the guard goes to standard error.
// "wait" waits for a line on standard input before it releases the guard, as "release" does at
// once. Usage: guard_host PIPE kill|release|wait|exit|abort|crash
#include "fatal_end.h"
#include "line_guard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

namespace {

// Stands for Windows' crash report, which may hold a crashed process for as long as its dialog is
// open: installed before Korvane's filter, it is the one that Korvane's hands the crash on to.
LONG WINAPI holdLikeTheCrashReport(EXCEPTION_POINTERS *)
{
    ::Sleep(INFINITE);
    return EXCEPTION_CONTINUE_SEARCH;
}

// What the user would be told, whole, as UTF-8 on standard error: the ANSI code page may have no
// Japanese.
void tell(const Failure &failure)
{
    if (!failure)
        return;
    std::fprintf(stderr, "%s\n", failure->toUtf8().constData());
    std::fflush(stderr);
}

void say(const char *what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 64;
    const char *ending = argv[2];
    if (std::strcmp(ending, "crash") == 0)
        ::SetUnhandledExceptionFilter(holdLikeTheCrashReport);
    FatalEnd::hangUpFirst();

    const HANDLE port = ::CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return 65;
    LineGuard guard;
    tell(guard.watch(port, QStringLiteral("COM3（%1）").arg(QString::fromLocal8Bit(argv[1]))));
    say("watching");

    if (std::strcmp(ending, "wait") == 0) {
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 66;
    }
    if (std::strcmp(ending, "release") == 0 || std::strcmp(ending, "wait") == 0) {
        tell(guard.release());
        ::CloseHandle(port);
        say("released");
    } else if (std::strcmp(ending, "exit") == 0) {
        std::exit(3);
    } else if (std::strcmp(ending, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(ending, "crash") == 0) {
        *static_cast<volatile int *>(nullptr) = 1;
    }
    // Killed by the test from here on.
    ::Sleep(INFINITE);
    return 0;
}
