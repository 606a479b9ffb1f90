#include "fatal_end.h"

#include "line_guard.h"

#include <csignal>
#include <cstdlib>

#include <windows.h>

namespace FatalEnd {

namespace {

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

// A crash: the line is hung up before Windows reports the crash, which may hold the process for
// as long as its dialog is open.
LONG WINAPI onCrash(EXCEPTION_POINTERS *exception)
{
    LineGuard::hangUpNow();
    return previousFilter ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// abort(), from std::terminate among others.
void onAbort(int number)
{
    LineGuard::hangUpNow();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void onExit()
{
    LineGuard::hangUpNow();
}

} // namespace

void hangUpFirst()
{
    previousFilter = ::SetUnhandledExceptionFilter(onCrash);
    std::signal(SIGABRT, onAbort);
    std::atexit(onExit);
}

} // namespace FatalEnd
