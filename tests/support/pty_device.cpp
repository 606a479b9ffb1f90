#include "pty_device.h"

#include "port_locator.h"
#include "raw_pty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Whether a descriptor of this process other than `own` is open on the terminal `own` is open on.
bool openElsewhere(int own)
{
    struct stat terminal;
    if (::fstat(own, &terminal) != 0)
        return false;
    const QStringList descriptors
        = QDir(u"/proc/self/fd"_s)
              .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : descriptors) {
        const int fd = name.toInt();
        struct stat other;
        if (fd != own && ::fstat(fd, &other) == 0 && S_ISCHR(other.st_mode)
            && other.st_rdev == terminal.st_rdev) {
            return true;
        }
    }
    return false;
}

// Slave ends kept open after their device went away, until the program has closed its own end.
std::vector<int> &keptSlaves()
{
    static std::vector<int> kept;
    return kept;
}

void closeReleasedSlaves()
{
    std::erase_if(keptSlaves(), [](int slave) {
        if (openElsewhere(slave))
            return false;
        ::close(slave);
        return true;
    });
}

} // namespace

PtyDevice::PtyDevice()
{
    closeReleasedSlaves();
    RawPty pty;
    if (openRawPty(pty))
        return;
    m_master = pty.master;
    m_slave = pty.slave;
    m_slavePath = pty.slavePath;
}

PtyDevice::~PtyDevice()
{
    unplug();
    // The last close of a pseudo-terminal frees its number at once, and QSerialPort removes the
    // device's lock file only after its close. Were the program's close the last, another test
    // process given the same number in between would find it locked; so while the program's end
    // is open, ours stays open too.
    if (m_slave >= 0 && openElsewhere(m_slave))
        keptSlaves().push_back(m_slave);
    else if (m_slave >= 0)
        ::close(m_slave);
    closeReleasedSlaves();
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
    // While the program's end is full, it reads on its own thread or event loop.
    return writeAll(m_master, bytes, 5000);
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

int PtyDevice::unread() const
{
    // The program's end and this one are the same terminal, with one input queue.
    int waiting = 0;
    return ::ioctl(m_slave, FIONREAD, &waiting) == 0 ? waiting : -1;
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
