// Ending Korvane from outside the window closes the window, which hangs up a call first; a
// crash hangs up before it ends the process.
#include "cid.h"
#include "fatal_end.h"
#include "port_folder.h"
#include "processes.h"
#include "pty_device.h"
#include "serial_link.h"
#include "termination_watch.h"
#include "traffic_log.h"
#include "verify_succeeds.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

enum class Fault {
    NullWrite,
    StackOverflow,
    Trap,
    DivisionByZero,
    TruncatedMapping,
    Abort,
    Fatal,
    Terminate
};

// Real faults, as the processor and the kernel raise them; the sanitizers would otherwise catch
// some of them first and end the process their own way.
// Always true; read through volatile, so that the compiler neither warns of the endless recursion
// meant here nor turns it into a loop.
volatile bool deeper = true;

[[gnu::noinline, gnu::no_sanitize("address", "undefined")]] int recurse(int depth)
{
    volatile char frame[4096];
    frame[0] = char(depth);
    return deeper ? recurse(depth + 1) + frame[0] : frame[0];
}

[[gnu::no_sanitize("address", "undefined")]] void cause(Fault fault)
{
    switch (fault) {
    case Fault::NullWrite:
        *static_cast<volatile int *>(nullptr) = 1;
        break;
    case Fault::StackOverflow:
        recurse(0);
        break;
    case Fault::Trap:
        __builtin_trap();
    case Fault::DivisionByZero: {
        volatile int dividend = 1;
        volatile int zero = 0;
        volatile int quotient = dividend / zero;
        Q_UNUSED(quotient);
        break;
    }
    case Fault::TruncatedMapping: {
        char path[] = "/tmp/korvane-bus-XXXXXX";
        const int file = ::mkstemp(path);
        ::unlink(path);
        if (file < 0 || ::ftruncate(file, 4096) != 0)
            break;
        auto *page
            = static_cast<volatile char *>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, file, 0));
        if (page == MAP_FAILED || ::ftruncate(file, 0) != 0)
            break;
        Q_UNUSED(page[0]);
        break;
    }
    case Fault::Abort:
        std::abort();
    case Fault::Fatal:
        qFatal("a fatal error");
    case Fault::Terminate:
        std::terminate();
    }
}

// The forked child: Korvane reduced to its link with the port open and the handlers installed,
// without the test's own crash handlers, and without the guard, so that only the handlers can
// hang up. It never returns.
[[noreturn]] void crashWithThePortOpen(Fault fault)
{
    const rlimit none {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    for (const int number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        ::signal(number, SIG_DFL);
    qInstallMessageHandler(nullptr);
    stack_t off {};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);

    TrafficLog rx;
    TrafficLog tx;
    SerialLink link(rx, tx, [] { return u"3"_s; });
    if (link.init1com())
        _exit(100);
    for (const qint64 guard : Processes::childrenOf(::getpid())) {
        ::kill(pid_t(guard), SIGKILL);
        ::waitpid(pid_t(guard), nullptr, 0);
    }
    FatalEnd::hangUpFirst();
    cause(fault);
    _exit(101);
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestTermination : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endingClosesTheWindowFirst_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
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
        QObject::connect(&watch, &TerminationWatch::terminationRequested, &window,
                         &CID::endFromOutside);
        VERIFY_SUCCEEDS(window.findChild<SerialLink *>()->init1com());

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

    // Ignored when the watch begins, as nohup leaves SIGHUP and a shell a background job's
    // SIGINT, a signal stays ignored while the watch lasts, and the call goes on; the watch's
    // end leaves it as it found it.
    void ignoredSignalStaysIgnored_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void ignoredSignalStaysIgnored()
    {
        QFETCH(int, signalNumber);

        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction before {};
        QCOMPARE(::sigaction(signalNumber, &ignore, &before), 0);
        const auto disposition = [signalNumber] {
            struct sigaction now {};
            ::sigaction(signalNumber, nullptr, &now);
            return now.sa_handler;
        };
        {
            CID window;
            window.show();
            TerminationWatch watch(*qApp);
            QObject::connect(&watch, &TerminationWatch::terminationRequested, &window, &CID::close);
            VERIFY_SUCCEEDS(window.findChild<SerialLink *>()->init1com());

            QVERIFY(disposition() == SIG_IGN);
            QCOMPARE(::raise(signalNumber), 0);
            QCoreApplication::processEvents();
            QVERIFY(window.isVisible());
            QVERIFY(window.findChild<SerialLink *>()->isOpen());
            QCOMPARE(device.received(), QByteArray());
        }
        QVERIFY(disposition() == SIG_IGN);
        ::sigaction(signalNumber, &before, nullptr);
    }

    void faultHangsUpFirst_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("null pointer written") << Fault::NullWrite << SIGSEGV;
        QTest::newRow("stack overflow") << Fault::StackOverflow << SIGSEGV;
        QTest::newRow("trap instruction") << Fault::Trap << SIGILL;
        QTest::newRow("integer division by zero") << Fault::DivisionByZero << SIGFPE;
        QTest::newRow("mapped file truncated") << Fault::TruncatedMapping << SIGBUS;
        QTest::newRow("abort()") << Fault::Abort << SIGABRT;
        QTest::newRow("qFatal") << Fault::Fatal << SIGABRT;
        QTest::newRow("std::terminate") << Fault::Terminate << SIGABRT;
    }

    // The fault ends the process with its own signal, as without the handler, after the hang-up.
    void faultHangsUpFirst()
    {
        QFETCH(Fault, fault);
        QFETCH(int, signalNumber);

        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        const pid_t child = ::fork();
        if (child == 0)
            crashWithThePortOpen(fault);
        QVERIFY(child > 0);
        int status = 0;
        const bool ended
            = QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000);
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        QVERIFY(ended);
        QVERIFY2(WIFSIGNALED(status), qPrintable(u"exit status %1"_s.arg(WEXITSTATUS(status))));
        QCOMPARE(WTERMSIG(status), signalNumber);
        QCOMPARE(device.received(), QByteArray("\r\n/H00\r\n"));
    }
};

QTEST_MAIN(TestTermination)
#include "tst_termination.moc"
