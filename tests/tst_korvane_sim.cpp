// korvane-sim as Korvane meets it: the built program in its own process, its port opened through
// the published link the way Korvane opens a serial port, and its standard output parsed.

#include "commands.h"
#include "port_folder.h"
#include "port_locator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Korvane's idle markers, as bytes on the line.
const QByteArray kRingOff(Commands::kRingOff.latin1(), Commands::kRingOff.size());
const QByteArray kDialOff(Commands::kDialOff.latin1(), Commands::kDialOff.size());

// korvane-sim as a child process, and what it has printed.
class Sim
{
public:
    ~Sim()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

    // The port-link folder is the one PortFolder set up: the child inherits XDG_CONFIG_HOME.
    void start(const QStringList &arguments)
    {
        m_process.start(QString::fromUtf8(KORVANE_SIM_PATH), arguments);
    }

    // Waits for the line announcing the published port, and reads it.
    bool waitForStartup()
    {
        if (!QTest::qWaitFor([this] { return !lines().isEmpty() || !isRunning(); }, 5000))
            return false;
        static const QRegularExpression announcement(u"^korvane-sim: COM(\\d+) (.+) -> (.+)$"_s);
        const QStringList printed = lines();
        const QRegularExpressionMatch match
            = announcement.match(printed.isEmpty() ? QString() : printed.first());
        if (!match.hasMatch())
            return false;
        port = match.captured(1).toInt();
        linkPath = match.captured(2);
        ptyPath = match.captured(3);
        return true;
    }

    // The complete lines printed on standard output so far.
    QStringList lines()
    {
        m_output += m_process.readAllStandardOutput();
        QStringList complete = QString::fromUtf8(m_output).split(u'\n');
        complete.removeLast();
        return complete;
    }

    // The text of each traffic entry printed so far in `direction` ("RX" or "TX"), checking that
    // every traffic entry carries a time stamp.
    QStringList entries(QLatin1StringView direction)
    {
        static const QRegularExpression entry(u"^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} (RX|TX) (.*)$"_s);
        QStringList texts;
        const QStringList printed = lines();
        for (const QString &line : printed.mid(1)) {
            const QRegularExpressionMatch match = entry.match(line);
            if (!match.hasMatch()) {
                qWarning() << "not a traffic entry:" << line;
                return {u"<malformed>"_s};
            }
            if (match.captured(1) == direction)
                texts << match.captured(2);
        }
        return texts;
    }

    // QProcess::waitForFinished() would fail for a process that has already finished.
    bool waitForExit()
    {
        return QTest::qWaitFor([this] { return !isRunning(); }, 5000);
    }

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QProcess &process() { return m_process; }

    int port = 0;
    QString linkPath;
    QString ptyPath;

private:
    QProcess m_process;
    QByteArray m_output;
};

// Korvane's end of the port: the published link opened as a serial port is.
class KorvaneSide
{
public:
    explicit KorvaneSide(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        if (m_fd < 0)
            return;
        termios raw {};
        ::tcgetattr(m_fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_fd, TCSANOW, &raw);
    }
    ~KorvaneSide()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    KorvaneSide(const KorvaneSide &) = delete;
    KorvaneSide &operator=(const KorvaneSide &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    bool send(const QByteArray &bytes)
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    }

    // The next line the device sends, line end included, or nothing if none comes in time.
    QByteArray nextLine(int timeoutMs = 3000)
    {
        if (!QTest::qWaitFor([this] { return drain() && m_pending.contains("\r\n"); }, timeoutMs))
            return {};
        const qsizetype end = m_pending.indexOf("\r\n");
        if (end < 0)
            return {};
        const QByteArray line = m_pending.first(end + 2);
        m_pending.remove(0, end + 2);
        return line;
    }

    // Whatever the device sends within `ms`, and everything still pending from before: for an
    // answer that must not come, which no event can tell, so the span is the test.
    QByteArray readFor(int ms)
    {
        QTest::qWait(ms);
        drain();
        return std::exchange(m_pending, {});
    }

    // Waits for the line to hang up: poll() reports POLLHUP, or read() gives end of file or EIO.
    bool waitForHangUp(int timeoutMs)
    {
        return QTest::qWaitFor(
            [this] {
                pollfd entry {m_fd, POLLIN, 0};
                if (::poll(&entry, 1, 0) == 1 && (entry.revents & POLLHUP))
                    return true;
                return !drain();
            },
            timeoutMs);
    }

    // Everything received, from the start, including what nextLine() has handed out.
    QByteArray everything()
    {
        drain();
        return m_everything;
    }

private:
    // Reads what has arrived; false once the line is gone.
    bool drain()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                m_pending.append(buffer, n);
                m_everything.append(buffer, n);
            } else {
                return n < 0 && errno == EAGAIN;
            }
        }
    }

    int m_fd;
    QByteArray m_pending;
    QByteArray m_everything;
};

// The bytes a log entry's text stands for, as --help documents its escapes.
QByteArray unescaped(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    QByteArray bytes;
    for (qsizetype i = 0; i < latin.size(); ++i) {
        if (latin[i] != '\\' || i + 1 == latin.size()) {
            bytes += latin[i];
            continue;
        }
        switch (latin[++i]) {
        case 'r':
            bytes += '\r';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'x':
            bytes += char(latin.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
            break;
        default:
            bytes += latin[i];
        }
    }
    return bytes;
}

// What stands at a path, to tell whether it was left alone.
QString describe(const QString &path)
{
    const QFileInfo entry(path);
    if (entry.isSymLink())
        return "link to "_L1 + entry.symLinkTarget();
    if (entry.isDir())
        return u"folder"_s;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return "file holding "_L1 + QString::fromLatin1(file.readAll());
    return entry.exists() ? u"something"_s : u"nothing"_s;
}

// The one logged answer that holds an idle marker.
QByteArray statusAnswer(const QStringList &sentTexts)
{
    for (const QString &text : sentTexts) {
        const QByteArray bytes = unescaped(text);
        if (bytes.contains(kRingOff))
            return bytes;
    }
    return {};
}

// A pseudo-terminal someone else has open, for as long as it lives.
struct LivePty
{
    LivePty() { ::openpty(&master, &slave, name, nullptr, nullptr); }
    ~LivePty()
    {
        if (master >= 0) {
            ::close(master);
            ::close(slave);
        }
    }
    LivePty(const LivePty &) = delete;
    LivePty &operator=(const LivePty &) = delete;

    int master = -1;
    int slave = -1;
    char name[256] = {};
};

bool linkIsGone(const QString &path)
{
    const QFileInfo entry(path);
    return !entry.exists() && !entry.isSymLink();
}

} // namespace

class TestKorvaneSim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_folder = std::make_unique<PortFolder>(); }
    void cleanup() { m_folder.reset(); }

    void publishesPort_data();
    void publishesPort();
    void answersStatus_data();
    void answersStatus();
    void answersCommands_data();
    void answersCommands();
    void logsBytesAsEscapes();
    void keepsServingAcrossReopens();
    void claimsOnlyADanglingLink_data();
    void claimsOnlyADanglingLink();
    void removesLinkOnSignal_data();
    void removesLinkOnSignal();
    void hangsUpAfterDial();
    void chattersUnasked();

private:
    std::unique_ptr<PortFolder> m_folder;
};

void TestKorvaneSim::publishesPort_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("port");

    QTest::newRow("default") << QStringList() << 3;
    QTest::newRow("--port N") << QStringList {u"--port"_s, u"7"_s} << 7;
    QTest::newRow("--port=N") << QStringList {u"--port=12"_s} << 12;
}

void TestKorvaneSim::publishesPort()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, port);
    // The simulator makes the folder itself.
    QVERIFY(!QFileInfo::exists(PortLocator::linkFolder()));

    Sim sim;
    sim.start(arguments);
    QVERIFY(sim.waitForStartup());
    QCOMPARE(sim.port, port);
    // Where Korvane looks for port N.
    QCOMPARE(sim.linkPath, PortLocator::linkPath(port));
    QVERIFY(QFileInfo(sim.linkPath).isSymLink());
    QCOMPARE(QFileInfo(sim.linkPath).symLinkTarget(), sim.ptyPath);
    QVERIFY2(sim.ptyPath.startsWith("/dev/pts/"_L1), qPrintable(sim.ptyPath));
    QVERIFY(KorvaneSide(sim.linkPath).isOpen());
}

void TestKorvaneSim::answersStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("answers");
    // Whether any single answer holds both idle markers, and whether the answers together do.
    QTest::addColumn<bool>("bothInOneAnswer");
    QTest::addColumn<bool>("bothOverAllAnswers");

    QTest::newRow("idle") << QStringList() << true << true << true;
    QTest::newRow("--busy") << QStringList {u"--busy"_s} << true << false << false;
    QTest::newRow("--split") << QStringList {u"--split"_s} << true << false << true;
    QTest::newRow("--silent") << QStringList {u"--silent"_s} << false << false << false;
}

void TestKorvaneSim::answersStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, answers);
    QFETCH(bool, bothInOneAnswer);
    QFETCH(bool, bothOverAllAnswers);
    // Two polls, as Korvane makes them 2 s apart: enough for --split to show both of its turns.
    constexpr int polls = 2;

    Sim sim;
    sim.start(arguments);
    QVERIFY(sim.waitForStartup());
    KorvaneSide korvane(sim.linkPath);
    QVERIFY(korvane.isOpen());

    bool bothSeenInOne = false;
    bool ringOffSeen = false;
    bool dialOffSeen = false;
    for (int poll = 0; poll < polls; ++poll) {
        QVERIFY(korvane.send("/S\r\n"));
        if (!answers) {
            QCOMPARE(korvane.readFor(500), QByteArray());
            continue;
        }
        const QByteArray answer = korvane.nextLine();
        QVERIFY2(answer.startsWith("STATUS "), answer.constData());
        bothSeenInOne |= answer.contains(kRingOff) && answer.contains(kDialOff);
        ringOffSeen |= answer.contains(kRingOff);
        dialOffSeen |= answer.contains(kDialOff);
    }
    QCOMPARE(bothSeenInOne, bothInOneAnswer);
    QCOMPARE(ringOffSeen && dialOffSeen, bothOverAllAnswers);

    // Heard, whether answered or not. An answer is logged once written, so maybe after Korvane's
    // end has read it, but always before the next line is heard.
    QTRY_COMPARE(sim.entries("RX"_L1), QStringList(polls, u"/S"_s));
    QTRY_COMPARE(sim.entries("TX"_L1).size(), answers ? polls : 0);
}

void TestKorvaneSim::answersCommands_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    // Whether the line end's last byte is written separately, once the rest has been answered.
    QTest::addColumn<bool>("lineEndSplit");

    QTest::newRow("CR LF") << "\r\n"_ba << false;
    QTest::newRow("CR LF in two writes") << "\r\n"_ba << true;
    QTest::newRow("LF") << "\n"_ba << false;
    QTest::newRow("CR") << "\r"_ba << false;
    QTest::newRow("LF after a blank line") << "\n\n"_ba << false;
}

void TestKorvaneSim::answersCommands()
{
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, lineEndSplit);
    struct Exchange
    {
        QByteArray command;
        QByteArray answerHolds;
    };
    const QList<Exchange> exchanges = {
        {"/S"_ba, kRingOff},  {"/H11"_ba, "OK"_ba},  {"/D,,,0120-000-000"_ba, "0120-000-000"_ba},
        {"/H00"_ba, "OK"_ba}, {"/Q"_ba, "ERROR"_ba},
    };

    Sim sim;
    sim.start({});
    QVERIFY(sim.waitForStartup());
    KorvaneSide korvane(sim.linkPath);
    QVERIFY(korvane.isOpen());

    QStringList sent;
    for (const Exchange &exchange : exchanges) {
        // The answer shows that the simulator has read the command; the rest of the line end
        // then comes in a read of its own.
        QVERIFY(korvane.send(exchange.command + (lineEndSplit ? lineEnd.chopped(1) : lineEnd)));
        const QByteArray answer = korvane.nextLine();
        if (lineEndSplit)
            QVERIFY(korvane.send(lineEnd.last(1)));
        QVERIFY2(answer.contains(exchange.answerHolds), answer.constData());
        if (exchange.answerHolds != "ERROR")
            QVERIFY2(!answer.contains("ERROR"), answer.constData());
        sent << QString::fromLatin1(exchange.command);
    }
    // Line ends made no lines of their own: the answer after the last of them is the next
    // command's. That one ends with a CR alone, so that no line end follows its answer.
    QVERIFY(korvane.send("/S\r"));
    const QByteArray last = korvane.nextLine();
    QVERIFY2(last.contains(kRingOff), last.constData());
    sent << u"/S"_s;

    QTRY_COMPARE(sim.entries("RX"_L1), sent);
    // An answer is logged once it is written, which may be after Korvane's end has read it.
    const auto logged = [&] {
        QByteArray bytes;
        const QStringList answers = sim.entries("TX"_L1);
        for (const QString &text : answers)
            bytes += unescaped(text);
        return bytes;
    };
    QTRY_COMPARE(logged(), korvane.everything());
}

void TestKorvaneSim::logsBytesAsEscapes()
{
    Sim sim;
    sim.start({});
    QVERIFY(sim.waitForStartup());
    KorvaneSide korvane(sim.linkPath);
    QVERIFY(korvane.isOpen());

    // あ in Shift_JIS, a backslash and a tab in the number.
    const QByteArray number = "\x82\xa0\\\t7"_ba;
    QVERIFY(korvane.send("/D,,," + number + "\r\n"));
    const QByteArray answer = korvane.nextLine();
    QVERIFY2(answer.contains(number), answer.constData());

    QTRY_COMPARE(sim.entries("RX"_L1), QStringList {u"/D,,,\\x82\\xA0\\\\\\t7"_s});
    // Logged once written, which may be after Korvane's end has read it.
    QTRY_COMPARE(sim.entries("TX"_L1).size(), 1);
    const QStringList answers = sim.entries("TX"_L1);
    QVERIFY2(answers.first().endsWith("\\x82\\xA0\\\\\\t7\\r\\n"_L1), qPrintable(answers.first()));
}

void TestKorvaneSim::keepsServingAcrossReopens()
{
    Sim sim;
    sim.start({});
    QVERIFY(sim.waitForStartup());

    for (int session = 0; session < 3; ++session) {
        {
            KorvaneSide korvane(sim.linkPath);
            QVERIFY(korvane.isOpen());
            QVERIFY(korvane.send("/S\r\n"));
            QVERIFY(korvane.nextLine().contains(kDialOff));
        }
        // The port stays closed a while, as between Korvane's Stop and its next Dial: the sim
        // must neither end nor stop serving over that span, so the pause is the test.
        QTest::qWait(200);
        QVERIFY(sim.isRunning());
    }
}

enum class Occupant { DanglingLink, RegularFile, Folder, LinkToDevNull, LinkToLivePty };

void TestKorvaneSim::claimsOnlyADanglingLink_data()
{
    QTest::addColumn<Occupant>("occupant");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("dangling link") << Occupant::DanglingLink << true;
    QTest::newRow("regular file") << Occupant::RegularFile << false;
    QTest::newRow("folder") << Occupant::Folder << false;
    QTest::newRow("link to /dev/null") << Occupant::LinkToDevNull << false;
    QTest::newRow("link to a live pty") << Occupant::LinkToLivePty << false;
}

void TestKorvaneSim::claimsOnlyADanglingLink()
{
    QFETCH(Occupant, occupant);
    QFETCH(bool, replaced);

    const QString link = PortLocator::linkPath(3);
    QVERIFY(QDir().mkpath(PortLocator::linkFolder()));
    std::optional<LivePty> livePty;
    switch (occupant) {
    case Occupant::DanglingLink:
        // What a simulator that was killed leaves: its pty went with it.
        QVERIFY(QFile::link(u"/dev/pts/999999"_s, link));
        break;
    case Occupant::RegularFile: {
        QFile file(link);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("someone's notes");
        break;
    }
    case Occupant::Folder:
        QVERIFY(QDir().mkdir(link));
        break;
    case Occupant::LinkToDevNull:
        QVERIFY(QFile::link(u"/dev/null"_s, link));
        break;
    case Occupant::LinkToLivePty:
        livePty.emplace();
        QVERIFY(livePty->master >= 0);
        QVERIFY(QFile::link(QFile::decodeName(livePty->name), link));
        break;
    }
    const QString before = describe(link);

    Sim sim;
    sim.start({});
    if (replaced) {
        QVERIFY(sim.waitForStartup());
        QCOMPARE(QFileInfo(link).symLinkTarget(), sim.ptyPath);
    } else {
        QVERIFY(sim.waitForExit());
        QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.process().exitCode(), 2);
        QCOMPARE(sim.lines(), QStringList());
        const QString complaint = QString::fromLocal8Bit(sim.process().readAllStandardError());
        QVERIFY2(complaint.contains(link), qPrintable(complaint));
        QCOMPARE(describe(link), before);
    }
}

void TestKorvaneSim::removesLinkOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");

    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestKorvaneSim::removesLinkOnSignal()
{
    QFETCH(int, signalNumber);

    Sim sim;
    sim.start({});
    QVERIFY(sim.waitForStartup());
    // Korvane holds the port open meanwhile.
    KorvaneSide korvane(sim.linkPath);
    QVERIFY(korvane.isOpen());
    QVERIFY(QFileInfo(sim.linkPath).isSymLink());

    QCOMPARE(::kill(pid_t(sim.process().processId()), signalNumber), 0);
    QVERIFY(sim.waitForExit());
    // Caught, not killed by it.
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    QVERIFY(linkIsGone(sim.linkPath));
}

void TestKorvaneSim::hangsUpAfterDial()
{
    Sim sim;
    sim.start({u"--hangup-after=1"_s});
    QVERIFY(sim.waitForStartup());
    KorvaneSide korvane(sim.linkPath);
    QVERIFY(korvane.isOpen());

    // Longer than the hang-up delay, but nothing was dialed yet: the line stays up. That it does
    // over a set span is the behaviour, so the pause is the test.
    QTest::qWait(1200);
    QVERIFY(korvane.send("/S\r\n"));
    QVERIFY(korvane.nextLine().contains(kDialOff));

    QElapsedTimer sinceDial;
    sinceDial.start();
    QVERIFY(korvane.send("/H11\r\n/D,,,0120-000-000\r\n"));
    QVERIFY(!korvane.nextLine().isEmpty());
    QVERIFY(korvane.nextLine().contains("0120-000-000"));

    QVERIFY(korvane.waitForHangUp(5000));
    QVERIFY2(sinceDial.elapsed() >= 900, qPrintable(QString::number(sinceDial.elapsed())));
    QVERIFY(sim.waitForExit());
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    QVERIFY(linkIsGone(sim.linkPath));
}

void TestKorvaneSim::chattersUnasked()
{
    Sim sim;
    sim.start({u"--chatty=2000"_s});
    QVERIFY(sim.waitForStartup());
    KorvaneSide korvane(sim.linkPath);
    QVERIFY(korvane.isOpen());

    // Unasked, and never the idle markers by chance, in a dozen lines of it.
    QByteArray chatter;
    for (int line = 0; line < 12; ++line)
        chatter += korvane.nextLine();
    QCOMPARE(chatter.count("\r\n"), 12);
    QVERIFY2(!chatter.contains(kRingOff) && !chatter.contains(kDialOff), chatter.constData());

    // Its answer still comes, whole, in the stream.
    QVERIFY(korvane.send("/S\r\n"));
    QTRY_COMPARE(sim.entries("RX"_L1), QStringList {u"/S"_s});
    QTRY_VERIFY(!statusAnswer(sim.entries("TX"_L1)).isEmpty());
    const QByteArray answer = statusAnswer(sim.entries("TX"_L1));
    QVERIFY2(answer.contains(kRingOff) && answer.contains(kDialOff), answer.constData());
    QTRY_VERIFY(korvane.everything().contains(answer));
}

QTEST_GUILESS_MAIN(TestKorvaneSim)

#include "tst_korvane_sim.moc"
