#pragma once

// The ways Korvane can end without its window being closed and that it can still act on: a
// fatal signal (a crash, abort() from std::terminate or qFatal) and exit() from inside Qt, as
// when the display connection breaks. Each hangs up a line that is up first, and then ends the
// way it would have, with the same core dump and exit status. SIGKILL is left to the port's
// guard process. On Windows the crash is an unhandled exception, caught by a filter before
// Windows reports it, and abort() raises SIGABRT; qFatal and TerminateProcess, which run nothing
// of Korvane's, are left to the guard.
namespace FatalEnd {

// Installs the handlers; called once, before the port can open.
void hangUpFirst();

} // namespace FatalEnd
