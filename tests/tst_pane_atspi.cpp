#include "reader_keys.h"
#include "reference_view.h"
#include "traffic_pane.h"
#include "x_server.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPlainTextEdit>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// What the widgets told screen readers of their caret and selection, as Qt's AT-SPI bridge hears
// it, kept apart for each widget: the caret's last offset, the last selection (none once it is
// empty), and whether a step told of a caret move at all.
struct Told
{
    std::optional<int> caret;
    std::optional<std::pair<int, int>> selection;
    bool caretMoved = false;
    bool operator==(const Told &) const = default;
};

char *toString(const Told &told)
{
    const QString caret = told.caret ? QString::number(*told.caret) : u"none"_s;
    const QString selection = told.selection
        ? u"%1-%2"_s.arg(told.selection->first).arg(told.selection->second)
        : u"none"_s;
    return qstrdup(qPrintable(u"caret %1 (%2), selection %3"_s.arg(
        caret, told.caretMoved ? u"moved"_s : u"still"_s, selection)));
}

QHash<const QObject *, Told> told;
QAccessible::UpdateHandler bridge = nullptr;

// A change of a widget's text as told: where, and the text inserted, or blanks for one removed.
struct Change
{
    bool inserted;
    int position;
    QString text;
};
QHash<const QObject *, QList<Change>> changes;

// Sees each event on its way to the bridge, which gets it as before.
void listen(QAccessibleEvent *event)
{
    Told &of = told[event->object()];
    if (event->type() == QAccessible::TextInserted) {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        changes[event->object()].append(
            {true, inserted->changePosition(), inserted->textInserted()});
    } else if (event->type() == QAccessible::TextRemoved) {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        changes[event->object()].append({false, removed->changePosition(), removed->textRemoved()});
    } else if (event->type() == QAccessible::TextCaretMoved) {
        of.caret = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
        of.caretMoved = true;
    } else if (event->type() == QAccessible::TextSelectionChanged) {
        const auto *selected = static_cast<QAccessibleTextSelectionEvent *>(event);
        of.caret = selected->cursorPosition();
        // A plain text view tells the anchor first, which may come after the caret.
        const auto [from, to] = std::minmax({selected->selectionStart(), selected->selectionEnd()});
        if (from == to)
            of.selection.reset();
        else
            of.selection = std::pair(from, to);
    }
    if (bridge)
        bridge(event);
}

// One reader action: a key with modifiers ("S+" Shift, "C+" Ctrl), or the mouse at a point:
// "click", "S+click" and "dclick" at it, "drag" from the first point to the second.
void act(QWidget *keys, QWidget *view, const QString &action, QPoint at, QPoint to)
{
    if (action == u"click"_s) {
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
    } else if (action == u"S+click"_s) {
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, at);
    } else if (action == u"dclick"_s) {
        QTest::mouseDClick(view, Qt::LeftButton, {}, at);
    } else if (action == u"drag"_s) {
        QTest::mousePress(view, Qt::LeftButton, {}, at);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    } else {
        QVERIFY2(pressReaderKey(keys, action), qPrintable(action));
    }
}

// Lines ended by CR LF, a lone CR and LF, a character beyond 16 bits and a line that wraps, so
// that the offsets a screen reader is told, those of the text as copied, part from the log's.
const QString kLogged
    = u"(10:15:03) RING:OFF\r\n(10:15:04) DIAL:OFF\r\n(10:15:05) a😀b\rOK\n"_s
      u"(10:15:06) a line long enough to be wrapped at the width of the pane, once or twice "_s
      u"over\r\n(10:15:07) END"_s;

} // namespace

// The pane as a screen reader hears it, under Qt's AT-SPI bridge on an X server and an
// accessibility bus of the test's own: each step of the reader's caret and selection, by keys and
// by mouse, is told as a read-only plain text view tells it, in offsets of the text as copied.
class TestPaneAtSpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QFAIL("no session bus: run this under private_session.sh");
        // Asked for the accessibility bus, the session bus starts it, as it does for a screen
        // reader; Qt's bridge then joins it, and tells it of what the widgets do.
        const QDBusMessage reply
            = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s));
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        // Qt starts its bridge once there is something to tell of, a window shown.
        QWidget widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // The bus and its registry start as a screen reader would find them, in their own time.
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
        bridge = QAccessible::installUpdateHandler(listen);
    }

    void cleanupTestCase() { QAccessible::installUpdateHandler(bridge); }

    void likeAPlainTextView_data()
    {
        QTest::addColumn<QStringList>("actions");
        // Where a mouse action happens: log positions, shown at the same points in either view.
        QTest::addColumn<qsizetype>("at");
        QTest::addColumn<qsizetype>("to");

        QTest::newRow("characters")
            << QStringList {u"Right"_s,  u"S+Right"_s, u"S+Right"_s, u"S+Left"_s,
                            u"S+Left"_s, u"S+Left"_s,  u"Home"_s,    u"Right"_s}
            << qsizetype(0) << qsizetype(0);
        QTest::newRow("rows, line breaks and the wide character")
            << QStringList {u"Down"_s, u"S+Down"_s,  u"S+Down"_s, u"S+End"_s,
                            u"Up"_s,   u"S+Right"_s, u"End"_s,    u"S+Home"_s,
                            u"Down"_s, u"S+Down"_s,  u"S+Down"_s}
            << qsizetype(0) << qsizetype(0);
        QTest::newRow("the log's ends and pages")
            << QStringList {u"C+End"_s,  u"S+C+Home"_s, u"C+Home"_s,
                            u"S+PgDn"_s, u"S+C+End"_s,  u"Up"_s}
            << qsizetype(0) << qsizetype(0);
        QTest::newRow("a click past the pairs")
            << QStringList {u"click"_s, u"S+Right"_s} << qsizetype(50) << qsizetype(0);
        QTest::newRow("a drag over line breaks")
            << QStringList {u"drag"_s, u"S+Right"_s} << qsizetype(5) << qsizetype(57);
        QTest::newRow("Shift and a click") << QStringList {u"Right"_s, u"S+click"_s, u"S+click"_s}
                                           << qsizetype(66) << qsizetype(0);
        QTest::newRow("a double click") << QStringList {u"dclick"_s, u"S+Right"_s, u"C+Home"_s}
                                        << qsizetype(32) << qsizetype(0);
    }

    void likeAPlainTextView()
    {
        QFETCH(QStringList, actions);
        QFETCH(qsizetype, at);
        QFETCH(qsizetype, to);

        TrafficLog log;
        TrafficPane pane(log);
        const QSize size(300, 160);
        pane.resize(size);
        log.append(kLogged);
        // Given the text as copying gives the pane's.
        ReferenceView referenceView(pane.copiedText(0, log.store().size()), size, pane.font());
        QPlainTextEdit &reference = referenceView.edit;
        pane.show();
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        QTRY_VERIFY(!pane.refreshPending());
        QCOMPARE(pane.viewport()->width(), reference.viewport()->width());
        const QPoint atPoint = pane.characterRect(at).center();
        const QPoint toPoint = pane.characterRect(to).center();
        QVERIFY(!pane.characterRect(at).isNull() && !pane.characterRect(to).isNull());
        QAccessibleTextInterface *text
            = QAccessible::queryAccessibleInterface(&pane)->textInterface();
        QVERIFY(text);

        told.clear();
        for (const QString &action : actions) {
            told[&pane].caretMoved = told[&reference].caretMoved = false;
            act(&pane, pane.viewport(), action, atPoint, toPoint);
            act(&reference, reference.viewport(), action, atPoint, toPoint);
            QCOMPARE(told[&pane], told[&reference]);

            // What the screen reader was told is what copying gives, at the offsets of the text
            // it reads.
            const QTextCursor cursor = reference.textCursor();
            QCOMPARE(told[&pane].caret.value_or(0), cursor.position());
            QCOMPARE(text->cursorPosition(), cursor.position());
            if (told[&pane].selection) {
                const auto [from, until] = *told[&pane].selection;
                QCOMPARE(text->text(from, until), pane.selectedText());
                QCOMPARE(pane.selectedText(),
                         cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
            } else {
                QVERIFY(!pane.hasSelection());
            }
        }
    }

    void arrivalsAndAClear_data()
    {
        QTest::addColumn<int>("repeats");
        QTest::addColumn<bool>("pastTheLimit");
        QTest::newRow("a few lines") << 1 << false;
        QTest::newRow("more than a clear tells of")
            << int(TrafficPane::kMaxToldRemoval / kLogged.size() / 2) << true;
    }

    // What arrives is told as inserted, a frame's worth at a time, at the offsets of the text as
    // copied, and reads as copying gives it; a clear as the removal of all of it from the start,
    // in blanks up to a limit.
    void arrivalsAndAClear()
    {
        QFETCH(int, repeats);
        QFETCH(bool, pastTheLimit);

        TrafficLog log;
        TrafficPane pane(log);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        changes.clear();
        constexpr int kFrames = 4;
        for (int frame = 0; frame < kFrames; ++frame) {
            log.append(kLogged.repeated(repeats));
            QTRY_VERIFY(!pane.refreshPending());
        }
        QAccessibleTextInterface *text
            = QAccessible::queryAccessibleInterface(&pane)->textInterface();
        QVERIFY(text);
        const QString copied = pane.copiedText(0, log.store().size());
        QCOMPARE(text->characterCount(), copied.size());
        QCOMPARE(copied.size() > TrafficPane::kMaxToldRemoval, pastTheLimit);
        QString told;
        for (const Change &change : std::as_const(changes[&pane])) {
            QVERIFY(change.inserted);
            QCOMPARE(change.position, told.size());
            told += change.text;
        }
        QCOMPARE(changes[&pane].size(), kFrames);
        QCOMPARE(told, copied);

        changes.clear();
        log.clear();
        QCOMPARE(changes[&pane].size(), 1);
        const Change removed = changes[&pane].first();
        QVERIFY(!removed.inserted);
        QCOMPARE(removed.position, 0);
        QCOMPARE(removed.text,
                 QString(std::min(copied.size(), TrafficPane::kMaxToldRemoval), u' '));
        QCOMPARE(text->characterCount(), 0);
    }
};

int main(int argc, char *argv[])
{
    // Qt's AT-SPI bridge, on xcb, on an Xvfb started before the application connects to it, and
    // on whether or not a screen reader says it is there.
    XServer server;
    if (!server.serveThisProcess()) {
        qCritical("Xvfb did not start");
        return 1;
    }
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    TestPaneAtSpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pane_atspi.moc"
