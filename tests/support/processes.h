#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

// Processes as /proc shows them, for tests that look for helper processes left behind and for
// the benchmarks that measure a process.
namespace Processes {

// The processes whose parent is `parent`, zombies included.
QList<qint64> childrenOf(qint64 parent);
// The process's name (what ps shows), or an empty string when there is no such process.
QString name(qint64 pid);
// The threads of this process that bear `name` (as a thread names itself), by their ids.
QList<qint64> ownThreadsNamed(const QString &name);
// Whether `pid` is a process that has not ended; a zombie has ended.
bool isRunning(qint64 pid);
// A figure of the process's /proc status, in the unit it is given in there ("VmRSS" in kB); -1
// when the process is gone or has no such field. A thread's id names it as a process id does.
qint64 statusFigure(qint64 pid, QByteArrayView field);
// How often the process has been scheduled in, woken or preempted; -1 when it is gone.
qint64 contextSwitches(qint64 pid);
// Whether the process is asleep in poll(): not runnable, nor woken and waiting for a core.
bool isAsleepInPoll(qint64 pid);
// From now on this process can start no process or thread, as under a limit on the user's
// processes that is used up. Root's processes are held to no such limit, so root's runs as
// nobody, but for its effective user, and without the capabilities that lift the limit. For a
// forked copy of the test: there is no way back. False when a step was refused.
[[nodiscard]] bool forbidNew();

} // namespace Processes
