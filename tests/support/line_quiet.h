#pragma once

#include "arrival_timer.h"
#include "pty_device.h"
#include "serial_link.h"

#include <QObject>
#include <QSerialPort>

// Whether the link has made entries of everything the device sent so far: its port has read
// every byte the device's end holds, and the line went quiet after the last of them, which ends
// the arrival. Until the device sends again no entry can follow. Bytes the device has written
// may still be on their way into the port's input queue: a test first waits for them to be
// read.
class LineQuiet
{
public:
    LineQuiet(const SerialLink &link, const PtyDevice &device)
        : m_device(device)
    {
        QObject::connect(link.findChild<QSerialPort *>(), &QSerialPort::readyRead, &m_context,
                         [this] { m_quiet = false; });
        QObject::connect(link.findChild<ArrivalTimer *>(), &ArrivalTimer::ended, &m_context,
                         [this](bool quiet) {
                             if (quiet)
                                 m_quiet = true;
                         });
    }

    bool operator()() const { return m_quiet && m_device.unread() == 0; }

private:
    const PtyDevice &m_device;
    QObject m_context;
    bool m_quiet = true;
};
