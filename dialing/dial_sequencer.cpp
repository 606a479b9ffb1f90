#include "dial_sequencer.h"

#include "commands.h"

#include <tuple>

using namespace Qt::StringLiterals;

DialSequencer::DialSequencer(DeviceLink &link, FieldText numberField, const Periods &periods,
                             QObject *parent)
    : QObject(parent)
    , m_link(link)
    , Rx1(link.receiveLog())
    , m_numberField(std::move(numberField))
    , m_idleMarkers({Commands::kRingOff, Commands::kDialOff})
{
    Timer1.setObjectName(u"Timer1"_s);
    Timer11.setObjectName(u"Timer11"_s);
    Timer1.setInterval(periods.statusPoll);
    Timer11.setInterval(periods.idleWatch);
    // A coarse timer may slip by 5 % of its period, 100 ms of the status poll's.
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &DialSequencer::Timer1Timer);
    connect(&Timer11, &GridTimer::timeout, this, &DialSequencer::Timer11Timer);
    connect(&Rx1, &TrafficLog::appended, &Timer11, &GridTimer::wake);
}

DialSequencer::State DialSequencer::state() const
{
    if (m_polling)
        return m_link.isOpen() ? State::Polling : State::PollingWithoutPort;
    return m_link.isOpen() ? State::Dialled : State::Idle;
}

void DialSequencer::dial1Click()
{
    emptyRx1();
    if (const Failure failure = m_link.init1com()) {
        Q_EMIT failed(*failure);
        return;
    }
    setPolling(true);
}

void DialSequencer::hang1Click()
{
    if (const Failure failure = m_link.end1com())
        Q_EMIT failed(*failure);
}

void DialSequencer::end()
{
    setPolling(false);
}

void DialSequencer::setPolling(bool polling)
{
    m_polling = polling;
    // Switched on while on, both start their periods afresh.
    if (polling) {
        Timer1.start();
        Timer11.start();
    } else {
        Timer1.stop();
        Timer11.stop();
    }
}

void DialSequencer::emptyRx1()
{
    Rx1.clear();
    // The idle watch's search resumes where it ended; an emptied log starts it over.
    m_idleMarkers.restart();
}

// The status poll. Both ticks skip a failing step without a word and go on with the next: with
// the port closed under a running sequence, the writes fail every time and that is expected.
void DialSequencer::Timer1Timer()
{
    emptyRx1();
    std::ignore = m_link.Tx1out(Commands::line(Commands::kStatusQuery));
}

// The idle watch: dials once the receive log holds both markers, reading only what arrived since
// its last look.
void DialSequencer::Timer11Timer()
{
    const qsizetype size = Rx1.size();
    if (!m_idleMarkers.foundAllIn(size, Rx1.textFrom(m_idleMarkers.readFrom(size))))
        return;
    std::ignore = m_link.Tx1out(Commands::line(Commands::kPreDial));
    std::ignore = m_link.Tx1out(Commands::dialLine(m_numberField()));
    setPolling(false);
}
