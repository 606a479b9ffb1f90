#include "arrival_timer.h"
#include "comes_true.h"
#include "commands.h"
#include "cpu_time.h"
#include "line_guard.h"
#include "line_quiet.h"
#include "link_rig.h"
#include "message_pattern.h"
#include "open_link_rig.h"
#include "paced_writer.h"
#include "port_locator.h"
#include "processes.h"
#include "pty_device.h"
#include "serial_link.h"
#include "shift_jis.h"
#include "traffic_log.h"
#include "user_messages.h"
#include "verify_succeeds.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <functional>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

// What the user must read, made once the test's port-link folder is in place.
using Expected = std::function<QString()>;
Q_DECLARE_METATYPE(Expected)

namespace {

const QString kPrefix = u"(10:15:02) "_s;

// How often a test whose device or loop the machine may hold up tries before it gives up: a try
// that did not play what the test means is made again, never judged.
constexpr int kTries = 10;

// The entries appended to a log from now on, each as it was appended.
struct Entries
{
    explicit Entries(const TrafficLog &log)
    {
        QObject::connect(&log, &TrafficLog::appended, &context,
                         [this, &log](qsizetype from) { list.append(log.textFrom(from)); });
    }

    QObject context;
    QStringList list;
};

// Runs the port probe on port 3 in a process of its own, behind `prefix` (a command that runs
// it as another user, say), and returns what it printed.
QString runProbe(QStringList prefix)
{
    QProcess probe;
    prefix << QStringLiteral(PORT_PROBE) << u"3"_s;
    probe.start(prefix.takeFirst(), prefix);
    if (!probe.waitForFinished(10000))
        return u"probe did not finish"_s;
    return QString::fromUtf8(probe.readAllStandardOutput() + probe.readAllStandardError());
}

// The device behind port 3 as the user set it up: the link in the port-link folder.
QString linkedDevice(const PtyDevice &device)
{
    return UserMessages::linkedDevice(PortLocator::linkPath(3), device.slavePath());
}

// The port's lock file tells that another program holds it, and the OS gives no reason.
QString inUse(const PtyDevice &device)
{
    return UserMessages::portInUse(3, linkedDevice(device));
}

// A byte's time on the line at 38400 baud, 8N1.
constexpr std::chrono::microseconds kByteTime(260);

// The guard processes this test process has started and not yet reaped: its only children here.
QList<qint64> guards()
{
    return Processes::childrenOf(::getpid());
}

// Until the one guard has let go of every descriptor it was born with but the port and its
// socket, the test's end of the pty among them: until then the device cannot go away.
bool guardHoldsOnlyItsPort()
{
    return QTest::qWaitFor([] {
        const QList<qint64> started = guards();
        return started.size() == 1
            && QDir(u"/proc/%1/fd"_s.arg(started[0]))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size()
            == 2;
    });
}

// Has the kernel refuse close_range() to this process and its children from now on, with
// `closeRangeError`, as sandboxes' seccomp filters and kernels before 5.9 do; and where
// `openRefused`, every open with EACCES, which leaves /proc unreadable too.
bool refuseCloseRange(int closeRangeError, bool openRefused)
{
    // The call's number is loaded once; each test compares it.
    std::vector<sock_filter> program {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | unsigned(closeRangeError)),
    };
    if (openRefused) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | unsigned(EACCES)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter {static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// The two ways a device goes away, as the rows of a table.
void waysTheDeviceGoes()
{
    QTest::addColumn<bool>("endOfFile");
    QTest::newRow("far end closed") << false;
    QTest::newRow("line hung up, reads end of file") << true;
}

// The device goes away the way the row says; false where the test cannot hang the line up.
bool goAway(PtyDevice &device, bool endOfFile)
{
    if (endOfFile)
        return device.hangUp();
    device.unplug();
    return true;
}

// A forked copy of the link that may start no process (Processes::forbidNew). It opens COM3,
// sends "/S", hangs up and writes to `report` what the user was told of the guard. It never
// returns.
[[noreturn]] void openWithoutProcesses(int report)
{
    qInstallMessageHandler(nullptr);
    if (!Processes::forbidNew())
        _exit(102);

    TrafficLog rx;
    TrafficLog tx;
    SerialLink link(rx, tx, [] { return u"3"_s; });
    QString told;
    QObject::connect(&link, &SerialLink::unguarded,
                     [&](const QString &message) { told += message; });
    if (link.init1com() || link.Tx1out(u"/S\r\n"_s))
        _exit(103);
    QCoreApplication::processEvents();
    if (link.end1com())
        _exit(104);
    const QByteArray bytes = told.toUtf8();
    _exit(::write(report, bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0 : 105);
}

} // namespace

class TestSerialLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openAppliesLineSettings()
    {
        OpenLinkRig rig;
        VERIFY_SUCCEEDS(rig.opening);
        QVERIFY(rig.link.isOpen());
        const termios settings = rig.device.lineSettings();
        QCOMPARE(cfgetospeed(&settings), speed_t(B38400));
        QCOMPARE(cfgetispeed(&settings), speed_t(B38400));
        QCOMPARE(settings.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(settings.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
        // Nothing is sent on opening: what the opening wrote would leave in the loop's next pass.
        QCoreApplication::processEvents();
        QCOMPARE(rig.device.received(), QByteArray());
        QCOMPARE(rig.tx.text(), QString());
    }

    void openWhileOpenKeepsThePort()
    {
        LinkRig rig;
        PtyDevice first;
        PtyDevice second;
        QVERIFY(first.publishAs(3));
        QVERIFY(second.publishAs(4));
        VERIFY_SUCCEEDS(rig.link.init1com());

        rig.portField = u"4"_s;
        VERIFY_SUCCEEDS(rig.link.init1com());
        VERIFY_SUCCEEDS(rig.link.Tx1out(u"/S\r\n"_s));
        QVERIFY(first.waitForReceived("/S\r\n"));
        QCOMPARE(second.received(), QByteArray());

        // The new number counts from the next open on.
        VERIFY_SUCCEEDS(rig.link.end1com());
        VERIFY_SUCCEEDS(rig.link.init1com());
        VERIFY_SUCCEEDS(rig.link.Tx1out(u"/S\r\n"_s));
        QVERIFY(second.waitForReceived("/S\r\n"));
    }

    void failedOpen_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("publishDevice");
        QTest::addColumn<Expected>("report");

        QTest::newRow("empty field is port 0") << QString() << false << Expected([] {
            return UserMessages::portFieldReadAs(QString(), 0) + UserMessages::noSuchPort(0);
        });
        QTest::newRow("letters are port 0") << u"abc"_s << true << Expected([] {
            return UserMessages::portFieldReadAs(u"abc"_s, 0) + UserMessages::noSuchPort(0);
        });
        QTest::newRow("negative") << u"-1"_s << false
                                  << Expected([] { return UserMessages::noSuchPort(-1); });
        QTest::newRow("beyond the fixed numbering")
            << u"97"_s << false << Expected([] { return UserMessages::noSuchPort(97); });
        QTest::newRow("too large for a port number")
            << u"40000"_s << true
            << Expected([] { return UserMessages::portNumberOutOfRange(u"40000"_s); });
        QTest::newRow("missing device") << u"3"_s << false << Expected([] {
            return UserMessages::deviceNotFound(
                3, UserMessages::linkedDevice(PortLocator::linkPath(3), u"/dev/pts/999999"_s),
                MessagePattern::kOsWords);
        });
    }

    void failedOpen()
    {
        QFETCH(QString, field);
        QFETCH(bool, publishDevice);
        QFETCH(Expected, report);

        LinkRig rig(field);
        PtyDevice device;
        if (publishDevice) {
            QVERIFY(device.publishAs(3));
        } else {
            // A link left behind by a device that is gone.
            QVERIFY(QDir().mkpath(PortLocator::linkFolder()));
            QVERIFY(QFile::link(u"/dev/pts/999999"_s, PortLocator::linkPath(3)));
        }

        const Failure failure = rig.link.init1com();
        QVERIFY(failure);
        QVERIFY(!rig.link.isOpen());
        QVERIFY2(MessagePattern::matches(*failure, report()), qPrintable(*failure));
        QCOMPARE(rig.rx.text(), QString());
        QCOMPARE(rig.tx.text(), QString());
    }

    // What the user reads when 発信 cannot open the port, word for word: {folder} stands for the
    // port-link folder, {link} for the link of COM3 in it, {device} for what the link points at
    // and {os} for the OS's own words.
    void whatTheUserReads_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("text");

        const QString noCom0
            = u"COM0 というポートはありません。COM1〜COM96 を指定するか、{folder} に com0 という名前で機器へのリンクを置いてください。"_s;
        QTest::newRow("letters")
            << u"abc"_s << u"pty"_s
            << u"ポート番号の欄の「abc」を 0 と読みました（欄の先頭にある半角の数だけを読みます）。"_s
                + noCom0;
        QTest::newRow("a full-width digit")
            << u"３"_s << u"pty"_s
            << u"ポート番号の欄の「３」を 0 と読みました（欄の先頭にある半角の数だけを読みます）。数字は半角で入れてください。"_s
                + noCom0;
        QTest::newRow("an empty field")
            << QString() << u"pty"_s << u"ポート番号の欄が空なので、0 と読みました。"_s + noCom0;
        QTest::newRow("digits then letters, the device gone")
            << u"3abc"_s << u"/dev/pts/999999"_s
            << u"ポート番号の欄の「3abc」を 3 と読みました（欄の先頭にある半角の数だけを読みます）。COM3 を開けません: {link} → {device} が見つかりません（{os}）。機器がつながっているか、{folder} のリンクが正しいかを確かめてください。"_s;
        const QString noSerialDevice
            = u"COM3 を開けません: {link} → {device} はシリアル デバイスではありません。{folder} のリンクが機器のデバイス（/dev/ttyUSB0 など）を指しているかを確かめてください。"_s;
        QTest::newRow("a link to a regular file") << u"3"_s << u"file"_s << noSerialDevice;
        QTest::newRow("a link to /dev/null") << u"3"_s << u"/dev/null"_s << noSerialDevice;
        QTest::newRow("a link to a FIFO") << u"3"_s << u"fifo"_s << noSerialDevice;
        QTest::newRow("in use by a second Korvane")
            << u"3"_s << u"pty in use"_s
            << u"COM3 を開けません: {link} → {device} はほかのプログラムが使っています。そのプログラムを終えてから、もう一度発信してください。"_s;
    }

    void whatTheUserReads()
    {
        QFETCH(QString, field);
        QFETCH(QString, device);
        QFETCH(QString, text);

        const PortFolder folder;
        const QTemporaryDir scratch;
        PtyDevice pty;
        // The second Korvane is a process of its own, as the port's lock is the process's.
        const bool inUse = device == u"pty in use"_s;
        if (device.startsWith(u"pty"_s)) {
            device = pty.slavePath();
        } else if (device == u"file"_s) {
            device = scratch.filePath(u"capture.log"_s);
            QFile file(device);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (device == u"fifo"_s) {
            device = scratch.filePath(u"fifo"_s);
            QCOMPARE(::mkfifo(QFile::encodeName(device).constData(), 0600), 0);
        }
        QVERIFY(QDir().mkpath(PortLocator::linkFolder()));
        QVERIFY(QFile::link(device, PortLocator::linkPath(3)));

        TrafficLog rx;
        TrafficLog tx;
        SerialLink link(rx, tx, [&] { return field; });
        const Failure failure = link.init1com();
        QString report;
        if (inUse) {
            VERIFY_SUCCEEDS(failure);
            report = runProbe({}).trimmed();
        } else {
            QVERIFY(failure);
            QVERIFY(!link.isOpen());
            report = *failure;
        }
        text.replace(u"{folder}"_s, PortLocator::linkFolder())
            .replace(u"{link}"_s, PortLocator::linkPath(3))
            .replace(u"{device}"_s, device)
            .replace(u"{os}"_s, MessagePattern::kOsWords);
        QVERIFY2(MessagePattern::matches(report, text), qPrintable(report));
    }

    void portHeldByAnotherLinkIsInUse()
    {
        OpenLinkRig first;
        VERIFY_SUCCEEDS(first.opening);

        TrafficLog rx;
        TrafficLog tx;
        SerialLink second(rx, tx, [] { return u"3"_s; });
        const Failure failure = second.init1com();
        QVERIFY(failure);
        QVERIFY2(MessagePattern::matches(*failure, inUse(first.device)), qPrintable(*failure));

        // The first keeps working.
        VERIFY_SUCCEEDS(first.link.Tx1out(u"/S\r\n"_s));
        QVERIFY(first.device.waitForReceived("/S\r\n"));
    }

    void anotherProcessFindsThePortInUse()
    {
        OpenLinkRig first;
        VERIFY_SUCCEEDS(first.opening);

        const QString report = runProbe({}).trimmed();
        QVERIFY2(MessagePattern::matches(report, inUse(first.device)), qPrintable(report));
        VERIFY_SUCCEEDS(first.link.Tx1out(u"/S\r\n"_s));
        QVERIFY(first.device.waitForReceived("/S\r\n"));
    }

    void deniedDeviceNamesTheDialoutGroup()
    {
        if (::geteuid() != 0)
            QSKIP("opening as another user needs root");
        if (QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
            QSKIP("setpriv is not installed");
        LinkRig rig;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        // The pty is root's and the tty group's, like a serial device is root's and dialout's.
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        for (QString dir = PortLocator::linkFolder(); dir.startsWith(config);
             dir = QFileInfo(dir).path()) {
            QVERIFY(QFile::setPermissions(dir,
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                              | QFileDevice::ExeOther));
        }

        const QString report = runProbe(
            {u"setpriv"_s, u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s});
        const QString denied
            = UserMessages::accessDenied(3, linkedDevice(device), MessagePattern::kOsWords);
        QVERIFY2(MessagePattern::matches(report.trimmed(), denied), qPrintable(report));
    }

    void sendWritesThenLogs()
    {
        OpenLinkRig rig;
        VERIFY_SUCCEEDS(rig.opening);

        VERIFY_SUCCEEDS(rig.link.Tx1out(Commands::line(Commands::kStatusQuery)));
        VERIFY_SUCCEEDS(rig.link.Tx1out(Commands::dialLine(u"０１２０-€"_s)));
        QVERIFY(rig.device.waitForReceived("/D,,,"));
        QVERIFY(rig.device.waitForReceived("\r\n/D,,,\x82\x4f\x82\x50\x82\x51\x82\x4f-?\r\n"));
        QCOMPARE(rig.device.received(),
                 QByteArray("/S\r\n/D,,,\x82\x4f\x82\x50\x82\x51\x82\x4f-?\r\n"));
        // The pane shows what went out: the euro sign had no encoding.
        QCOMPARE(rig.tx.text(), u"(10:15:02) /S\r\n(10:15:02) /D,,,０１２０-?\r\n"_s);
        QCOMPARE(rig.rx.text(), QString());
    }

    void sendOnClosedPortFailsAndLogsNothing()
    {
        LinkRig rig;
        const Failure failure = rig.link.Tx1out(u"/S\r\n"_s);
        QVERIFY(failure);
        QCOMPARE(rig.tx.text(), QString());
    }

    // What comes back to back is one arrival, one entry; and a lead byte of a double-byte
    // character that ends an arrival after which the line went quiet is noise. The real arrival
    // timer on a pty, fed the way real lines deliver; what arrivals make of every order of events
    // is tst_arrival_assembler's. A try in which the machine held the device up, so that it paused
    // elsewhere than the row means, is made again.
    void arrivals_data()
    {
        using namespace std::chrono_literals;
        using Pieces = QList<PacedWriter::Piece>;
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<QStringList>("entries");

        const QByteArray status("STATUS RING:OFF DIAL:OFF\r\n");
        const QStringList statusEntry {kPrefix + QString::fromLatin1(status)};
        QTest::newRow("writes 300 ms apart stay two entries")
            << Pieces {{"RING:", 0ms}, {"OFF", 300ms}}
            << QStringList {kPrefix + u"RING:"_s, kPrefix + u"OFF"_s};
        QTest::newRow("byte by byte at line pace")
            << PacedWriter::pieces(status, 1, kByteTime) << statusEntry;
        QTest::newRow("FIFO pieces of 14 bytes 3.6 ms apart")
            << PacedWriter::pieces(status, 14, 3600us) << statusEntry;
        QTest::newRow("USB packets 16 ms apart")
            << PacedWriter::pieces(status, 13, 16ms) << statusEntry;
        QTest::newRow("a character split 5 ms apart comes whole")
            << Pieces {{"\x94", 0ms}, {"\xad\x90\x4d\r\n", 5ms}}
            << QStringList {kPrefix + u"発信\r\n"_s};
        QTest::newRow("a lead byte the line went quiet after is noise")
            << Pieces {{"\x82", 0ms}, {"RING:OFF DIAL:OFF\r\n", 50ms}}
            << QStringList {kPrefix + u"\ufffd"_s, kPrefix + u"RING:OFF DIAL:OFF\r\n"_s};
        QTest::newRow("lead then non-trail, quiet between")
            << Pieces {{"X\x81", 0ms}, {"\r", 100ms}}
            << QStringList {kPrefix + u"X\ufffd"_s, kPrefix + u"\r"_s};
    }

    void arrivals()
    {
        QFETCH(QList<PacedWriter::Piece>, pieces);
        QFETCH(QStringList, entries);

        for (int attempt = 0; attempt < kTries; ++attempt) {
            OpenLinkRig rig;
            VERIFY_SUCCEEDS(rig.opening);
            const Entries logged(rig.rx);
            const LineQuiet quiet(rig.link, rig.device);
            PacedWriter writer(rig.device, pieces);
            QVERIFY(writer.waitForFinished());
            if (!writer.keptTo(ArrivalTimer::kQuiet))
                continue;
            QTRY_COMPARE(logged.list, entries);
            // Nothing more comes of it, by the time the line has gone quiet.
            QTRY_VERIFY(quiet());
            QCOMPARE(logged.list, entries);
            QCOMPARE(rig.tx.text(), QString());
            return;
        }
        QFAIL("the machine held the device up in every try");
    }

    // A busy line, byte by byte at line pace for longer than the cap, is cut into arrivals, about
    // half of the cuts between the two bytes of a character: each such lead byte waits for its
    // trail, so that every entry holds whole characters. Where the cuts fall is the machine's;
    // every entry but the last is one or more whole characters, and the last is `last`. As above,
    // a try with a pause the row does not mean is made again.
    void busyLineIsCutBetweenCharacters_data()
    {
        using namespace std::chrono_literals;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("last");

        // About 600 ms.
        QTest::newRow("characters all the way")
            << QByteArray("\x94\xad").repeated(1200) << u"(発)+"_s;
        // About 200 ms, then quiet.
        QTest::newRow("a lead byte at the end, the line quiet after it, is noise")
            << QByteArray("\x94\xad").repeated(400) + "\x94" << u"(発)*\ufffd"_s;
    }

    void busyLineIsCutBetweenCharacters()
    {
        using namespace std::chrono_literals;
        QFETCH(QByteArray, bytes);
        QFETCH(QString, last);

        ShiftJis::Decoder decoder;
        QString shown = decoder.decode(bytes);
        shown += decoder.flush();
        for (int attempt = 0; attempt < kTries; ++attempt) {
            OpenLinkRig rig;
            VERIFY_SUCCEEDS(rig.opening);
            const Entries logged(rig.rx);
            const LineQuiet quiet(rig.link, rig.device);
            PacedWriter writer(rig.device, PacedWriter::pieces(bytes, 1, kByteTime));
            QVERIFY(writer.waitForFinished());
            if (!writer.keptTo(ArrivalTimer::kQuiet))
                continue;
            QTRY_COMPARE(QString(rig.rx.text()).remove(kPrefix), shown);
            // Nothing more comes of it, by the time the line has gone quiet.
            QTRY_VERIFY(quiet());
            const QStringList &entries = logged.list;
            QCOMPARE(entries.join(QString()), rig.rx.text());
            QVERIFY2(entries.size() > 1, "the line was never cut");
            const QRegularExpression whole(u"^\\(10:15:02\\) (発)+$"_s);
            for (const QString &entry : entries.first(entries.size() - 1))
                QVERIFY2(whole.match(entry).hasMatch(), qPrintable(entry));
            const QRegularExpression lastEntry(u"^\\(10:15:02\\) "_s + last + u'$');
            QVERIFY2(lastEntry.match(entries.last()).hasMatch(), qPrintable(entries.last()));
            return;
        }
        QFAIL("the machine held the device up in every try");
    }

    // The window busy for longer than an arrival may last, bytes waiting on both sides of the
    // stall: the arrival still ends, and everything shows.
    void arrivalEndsAfterTheLoopStalled()
    {
        using namespace std::chrono_literals;
        OpenLinkRig rig;
        VERIFY_SUCCEEDS(rig.opening);
        QSignalSpy read(rig.link.findChild<QSerialPort *>(), &QSerialPort::readyRead);
        QVERIFY(rig.device.write("RING:"));
        // The window reads the first bytes, and the arrival's timer runs.
        QVERIFY(read.wait(2000));
        QVERIFY(rig.device.write("OFF"));
        // The stall itself: the loop held up for longer than the cap, which only a set span can
        // play, so the pause is the test.
        std::this_thread::sleep_for(ArrivalTimer::kCap + 30ms);
        QTRY_COMPARE_WITH_TIMEOUT(QString(rig.rx.text()).remove(u"(10:15:02) "_s), u"RING:OFF"_s,
                                  1000);
    }

    // 停止 in the middle of an arrival: what came of it is logged before the port closes, the
    // lead byte that no trail can follow now as noise. The loop turns only until the link has
    // read the bytes, so that the arrival is under way when end1com runs; a try whose arrival
    // ended first all the same (the machine held the test up for the quiet time) is made again.
    void drainLogsAnArrivalStillGoing()
    {
        const QByteArray bytes("RING:OFF \x94");
        for (int attempt = 0; attempt < kTries; ++attempt) {
            OpenLinkRig rig;
            VERIFY_SUCCEEDS(rig.opening);
            QVERIFY(rig.device.write(bytes));
            QVERIFY(comesTrue([&] { return rig.device.unread() == bytes.size(); },
                              std::chrono::seconds(2)));
            const QDeadlineTimer deadline(2000);
            while (rig.device.unread() > 0 && !deadline.hasExpired())
                QCoreApplication::processEvents();
            QCOMPARE(rig.device.unread(), 0);
            if (!rig.rx.text().isEmpty())
                continue;
            VERIFY_SUCCEEDS(rig.link.end1com());
            QCOMPARE(rig.rx.text(), u"(10:15:02) RING:OFF \ufffd"_s);
            // Nothing of the port is left to report anything, once the loop has turned.
            QCoreApplication::processEvents();
            QCOMPARE(rig.rx.text(), u"(10:15:02) RING:OFF \ufffd"_s);
            return;
        }
        QFAIL("the machine ended the arrival before end1com in every try");
    }

    void closeHangsUpOnce()
    {
        OpenLinkRig rig;
        VERIFY_SUCCEEDS(rig.opening);

        VERIFY_SUCCEEDS(rig.link.end1com());
        QVERIFY(!rig.link.isOpen());
        VERIFY_SUCCEEDS(rig.link.end1com());
        // Read only after the port is closed: the hang-up must have reached the line already.
        QCOMPARE(rig.device.received(), QByteArray("/H00\r\n"));
        QCOMPARE(rig.tx.text(), u"(10:15:02) /H00\r\n"_s);
    }

    // 発信 right after 停止 must find the port free: the guard has let go of it by the time the
    // port is closed, and nothing of it is left behind, not even a zombie.
    void guardsEndWithTheirPort()
    {
        LinkRig rig;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        for (int cycle = 0; cycle < 100; ++cycle) {
            VERIFY_SUCCEEDS(rig.link.init1com());
            QCOMPARE(guards().size(), 1);
            VERIFY_SUCCEEDS(rig.link.end1com());
            QCOMPARE(guards(), QList<qint64>());
        }
        // Every hang-up is the link's own; no guard added one, and every guard is gone.
        QCOMPARE(device.received(), QByteArray("/H00\r\n").repeated(100));
    }

    // Where close_range() is refused, the guard closes what it inherited one by one all the
    // same, and holds the port and its socket alone: a descriptor far above the others, a pipe,
    // the test's end of the pty among what it lets go of.
    void guardLetsGoOfTheRestWithoutCloseRange_data()
    {
        QTest::addColumn<int>("closeRangeError");
        QTest::addColumn<bool>("openRefused");
        QTest::newRow("missing (ENOSYS)") << ENOSYS << false;
        QTest::newRow("refused (EPERM)") << EPERM << false;
        QTest::newRow("refused, and /proc unreadable") << EPERM << true;
    }

    void guardLetsGoOfTheRestWithoutCloseRange()
    {
        QFETCH(int, closeRangeError);
        QFETCH(bool, openRefused);

        PtyDevice device;
        int go[2] = {-1, -1};
        QCOMPARE(::pipe(go), 0);
        const QByteArray slave = QFile::encodeName(device.slavePath());
        const pid_t child = ::fork();
        if (child == 0) {
            // Korvane with the port open, as far as the guard can tell; it lets go of the guard
            // once the test has looked.
            ::close(go[1]);
            const int port = ::open(slave.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (port < 0 || ::dup2(port, 900) != 900
                || !refuseCloseRange(closeRangeError, openRefused)) {
                _exit(100);
            }
            {
                LineGuard guard;
                if (guard.watch(port, u"COM3"_s))
                    _exit(101);
                char byte = 0;
                [[maybe_unused]] const ssize_t n = ::read(go[0], &byte, 1);
            }
            _exit(0);
        }
        QVERIFY(child > 0);
        ::close(go[0]);
        // What the guard holds once it has closed what it inherited, which it does before it
        // sleeps; nothing once it has ended.
        QStringList held;
        QList<qint64> started;
        const bool asleep = QTest::qWaitFor(
            [&] {
                started = Processes::childrenOf(child);
                if (started.size() != 1 || !Processes::isAsleepInPoll(started[0]))
                    return false;
                const QDir descriptors(u"/proc/%1/fd"_s.arg(started[0]));
                held.clear();
                for (const QString &name : descriptors.entryList(QDir::Files | QDir::System))
                    held << QFile::symLinkTarget(descriptors.filePath(name));
                return true;
            },
            5000);
        ::close(go[1]);
        int status = 0;
        const bool ended
            = QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000);
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        QVERIFY2(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0,
                 qPrintable(u"child status %1"_s.arg(status)));
        QVERIFY(asleep);
        held.sort();
        QCOMPARE(held.size(), 2);
        QCOMPARE(held[0], device.slavePath());
        QVERIFY2(held[1].contains(u"socket:"_s), qPrintable(held.join(u", "_s)));
        // Released, it sent nothing.
        QCOMPARE(device.received(), QByteArray());
    }

    void lostDeviceEndsTheGuard()
    {
        OpenLinkRig rig;
        VERIFY_SUCCEEDS(rig.opening);
        const QList<qint64> started = guards();
        QCOMPARE(started.size(), 1);

        rig.device.unplug();
        // No event loop meanwhile, so that the link does not close the port: the guard sees the
        // line gone by itself.
        QVERIFY(
            comesTrue([&] { return !Processes::isRunning(started[0]); }, std::chrono::seconds(2)));
        QVERIFY(QTest::qWaitFor([&] { return !rig.link.isOpen(); }, 2000));
        QCOMPARE(guards(), QList<qint64>());
    }

    // What keeps watch on the open port sleeps in one poll for the life of the port; traffic does
    // not wake it, either way.
    void watchersStayAsleep_data()
    {
        using Finder = std::function<qint64()>;
        QTest::addColumn<Finder>("watcher");
        QTest::newRow("the guard") << Finder([] {
            const QList<qint64> started = guards();
            return started.size() == 1 && Processes::name(started[0]) == u"korvane-guard"_s
                ? started[0]
                : -1;
        });
        QTest::newRow("the hang-up watch") << Finder([] {
            const QList<qint64> named = Processes::ownThreadsNamed(u"hang-up watch"_s);
            return named.size() == 1 ? named[0] : -1;
        });
    }

    void watchersStayAsleep()
    {
        using Finder = std::function<qint64()>;
        QFETCH(Finder, watcher);

        OpenLinkRig rig;
        VERIFY_SUCCEEDS(rig.opening);
        qint64 watching = -1;
        // Named once it has started, and asleep in its poll from then on.
        QVERIFY(QTest::qWaitFor(
            [&] {
                watching = watcher();
                return watching > 0 && Processes::isAsleepInPoll(watching);
            },
            2000));
        const qint64 before = Processes::contextSwitches(watching);
        QVERIFY(before >= 0);
        const QByteArray answer("STATUS RING:ON DIAL:OFF\r\n");
        for (int round = 1; round <= 10; ++round) {
            VERIFY_SUCCEEDS(rig.link.Tx1out(u"/S\r\n"_s));
            QVERIFY(rig.device.waitForReceived(QByteArray("/S\r\n").repeated(round)));
            // Byte by byte, as a line at 38400 baud hands them over.
            PacedWriter writer(rig.device, PacedWriter::pieces(answer, 1, kByteTime));
            QVERIFY(writer.waitForFinished());
            QTRY_COMPARE(rig.rx.text().count(QString::fromLatin1(answer)), round);
        }
        // Whatever the traffic woke has been woken by now: a watcher woken would have been
        // scheduled in by the time it is asleep again.
        QVERIFY(QTest::qWaitFor([&] { return Processes::isAsleepInPoll(watching); }, 2000));
        QCOMPARE(Processes::contextSwitches(watching), before);
        VERIFY_SUCCEEDS(rig.link.end1com());
    }

    // A guard that cannot be told holds up the close no longer than a moment, and the close says
    // so to its caller, 停止 or the window's close, which tell the user.
    void brokenGuardIsReportedAtClose_data()
    {
        using Warning = std::function<QString(const QString &portName)>;
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<Warning>("warning");
        QTest::newRow("stopped") << SIGSTOP << Warning([](const QString &portName) {
            return UserMessages::guardStuck(portName, LineGuard::kReleaseWaitMs);
        });
        QTest::newRow("killed") << SIGKILL << Warning([](const QString &portName) {
            return UserMessages::guardEndedEarly(portName, SIGKILL);
        });
    }

    void brokenGuardIsReportedAtClose()
    {
        using Warning = std::function<QString(const QString &portName)>;
        QFETCH(int, signalNumber);
        QFETCH(Warning, warning);

        OpenLinkRig rig;
        VERIFY_SUCCEEDS(rig.opening);
        const QList<qint64> started = guards();
        QCOMPARE(started.size(), 1);
        QCOMPARE(::kill(pid_t(started[0]), signalNumber), 0);
        QCOMPARE(rig.link.end1com(),
                 Failure(warning(UserMessages::guardedPortName(3, rig.device.slavePath()))));
        QVERIFY(!rig.link.isOpen());
        QCOMPARE(guards(), QList<qint64>());
        QCOMPARE(rig.device.received(), QByteArray("/H00\r\n"));
    }

    // A guard that cannot start leaves the call to go on unguarded, and the user is told so, once,
    // with the OS's reason.
    void guardThatCannotStartIsTold()
    {
        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        int report[2] = {-1, -1};
        QCOMPARE(::pipe2(report, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        if (child == 0)
            openWithoutProcesses(report[1]);
        ::close(report[1]);
        QVERIFY(child > 0);
        QByteArray told;
        char buffer[4096];
        for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
            told.append(buffer, n);
        ::close(report[0]);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
                 qPrintable(u"status %1"_s.arg(status)));
        // The device as the copy named it, whose user may not see where the link leads.
        QVERIFY2(
            MessagePattern::matches(QString::fromUtf8(told),
                                    UserMessages::guardNotStarted(
                                        UserMessages::guardedPortName(3, MessagePattern::kOsWords),
                                        qt_error_string(EAGAIN))),
            told.constData());
        QVERIFY(device.waitForReceived("/S\r\n/H00\r\n"));
    }

    // A device that takes nothing: the hang-up cannot leave, and the port closes anyway; the close
    // says so to its caller.
    void undrainedHangUpIsReported()
    {
        OpenLinkRig rig;
        VERIFY_SUCCEEDS(rig.opening);
        VERIFY_SUCCEEDS(rig.link.Tx1out(QString(1 << 20, u'x')));
        // Whatever the OS has not taken by then is the count of bytes the warning names.
        const qint64 someBytes = 987654321;
        const QString warning
            = MessagePattern::of(UserMessages::hangUpNotDrained(
                                     3, int(SerialLink::kHangUpDrain.count()), someBytes))
                  .pattern()
                  .replace(QString::number(someBytes), u"\\d+"_s);
        const Failure failure = rig.link.end1com();
        QVERIFY(failure);
        QVERIFY2(QRegularExpression(warning).match(*failure).hasMatch(), qPrintable(*failure));
        QVERIFY(!rig.link.isOpen());
        QVERIFY(rig.tx.text().endsWith(u"(10:15:02) /H00\r\n"_s));
    }

    // The device gone before the link has noticed: the hang-up cannot be written, and the port
    // closes all the same, its guard with it, and says what failed.
    void hangUpThatCannotBeWrittenStillCloses_data() { waysTheDeviceGoes(); }

    void hangUpThatCannotBeWrittenStillCloses()
    {
        QFETCH(bool, endOfFile);

        OpenLinkRig rig;
        VERIFY_SUCCEEDS(rig.opening);
        QSignalSpy lost(&rig.link, &SerialLink::lineLost);
        QVERIFY(guardHoldsOnlyItsPort());
        // No event loop from here on, so that the link does not find the loss first.
        if (!goAway(rig.device, endOfFile))
            QSKIP("hanging up a tty needs CAP_SYS_ADMIN");

        const Failure failure = rig.link.end1com();
        QVERIFY(failure);
        QVERIFY2(MessagePattern::matches(*failure,
                                         UserMessages::writeFailed(3, MessagePattern::kOsWords)
                                             + UserMessages::hangUpNotSent()),
                 qPrintable(*failure));
        QVERIFY(!rig.link.isOpen());
        QCOMPARE(guards(), QList<qint64>());
        // Nothing went out, and nothing pretends to.
        QCOMPARE(rig.tx.text(), QString());
        // The closing was the end of it: no loss is reported after it, not even from the loop's
        // next pass, and the next end1com has nothing to do.
        QCoreApplication::processEvents();
        QCOMPARE(lost.size(), 0);
        QCOMPARE(rig.rx.text(), QString());
        VERIFY_SUCCEEDS(rig.link.end1com());
    }

    // The status poll's write to a device that went away before the link noticed: the write
    // fails and logs nothing, and the loss is reported once, from the loop, not from within the
    // write.
    void writeToALostDeviceFailsAndTheLossFollows_data() { waysTheDeviceGoes(); }

    void writeToALostDeviceFailsAndTheLossFollows()
    {
        QFETCH(bool, endOfFile);

        OpenLinkRig rig;
        VERIFY_SUCCEEDS(rig.opening);
        QSignalSpy lost(&rig.link, &SerialLink::lineLost);
        QVERIFY(guardHoldsOnlyItsPort());
        if (!goAway(rig.device, endOfFile))
            QSKIP("hanging up a tty needs CAP_SYS_ADMIN");

        const Failure failure = rig.link.Tx1out(u"/S\r\n"_s);
        QVERIFY(failure);
        QVERIFY2(MessagePattern::matches(*failure,
                                         UserMessages::writeFailed(3, MessagePattern::kOsWords)),
                 qPrintable(*failure));
        QCOMPARE(rig.tx.text(), QString());
        QVERIFY(rig.link.isOpen());
        QCOMPARE(lost.size(), 0);
        QVERIFY(lost.wait(2000));
        QVERIFY(!rig.link.isOpen());
        QCOMPARE(rig.rx.text(), kPrefix);
        // The port is closed: the loop's next pass has nothing of it left to report.
        QCoreApplication::processEvents();
        QCOMPARE(lost.size(), 1);
    }

    void closeWithoutOpenSendsNothing()
    {
        LinkRig rig;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        VERIFY_SUCCEEDS(rig.link.end1com());
        QCOMPARE(device.received(), QByteArray());
        QCOMPARE(rig.tx.text(), QString());
    }

    void deviceGoneClosesOnceAndStaysIdle_data() { waysTheDeviceGoes(); }

    void deviceGoneClosesOnceAndStaysIdle()
    {
        QFETCH(bool, endOfFile);

        LinkRig rig;
        QSignalSpy lost(&rig.link, &SerialLink::lineLost);
        {
            PtyDevice device;
            QVERIFY(device.publishAs(3));
            VERIFY_SUCCEEDS(rig.link.init1com());
            PacedWriter writer(device, PacedWriter::pieces("RING:OFF", 1, kByteTime));
            QVERIFY(writer.waitForFinished());
            QVERIFY(QTest::qWaitFor([&] { return rig.rx.text().contains(u"RING:OFF"_s); }));
            if (!goAway(device, endOfFile))
                QSKIP("hanging up a tty needs CAP_SYS_ADMIN");
            QVERIFY(lost.wait(2000));
        }
        QVERIFY(!rig.link.isOpen());
        // Said in the user's words: what the OS would say of the last call names no cause.
        QCOMPARE(lost.first().first().toString(), UserMessages::deviceLost(3));
        // The loss is one entry, with no text after its prefix.
        QCOMPARE(rig.rx.text(), u"(10:15:02) RING:OFF(10:15:02) "_s);

        // A line that keeps reporting its hang-up must not keep the program busy: the CPU time of
        // a set span is the measure, so the pause is the test.
        const double cpuBefore = processCpuSeconds();
        QTest::qWait(3000);
        const double cpuSpent = processCpuSeconds() - cpuBefore;
        qInfo("CPU time over 3 s after the device went away: %.3f s", cpuSpent);
        QVERIFY2(cpuSpent < 0.3, "busy while the device is gone");
        QCOMPARE(lost.size(), 1);
        QCOMPARE(rig.rx.text(), u"(10:15:02) RING:OFF(10:15:02) "_s);
        // Nothing goes out, and nothing pretends to.
        VERIFY_SUCCEEDS(rig.link.end1com());
        QCOMPARE(rig.tx.text(), QString());

        // A new device behind the same number opens afresh.
        PtyDevice replugged;
        QVERIFY(replugged.publishAs(3));
        VERIFY_SUCCEEDS(rig.link.init1com());
        VERIFY_SUCCEEDS(rig.link.Tx1out(u"/S\r\n"_s));
        QVERIFY(replugged.waitForReceived("/S\r\n"));
    }
};

QTEST_MAIN(TestSerialLink)
#include "tst_serial_link.moc"
