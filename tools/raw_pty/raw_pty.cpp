#include "raw_pty.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0 || errno != EINTR)
            break;
    }
    return done;
}

bool writeAll(int descriptor, QByteArrayView bytes, int timeoutMs)
{
    for (;;) {
        bytes = bytes.sliced(writeNow(descriptor, bytes));
        if (bytes.isEmpty())
            return true;
        if (errno != EAGAIN)
            return false;
        pollfd writable {descriptor, POLLOUT, 0};
        const int ready = ::poll(&writable, 1, timeoutMs);
        if (ready == 0 || (ready < 0 && errno != EINTR))
            return false;
    }
}
