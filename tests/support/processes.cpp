#include "processes.h"

#include <QDir>
#include <QFile>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray procFile(qint64 pid, const char *name)
{
    QFile file(u"/proc/%1/%2"_s.arg(pid).arg(QLatin1StringView(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fields of /proc/PID/stat after the name, which may itself hold blanks and parentheses:
// [0] is the state, [1] the parent.
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray stat = procFile(pid, "stat");
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    return stat.mid(nameEnd + 2).split(' ');
}

} // namespace

namespace Processes {

QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 1 && fields[1].toLongLong() == parent)
            children.append(pid);
    }
    return children;
}

QString name(qint64 pid)
{
    return QString::fromUtf8(procFile(pid, "comm")).trimmed();
}

QList<qint64> ownThreadsNamed(const QString &threadName)
{
    QList<qint64> named;
    const QStringList tasks
        = QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        if (name(task.toLongLong()) == threadName)
            named.append(task.toLongLong());
    }
    return named;
}

bool isRunning(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return !fields.isEmpty() && fields[0] != "Z" && fields[0] != "X";
}

qint64 statusFigure(qint64 pid, QByteArrayView field)
{
    for (const QByteArray &line : procFile(pid, "status").split('\n')) {
        if (line.startsWith(field) && line.size() > field.size() && line.at(field.size()) == ':')
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

qint64 contextSwitches(qint64 pid)
{
    const qint64 voluntary = statusFigure(pid, "voluntary_ctxt_switches");
    const qint64 involuntary = statusFigure(pid, "nonvoluntary_ctxt_switches");
    if (voluntary < 0 && involuntary < 0)
        return -1;
    return std::max<qint64>(voluntary, 0) + std::max<qint64>(involuntary, 0);
}

bool isAsleepInPoll(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return !fields.isEmpty() && fields[0] == "S" && procFile(pid, "wchan").contains("poll");
}

bool forbidNew()
{
    if (::getuid() == 0) {
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct capabilities[2] {};
        if (::setresuid(65534, 0, 0) != 0 || ::syscall(SYS_capget, &header, capabilities) != 0)
            return false;
        for (const int capability : {CAP_SYS_ADMIN, CAP_SYS_RESOURCE})
            capabilities[capability / 32].effective &= ~(1U << (capability % 32));
        if (::syscall(SYS_capset, &header, capabilities) != 0)
            return false;
    }
    const rlimit none {0, 0};
    return ::setrlimit(RLIMIT_NPROC, &none) == 0;
}

} // namespace Processes
