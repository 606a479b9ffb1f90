// The built korvane binary, unchanged, in a real X server, driven by real input events, with a
// pseudo-terminal as the device on COM3.
#include "port_folder.h"
#include "pty_device.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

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

// Korvane running on the test's X server, seen through its window.
class Korvane
{
public:
    Korvane(const QString &display)
        : m_display(display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.remove(u"QT_SCALE_FACTOR"_s);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(KORVANE_BINARY), {});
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

private:
    QProcess m_xserver;
    QString m_display;
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
