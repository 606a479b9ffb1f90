// Windows ending the session (log off, shut down) reaches Korvane as it reaches every program: as
// WM_QUERYENDSESSION, which asks whether the session may end, and then WM_ENDSESSION, which says
// whether it does. Only an end that comes is a request to end, which closes Korvane's window and so
// hangs up a call first (tst_termination holds the window to that); an end that another program
// refused leaves the call up.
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
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return ::SendMessageW(HWND(window.winId()), message, wParam, lParam);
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
    // Asked whether the session may end, Korvane says yes and goes on; another program refuses,
    // and Windows says that the session goes on. Nothing has ended, and the call stays up.
    void cancelledSessionEndChangesNothing_data()
    {
        QTest::addColumn<LPARAM>("why");
        QTest::newRow("log off") << LPARAM(ENDSESSION_LOGOFF);
        QTest::newRow("shut down") << LPARAM(0);
    }

    void cancelledSessionEndChangesNothing()
    {
        QFETCH(LPARAM, why);
        Window korvane;
        QVERIFY(QTest::qWaitForWindowExposed(&korvane.window));

        QCOMPARE(korvane.send(WM_QUERYENDSESSION, 0, why), LRESULT(TRUE));
        korvane.send(WM_ENDSESSION, FALSE, why);
        QCoreApplication::processEvents();
        QCOMPARE(korvane.requested.size(), 0);
    }

    // Told that the session ends, Korvane is asked to end before the answer goes back: once it has
    // answered, Windows may end the process at any moment. Last, as it quits the application.
    void sessionEndingIsARequestToEnd()
    {
        Window korvane;
        QVERIFY(QTest::qWaitForWindowExposed(&korvane.window));

        QCOMPARE(korvane.send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), LRESULT(TRUE));
        QCOMPARE(korvane.requested.size(), 0);
        korvane.send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        QCOMPARE(korvane.requested.size(), 1);
    }
};

QTEST_MAIN(TestSessionEndWindows)
#include "tst_session_end_windows.moc"
