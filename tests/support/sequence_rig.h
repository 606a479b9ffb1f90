#pragma once

#include "dial_sequencer.h"
#include "link_rig.h"
#include "pty_device.h"

#include <QString>

// The dial sequence as the window holds it, on the link rig's link (its clock at 10:15:02) to a pty
// device published as COM3. Its handlers are driven directly: nothing runs the event loop between a
// step and its check unless the test does, so no real tick can interfere.
struct SequenceRig
{
    SequenceRig() { published = device.publishAs(3); }

    DialSequencer::State state() const { return sequencer.state(); }
    bool dialled() { return device.received().contains("/H11"); }

    // Whether the device could be published as COM3; nothing else here can fail.
    bool published = false;
    LinkRig linked;
    PtyDevice device;
    TrafficLog &rx = linked.rx;
    TrafficLog &tx = linked.tx;
    QString &portField = linked.portField;
    SerialLink &link = linked.link;
    QString numberField = QStringLiteral("0120-000-000");
    DialSequencer sequencer {link, [this] {
                                 return numberField;
                             }};
};
