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
#include <QDirIterator>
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

// Ends the Windows session as logging off does: Wine's wineboot asks each program's windows
// whether the session may end (WM_QUERYENDSESSION), tells them that it ends (WM_ENDSESSION) and
// then ends the program.
bool endSession()
{
    QProcess wineboot;
    wineboot.start(u"wineboot"_s, {u"--end-session"_s});
    return wineboot.waitForFinished(15000) && wineboot.exitCode() == 0;
}

// Ends korvane.exe with every process that descends from it, as Task Manager's "End process
// tree" and taskkill /F /T do, through KORVANE_WINE_TREE_KILL (tests/windows/tree_kill.cpp).
bool endTreeAtOnce()
{
    QProcess treeKill;
    treeKill.start(u"wine"_s, {qEnvironmentVariable("KORVANE_WINE_TREE_KILL"), u"korvane.exe"_s});
    return treeKill.waitForFinished(15000) && treeKill.exitCode() == 0;
}

// A copy of the program's folder without korvane-guard.exe, as a virus scanner that quarantined it
// leaves the folder, for as long as it lives; KORVANE_WINE_PROGRAM names its korvane.exe meanwhile.
class FolderWithoutGuard
{
public:
    FolderWithoutGuard()
        : m_program(qEnvironmentVariable("KORVANE_WINE_PROGRAM"))
        , m_copy(QDir(qEnvironmentVariable("WINEPREFIX")).filePath(u"drive_c/KorvaneNoGuard"_s))
    {
        const QDir from = QFileInfo(m_program).dir();
        QDirIterator files(from.path(), QDir::Files, QDirIterator::Subdirectories);
        m_made = true;
        while (files.hasNext()) {
            const QString file = files.next();
            if (QFileInfo(file).fileName() == u"korvane-guard.exe"_s)
                continue;
            const QString target = m_copy + u'/' + from.relativeFilePath(file);
            m_made = m_made && QDir().mkpath(QFileInfo(target).path()) && QFile::copy(file, target);
        }
        qputenv("KORVANE_WINE_PROGRAM", QFile::encodeName(m_copy + u"/korvane.exe"_s));
    }
    ~FolderWithoutGuard()
    {
        qputenv("KORVANE_WINE_PROGRAM", QFile::encodeName(m_program));
        QDir(m_copy).removeRecursively();
    }
    FolderWithoutGuard(const FolderWithoutGuard &) = delete;
    FolderWithoutGuard &operator=(const FolderWithoutGuard &) = delete;

    bool isValid() const { return m_made; }

private:
    QString m_program;
    QString m_copy;
    bool m_made = false;
};

// The text of the one message box over Korvane's window, as its copy (Ctrl+C, to the box under
// the pointer) brings it to the clipboard; empty when no box came within 10 s.
QString messageBoxText(Korvane &korvane, const QString &display)
{
    QString box;
    for (int tries = 0; tries < 100 && box.isEmpty(); ++tries) {
        const QStringList windows
            = run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Korvane$"_s},
                  display)
                  .split(u'\n', Qt::SkipEmptyParts);
        for (const QString &window : windows) {
            if (window.toULong() != korvane.window())
                box = window;
        }
        if (box.isEmpty())
            QTest::qWait(100);
    }
    if (box.isEmpty())
        return {};
    run(u"xdotool"_s, {u"mousemove"_s, u"--window"_s, box, u"20"_s, u"20"_s}, display);
    run(u"xdotool"_s, {u"key"_s, u"ctrl+c"_s}, display);
    return korvane.clipboard();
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

    // However a call ends, the line is hung up: by 停止, by closing the window, by the session's
    // end, and when Windows ends the program at once, alone or with its process tree, by the
    // guard it left.
    void endingHangsUp_data()
    {
        QTest::addColumn<QString>("ending");
        for (const char *ending :
             {"停止", "window closed", "session ended", "terminated", "process tree ended"})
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
        } else if (ending == u"session ended"_s) {
            // Korvane has hung up by the time it answers; the session's end then ends it.
            QVERIFY(endSession());
            QVERIFY(korvane.ended(10000));
        } else {
            // The guard's hang-up begins a line of its own, whatever the program was sending, and
            // so tells it from the program's own. What status the program ends with is the
            // killer's to choose.
            QVERIFY(ending == u"terminated"_s ? endAtOnce() : endTreeAtOnce());
            QVERIFY(korvane.ended(10000));
            QVERIFY(device.waitForReceived(sent + "\r\n/H00\r\n", 5000));
            QCOMPARE(device.received(), sent + "\r\n/H00\r\n");
            return;
        }
        QCOMPARE(device.received(), sent + "/H00\r\n");
    }

    // With no korvane-guard.exe beside it, a call goes on as ever, and the user is told in a
    // message box that a kill would leave the line up, and what to do.
    void missingGuardIsTold()
    {
        PtyDevice device;
        const WinePort port(device.slavePath());
        QVERIFY(port.isValid());
        const FolderWithoutGuard folder;
        QVERIFY(folder.isValid());
        Korvane korvane(m_display);
        QVERIFY(korvane.hasWindow());

        korvane.click(kDial);
        QVERIFY(device.waitForReceived("/S\r\n", 5000));
        // Wine's clipboard takes a while to first reach the X server.
        QString told;
        QTRY_VERIFY_WITH_TIMEOUT(!(told = messageBoxText(korvane, m_display)).isEmpty(), 20000);
        for (const QString &part : {u"korvane-guard.exe"_s, u"つながったまま"_s,
                                    u"「停止」で終えて"_s, u"ウイルス対策ソフト"_s})
            QVERIFY2(told.contains(part), qPrintable(told));
        // The box holds the window until it is dismissed, as every report does.
        run(u"xdotool"_s, {u"key"_s, u"Return"_s}, m_display);
        // Polling went on meanwhile; the next answer dials.
        QVERIFY(device.waitForReceived("/S\r\n/S\r\n", 5000));
        QVERIFY(device.write(kIdleStatus));
        QVERIFY(device.waitForReceived("/S\r\n" + kDialled, 2000));
        korvane.click(kStop);
        QVERIFY(device.waitForReceived("/S\r\n" + kDialled + "/H00\r\n", 2000));
        korvane.closeWindow();
        QVERIFY(korvane.exitedCleanly(10000));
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
