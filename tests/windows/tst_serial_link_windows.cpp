// What a Windows user reads when the port cannot be opened: the port by its COM name, the device
// name Korvane opened (\\.\COMn, which COM10 and above need), Windows' reason, and where to look
// (Device Manager), not a link folder. Through the real QSerialPort on Windows' own ports.
#include "message_pattern.h"
#include "serial_link.h"
#include "traffic_log.h"
#include "user_messages.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

using Expected = std::function<QString()>;
Q_DECLARE_METATYPE(Expected)

class TestSerialLinkWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedOpen_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<Expected>("report");

        QTest::newRow("port 0") << u"0"_s << Expected([] { return UserMessages::noSuchPort(0); });
        QTest::newRow("negative") << u"-3"_s
                                  << Expected([] { return UserMessages::noSuchPort(-3); });
        QTest::newRow("a port with no device, above 9") << u"250"_s << Expected([] {
            return UserMessages::deviceNotFound(250, u"\\\\.\\COM250"_s, MessagePattern::kOsWords);
        });
        QTest::newRow("too large for a port number")
            << u"40000"_s
            << Expected([] { return UserMessages::portNumberOutOfRange(u"40000"_s); });
    }

    void failedOpen()
    {
        QFETCH(QString, field);
        QFETCH(Expected, report);

        TrafficLog rx;
        TrafficLog tx;
        SerialLink link(rx, tx, [&] { return field; });
        const Failure failure = link.init1com();
        QVERIFY(failure);
        QVERIFY(!link.isOpen());
        QVERIFY2(MessagePattern::matches(*failure, report()), qPrintable(*failure));
    }
};

QTEST_GUILESS_MAIN(TestSerialLinkWindows)
#include "tst_serial_link_windows.moc"
