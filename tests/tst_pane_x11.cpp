#include "traffic_pane.h"
#include "x_server.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace Qt::StringLiterals;

// The pane on a real X server of the test's own, for what only X11 has: the primary selection.
class TestPaneX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(QApplication::clipboard()->supportsSelection()); }

    void primarySelection_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("selected");
        QTest::newRow("Shift and the arrows") << u"keys"_s << u"(10:15:03) RI"_s;
        QTest::newRow("Ctrl+A") << u"all"_s << u"(10:15:03) RING:OFF\n(10:15:04) DIAL:OFF\n"_s;
        QTest::newRow("a triple click") << u"triple"_s << u"(10:15:03) RING:OFF\n"_s;
        QTest::newRow("a double click") << u"double"_s << u"RING"_s;
        QTest::newRow("a drag") << u"drag"_s << u"(10:15:03) RING:OFF\n"_s;
    }

    // Every selection the reader makes becomes the primary selection, as in a plain text view.
    void primarySelection()
    {
        QFETCH(QString, how);
        QFETCH(QString, selected);

        TrafficLog log;
        TrafficPane pane(log);
        pane.resize(300, 150);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        log.append(u"(10:15:03) RING:OFF\r\n(10:15:04) DIAL:OFF\r\n"_s);
        QTRY_VERIFY(!pane.refreshPending());
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->setText(u"before"_s, QClipboard::Selection);
        pane.activateWindow();
        pane.setFocus();
        QWidget *view = pane.viewport();
        const int row = pane.fontMetrics().lineSpacing();
        const QPoint ring = pane.characterRect(12).center();
        if (how == u"keys"_s) {
            QTest::keyClick(&pane, Qt::Key_Home, Qt::ControlModifier);
            for (int i = 0; i < 13; ++i)
                QTest::keyClick(&pane, Qt::Key_Right, Qt::ShiftModifier);
        } else if (how == u"all"_s) {
            QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
        } else if (how == u"triple"_s) {
            QTest::mouseDClick(view, Qt::LeftButton, {}, ring);
            QTest::mouseClick(view, Qt::LeftButton, {}, ring);
        } else if (how == u"double"_s) {
            QTest::mouseDClick(view, Qt::LeftButton, {}, ring);
        } else {
            QTest::mousePress(view, Qt::LeftButton, {}, QPoint(1, row / 2));
            QTest::mouseMove(view, QPoint(1, row + row / 2));
            QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(1, row + row / 2));
        }
        QCOMPARE(pane.selectedText(), selected);
        QCOMPARE(clipboard->text(QClipboard::Selection), selected);
    }
};

int main(int argc, char *argv[])
{
    // Xvfb is started before the application, which then connects to it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    XServer server;
    if (server.display().isEmpty()) {
        qCritical("Xvfb did not start");
        return 1;
    }
    qputenv("DISPLAY", server.display().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestPaneX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pane_x11.moc"
