// Korvane ended with the port open, every way but by being told: crashes, the display server
// gone, kills. The device hears one hang-up within a second, and the port is free for the next
// program.
#include "korvane_process.h"
#include "port_folder.h"
#include "processes.h"
#include "pty_device.h"
#include "verify_succeeds.h"
#include "x_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>
#include <poll.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The hang-up of a Korvane that ended without closing the port: after a line end of its own, in
// case a command was cut off.
const QByteArray kForcedHangUp("\r\n/H00\r\n");
// The hang-up of a Korvane whose event loop ended: its window closes, as when it is told to end,
// and no command can have been cut off.
const QByteArray kHangUp("/H00\r\n");

// Waits for `bytes` at the device, woken by its descriptor rather than a timer, so that the time
// it arrived is known to the millisecond.
bool receivedWithin(PtyDevice &device, const QByteArray &bytes, int timeoutMs)
{
    QElapsedTimer since;
    since.start();
    while (!device.received().contains(bytes)) {
        const qint64 left = timeoutMs - since.elapsed();
        if (left <= 0)
            return false;
        pollfd readable {device.masterDescriptor(), POLLIN, 0};
        ::poll(&readable, 1, int(left));
    }
    return true;
}

// Whether Korvane's port can be opened by the next program, as seen from a process of its own.
QString probePort()
{
    QProcess probe;
    probe.start(QStringLiteral(PORT_PROBE), {u"3"_s});
    if (!probe.waitForFinished(10000))
        return u"probe did not finish"_s;
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// Whether "nobody" can open the device: the exclusive use Korvane set on it must end with
// Korvane, and root may open a device that is held exclusively, so the port probe alone proves it
// only when the test does not run as root.
bool openableByNobody(const QString &path)
{
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                              | QFileDevice::WriteOther);
    QProcess shell;
    shell.start(u"setpriv"_s,
                {u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, u"sh"_s, u"-c"_s,
                 u"exec 3<>\"$0\""_s, path});
    return shell.waitForFinished(10000) && shell.exitStatus() == QProcess::NormalExit
        && shell.exitCode() == 0;
}

// How an ending is brought about in the table below, besides a signal to Korvane.
constexpr int kDisplayKilled = 0;
constexpr int kGroupKilled = -SIGKILL;

} // namespace

class TestForcedEndings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VERIFY_SUCCEEDS(checkTools());
        m_xserver = std::make_unique<XServer>();
        m_display = m_xserver->display();
        QVERIFY(!m_display.isEmpty());
    }

    void cleanupTestCase() { m_xserver.reset(); }

    // However else Korvane ends with the port open, the device hears one hang-up, within a
    // second, and the port is free for the next program. With its guard killed beforehand, only
    // Korvane's own handlers are left to hang up, as they do for all but SIGKILL.
    void forcedEndingHangsUp_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<bool>("dialled");
        QTest::addColumn<bool>("guardKilled");
        const std::pair<const char *, int> endings[]
            = {{"SIGSEGV", SIGSEGV}, {"SIGABRT", SIGABRT},
               {"SIGBUS", SIGBUS},   {"SIGFPE", SIGFPE},
               {"SIGILL", SIGILL},   {"display server killed", kDisplayKilled},
               {"SIGKILL", SIGKILL}, {"SIGKILL to its process group", kGroupKilled}};
        for (const auto &[name, ending] : endings) {
            QTest::addRow("%s while polling", name) << ending << false << false;
            QTest::addRow("%s once dialled", name) << ending << true << false;
            if (ending != SIGKILL && ending != kGroupKilled)
                QTest::addRow("%s once dialled, guard killed first", name)
                    << ending << true << true;
        }
    }

    void forcedEndingHangsUp()
    {
        QFETCH(int, ending);
        QFETCH(bool, dialled);
        QFETCH(bool, guardKilled);

        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        std::unique_ptr<XServer> ownServer;
        QString display = m_display;
        if (ending == kDisplayKilled) {
            ownServer = std::make_unique<XServer>();
            display = ownServer->display();
            QVERIFY(!display.isEmpty());
        }
        Korvane korvane(display);
        QVERIFY(korvane.hasWindow());
        const QByteArray sent = startCall(korvane, device, dialled);
        QVERIFY(!sent.isEmpty());
        const qint64 guard = guardOf(korvane);
        QVERIFY(guard != 0);
        if (guardKilled) {
            QCOMPARE(::kill(pid_t(guard), SIGKILL), 0);
            QVERIFY(QTest::qWaitFor([&] { return !Processes::isRunning(guard); }, 2000));
        }
        QCOMPARE(device.received(), sent);

        QElapsedTimer sinceEnd;
        sinceEnd.start();
        if (ending == kDisplayKilled)
            ownServer->kill();
        else if (ending == kGroupKilled)
            korvane.signalGroup(SIGKILL);
        else
            korvane.signal(ending);
        QVERIFY2(receivedWithin(device, kHangUp, 3000), device.received().constData());
        const qint64 heardAfter = sinceEnd.elapsed();
        qInfo("\"/H00\" at the device %lld ms after the end", heardAfter);
        QVERIFY2(heardAfter <= 1000, qPrintable(QString::number(heardAfter)));

        // It ends the way it would have ended without hanging up.
        QVERIFY(korvane.endedBy(ending == kGroupKilled ? SIGKILL : ending));
        QVERIFY(QTest::qWaitFor([&] { return !Processes::isRunning(guard); }, 2000));
        // Both are gone: no second hang-up can come after this. Losing its display server, Qt
        // up to 6.8 ends the process with exit(1) from within its X11 plugin, and the exit
        // handler hangs up as for a crash; Qt 6.11 ends the event loop instead, with the
        // connection's error as its exit code, so that Korvane closes its window and hangs up as
        // for any end of its event loop. Either is one hang-up, and the ending is the same.
        const bool loopEnded = ending == kDisplayKilled && device.received() == sent + kHangUp;
        QCOMPARE(device.received(), sent + (loopEnded ? kHangUp : kForcedHangUp));
        // Nobody first: the probe's own close would end an exclusive use left behind.
        if (::geteuid() == 0)
            QVERIFY(openableByNobody(device.slavePath()));
        QCOMPARE(probePort(), u"opened"_s);
    }

private:
    std::unique_ptr<XServer> m_xserver;
    QString m_display;
};

QTEST_GUILESS_MAIN(TestForcedEndings)
#include "tst_end_to_end_forced.moc"
