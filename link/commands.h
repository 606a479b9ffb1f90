#pragma once

#include <QLatin1StringView>
#include <QString>

// The device's command language: everything Korvane sends, and the only texts it looks for in
// what comes back.
namespace Commands {

inline constexpr QLatin1StringView kLineEnd("\r\n");

inline constexpr QLatin1StringView kStatusQuery("/S");
inline constexpr QLatin1StringView kPreDial("/H11");
inline constexpr QLatin1StringView kDialPrefix("/D,,,");
inline constexpr QLatin1StringView kHangUp("/H00");

// The device is idle when its text holds both markers.
inline constexpr QLatin1StringView kRingOff("RING:OFF");
inline constexpr QLatin1StringView kDialOff("DIAL:OFF");

// One command line as it is handed to the port: the text and the line end.
inline QString line(QLatin1StringView text)
{
    return QString(text) + kLineEnd;
}

// The dial command carries the number exactly as typed, unchecked and unstripped.
inline QString dialLine(const QString &number)
{
    return kDialPrefix + number + kLineEnd;
}

} // namespace Commands
