#pragma once

#include "comm_port.h"
#include "device_link.h"
#include "failure.h"
#include "log_entry.h"
#include "traffic_log.h"

#include <QObject>
#include <QTime>

#include <chrono>
#include <functional>

// The serial link: opens and closes the port, sends commands, and keeps the two traffic logs:
// what the device sent in `Rx1`, what was sent to it in `Tx1`.
class SerialLink : public QObject, public DeviceLink
{
    Q_OBJECT

public:
    using Clock = CommPort::Clock;
    using FieldText = std::function<QString()>;
    // How long a hang-up may take to reach the OS before the port closes anyway.
    static constexpr std::chrono::milliseconds kHangUpDrain {500};

    // `portField` gives the port field's text, read each time the port is opened; `lineDriver`
    // is what asks the port's driver for the line's events.
    SerialLink(TrafficLog &rx1, TrafficLog &tx1, FieldText portField, QObject *parent = nullptr,
               std::unique_ptr<LineEventWatch::Driver> lineDriver = LineEventWatch::ttyDriver());

    void setClock(Clock clock)
    {
        m_clock = clock;
        MSComm1.setClock(std::move(clock));
    }
    bool isOpen() const override { return MSComm1.isOpen(); }

    // Opens the port that the port field names; does nothing while it is open.
    [[nodiscard]] Failure init1com() override;
    // Hangs up and closes the port; does nothing while it is closed. The port closes even when
    // the hang-up cannot be written or cannot leave in time, which is then the failure, as is a
    // guard that had stopped working.
    [[nodiscard]] Failure end1com() override;
    // Sends one command line and then logs it.
    [[nodiscard]] Failure Tx1out(const QString &text) override;
    TrafficLog &receiveLog() override { return Rx1; }

Q_SIGNALS:
    // The device went away while the port was open; the port is closed now.
    void lineLost(const QString &message);
    // The port is open, but a kill of Korvane would leave its line as it is; the call goes on.
    void unguarded(const QString &message);

private:
    // The receive handler: appends to `Rx1` an entry of what the port received.
    void MSComm1OnComm(const QString &entry);
    void onDeviceLost();

    TrafficLog &Rx1;
    TrafficLog &Tx1;
    FieldText m_portField;
    Clock m_clock = StampClock();
    CommPort MSComm1;
};
