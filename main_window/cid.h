#pragma once

#include "dial_sequencer.h"
#include "traffic_log.h"

#include <QIcon>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class SerialLink;
class TrafficPane;

// The Korvane window: the two traffic panes side by side over one row of controls, the port
// field, the number field, Dial and Stop. It owns every control, the two traffic logs that the
// panes show, the serial link and the dial sequence, and hands each event to the one that handles
// it.
class CID : public QWidget
{
    Q_OBJECT

public:
    // `periods` are the dial sequence's status poll and idle watch; the program's are
    // DialSequencer::kPeriods.
    explicit CID(const DialSequencer::Periods &periods = DialSequencer::kPeriods,
                 QWidget *parent = nullptr);
    ~CID() override;

    // A telephone handset at 16 x 16 and 32 x 32.
    static QIcon icon();

    // Korvane is being ended from outside (a signal, the session's end): the window closes as it
    // does for the user, but a failure of its hang-up goes to standard error, as no one may be
    // there to read it and the ending must not wait.
    void endFromOutside();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Shows a failure without holding up the event loop: timers and the port go on meanwhile.
    void report(const QString &message);

    // What the device sent and what was sent to it: written by the link, read by the dial
    // sequence, shown by the panes. Parented, so that they are found by name as the controls are.
    TrafficLog Rx1 {this};
    TrafficLog Tx1 {this};
    TrafficPane *m_rx1Pane;
    TrafficPane *m_tx1Pane;
    QLineEdit *Tx1Port;
    QLabel *Label3;
    QLineEdit *Tx1Number;
    QLabel *Label1;
    QPushButton *dial1;
    QPushButton *hang1;
    SerialLink *m_link;
    DialSequencer *m_sequencer;
    bool m_endingFromOutside = false;
};
