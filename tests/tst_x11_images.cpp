#include "x11_images.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TstX11Images : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Korvane paints without a shared segment unless the user has chosen: a value of the user's
    // own, even an empty one, is kept as it is.
    void sharedSegmentOnlyByChoice_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("not set") << std::optional<QByteArray>() << "1"_ba;
        QTest::newRow("set to 1") << std::optional<QByteArray>("1"_ba) << "1"_ba;
        QTest::newRow("set to 0") << std::optional<QByteArray>("0"_ba) << "0"_ba;
        QTest::newRow("set empty") << std::optional<QByteArray>(""_ba) << ""_ba;
    }
    void sharedSegmentOnlyByChoice()
    {
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(QByteArray, after);
        if (before)
            qputenv("QT_XCB_NO_MITSHM", *before);
        else
            qunsetenv("QT_XCB_NO_MITSHM");
        preferPlainX11Images();
        QVERIFY(qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"));
        QCOMPARE(qgetenv("QT_XCB_NO_MITSHM"), after);
    }

    // A connection to a local X server gets a send buffer as large as the system allows, up to
    // 4 MiB (the kernel doubles what it is asked for, for its own bookkeeping); one over the
    // network, or anything but a socket, is left as it is.
    void roomForRepaints_data()
    {
        QTest::addColumn<int>("domain");
        QTest::addColumn<bool>("changed");
        QTest::newRow("a local socket") << AF_UNIX << true;
        QTest::newRow("a network socket") << AF_INET << false;
        QTest::newRow("a pipe") << -1 << false;
    }
    void roomForRepaints()
    {
        QFETCH(int, domain);
        QFETCH(bool, changed);
        QFile limit(u"/proc/sys/net/core/wmem_max"_s);
        if (!limit.open(QIODevice::ReadOnly))
            QSKIP("the system's limit on send buffers is not readable");
        const int allowed = std::min(limit.readAll().trimmed().toInt(), 4 * 1024 * 1024);

        int ends[2] = {-1, -1};
        if (domain == AF_UNIX)
            QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        else if (domain == AF_INET)
            QVERIFY((ends[0] = ::socket(AF_INET, SOCK_STREAM, 0)) >= 0);
        else
            QCOMPARE(::pipe(ends), 0);
        const auto closeBoth = qScopeGuard([&] {
            for (const int end : ends) {
                if (end >= 0)
                    ::close(end);
            }
        });
        const auto sendBuffer = [&] {
            int size = 0;
            socklen_t length = sizeof size;
            return ::getsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &size, &length) == 0 ? size : -1;
        };
        const int before = sendBuffer();
        QCOMPARE(makeRoomForRepaints(ends[0]), changed);
        QCOMPARE(sendBuffer(), changed ? 2 * allowed : before);
    }
};

QTEST_GUILESS_MAIN(TstX11Images)
#include "tst_x11_images.moc"
