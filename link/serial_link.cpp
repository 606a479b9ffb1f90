#include "serial_link.h"

#include "commands.h"
#include "log_entry.h"
#include "port_number.h"
#include "user_messages.h"

namespace {

// Whether the port field's text is port `number` written plainly, the blanks its reading drops
// apart.
bool showsItsNumber(QString field, int number)
{
    field.removeIf(isPortFieldBlank);
    return field == QString::number(number);
}

} // namespace

SerialLink::SerialLink(TrafficLog &rx1, TrafficLog &tx1, FieldText portField, QObject *parent,
                       std::unique_ptr<LineEventWatch::Driver> lineDriver)
    : QObject(parent)
    , Rx1(rx1)
    , Tx1(tx1)
    , m_portField(std::move(portField))
    , MSComm1(m_clock, std::move(lineDriver), this)
{
    connect(&MSComm1, &CommPort::received, this, &SerialLink::MSComm1OnComm);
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
    Failure failure = MSComm1.setCommPort(*number);
    if (!failure)
        failure = MSComm1.open();
    // The user reads of the port named in the field: where that is not what the field shows
    // (letters, full-width digits, 3.5), how the field was read comes first.
    if (failure && !showsItsNumber(field, *number))
        return UserMessages::portFieldReadAs(field, *number) + *failure;
    return failure;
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
    // What arrived during the wait, or is still waiting for its arrival to end, is logged as the
    // port closes; it would otherwise die with the port.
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

void SerialLink::MSComm1OnComm(const QString &entry)
{
    Rx1.append(entry);
}

void SerialLink::onDeviceLost()
{
    // The port has logged the loss by now, so that the receive log shows it as it is reported.
    // A device that has gone has no line left to guard, whatever became of its guard.
    static_cast<void>(MSComm1.close());
    Q_EMIT lineLost(UserMessages::deviceLost(MSComm1.commPort()));
}
