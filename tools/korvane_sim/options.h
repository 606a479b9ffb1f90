#pragma once

#include "simulated_device.h"

#include <QStringList>

#include <optional>

// What the command line asks of the simulator.
struct SimOptions
{
    int port = 3;
    DeviceMode mode = DeviceMode::Idle;
    int chatterRate = 0; // bytes per second; 0 for no chatter
    int hangUpAfterMs = -1; // counted from the dial command; -1 for never

    // Exits the process itself for --help and unknown options, as QCommandLineParser does; for
    // any other usage error prints it on stderr and returns nothing.
    static std::optional<SimOptions> parse(const QStringList &arguments);
};
