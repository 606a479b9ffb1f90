// The built korvane binary, unchanged, in a real X server, driven by real input events, with a
// pseudo-terminal as the device on COM3.
#include "port_folder.h"
#include "processes.h"
#include "pty_device.h"
#include "x_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <poll.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Window positions at 96 DPI: the centres of 発信, 停止 and the transmit pane.
const QPoint kDial(304 + 36, 184 + 11);
const QPoint kStop(384 + 36, 184 + 11);
const QPoint kTransmitPane(232 + 113, 8 + 83);

const QByteArray kIdleStatus("STATUS RING:OFF DIAL:OFF\r\n");
const QByteArray kDialled("/H11\r\n/D,,,0120-000-000\r\n");
// The hang-up of a Korvane that ended without closing the port: after a line end of its own, in
// case a command was cut off.
const QByteArray kForcedHangUp("\r\n/H00\r\n");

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

// The test's own connection to the X server, for reading what Korvane gives it.
using XDisplay = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

XDisplay openDisplay(const QString &display)
{
    return XDisplay(XOpenDisplay(qPrintable(display)), &XCloseDisplay);
}

// The window's pixels in `area`, as the X server holds them.
QList<unsigned long> pixels(Display *display, Window window, QRect area)
{
    QList<unsigned long> result;
    XImage *image = XGetImage(display, window, area.x(), area.y(), unsigned(area.width()),
                              unsigned(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return result;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x)
            result.append(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
    return result;
}

// The window's pixels in `area` once the program has painted it again: a window of a colour of
// the test's own covers it and goes. Where a window has no background of its own, as Qt's have
// none, the server leaves the cover's pixels in place until the program paints over them. Nothing
// when the program did not paint all of `area` in time.
QList<unsigned long> repainted(Display *display, Window window, QRect area)
{
    constexpr unsigned long kCoverColour = 0xff00ff;
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), area.x(), area.y(), &x, &y,
                          &child);
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = kCoverColour;
    const Window cover
        = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(area.width()),
                        unsigned(area.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    XDestroyWindow(display, cover);
    XSync(display, False);
    QList<unsigned long> shown;
    if (!QTest::qWaitFor([&] {
            shown = pixels(display, window, area);
            return shown.size() == area.width() * area.height() && !shown.contains(kCoverColour);
        })) {
        return {};
    }
    return shown;
}

// The send buffer of a Unix domain socket, -1 for anything else.
int unixSendBuffer(int socket)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    int size = -1;
    socklen_t sizeLength = sizeof size;
    if (::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || address.ss_family != AF_UNIX
        || ::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, &sizeLength) != 0) {
        return -1;
    }
    return size;
}

// The send buffers of another process's Unix domain sockets, looked at through copies of its
// descriptors (a child of this process may be looked at so).
QList<int> unixSendBuffers(qint64 pid)
{
    QList<int> sizes;
    // Called by number: Debian 12's C library declares these two without C linkage for C++.
    const int process = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (process < 0)
        return sizes;
    const QDir descriptors(u"/proc/%1/fd"_s.arg(pid));
    for (const QString &name : descriptors.entryList(QDir::Files | QDir::System)) {
        if (!QFile::symLinkTarget(descriptors.filePath(name)).contains(u"socket:"_s))
            continue;
        const int copy = int(::syscall(SYS_pidfd_getfd, process, name.toInt(), 0));
        if (copy < 0)
            continue;
        if (const int size = unixSendBuffer(copy); size >= 0)
            sizes.append(size);
        ::close(copy);
    }
    ::close(process);
    return sizes;
}

// Korvane running on the test's X server, seen through its window.
class Korvane
{
public:
    explicit Korvane(const QString &display, const QStringList &arguments = {})
        : m_display(display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.remove(u"QT_SCALE_FACTOR"_s);
        // A sanitizer's fault handler would end a crash with an exit status of its own.
        env.insert(u"ASAN_OPTIONS"_s,
                   env.value(u"ASAN_OPTIONS"_s)
                       + u":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0"_s);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A process group of its own, as a shell gives a job, and no core dumps from the crashes
        // the tests cause.
        m_process.setChildProcessModifier([] {
            ::setpgid(0, 0);
            const rlimit none {0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
        });
        m_process.start(QStringLiteral(KORVANE_BINARY), arguments);
        m_window = run(u"xdotool"_s,
                       {u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--name"_s, u"^Korvane$"_s},
                       display)
                       .section(u'\n', 0, 0);
    }

    ~Korvane()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool hasWindow() const { return !m_window.isEmpty(); }
    Window window() const { return Window(m_window.toULong()); }

    void click(QPoint at)
    {
        run(u"xdotool"_s,
            {u"mousemove"_s, u"--window"_s, m_window, QString::number(at.x()),
             QString::number(at.y()), u"click"_s, u"1"_s},
            m_display);
    }

    void keys(const QString &chord)
    {
        run(u"xdotool"_s, {u"key"_s, u"--window"_s, m_window, chord}, m_display);
    }

    QString clipboard() const
    {
        return run(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s}, m_display);
    }

    void closeWindow() { run(QStringLiteral(CLOSE_WINDOW), {m_window}, m_display); }

    qint64 pid() const { return m_process.processId(); }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    void signalGroup(int number) { ::kill(-pid_t(m_process.processId()), number); }

    bool exitedCleanly(int timeoutMs = 5000)
    {
        return m_process.waitForFinished(timeoutMs)
            && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

    // Whether Korvane ended by `number`, or with exit status 1 (`number` 0): Qt's way out when
    // the display connection breaks.
    bool endedBy(int number, int timeoutMs = 5000)
    {
        if (!m_process.waitForFinished(timeoutMs))
            return false;
        if (number == 0)
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 1;
        return m_process.exitStatus() == QProcess::CrashExit && m_process.exitCode() == number;
    }

private:
    QString m_display;
    QProcess m_process;
    QString m_window;
};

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

// The guard process Korvane started for its open port, or 0.
qint64 guardOf(const Korvane &korvane)
{
    const QList<qint64> children = Processes::childrenOf(korvane.pid());
    for (const qint64 pid : children) {
        if (Processes::name(pid) == u"korvane-guard"_s)
            return pid;
    }
    return 0;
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

// Presses 発信 and waits for the first status poll; once `dialled`, the device answers it as an
// idle device does and the call is dialled. What the device has received by then, or nothing when
// something did not come.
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

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        for (const QString &tool : {u"Xvfb"_s, u"xdotool"_s, u"xclip"_s}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QFAIL(qPrintable(tool + u" is not installed: run scripts/install-deps"_s));
        }
        m_xserver = std::make_unique<XServer>();
        m_display = m_xserver->display();
        QVERIFY(!m_display.isEmpty());
    }

    void cleanupTestCase() { m_xserver.reset(); }

    void wholeCall()
    {
        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        Korvane korvane(m_display);
        QVERIFY(korvane.hasWindow());

        QElapsedTimer sinceDial;
        korvane.click(kDial);
        sinceDial.start();
        QVERIFY(device.waitForReceived("/S\r\n", 5000));
        const qint64 polledAt = sinceDial.elapsed();
        QVERIFY2(polledAt >= 1800 && polledAt <= 3000, qPrintable(QString::number(polledAt)));

        QVERIFY(device.write(kIdleStatus));
        QElapsedTimer sinceAnswer;
        sinceAnswer.start();
        QVERIFY(device.waitForReceived(kDialled, 2000));
        QVERIFY2(sinceAnswer.elapsed() <= 400, qPrintable(QString::number(sinceAnswer.elapsed())));
        QVERIFY(device.write("OK\r\nDIALING 0120-000-000\r\n"));

        // No poll after dialling, and the line stays up until Stop.
        QTest::qWait(2300);
        QCOMPARE(device.received(), "/S\r\n" + kDialled);
        korvane.click(kStop);
        QVERIFY(device.waitForReceived("/H00\r\n", 2000));
        // The port's guard went with the port, which Korvane closes after the hang-up has left.
        QTRY_COMPARE(guardOf(korvane), 0);
        const QByteArray sent = device.received();
        QCOMPARE(sent, "/S\r\n" + kDialled + "/H00\r\n");

        // What the transmit pane shows is what reached the device, entry by entry. xdotool is
        // done once the keys are sent, and the clipboard holds the copy only once Korvane has
        // read them.
        korvane.click(kTransmitPane);
        korvane.keys(u"ctrl+a"_s);
        korvane.keys(u"ctrl+c"_s);
        const auto shown = [&] {
            return korvane.clipboard().remove(QRegularExpression(u"\\(\\d\\d:\\d\\d:\\d\\d\\) "_s))
                + u'\n';
        };
        QTRY_COMPARE(shown(), QString::fromLatin1(sent).replace(u"\r\n"_s, u"\n"_s));

        korvane.closeWindow();
        QVERIFY(korvane.exitedCleanly());
        QCOMPARE(device.received(), sent);
    }

    // Closing the window and being told to end take the same path: hang up, then exit. The
    // guard lets go without a hang-up of its own.
    void endingHangsUp_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("dialled");
        const std::pair<const char *, int> endings[]
            = {{"window closed", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
        for (const auto &[name, number] : endings) {
            QTest::addRow("%s while polling", name) << number << false;
            QTest::addRow("%s once dialled", name) << number << true;
        }
    }

    void endingHangsUp()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, dialled);

        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        Korvane korvane(m_display);
        QVERIFY(korvane.hasWindow());
        const QByteArray sent = startCall(korvane, device, dialled);
        QVERIFY(!sent.isEmpty());
        const qint64 guard = guardOf(korvane);
        QVERIFY(guard != 0);
        if (signalNumber == 0)
            korvane.closeWindow();
        else
            korvane.signal(signalNumber);
        QVERIFY(korvane.exitedCleanly());
        QVERIFY(!Processes::isRunning(guard));
        // Both are gone, so all they wrote is in the terminal, and a read of its master hands
        // over what the terminal layer still holds: no more can come.
        QCOMPARE(device.received(), sent + "/H00\r\n");
    }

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
        QVERIFY2(receivedWithin(device, kForcedHangUp, 3000), device.received().constData());
        const qint64 heardAfter = sinceEnd.elapsed();
        qInfo("\"/H00\" at the device %lld ms after the end", heardAfter);
        QVERIFY2(heardAfter <= 1000, qPrintable(QString::number(heardAfter)));

        // It ends the way it would have ended without hanging up.
        QVERIFY(korvane.endedBy(ending == kGroupKilled ? SIGKILL : ending));
        QVERIFY(QTest::qWaitFor([&] { return !Processes::isRunning(guard); }, 2000));
        // Both are gone: no second hang-up can come after this.
        QCOMPARE(device.received(), sent + kForcedHangUp);
        // Nobody first: the probe's own close would end an exclusive use left behind.
        if (::geteuid() == 0)
            QVERIFY(openableByNobody(device.slavePath()));
        QCOMPARE(probePort(), u"opened"_s);
    }

    // The window manager learns from two properties that the window keeps its size: its normal
    // hints, and the Motif hints, which offer only moving and closing and draw no resize handles.
    void windowManagerSeesAFixedSize()
    {
        Korvane korvane(m_display);
        QVERIFY(korvane.hasWindow());
        const XDisplay display = openDisplay(m_display);
        QVERIFY(display);

        XSizeHints normal {};
        long supplied = 0;
        QVERIFY(XGetWMNormalHints(display.get(), korvane.window(), &normal, &supplied));
        QVERIFY(normal.flags & PMinSize);
        QVERIFY(normal.flags & PMaxSize);
        QCOMPARE(QSize(normal.min_width, normal.min_height), QSize(466, 214));
        QCOMPARE(QSize(normal.max_width, normal.max_height), QSize(466, 214));

        const Atom motif = XInternAtom(display.get(), "_MOTIF_WM_HINTS", True);
        QVERIFY(motif != None);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char *data = nullptr;
        QCOMPARE(XGetWindowProperty(display.get(), korvane.window(), motif, 0, 5, False,
                                    AnyPropertyType, &type, &format, &count, &left, &data),
                 Success);
        const std::unique_ptr<unsigned char, decltype(&XFree)> owned(data, &XFree);
        QCOMPARE(format, 32);
        QCOMPARE(count, 5UL);
        const auto *hints = reinterpret_cast<const long *>(data);
        QCOMPARE(hints[0], 0x3L); // functions and decorations are given
        QCOMPARE(hints[1], 0x24L); // move, close
        QCOMPARE(hints[2], 0x1aL); // border, title, window menu
    }

    // The connection to the X server has room for whole repaints: a send buffer as large as the
    // system allows, up to 4 MiB (doubled by the kernel), where any other socket has the default.
    void connectionHasRoomForRepaints()
    {
        QFile limit(u"/proc/sys/net/core/wmem_max"_s);
        if (!limit.open(QIODevice::ReadOnly))
            QSKIP("the system's limit on send buffers is not readable");
        const int asked = 2 * std::min(limit.readAll().trimmed().toInt(), 4 * 1024 * 1024);
        int pair[2] = {-1, -1};
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        const int standard = unixSendBuffer(pair[0]);
        ::close(pair[0]);
        ::close(pair[1]);
        if (asked <= standard)
            QSKIP("the system allows no send buffer larger than the default");

        Korvane korvane(m_display);
        QVERIFY(korvane.hasWindow());
        const QList<int> sizes = unixSendBuffers(korvane.pid());
        QVERIFY2(!sizes.isEmpty(), "no socket of Korvane's could be looked at");
        QCOMPARE(sizes.count(asked), 1);
    }

    // Qt's own options never reach it: the title and the style stay Korvane's, and a style sheet
    // named on the command line is never even opened. (-reverse would mirror only the panes'
    // scroll bars here, which empty panes do not show.)
    void commandLineChangesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("window title") << QStringList {u"-qwindowtitle"_s, u"Hijacked"_s};
        QTest::newRow("style sheet") << QStringList {u"-stylesheet"_s, u"STYLE"_s};
        QTest::newRow("all of them") << QStringList {u"-qwindowtitle"_s, u"X"_s, u"-reverse"_s,
                                                     u"-stylesheet"_s, u"STYLE"_s};
    }

    void commandLineChangesNothing()
    {
        QFETCH(QStringList, arguments);

        const QTemporaryDir dir;
        const QString styleSheet = dir.filePath(u"big.qss"_s);
        QFile file(styleSheet);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("* { font-size: 30pt; background: red; }\n");
        file.close();
        arguments.replaceInStrings(u"STYLE"_s, styleSheet);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(
            inotify_add_watch(watch, QFile::encodeName(styleSheet).constData(), IN_OPEN | IN_ACCESS)
            >= 0);

        const XDisplay display = openDisplay(m_display);
        QVERIFY(display);
        // The row of fields and buttons; the panes may hold a blinking cursor.
        const QRect controls(0, 180, 466, 34);
        const auto shown = [&](const QStringList &options) {
            // Away from the buttons, which light up under the pointer, before the window comes.
            run(u"xdotool"_s, {u"mousemove"_s, u"1000"_s, u"700"_s}, m_display);
            Korvane korvane(m_display, options);
            if (!korvane.hasWindow())
                return QList<unsigned long>();
            return repainted(display.get(), korvane.window(), controls);
        };

        const QList<unsigned long> plain = shown({});
        QCOMPARE(plain.size(), controls.width() * controls.height());
        // The window is found by its title, "Korvane", or not at all.
        const QList<unsigned long> withOptions = shown(arguments);
        QCOMPARE(withOptions.size(), plain.size());
        QVERIFY(withOptions == plain);

        inotify_event event {};
        const ssize_t opened = ::read(watch, &event, sizeof event);
        ::close(watch);
        QCOMPARE(opened, ssize_t(-1));
    }

private:
    std::unique_ptr<XServer> m_xserver;
    QString m_display;
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
