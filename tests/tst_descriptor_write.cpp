// The write loop that the hang-up guard and the pty device share, on real descriptors: a pipe,
// whose room is exactly its capacity, and a pseudo-terminal whose device has gone.

#include "descriptor_write.h"
#include "forced_hang_up.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

namespace {

// A pipe with a non-blocking write end, filled until it takes nothing more.
struct FullPipe
{
    int readEnd = -1;
    int writeEnd = -1;
    QByteArray filled;
    // Why the filling stopped.
    int stopped = 0;

    FullPipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        readEnd = ends[0];
        writeEnd = ends[1];
        ::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) | O_NONBLOCK);
        const QByteArray pattern = QByteArray("0123456789abcdef").repeated(1 << 16);
        const size_t taken
            = DescriptorWrite::writeNow(writeEnd, pattern.data(), size_t(pattern.size()));
        stopped = errno;
        filled = pattern.first(qsizetype(taken));
    }
    ~FullPipe()
    {
        ::close(readEnd);
        ::close(writeEnd);
    }

    // Everything in the pipe, read until `size` bytes have come or the write end is closed.
    QByteArray read(qsizetype size) const
    {
        QByteArray got;
        char buffer[65536];
        while (got.size() < size) {
            const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, n);
        }
        return got;
    }
};

} // namespace

class TestDescriptorWrite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What plays the device relies on this: a short count means full, not failed.
    void writeNowTakesWhatFits()
    {
        FullPipe pipe;
        QVERIFY(pipe.writeEnd >= 0);
        QCOMPARE(pipe.filled.size(), qsizetype(::fcntl(pipe.writeEnd, F_GETPIPE_SZ)));
        QCOMPARE(pipe.stopped, EAGAIN);
        const size_t taken = DescriptorWrite::writeNow(pipe.writeEnd, "x", 1);
        const int stopped = errno;
        QCOMPARE(taken, size_t(0));
        QCOMPARE(stopped, EAGAIN);
    }

    void waitsForRoomUntilAllIsTaken_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("for ever") << -1;
        QTest::newRow("within a bound") << 60000;
    }

    // More than the pipe holds, written while the reader drains it: every byte arrives, in order.
    void waitsForRoomUntilAllIsTaken()
    {
        QFETCH(int, timeoutMs);
        FullPipe pipe;
        QVERIFY(pipe.writeEnd >= 0);
        const QByteArray more = QByteArray("ABCDEFGHIJKLMNOP").repeated(1 << 14);
        bool written = false;
        std::thread writer([&] {
            written = DescriptorWrite::writeAll(pipe.writeEnd, more.data(), size_t(more.size()),
                                                timeoutMs);
        });
        const QByteArray got = pipe.read(pipe.filled.size() + more.size());
        writer.join();
        QVERIFY(written);
        QVERIFY(got == pipe.filled + more);
    }

    void givesUpOnAPortThatTakesNothing_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("no wait") << 0;
        QTest::newRow("a forced hang-up's wait") << ForcedHangUp::kWriteMs;
    }

    // The guard writes from a dying process: however long the port stays full, it returns once
    // the time is up, with nothing of the hang-up sent.
    void givesUpOnAPortThatTakesNothing()
    {
        QFETCH(int, timeoutMs);
        FullPipe pipe;
        QVERIFY(pipe.writeEnd >= 0);
        QElapsedTimer waited;
        waited.start();
        const bool written = DescriptorWrite::writeAll(pipe.writeEnd, ForcedHangUp::kLine,
                                                       ForcedHangUp::kSize, timeoutMs);
        const int stopped = errno;
        const qint64 waitedMs = waited.elapsed();
        QVERIFY(!written);
        QVERIFY2(waitedMs >= timeoutMs, qPrintable(QString::number(waitedMs)));
        QCOMPARE(stopped, EAGAIN);
        ::close(pipe.writeEnd);
        pipe.writeEnd = -1;
        QVERIFY(pipe.read(pipe.filled.size() + 1) == pipe.filled);
    }

    // A port whose device has gone fails the write at once, with the OS's reason left in errno.
    void goneDeviceFails()
    {
        int master = -1;
        int slave = -1;
        QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
        ::close(master);
        const bool written
            = DescriptorWrite::writeAll(slave, ForcedHangUp::kLine, ForcedHangUp::kSize, -1);
        const int stopped = errno;
        QVERIFY(!written);
        QCOMPARE(stopped, EIO);
        ::close(slave);
    }
};

QTEST_GUILESS_MAIN(TestDescriptorWrite)
#include "tst_descriptor_write.moc"
