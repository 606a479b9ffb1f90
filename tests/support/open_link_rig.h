#pragma once

#include "failure.h"
#include "link_rig.h"
#include "pty_device.h"

#include <QString>

// The link rig's link, open on a pty device published as COM3: where most link tests start.
// `opening` is how that went, which a test verifies first.
struct OpenLinkRig
{
    LinkRig linked;
    PtyDevice device;
    TrafficLog &rx = linked.rx;
    TrafficLog &tx = linked.tx;
    SerialLink &link = linked.link;
    const Failure opening = open();

private:
    Failure open()
    {
        if (!device.publishAs(3))
            return QStringLiteral("the pty device could not be published as COM3");
        return link.init1com();
    }
};
