#pragma once

#include "arrival_assembler.h"
#include "arrival_timer.h"
#include "port_handle.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

// What the port receives, made into entries of the receive log, and handed on as each is
// finished: the bytes of each arrival, which its timer ends, and the line's events, the device's
// loss and the closing, each told here as it happens. The assembler decides what an entry holds.
class Receiver : public QObject
{
    Q_OBJECT

public:
    using Clock = ArrivalAssembler::Clock;

    explicit Receiver(Clock clock, QObject *parent = nullptr);

    void setClock(Clock clock) { m_assembler.setClock(std::move(clock)); }

    // The port opened on `line`.
    void start(PortHandle line) { m_timer.start(line); }
    // Bytes read from the line.
    void bytesRead(QByteArrayView bytes);
    // A modem line changed or the line reported an error.
    void lineEvent();
    // The device went away: the port's last entry.
    void deviceGone();
    // The port is about to close, and `last` is what it read as it closed: nothing follows.
    void closing(QByteArrayView last);

Q_SIGNALS:
    // An entry for the receive log, finished.
    void entry(const QString &text);
    // An arrival that brought bytes has ended: line errors wake no one, and this is a moment to
    // look for them.
    void arrivalEnded();

private:
    void onArrivalEnded(bool quiet);
    void hand(const std::optional<QString> &text);

    ArrivalTimer m_timer;
    ArrivalAssembler m_assembler;
    // Whether bytes were read since the last arrival ended.
    bool m_arrivalHasBytes = false;
};
