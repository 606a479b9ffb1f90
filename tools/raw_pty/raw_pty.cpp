#include "raw_pty.h"

#include "descriptor_write.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Failure openRawPty(RawPty &pty)
{
    char name[256] = {};
    if (::openpty(&pty.master, &pty.slave, name, nullptr, nullptr) != 0) {
        pty = {};
        return "cannot open a pseudo-terminal: "_L1 + QString::fromLocal8Bit(std::strerror(errno));
    }
    pty.slavePath = QFile::decodeName(name);
    termios raw {};
    ::tcgetattr(pty.slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(pty.slave, TCSANOW, &raw);
    ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    return {};
}

qsizetype writeNow(int descriptor, QByteArrayView bytes)
{
    return qsizetype(DescriptorWrite::writeNow(descriptor, bytes.data(), size_t(bytes.size())));
}

bool writeAll(int descriptor, QByteArrayView bytes, int timeoutMs)
{
    return DescriptorWrite::writeAll(descriptor, bytes.data(), size_t(bytes.size()), timeoutMs);
}
