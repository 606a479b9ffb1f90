#include "korvane_process.h"

#include "processes.h"
#include "pty_device.h"

#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Failure checkTools()
{
    for (const QString &tool : {u"Xvfb"_s, u"xdotool"_s, u"xclip"_s}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool + u" is not installed: run scripts/install-deps"_s;
    }
    return {};
}

QString run(const QString &program, const QStringList &arguments, const QString &display)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, display);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(15000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

Korvane::Korvane(const QString &display, const QStringList &arguments,
                 const Inheritance &inheritance)
    : m_display(display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(inheritance.environment);
    env.insert(u"DISPLAY"_s, display);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.remove(u"QT_SCALE_FACTOR"_s);
    // A sanitizer's fault handler would end a crash with an exit status of its own.
    env.insert(u"ASAN_OPTIONS"_s,
               env.value(u"ASAN_OPTIONS"_s)
                   + u":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0"_s);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A process group of its own, as a shell gives a job, and no core dumps from the crashes the
    // tests cause.
    m_process.setChildProcessModifier([ignored = inheritance.ignoredSignals] {
        ::setpgid(0, 0);
        const rlimit none {0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        for (const int number : ignored)
            ::signal(number, SIG_IGN);
    });
    m_process.start(QStringLiteral(KORVANE_BINARY), arguments);
    m_window
        = run(u"xdotool"_s,
              {u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--name"_s, u"^Korvane$"_s}, display)
              .section(u'\n', 0, 0);
}

Korvane::~Korvane()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void Korvane::click(QPoint at)
{
    run(u"xdotool"_s,
        {u"mousemove"_s, u"--window"_s, m_window, QString::number(at.x()), QString::number(at.y()),
         u"click"_s, u"1"_s},
        m_display);
}

void Korvane::keys(const QString &chord)
{
    run(u"xdotool"_s, {u"key"_s, u"--window"_s, m_window, chord}, m_display);
}

QString Korvane::clipboard() const
{
    return run(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s}, m_display);
}

void Korvane::closeWindow()
{
    run(QStringLiteral(CLOSE_WINDOW), {m_window}, m_display);
}

void Korvane::signal(int number)
{
    ::kill(pid_t(m_process.processId()), number);
}

void Korvane::signalGroup(int number)
{
    ::kill(-pid_t(m_process.processId()), number);
}

bool Korvane::exitedCleanly(int timeoutMs)
{
    return m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit
        && m_process.exitCode() == 0;
}

bool Korvane::ended(int timeoutMs)
{
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

bool Korvane::endedBy(int number, int timeoutMs)
{
    if (!m_process.waitForFinished(timeoutMs))
        return false;
    if (number == 0)
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 1;
    return m_process.exitStatus() == QProcess::CrashExit && m_process.exitCode() == number;
}

qint64 guardOf(const Korvane &korvane)
{
    const QList<qint64> children = Processes::childrenOf(korvane.pid());
    for (const qint64 pid : children) {
        if (Processes::name(pid) == u"korvane-guard"_s)
            return pid;
    }
    return 0;
}

QByteArray startCall(Korvane &korvane, PtyDevice &device, bool dialled)
{
    korvane.click(kDial);
    if (!device.waitForReceived("/S\r\n", 5000))
        return {};
    if (!dialled)
        return "/S\r\n";
    if (!device.write(kIdleStatus) || !device.waitForReceived(kDialled, 2000))
        return {};
    return "/S\r\n" + kDialled;
}
