#pragma once

#include <QByteArray>
#include <QString>

// The simulator's standard output, which scripts parse; --help documents the format. Each line is
// flushed as it is written, so that a reader sees it at once even through a pipe.
namespace ConsoleLog {

// "korvane-sim: COM<port> <link> -> <pty>", once the link exists.
void published(int port, const QString &linkPath, const QString &ptyPath);
// "HH:MM:SS.zzz RX <line>": a line received, without its line end.
void received(const QByteArray &line);
// "HH:MM:SS.zzz TX <bytes>": bytes sent, exactly as written.
void sent(const QByteArray &bytes);

} // namespace ConsoleLog
