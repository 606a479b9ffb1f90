#pragma once

// How Korvane tells korvane-guard.exe what to guard on Windows: the values of four handles that
// the guard inherits, in this order, as decimal numbers after the program's name.
namespace GuardCommandLine {

enum Handle {
    kPort, // a duplicate of the open port's handle
    kKorvane, // Korvane's own process, which Windows signals when it has ended
    kReleased, // an event: the port is being closed normally, send nothing
    kHungUp, // an event: the hang-up has been sent from inside Korvane
    kHandleCount
};

// The guard's exit codes, apart from whatever a kill gives it.
constexpr unsigned long kDone = 0; // released, or the hang-up was sent
constexpr unsigned long kNotSent = 2; // the hang-up could not be written
constexpr unsigned long kBadCommandLine = 3;

} // namespace GuardCommandLine
