// Korvane in a real X server: a whole call, the endings it is told of, the window as the window
// manager sees it, its connection to the X server, and its command line.
#include "korvane_process.h"
#include "port_folder.h"
#include "processes.h"
#include "pty_device.h"
#include "session_manager.h"
#include "verify_succeeds.h"
#include "x_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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

using namespace Qt::StringLiterals;

namespace {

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

} // namespace

class TestEndToEnd : public QObject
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

        // No poll after dialling, and the line stays up until Stop: over more than a poll's
        // period, which is the behaviour, so the pause is the test.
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

    // Line noise just before the idle answer, a byte that starts a pair which is no character,
    // hides none of the answer: the call is dialled at the first poll.
    void noiseBeforeTheIdleAnswerStillDials()
    {
        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        Korvane korvane(m_display);
        QVERIFY(korvane.hasWindow());
        QCOMPARE(startCall(korvane, device, false), QByteArray("/S\r\n"));
        QVERIFY(device.write("\x85RING:OFF DIAL:OFF\r\n"));
        QVERIFY(device.waitForReceived(kDialled, 1500));
        korvane.closeWindow();
        QVERIFY(korvane.exitedCleanly());
        QCOMPARE(device.received(), "/S\r\n" + kDialled + "/H00\r\n");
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

    // A signal that whoever started Korvane ignored stays ignored: `nohup korvane &` and then
    // the terminal closed, a script's background job and a Ctrl+C. The call goes on: the idle
    // answer after the signal still dials, and only the close hangs up.
    void ignoredSignalLeavesTheCallUp_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGHUP under nohup") << SIGHUP;
        QTest::newRow("SIGINT of a background job") << SIGINT;
    }

    void ignoredSignalLeavesTheCallUp()
    {
        QFETCH(int, signalNumber);

        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        Korvane korvane(m_display, {}, {QProcessEnvironment(), {signalNumber}});
        QVERIFY(korvane.hasWindow());
        QCOMPARE(startCall(korvane, device, false), QByteArray("/S\r\n"));
        korvane.signal(signalNumber);
        korvane.signalGroup(signalNumber);
        QVERIFY(device.write(kIdleStatus));
        QVERIFY(device.waitForReceived(kDialled, 2000));
        QVERIFY(guardOf(korvane) != 0);
        korvane.closeWindow();
        QVERIFY(korvane.exitedCleanly());
        QCOMPARE(device.received(), "/S\r\n" + kDialled + "/H00\r\n");
    }

    // Saving the session is no end: a checkpoint ("save session"), and a log-out that is then
    // cancelled (by the user, or by another program), leave the call up, and the idle answer
    // after it still dials. The session manager's Die, once the session really ends, hangs up
    // and ends Korvane.
    void sessionSaveLeavesTheCallUp_data()
    {
        QTest::addColumn<bool>("logOut");
        QTest::newRow("checkpoint") << false;
        QTest::newRow("log-out cancelled") << true;
    }

    void sessionSaveLeavesTheCallUp()
    {
        QFETCH(bool, logOut);

        SessionManager manager;
        QVERIFY(manager.isListening());
        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        Korvane korvane(m_display, {}, {manager.environment(), {}});
        QVERIFY(korvane.hasWindow());
        QVERIFY(manager.waitForClient());
        QCOMPARE(startCall(korvane, device, false), QByteArray("/S\r\n"));

        QVERIFY(manager.saveYourself(logOut));
        if (logOut)
            manager.shutdownCancelled();
        else
            manager.saveComplete();
        QVERIFY(device.write(kIdleStatus));
        QVERIFY(device.waitForReceived(kDialled, 2000));

        QVERIFY(manager.saveYourself(true));
        QCOMPARE(device.received(), "/S\r\n" + kDialled);
        manager.die();
        QVERIFY(korvane.exitedCleanly());
        QCOMPARE(device.received(), "/S\r\n" + kDialled + "/H00\r\n");
        QVERIFY(manager.waitForGoodbye());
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
