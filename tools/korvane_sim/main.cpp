// korvane-sim: a simulated telephone-line device for Korvane, on a pseudo-terminal published as a
// COM port. `korvane-sim --help` describes the options and the output.

#include "console_log.h"
#include "options.h"
#include "port_link.h"
#include "port_locator.h"
#include "pty_line.h"
#include "quit_signals.h"
#include "simulated_device.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void notice(const QString &message)
{
    std::fprintf(stderr, "korvane-sim: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char **argv)
{
    QuitSignals::block();
    // A log reader that goes away must not kill the simulator before it removes its link.
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    app.setApplicationName(u"korvane-sim"_s);
    const std::optional<SimOptions> options = SimOptions::parse(app.arguments());
    if (!options)
        return 1;

    QString error;
    PtyLine line;
    if (!line.open(&error)) {
        notice(error);
        return 2;
    }
    PortLink link;
    const QString linkPath = PortLocator::linkPath(options->port);
    if (!link.claim(linkPath, line.slavePath(), &error)) {
        notice(error);
        return 2;
    }
    QuitSignals quitSignals;
    ConsoleLog::published(options->port, linkPath, line.slavePath());

    SimulatedDevice device(options->mode);
    QObject::connect(&line, &PtyLine::received, &device, &SimulatedDevice::hear);
    QObject::connect(&device, &SimulatedDevice::lineHeard, &device, &ConsoleLog::received);
    bool dropping = false;
    QObject::connect(&device, &SimulatedDevice::says, &line, [&](const QByteArray &bytes) {
        const QByteArray written = line.write(bytes);
        if (!written.isEmpty())
            ConsoleLog::sent(written);
        // One notice per spell of dropping, not one per chunk of chatter.
        if (written.size() < bytes.size() && !std::exchange(dropping, true))
            notice(u"the pseudo-terminal is full; dropping what nobody reads"_s);
        else if (written.size() == bytes.size())
            dropping = false;
    });
    if (options->chatterRate > 0)
        device.startChatter(options->chatterRate);

    QTimer hangUpTimer;
    hangUpTimer.setSingleShot(true);
    // A coarse timer may fire up to 5% early; the hang-up is meant to come no sooner than asked.
    hangUpTimer.setTimerType(Qt::PreciseTimer);
    if (options->hangUpAfterMs >= 0) {
        hangUpTimer.setInterval(options->hangUpAfterMs);
        QObject::connect(&device, &SimulatedDevice::dialed, &hangUpTimer,
                         qOverload<>(&QTimer::start), Qt::SingleShotConnection);
    }
    QObject::connect(&hangUpTimer, &QTimer::timeout, &line, [&] {
        notice(u"hanging up"_s);
        line.hangUp();
        app.quit();
    });

    QObject::connect(&quitSignals, &QuitSignals::caught, &app, [&](int signalNumber) {
        notice(u"stopping on signal %1"_s.arg(signalNumber));
        app.quit();
    });
    QObject::connect(&line, &PtyLine::failed, &app, [&](const QString &reason) {
        notice(reason);
        app.exit(2);
    });

    // The link goes with `link` when main returns, whichever way the loop ended.
    return app.exec();
}
