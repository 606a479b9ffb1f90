#include "cid.h"
#include "message_pattern.h"
#include "port_folder.h"
#include "pty_device.h"
#include "serial_link.h"
#include "traffic_pane.h"
#include "user_messages.h"
#include "verify_succeeds.h"
#include "window_geometry.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

template<typename T = QWidget>
T *control(const CID &window, const QString &name)
{
    T *found = window.findChild<T *>(name);
    if (!found)
        qFatal("no control named %s", qPrintable(name));
    return found;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each control where the window's geometry places it, at the screen's logical resolution.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");

        for (const auto &[name, twips] : WindowGeometry::kControls) {
            const QString control = QStringView(name).toString();
            QTest::newRow(qPrintable(control)) << control << twips;
        }
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);

        CID window;
        QCOMPARE(control(window, name)->geometry(),
                 WindowGeometry::pixels(twips, window.logicalDpiX()));
    }

    // 466 x 214 pixels at 96 DPI, 1.5 times that at 144 DPI (run with QT_SCALE_FACTOR=1.5): the
    // geometry is in twips, and scaling a layout made at 96 DPI puts 発信 where one made at the
    // screen's resolution would.
    void sizeOnScreen()
    {
        CID window;
        window.show();
        const double ratio = window.devicePixelRatioF();
        const double dpi = window.logicalDpiX() * ratio;
        const QRect dial = control(window, u"dial1"_s)->geometry();
        const QSize size = window.size() * ratio;
        const QRect dialOnScreen(QPoint(qRound(dial.x() * ratio), qRound(dial.y() * ratio)),
                                 dial.size() * ratio);
        if (dpi == 96) {
            QCOMPARE(size, QSize(466, 214));
        } else if (dpi == 144) {
            QCOMPARE(size, QSize(699, 321));
        } else {
            QSKIP(qPrintable(u"the screen is at %1 DPI"_s.arg(dpi)));
        }
        QCOMPARE(dialOnScreen, WindowGeometry::pixels(WindowGeometry::twipsOf(u"dial1"), int(dpi)));
    }

    void windowFrame()
    {
        CID window;
        QCOMPARE(window.windowTitle(), u"Korvane"_s);
        QCOMPARE(window.minimumSize(), window.maximumSize());
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        const QList<QSize> sizes = window.windowIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(32, 32)));
    }

    void initialTexts()
    {
        CID window;
        QCOMPARE(control<QLineEdit>(window, u"Tx1Port"_s)->text(), u"3"_s);
        QCOMPARE(control<QLineEdit>(window, u"Tx1Number"_s)->text(), u"0120-000-000"_s);
        QCOMPARE(control<QLabel>(window, u"Label3"_s)->text(), u"COMポート"_s);
        QCOMPARE(control<QLabel>(window, u"Label1"_s)->text(), u"発信番号"_s);
        QCOMPARE(control<QPushButton>(window, u"dial1"_s)->text(), u"発信"_s);
        QCOMPARE(control<QPushButton>(window, u"hang1"_s)->text(), u"停止"_s);
        QCOMPARE(window.findChild<TrafficLog *>(u"Rx1"_s)->text(), QString());
        QCOMPARE(window.findChild<TrafficLog *>(u"Tx1"_s)->text(), QString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(control<TrafficPane>(window, u"Rx1"_s)->rowsOnScreen(), QStringList {QString()});
    }

    // What a screen reader says for each control: the fields are named by their captions, the
    // panes by what they show.
    void accessibleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("description");

        QTest::newRow("Rx1") << u"Rx1"_s << QAccessible::EditableText << u"受信"_s
                             << u"機器から受け取った内容"_s;
        QTest::newRow("Tx1") << u"Tx1"_s << QAccessible::EditableText << u"送信"_s
                             << u"機器へ送った内容"_s;
        QTest::newRow("Tx1Port") << u"Tx1Port"_s << QAccessible::EditableText << u"COMポート"_s
                                 << QString();
        QTest::newRow("Tx1Number")
            << u"Tx1Number"_s << QAccessible::EditableText << u"発信番号"_s << QString();
        QTest::newRow("Label3") << u"Label3"_s << QAccessible::StaticText << u"COMポート"_s
                                << QString();
        QTest::newRow("Label1") << u"Label1"_s << QAccessible::StaticText << u"発信番号"_s
                                << QString();
        QTest::newRow("dial1") << u"dial1"_s << QAccessible::Button << u"発信"_s << QString();
        QTest::newRow("hang1") << u"hang1"_s << QAccessible::Button << u"停止"_s << QString();
    }

    void accessibleNames()
    {
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, spoken);
        QFETCH(QString, description);

        CID window;
        window.show();
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(control(window, name));
        QVERIFY(item);
        QCOMPARE(item->role(), role);
        QCOMPARE(item->text(QAccessible::Name), spoken);
        QCOMPARE(item->text(QAccessible::Description), description);
        QAccessibleInterface *parent = item->parent();
        QVERIFY(parent);
        QCOMPARE(parent->text(QAccessible::Name), u"Korvane"_s);
    }

    // A caption labels its field, so a reader can go from one to the other.
    void captionsLabelTheirFields_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("field");
        QTest::newRow("COMポート") << u"Label3"_s << u"Tx1Port"_s;
        QTest::newRow("発信番号") << u"Label1"_s << u"Tx1Number"_s;
    }

    void captionsLabelTheirFields()
    {
        QFETCH(QString, label);
        QFETCH(QString, field);

        CID window;
        QAccessibleInterface *fieldItem
            = QAccessible::queryAccessibleInterface(control(window, field));
        QVERIFY(fieldItem);
        QList<QAccessibleInterface *> labels;
        for (const auto &[other, relation] : fieldItem->relations(QAccessible::Label))
            labels << other;
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0]->object(), control(window, label));
    }

    void tabOrder()
    {
        CID window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList order;
        QWidget *start = control(window, u"Rx1"_s);
        QWidget *w = start;
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                order << w->objectName();
            w = w->nextInFocusChain();
        } while (w != start);
        QCOMPARE(order,
                 (QStringList {u"Rx1"_s, u"dial1"_s, u"Tx1Port"_s, u"Tx1"_s, u"Tx1Number"_s,
                               u"hang1"_s}));
    }

    void japaneseFont()
    {
        CID window;
        for (QWidget *w : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            QCOMPARE(w->font().families().value(0), u"MS UI Gothic"_s);
            QCOMPARE(w->font().pointSize(), 9);
            QCOMPARE(w->font().weight(), QFont::Normal);
        }
        // Whatever family was found renders the captions, not boxes.
        const QFontMetrics metrics(control(window, u"dial1"_s)->font());
        for (const QChar c : u"発信停止COMポート発信番号"_s)
            QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
    }

    void pastedLineBreaksBecomeBlanks_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("field");
        QTest::newRow("CR LF") << u"0120\r\n000"_s << u"0120 000"_s;
        QTest::newRow("CR and LF alone") << u"1\r2\n3"_s << u"1 2 3"_s;
        QTest::newRow("other controls stay") << u"1\t2\x1b"_s << u"1\t2\x1b"_s;
    }

    void pastedLineBreaksBecomeBlanks()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, field);

        CID window;
        window.show();
        auto *number = control<QLineEdit>(window, u"Tx1Number"_s);
        number->clear();
        QApplication::clipboard()->setText(pasted);
        number->paste();
        QCOMPARE(number->text(), field);
    }

    void closeWithPortOpenHangsUp()
    {
        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        CID window;
        window.show();
        VERIFY_SUCCEEDS(window.findChild<SerialLink *>()->init1com());
        QVERIFY(window.close());
        QCOMPARE(device.received(), QByteArray("/H00\r\n"));
        QVERIFY(window.findChild<TrafficLog *>(u"Tx1"_s)->text().endsWith(u") /H00\r\n"_s));
    }

    // A hang-up that cannot leave (a device that takes nothing) as the window closes: the user who
    // closed it reads why in a message box before it goes; an ending from outside does not wait
    // for anyone, and says it on standard error.
    void closeThatCannotHangUpIsTold_data()
    {
        QTest::addColumn<bool>("fromOutside");
        QTest::newRow("closed by the user") << false;
        QTest::newRow("ended from outside") << true;
    }

    void closeThatCannotHangUpIsTold()
    {
        QFETCH(bool, fromOutside);
        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        CID window;
        window.show();
        auto *link = window.findChild<SerialLink *>();
        VERIFY_SUCCEEDS(link->init1com());
        VERIFY_SUCCEEDS(link->Tx1out(QString(1 << 20, u'x')));
        const QRegularExpression failure = MessagePattern::of(
            UserMessages::hangUpNotDrained(3, int(SerialLink::kHangUpDrain.count()), 987654321));
        const QRegularExpression told(failure.pattern().replace(u"987654321"_s, u"\\d+"_s));

        QString shown;
        QTimer::singleShot(0, &window, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        if (fromOutside) {
            QTest::ignoreMessage(QtWarningMsg, told);
            window.endFromOutside();
        } else {
            QVERIFY(window.close());
        }
        QVERIFY(!window.isVisible());
        QVERIFY(!link->isOpen());
        if (fromOutside) {
            QCoreApplication::processEvents();
            QCOMPARE(shown, QString());
        } else {
            QVERIFY2(told.match(shown).hasMatch(), qPrintable(shown));
        }
    }

    void closeWithPortClosedSendsNothing()
    {
        PortFolder folder;
        PtyDevice device;
        QVERIFY(device.publishAs(3));
        CID window;
        window.show();
        QVERIFY(window.close());
        // The close is done when close() returns; anything it left to the event loop runs here.
        QCoreApplication::processEvents();
        QCOMPARE(device.received(), QByteArray());
        QCOMPARE(window.findChild<TrafficLog *>(u"Tx1"_s)->text(), QString());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
