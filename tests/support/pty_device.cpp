#include "pty_device.h"

#include "port_locator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

PtyDevice::PtyDevice()
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_slavePath = QFile::decodeName(name);
    // Raw from the start, so that nothing the test writes before the program opens its end is
    // echoed back. Holding the slave open keeps the master readable while the program's end is
    // closed.
    termios raw {};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyDevice::~PtyDevice()
{
    unplug();
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyDevice::publishAs(int number) const
{
    const QString link = PortLocator::linkPath(number);
    QDir().mkpath(QFileInfo(link).path());
    QFile::remove(link);
    return QFile::link(m_slavePath, link);
}

bool PtyDevice::write(QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            // The program's end is full; it reads on its own thread or event loop meanwhile.
            pollfd writable {m_master, POLLOUT, 0};
            if (::poll(&writable, 1, 5000) <= 0)
                return false;
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

QByteArray PtyDevice::received()
{
    drain();
    return m_received;
}

bool PtyDevice::waitForReceived(const QByteArray &bytes, int timeoutMs)
{
    return QTest::qWaitFor([&] { return received().contains(bytes); }, timeoutMs);
}

void PtyDevice::clearReceived()
{
    drain();
    m_received.clear();
}

termios PtyDevice::lineSettings() const
{
    termios settings {};
    // On Linux the master reports the settings of the slave side.
    ::tcgetattr(m_master, &settings);
    return settings;
}

void PtyDevice::unplug()
{
    if (m_master < 0)
        return;
    ::close(m_master);
    m_master = -1;
}

bool PtyDevice::hangUp()
{
    return ::ioctl(m_slave, TIOCVHANGUP) == 0;
}

void PtyDevice::drain()
{
    if (m_master < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_received.append(buffer, n);
    }
}
