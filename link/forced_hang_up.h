#pragma once

// The hang-up sent when Korvane ends without closing the port. It starts with a line end of its
// own: Korvane may have died in the middle of a command, and the device must read "/H00" as a
// line by itself, not as the tail of a half-sent dial command. A spare empty line is harmless to
// a device that reads commands line by line; a hang-up run into the previous line is not.
namespace ForcedHangUp {

constexpr char kLine[] = "\r\n/H00\r\n";
constexpr int kSize = sizeof kLine - 1;

// How long a forced hang-up may wait for room on a port that is not taking output.
constexpr int kWriteMs = 1000;

} // namespace ForcedHangUp
