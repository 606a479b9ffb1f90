#include "simulated_device.h"

#include "commands.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QByteArray bytes(QLatin1StringView text)
{
    return QByteArray(text.data(), text.size());
}

const QByteArray kLineEnd = bytes(Commands::kLineEnd);
const QByteArray kRingOn = "RING:ON"_ba;
const QByteArray kDialOn = "DIAL:ON"_ba;

// A line that never ends must not grow without bound; past this it is taken as ended.
constexpr qsizetype kMaxLineLength = 4096;

// 回線状態良好 ("line condition good") in Shift_JIS, so that chatter carries double-byte text
// that a chunk boundary can cut in half.
const QByteArray kLineGood = "\x89\xf1\x90\xfc\x8f\xf3\x91\xd4\x97\xc7\x8d\x44"_ba;

} // namespace

SimulatedDevice::SimulatedDevice(DeviceMode mode, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
{
    connect(&m_chatterTimer, &QTimer::timeout, this, &SimulatedDevice::chatter);
}

void SimulatedDevice::startChatter(int bytesPerSecond)
{
    m_chatterRate = bytesPerSecond;
    m_chatterClock.start();
    m_chatterTimer.start(50ms);
}

void SimulatedDevice::hear(QByteArrayView chunk)
{
    // CR LF, LF and CR all end a line: a CR LF is a line end and a blank line, and blank lines are
    // ignored.
    for (const char c : chunk) {
        const bool lineEnd = c == '\r' || c == '\n';
        if (!lineEnd)
            m_line.append(c);
        if ((lineEnd || m_line.size() >= kMaxLineLength) && !m_line.isEmpty())
            answer(std::exchange(m_line, {}));
    }
}

void SimulatedDevice::answer(const QByteArray &line)
{
    Q_EMIT lineHeard(line);

    QByteArray reply;
    if (line == bytes(Commands::kStatusQuery)) {
        reply = status();
    } else if (line == bytes(Commands::kPreDial)) {
        reply = "OK OFF HOOK"_ba;
    } else if (line == bytes(Commands::kHangUp)) {
        reply = "OK ON HOOK"_ba;
    } else if (line.startsWith(bytes(Commands::kDialPrefix))) {
        reply = "DIALING "_ba + line.mid(Commands::kDialPrefix.size());
        Q_EMIT dialed();
    } else {
        reply = "ERROR"_ba;
    }
    if (m_mode != DeviceMode::Silent)
        Q_EMIT says(reply + kLineEnd);
}

QByteArray SimulatedDevice::status()
{
    const QByteArray ringOff = bytes(Commands::kRingOff);
    const QByteArray dialOff = bytes(Commands::kDialOff);
    switch (m_mode) {
    case DeviceMode::Busy:
        return "STATUS "_ba + ringOff + ' ' + kDialOn;
    case DeviceMode::Split:
        return std::exchange(m_ringOffNext, !m_ringOffNext)
            ? "STATUS "_ba + ringOff + ' ' + kDialOn
            : "STATUS "_ba + kRingOn + ' ' + dialOff;
    case DeviceMode::Idle:
    case DeviceMode::Silent:
        break;
    }
    return "STATUS "_ba + ringOff + ' ' + dialOff;
}

void SimulatedDevice::chatter()
{
    // Paced by the clock, not by the timer's ticks, so that a late tick does not lower the rate.
    const qint64 due = m_chatterClock.elapsed() * m_chatterRate / 1000 - m_chatterSent;
    QByteArray out;
    while (out.size() < due) {
        if (m_chatterLine.isEmpty()) {
            m_chatterLine = "NOTE "_ba + QByteArray::number(++m_chatterCount).rightJustified(5, '0')
                + " LINE LEVEL -12dBm "_ba + kLineGood + kLineEnd;
        }
        const qsizetype take = qMin(due - out.size(), m_chatterLine.size());
        out += m_chatterLine.first(take);
        m_chatterLine.remove(0, take);
    }
    m_chatterSent += out.size();
    if (!out.isEmpty())
        Q_EMIT says(out);
}
