#include "process_cost.h"

#include "processes.h"

#include <QDir>

#include <unistd.h>

using namespace Qt::StringLiterals;

qint64 residentKB()
{
    return Processes::statusFigure(::getpid(), "VmRSS");
}

qint64 peakResidentKB()
{
    return Processes::statusFigure(::getpid(), "VmHWM");
}

QHash<QString, std::pair<QString, long>> threadSwitches()
{
    QHash<QString, std::pair<QString, long>> threads;
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString name = Processes::name(tid.toLongLong());
        threads.insert(
            tid, {name.isEmpty() ? tid : name, long(Processes::contextSwitches(tid.toLongLong()))});
    }
    return threads;
}
