#pragma once

#include <QtGlobal>

// The open port as the OS names it, what QSerialPort::handle() gives: a descriptor, or on
// Windows a handle.
#ifdef Q_OS_WIN
using PortHandle = void *; // HANDLE
#else
using PortHandle = int;
#endif
