#include "pty_line.h"

#include "raw_pty.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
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
    RawPty pty;
    if (const Failure failure = openRawPty(pty)) {
        *error = *failure;
        return false;
    }
    m_master = pty.master;
    m_slave = pty.slave;
    m_slavePath = pty.slavePath;

    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyLine::readAvailable);
    return true;
}

QByteArray PtyLine::write(const QByteArray &bytes)
{
    if (m_master < 0)
        return {};
    return bytes.first(writeNow(m_master, bytes));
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
