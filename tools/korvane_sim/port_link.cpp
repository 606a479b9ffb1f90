#include "port_link.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool isDanglingLink(const QByteArray &path)
{
    struct stat entry {};
    return ::lstat(path.constData(), &entry) == 0 && S_ISLNK(entry.st_mode)
        && ::stat(path.constData(), &entry) != 0 && errno == ENOENT;
}

QByteArray linkTarget(const QByteArray &path)
{
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
    return n < 0 ? QByteArray() : target.first(n);
}

} // namespace

PortLink::~PortLink()
{
    release();
}

bool PortLink::claim(const QString &linkPath, const QString &target, QString *error)
{
    const QString folder = QFileInfo(linkPath).path();
    if (!QDir().mkpath(folder)) {
        *error = "cannot create the port-link folder "_L1 + folder;
        return false;
    }
    const QByteArray path = QFile::encodeName(linkPath);
    const QByteArray to = QFile::encodeName(target);

    int result = ::symlink(to.constData(), path.constData());
    if (result != 0 && errno == EEXIST && isDanglingLink(path)) {
        ::unlink(path.constData());
        result = ::symlink(to.constData(), path.constData());
    }
    if (result != 0) {
        *error = errno == EEXIST
            ? linkPath + " already exists and is not a dangling link; not replacing it"_L1
            : "cannot create "_L1 + linkPath + ": "_L1
                + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_path = path;
    m_target = to;
    return true;
}

void PortLink::release()
{
    if (m_path.isEmpty())
        return;
    if (linkTarget(m_path) == m_target)
        ::unlink(m_path.constData());
    m_path.clear();
}
