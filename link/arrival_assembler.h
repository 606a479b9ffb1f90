#pragma once

#include "shift_jis.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

// Where what the device sends becomes entries of the receive log, and the only place that
// decides what an entry holds. It has no port and no timer: its owner tells it what the port
// reported, in the order it happened, and appends each entry it yields, as it yields it. An entry
// is stamped with the time of the event that made it.
//
// Bytes join the arrival under way. The arrival becomes one entry when the line goes quiet after
// it or when it is cut while the line stays busy. A line event (a modem line's change, a line
// error) is an entry of its own, which takes what of the arrival has come so far, usually
// nothing, so that its prefix stands alone. The device's going away is one entry too, with what
// was still waiting, so that the loss shows in the log by the time it is reported. Closing the
// port logs what is still waiting, since nothing can follow it.
//
// A lead byte of a double-byte character that ends what an entry takes is line noise, one U+FFFD,
// once nothing can follow it: when the line went quiet (its trail would have come back to back
// with it, and joined with whatever the device sends next it would hide the start of that, a
// marker perhaps), when the device went away, when the port closes. After a cut or a line event,
// with the line still busy, it waits for its trail in the next entry; should the line then go
// quiet instead, or the port close, it shows as noise in an entry of its own rather than not at
// all.
class ArrivalAssembler
{
public:
    using Clock = std::function<QTime()>;

    explicit ArrivalAssembler(Clock clock);
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Bytes read from the line.
    void bytes(QByteArrayView bytes);
    // The line has been quiet since the last bytes: the arrival is over.
    [[nodiscard]] std::optional<QString> quiet();
    // The arrival has lasted as long as an arrival may, and the line is still busy.
    [[nodiscard]] std::optional<QString> cut();
    // A modem line changed or the line reported an error.
    [[nodiscard]] QString lineEvent();
    // The device went away: the port's last entry. Nothing follows it but the closing.
    [[nodiscard]] QString deviceGone();
    // The port is about to close. A lead byte that waits after a cut, with nothing after it, is
    // an entry of its own, one U+FFFD.
    [[nodiscard]] std::optional<QString> closing();

private:
    // What has come since the last entry, as one entry; `ended` when nothing can follow it.
    QString take(bool ended);

    Clock m_clock;
    QByteArray m_waiting;
    ShiftJis::Decoder m_decoder;
};
