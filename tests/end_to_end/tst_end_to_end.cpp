// The built korvane binary, unchanged, in a real X server, driven by real input events, with a
// pseudo-terminal as the device on COM3.
#include "port_folder.h"
#include "pty_device.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Window positions at 96 DPI: the centres of 発信, 停止 and the transmit pane.
const QPoint kDial(304 + 36, 184 + 11);
const QPoint kStop(384 + 36, 184 + 11);
const QPoint kTransmitPane(232 + 113, 8 + 83);

const QByteArray kIdleStatus("STATUS RING:OFF DIAL:OFF\r\n");
const QByteArray kDialled("/H11\r\n/D,,,0120-000-000\r\n");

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
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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

    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }

    bool exitedCleanly(int timeoutMs = 5000)
    {
        return m_process.waitForFinished(timeoutMs)
            && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QString m_display;
    QProcess m_process;
    QString m_window;
};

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
        // Xvfb picks a free display itself and names it on the descriptor given.
        m_xserver.start(u"Xvfb"_s,
                        {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s,
                         u"-nolisten"_s, u"tcp"_s});
        QVERIFY(m_xserver.waitForReadyRead(15000));
        m_display = u":"_s + QString::fromLatin1(m_xserver.readLine()).trimmed();
    }

    void cleanupTestCase()
    {
        m_xserver.terminate();
        m_xserver.waitForFinished();
    }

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
        const QByteArray sent = device.received();
        QCOMPARE(sent, "/S\r\n" + kDialled + "/H00\r\n");

        // What the transmit pane shows is what reached the device, entry by entry.
        korvane.click(kTransmitPane);
        korvane.keys(u"ctrl+a"_s);
        korvane.keys(u"ctrl+c"_s);
        QString shown = korvane.clipboard();
        shown.remove(QRegularExpression(u"\\(\\d\\d:\\d\\d:\\d\\d\\) "_s));
        QCOMPARE(shown + u'\n', QString::fromLatin1(sent).replace(u"\r\n"_s, u"\n"_s));

        korvane.closeWindow();
        QVERIFY(korvane.exitedCleanly());
        QCOMPARE(device.received(), sent);
    }

    // Closing the window and being told to end take the same path: hang up, then exit.
    void endingWhilePollingHangsUp_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("window closed") << 0;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void endingWhilePollingHangsUp()
    {
        QFETCH(int, signalNumber);

        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        Korvane korvane(m_display);
        QVERIFY(korvane.hasWindow());
        korvane.click(kDial);
        QVERIFY(device.waitForReceived("/S\r\n", 5000));
        if (signalNumber == 0)
            korvane.closeWindow();
        else
            korvane.signal(signalNumber);
        QVERIFY(korvane.exitedCleanly());
        QCOMPARE(device.received(), QByteArray("/S\r\n/H00\r\n"));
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
            Korvane korvane(m_display, options);
            if (!korvane.hasWindow())
                return QList<unsigned long>();
            // Away from the buttons, which light up under the pointer.
            run(u"xdotool"_s, {u"mousemove"_s, u"1000"_s, u"700"_s}, m_display);
            QTest::qWait(500);
            return pixels(display.get(), korvane.window(), controls);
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
    QProcess m_xserver;
    QString m_display;
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
