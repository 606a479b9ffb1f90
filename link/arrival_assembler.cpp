#include "arrival_assembler.h"

#include "log_entry.h"

ArrivalAssembler::ArrivalAssembler(Clock clock)
    : m_clock(std::move(clock))
{ }

void ArrivalAssembler::bytes(QByteArrayView bytes)
{
    m_waiting.append(bytes);
}

std::optional<QString> ArrivalAssembler::quiet()
{
    if (m_waiting.isEmpty() && !m_decoder.hasPendingLead())
        return std::nullopt;
    return take(true);
}

std::optional<QString> ArrivalAssembler::cut()
{
    // A line event may have taken the arrival's bytes already.
    if (m_waiting.isEmpty())
        return std::nullopt;
    return take(false);
}

QString ArrivalAssembler::lineEvent()
{
    return take(false);
}

QString ArrivalAssembler::deviceGone()
{
    return take(true);
}

std::optional<QString> ArrivalAssembler::closing()
{
    // Nothing follows the closing, as nothing follows an arrival the line went quiet after: a
    // lead byte still waiting after a cut is noise now, or it would be lost from the log.
    return quiet();
}

QString ArrivalAssembler::take(bool ended)
{
    const QTime time = m_clock();
    QString text = m_decoder.decode(m_waiting);
    m_waiting.clear();
    if (ended)
        text += m_decoder.flush();
    return logEntry(time, text);
}
