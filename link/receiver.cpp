#include "receiver.h"

#include <utility>

Receiver::Receiver(Clock clock, QObject *parent)
    : QObject(parent)
    , m_timer(this)
    , m_assembler(std::move(clock))
{
    connect(&m_timer, &ArrivalTimer::ended, this, &Receiver::onArrivalEnded);
}

void Receiver::bytesRead(QByteArrayView bytes)
{
    m_arrivalHasBytes = true;
    m_assembler.bytes(bytes);
    // After the bytes, so that a cut at this read takes them.
    m_timer.bytesArrived();
}

void Receiver::lineEvent()
{
    hand(m_assembler.lineEvent());
}

void Receiver::deviceGone()
{
    hand(m_assembler.deviceGone());
}

void Receiver::closing(QByteArrayView last)
{
    // Taken with what is waiting, in one piece, not as bytes of an arrival that the timer could
    // cut.
    m_assembler.bytes(last);
    hand(m_assembler.closing());
    m_timer.stop();
}

void Receiver::onArrivalEnded(bool quiet)
{
    hand(quiet ? m_assembler.quiet() : m_assembler.cut());
    if (std::exchange(m_arrivalHasBytes, false))
        Q_EMIT arrivalEnded();
}

void Receiver::hand(const std::optional<QString> &text)
{
    if (text)
        Q_EMIT entry(*text);
}
