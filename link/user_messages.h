#pragma once

#include <QString>
#include <QtGlobal>

// Every failure of the link that the user reads, and the link's warnings, worded in one place so
// that they can be read, reviewed and translated together. Each takes what it needs to say; where
// the OS words a reason itself, it comes in as `reason`. Where Windows and Linux differ (how a
// port number finds its device, what to do when it cannot be opened), the wording is the
// platform's own.
namespace UserMessages {

// How a port is named to the user: "COM3".
QString portName(int number);
// How a guarded port is named in warnings: the port and the device behind it.
QString guardedPortName(int number, const QString &device);

// A device reached through a link, as the user set it up.
QString linkedDevice(const QString &link, const QString &device);

// The port field's text does not fit a port number at all.
QString portNumberOutOfRange(const QString &field);
// Put before the failure to open a port whose number is not what the port field shows: how the
// field's text `field` was read as port `number`.
QString portFieldReadAs(const QString &field, int number);
// No device can have port `number`.
QString noSuchPort(int number);
// Opening port `number` failed. `target` names the device as the user set it up.
QString deviceNotFound(int number, const QString &target, const QString &reason);
#ifndef Q_OS_WIN
// Windows refuses a port that another program holds and one the user may not open alike; only
// here can the two be told apart.
QString accessDenied(int number, const QString &target, const QString &reason);
// What port `number` leads to is no serial device: a regular file, a FIFO, /dev/null.
QString notASerialDevice(int number, const QString &target);
#endif
// Another program holds the port: by the device's exclusive use, which the OS gives `reason` for,
// or by its lock file, for which there is no reason to give (`reason` empty).
QString portInUse(int number, const QString &target, const QString &reason = {});
QString openFailed(int number, const QString &target, const QString &reason);

QString portNotOpen(int number);
QString writeFailed(int number, const QString &reason);
// Follows the write's failure when the hang-up could not be sent at a close.
QString hangUpNotSent();
// The device went away, or the port can no longer read from it. What the OS says then names no
// cause a user could act on (when the line hung up, no call failed), so it is not given.
QString deviceLost(int number);

// The hang-up was handed to the port, which closed before it could leave.
QString hangUpNotDrained(int number, int waitedMs, qint64 pendingBytes);

// What the guard of a port failed at: the call goes on, but a kill of Korvane would leave its
// line up. Each says what is not protected and what to do.
QString guardNotStarted(const QString &portName, const QString &reason);
#ifdef Q_OS_WIN
// Reasons for guardNotStarted(): the guard's starter took longer than `waitedMs`, or ended with
// `code` without starting it.
QString guardStartTimedOut(int waitedMs);
QString guardStarterFailed(qint64 code);
#endif
QString guardStuck(const QString &portName, int waitedMs);
// The guard had ended of itself before the close: by signal `how` on Linux, with exit code `how`
// on Windows.
QString guardEndedEarly(const QString &portName, qint64 how);

} // namespace UserMessages
