// The guard on Windows: Korvane's stand-in, guard_host, holds the client end of a named pipe as
// its port, and the test reads the far end. However the stand-in ends with the port open, the far
// end hears one hang-up within a second; released, it hears nothing. Either way the guard lets go
// of the port, which the far end sees as the pipe's end once every holder is gone.
#include "forced_hang_up.h"
#include "line_guard.h"
#include "message_pattern.h"
#include "user_messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <functional>

#include <windows.h>

#include <tlhelp32.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kForcedHangUp(ForcedHangUp::kLine);

// The far end of the stand-in's port: the server end of a named pipe of its own.
class FarEnd
{
public:
    FarEnd()
        : m_name(u"\\\\.\\pipe\\korvane-guard-test-%1-%2"_s.arg(::GetCurrentProcessId())
                     .arg(++s_count))
    {
        m_pipe = ::CreateNamedPipeW(reinterpret_cast<const wchar_t *>(m_name.utf16()),
                                    PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                    0, nullptr);
        m_readDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~FarEnd()
    {
        ::CloseHandle(m_readDone);
        ::CloseHandle(m_pipe);
    }
    FarEnd(const FarEnd &) = delete;
    FarEnd &operator=(const FarEnd &) = delete;

    bool isValid() const { return m_pipe != INVALID_HANDLE_VALUE && m_readDone; }
    QString name() const { return m_name; }
    const QByteArray &received() const { return m_received; }
    bool hasEnded() const { return m_ended; }

    // Reads until `bytes` have come, the pipe has ended, or `timeoutMs` has passed; true when
    // `bytes` have come.
    bool receivedWithin(const QByteArray &bytes, int timeoutMs)
    {
        readFor(timeoutMs, [&] { return m_received.contains(bytes); });
        return m_received.contains(bytes);
    }

    // Reads until the pipe ends, that is until every holder of its client end has closed it, or
    // `timeoutMs` has passed; whether it ended.
    bool endsWithin(int timeoutMs)
    {
        readFor(timeoutMs, [] { return false; });
        return m_ended;
    }

private:
    template<typename Done>
    void readFor(int timeoutMs, Done done)
    {
        QElapsedTimer since;
        since.start();
        while (!m_ended && !done()) {
            const qint64 left = timeoutMs - since.elapsed();
            if (left <= 0)
                return;
            if (!m_reading) {
                m_overlapped = {};
                m_overlapped.hEvent = m_readDone;
                if (!::ReadFile(m_pipe, m_buffer, sizeof m_buffer, nullptr, &m_overlapped)
                    && ::GetLastError() != ERROR_IO_PENDING) {
                    // A client end that was never opened is no end of one.
                    m_ended = ::GetLastError() == ERROR_BROKEN_PIPE;
                    if (!m_ended)
                        ::Sleep(1);
                    continue;
                }
                m_reading = true;
            }
            if (::WaitForSingleObject(m_readDone, DWORD(left)) != WAIT_OBJECT_0)
                return;
            m_reading = false;
            DWORD size = 0;
            if (::GetOverlappedResult(m_pipe, &m_overlapped, &size, FALSE))
                m_received.append(m_buffer, int(size));
            else
                m_ended = ::GetLastError() == ERROR_BROKEN_PIPE;
        }
    }

    static inline int s_count = 0;
    QString m_name;
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
    HANDLE m_readDone = nullptr;
    OVERLAPPED m_overlapped {};
    bool m_reading = false;
    char m_buffer[256];
    QByteArray m_received;
    bool m_ended = false;
};

// The next line the stand-in says, once it has said it.
QByteArray nextLine(QProcess &host)
{
    QElapsedTimer since;
    since.start();
    while (!host.canReadLine() && since.elapsed() < 10000) {
        if (!host.waitForReadyRead(1000) && host.state() == QProcess::NotRunning)
            break;
    }
    return host.readLine().trimmed();
}

// The stand-in, started on `farEnd` to end the way `ending` says, from the folder `folder` of
// the test's own (beside a guard that is slow to start, or with none) or from the test's;
// running once it has said that it watches the port.
bool startHost(QProcess &host, const FarEnd &farEnd, const QString &ending,
               const QString &folder = {})
{
    const QString dir = QCoreApplication::applicationDirPath();
    host.start((folder.isEmpty() ? dir : dir + u'/' + folder) + u"/guard_host.exe"_s,
               {farEnd.name(), ending});
    return host.waitForStarted(10000) && nextLine(host) == "watching";
}

// The guard, the one korvane-guard.exe that runs (the tests run one at a time), or 0. It is no
// child of the stand-in's, and of no process that is left.
DWORD runningGuard()
{
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    DWORD guard = 0;
    int count = 0;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, L"korvane-guard.exe") == 0) {
            guard = entry.th32ProcessID;
            ++count;
        }
    }
    ::CloseHandle(snapshot);
    return count == 1 ? guard : 0;
}

// Ends process `id` and its descendants by their parent ids, as Task Manager's "End process
// tree" and taskkill /F /T do.
bool killTree(qint64 id)
{
    QProcess treeKill;
    treeKill.start(QCoreApplication::applicationDirPath() + u"/tree_kill.exe"_s,
                   {QString::number(id)});
    return treeKill.waitForFinished(10000) && treeKill.exitCode() == 0;
}

// Stops every thread of process `id`, as a debugger would.
bool suspend(DWORD id)
{
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    int stopped = 0;
    THREADENTRY32 entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more;
         more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != id)
            continue;
        const HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (thread && ::SuspendThread(thread) != DWORD(-1))
            ++stopped;
        if (thread)
            ::CloseHandle(thread);
    }
    ::CloseHandle(snapshot);
    return stopped > 0;
}

} // namespace

class TestLineGuardWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Killed as Task Manager kills it (TerminateProcess, which runs nothing of Korvane's), the
    // stand-in is hung up for by its guard.
    void killedKorvaneIsHungUpFor()
    {
        FarEnd farEnd;
        QVERIFY(farEnd.isValid());
        QProcess host;
        QVERIFY2(startHost(host, farEnd, u"kill"_s), host.readAllStandardError().constData());
        QCOMPARE(farEnd.received(), QByteArray());

        QElapsedTimer sinceEnd;
        sinceEnd.start();
        host.kill();
        QVERIFY2(farEnd.receivedWithin(kForcedHangUp, 3000), farEnd.received().constData());
        const qint64 heardAfter = sinceEnd.elapsed();
        qInfo("\"/H00\" at the far end %lld ms after TerminateProcess", heardAfter);
        QVERIFY2(heardAfter <= 1000, qPrintable(QString::number(heardAfter)));
        QVERIFY(host.waitForFinished(5000));
        // The guard has let go: nothing holds the port any more, and nothing more came.
        QVERIFY(farEnd.endsWithin(5000));
        QCOMPARE(farEnd.received(), kForcedHangUp);
    }

    // Killed with its process tree, the stand-in is hung up for all the same: the guard is in no
    // tree of the stand-in's.
    void killedTreeIsHungUpFor()
    {
        FarEnd farEnd;
        QVERIFY(farEnd.isValid());
        QProcess host;
        QVERIFY2(startHost(host, farEnd, u"kill"_s), host.readAllStandardError().constData());
        QVERIFY(runningGuard() != 0);

        QVERIFY(killTree(host.processId()));
        QVERIFY(host.waitForFinished(5000));
        QVERIFY2(farEnd.receivedWithin(kForcedHangUp, 3000), farEnd.received().constData());
        QVERIFY(farEnd.endsWithin(5000));
        QCOMPARE(farEnd.received(), kForcedHangUp);
        QCOMPARE(host.readAllStandardError(), QByteArray());
    }

    // A guard that takes a second to start (a slow machine, a virus scan) is no stuck guard: the
    // close waits for it to watch, and then for it to end, and has nothing to say.
    void slowGuardIsNoStuckGuard()
    {
        FarEnd farEnd;
        QVERIFY(farEnd.isValid());
        QProcess host;
        QVERIFY2(startHost(host, farEnd, u"release"_s, u"slow_guard"_s),
                 host.readAllStandardError().constData());
        QCOMPARE(nextLine(host), QByteArray("released"));
        QVERIFY(farEnd.endsWithin(5000));
        host.kill();
        QVERIFY(host.waitForFinished(5000));
        QCOMPARE(farEnd.received(), QByteArray());
        QCOMPARE(QString::fromUtf8(host.readAllStandardError()), QString());
    }

    // With no korvane-guard.exe beside it (quarantined by a virus scanner, say), the port works
    // on unguarded, and the user is told so, with the program's path and Windows' reason.
    void missingGuardIsTold()
    {
        FarEnd farEnd;
        QVERIFY(farEnd.isValid());
        QProcess host;
        QVERIFY2(startHost(host, farEnd, u"kill"_s, u"no_guard"_s),
                 host.readAllStandardError().constData());
        QCOMPARE(runningGuard(), DWORD(0));
        host.kill();
        QVERIFY(host.waitForFinished(5000));
        // Nothing hangs up for it: that is what the user was told.
        QVERIFY(farEnd.endsWithin(5000));
        QCOMPARE(farEnd.received(), QByteArray());
        const QString program = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()
                                                         + u"/no_guard/korvane-guard.exe"_s);
        const QString told = QString::fromUtf8(host.readAllStandardError()).trimmed();
        QVERIFY2(MessagePattern::matches(
                     told,
                     UserMessages::guardNotStarted(u"COM3（%1）"_s.arg(farEnd.name()),
                                                   program + u": "_s + MessagePattern::kOsWords)),
                 qPrintable(told));
    }

    // A crash, an exit() or an abort() with the port open: Korvane's own handler hangs up, before
    // the crash is reported; the guard, told so, sends no second one.
    void crashOrExitHangsUpOnce_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("access violation, held by the crash report") << u"crash"_s;
        QTest::newRow("exit()") << u"exit"_s;
        QTest::newRow("abort(), as from std::terminate") << u"abort"_s;
    }

    void crashOrExitHangsUpOnce()
    {
        QFETCH(QString, ending);
        FarEnd farEnd;
        QVERIFY(farEnd.isValid());
        QProcess host;
        QVERIFY2(startHost(host, farEnd, ending), host.readAllStandardError().constData());

        QVERIFY2(farEnd.receivedWithin(kForcedHangUp, 3000), farEnd.received().constData());
        if (ending == u"crash"_s) {
            // Still held by its crash report: the hang-up came from inside it.
            QVERIFY(host.state() == QProcess::Running);
            host.kill();
        }
        QVERIFY(host.waitForFinished(5000));
        QVERIFY(farEnd.endsWithin(5000));
        QCOMPARE(farEnd.received(), kForcedHangUp);
    }

    // A guard that cannot be told (stopped, or already ended by a kill) holds up a close no longer
    // than a moment, and the user is told; nothing is sent.
    void brokenGuardIsReportedAtClose_data()
    {
        using Warning = std::function<QString(const QString &portName)>;
        QTest::addColumn<bool>("killed");
        QTest::addColumn<Warning>("warning");
        QTest::newRow("stopped") << false << Warning([](const QString &portName) {
            return UserMessages::guardStuck(portName, LineGuard::kReleaseWaitMs);
        });
        QTest::newRow("killed") << true << Warning([](const QString &portName) {
            return UserMessages::guardEndedEarly(portName, 9);
        });
    }

    void brokenGuardIsReportedAtClose()
    {
        using Warning = std::function<QString(const QString &portName)>;
        QFETCH(bool, killed);
        QFETCH(Warning, warning);

        FarEnd farEnd;
        QVERIFY(farEnd.isValid());
        QProcess host;
        QVERIFY2(startHost(host, farEnd, u"wait"_s), host.readAllStandardError().constData());
        const DWORD guardId = runningGuard();
        QVERIFY(guardId != 0);
        const HANDLE guard = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, guardId);
        QVERIFY(guard);
        // Once it watches: a guard that is still starting is waited for (slowGuardIsNoStuckGuard).
        QTest::qWait(1000);
        if (killed) {
            QVERIFY(::TerminateProcess(guard, 9));
            QCOMPARE(::WaitForSingleObject(guard, 5000), WAIT_OBJECT_0);
        } else {
            QVERIFY(suspend(guardId));
        }

        host.write("release\n");
        QCOMPARE(nextLine(host), QByteArray("released"));
        // Whatever stopped the guard, it is gone now, and so is its hold on the port.
        QCOMPARE(::WaitForSingleObject(guard, 5000), WAIT_OBJECT_0);
        ::CloseHandle(guard);
        QVERIFY(farEnd.endsWithin(5000));
        host.kill();
        QVERIFY(host.waitForFinished(5000));
        QCOMPARE(farEnd.received(), QByteArray());
        // All the stand-in wrote is in once it has ended.
        QCOMPARE(QString::fromUtf8(host.readAllStandardError()).trimmed(),
                 warning(u"COM3（%1）"_s.arg(farEnd.name())));
    }

    // Released at a clean close, the guard ends at once, sends nothing, and holds the port no
    // longer: killed afterwards, the stand-in leaves the line as it was.
    void releasedGuardSendsNothing()
    {
        FarEnd farEnd;
        QVERIFY(farEnd.isValid());
        QProcess host;
        QVERIFY2(startHost(host, farEnd, u"release"_s), host.readAllStandardError().constData());
        QCOMPARE(nextLine(host), QByteArray("released"));
        // The stand-in has closed its end: the pipe ends only once the guard's is closed too.
        QVERIFY(farEnd.endsWithin(5000));
        host.kill();
        QVERIFY(host.waitForFinished(5000));
        QCOMPARE(farEnd.received(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestLineGuardWindows)
#include "tst_line_guard_windows.moc"
