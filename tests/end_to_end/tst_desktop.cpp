// The built korvane binary, unchanged, as the desktop sees it: its window and controls as a
// screen reader finds them over AT-SPI, on X11 and on a Wayland compositor, and its life on
// Wayland from start to hang-up, with a pseudo-terminal as the device on COM3. Runs under
// dbus-run-session, whose session bus starts the accessibility bus on demand.
#include "port_folder.h"
#include "pty_device.h"
#include "x_server.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Debian's own interpreter, which is the one python3-pyatspi installs into.
const QString kPython = u"/usr/bin/python3"_s;

// A display server of the test's own: Xvfb, or weston with its headless backend. Korvane's
// environment for it comes from environment().
class DisplayServer
{
public:
    enum Kind { X11, Wayland };

    explicit DisplayServer(Kind kind)
        : m_kind(kind)
    {
        if (kind == X11) {
            m_xServer.emplace();
            m_display = m_xServer->display();
            return;
        }
        // A runtime folder of its own (QTemporaryDir makes it 0700, as Wayland wants), so
        // that the socket's name cannot clash with another compositor's.
        m_display = u"korvane-test"_s;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setProcessEnvironment(environment());
        m_process.start(u"weston"_s,
                        {u"--backend=headless-backend.so"_s, u"--socket="_s + m_display,
                         u"--idle-time=0"_s, u"--no-config"_s});
        const QString socket = m_runtime.filePath(m_display);
        if (!QTest::qWaitFor([&] { return QFileInfo(socket).exists(); }, 15000))
            m_display.clear();
    }

    ~DisplayServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }

    bool isRunning() const { return !m_display.isEmpty(); }
    QString log() { return QString::fromLocal8Bit(m_process.readAll()); }

    // The environment of a program that should show on this server and on no other.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"QT_SCALE_FACTOR"_s);
        env.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
        if (m_kind == X11) {
            env.remove(u"WAYLAND_DISPLAY"_s);
            env.insert(u"DISPLAY"_s, m_display);
            env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        } else {
            env.remove(u"DISPLAY"_s);
            env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
            env.insert(u"WAYLAND_DISPLAY"_s, m_display);
            env.insert(u"QT_QPA_PLATFORM"_s, u"wayland"_s);
        }
        return env;
    }

private:
    Kind m_kind;
    QTemporaryDir m_runtime;
    std::optional<XServer> m_xServer;
    // The compositor, on Wayland.
    QProcess m_process;
    QString m_display;
};

// What atspi_tree.py found of a process, and its complaint if it found nothing.
struct AtSpiView
{
    QStringList lines;
    QString error;
};

AtSpiView atSpi(qint64 pid, const QStringList &press = {})
{
    QProcess helper;
    helper.start(kPython, QStringList {QStringLiteral(ATSPI_TREE), QString::number(pid)} + press);
    if (!helper.waitForFinished(30000)) {
        helper.kill();
        helper.waitForFinished();
        return {{}, u"atspi_tree.py did not finish within 30 s"_s};
    }
    const QString error = QString::fromUtf8(helper.readAllStandardError());
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)
        return {{}, error};
    return {QString::fromUtf8(helper.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), {}};
}

// What a screen reader should find: the window, then each control, role, name, description.
const QStringList kAccessibleControls {
    u"ROLE_TEXT\t受信\t機器から受け取った内容"_s,
    u"ROLE_TEXT\t送信\t機器へ送った内容"_s,
    u"ROLE_TEXT\tCOMポート\t"_s,
    u"ROLE_LABEL\tCOMポート\t"_s,
    u"ROLE_TEXT\t発信番号\t"_s,
    u"ROLE_LABEL\t発信番号\t"_s,
    u"ROLE_PUSH_BUTTON\t発信\t"_s,
    u"ROLE_PUSH_BUTTON\t停止\t"_s,
};

} // namespace

Q_DECLARE_METATYPE(DisplayServer::Kind)

class TestDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QFAIL("no session bus: run this under dbus-run-session");
        for (const QString &tool : {u"Xvfb"_s, u"weston"_s}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QFAIL(qPrintable(tool + u" is not installed: run scripts/install-deps"_s));
        }
        if (QProcess::execute(kPython, {u"-c"_s, u"import pyatspi"_s}) != 0)
            QFAIL("python3-pyatspi is not installed: run scripts/install-deps");
    }

    // A screen reader reads each field by its caption and each pane by what it shows, on either
    // window system.
    void screenReaderNames_data()
    {
        QTest::addColumn<DisplayServer::Kind>("kind");
        QTest::newRow("X11") << DisplayServer::X11;
        QTest::newRow("Wayland") << DisplayServer::Wayland;
    }

    void screenReaderNames()
    {
        QFETCH(DisplayServer::Kind, kind);

        DisplayServer server(kind);
        QVERIFY2(server.isRunning(), qPrintable(server.log()));
        PortFolder folder;
        QProcess korvane;
        korvane.setProcessEnvironment(server.environment());
        korvane.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        korvane.start(QStringLiteral(KORVANE_BINARY), {});
        QVERIFY(korvane.waitForStarted());

        const AtSpiView view = atSpi(korvane.processId());
        QVERIFY2(view.error.isEmpty(), qPrintable(view.error));
        QVERIFY(!view.lines.isEmpty());
        const QStringList window = view.lines[0].split(u'\t');
        QCOMPARE(window.value(1), u"Korvane"_s);
        QVERIFY2(window.value(3).split(u',').contains(u"showing"_s), qPrintable(view.lines[0]));
        QCOMPARE(view.lines.mid(1), kAccessibleControls);

        korvane.terminate();
        QVERIFY(korvane.waitForFinished(5000));
    }

    // On a Wayland compositor, without X: Korvane starts, asks for its fixed size and nothing
    // else, polls once 発信 is pressed, and hangs up when told to end. Weston draws no window
    // decorations, so Qt draws its own around the window, as on GNOME; without them, as where the
    // compositor decorates the window itself, the window is its content alone.
    void waylandFromStartToHangUp_data()
    {
        QTest::addColumn<bool>("decorated");
        QTest::newRow("Qt's decorations") << true;
        QTest::newRow("no decorations") << false;
    }

    void waylandFromStartToHangUp()
    {
        QFETCH(bool, decorated);

        DisplayServer server(DisplayServer::Wayland);
        QVERIFY2(server.isRunning(), qPrintable(server.log()));
        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));

        QProcess korvane;
        QProcessEnvironment env = server.environment();
        // The client's side of the Wayland protocol, on standard error: the sizes it asks for.
        env.insert(u"WAYLAND_DEBUG"_s, u"1"_s);
        if (!decorated)
            env.insert(u"QT_WAYLAND_DISABLE_WINDOWDECORATION"_s, u"1"_s);
        korvane.setProcessEnvironment(env);
        korvane.start(QStringLiteral(KORVANE_BINARY), {});
        QVERIFY(korvane.waitForStarted());

        const AtSpiView view = atSpi(korvane.processId(), {u"発信"_s});
        QVERIFY2(view.error.isEmpty(), qPrintable(view.error));
        QCOMPARE(view.lines.value(view.lines.size() - 1), u"pressed 発信"_s);
        QVERIFY(device.waitForReceived("/S\r\n", 5000));

        ::kill(pid_t(korvane.processId()), SIGTERM);
        QVERIFY(korvane.waitForFinished(5000));
        // Standard error holds the protocol, a line a message, each after a time stamp in
        // brackets; what else it holds is Korvane's own, which a failure shows.
        const QString protocol = QString::fromUtf8(korvane.readAllStandardError());
        QStringList messages = protocol.split(u'\n', Qt::SkipEmptyParts);
        messages.removeIf([](const QString &line) { return line.startsWith(u'['); });
        const QString ending = korvane.exitStatus() == QProcess::CrashExit
            ? u"signal %1"_s.arg(korvane.exitCode())
            : u"exit status %1"_s.arg(korvane.exitCode());
        QVERIFY2(
            korvane.exitStatus() == QProcess::NormalExit && korvane.exitCode() == 0,
            qPrintable(u"ended with %1; its messages: %2"_s.arg(ending, messages.join(u'\n'))));
        QCOMPARE(device.received(), QByteArray("/S\r\n/H00\r\n"));

        // libwayland names an object "xdg_toplevel@15" up to 1.22 and "xdg_toplevel#15" from
        // 1.23 on.
        const auto sizesIn = [&protocol](const QString &request) {
            QStringList sizes;
            const QRegularExpression pattern(request);
            for (const QRegularExpressionMatch &match : pattern.globalMatch(protocol))
                sizes << match.captured(u"kind"_s) + match.captured(u"width"_s) + u'x'
                        + match.captured(u"height"_s);
            return sizes;
        };
        const QString size = uR"((?<width>\d+), (?<height>\d+))"_s;
        const QStringList hints
            = sizesIn(uR"(xdg_toplevel[@#]\d+\.set_(?<kind>min|max)_size\()"_s + size);
        const QStringList geometries
            = sizesIn(uR"(xdg_surface[@#]\d+\.set_window_geometry\(-?\d+, -?\d+, )"_s + size);
        const QStringList buffers = sizesIn(
            uR"(wl_shm_pool[@#]\d+\.create_buffer\(new id wl_buffer[@#]\d+, \d+, )"_s + size);

        // The window never changes size: it sets one window geometry, and every buffer it draws
        // into is that size, at 96 DPI.
        QVERIFY2(!geometries.isEmpty() && geometries.count(geometries[0]) == geometries.size(),
                 qPrintable(geometries.join(u' ')));
        const QString window = geometries[0];
        QVERIFY2(!buffers.isEmpty() && buffers.count(window) == buffers.size(),
                 qPrintable(window + u": "_s + buffers.join(u' ')));
        // Every request for a least size comes with one for the same greatest, all before the
        // window is first drawn: the compositor is never told it may resize the window.
        QVERIFY2(!hints.isEmpty() && hints.size() % 2 == 0, qPrintable(hints.join(u' ')));
        QVERIFY(protocol.lastIndexOf(u".set_max_size("_s) < protocol.indexOf(u".create_buffer("_s));
        for (qsizetype i = 0; i < hints.size(); i += 2) {
            QVERIFY2(hints[i].startsWith(u"min"_s) && hints[i + 1] == u"max"_s + hints[i].sliced(3),
                     qPrintable(hints.join(u' ')));
        }
        // The content is 466 x 214 at 96 DPI, as on X11.
        const QString content = u"466x214"_s;
        const QString lastHint = hints.last().sliced(3);
        if (!decorated) {
            QCOMPARE(window, content);
            QCOMPARE(lastHint, content);
            return;
        }
        // Qt's decorations frame the content.
        const QStringList windowSides = window.split(u'x');
        QVERIFY2(windowSides[0].toInt() > 466 && windowSides[1].toInt() > 214, qPrintable(window));
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
        // The hints are in the protocol's window geometry, which includes the decorations: Qt
        // sends them again once it has made its decorations: 466 x 214, then the window's size.
        QCOMPARE(lastHint, window);
#else
        // Qt leaves its decorations out of the hints before 6.7 (QTBUG-121399): the compositor
        // is told the content's size, and keeps the window as it is all the same.
        QCOMPARE(lastHint, content);
#endif
    }
};

QTEST_GUILESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
