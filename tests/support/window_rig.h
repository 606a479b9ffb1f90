#pragma once

#include "cid.h"
#include "dial_sequencer.h"
#include "grid_timer.h"
#include "port_folder.h"
#include "pty_device.h"
#include "serial_link.h"
#include "traffic_log.h"

#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

// The real window, shown, on a pty device published as COM3, driven by real clicks and real
// timers.
struct WindowRig
{
    explicit WindowRig(const DialSequencer::Periods &periods = DialSequencer::kPeriods)
        : window(periods)
    {
        published = device.publishAs(3);
        window.show();
    }

    void click(const char16_t *button)
    {
        QTest::mouseClick(window.findChild<QPushButton *>(QString::fromUtf16(button)),
                          Qt::LeftButton);
    }
    SerialLink *link() const { return window.findChild<SerialLink *>(); }
    TrafficLog *log(const char16_t *name) const
    {
        return window.findChild<TrafficLog *>(QString::fromUtf16(name));
    }
    QString rx() const { return log(u"Rx1")->text(); }
    // How many of the sequence's two timers, the status poll and the idle watch, are switched on.
    int timersOn() const
    {
        return int(window.findChild<QTimer *>(QStringLiteral("Timer1"))->isActive())
            + int(window.findChild<GridTimer *>(QStringLiteral("Timer11"))->isActive());
    }

    // Whether the device could be published as COM3.
    bool published = false;
    PortFolder folder;
    PtyDevice device;
    CID window;
};
