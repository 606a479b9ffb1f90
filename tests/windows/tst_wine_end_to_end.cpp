// korvane.exe of the Windows build, under Wine on an X server of the test's own, with COM3 on a
// pty: a whole call, the ways a call ends, each of them hanging up at the device, and Japanese from
// the device in the receive pane. scripts/test-windows runs it in a Wine prefix of its own
// (WINEPREFIX), on a copy of the program with the serial port module built for Wine
// (KORVANE_WINE_PROGRAM).
#include "korvane_process.h"
#include "pty_device.h"
#include "verify_succeeds.h"
#include "x_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The centre of the receive pane, at 96 DPI.
const QPoint kReceivePane(6 + 110, 7 + 83);

// COM3 of the Wine prefix, a link to the device's end of the pty, for as long as it lives.
class WinePort
{
public:
    explicit WinePort(const QString &target)
        : m_link(QDir(qEnvironmentVariable("WINEPREFIX")).filePath(u"dosdevices/com3"_s))
    {
        QFile::remove(m_link);
        m_made = QFile::link(target, m_link);
    }
    ~WinePort() { QFile::remove(m_link); }
    WinePort(const WinePort &) = delete;
    WinePort &operator=(const WinePort &) = delete;

    bool isValid() const { return m_made; }

private:
    QString m_link;
    bool m_made = false;
};

// What a pane shows, as its copy brings it to the clipboard, without the time stamps. Wine takes
// no keys sent to a window, only those typed: with no window manager, to the window under the
// pointer, which the click leaves over the pane.
QString shownIn(Korvane &korvane, QPoint pane, const QString &display)
{
    korvane.click(pane);
    run(u"xdotool"_s, {u"key"_s, u"ctrl+a"_s}, display);
    run(u"xdotool"_s, {u"key"_s, u"ctrl+c"_s}, display);
    return korvane.clipboard().remove(QRegularExpression(u"\\(\\d\\d:\\d\\d:\\d\\d\\) "_s));
}

// Windows ends a program at once, with no chance to clean up, as taskkill /F does.
bool endAtOnce()
{
    QProcess taskkill;
    taskkill.start(u"wine"_s, {u"taskkill"_s, u"/F"_s, u"/IM"_s, u"korvane.exe"_s});
    return taskkill.waitForFinished(15000) && taskkill.exitCode() == 0;
}

} // namespace

class WineEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VERIFY_SUCCEEDS(checkTools());
        QVERIFY2(QFileInfo(qEnvironmentVariable("WINEPREFIX") + u"/dosdevices"_s).isDir(),
                 "WINEPREFIX names no Wine prefix: run make test-windows");
        QVERIFY2(QFileInfo::exists(qEnvironmentVariable("KORVANE_WINE_PROGRAM")),
                 "KORVANE_WINE_PROGRAM names no korvane.exe: run make test-windows");
        m_xserver = std::make_unique<XServer>();
        m_display = m_xserver->display();
        QVERIFY(!m_display.isEmpty());
    }
    void cleanupTestCase() { m_xserver.reset(); }

    void wholeCall()
    {
        PtyDevice device;
        const WinePort port(device.slavePath());
        QVERIFY(port.isValid());
        Korvane korvane(m_display);
        QVERIFY(korvane.hasWindow());

        korvane.click(kDial);
        QVERIFY(device.waitForReceived("/S\r\n", 5000));
        QVERIFY(device.write(kIdleStatus));
        QVERIFY(device.waitForReceived(kDialled, 2000));
        QVERIFY(device.write("OK\r\nDIALING 0120-000-000\r\n"));
        korvane.click(kStop);
        QVERIFY(device.waitForReceived("/H00\r\n", 2000));
        const QByteArray sent = device.received();
        QCOMPARE(sent, "/S\r\n" + kDialled + "/H00\r\n");
        // Wine's clipboard takes a while to first reach the X server.
        QTRY_COMPARE_WITH_TIMEOUT(shownIn(korvane, kTransmitPane, m_display) + u'\n',
                                  QString::fromLatin1(sent).replace(u"\r\n"_s, u"\n"_s), 10000);

        korvane.closeWindow();
        QVERIFY(korvane.exitedCleanly(10000));
        QCOMPARE(device.received(), sent);
    }

    // However a call ends, the line is hung up: by 停止, by closing the window, and when Windows
    // ends the program at once, by the guard it left.
    void endingHangsUp_data()
    {
        QTest::addColumn<QString>("ending");
        for (const char *ending : {"停止", "window closed", "terminated"})
            QTest::addRow("%s", ending) << QString::fromUtf8(ending);
    }
    void endingHangsUp()
    {
        QFETCH(QString, ending);
        PtyDevice device;
        const WinePort port(device.slavePath());
        QVERIFY(port.isValid());
        Korvane korvane(m_display);
        QVERIFY(korvane.hasWindow());
        const QByteArray sent = startCall(korvane, device, true);
        QVERIFY(!sent.isEmpty());

        if (ending == u"停止"_s) {
            korvane.click(kStop);
            QVERIFY(device.waitForReceived(sent + "/H00\r\n", 2000));
            korvane.closeWindow();
            QVERIFY(korvane.exitedCleanly(10000));
        } else if (ending == u"window closed"_s) {
            korvane.closeWindow();
            QVERIFY(korvane.exitedCleanly(10000));
        } else {
            // The guard's hang-up begins a line of its own, whatever the program was sending, and
            // so tells it from the program's own. What status the program ends with is the
            // killer's to choose.
            QVERIFY(endAtOnce());
            QVERIFY(korvane.ended(10000));
            QVERIFY(device.waitForReceived(sent + "\r\n/H00\r\n", 5000));
            QCOMPARE(device.received(), sent + "\r\n/H00\r\n");
            return;
        }
        QCOMPARE(device.received(), sent + "/H00\r\n");
    }

    // The device speaks Shift_JIS; the receive pane shows its Japanese as Japanese.
    void japaneseFromTheDevice()
    {
        PtyDevice device;
        const WinePort port(device.slavePath());
        QVERIFY(port.isValid());
        Korvane korvane(m_display);
        QVERIFY(korvane.hasWindow());
        korvane.click(kDial);
        QVERIFY(device.waitForReceived("/S\r\n", 5000));

        const QString line = u"回線は使用中です"_s;
        QStringEncoder shiftJis("Shift_JIS");
        QVERIFY(shiftJis.isValid());
        const QByteArray bytes = shiftJis.encode(line + u"\r\n"_s);
        QVERIFY(!shiftJis.hasError());
        QVERIFY(device.write(bytes));
        QTRY_VERIFY_WITH_TIMEOUT(shownIn(korvane, kReceivePane, m_display).contains(line), 10000);

        korvane.closeWindow();
        QVERIFY(korvane.exitedCleanly(10000));
        QVERIFY(device.received().endsWith("/H00\r\n"));
    }

private:
    std::unique_ptr<XServer> m_xserver;
    QString m_display;
};

QTEST_GUILESS_MAIN(WineEndToEnd)
#include "tst_wine_end_to_end.moc"
