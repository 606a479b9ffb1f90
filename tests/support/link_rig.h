#pragma once

#include "line_event_watch.h"
#include "port_folder.h"
#include "serial_link.h"
#include "traffic_log.h"

#include <QString>
#include <QTime>

#include <memory>

// The link as the window holds it: two traffic logs, a port field, a clock pinned to 10:15:02, in
// a port-link folder of its own. `lineDriver` is what asks the port's driver for the line's
// events.
struct LinkRig
{
    explicit LinkRig(const QString &field = QStringLiteral("3"),
                     std::unique_ptr<LineEventWatch::Driver> lineDriver
                     = LineEventWatch::ttyDriver())
        : portField(field)
        , link(rx, tx, [this] { return portField; }, nullptr, std::move(lineDriver))
    {
        link.setClock([] { return QTime(10, 15, 2); });
    }

    PortFolder folder;
    TrafficLog rx;
    TrafficLog tx;
    QString portField;
    SerialLink link;
};
