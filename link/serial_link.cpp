#include "serial_link.h"

#include "commands.h"
#include "log_entry.h"
#include "port_number.h"

using namespace Qt::StringLiterals;

namespace {

// How long a hang-up may take to reach the OS before the port closes anyway.
constexpr std::chrono::milliseconds kHangUpDrain {500};

} // namespace

SerialLink::SerialLink(TrafficLog &rx1, TrafficLog &tx1, FieldText portField, QObject *parent,
                       std::unique_ptr<LineEventWatch::Driver> lineDriver)
    : QObject(parent)
    , Rx1(rx1)
    , Tx1(tx1)
    , m_portField(std::move(portField))
    , MSComm1(std::move(lineDriver))
{
    connect(&MSComm1, &CommPort::notified, this, &SerialLink::MSComm1OnComm);
    connect(&MSComm1, &CommPort::inputPaused, this, &SerialLink::onInputPaused);
    connect(&MSComm1, &CommPort::deviceLost, this, &SerialLink::onDeviceLost);
}

Failure SerialLink::init1com()
{
    if (MSComm1.isOpen())
        return {};
    const QString field = m_portField();
    const std::optional<qint16> number = portNumberFromText(field);
    if (!number) {
        return u"COMポートの番号「%1」はポート番号として扱える範囲（-32768〜32767）を超えています。1〜96 などの番号を入れてください。"_s
            .arg(field);
    }
    if (Failure failure = MSComm1.setCommPort(*number))
        return failure;
    if (Failure failure = MSComm1.open())
        return failure;
    m_decoder = {};
    return {};
}

Failure SerialLink::end1com()
{
    if (!MSComm1.isOpen())
        return {};
    if (Failure failure = Tx1out(Commands::line(Commands::kHangUp)))
        return failure;
    // Closing discards what the port has not yet handed to the OS, and the hang-up must reach
    // the line.
    if (!MSComm1.waitForOutput(kHangUpDrain)) {
        // The transmit log shows the hang-up as handed to the port; this says it may not have
        // left.
        qWarning("COM%d: 切断コマンド（/H00）が %d ms のうちに送り出せず、未送信の %lld バイトを"
                 "捨ててポートを閉じます。",
                 MSComm1.commPort(), int(kHangUpDrain.count()), qlonglong(MSComm1.pendingOutput()));
    }
    // What arrived during the wait, or is still waiting for its burst to end, would otherwise die
    // with the port; nothing can follow it.
    if (MSComm1.hasInput())
        MSComm1OnComm(true);
    MSComm1.close();
    return {};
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

void SerialLink::MSComm1OnComm(bool inputEnded)
{
    const QTime time = m_clock();
    QString text = m_decoder.decode(MSComm1.input());
    // A lead byte that ends an arrival after which the line went quiet is line noise: its trail
    // would have come back to back with it, and joined with whatever the device sends next it
    // would hide the start of that, a marker perhaps. One that ends an arrival cut short while
    // the line was still busy waits for its trail in the next arrival.
    if (inputEnded)
        text += m_decoder.flush();
    Rx1.append(logEntry(time, text));
    Q_EMIT received();
}

void SerialLink::onInputPaused()
{
    // A lead byte that waited for its trail after a cut, and the line went quiet instead: it
    // shows as noise in an entry of its own rather than not at all.
    if (m_decoder.hasPendingLead())
        MSComm1OnComm(true);
}

void SerialLink::onDeviceLost(const QString &reason)
{
    MSComm1.close();
    Q_EMIT lineLost(
        u"COM%1 との接続が切れました（%2）。機器をつなぎ直してから、もう一度発信してください。"_s
            .arg(MSComm1.commPort())
            .arg(reason));
}
