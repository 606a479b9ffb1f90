#pragma once

#include "grid_timer.h"
#include "log_pane.h"
#include "marker_search.h"

#include <QObject>
#include <QTimer>

#include <functional>

class SerialLink;

// The dial sequence: Dial opens the link and starts a status poll every 2 s and an idle watch
// on a 100 ms grid; as soon as the receive pane holds both idle markers, the watch dials and stops
// both timers. Stop closes the link. The timers' state is the sequence's whole state. The watch
// looks only at grid points after something arrived, since the markers can only come with it.
class DialSequencer : public QObject
{
    Q_OBJECT

public:
    using FieldText = std::function<QString()>;

    // `numberField` gives the number field's text, read at the moment of dialling.
    DialSequencer(SerialLink &link, LogPane &rx1, FieldText numberField, QObject *parent = nullptr);

    // Runs once when the window loads, before it takes input.
    void load();
    void dial1Click();
    void hang1Click();
    // The status poll and the idle watch, run by their timers.
    void Timer1Timer();
    void Timer11Timer();
    // The window is going away: no tick may run after this.
    void end();

Q_SIGNALS:
    // Dial or Stop failed; the message says why.
    void failed(const QString &message);

private:
    void emptyRx1();

    SerialLink &m_link;
    LogPane &Rx1;
    FieldText m_numberField;
    QTimer Timer1 {this};
    GridTimer Timer11 {this};
    MarkerSearch m_idleMarkers;
};
