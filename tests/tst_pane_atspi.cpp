#include "pane_rig.h"
#include "reader_keys.h"
#include "traffic_pane.h"
#include "x_server.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// What the widgets told screen readers of their caret and selection, as Qt's AT-SPI bridge hears
// it, kept apart for each widget, in the order told: "caret 5" for the caret at 5, "selection 3-5"
// for a selection from its anchor at 3 to the caret at 5 ("selection 5-5" once it is empty).
QHash<const QObject *, QStringList> told;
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
    QStringList &of = told[event->object()];
    if (event->type() == QAccessible::TextInserted) {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        changes[event->object()].append(
            {true, inserted->changePosition(), inserted->textInserted()});
    } else if (event->type() == QAccessible::TextRemoved) {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        changes[event->object()].append({false, removed->changePosition(), removed->textRemoved()});
    } else if (event->type() == QAccessible::TextCaretMoved) {
        of << u"caret %1"_s.arg(static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition());
    } else if (event->type() == QAccessible::TextSelectionChanged) {
        const auto *selected = static_cast<QAccessibleTextSelectionEvent *>(event);
        of << u"selection %1-%2"_s.arg(selected->selectionStart()).arg(selected->selectionEnd());
    }
    if (bridge)
        bridge(event);
}

// One reader action: a key with modifiers ("S+" Shift, "C+" Ctrl), or the mouse at a point:
// "click", "S+click" and "dclick" at it, "drag" from the first point to the second. False, and
// nothing done, for an action it does not know.
[[nodiscard]] bool act(QWidget *keys, QWidget *view, const QString &action, QPoint at, QPoint to)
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
        return pressReaderKey(keys, action);
    }
    return true;
}

// Lines ended by CR LF, a lone CR and LF, a character beyond 16 bits and a line that wraps, so
// that the offsets a screen reader is told, those of the text as copied, differ from the log's
// positions.
const QString kLogged
    = u"(10:15:03) RING:OFF\r\n(10:15:04) DIAL:OFF\r\n(10:15:05) a😀b\rOK\n"_s
      u"(10:15:06) a line long enough to be wrapped at the width of the pane, once or twice "_s
      u"over\r\n(10:15:07) END"_s;

// What the panes hold as a screen reader reads them: the receive pane's entries, two of them
// long enough to wrap, in sentences, with marks, blanks and a character beyond 16 bits; the
// transmit pane's commands, each ended by its line break.
const QString kReceived
    = u"(10:15:03) RING:OFF\r\n(10:15:04) STATUS: line 1 idle, line 2 busy. Caller 0312345678? "_s
      u"OK!\r\n(10:15:05) The device reports every line it watches, one after the other, and "_s
      u"each report is long enough to be wrapped at the width of the pane. Then it waits. It "_s
      u"goes on with the next report once a second has passed, or once the line it watches "_s
      u"changes; a report may have marks in it (x) [y] {z} <w> and words_with_underscores.\r\n"_s
      u"(10:15:06) a\U0001F600b\tTAB  two  blanks a=b/c+d%e&f^g*h'i\"j`k~l|m\\n#o$p@q.\r\n"_s
      u"(10:15:07)   three blanks at a wrap: aaaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"_s
      u"   cccccccccccccccccccccccccccccc dd.\r(10:15:08) END"_s;
const QString kSent = u"/S\r\n/S\r\n/D,,,0312345678\r\n/S\r\n/H00\r\n"_s;

// A span of text as a screen reader is told it: the text and where it starts and ends.
struct Span
{
    QString text;
    int start = 0;
    int end = 0;
    bool operator==(const Span &) const = default;
};

char *toString(const Span &span)
{
    return qstrdup(qPrintable(u"\"%1\" %2-%3"_s.arg(span.text).arg(span.start).arg(span.end)));
}

// How a screen reader asks for a span: at an offset, before it or after it.
enum class Asked { At, Before, After };
const char *const kAskedNames[] = {"at", "before", "after"};

Span ask(QAccessibleTextInterface *text, Asked asked, int offset,
         QAccessible::TextBoundaryType type)
{
    Span span;
    switch (asked) {
    case Asked::At:
        span.text = text->textAtOffset(offset, type, &span.start, &span.end);
        break;
    case Asked::Before:
        span.text = text->textBeforeOffset(offset, type, &span.start, &span.end);
        break;
    case Asked::After:
        span.text = text->textAfterOffset(offset, type, &span.start, &span.end);
        break;
    }
    return span;
}

// The span before or after the one that `at` gives at an offset: the one `at` gives at the offset
// before that span's start, or at its end; none, no text from -1 to -1, before the first span or
// after the last, as Qt's own text interface answers there. A plain text view steps so on Qt 6.4
// and 6.8 but gives the first or the last span again at either end; on Qt 6.11 it steps
// otherwise: before an offset, the last span that ends at or before it; after it, the one after
// the next (the character after offset 0 is the one at 2). So the pane is held against a plain
// text view's spans at offsets, and the spans next to those are stepped from them here.
template<typename At>
Span nextTo(Asked asked, int offset, int characterCount, At at)
{
    const Span here = at(offset);
    if (asked == Asked::Before && here.start > 0)
        return at(here.start - 1);
    if (asked == Asked::After && here.end < characterCount)
        return at(here.end);
    return {{}, -1, -1};
}

// The AT-SPI names of the boundaries a screen reader asks at, with the numbers it sends.
const std::pair<const char *, uint> kAtSpiBoundaries[] = {
    {"CHAR", 0},         {"WORD_START", 1}, {"WORD_END", 2}, {"SENTENCE_START", 3},
    {"SENTENCE_END", 4}, {"LINE_START", 5}, {"LINE_END", 6},
};
const char *const kAtSpiMethods[]
    = {"GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset"};

// A screen reader's side of the accessibility bus: asks Qt's bridge, as Orca does, over a
// connection of its own from a thread of its own, so that the widgets' thread answers it as it
// answers any reader.
class Reader
{
public:
    // How long an answer may take. One that never comes is the reader's freeze: the test stops
    // with the question, rather than at CTest's timeout.
    static constexpr int kAnswerMs = 10000;

    explicit Reader(const QString &busAddress)
        : m_bus(QDBusConnection::connectToBus(busAddress, u"reader"_s))
    { }
    ~Reader() { QDBusConnection::disconnectFromBus(u"reader"_s); }

    bool isConnected() const { return m_bus.isConnected(); }

    // The bridge of this process on the bus: the other connection this process has there.
    QString bridge() const
    {
        const QDBusMessage names = m_bus.call(
            QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                           u"org.freedesktop.DBus"_s, u"ListNames"_s));
        for (const QString &name : names.arguments().value(0).toStringList()) {
            if (!name.startsWith(u':') || name == m_bus.baseService())
                continue;
            QDBusMessage pid = QDBusMessage::createMethodCall(
                u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s, u"org.freedesktop.DBus"_s,
                u"GetConnectionUnixProcessID"_s);
            pid << name;
            if (m_bus.call(pid).arguments().value(0).toUInt()
                == uint(QCoreApplication::applicationPid()))
                return name;
        }
        return {};
    }

    // How the spans before and after an offset are found: asked for, or stepped from the spans
    // at offsets (see nextTo).
    enum class Beside { AskedFor, Stepped };

    // Asks each method at each boundary and offset of the object at `path`, in a thread of its
    // own while this one goes on answering. In the order of the loops: methods, boundaries,
    // offsets.
    QList<Span> askAll(const QString &service, const QString &path, const QList<int> &offsets,
                       Beside beside = Beside::AskedFor, int characterCount = 0)
    {
        QList<Span> spans;
        std::unique_ptr<QThread> asking(QThread::create([&] {
            for (const Asked asked : {Asked::At, Asked::Before, Asked::After}) {
                for (const auto &[boundary, type] : kAtSpiBoundaries) {
                    const auto call = [&](Asked method, int offset) {
                        return ask(service, path, method, offset, boundary, type);
                    };
                    for (const int offset : offsets) {
                        spans.append(asked == Asked::At || beside == Beside::AskedFor
                                         ? call(asked, offset)
                                         : nextTo(asked, offset, characterCount,
                                                  [&](int at) { return call(Asked::At, at); }));
                    }
                }
            }
        }));
        asking->start();
        // Every answer comes from this thread's event loop.
        while (!asking->wait(QDeadlineTimer(10)))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return spans;
    }

private:
    Span ask(const QString &service, const QString &path, Asked asked, int offset,
             const char *boundary, uint type)
    {
        const char *method = kAtSpiMethods[int(asked)];
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, u"org.a11y.atspi.Text"_s,
                                                           QString::fromLatin1(method));
        call << offset << type;
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, kAnswerMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qFatal("%s(%d, %s) got no answer within %d ms: %s", method, offset, boundary, kAnswerMs,
                   qPrintable(reply.errorMessage()));
        }
        return {reply.arguments().value(0).toString(), reply.arguments().value(1).toInt(),
                reply.arguments().value(2).toInt()};
    }

    QDBusConnection m_bus;
};

QString pathOf(QObject *object)
{
    return u"/org/a11y/atspi/accessible/"_s
        + QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(object)));
}

QString a11yBusAddress;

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
        a11yBusAddress = reply.arguments().value(0).toString();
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
        QTest::newRow("everything selected, and the keys after it")
            << QStringList {u"Right"_s, u"C+A"_s,     u"Down"_s, u"S+Down"_s,   u"Up"_s,
                            u"C+A"_s,   u"PgUp"_s,    u"C+A"_s,  u"S+C+Home"_s, u"C+A"_s,
                            u"C+A"_s,   u"S+Right"_s, u"C+End"_s}
            << qsizetype(0) << qsizetype(0);
    }

    void likeAPlainTextView()
    {
        QFETCH(QStringList, actions);
        QFETCH(qsizetype, at);
        QFETCH(qsizetype, to);

        PaneAndReference views(kLogged, QSize(300, 160));
        QVERIFY(views.show());
        TrafficPane &pane = views.pane;
        QPlainTextEdit &reference = views.reference;
        const QPoint atPoint = pane.characterRect(at).center();
        const QPoint toPoint = pane.characterRect(to).center();
        QVERIFY(!pane.characterRect(at).isNull() && !pane.characterRect(to).isNull());
        QAccessibleTextInterface *text
            = QAccessible::queryAccessibleInterface(&pane)->textInterface();
        QVERIFY(text);
        // Both from the start: the pane's caret moved on with what arrived, the plain text view's
        // was given its text at once.
        pane.setSelection(0, 0);

        for (const QString &action : actions) {
            told.clear();
            QVERIFY2(act(&pane, pane.viewport(), action, atPoint, toPoint), qPrintable(action));
            QVERIFY2(act(&reference, reference.viewport(), action, atPoint, toPoint),
                     qPrintable(action));
            if (told[&pane] != told[&reference])
                qWarning("after %s", qPrintable(action));
            QCOMPARE(told[&pane], told[&reference]);

            // What the screen reader reads is what copying gives, at the offsets of the text it
            // reads.
            const QTextCursor cursor = reference.textCursor();
            QCOMPARE(text->cursorPosition(), cursor.position());
            QCOMPARE(text->selectionCount(), cursor.hasSelection() ? 1 : 0);
            if (cursor.hasSelection()) {
                int from = 0;
                int until = 0;
                text->selection(0, &from, &until);
                QCOMPARE(text->text(from, until), pane.selectedText());
                QCOMPARE(pane.selectedText(),
                         cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n'));
            }
        }
    }

    void piecesLikeAPlainTextView_data()
    {
        QTest::addColumn<QString>("logged");
        QTest::newRow("received") << kReceived;
        QTest::newRow("sent") << kSent;
        QTest::newRow("empty") << QString();
    }

    // Every span a screen reader may ask for, at every offset from the start to the end, is
    // the one a plain text view gives: the character, the word, the sentence and the row as
    // shown, and the paragraph, at the offset, and those next to it before and after (nextTo).
    void piecesLikeAPlainTextView()
    {
        QFETCH(QString, logged);

        PaneAndReference views(logged, QSize(300, 160));
        QVERIFY(views.show());
        QAccessibleTextInterface *pane
            = QAccessible::queryAccessibleInterface(&views.pane)->textInterface();
        QAccessibleTextInterface *reference
            = QAccessible::queryAccessibleInterface(&views.reference)->textInterface();
        QVERIFY(pane && reference);
        QCOMPARE(pane->characterCount(), reference->characterCount());
        for (const auto &[type, name] : {std::pair(QAccessible::CharBoundary, "character"),
                                         std::pair(QAccessible::WordBoundary, "word"),
                                         std::pair(QAccessible::SentenceBoundary, "sentence"),
                                         std::pair(QAccessible::LineBoundary, "line"),
                                         std::pair(QAccessible::ParagraphBoundary, "paragraph")}) {
            for (const Asked asked : {Asked::At, Asked::Before, Asked::After}) {
                for (int offset = 0; offset <= reference->characterCount(); ++offset) {
                    const Span got = ask(pane, asked, offset, type);
                    const auto at = [&](int spanAt) {
                        return ask(reference, Asked::At, spanAt, type);
                    };
                    const Span expected = asked == Asked::At
                        ? at(offset)
                        : nextTo(asked, offset, reference->characterCount(), at);
                    if (got != expected)
                        qWarning("the %s %s offset %d", name, kAskedNames[int(asked)], offset);
                    QCOMPARE(got, expected);
                }
            }
        }
    }

    void piecesThroughTheBridge_data()
    {
        QTest::addColumn<QString>("logged");
        QTest::newRow("the receive pane") << kReceived;
        QTest::newRow("the transmit pane") << kSent;
        QTest::newRow("an empty pane") << QString();
    }

    // What a screen reader asks over AT-SPI, as Orca asks it at every move of the caret, is
    // answered, and as for a plain text view: each boundary at the first, the second, a middle
    // and the last offset and at the end, at, before and after (nextTo).
    void piecesThroughTheBridge()
    {
        QFETCH(QString, logged);

        PaneAndReference views(logged, QSize(300, 160));
        QVERIFY(views.show());
        Reader reader(a11yBusAddress);
        QVERIFY(reader.isConnected());
        const QString bridge = reader.bridge();
        QVERIFY(!bridge.isEmpty());
        const int end = int(views.pane.copiedText(0, views.log.store().size()).size());
        QList<int> offsets;
        for (const int offset : {0, 1, end / 2, end - 1, end}) {
            if (offset >= 0 && offset <= end && !offsets.contains(offset))
                offsets.append(offset);
        }
        const QList<Span> pane = reader.askAll(bridge, pathOf(&views.pane), offsets);
        const QList<Span> reference = reader.askAll(bridge, pathOf(&views.reference), offsets,
                                                    Reader::Beside::Stepped, end);
        QCOMPARE(pane.size(), reference.size());
        for (qsizetype i = 0; i < pane.size(); ++i) {
            const qsizetype perMethod = std::size(kAtSpiBoundaries) * offsets.size();
            if (pane[i] != reference[i]) {
                qWarning("%s at %s offset %d", kAtSpiMethods[i / perMethod],
                         kAtSpiBoundaries[i % perMethod / offsets.size()].first,
                         offsets[i % offsets.size()]);
            }
            QCOMPARE(pane[i], reference[i]);
        }
    }

    // A caret at the end moves on with what arrives, as a plain text view's does, and is told
    // of, so that a screen reader entering the pane reads the line the plain text view's caret
    // is on; a caret the reader moved from the end stays where they left it.
    void aCaretAtTheEndMovesOnWithArrivals()
    {
        PaneAndReference views(QString(), QSize(300, 160));
        QVERIFY(views.show());
        TrafficPane &pane = views.pane;
        QPlainTextEdit &reference = views.reference;
        QAccessibleTextInterface *paneText
            = QAccessible::queryAccessibleInterface(&pane)->textInterface();
        QAccessibleTextInterface *referenceText
            = QAccessible::queryAccessibleInterface(&reference)->textInterface();
        const QStringList entries = kReceived.split(u"\r\n"_s);
        qsizetype arrived = 0;
        // An entry arriving, "+", or a key.
        for (const QString &step : {u"+"_s, u"+"_s, u"Up"_s, u"+"_s, u"C+End"_s, u"+"_s, u"S+Up"_s,
                                    u"+"_s, u"Left"_s, u"+"_s, u"C+End"_s, u"+"_s}) {
            told.clear();
            if (step == u"+"_s) {
                const QString was = pane.copiedText(0, views.log.store().size());
                views.log.append(entries[arrived++ % entries.size()] + u"\r\n"_s);
                QTRY_VERIFY(!pane.refreshPending());
                QTextCursor end(reference.document());
                end.movePosition(QTextCursor::End);
                end.insertText(pane.copiedText(0, views.log.store().size()).mid(was.size()));
            } else {
                QVERIFY2(act(&pane, pane.viewport(), step, {}, {}), qPrintable(step));
                QVERIFY2(act(&reference, reference.viewport(), step, {}, {}), qPrintable(step));
            }
            QCOMPARE(paneText->characterCount(), referenceText->characterCount());
            if (told[&pane] != told[&reference])
                qWarning("after %s", qPrintable(step));
            QCOMPARE(told[&pane], told[&reference]);
            QCOMPARE(paneText->cursorPosition(), referenceText->cursorPosition());
            int from = 0;
            int to = 0;
            Span line;
            line.text = referenceText->textAtOffset(referenceText->cursorPosition(),
                                                    QAccessible::LineBoundary, &from, &to);
            line.start = from;
            line.end = to;
            QCOMPARE(
                ask(paneText, Asked::At, paneText->cursorPosition(), QAccessible::LineBoundary),
                line);
        }
    }

    void arrivalsAndAClear_data()
    {
        QTest::addColumn<int>("repeats");
        QTest::addColumn<bool>("pastTheLimit");
        QTest::newRow("a few lines") << 1 << false;
        QTest::newRow("more than a clear tells of")
            << int(PaneAnnouncer::kMaxToldRemoval / kLogged.size() / 2) << true;
    }

    // What arrives is told as inserted, a frame's worth at a time, at the offsets of the text as
    // copied, and reads as copying gives it; a clear as the removal of all of it from the start,
    // in blanks up to a limit.
    void arrivalsAndAClear()
    {
        QFETCH(int, repeats);
        QFETCH(bool, pastTheLimit);

        PaneRig rig;
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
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
        QCOMPARE(copied.size() > PaneAnnouncer::kMaxToldRemoval, pastTheLimit);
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
                 QString(std::min(copied.size(), PaneAnnouncer::kMaxToldRemoval), u' '));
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
