#pragma once

#include <QString>

// Where a port number leads. A link named "comN" in the user's port-link folder wins; otherwise
// COM1-32, COM33-64 and COM65-96 are the first 32 devices of ttyS, ttyUSB and ttyACM. On Windows
// port N is Windows' own COMN, by its device name \\.\COMN, and there is no link folder.
namespace PortLocator {

// $XDG_CONFIG_HOME/korvane/ports, or ~/.config/korvane/ports when that is unset.
QString linkFolder();

// The path of the link for port `number` in linkFolder(), whether or not it exists.
QString linkPath(int number);

// The device path that port `number` names, or an empty string when no device can have it.
QString devicePath(int number);

} // namespace PortLocator
