#pragma once

#include "dial_sequencer.h"
#include "port_folder.h"
#include "pty_device.h"
#include "serial_link.h"
#include "traffic_log.h"

#include <QString>

// The dial sequence as the window holds it, on a pty device published as COM3, with the clock
// pinned to 10:15:02. Its handlers are driven directly: nothing runs the event loop between a
// step and its check unless the test does, so no real tick can interfere.
struct SequenceRig
{
    SequenceRig()
    {
        published = device.publishAs(3);
        link.setClock([] { return QTime(10, 15, 2); });
    }

    DialSequencer::State state() const { return sequencer.state(); }
    bool dialled() { return device.received().contains("/H11"); }

    // Whether the device could be published as COM3; nothing else here can fail.
    bool published = false;
    PortFolder folder;
    PtyDevice device;
    TrafficLog rx;
    TrafficLog tx;
    QString portField = QStringLiteral("3");
    QString numberField = QStringLiteral("0120-000-000");
    SerialLink link {rx, tx, [this] {
                         return portField;
                     }};
    DialSequencer sequencer {link, [this] {
                                 return numberField;
                             }};
};
