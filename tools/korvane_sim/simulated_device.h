#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How the device answers; each mode but Idle plays one way a real device can keep Korvane from
// dialing.
enum class DeviceMode {
    Idle, // every status holds both idle markers
    Busy, // a call is up: the markers are never both OFF
    Split, // the two markers come in turns, one per status, never together
    Silent, // hears everything, answers nothing
};

// The telephone-line device itself: it hears Korvane's command lines and decides what to say back.
// It knows nothing of ports; whatever carries its bytes connects to hear() and says().
class SimulatedDevice : public QObject
{
    Q_OBJECT

public:
    explicit SimulatedDevice(DeviceMode mode, QObject *parent = nullptr);

    // Streams free text at `bytesPerSecond` between its answers, as a device with a debug
    // console left on does.
    void startChatter(int bytesPerSecond);

    // Bytes as they come off the line, in whatever chunks the line delivers them.
    void hear(QByteArrayView chunk);

Q_SIGNALS:
    void lineHeard(const QByteArray &line);
    void dialed();
    void says(const QByteArray &bytes);

private:
    void answer(const QByteArray &line);
    QByteArray status();
    void chatter();

    DeviceMode m_mode;
    QByteArray m_line;
    bool m_ringOffNext = true;

    int m_chatterRate = 0;
    QTimer m_chatterTimer;
    QElapsedTimer m_chatterClock;
    qint64 m_chatterSent = 0;
    QByteArray m_chatterLine;
    int m_chatterCount = 0;
};
