#pragma once

#include <windows.h>

#include <optional>

// ClearCommError, Korvane's one look at an open port's status on Windows. It reports the line's
// errors since the last look and clears them, so a look made for another reason (the input
// queue, a hung-up line) would take them from the line-event driver: every look goes through
// here, which keeps the errors it finds until the driver takes them. QSerialPort makes looks of
// its own after its reads, and the errors those find are lost to Korvane.
namespace CommStatus {

// The bytes the OS has received on `port` and no read has taken yet; nullopt when the port
// cannot be looked at (its device has gone, or it is no serial port).
std::optional<DWORD> inputQueued(HANDLE port);

// The errors (CE_FRAME, CE_OVERRUN, ...) that every look at `port` has found since the last
// call, this one's included; nullopt when the port cannot be looked at.
std::optional<DWORD> takeErrors(HANDLE port);

} // namespace CommStatus
