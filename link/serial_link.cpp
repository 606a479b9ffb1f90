#include "serial_link.h"

#include "commands.h"
#include "log_entry.h"
#include "port_number.h"
#include "user_messages.h"

SerialLink::SerialLink(TrafficLog &rx1, TrafficLog &tx1, FieldText portField, QObject *parent,
                       std::unique_ptr<LineEventWatch::Driver> lineDriver)
    : QObject(parent)
    , Rx1(rx1)
    , Tx1(tx1)
    , m_portField(std::move(portField))
    , MSComm1(std::move(lineDriver), this)
{
    connect(&MSComm1, &CommPort::bytesRead, this,
            [this](const QByteArray &bytes) { m_arrivals.bytes(bytes); });
    connect(&MSComm1, &CommPort::inputQuiet, this, [this] { MSComm1OnComm(m_arrivals.quiet()); });
    connect(&MSComm1, &CommPort::inputCut, this, [this] { MSComm1OnComm(m_arrivals.cut()); });
    connect(&MSComm1, &CommPort::lineEvent, this,
            [this] { MSComm1OnComm(m_arrivals.lineEvent()); });
    connect(&MSComm1, &CommPort::deviceLost, this, &SerialLink::onDeviceLost);
    connect(&MSComm1, &CommPort::unguarded, this, &SerialLink::unguarded);
}

Failure SerialLink::init1com()
{
    if (MSComm1.isOpen())
        return {};
    const QString field = m_portField();
    const std::optional<qint16> number = portNumberFromText(field);
    if (!number)
        return UserMessages::portNumberOutOfRange(field);
    if (Failure failure = MSComm1.setCommPort(*number))
        return failure;
    return MSComm1.open();
}

Failure SerialLink::end1com()
{
    if (!MSComm1.isOpen())
        return {};
    // Kept open, a port whose hang-up failed would hold the line with no one left to hang up:
    // it closes whatever the write did.
    Failure failure = Tx1out(Commands::line(Commands::kHangUp));
    if (failure) {
        failure = *failure + UserMessages::hangUpNotSent();
    } else if (!MSComm1.waitForOutput(kHangUpDrain)) {
        // Closing discards what the port has not yet handed to the OS, and the hang-up must reach
        // the line. The transmit log shows the hang-up as handed to the port; this says it may not
        // have left.
        failure = UserMessages::hangUpNotDrained(MSComm1.commPort(), int(kHangUpDrain.count()),
                                                 MSComm1.pendingOutput());
    }
    // What arrived during the wait, or is still waiting for its arrival to end, would otherwise
    // die with the port.
    MSComm1.readWaitingInput();
    MSComm1OnComm(m_arrivals.closing());
    if (const Failure unguarded = MSComm1.close())
        failure = failure ? *failure + u'\n' + *unguarded : unguarded;
    return failure;
}

Failure SerialLink::Tx1out(const QString &text)
{
    const QByteArray bytes = ShiftJis::encode(text);
    if (Failure failure = MSComm1.output(bytes))
        return failure;
    // The log shows what went out, so a character that had to be sent as "?" shows as "?".
    Tx1.append(logEntry(m_clock(), ShiftJis::Decoder().decode(bytes)));
    return {};
}

void SerialLink::MSComm1OnComm(const std::optional<QString> &entry)
{
    if (entry)
        Rx1.append(*entry);
}

void SerialLink::onDeviceLost(const QString &reason)
{
    // The loss is logged before it is reported, so that the receive log shows it by then.
    MSComm1OnComm(m_arrivals.deviceGone());
    // A device that has gone has no line left to guard, whatever became of its guard.
    static_cast<void>(MSComm1.close());
    Q_EMIT lineLost(UserMessages::deviceLost(MSComm1.commPort(), reason));
}
