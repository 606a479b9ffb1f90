#include "pty_line.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

PtyLine::PtyLine(QObject *parent)
    : QObject(parent)
{ }

PtyLine::~PtyLine()
{
    hangUp();
}

bool PtyLine::open(QString *error)
{
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        *error = "cannot open a pseudo-terminal: "_L1 + systemError();
        m_master = m_slave = -1;
        return false;
    }
    m_slavePath = QFile::decodeName(name);

    // Raw before Korvane opens it, so that nothing written early is echoed or cooked. The slave
    // stays open here too: with no slave open, the master reads EIO until Korvane opens the port.
    termios raw {};
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyLine::readAvailable);
    return true;
}

QByteArray PtyLine::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            break;
    }
    return bytes.first(done);
}

void PtyLine::hangUp()
{
    delete m_notifier;
    m_notifier = nullptr;
    // Closing the master hangs up every slave fd; the slave kept here goes too, so that nothing
    // holds the port open afterwards.
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

void PtyLine::readAvailable()
{
    char buffer[4096];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n > 0) {
        Q_EMIT received(QByteArray(buffer, n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        const QString reason = n == 0 ? u"end of file"_s : systemError();
        m_notifier->setEnabled(false);
        Q_EMIT failed("reading the pseudo-terminal failed: "_L1 + reason);
    }
}
