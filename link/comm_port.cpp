#include "comm_port.h"

#include "line_status.h"
#include "port_locator.h"
#include "user_messages.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <utility>

#ifndef Q_OS_WIN
#include <QCoreApplication>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
// QSerialPort reports a device the user may not open and one that another program holds both as
// PermissionError; only the first fails a plain access check.
bool accessDenied(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && errno == EACCES;
}

// Whether what `path` leads to, which QSerialPort failed to set up with `error`, is no terminal:
// anything but a character device (a regular file, a FIFO), or one that refuses a terminal's
// settings (/dev/null).
bool isNoTerminal(const QString &path, QSerialPort::SerialPortError error)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return !S_ISCHR(status.st_mode) || error == QSerialPort::UnsupportedOperationError;
}

// Whether QSerialPort failed to take the port's lock file, which another program holds: it says
// that this is a permission error, which is not so.
bool lockedByAnother(const QString &reason)
{
    return reason
        == QCoreApplication::translate("QSerialPort", "Permission error while locking the device");
}
#endif

} // namespace

CommPort::CommPort(Clock clock, std::unique_ptr<LineEventWatch::Driver> lineDriver, QObject *parent)
    : QObject(parent)
    , m_receiver(std::move(clock), this)
    , m_lineEvents(std::move(lineDriver))
{
    connect(&m_port, &QSerialPort::readyRead, this, &CommPort::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &CommPort::onError);
    connect(&m_receiver, &Receiver::entry, this, &CommPort::received);
    connect(&m_lineEvents, &LineEventWatch::lineEvent, &m_receiver, &Receiver::lineEvent);
    // Line errors wake no one; an arrival is a moment to look for them.
    connect(&m_receiver, &Receiver::arrivalEnded, &m_lineEvents, &LineEventWatch::checkCounters);
    connect(&m_hangUps, &HangUpWatch::hungUp, this, &CommPort::reportLoss);
}

Failure CommPort::setCommPort(int number)
{
    const QString path = PortLocator::devicePath(number);
    if (path.isEmpty())
        return UserMessages::noSuchPort(number);
    m_number = number;
    m_path = path;
    return {};
}

Failure CommPort::open()
{
#ifdef Q_OS_WIN
    // A device name, \\.\COMn: nothing to follow, and a file look-up on it might open the port.
    const QString device = m_path;
    const QString target = m_path;
#else
    // Opening the device itself rather than the link gives other programs' lock files and ours
    // the same name.
    const QFileInfo info(m_path);
    const QString device = info.exists() ? info.canonicalFilePath() : m_path;
    const QString target
        = info.isSymLink() ? UserMessages::linkedDevice(m_path, info.symLinkTarget()) : m_path;
#endif
    m_port.setPortName(device);
    m_port.setBaudRate(QSerialPort::Baud38400);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    if (m_port.open(QIODevice::ReadWrite)) {
        m_lost = false;
        m_receiver.start(m_port.handle());
        m_lineEvents.start(m_port.handle());
        m_hangUps.start(m_port.handle());
        if (Failure unguarded
            = m_guard.watch(m_port.handle(), UserMessages::guardedPortName(m_number, device))) {
            QMetaObject::invokeMethod(
                this, [this, message = *unguarded] { Q_EMIT this->unguarded(message); },
                Qt::QueuedConnection);
        }
        return {};
    }

    const QString reason = m_port.errorString();
#ifndef Q_OS_WIN
    if (m_port.error() != QSerialPort::DeviceNotFoundError && isNoTerminal(device, m_port.error()))
        return UserMessages::notASerialDevice(m_number, target);
#endif
    switch (m_port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return UserMessages::deviceNotFound(m_number, target, reason);
    case QSerialPort::PermissionError:
#ifndef Q_OS_WIN
        if (accessDenied(device))
            return UserMessages::accessDenied(m_number, target, reason);
        if (lockedByAnother(reason))
            return UserMessages::portInUse(m_number, target);
#endif
        return UserMessages::portInUse(m_number, target, reason);
    default:
        return UserMessages::openFailed(m_number, target, reason);
    }
}

Failure CommPort::output(const QByteArray &bytes)
{
    // Checked here so that a write on a closed port fails quietly instead of through a warning.
    if (!m_port.isOpen())
        return UserMessages::portNotOpen(m_number);
    const QScopedValueRollback writing(m_writing, true);
    m_port.clearError();
    bool refused = m_port.write(bytes) != bytes.size();
    // A full output queue is no failure: what the OS cannot take yet follows from the loop.
    if (!refused && !m_port.flush())
        refused
            = m_port.error() != QSerialPort::ResourceError || LineStatus::hungUp(m_port.handle());
    if (refused)
        return UserMessages::writeFailed(m_number, m_port.errorString());
    // Line errors, and a modem change that came just before the watch's wait, wake no one; a
    // write, such as the status poll's, is a moment to look for them even on a line that sends
    // nothing.
    m_lineEvents.checkCounters();
    return {};
}

bool CommPort::waitForOutput(std::chrono::milliseconds timeout)
{
    // Input that arrives meanwhile stays buffered, so that no handler runs in the middle of
    // another.
    const QSignalBlocker blocker(m_port);
    const QDeadlineTimer deadline(timeout);
    while (m_port.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!m_port.waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
    return m_port.bytesToWrite() == 0;
}

Failure CommPort::close()
{
    // A lost device has nothing more to give, and the loss's entry took what had come. Its close
    // may come from within QSerialPort's report of a failed read, which a read here would
    // re-enter.
    QByteArray last;
    if (!m_lost) {
        // What the read brings is logged below in one piece, not as bytes of an arrival.
        const QSignalBlocker blocker(m_port);
        m_port.waitForReadyRead(0);
        last = m_port.readAll();
    }
    m_receiver.closing(last);
    // The guard lets go first: while it holds the port, this close would not be the last one,
    // which drops DTR, and a guard left behind could hang up the next program's call.
    Failure failure = m_guard.release();
    m_lineEvents.stop();
    m_hangUps.stop();
    m_port.close();
    return failure;
}

void CommPort::onReadyRead()
{
    m_receiver.bytesRead(m_port.readAll());
}

void CommPort::onError(QSerialPort::SerialPortError error)
{
    // A write that fails tells its caller; the loss itself is reported from the loop, where the
    // read side sees it too, so that its handler does not run in the middle of the write's. What
    // QSerialPort says of a failed read is no help to the user: where the read found the end of
    // the file, its errno is whatever an earlier call left behind.
    if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && !m_writing)
        reportLoss();
}

void CommPort::reportLoss()
{
    // A hung-up line reports itself again and again, and to both the watch and QSerialPort; only
    // the first report counts.
    if (!m_port.isOpen() || std::exchange(m_lost, true))
        return;
    m_receiver.deviceGone();
    Q_EMIT deviceLost();
}
