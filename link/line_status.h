#pragma once

#include "port_handle.h"

// What the OS can say of an open port that QSerialPort does not.
namespace LineStatus {

// Whether bytes have come in that the OS holds and the port has not read yet: a busy line's
// arrival goes on.
bool hasInput(PortHandle port);

// Whether the line has hung up (its device went away). QSerialPort reports that and a full output
// queue alike, as a resource error.
bool hungUp(PortHandle port);

} // namespace LineStatus
