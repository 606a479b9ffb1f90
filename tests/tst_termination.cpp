// Ending Korvane from outside the window closes the window, which hangs up a call first.
#include "cid.h"
#include "port_folder.h"
#include "pty_device.h"
#include "serial_link.h"
#include "termination_watch.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace Qt::StringLiterals;

class TestTermination : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endingClosesTheWindowFirst_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("the event loop is ended") << 0;
    }

    void endingClosesTheWindowFirst()
    {
        QFETCH(int, signalNumber);

        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        CID window;
        window.show();
        TerminationWatch watch(*qApp);
        QObject::connect(&watch, &TerminationWatch::terminationRequested, &window, &CID::close);
        QVERIFY(!window.findChild<SerialLink *>()->init1com());

        if (signalNumber != 0) {
            QCOMPARE(::raise(signalNumber), 0);
        } else {
            // exit() ends the loop without closing any window, as quit() would; only the watch
            // stands between it and a line left off-hook.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
        QVERIFY(device.waitForReceived("/H00\r\n", 2000));
        QVERIFY(!window.isVisible());
        QVERIFY(!window.findChild<SerialLink *>()->isOpen());
    }
};

QTEST_MAIN(TestTermination)
#include "tst_termination.moc"
