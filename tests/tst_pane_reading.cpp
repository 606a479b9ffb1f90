#include "pane_rig.h"
#include "reader_keys.h"
#include "traffic_pane.h"

#include <QApplication>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextBlock>

using namespace Qt::StringLiterals;

namespace {

// A line without a break whose text says where each of its characters is: "00000:00006:…".
QString markedLine(int length)
{
    QString line;
    while (line.size() < length)
        line += u"%1:"_s.arg(line.size(), 5, 10, QChar(u'0'));
    line.truncate(length);
    return line;
}

// Lines numbered from "line 000" on, ended by LF, all of one length.
QString numberedLines(int count)
{
    QString lines;
    for (int i = 0; i < count; ++i)
        lines += u"line %1\n"_s.arg(i, 3, 10, QChar(u'0'));
    return lines;
}

// Where the scroll bar's handle is, as its style places it now.
QRect handleOf(const QScrollBar &bar)
{
    const QStyleOptionSlider option = styleOptionOf(bar);
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                       &bar);
}

QString words(int count)
{
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << u"word%1"_s.arg(i, 2, 10, QChar(u'0'));
    return words.join(u' ');
}

QString shortLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << u"(10:15:%1) STATUS RING:ON"_s.arg(i % 60, 2, 10, QChar(u'0'));
    return lines.join(u'\n');
}

// Where a view's top row starts: the position at its top left.
QTextCursor topCursorOf(QPlainTextEdit &edit)
{
    return edit.cursorForPosition(QPoint(0, 1));
}

qsizetype topOf(QPlainTextEdit &edit)
{
    return topCursorOf(edit).position();
}

struct State
{
    qsizetype anchor;
    qsizetype position;
    qsizetype top;
    // Where the top row's top is.
    int topY;
    qreal pointSize;
    bool scrollBar;
    bool operator==(const State &) const = default;
};

char *toString(const State &state)
{
    return qstrdup(qPrintable(u"anchor %1 caret %2 top %3 at y %4 at %5 pt, %6"_s.arg(state.anchor)
                                  .arg(state.position)
                                  .arg(state.top)
                                  .arg(state.topY)
                                  .arg(state.pointSize)
                                  .arg(state.scrollBar ? u"a scroll bar"_s : u"no scroll bar"_s)));
}

// What is selected and where the caret is, in the pane or in the plain text view.
struct Selection
{
    qsizetype start;
    qsizetype end;
    qsizetype caret;
    bool operator==(const Selection &) const = default;
};

Selection selectionOf(const TrafficPane &pane)
{
    return {pane.selectionStart(), pane.selectionEnd(), pane.caretPosition()};
}

Selection selectionOf(const QPlainTextEdit &edit)
{
    const QTextCursor cursor = edit.textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd(), cursor.position()};
}

QString described(const Selection &selection)
{
    return u"%1..%2, caret %3"_s.arg(selection.start).arg(selection.end).arg(selection.caret);
}

char *toString(const Selection &selection)
{
    return qstrdup(qPrintable(described(selection)));
}

// One reader action: a key with modifiers ("S+" Shift, "C+" Ctrl), turns of the wheel, with
// modifiers too ("wheel+2" two notches down, "C+wheel-1" one up with Ctrl), clicks on the
// scroll bar's arrows and trough ("arrow+1" the down arrow once, "trough-2" above the handle
// twice), its handle dragged ("drag+20" 20 pixels down), or a frame's end ("frame"). False, and
// nothing done, for an action it does not know.
[[nodiscard]] bool act(QWidget *keys, QWidget *wheel, QScrollBar *bar, const QString &action)
{
    for (const auto &[name, down, up] :
         {std::tuple(u"arrow"_s, QAbstractSlider::SliderSingleStepAdd,
                     QAbstractSlider::SliderSingleStepSub),
          std::tuple(u"trough"_s, QAbstractSlider::SliderPageStepAdd,
                     QAbstractSlider::SliderPageStepSub)}) {
        if (action.startsWith(name)) {
            const int clicks = action.mid(name.size()).toInt();
            for (int i = 0; i < std::abs(clicks); ++i)
                bar->triggerAction(clicks > 0 ? down : up);
            return true;
        }
    }
    // A frame's end: the pane draws what the actions before did (a plain text view draws as it
    // goes), as it does between keys a reader presses more slowly than frames end.
    if (action == u"frame"_s) {
        if (auto *pane = qobject_cast<TrafficPane *>(keys))
            return upToDate(*pane);
        return true;
    }
    // The handle dragged down ("drag+20") or up by pixels, a pixel a move, and let go.
    if (action.startsWith(u"drag"_s)) {
        const int pixels = action.mid(4).toInt();
        const QPoint from = handleOf(*bar).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        for (int moved = 1; moved <= std::abs(pixels); ++moved) {
            const QPoint to = from + QPoint(0, pixels > 0 ? moved : -moved);
            QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar, &move);
        }
        QTest::mouseRelease(bar, Qt::LeftButton, {}, from + QPoint(0, pixels));
        return true;
    }
    const qsizetype wheelAt = action.indexOf(u"wheel"_s);
    if (wheelAt >= 0) {
        Qt::KeyboardModifiers modifiers;
        if (action.left(wheelAt).contains(u"S+"_s))
            modifiers |= Qt::ShiftModifier;
        if (action.left(wheelAt).contains(u"C+"_s))
            modifiers |= Qt::ControlModifier;
        // A notch an event, as a wheel turns.
        const int notches = action.mid(wheelAt + 5).toInt();
        const QPoint at(wheel->width() / 2, wheel->height() / 2);
        for (int i = 0; i < std::abs(notches); ++i) {
            QWheelEvent event(at, wheel->mapToGlobal(at), {}, QPoint(0, notches > 0 ? -120 : 120),
                              Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(wheel, &event);
        }
        return true;
    }
    return pressReaderKey(keys, action);
}

} // namespace

class TestPaneReading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A run for one font (KORVANE_TEST_FONT) is that font's, not whatever stood in for it.
    void initTestCase()
    {
        const QString family = qEnvironmentVariable("KORVANE_TEST_FONT");
        if (!family.isEmpty())
            QCOMPARE(QFontInfo(QApplication::font()).family(), family);
    }

    void likeAPlainTextView_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("caret");
        QTest::addColumn<QStringList>("actions");
        // In the size and font of the window's receive pane, rather than 300 by 160 in the
        // default font.
        QTest::addColumn<bool>("receivePane");

        const QString longLine = shortLines(2) + u'\n' + markedLine(5000) + u'\n' + shortLines(2);
        const QString wordLine = shortLines(1) + u'\n' + words(400) + u'\n' + shortLines(2);
        const QString lines = shortLines(60);
        const QStringList down = (u"Down "_s).repeated(30).split(u' ', Qt::SkipEmptyParts);

        QTest::newRow("rows down a long line") << longLine << qsizetype(0) << down << false;
        QTest::newRow("rows selected down a long line")
            << longLine << qsizetype(3)
            << (u"S+Down "_s).repeated(30).split(u' ', Qt::SkipEmptyParts) << false;
        QTest::newRow("rows down words") << wordLine << qsizetype(5) << down << false;
        QTest::newRow("pages down and up a long line")
            << longLine << qsizetype(0)
            << QStringList {u"S+PgDn"_s, u"S+PgDn"_s, u"PgDn"_s, u"PgDn"_s, u"S+PgUp"_s,
                            u"PgUp"_s,   u"PgDn"_s,   u"PgDn"_s, u"PgDn"_s, u"PgDn"_s}
            << false;
        QTest::newRow("pages of lines")
            << lines << qsizetype(2)
            << QStringList {u"PgDn"_s, u"PgDn"_s, u"S+PgDn"_s, u"PgUp"_s, u"S+PgUp"_s, u"PgDn"_s,
                            u"PgDn"_s, u"PgDn"_s, u"PgDn"_s,   u"PgDn"_s, u"PgUp"_s}
            << false;
        QTest::newRow("row ends in a long line")
            << longLine << qsizetype(0)
            << QStringList {u"Down"_s,  u"Down"_s, u"Down"_s,  u"End"_s,  u"S+Home"_s, u"Down"_s,
                            u"S+End"_s, u"End"_s,  u"Right"_s, u"Home"_s, u"Left"_s}
            << false;
        QTest::newRow("row ends in words")
            << wordLine << qsizetype(0)
            << QStringList {u"Down"_s, u"Down"_s,  u"End"_s,  u"S+Home"_s, u"Down"_s, u"S+End"_s,
                            u"End"_s,  u"Right"_s, u"Left"_s, u"Home"_s,   u"Up"_s,   u"End"_s}
            << false;
        QTest::newRow("a selection left and right")
            << wordLine << qsizetype(40)
            << QStringList {u"S+Right"_s, u"S+Right"_s, u"Left"_s,  u"S+Left"_s, u"S+Left"_s,
                            u"Right"_s,   u"S+Down"_s,  u"Right"_s, u"S+Up"_s,   u"Left"_s}
            << false;
        const QString marked = shortLines(2) + u"\n(10:15:02) a.b,c  d\t(e)  -- f...g h?!\n"_s
            + words(60) + u"\n\n"_s + shortLines(2);
        const auto repeated = [](const QString &key, int times) {
            return (key + u' ').repeated(times).split(u' ', Qt::SkipEmptyParts);
        };
        QTest::newRow("words right")
            << marked << qsizetype(0) << repeated(u"C+Right"_s, 100) << false;
        QTest::newRow("words left")
            << marked << qsizetype(marked.size()) << repeated(u"C+Left"_s, 100) << false;
        QTest::newRow("words selected right and left")
            << marked << qsizetype(30)
            << (repeated(u"S+C+Right"_s, 12) + repeated(u"S+C+Left"_s, 16)
                + QStringList {u"C+Right"_s, u"S+C+Left"_s, u"Right"_s, u"S+Down"_s, u"C+Left"_s,
                               u"S+Right"_s, u"C+Right"_s})
            << false;
        // Other blanks than the space and the tab, as a Japanese device may send them.
        const QString japanese = shortLines(1)
            + u"\n(10:15:02) 発信\u3000ＯＫ\u3000\u3000（回線）\u2003x\u00a0y\u2009z\n"_s
            + shortLines(1);
        QTest::newRow("words right over Japanese and other blanks")
            << japanese << qsizetype(0) << repeated(u"C+Right"_s, 24) << false;
        QTest::newRow("words left over Japanese and other blanks")
            << japanese << qsizetype(japanese.size()) << repeated(u"C+Left"_s, 24) << false;
        QTest::newRow("words at the log's ends")
            << marked << qsizetype(0)
            << QStringList {u"C+Left"_s,  u"C+End"_s,  u"C+Right"_s,   u"S+C+Left"_s,
                            u"C+Right"_s, u"C+Home"_s, u"S+C+Right"_s, u"C+Left"_s}
            << false;
        QTest::newRow("the log's ends")
            << longLine << qsizetype(100)
            << QStringList {u"C+End"_s, u"S+C+Home"_s, u"C+Home"_s, u"Up"_s,
                            u"C+End"_s, u"Down"_s,     u"S+Up"_s}
            << false;
        QTest::newRow("up and down at the log's ends, with a selection")
            << lines << qsizetype(0)
            << QStringList {u"S+Right"_s, u"Up"_s,       u"C+A"_s,    u"Down"_s,   u"S+Up"_s,
                            u"C+End"_s,   u"S+C+Home"_s, u"Up"_s,     u"S+Down"_s, u"C+A"_s,
                            u"Up"_s,      u"C+A"_s,      u"C+Home"_s, u"Down"_s}
            << false;
        // Keys faster than frames: the view is where the keys put it, not where it was drawn.
        QTest::newRow("to the end and selecting within a frame")
            << numberedLines(60) << qsizetype(0)
            << (QStringList {u"frame"_s} + (u"PgDn "_s).repeated(8).split(u' ', Qt::SkipEmptyParts)
                + QStringList {u"S+Up"_s, u"frame"_s, u"C+Home"_s, u"frame"_s, u"S+C+End"_s,
                               u"Up"_s})
            << false;
        QTest::newRow("keys with Alt or Meta, which move nothing")
            << longLine << qsizetype(100)
            << QStringList {u"A+Left"_s,    u"A+Right"_s,  u"M+Left"_s,   u"A+Down"_s,
                            u"M+Up"_s,      u"A+Home"_s,   u"M+End"_s,    u"A+C+End"_s,
                            u"S+A+Right"_s, u"A+PgDn"_s,   u"M+PgUp"_s,   u"A+Space"_s,
                            u"Down"_s,      u"S+M+Down"_s, u"C+A+Left"_s, u"Right"_s}
            << false;
        QTest::newRow("keys with Alt or Meta")
            << longLine << qsizetype(100)
            << QStringList {u"A+Left"_s,    u"A+Right"_s,   u"M+Left"_s,   u"A+Down"_s,
                            u"M+Down"_s,    u"A+Up"_s,      u"A+Home"_s,   u"M+End"_s,
                            u"A+C+End"_s,   u"S+A+Right"_s, u"A+PgDn"_s,   u"M+PgUp"_s,
                            u"A+Space"_s,   u"Down"_s,      u"S+M+Down"_s, u"C+A+Left"_s,
                            u"S+A+Space"_s, u"C+A+Down"_s,  u"M+Up"_s,     u"Right"_s}
            << false;
        QTest::newRow("the wheel")
            << longLine << qsizetype(0)
            << QStringList {u"wheel+1"_s,  u"wheel+1"_s, u"wheel+3"_s, u"wheel-1"_s,
                            u"wheel+40"_s, u"wheel-2"_s, u"wheel-60"_s}
            << false;
        QTest::newRow("rows scrolled with Ctrl, the caret left")
            << longLine << qsizetype(0)
            << QStringList {u"C+Down"_s, u"C+Down"_s, u"C+Down"_s,   u"C+Up"_s,   u"Down"_s,
                            u"C+Up"_s,   u"C+Up"_s,   u"S+C+Down"_s, u"S+C+Up"_s, u"PgDn"_s,
                            u"C+Down"_s, u"C+Down"_s, u"PgDn"_s,     u"C+Up"_s,   u"Up"_s}
                + (u"C+Down "_s).repeated(60).split(u' ', Qt::SkipEmptyParts)
                + QStringList {u"Down"_s, u"C+Up"_s}
            << false;
        QTest::newRow("rows of lines scrolled with Ctrl")
            << lines << qsizetype(30)
            << (u"C+Down "_s).repeated(50).split(u' ', Qt::SkipEmptyParts)
                + (u"C+Up "_s).repeated(70).split(u' ', Qt::SkipEmptyParts)
                + QStringList {u"S+Down"_s, u"C+Down"_s}
            << false;
        QTest::newRow("pages with Space")
            << longLine << qsizetype(0)
            << QStringList {u"Space"_s, u"Space"_s, u"S+Space"_s, u"Down"_s,    u"Space"_s,
                            u"PgDn"_s,  u"Space"_s, u"S+Space"_s, u"S+Space"_s, u"PgUp"_s}
                + (u"Space "_s).repeated(30).split(u' ', Qt::SkipEmptyParts)
                + (u"S+Space "_s).repeated(40).split(u' ', Qt::SkipEmptyParts)
            << false;
        QTest::newRow("pages of lines with Space")
            << lines << qsizetype(3)
            << QStringList {u"Space"_s,   u"Space"_s,   u"S+Space"_s, u"Space"_s,
                            u"Space"_s,   u"Space"_s,   u"Space"_s,   u"Space"_s,
                            u"Space"_s,   u"S+Space"_s, u"S+Space"_s, u"S+Space"_s,
                            u"S+Space"_s, u"S+Space"_s, u"S+Space"_s, u"S+Space"_s}
            << false;
        QTest::newRow("the wheel with Shift pages")
            << longLine << qsizetype(0)
            << QStringList {u"S+wheel+1"_s, u"S+wheel+2"_s,  u"S+wheel-1"_s, u"wheel+1"_s,
                            u"S+wheel+1"_s, u"S+wheel+40"_s, u"S+wheel-3"_s, u"S+wheel-60"_s}
            << false;
        QTest::newRow("the wheel with Shift over lines")
            << lines << qsizetype(0)
            << QStringList {u"S+wheel+1"_s, u"S+wheel+1"_s, u"S+wheel+2"_s, u"S+wheel-1"_s,
                            u"S+wheel+9"_s, u"S+wheel-2"_s, u"S+wheel-9"_s}
            << false;
        QTest::newRow("the wheel with Ctrl zooms")
            << longLine << qsizetype(0)
            << QStringList {u"C+wheel-1"_s, u"Down"_s,      u"Down"_s,      u"C+wheel-2"_s,
                            u"PgDn"_s,      u"End"_s,       u"C+wheel+4"_s, u"Down"_s,
                            u"PgDn"_s,      u"C+wheel-1"_s, u"wheel+2"_s,   u"S+wheel+1"_s}
            << false;
        QTest::newRow("the wheel with Ctrl zooms lines")
            << lines << qsizetype(0)
            << QStringList {u"C+wheel-2"_s, u"PgDn"_s,       u"C+wheel+3"_s, u"PgDn"_s,
                            u"Down"_s,      u"C+wheel-10"_s, u"PgDn"_s}
            << false;
        QTest::newRow("the scroll bar's arrows and trough")
            << longLine << qsizetype(0)
            << QStringList {u"arrow+1"_s,   u"arrow+5"_s,  u"trough+1"_s,  u"arrow-2"_s,
                            u"trough+3"_s,  u"trough-1"_s, u"arrow+150"_s, u"arrow-3"_s,
                            u"trough-20"_s, u"trough+40"_s}
            << false;
        QTest::newRow("the scroll bar over lines")
            << lines << qsizetype(0)
            << QStringList {u"arrow+1"_s,  u"trough+1"_s, u"trough+1"_s, u"arrow-1"_s,
                            u"trough+9"_s, u"trough-2"_s, u"arrow-100"_s}
            << false;
        // The receive pane's view, 13 pixels a row, holds twelve rows and a margin a row short of
        // the end's two margins: its end shows eleven.
        const QString numbered = manyLines(80).replace(u"\r\n"_s, u"\n"_s);
        QTest::newRow("the wheel with Shift in the receive pane")
            << numbered << qsizetype(0) << QStringList {u"S+wheel+1"_s, u"S+wheel+1"_s} << true;
        QTest::newRow("pages to the end in the receive pane")
            << numbered << qsizetype(0)
            << ((u"PgDn "_s).repeated(20).split(u' ', Qt::SkipEmptyParts)
                + QStringList {u"S+PgUp"_s, u"S+PgUp"_s})
            << true;
        // Scrolled down to a row within a line, a plain text view's rows sit a pixel lower.
        QTest::newRow("rows down a long line in the receive pane")
            << longLine << qsizetype(0) << down << true;
        QTest::newRow("a page and rows down a long line in the receive pane")
            << longLine << qsizetype(0)
            << (QStringList {u"PgDn"_s} + (u"Down "_s).repeated(16).split(u' ', Qt::SkipEmptyParts)
                + QStringList {u"PgUp"_s, u"Up"_s, u"wheel+2"_s, u"wheel-1"_s})
            << true;
        // Eleven lines and the empty one after the last break are twelve rows, which fill the
        // view but for the end's margins.
        QTest::newRow("a screenful and the empty line in the receive pane")
            << manyLines(11).replace(u"\r\n"_s, u"\n"_s) << qsizetype(0)
            << QStringList {u"wheel+1"_s, u"C+End"_s, u"wheel-1"_s} << true;
    }

    // The same actions on the pane and on a read-only plain text view of the same size and font,
    // given the same text: after each, the same selection and the same top row.
    void likeAPlainTextView()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, caret);
        QFETCH(QStringList, actions);
        QFETCH(bool, receivePane);

        PaneAndReference views(text,
                               receivePane ? receivePaneLook() : PaneLook {QSize(300, 160), {}});
        QVERIFY(views.show());
        TrafficPane &pane = views.pane;
        QPlainTextEdit &referenceEdit = views.reference;
        pane.setFocus();
        referenceEdit.setFocus();

        pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        referenceEdit.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        pane.setSelection(caret, caret);
        QTextCursor cursor(referenceEdit.document());
        cursor.setPosition(int(caret));
        referenceEdit.setTextCursor(cursor);

        for (qsizetype i = 0; i < actions.size(); ++i) {
            QVERIFY2(act(&pane, pane.viewport(), pane.verticalScrollBar(), actions[i]),
                     qPrintable(actions[i]));
            QVERIFY2(act(&referenceEdit, referenceEdit.viewport(),
                         referenceEdit.verticalScrollBar(), actions[i]),
                     qPrintable(actions[i]));
            const QTextCursor ref = referenceEdit.textCursor();
            const State expected {ref.anchor(),
                                  ref.position(),
                                  topOf(referenceEdit),
                                  referenceEdit.cursorRect(topCursorOf(referenceEdit)).top(),
                                  referenceEdit.font().pointSizeF(),
                                  referenceEdit.verticalScrollBar()->isVisible()};
            const State got {pane.selectionStart() == pane.caretPosition() ? pane.selectionEnd()
                                                                           : pane.selectionStart(),
                             pane.caretPosition(),
                             pane.positionAt(QPoint(0, 1)),
                             pane.characterRect(pane.positionAt(QPoint(0, 1))).top(),
                             pane.font().pointSizeF(),
                             pane.verticalScrollBar()->isVisible()};
            if (got != expected)
                qWarning() << "after" << actions.first(i + 1);
            QCOMPARE(got, expected);
        }
    }

    void scrollBarLikeAPlainTextView_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("actions");
        const QStringList steps {u"arrow+1"_s,  u"arrow+1"_s,  u"arrow+3"_s,  u"trough+1"_s,
                                 u"arrow-2"_s,  u"trough+1"_s, u"trough+9"_s, u"arrow-1"_s,
                                 u"trough-1"_s, u"trough-9"_s};
        QTest::newRow("arrows and the trough over 30 lines") << 30 << steps;
        QTest::newRow("arrows and the trough over 80 lines") << 80 << steps;
        QTest::newRow("the handle dragged over 30 lines")
            << 30 << QStringList {u"drag+20"_s, u"drag+40"_s, u"drag-30"_s, u"drag+200"_s};
        QTest::newRow("the handle dragged over 80 lines")
            << 80 << QStringList {u"drag+20"_s, u"drag+40"_s, u"drag-30"_s, u"drag+200"_s};
    }

    // The receive pane's scroll bar beside a plain text view's, over lines of one length, which a
    // bar that counts positions shows as one that counts rows does: the same handle, and the same
    // top row after each arrow, trough and drag of the handle.
    void scrollBarLikeAPlainTextView()
    {
        QFETCH(int, lines);
        QFETCH(QStringList, actions);

        PaneAndReference views(numberedLines(lines), receivePaneLook());
        QVERIFY(views.show());
        QScrollBar *pane = views.pane.verticalScrollBar();
        QScrollBar *reference = views.reference.verticalScrollBar();
        pane->triggerAction(QAbstractSlider::SliderToMinimum);
        reference->triggerAction(QAbstractSlider::SliderToMinimum);
        QVERIFY(upToDate(views.pane));
        QCOMPARE(handleOf(*pane), handleOf(*reference));
        for (const QString &action : std::as_const(actions)) {
            QVERIFY2(act(&views.pane, views.pane.viewport(), pane, action), qPrintable(action));
            QVERIFY2(act(&views.reference, views.reference.viewport(), reference, action),
                     qPrintable(action));
            QVERIFY(upToDate(views.pane));
            QCOMPARE(views.pane.positionAt(QPoint(0, 1)), topOf(views.reference));
            QCOMPARE(handleOf(*pane), handleOf(*reference));
        }
    }

    // A line longer than a paragraph is wrapped and worded a paragraph at a time; the word steps
    // go on over the paragraphs' ends both ways, a word or a paragraph's end a step, to the line's
    // ends.
    void wordStepsGoOnOverALongLine()
    {
        constexpr int kWords = 10000;
        constexpr qsizetype kParagraphLength = LogText::kParagraphLength;
        const QString line = words(kWords);
        QVERIFY(line.size() > 2 * kParagraphLength);
        PaneRig rig(QSize(300, 160));
        auto &[log, pane] = rig;
        log.append(u"(10:15:03) RING:OFF\n"_s + line + u"\n(10:15:04) END"_s);
        QVERIFY(rig.show());
        const qsizetype start = 20;
        const qsizetype end = start + line.size();
        pane.setSelection(start, start);
        for (const auto &[key, to] :
             {std::pair(u"C+Right"_s, end), std::pair(u"C+Left"_s, start)}) {
            qsizetype steps = 0;
            while (pane.caretPosition() != to) {
                const qsizetype was = pane.caretPosition();
                QVERIFY(pressReaderKey(&pane, key));
                QVERIFY2(to > was ? pane.caretPosition() > was : pane.caretPosition() < was,
                         qPrintable(u"stuck at %1"_s.arg(was)));
                QVERIFY(pane.caretPosition() >= start && pane.caretPosition() <= end);
                QVERIFY(++steps <= kWords + line.size() / kParagraphLength);
            }
        }
    }

    void dragPastAnEdgeLikeAPlainTextView_data()
    {
        QTest::addColumn<int>("pastTheEdge");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("heldMs");
        QTest::newRow("20 pixels below the bottom for 1.5 s") << 20 << 0 << 1500;
        QTest::newRow("8 pixels above the top for 2 s") << -8 << 0 << 2000;
        // Out to the side, as far as a plain text view measures from its edges, it scrolls as
        // fast as that far below.
        QTest::newRow("2 pixels below, 20 right of the right edge, for 1.5 s") << 2 << 20 << 1500;
    }

    // A drag held still past an edge of the receive pane scrolls on, and selects, as fast as in a
    // plain text view: both held there at once, with the real timers, select as many lines.
    void dragPastAnEdgeLikeAPlainTextView()
    {
        QFETCH(int, pastTheEdge);
        QFETCH(int, right);
        QFETCH(int, heldMs);

        PaneAndReference views(manyLines(400).replace(u"\r\n"_s, u"\n"_s), receivePaneLook());
        // Side by side, so that the pointer past the plain text view's edge is over neither.
        views.pane.move(0, 100);
        views.reference.move(views.pane.width() + 50, 100);
        QVERIFY(views.show());
        const bool below = pastTheEdge > 0;
        const QAbstractSlider::SliderAction start
            = below ? QAbstractSlider::SliderToMinimum : QAbstractSlider::SliderToMaximum;
        views.pane.verticalScrollBar()->triggerAction(start);
        views.reference.verticalScrollBar()->triggerAction(start);
        QVERIFY(upToDate(views.pane));
        const auto outside = [&](const QWidget *view) {
            return QPoint(right > 0 ? view->width() - 1 + right : 20,
                          below ? view->height() - 1 + pastTheEdge : pastTheEdge);
        };
        for (QWidget *view : {views.pane.viewport(), views.reference.viewport()}) {
            QTest::mousePress(view, Qt::LeftButton, {}, QPoint(20, below ? 8 : view->height() - 8));
            QMouseEvent move(QEvent::MouseMove, outside(view), view->mapToGlobal(outside(view)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
        }
        // The plain text view asks where the pointer is as it scrolls on; the pane was told.
        QCursor::setPos(
            views.reference.viewport()->mapToGlobal(outside(views.reference.viewport())));
        QTest::qWait(heldMs);
        for (QWidget *view : {views.pane.viewport(), views.reference.viewport()})
            QTest::mouseRelease(view, Qt::LeftButton, {}, outside(view));
        const qsizetype pane = views.pane.selectedText().count(u'\n');
        const qsizetype reference
            = views.reference.textCursor().selectedText().count(QChar::ParagraphSeparator);
        const int screen = views.pane.viewport()->height() / views.pane.rows().rowHeight();
        QVERIFY2(reference > 2 * screen,
                 qPrintable(u"the plain text view selected %1 lines"_s.arg(reference)));
        QVERIFY2(
            std::abs(pane - reference) <= std::max<qsizetype>(2, reference / 20),
            qPrintable(u"%1 lines selected, %2 in the plain text view"_s.arg(pane).arg(reference)));
    }

    void clickLikeAPlainTextView_data()
    {
        QTest::addColumn<QString>("text");
        // From the bottom of the view: the y of the click is the view's height less this.
        QTest::addColumn<int>("fromBottom");
        QTest::addColumn<int>("x");
        const QString lines = shortLines(30);
        const QString few = shortLines(3);
        QTest::newRow("on the row the view's bottom cuts") << lines << 2 << 40;
        QTest::newRow("in the margin above the first row") << lines << -1 << 150;
        QTest::newRow("below the last row") << few << 5 << 10;
        QTest::newRow("on the last row") << few << -3 << 10;
        QTest::newRow("twice on the row the view's bottom cuts") << lines << 2 << 110;
    }

    // A click puts the caret where it does in a plain text view, and scrolls as little: on a row
    // the view's bottom cuts it scrolls not at all, in the margin above the first row it goes to
    // the log's start, and below the last row to the end. A negative `fromBottom` stands for the
    // top, `-fromBottom` pixels down; -3 for the last row's middle.
    void clickLikeAPlainTextView()
    {
        QFETCH(QString, text);
        QFETCH(int, fromBottom);
        QFETCH(int, x);

        PaneAndReference views(text, QSize(300, 150));
        QVERIFY(views.show());
        TrafficPane &pane = views.pane;
        QPlainTextEdit &referenceEdit = views.reference;
        pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        referenceEdit.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QVERIFY(upToDate(pane));
        const int height = pane.viewport()->height();
        const int lastRowMiddle = pane.characterRect(pane.shown().size()).center().y();
        const int y = fromBottom == -3 ? lastRowMiddle
            : fromBottom < 0           ? -fromBottom
                                       : height - fromBottom;
        const bool twice = QByteArray(QTest::currentDataTag()).startsWith("twice");
        for (QWidget *view : {pane.viewport(), referenceEdit.viewport()}) {
            if (twice)
                QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(x, y));
            else
                QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x, y));
        }
        QVERIFY(upToDate(pane));
        QCOMPARE(pane.caretPosition(), referenceEdit.textCursor().position());
        QCOMPARE(pane.selectionStart(), referenceEdit.textCursor().selectionStart());
        QCOMPARE(pane.hasSelection(), referenceEdit.textCursor().hasSelection());
        QCOMPARE(pane.positionAt(QPoint(0, 1)), topOf(referenceEdit));
    }

    void doubleClickLikeAPlainTextView_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("a stamped status line") << u"(10:15:10) STATUS RING:OFF DIAL:OFF"_s;
        QTest::newRow("marks, blanks and words") << u"a_b  c.d 12,5 x-y (()) \"q\" e=f;g"_s;
        QTest::newRow("a line ending in a blank and a mark") << u"(10:15:11) ERR ! "_s;
        QTest::newRow("Japanese and other blanks")
            << u"(10:15:11) 発信\u3000ＯＫ\u3000（回線）\u2003x\u00a0y"_s;
    }

    // A double click selects the word a plain text view selects, anywhere along a line: a run of
    // marks or of anything else but blanks, as its word steps go, and nothing past the line's end.
    void doubleClickLikeAPlainTextView()
    {
        QFETCH(QString, line);

        PaneAndReference views(line + u"\n(10:15:12) END"_s, QSize(400, 120));
        QVERIFY(views.show());
        TrafficPane &pane = views.pane;
        QPlainTextEdit &referenceEdit = views.reference;
        const int y = pane.characterRect(0).center().y();
        const int lineEnd = pane.characterRect(line.size()).right();
        // Double clicks this far apart are never taken for a triple click, by either view.
        const int apart = QGuiApplication::styleHints()->startDragDistance();
        for (int from = 1; from < 1 + apart; from += 3) {
            for (int x = from; x < lineEnd + 2 * apart; x += apart) {
                for (QWidget *view : {pane.viewport(), referenceEdit.viewport()})
                    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(x, y));
                QVERIFY(upToDate(pane));
                const Selection got = selectionOf(pane);
                const Selection wanted = selectionOf(referenceEdit);
                QVERIFY2(
                    got == wanted,
                    qPrintable(u"at x %1: %2 where the plain text view selects %3"_s.arg(x).arg(
                        described(got), described(wanted))));
            }
        }
    }

    void goOnFromAClickLikeAPlainTextView_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("shiftClick");
        QTest::addColumn<QPoint>("to");
        // From the word "RING:OFF" (or its line) on the second line.
        QTest::newRow("a double click dragged on along its line") << 2 << false << QPoint(200, 0);
        QTest::newRow("a double click dragged into a later word") << 2 << false << QPoint(95, 1);
        QTest::newRow("a double click dragged back to an earlier line")
            << 2 << false << QPoint(30, -1);
        QTest::newRow("a double click dragged right of a line's end")
            << 2 << false << QPoint(380, 1);
        QTest::newRow("a double click dragged within its word") << 2 << false << QPoint(-2, 0);
        QTest::newRow("a double click dragged back along its line") << 2 << false << QPoint(-70, 0);
        QTest::newRow("a double click dragged down onto marks") << 2 << false << QPoint(-45, 1);
        QTest::newRow("a double click dragged below the text") << 2 << false << QPoint(10, 4);
        QTest::newRow("a triple click dragged down") << 3 << false << QPoint(40, 2);
        QTest::newRow("a triple click dragged up") << 3 << false << QPoint(40, -1);
        QTest::newRow("a Shift+click after a double click, into a later word")
            << 2 << true << QPoint(95, 1);
        QTest::newRow("a Shift+click after a double click, back along its line")
            << 2 << true << QPoint(-70, 0);
        QTest::newRow("a Shift+click after a double click, on a blank")
            << 2 << true << QPoint(-38, 0);
        QTest::newRow("a Shift+click after a triple click, down") << 3 << true << QPoint(40, 2);
        QTest::newRow("a Shift+click after a triple click, up") << 3 << true << QPoint(40, -1);
    }

    // A drag on from a double click, or a Shift+click after it, selects whole words, as in a plain
    // text view, and on from a triple click whole lines. `to` is a point along a row, in pixels
    // from the clicked point's x (negative: left of it) and in rows from its row.
    void goOnFromAClickLikeAPlainTextView()
    {
        QFETCH(int, clicks);
        QFETCH(bool, shiftClick);
        QFETCH(QPoint, to);

        const QString text = u"(10:15:01) STATUS RING:ON DIAL:OFF\n(10:15:02) STATUS RING:OFF "
                             u"DIAL:OFF\n(10:15:03) a.b c-d (e) f\n(10:15:04) END"_s;
        PaneAndReference views(text, QSize(400, 140));
        QVERIFY(views.show());
        TrafficPane &pane = views.pane;
        QPlainTextEdit &referenceEdit = views.reference;
        const qsizetype ring = text.indexOf(u"RING:OFF"_s) + 2;
        const QPoint at = pane.characterRect(ring).center();
        const QPoint end(at.x() + to.x(), at.y() + to.y() * pane.rows().rowHeight());
        for (QWidget *view : {pane.viewport(), referenceEdit.viewport()}) {
            // The double click's second press is held; a third press makes it a triple click.
            QTest::mouseDClick(view, Qt::LeftButton, {}, at);
            if (clicks == 3) {
                QTest::mouseRelease(view, Qt::LeftButton, {}, at);
                QTest::mousePress(view, Qt::LeftButton, {}, at);
            }
            if (shiftClick) {
                QTest::mouseRelease(view, Qt::LeftButton, {}, at);
                QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, end);
                continue;
            }
            // Along the way, as a hand moves, then still where it stops.
            for (const QPoint point : {(at + end) / 2, end}) {
                QMouseEvent move(QEvent::MouseMove, point, view->mapToGlobal(point), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(view, &move);
            }
            QTest::mouseRelease(view, Qt::LeftButton, {}, end);
        }
        QVERIFY(upToDate(pane));
        QCOMPARE(selectionOf(pane), selectionOf(referenceEdit));
    }

    void tripleClickLikeAPlainTextView_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("a triple click on a short line") << QPoint(40, 30);
        QTest::newRow("a triple click on a wrapped line") << QPoint(60, 60);
        QTest::newRow("a triple click on the last line") << QPoint(60, 150);
        QTest::newRow("a triple click below the text") << QPoint(60, 155);
    }

    // A triple click selects what it does in a plain text view: the line with its line break.
    void tripleClickLikeAPlainTextView()
    {
        QFETCH(QPoint, at);

        const QString text = shortLines(2) + u'\n' + words(40) + u'\n' + shortLines(1);
        PaneAndReference views(text, QSize(300, 180));
        QVERIFY(views.show());
        TrafficPane &pane = views.pane;
        QPlainTextEdit &referenceEdit = views.reference;
        for (QWidget *view : {pane.viewport(), referenceEdit.viewport()}) {
            QTest::mouseDClick(view, Qt::LeftButton, {}, at);
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
        }
        QCOMPARE(selectionOf(pane), selectionOf(referenceEdit));
    }

    void clickOnTheSelectionLikeAPlainTextView_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("a click within the selection") << QPoint(60, 30);
        QTest::newRow("a click on the selection's last row") << QPoint(20, 60);
        QTest::newRow("a click right of a selected line's end") << QPoint(280, 12);
        QTest::newRow("a click beside the selection") << QPoint(150, 95);
    }

    // A press on the selection, let go where it was, clears it there as in a plain text view.
    void clickOnTheSelectionLikeAPlainTextView()
    {
        QFETCH(QPoint, at);

        const QString text = shortLines(2) + u'\n' + words(40) + u'\n' + shortLines(2);
        PaneAndReference views(text, QSize(300, 180));
        QVERIFY(views.show());
        TrafficPane &pane = views.pane;
        QPlainTextEdit &referenceEdit = views.reference;
        pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        const qsizetype from = 5;
        const qsizetype to = text.indexOf(u"word10"_s);
        pane.setSelection(from, to);
        QTextCursor cursor(referenceEdit.document());
        cursor.setPosition(int(from));
        cursor.setPosition(int(to), QTextCursor::KeepAnchor);
        referenceEdit.setTextCursor(cursor);
        QTRY_VERIFY(!pane.refreshPending());
        for (QWidget *view : {pane.viewport(), referenceEdit.viewport()})
            QTest::mouseClick(view, Qt::LeftButton, {}, at);
        const QTextCursor ref = referenceEdit.textCursor();
        QVERIFY(!ref.hasSelection());
        QCOMPARE(pane.hasSelection(), false);
        QCOMPARE(pane.caretPosition(), ref.position());
    }

    void looksLikeAPlainTextView_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("atTheEnd");
        QTest::addColumn<qsizetype>("selectionStart");
        QTest::addColumn<qsizetype>("selectionEnd");
        const QString wrapped = shortLines(1) + u'\n' + words(40) + u'\n' + shortLines(4);
        const QString longLine = shortLines(1) + u'\n' + words(300);
        const qsizetype wordsStart = shortLines(1).size() + 1;
        const qsizetype none = 0;
        QTest::newRow("lines, at the top") << shortLines(40) << false << none << none;
        QTest::newRow("lines, at the end") << shortLines(40) << true << none << none;
        QTest::newRow("a long line, at the top") << longLine << false << none << none;
        QTest::newRow("a long line, at the end") << longLine << true << none << none;
        QTest::newRow("a few lines") << shortLines(3) << false << none << none;
        QTest::newRow("a wrapped line") << wrapped << false << none << none;
        QTest::newRow("lines selected across their breaks")
            << shortLines(40) << false << qsizetype(10) << qsizetype(90);
        QTest::newRow("a wrapped line, selected within a row")
            << wrapped << false << wordsStart + 2 << wordsStart + 20;
        QTest::newRow("a wrapped line, selected across its rows")
            << wrapped << false << wordsStart + 30 << wordsStart + 200;
        QTest::newRow("a wrapped line, selected on past its end")
            << wrapped << false << wordsStart + 100 << wordsStart + 300;
        QTest::newRow("a wrapped line, selected from the line before")
            << wrapped << false << qsizetype(5) << wordsStart + 150;
        QTest::newRow("a long line, selected across its rows")
            << longLine << false << wordsStart + 30 << wordsStart + 200;
    }

    // The same text drawn the same: the margin around it, the rows' places, the end, every row of
    // a wrapped line drawn once, and a selection's highlight.
    void looksLikeAPlainTextView()
    {
        QFETCH(QString, text);
        QFETCH(bool, atTheEnd);
        QFETCH(qsizetype, selectionStart);
        QFETCH(qsizetype, selectionEnd);

        PaneAndReference views(text, QSize(300, 160));
        QVERIFY(views.show());
        TrafficPane &pane = views.pane;
        QPlainTextEdit &referenceEdit = views.reference;
        pane.setSelection(selectionStart, selectionEnd);
        QTextCursor cursor(referenceEdit.document());
        cursor.setPosition(int(selectionStart));
        cursor.setPosition(int(selectionEnd), QTextCursor::KeepAnchor);
        referenceEdit.setTextCursor(cursor);
        const QAbstractSlider::SliderAction end
            = atTheEnd ? QAbstractSlider::SliderToMaximum : QAbstractSlider::SliderToMinimum;
        pane.verticalScrollBar()->triggerAction(end);
        referenceEdit.verticalScrollBar()->triggerAction(end);
        QTRY_VERIFY(!pane.refreshPending());
        QCOMPARE(pane.viewport()->grab().toImage(), referenceEdit.viewport()->grab().toImage());
    }

    void zoomsLikeAPlainTextView_data()
    {
        QTest::addColumn<int>("notches");
        QTest::newRow("two notches away, larger") << -2;
        QTest::newRow("a notch towards the reader, smaller") << 1;
    }

    // Ctrl and the wheel make the text larger or smaller as in a plain text view, its lines
    // wrapped anew at the new size.
    void zoomsLikeAPlainTextView()
    {
        QFETCH(int, notches);

        PaneAndReference views(shortLines(2) + u'\n' + words(40) + u'\n' + shortLines(6),
                               QSize(300, 160));
        QVERIFY(views.show());
        TrafficPane &pane = views.pane;
        QPlainTextEdit &referenceEdit = views.reference;
        pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        const qreal before = pane.font().pointSizeF();
        const QString zoom = u"C+wheel%1"_s.arg(notches);
        for (QWidget *view : {pane.viewport(), referenceEdit.viewport()})
            QVERIFY2(act(view, view, nullptr, zoom), qPrintable(zoom));
        QCOMPARE(pane.font().pointSizeF(), before - notches);
        QCOMPARE(referenceEdit.font().pointSizeF(), before - notches);
        QTRY_VERIFY(!pane.refreshPending());
        QCOMPARE(pane.viewport()->grab().toImage(), referenceEdit.viewport()->grab().toImage());
    }
};

QTEST_MAIN(TestPaneReading)
#include "tst_pane_reading.moc"
