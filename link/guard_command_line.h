#pragma once

// How Korvane tells korvane-guard.exe what to guard on Windows: the values of the handles that it
// inherits, in this order, as decimal numbers after the program's name. Started so, the program is
// the guard's starter: it starts the guard proper, a second copy of itself with kGuardWord before
// the numbers, hands Korvane the guard's process and ends. The guard is then no child of Korvane's
// but of a process that has gone, and a kill of Korvane's process tree (Task Manager's "End process
// tree", taskkill /T, which find a tree by its parent ids) leaves it to hang up.
namespace GuardCommandLine {

enum Handle {
    kPort, // a duplicate of the open port's handle
    // Korvane's own process, which Windows signals when it has ended; the starter's may also
    // duplicate a handle into Korvane, the guard's only wait
    kKorvane,
    kReleased, // an event: the port is being closed normally, send nothing
    kHungUp, // an event: the hang-up has been sent from inside Korvane
    kReady, // an event the guard sets once it watches
    kHandleCount
};

constexpr char kGuardWord[] = "guard";

// The guard's exit codes, apart from whatever a kill gives it.
constexpr unsigned long kDone = 0; // released, or the hang-up was sent
constexpr unsigned long kNotSent = 2; // the hang-up could not be written
constexpr unsigned long kBadCommandLine = 3;
// The starter's exit code is the guard's process handle in Korvane's process, which Windows makes
// a multiple of 4, or one of these.
constexpr unsigned long kNotStarted = 1;

} // namespace GuardCommandLine
