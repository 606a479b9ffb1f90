#include "port_locator.h"
#include "user_messages.h"

#include <QTest>

using namespace Qt::StringLiterals;

// What each message must tell the user: the port by its name, the device and the OS's reason
// where it has them, and what to do; each given as it was passed in, however odd.
class TestUserMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesWhatItIsGiven_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("mentions");

        // A "%" in a path or in the OS's words is text, not a place for the next argument.
        const QString target = u"/dev/odd%1%2"_s;
        const QString reason = u"reason %1 %3"_s;
        QTest::newRow("port number out of range")
            << UserMessages::portNumberOutOfRange(u"4%10000"_s) << QStringList {u"「4%10000」"_s};
        QTest::newRow("port field read as a number")
            << UserMessages::portFieldReadAs(u"a%1b"_s, 0) << QStringList {u"「a%1b」を 0 と"_s};
        QTest::newRow("port field with full-width digits")
            << UserMessages::portFieldReadAs(u"１２"_s, 0)
            << QStringList {u"「１２」を 0 と"_s, u"半角で"_s};
        QTest::newRow("empty port field")
            << UserMessages::portFieldReadAs(QString(), 0) << QStringList {u"空なので、0 と"_s};
        QTest::newRow("no such port") << UserMessages::noSuchPort(97) << QStringList {u"COM97 "_s};
        QTest::newRow("negative port") << UserMessages::noSuchPort(-1) << QStringList {u"COM-1 "_s};
        QTest::newRow("device not found")
            << UserMessages::deviceNotFound(12, target, reason)
            << QStringList {u"COM12 "_s, target, u"（"_s + reason + u"）"_s};
        QTest::newRow("in use") << UserMessages::portInUse(3, target, reason)
                                << QStringList {u"COM3 "_s, target, u"ほかのプログラム"_s, reason};
        QTest::newRow("in use, by a lock file")
            << UserMessages::portInUse(3, target)
            << QStringList {u"COM3 "_s, target + u" はほかのプログラムが使っています。"_s};
        QTest::newRow("other open failure") << UserMessages::openFailed(3, target, reason)
                                            << QStringList {u"COM3 "_s, target, reason};
        QTest::newRow("not open") << UserMessages::portNotOpen(3) << QStringList {u"COM3 "_s};
        QTest::newRow("write failed")
            << UserMessages::writeFailed(3, reason) << QStringList {u"COM3 "_s, reason};
        QTest::newRow("hang-up not sent")
            << UserMessages::hangUpNotSent() << QStringList {u"/H00"_s, u"機器の側で切って"_s};
        QTest::newRow("device lost") << UserMessages::deviceLost(3)
                                     << QStringList {u"COM3 "_s, u"外された"_s, u"つなぎ直して"_s};
        QTest::newRow("hang-up not drained")
            << UserMessages::hangUpNotDrained(3, 500, 1234567)
            << QStringList {u"COM3:"_s, u" 500 ms"_s, u" 1234567 バイト"_s, u"/H00"_s,
                            u"機器の側で切って"_s};
        const QString guarded = UserMessages::guardedPortName(3, target);
        QTest::newRow("guarded port name") << guarded << QStringList {u"COM3"_s, target};
        QTest::newRow("guard not started")
            << UserMessages::guardNotStarted(guarded, reason)
            << QStringList {guarded, reason, u"つながったまま"_s, u"「停止」で終えて"_s};
        QTest::newRow("guard stuck")
            << UserMessages::guardStuck(guarded, 200) << QStringList {guarded, u" 200 ms"_s};
        QTest::newRow("guard ended early")
            << UserMessages::guardEndedEarly(guarded, 9) << QStringList {guarded, u" 9 "_s};
#ifdef Q_OS_WIN
        // A guard that is missing has most likely been taken away by a virus scanner.
        QTest::newRow("guard not started says where it should be")
            << UserMessages::guardNotStarted(guarded, reason)
            << QStringList {u"korvane-guard.exe"_s, u"同じフォルダー"_s, u"ウイルス対策ソフト"_s};
        QTest::newRow("guard's start timed out")
            << UserMessages::guardStartTimedOut(10000) << QStringList {u"10000 ms"_s};
        QTest::newRow("guard's starter failed")
            << UserMessages::guardStarterFailed(1) << QStringList {u"終了コード 1"_s};
        // A Windows user finds a port's number in the Device Manager, not in a folder of links.
        const QStringList findThePort {u"デバイス マネージャー"_s, u"ポート (COM と LPT)"_s};
        QTest::newRow("no such port says where to look")
            << UserMessages::noSuchPort(0) << findThePort;
        QTest::newRow("device not found says where to look")
            << UserMessages::deviceNotFound(3, target, reason) << findThePort;
#else
        const QStringList findThePort {PortLocator::linkFolder(), u"com5"_s};
        QTest::newRow("no such port says where a link goes")
            << UserMessages::noSuchPort(5) << findThePort;
        QTest::newRow("device not found says where its link is")
            << UserMessages::deviceNotFound(3, target, reason)
            << QStringList {PortLocator::linkFolder()};
        QTest::newRow("no serial device says where its link is")
            << UserMessages::notASerialDevice(3, target)
            << QStringList {u"COM3 "_s, target + u" はシリアル デバイスではありません"_s,
                            PortLocator::linkFolder()};
        QTest::newRow("access denied says what to do")
            << UserMessages::accessDenied(3, target, reason)
            << QStringList {u"COM3 "_s, target, reason, u"dialout"_s};
        QTest::newRow("a linked device names both ends")
            << UserMessages::linkedDevice(u"/home/u/.config/korvane/ports/com3"_s, target)
            << QStringList {u"/home/u/.config/korvane/ports/com3 → "_s + target};
#endif
    }

    void namesWhatItIsGiven()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, mentions);
        for (const QString &mention : mentions)
            QVERIFY2(message.contains(mention), qPrintable(message + u" ∌ "_s + mention));
    }

#ifndef Q_OS_WIN
    // The link folder is named as it is now, not as it was when Korvane started.
    void linkFolderIsTheCurrentOne()
    {
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", "/tmp/elsewhere%1");
        const QString message = UserMessages::noSuchPort(0);
        qputenv("XDG_CONFIG_HOME", previous);
        QVERIFY2(message.contains(u"/tmp/elsewhere%1/korvane/ports に com0"_s),
                 qPrintable(message));
    }
#endif
};

QTEST_MAIN(TestUserMessages)
#include "tst_user_messages.moc"
