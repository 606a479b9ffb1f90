#include "traffic_pane.h"
#include "x_server.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString manyLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += u"line %1\r\n"_s.arg(i);
    return text;
}

// Where a part of the scroll bar is, in the bar's coordinates.
QPoint centreOf(const QScrollBar &bar, QStyle::SubControl control)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = option.sliderValue = bar.value();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    option.upsideDown = bar.invertedAppearance();
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, control, &bar).center();
}

// The bar as the X server shows it, and as the bar paints itself now, where it is and as it is:
// under the pointer or not.
QImage barOnScreen(const QScrollBar &bar)
{
    const QPoint at = bar.mapTo(bar.window(), QPoint(0, 0));
    return bar.screen()
        ->grabWindow(bar.window()->winId(), at.x(), at.y(), bar.width(), bar.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage barPainted(QScrollBar &bar)
{
    return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A window, as another program's, that takes text dropped on it.
class DropTarget : public QWidget
{
public:
    DropTarget() { setAcceptDrops(true); }
    QString dropped;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasText())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override
    {
        dropped = event->mimeData()->text();
        event->acceptProposedAction();
    }
};

} // namespace

// The pane on a real X server of the test's own, for what only X11 has: the primary selection,
// drag and drop between windows, and a pointer that really is over the scroll bar.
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

    // The selection dragged out of the pane and dropped on another window arrives there as text,
    // over the X server's drag and drop; the selection stays.
    void dragsTheSelectionOut()
    {
        TrafficLog log;
        TrafficPane pane(log);
        pane.setGeometry(20, 20, 300, 150);
        DropTarget target;
        target.setGeometry(400, 20, 200, 150);
        pane.show();
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        log.append(u"(10:15:03) RING:OFF\r\n(10:15:04) DIAL:OFF\r\n"_s);
        QTRY_VERIFY(!pane.refreshPending());
        pane.setSelection(11, 31);
        QWidget *view = pane.viewport();
        const QPoint on = pane.characterRect(14).center();
        const QPoint away = on + QPoint(QApplication::startDragDistance() + 1, 0);
        // The drag runs a loop of its own until the button is let go: over the target, once the
        // target has said it takes the text.
        bool accepted = false;
        QTimer::singleShot(0, &target, [&] {
            QDrag *drag = pane.findChild<QDrag *>();
            QVERIFY(drag);
            QCOMPARE(drag->mimeData()->text(), u"RING:OFF\n(10:15:04)"_s);
            connect(drag, &QDrag::actionChanged, &target,
                    [&](Qt::DropAction action) { accepted = action == Qt::CopyAction; });
            QWindow *window = target.windowHandle();
            const QPoint at(target.width() / 2, target.height() / 2);
            QTest::mouseMove(window, at);
            QVERIFY(QTest::qWaitFor([&] { return accepted; }));
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        });
        QTest::mousePress(view, Qt::LeftButton, {}, on);
        QTest::mouseMove(view, away);
        QTRY_COMPARE(target.dropped, u"RING:OFF\n(10:15:04)"_s);
        QCOMPARE(pane.selectedText(), u"RING:OFF\n(10:15:04)"_s);
    }

    void scrollBarUnderThePointer_data()
    {
        QTest::addColumn<QStyle::SubControl>("control");
        QTest::addColumn<int>("lines");
        QTest::newRow("the up arrow") << QStyle::SC_ScrollBarSubLine << 31;
        QTest::newRow("the trough above the handle") << QStyle::SC_ScrollBarSubPage << 100;
    }

    // The pointer left where it clicked, on the up arrow or in the trough, the bar on the X
    // server shows where the view is after every click: what the bar paints at its value now.
    // Qt draws only the part under the pointer as the pointer comes, goes and presses, which must
    // not pass for the handle drawn anew.
    void scrollBarUnderThePointer()
    {
        QFETCH(QStyle::SubControl, control);
        QFETCH(int, lines);

        TrafficLog log;
        TrafficPane pane(log);
        pane.resize(200, 150);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        log.append(manyLines(lines));
        QTRY_VERIFY(!pane.refreshPending());
        QScrollBar *bar = pane.verticalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->value(), bar->maximum());
        // The real pointer, moved by the X server, onto the bar.
        QCursor::setPos(bar->mapToGlobal(centreOf(*bar, control)));
        QTRY_VERIFY(bar->underMouse());
        for (int click = 0; click < 4; ++click) {
            const QPoint at = centreOf(*bar, control);
            QVERIFY(bar->rect().contains(at));
            const int before = bar->value();
            QTest::mouseClick(bar, Qt::LeftButton, {}, at);
            QTRY_VERIFY(!pane.refreshPending());
            QVERIFY(bar->value() < before);
            QTRY_COMPARE(barOnScreen(*bar), barPainted(*bar));
        }
    }
};

int main(int argc, char *argv[])
{
    // Xvfb is started before the application, which then connects to it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    XServer server;
    if (!server.serveThisProcess()) {
        qCritical("Xvfb did not start");
        return 1;
    }
    QApplication app(argc, argv);
    TestPaneX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pane_x11.moc"
