#include "options.h"

#include <QCommandLineParser>

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultChatterRate = 1000;
constexpr int kMaxChatterRate = 10'000'000;
constexpr int kMaxHangUpAfterSeconds = 86'400;

const auto kDescription
    = uR"(Plays Korvane's telephone-line device on a pseudo-terminal published as
COM N: the link comN in the port-link folder, $XDG_CONFIG_HOME/korvane/ports
(~/.config/korvane/ports when XDG_CONFIG_HOME is unset), points at the
pseudo-terminal. An existing comN is replaced only when it is a dangling link,
as a killed simulator leaves; anything else there, a file, a directory or a
link to something that exists, makes the simulator refuse to start.

The idle device answers "/S" with "STATUS RING:OFF DIAL:OFF", "/H11" with
"OK OFF HOOK", "/D,,,<number>" with "DIALING <number>", "/H00" with
"OK ON HOOK" and any other line with "ERROR", each ending in CR LF. It takes
lines ending in CR LF, LF or CR, and ignores blank ones. Bytes are bytes: the
number comes back exactly as received.

Standard output, one line per event, flushed as written:
  korvane-sim: COM<N> <link path> -> <pty path>
      once, as soon as the link exists
  HH:MM:SS.zzz RX <text>
      a line received from Korvane, without its line end
  HH:MM:SS.zzz TX <text>
      bytes sent to Korvane, exactly as written (a whole answer, or a chunk
      of chatter), line end included
In <text>, bytes 0x20-0x7E other than '\' stand for themselves; '\' is \\,
CR is \r, LF is \n, TAB is \t and any other byte is \xNN (upper-case hex).
Bytes that nobody reads once the pseudo-terminal's buffer is full are
dropped and left out of TX. Notices go to standard error.

It stops on SIGINT, SIGTERM or SIGHUP, removing its link. Exit status: 0 when
stopped by one of these or after --hangup-after, 1 for a bad command line, 2
when it could not open a pseudo-terminal or publish the link, or when the
pseudo-terminal failed.)"_s;

std::nullopt_t usageError(const QString &message)
{
    std::fprintf(stderr, "korvane-sim: %s\n", qPrintable(message));
    return std::nullopt;
}

} // namespace

std::optional<SimOptions> SimOptions::parse(const QStringList &arguments)
{
    const QCommandLineOption port(u"port"_s, u"Publish the device as COM N (default 3)."_s, u"N"_s);
    const QCommandLineOption busy(
        u"busy"_s, u"A call is up: every status reads \"RING:OFF DIAL:ON\", never both OFF."_s);
    const QCommandLineOption silent(u"silent"_s, u"Hear every line, answer none."_s);
    const QCommandLineOption split(
        u"split"_s,
        u"Answer each /S with only one of the two OFF markers, in turns: \"RING:OFF DIAL:ON\","
        " then \"RING:ON DIAL:OFF\", and so on, so that the two stand only in consecutive"
        " answers, never in one."_s);
    const QCommandLineOption chatty(
        u"chatty"_s,
        u"Stream numbered free-text NOTE lines, with Shift_JIS text in them, at BYTES_PER_SEC"
        " (default %1) in chunks every 50 ms, answers still given in between. Write it as"
        " --chatty or --chatty=BYTES_PER_SEC."_s.arg(kDefaultChatterRate),
        u"BYTES_PER_SEC"_s);
    const QCommandLineOption hangUpAfter(
        u"hangup-after"_s,
        u"SECONDS (decimals allowed) after the first dial command, close the pseudo-terminal,"
        " so that Korvane's end sees the line hang up, and exit removing the link."_s,
        u"SECONDS"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    parser.addHelpOption();
    parser.addOptions({port, busy, silent, split, chatty, hangUpAfter});

    // QCommandLineParser has no optional option values; a bare --chatty means the default rate.
    QStringList withDefaults = arguments;
    for (QString &argument : withDefaults) {
        if (argument == "--chatty"_L1)
            argument += u"=%1"_s.arg(kDefaultChatterRate);
    }
    parser.process(withDefaults);
    if (!parser.positionalArguments().isEmpty())
        return usageError("unexpected argument "_L1 + parser.positionalArguments().first());

    SimOptions options;
    if (parser.isSet(port)) {
        bool ok = false;
        options.port = parser.value(port).toInt(&ok);
        if (!ok || options.port < 1)
            return usageError(u"--port takes a whole number from 1 up"_s);
    }

    if (int(parser.isSet(busy)) + int(parser.isSet(silent)) + int(parser.isSet(split)) > 1)
        return usageError(u"--busy, --silent and --split exclude each other"_s);
    if (parser.isSet(busy))
        options.mode = DeviceMode::Busy;
    else if (parser.isSet(silent))
        options.mode = DeviceMode::Silent;
    else if (parser.isSet(split))
        options.mode = DeviceMode::Split;

    if (parser.isSet(chatty)) {
        bool ok = false;
        options.chatterRate = parser.value(chatty).toInt(&ok);
        if (!ok || options.chatterRate < 1 || options.chatterRate > kMaxChatterRate)
            return usageError(
                u"--chatty takes a whole number of bytes per second from 1 to %1"_s.arg(
                    kMaxChatterRate));
    }

    if (parser.isSet(hangUpAfter)) {
        bool ok = false;
        const double seconds = parser.value(hangUpAfter).toDouble(&ok);
        if (!ok || !(seconds >= 0 && seconds <= kMaxHangUpAfterSeconds))
            return usageError(u"--hangup-after takes a number of seconds from 0 to %1"_s.arg(
                kMaxHangUpAfterSeconds));
        options.hangUpAfterMs = int(std::lround(seconds * 1000));
    }
    return options;
}
