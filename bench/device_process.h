#pragma once

#include "window_cost_options.h"

#include <QByteArray>

#include <sys/types.h>

class PtyDevice;

// The device, played on the pseudo-terminal's master by a process of its own so that none of its
// work counts against the window's: it answers the window's poll until the window dials, then
// sends what the measure asks for when told to go. It talks to the window's process over two
// pipes, a message a byte.
class DeviceProcess
{
public:
    // From the device: the window dialled; all of a burst of lines is written.
    static constexpr char kDialled = 'd';
    static constexpr char kWritten = 'w';
    // To the device: go on with the next step.
    static constexpr char kGo = 'g';

    // Forks the device's process: before any thread of Qt's exists, so that the child is alone.
    DeviceProcess(PtyDevice &device, const WindowCostOptions &options);
    ~DeviceProcess();
    DeviceProcess(const DeviceProcess &) = delete;
    DeviceProcess &operator=(const DeviceProcess &) = delete;

    // The pipe the device's messages arrive on.
    int messages() const { return m_fromDevice; }
    void tell(char message);

private:
    pid_t m_pid = -1;
    int m_fromDevice = -1;
    int m_toDevice = -1;
};

// The line rate of 38400 8N1, in bytes a second.
inline constexpr int kLineRate = 3840;

// Lines of `length` characters and a CR LF each, `size` bytes in all.
QByteArray statusLines(int length, qsizetype size);
