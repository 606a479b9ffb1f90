#pragma once

#include "device_link.h"
#include "grid_timer.h"
#include "marker_search.h"
#include "traffic_log.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// The dial sequence: Dial opens the link and starts a status poll every 2 s and an idle watch
// on a 100 ms grid; as soon as the receive log holds both idle markers, the watch dials and stops
// both timers. Stop closes the link. The sequence's own state is whether it polls; whether the
// port is open is the link's, which the device can change by going away, so state() reads the
// one from the sequence and the other from the link. Besides it, the idle watch's marker search
// remembers how much of the receive log it has read since the log was last emptied. The watch
// looks only at grid points after something arrived, since the markers can only come with it.
class DialSequencer : public QObject
{
    Q_OBJECT

public:
    using FieldText = std::function<QString()>;

    enum class State {
        Idle,
        Polling,
        // Polling on with the port closed, after Stop or a lost device: the poll empties the
        // receive log and sends nothing.
        PollingWithoutPort,
        // The call was dialled; the port stays open until Stop.
        Dialled,
    };
    Q_ENUM(State)

    // The status poll's and the idle watch's; they never change once the sequence is made.
    struct Periods
    {
        std::chrono::milliseconds statusPoll;
        std::chrono::milliseconds idleWatch;
    };
    static constexpr std::chrono::milliseconds kStatusPoll {2000};
    static constexpr std::chrono::milliseconds kIdleWatch {100};
    static constexpr Periods kPeriods {kStatusPoll, kIdleWatch};

    // What the window's load does is done here, since the window makes its sequence in its own
    // constructor, before it takes input: the periods are set, and both timers stay off until
    // Dial. `numberField` gives the number field's text, read at the moment of dialling.
    DialSequencer(DeviceLink &link, FieldText numberField, const Periods &periods = kPeriods,
                  QObject *parent = nullptr);

    State state() const;

    void dial1Click();
    void hang1Click();
    // The status poll, run by Timer1: empties the receive log and asks for the status.
    void Timer1Timer();
    // The idle watch, run by Timer11: dials when both idle markers stand in the receive log.
    void Timer11Timer();
    // The window is going away: no tick may run after this.
    void end();

Q_SIGNALS:
    // Dial or Stop failed; the message says why.
    void failed(const QString &message);

private:
    void emptyRx1();
    // The two timers are switched on and off together, with the state.
    void setPolling(bool polling);

    DeviceLink &m_link;
    TrafficLog &Rx1;
    FieldText m_numberField;
    bool m_polling = false;
    // Values, so that they live and die with the sequence as the window's controls do with the
    // window; parented, so that they are found by name as the window's controls are.
    QTimer Timer1 {this};
    GridTimer Timer11 {this};
    MarkerSearch m_idleMarkers;
};
