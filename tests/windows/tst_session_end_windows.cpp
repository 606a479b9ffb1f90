// Windows ending the session (log off, shut down) reaches Korvane as it reaches every program: as
// WM_QUERYENDSESSION and then WM_ENDSESSION to its windows. Each is a request to end, which closes
// Korvane's window and so hangs up a call first (tst_termination holds the window to that); the
// first comes while Windows waits for the answer, before the session may end.
#include "termination_watch.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <windows.h>

namespace {

// A window of Korvane's as Windows sees it, and what it has asked Korvane to do.
struct Window
{
    Window()
        : requested(&watch, &TerminationWatch::terminationRequested)
    {
        window.resize(200, 100);
        window.show();
    }

    // Sent, not posted: the request must have been made by the time Windows has its answer.
    void send(UINT message, WPARAM wParam, LPARAM lParam)
    {
        ::SendMessageW(HWND(window.winId()), message, wParam, lParam);
    }

    TerminationWatch watch {*qGuiApp};
    QSignalSpy requested;
    QWindow window;
};

} // namespace

class TestSessionEndWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Asked whether the session may end, Korvane is asked to end. Another program may refuse the
    // end; Windows then says that the session goes on, and asks afresh next time.
    void sessionEndAskedIsARequestToEnd_data()
    {
        QTest::addColumn<LPARAM>("why");
        QTest::newRow("log off") << LPARAM(ENDSESSION_LOGOFF);
        QTest::newRow("shut down") << LPARAM(0);
    }

    void sessionEndAskedIsARequestToEnd()
    {
        QFETCH(LPARAM, why);
        Window korvane;
        QVERIFY(QTest::qWaitForWindowExposed(&korvane.window));

        korvane.send(WM_QUERYENDSESSION, 0, why);
        QCOMPARE(korvane.requested.size(), 1);
        korvane.send(WM_ENDSESSION, FALSE, why);
        QCOMPARE(korvane.requested.size(), 1);
    }

    // Told that the session ends, without having been asked (a forced end), Korvane is asked to
    // end too. Last: it quits the application.
    void sessionEndingIsARequestToEnd()
    {
        Window korvane;
        QVERIFY(QTest::qWaitForWindowExposed(&korvane.window));

        korvane.send(WM_ENDSESSION, TRUE, ENDSESSION_CRITICAL);
        QVERIFY(!korvane.requested.isEmpty());
    }
};

QTEST_MAIN(TestSessionEndWindows)
#include "tst_session_end_windows.moc"
