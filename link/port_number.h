#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The port number that the port field's text names. Blanks, tabs and line feeds are dropped
// anywhere; then the longest leading number counts (sign, digits, decimals, exponent, or &H / &O
// digits read as two's complement, &HFFFF being -1) and the rest is ignored; no leading number
// reads as 0. The value is rounded half to even. Empty when it does not fit a signed 16-bit
// integer.
std::optional<qint16> portNumberFromText(const QString &text);
// The blanks that reading dropped: a blank, a tab, a line feed.
bool isPortFieldBlank(QChar c);
