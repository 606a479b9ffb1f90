#include "fatal_end.h"

#include "line_guard.h"

#include <csignal>
#include <cstdlib>

namespace FatalEnd {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

struct sigaction previous[NSIG];

// Room to run the handler after the stack itself overflowed.
alignas(16) char alternateStack[64 * 1024];

void onFatalSignal(int number, siginfo_t *info, void *)
{
    LineGuard::hangUpNow();
    // The previous handler is the default one, or a sanitizer's that reports the fault.
    ::sigaction(number, &previous[number], nullptr);
    // A fault comes back when the faulting instruction runs again on return; a signal that was
    // sent is sent again, and arrives as soon as this handler returns.
    if (info->si_code <= 0)
        ::raise(number);
}

void onExit()
{
    LineGuard::hangUpNow();
}

} // namespace

void hangUpFirst()
{
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t alternate {};
        alternate.ss_sp = alternateStack;
        alternate.ss_size = sizeof alternateStack;
        ::sigaltstack(&alternate, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (const int number : kSignals)
        ::sigaction(number, &action, &previous[number]);
    std::atexit(onExit);
}

} // namespace FatalEnd
