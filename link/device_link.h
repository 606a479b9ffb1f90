#pragma once

#include "failure.h"

#include <QString>

class TrafficLog;

// The link to the device as the dial sequence drives it. The sequence needs no more of it than
// this, so that its state table can run against a stand-in as well as against the port.
class DeviceLink
{
public:
    virtual ~DeviceLink() = default;

    virtual bool isOpen() const = 0;
    // Opens the port that the port field names; does nothing while it is open.
    [[nodiscard]] virtual Failure init1com() = 0;
    // Hangs up and closes the port; does nothing while it is closed.
    [[nodiscard]] virtual Failure end1com() = 0;
    // Sends one command line and then logs it; with the port closed it fails and logs nothing.
    [[nodiscard]] virtual Failure Tx1out(const QString &text) = 0;
    // What the device sent, each arrival appended as it came: `Rx1`.
    virtual TrafficLog &receiveLog() = 0;
};
