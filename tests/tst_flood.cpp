// A device that streams as fast as a pseudo-terminal allows, with every kind of byte, into the
// real window: nothing lost or invented, nothing frozen, and Stop still heard.
#include "line_quiet.h"
#include "raw_pty.h"
#include "shift_jis.h"
#include "verify_succeeds.h"
#include "window_rig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <poll.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

const QString kPrefix = u"(10:15:02) "_s;

// How late the event loop may run, or a hang-up be heard, before the window counts as frozen: no
// measure of speed, which is the benchmarks' part, only room for a machine under load.
constexpr qint64 kFrozenMs = 1000;

enum class Pattern { Lines, EndlessLine, EveryByte, Controls, BrokenShiftJis, SplitLineEnds };

// The next piece of the stream, of a random size, so that arrivals cut it anywhere.
QByteArray nextPiece(Pattern pattern, QRandomGenerator &random)
{
    const int size = int(random.bounded(1, 4097));
    QByteArray piece;
    piece.reserve(size + 8);
    while (piece.size() < size) {
        switch (pattern) {
        case Pattern::Lines:
            piece += "STATUS RING:ON DIAL:OFF 発信 line of text\r\n";
            break;
        case Pattern::EndlessLine:
            piece += "ABCDEFGHIJ RING:ON ";
            break;
        case Pattern::EveryByte:
            piece += char(random.bounded(256));
            break;
        case Pattern::Controls:
            piece += char(random.bounded(0x20));
            piece += 'x';
            break;
        case Pattern::BrokenShiftJis: {
            static const QByteArray pieces[]
                = {"\x81", "\x94\xad", "\x85\x40", "\xfd", "\x81 ", "\xe0", "\xa0", "A"};
            piece += pieces[random.bounded(8)];
            break;
        }
        case Pattern::SplitLineEnds:
            piece += random.bounded(2) ? "ab\r" : "\ncd\r\n";
            break;
        }
    }
    return piece;
}

// Plays the device from a thread of its own: writes `pattern` for `seconds`, and meanwhile reads
// what the program sends, noting when a hang-up arrives.
class Flood
{
public:
    Flood(int descriptor, Pattern pattern, int seconds)
        : m_thread([=, this] { run(descriptor, pattern, seconds); })
    { }
    ~Flood() { m_thread.join(); }

    bool finished() const { return m_finished; }
    // Valid once finished().
    const QByteArray &sent() const { return m_sent; }
    const QByteArray &received() const { return m_received; }
    Clock::time_point hangUpAt() const { return m_hangUpAt; }

private:
    void run(int descriptor, Pattern pattern, int seconds)
    {
        QRandomGenerator random(quint32(pattern) + 1);
        const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
        QByteArray piece;
        qsizetype written = 0;
        while (Clock::now() < end) {
            if (written == piece.size()) {
                piece = nextPiece(pattern, random);
                written = 0;
            }
            pollfd fd {descriptor, POLLIN | POLLOUT, 0};
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            if (fd.revents & POLLIN)
                readReplies(descriptor);
            if (fd.revents & POLLOUT) {
                const qsizetype n = writeNow(descriptor, QByteArrayView(piece).sliced(written));
                m_sent.append(piece.constData() + written, n);
                written += n;
            }
        }
        // Replies that come after the stream ends, such as a late hang-up.
        const Clock::time_point grace = Clock::now() + std::chrono::seconds(2);
        while (!m_received.contains("/H00\r\n") && Clock::now() < grace) {
            pollfd fd {descriptor, POLLIN, 0};
            if (::poll(&fd, 1, 50) > 0)
                readReplies(descriptor);
        }
        m_finished = true;
    }

    void readReplies(int descriptor)
    {
        char buffer[256];
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        if (n <= 0)
            return;
        m_received.append(buffer, n);
        if (m_hangUpAt == Clock::time_point() && m_received.contains("/H00\r\n"))
            m_hangUpAt = Clock::now();
    }

    QByteArray m_sent;
    QByteArray m_received;
    Clock::time_point m_hangUpAt;
    std::atomic<bool> m_finished = false;
    std::thread m_thread;
};

// The index of the first entry that is not what the bytes sent make of it, or -1: the bytes
// decoded in order and cut into the entries shown, where an entry may end in a lead byte taken
// for noise (the line paused after it, as even a flooding device may under load) rather than
// joined with the first byte of the next.
qsizetype firstUnaccountedEntry(const QStringList &entries, QByteArrayView sent)
{
    const QString noise(QChar::ReplacementCharacter);
    ShiftJis::Decoder decoder;
    qsizetype at = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &entry = entries[i];
        QString text;
        while (text.size() < entry.size()) {
            if (text.size() == entry.size() - 1 && entry.back() == noise.front()) {
                ShiftJis::Decoder flushed = decoder;
                ShiftJis::Decoder joined = decoder;
                if (!flushed.flush().isEmpty()
                    && (at == sent.size() || joined.decode(sent.sliced(at, 1)) != noise)) {
                    text += decoder.flush();
                    break;
                }
            }
            if (at == sent.size())
                break;
            text += decoder.decode(sent.sliced(at++, 1));
        }
        if (text != entry)
            return i;
    }
    // Nor is a lead byte left waiting for good.
    return at == sent.size() && decoder.flush().isEmpty() ? -1 : entries.size();
}

qint64 residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

// How late the event loop runs a 20 ms timer, at worst, while it lives.
class LoopLatency
{
public:
    LoopLatency()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_worst = std::max(m_worst, m_sinceTick.restart() - 20); });
        m_sinceTick.start();
        m_timer.start(20);
    }
    qint64 worstMs() const { return m_worst; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_worst = 0;
};

} // namespace

class TestFlood : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyByteIsAccountedFor_data()
    {
        QTest::addColumn<Pattern>("pattern");
        QTest::addColumn<int>("seconds");
        QTest::newRow("every byte value") << Pattern::EveryByte << 10;
        QTest::newRow("one endless line") << Pattern::EndlessLine << 10;
        QTest::newRow("lines") << Pattern::Lines << 3;
        QTest::newRow("NULs and controls") << Pattern::Controls << 3;
        QTest::newRow("invalid and truncated Shift_JIS") << Pattern::BrokenShiftJis << 3;
        QTest::newRow("CR LF split across arrivals") << Pattern::SplitLineEnds << 3;
    }

    void everyByteIsAccountedFor()
    {
        QFETCH(Pattern, pattern);
        QFETCH(int, seconds);

        WindowRig rig;
        // Every entry behind the same prefix, by which the pane's text is cut into entries below.
        rig.link()->setClock([] { return QTime(10, 15, 2); });

        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        VERIFY_SUCCEEDS(rig.link()->init1com());
        const LineQuiet quiet(*rig.link(), rig.device);
        const qint64 residentBefore = residentBytes();
        LoopLatency latency;
        Flood flood(rig.device.masterDescriptor(), pattern, seconds);
        QVERIFY(QTest::qWaitFor([&] { return flood.finished(); }, (seconds + 30) * 1000));

        // Everything written is read and logged, in order, behind its prefixes.
        const QString expected = ShiftJis::Decoder().decode(flood.sent());
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QString text = rig.rx();
                return text.size() - text.count(kPrefix) * kPrefix.size()
                    >= expected.size() - expected.count(kPrefix) * kPrefix.size();
            },
            30000));
        // Every byte is read by now; the last arrival ends once the line has gone quiet after it,
        // a lead byte at its end with it.
        QVERIFY(QTest::qWaitFor([&] { return quiet(); }, 5000));
        // Before the copies the comparison makes; the decoded stream is the test's own.
        const qint64 resident
            = residentBytes() - residentBefore - expected.size() * qint64(sizeof(QChar));
        QStringList entries = rig.rx().split(kPrefix);
        QCOMPARE(entries.takeFirst(), QString());
        const qsizetype wrong = firstUnaccountedEntry(entries, flood.sent());
        QVERIFY2(wrong < 0,
                 qPrintable(u"entry %1 of %2: %3"_s.arg(wrong)
                                .arg(entries.size())
                                .arg(entries.value(wrong).left(40))));

        const qint64 kept = rig.log(u"Rx1")->size();
        qInfo("%lld bytes in %d s, worst loop delay %lld ms, resident memory +%.1f MB for %.1f M "
              "characters of text",
              qint64(flood.sent().size()), seconds, latency.worstMs(), double(resident) / (1 << 20),
              double(kept) / 1e6);
        QVERIFY(flood.sent().size() > 0);
        // Late, however loaded the machine, is a freeze.
        QVERIFY2(latency.worstMs() <= kFrozenMs, qPrintable(QString::number(latency.worstMs())));
    }

    void stopIsHeardDuringAFlood_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("停止") << false;
        QTest::newRow("window close") << true;
    }

    void stopIsHeardDuringAFlood()
    {
        QFETCH(bool, closeWindow);

        WindowRig rig;

        QVERIFY2(rig.published, "the pty device could not be published as COM3");
        VERIFY_SUCCEEDS(rig.link()->init1com());
        Flood flood(rig.device.masterDescriptor(), Pattern::EveryByte, 4);
        Clock::time_point requestedAt;
        Clock::time_point handledAt;
        requestedAt = Clock::now() + std::chrono::seconds(1);
        QTimer::singleShot(1000, Qt::PreciseTimer, &rig.window, [&] {
            handledAt = Clock::now();
            if (closeWindow)
                rig.window.close();
            else
                rig.click(u"hang1");
        });
        QVERIFY(QTest::qWaitFor([&] { return flood.finished(); }, 30000));

        QVERIFY(flood.received().endsWith("/H00\r\n"));
        QVERIFY(!rig.link()->isOpen());
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        const qint64 handledLate = duration_cast<milliseconds>(handledAt - requestedAt).count();
        const qint64 heardLate = duration_cast<milliseconds>(flood.hangUpAt() - handledAt).count();
        qInfo("stop handled %lld ms after it was due; /H00 at the device %lld ms after that",
              handledLate, heardLate);
        QVERIFY2(handledLate + heardLate <= kFrozenMs,
                 qPrintable(u"%1 + %2 ms"_s.arg(handledLate).arg(heardLate)));
    }
};

QTEST_MAIN(TestFlood)
#include "tst_flood.moc"
