#pragma once

#include <QByteArray>
#include <QString>

// What a chatty device sends, and what it leaves in the receive pane: status answers, each one
// entry. They hold "RING:ON", so the idle markers are never both found and a plain search of
// the pane reads it to the end.
namespace DeviceText {

inline constexpr qsizetype kMB = 1'000'000;

// One status answer as the device sends it.
QByteArray statusLine();
// One status answer as the receive pane logs it, time stamp and line end included.
QString statusEntry();
// Status entries, `size` characters in all.
QString statusLines(qsizetype size);

// A status answer from a device that never ends its line, as the device sends it.
QByteArray unendedStatus();
// Such an answer as the receive pane logs it.
QString endlessEntry();
// Such entries, `size` characters in all: one line without a break.
QString endlessLine(qsizetype size);

} // namespace DeviceText
