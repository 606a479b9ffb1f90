#include "cid.h"
#include "log_entry.h"
#include "pane_rig.h"
#include "traffic_pane.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// The log's index cuts a line that runs on into pieces this long, which the view must not show.
constexpr int kLimit = int(LogText::kMaxPieceLength);

// What the view shows of the entries, line breaks as "\n" and nothing cut: each entry's CR LF, CR
// and LF are one break, and the other C0 controls but TAB are their control pictures.
QString shown(const QStringList &entries)
{
    QString all;
    for (QString entry : entries) {
        entry.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
        for (QChar &c : entry) {
            if (c.unicode() < 0x20 && c != u'\t' && c != u'\n')
                c = QChar(char16_t(0x2400 + c.unicode()));
        }
        all += entry;
    }
    return all;
}

// A line whose characters repeat only every 94, which no piece's length is a multiple of, so that
// a misplaced cut shows.
QString endlessLine(qsizetype length)
{
    QString line;
    for (qsizetype i = 0; i < length; ++i)
        line += QChar(char16_t(u'!' + i % 94));
    return line;
}

QString copied(TrafficPane &pane)
{
    pane.copy();
    return QApplication::clipboard()->text();
}

QString copiedAll(TrafficPane &pane)
{
    pane.selectAll();
    return copied(pane);
}

// Every row of the log as the pane shows it, brought on screen a row at a time with the scroll
// bar's down arrow, as a reader would.
QStringList everyRow(TrafficPane &pane)
{
    QScrollBar *bar = pane.verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QStringList rows;
    for (;;) {
        const QStringList shown = pane.rowsOnScreen();
        const qsizetype top = pane.topPosition();
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        if (pane.topPosition() == top)
            return rows + shown;
        rows.append(shown.first());
    }
}

// The rows a line of text wraps into at the pane's width, in its font: as a text layout of the
// whole line wraps it.
QStringList wrapped(const TrafficPane &pane, const QString &line)
{
    QFont font(pane.font(), pane.viewport());
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(80);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList rows;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(pane.viewport()->width() - 8);
        rows.append(line.mid(row.textStart(), row.textLength()));
    }
    layout.endLayout();
    return rows;
}

// Counts the paint events a widget receives.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A log of every kind of text, longer than a few of the chunks the pane keeps it in: Latin-1
// lines, Japanese that needs UTF-16, surrogate pairs, controls and lines that never end.
QStringList mixedEntries()
{
    QRandomGenerator random(12);
    const QString pieces[] = {u"(10:15:03) STATUS RING:ON DIAL:OFF\r\n"_s,
                              u"発信"_s,
                              u"😀"_s,
                              u"\x1b[0m\t"_s,
                              endlessLine(700),
                              u"ÄÖß\r"_s,
                              u"a\nb"_s};
    QStringList entries;
    qsizetype size = 0;
    while (size < 140'000) {
        // Mostly Latin-1, so that some chunks stay narrow.
        const int pick = int(random.bounded(40));
        entries << (pick < 7 ? pieces[pick] : pieces[0]);
        size += entries.back().size();
    }
    return entries;
}

// What was put on screen of the widget's window: the offscreen screen grabs that, not a fresh
// rendering.
QImage onScreen(const QWidget &widget)
{
    return widget.screen()->grabWindow(widget.winId()).toImage();
}

// The pixels of the scroll bar, in the device pixels of its window, that its style draws one way
// or another as the pointer is over `control` or presses it. Qt redraws only that control's own
// rectangle as the pointer comes, presses, lets go and leaves, while a style may draw the state
// beyond it: Fusion on Qt 6.8 fills the row above the down arrow, under the arrow's outline, with
// the arrow's state, so that after a click that row shows the arrow pressed and a repaint shows
// it under the pointer. What those pixels show is Qt's own drawing of the control under the
// pointer; everything else of the bar is the pane's to keep up to date.
QRegion drawnForThePointer(const QScrollBar &bar, QStyle::SubControl control)
{
    QStyleOptionSlider option = styleOptionOf(bar);
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken);
    const qreal ratio = bar.devicePixelRatio();
    const auto drawn = [&](QStyle::State state, QStyle::SubControls active) {
        QStyleOptionSlider look = option;
        look.state |= state;
        look.activeSubControls = active;
        QImage image(bar.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        bar.style()->drawComplexControl(QStyle::CC_ScrollBar, &look, &painter, &bar);
        return image;
    };
    const QImage away = drawn({}, QStyle::SC_None);
    const QImage over = drawn(QStyle::State_MouseOver, control);
    const QImage pressed = drawn(QStyle::State_MouseOver | QStyle::State_Sunken, control);
    QRegion pixels;
    for (int y = 0; y < away.height(); ++y) {
        for (int x = 0; x < away.width(); ++x) {
            if (away.pixel(x, y) != over.pixel(x, y) || away.pixel(x, y) != pressed.pixel(x, y))
                pixels += QRect(x, y, 1, 1);
        }
    }
    return pixels.translated(bar.mapTo(bar.window(), QPoint()) * ratio);
}

// An image of a window with `pixels` of it blanked, to compare what else it shows.
QImage without(QImage image, const QRegion &pixels)
{
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &rect : pixels)
        painter.fillRect(rect, Qt::transparent);
    return image;
}

// The left button moved with, to a point of a widget.
void dragMove(QWidget *widget, QPoint to)
{
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Where the reader left the view before more arrives.
enum class Reader { AtTheBottom, ScrolledUp, SelectingAtTheBottom, SelectingThenToTheEnd };

} // namespace

class TestTrafficPane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entries_data()
    {
        QTest::addColumn<QStringList>("entries");

        QStringList small;
        for (int i = 0; i < 100; ++i)
            small << u"(10:15:03) "_s + endlessLine(40);
        QTest::newRow("endless line in small entries") << small;
        QTest::newRow("one entry of many pieces") << QStringList {endlessLine(5 * kLimit + 3)};
        QTest::newRow("a 5,000-character line and two short ones") << QStringList {
            endlessLine(5000) + u"\r\n"_s, u"(10:15:03) OK\r\n"_s, u"(10:15:04) OK\r\n"_s};
        QStringList words;
        for (int i = 0; i < 700; ++i)
            words << u"word%1 "_s.arg(i % 100, 2, 10, QChar(u'0'));
        QTest::newRow("words past the index's cuts") << words;
        QTest::newRow("lines at the limit")
            << QStringList {endlessLine(kLimit) + u"\r\n"_s, endlessLine(kLimit + 1) + u"\n"_s,
                            endlessLine(kLimit - 1), u"ab\rc"_s, endlessLine(2 * kLimit)};
        QTest::newRow("controls on a long line")
            << QStringList {endlessLine(kLimit - 2), u"\0\x1b[0m\t"_s, endlessLine(kLimit)};
        QTest::newRow("CR LF split across entries")
            << QStringList {endlessLine(kLimit) + u"\r"_s, u"\n"_s + endlessLine(kLimit + 9)};
        QStringList pairs;
        for (int i = 0; i < 40; ++i)
            pairs << u"x😀"_s.repeated(i + 1) << endlessLine(i);
        QTest::newRow("surrogate pairs at many positions") << pairs;
    }

    // The pane keeps exactly what was logged, gives it back whole when copied, and shows every
    // character of it, each line wrapped at the pane's width as the whole line wraps, with no
    // break where the log's index cut it.
    void entries()
    {
        QFETCH(QStringList, entries);

        PaneRig rig(QSize(300, 100));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        for (const QString &entry : entries)
            log.append(entry);
        QVERIFY(upToDate(pane));

        QCOMPARE(log.text(), entries.join(QString()));
        const QString expected = shown(entries);
        QCOMPARE(copiedAll(pane), expected);

        QStringList rows;
        for (const QString &line : expected.split(u'\n'))
            rows += wrapped(pane, line);
        QCOMPARE(everyRow(pane), rows);
    }

    void copyOfAPart_data()
    {
        QTest::addColumn<int>("fromPiece");
        QTest::addColumn<int>("fromInPiece");
        QTest::addColumn<int>("toPiece");
        QTest::addColumn<int>("toInPiece");

        QTest::newRow("within a piece") << 0 << 3 << 0 << 10;
        QTest::newRow("across a cut") << 0 << kLimit - 5 << 1 << 5;
        QTest::newRow("across two cuts") << 0 << 5 << 2 << 5;
        QTest::newRow("from a cut") << 1 << 0 << 1 << 10;
        QTest::newRow("up to a cut") << 0 << 10 << 1 << 0;
        QTest::newRow("from the end of a piece") << 0 << kLimit << 1 << 3;
        QTest::newRow("across a cut and a line break") << 2 << kLimit - 3 << 3 << 4;
        QTest::newRow("across a line break and a cut") << 2 << 7 << 4 << 4;
    }

    // The pane holds a line of three full pieces and one of one and a bit; the selection runs
    // from a place in one piece to a place in another.
    void copyOfAPart()
    {
        QFETCH(int, fromPiece);
        QFETCH(int, fromInPiece);
        QFETCH(int, toPiece);
        QFETCH(int, toInPiece);

        const QString first = endlessLine(3 * kLimit);
        const QString second = endlessLine(kLimit + 20);
        TrafficLog log;
        TrafficPane pane(log);
        log.append(u"%1\r\n%2"_s.arg(first, second));
        QCOMPARE(log.store().pieceCount(), 5);

        // Where each piece starts in the text as copied, CR LF counted as one break, and in
        // the text as logged.
        const qsizetype starts[]
            = {0, kLimit, 2 * kLimit, first.size() + 1, first.size() + 1 + kLimit};
        const qsizetype logged[]
            = {0, kLimit, 2 * kLimit, first.size() + 2, first.size() + 2 + kLimit};
        const QString whole = first + u'\n' + second;
        const qsizetype from = starts[fromPiece] + fromInPiece;
        const qsizetype to = starts[toPiece] + toInPiece;

        pane.setSelection(logged[fromPiece] + fromInPiece, logged[toPiece] + toInPiece);
        QCOMPARE(copied(pane), whole.mid(from, to - from));
    }

    void keepsTheLoggedText()
    {
        PaneRig rig;
        auto &[log, pane] = rig;
        log.append(u"(10:15:03) RING:"_s);
        log.append(u"(10:15:03) OFF\r\n"_s);
        log.append(u"(10:15:04) a\0b\x1b[0m\tc\rd\ne"_s);
        QCOMPARE(log.text(),
                 u"(10:15:03) RING:(10:15:03) OFF\r\n(10:15:04) a\0b\x1b[0m\tc\rd\ne"_s);
        // On screen a CR LF is one break, and NUL and ESC are visible.
        QCOMPARE(pane.copiedText(0, log.size()),
                 u"(10:15:03) RING:(10:15:03) OFF\n(10:15:04) a␀b␛[0m\tc\nd\ne"_s);

        QVERIFY(rig.show());
        QVERIFY(pane.rowsOnScreen().size() > 1);
        log.clear();
        QCOMPARE(log.text(), QString());
        QCOMPARE(pane.rowsOnScreen(), QStringList {QString()});
    }

    void typingDoesNothingButCopyWorks()
    {
        PaneRig rig;
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        log.append(u"(10:15:03) RING:OFF\r\n"_s);
        pane.setFocus();
        QTest::keyClicks(&pane, u"xyz"_s);
        QTest::keyClick(&pane, Qt::Key_Backspace);
        QCOMPARE(log.text(), u"(10:15:03) RING:OFF\r\n"_s);

        QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), u"(10:15:03) RING:OFF\n"_s);
    }

    void keyboardCopyLeavesOutTheCuts()
    {
        PaneRig rig;
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        const QString line = endlessLine(2 * kLimit + 1);
        log.append(u"(10:15:03) "_s + line + u"\r\n"_s);
        QVERIFY(log.store().pieceCount() > 2);

        pane.setFocus();
        QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), u"(10:15:03) "_s + line + u"\n"_s);
    }

    void clearStartsAFreshPiece()
    {
        TrafficLog log;
        TrafficPane pane(log);
        log.append(endlessLine(kLimit - 1));
        log.clear();
        log.append(endlessLine(10));
        QCOMPARE(log.store().pieceCount(), 1);
        log.append(endlessLine(kLimit));
        QCOMPARE(log.store().pieceCount(), 2);
        QCOMPARE(log.text(), endlessLine(10) + endlessLine(kLimit));
        QCOMPARE(copiedAll(pane), endlessLine(10) + endlessLine(kLimit));
    }

    // Lines wrap anew when the view narrows, as it does when its scroll bar appears: a view that
    // showed the end still does, one scrolled up keeps its top line.
    void narrowerView_data()
    {
        QTest::addColumn<bool>("scrolledUp");
        QTest::newRow("at the end") << false;
        QTest::newRow("scrolled up") << true;
    }

    void narrowerView()
    {
        QFETCH(bool, scrolledUp);

        PaneRig rig(QSize(400, 100));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        QScrollBar *bar = pane.verticalScrollBar();
        for (int i = 0; i < 50; ++i)
            log.append(u"(10:15:03) STATUS RING:ON DIAL:OFF\r\n"_s);
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        const int unwrapped = bar->maximum();
        if (scrolledUp)
            bar->setValue(bar->maximum() / 2);
        const qsizetype topLine = log.store().lineAround(pane.topPosition()).first;

        pane.resize(150, 100);
        QCoreApplication::processEvents();
        QVERIFY(bar->maximum() > unwrapped);
        if (scrolledUp) {
            QVERIFY(bar->value() < bar->maximum());
            QCOMPARE(log.store().lineAround(pane.topPosition()).first, topLine);
        } else {
            QCOMPARE(bar->value(), bar->maximum());
        }
    }

    // Rows laid out again once the view comes back from far off are the rows of the text: short
    // lines and paragraphs of a few hundred characters between paragraphs hundreds of rows long,
    // visited from one end to the other and back, more rows than a few screens between one visit
    // of a place and the next; in a narrow view, a paragraph laid out whole is more rows than a
    // few screens.
    void rowsComeBackFromFarOff_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 300;
        QTest::newRow("narrow") << 60;
    }

    void rowsComeBackFromFarOff()
    {
        QFETCH(int, width);

        PaneRig rig(QSize(width, 100));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        QStringList lines;
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 50; ++j)
                lines << u"line %1.%2"_s.arg(i).arg(j);
            lines << endlessLine(500 - i) << endlessLine(6000 + 100 * i);
        }
        log.append(lines.join(u"\r\n"_s));
        QVERIFY(upToDate(pane));
        QStringList rows;
        for (const QString &line : std::as_const(lines))
            rows += wrapped(pane, line);
        const auto isRunOfRows = [&rows](const QStringList &shown) {
            for (qsizetype i = 0; i + shown.size() <= rows.size(); ++i) {
                if (rows.mid(i, shown.size()) == shown)
                    return true;
            }
            return false;
        };

        QScrollBar *bar = pane.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // The scroll bar's values are the log's positions, at this size: a stop at the start and
        // the middle of every paragraph but the short lines.
        QList<int> stops {0};
        qsizetype start = 0;
        for (const QString &line : std::as_const(lines)) {
            if (line.size() > 100)
                stops << int(start) << int(start + line.size() / 2);
            start += line.size() + 2;
        }
        stops << bar->maximum();
        std::map<int, QStringList> firstSeen;
        for (const bool back : {false, true, false}) {
            for (qsizetype i = 0; i < stops.size(); ++i) {
                const int stop = stops[back ? stops.size() - 1 - i : i];
                bar->setValue(stop);
                QVERIFY(upToDate(pane));
                const QStringList shown = pane.rowsOnScreen();
                QVERIFY2(!shown.isEmpty() && isRunOfRows(shown),
                         qPrintable(u"at %1: %2"_s.arg(stop).arg(shown.join(u'|'))));
                const auto [seen, first] = firstSeen.try_emplace(stop, shown);
                if (!first)
                    QCOMPARE(shown, seen->second);
            }
        }
    }

    // The window's receive pane, fed one status line per turn of the event loop as the device
    // answers, past the moment its scroll bar appears.
    void windowFollowsPastItsScrollBar()
    {
        CID window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *log = window.findChild<TrafficLog *>(u"Rx1"_s);
        const TrafficPane &pane = *window.findChild<TrafficPane *>(u"Rx1"_s);
        QScrollBar *bar = pane.verticalScrollBar();
        for (int i = 0; i < 40; ++i) {
            log->append(u"(10:15:03) STATUS RING:ON DIAL:OFF\r\n"_s);
            QVERIFY(upToDate(pane));
            QCOMPARE(bar->value(), bar->maximum());
        }
        QVERIFY(bar->isVisible());
    }

    // However many entries arrive, what the user sees is redrawn at most once a frame, and the
    // logged text is up to date at once.
    void appendsAreDrawnOnceAFrame()
    {
        PaneRig rig(QSize(300, 200));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        PaintCount paints(pane.viewport());

        QElapsedTimer clock;
        clock.start();
        QString logged;
        for (int i = 0; i < 300; ++i) {
            const QString entry = u"(10:15:03) STATUS RING:ON DIAL:OFF %1\r\n"_s.arg(i);
            log.append(entry);
            logged += entry;
            QCOMPARE(log.size(), logged.size());
            QCoreApplication::processEvents();
        }
        const qint64 frames = clock.elapsed() / TrafficPane::kFrameMs + 1;
        QVERIFY(upToDate(pane));
        QCOMPARE(log.text(), logged);
        QVERIFY(paints.count >= 1);
        QVERIFY2(paints.count <= frames + 1,
                 qPrintable(u"%1 paints in %2 frames"_s.arg(paints.count).arg(frames)));
        QCOMPARE(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
    }

    // The status poll empties the receive pane every time, mostly when it is empty already.
    void emptyingAnEmptyPaneDrawsNothing()
    {
        PaneRig rig;
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        PaintCount paints(pane.viewport());
        for (int i = 0; i < 10; ++i)
            log.clear();
        QVERIFY(upToDate(pane));
        QCOMPARE(paints.count, 0);

        log.append(u"(10:15:03) RING:OFF\r\n"_s);
        QVERIFY(upToDate(pane));
        const int drawn = paints.count;
        QVERIFY(drawn > 0);
        log.clear();
        QVERIFY(upToDate(pane));
        QVERIFY(paints.count > drawn);
        QCOMPARE(pane.rowsOnScreen(), QStringList {QString()});
    }

    void selectionAcrossChunks_data()
    {
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<qsizetype>("to");
        for (const qsizetype boundary :
             {qsizetype(1) << 15, qsizetype(2) << 15, qsizetype(3) << 15}) {
            QTest::addRow("around %lld", qlonglong(boundary)) << boundary - 20 << boundary + 20;
            QTest::addRow("ending at %lld", qlonglong(boundary)) << boundary - 700 << boundary;
            QTest::addRow("starting at %lld", qlonglong(boundary)) << boundary << boundary + 900;
        }
        QTest::newRow("over several chunks") << qsizetype(1000) << qsizetype(120'000);
    }

    // The log is kept in chunks, some widened for text Latin-1 cannot hold; a selection copies
    // the same whatever chunks it spans.
    void selectionAcrossChunks()
    {
        QFETCH(qsizetype, from);
        QFETCH(qsizetype, to);

        TrafficLog log;
        TrafficPane pane(log);
        const QStringList entries = mixedEntries();
        for (const QString &entry : entries)
            log.append(entry);
        const QString logged = entries.join(QString());
        QCOMPARE(log.text(), logged);
        QCOMPARE(log.textFrom(from), logged.mid(from));

        // Neither end inside a CR LF, where copying would cut a line break in two.
        if (logged[from - 1] == u'\r' && logged[from] == u'\n')
            ++from;
        if (logged[to - 1] == u'\r' && logged[to] == u'\n')
            ++to;
        pane.setSelection(from, to);
        QCOMPARE(copied(pane), shown({logged.mid(from, to - from)}));
    }

    // A screen reader reads the pane's name, its text as copying gives it (a line break one LF,
    // the controls as pictures), and what is selected, in offsets of that text.
    void screenReaderReadsTheLog()
    {
        PaneRig rig;
        auto &[log, pane] = rig;
        pane.setAccessibleName(u"受信"_s);
        QVERIFY(rig.show());
        const QString logged = u"(10:15:03) RING:OFF\r\n(10:15:04) a\0b\x1b 発信😀"_s;
        log.append(logged);

        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&pane);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), u"受信"_s);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().readOnly);
        QAccessibleTextInterface *text = accessible->textInterface();
        QVERIFY(text);
        const QString read = u"(10:15:03) RING:OFF\n(10:15:04) a␀b␛ 発信😀"_s;
        QCOMPARE(text->characterCount(), read.size());
        QCOMPARE(text->text(0, text->characterCount()), read);
        QCOMPARE(text->text(19, 25), u"\n(10:1"_s);
        QCOMPARE(text->text(11, 19), u"RING:OFF"_s);
        QCOMPARE(accessible->text(QAccessible::Value), text->text(0, text->characterCount()));

        QCOMPARE(text->selectionCount(), 0);
        pane.setSelection(11, 15);
        QCOMPARE(text->selectionCount(), 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 11);
        QCOMPARE(end, 15);
        QCOMPARE(text->cursorPosition(), 15);
        text->setSelection(0, 0, 10);
        QCOMPARE(pane.selectedText(), u"(10:15:03)"_s);
        QVERIFY(text->characterRect(0).isValid());

        // Past the CR LF, the offsets are those of the text read, one less than the log's.
        pane.setSelection(21, 31);
        text->selection(0, &start, &end);
        QCOMPARE(text->text(start, end), pane.selectedText());
        QCOMPARE(start, 20);
        text->setSelection(0, 20, 30);
        QCOMPARE(pane.selectionStart(), 21);
        QCOMPARE(pane.selectedText(), u"(10:15:04)"_s);
        text->setCursorPosition(19);
        QCOMPARE(pane.caretPosition(), 19);
        QCOMPARE(text->characterRect(20),
                 pane.characterRect(21).translated(pane.viewport()->mapToGlobal(QPoint(0, 0))));
    }

    // A screen reader asking for the pane's value is given what is on screen, read as copying
    // gives it, not a copy of the whole log; the text interface still reads every part of it.
    void screenReaderValueIsWhatIsOnScreen_data()
    {
        QTest::addColumn<bool>("scrolledUp");
        QTest::newRow("at the end") << false;
        QTest::newRow("scrolled up") << true;
    }

    void screenReaderValueIsWhatIsOnScreen()
    {
        QFETCH(bool, scrolledUp);

        PaneRig rig(QSize(300, 150));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        const QString logged = manyLines(200);
        log.append(logged);
        QVERIFY(upToDate(pane));
        if (scrolledUp) {
            pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
            for (int i = 0; i < 7; ++i)
                pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QVERIFY(upToDate(pane));
        }

        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&pane);
        QVERIFY(accessible);
        QAccessibleTextInterface *text = accessible->textInterface();
        QVERIFY(text);
        const QStringList rows = pane.rowsOnScreen();
        QVERIFY(rows.size() > 3);
        const QString value = accessible->text(QAccessible::Value);
        // Each row a line of the log, the last one's line break not on screen.
        QCOMPARE(value, rows.join(u'\n'));
        // And the same as the text interface reads there.
        const int offset = int(shown({logged.left(pane.topPosition())}).size());
        QCOMPARE(text->text(offset, offset + int(value.size())), value);
        QVERIFY(value.size() < text->characterCount() / 10);
        QCOMPARE(text->text(0, text->characterCount()), shown({logged}));
    }

    void screenReaderFindsCharactersOffScreen_data()
    {
        // How many rows past the rows on screen, from line 50 at the top: below for 0 and more,
        // above for less.
        QTest::addColumn<int>("past");
        QTest::newRow("the row just below the view") << 0;
        QTest::newRow("a row below the view") << 5;
        QTest::newRow("the row just above the view") << -1;
        QTest::newRow("a row above the view") << -6;
        QTest::newRow("far below") << 120;
        QTest::newRow("far above") << -50;
    }

    // A screen reader asking where a character off screen is finds it past the edge it lies
    // beyond, where scrolling shows it: as far as a screen off, where it is; further off, at least
    // that far.
    void screenReaderFindsCharactersOffScreen()
    {
        QFETCH(int, past);

        PaneRig rig(QSize(300, 150));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        const QString logged = manyLines(200);
        log.append(logged);
        QVERIFY(upToDate(pane));
        QScrollBar *bar = pane.verticalScrollBar();
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        for (int i = 0; i < 50; ++i)
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QVERIFY(upToDate(pane));
        QCOMPARE(pane.rowsOnScreen().first(), u"line 50"_s);

        const bool below = past >= 0;
        const int line = 50 + past + (below ? int(pane.rowsOnScreen().size()) : 0);
        const qsizetype position = logged.indexOf(u"line %1\r"_s.arg(line)) + 2;
        const int offset = int(shown({logged.left(position)}).size());
        QAccessibleTextInterface *text
            = QAccessible::queryAccessibleInterface(&pane)->textInterface();
        const QRect view(pane.viewport()->mapToGlobal(QPoint(0, 0)), pane.viewport()->size());
        const QRect offScreen = text->characterRect(offset);
        QVERIFY(offScreen.isValid());
        QVERIFY2(below ? offScreen.top() > view.bottom() : offScreen.bottom() < view.top(),
                 qPrintable(u"at %1, the view from %2 to %3"_s.arg(offScreen.top())
                                .arg(view.top())
                                .arg(view.bottom())));

        int rows = 0;
        while (!view.contains(text->characterRect(offset))) {
            bar->triggerAction(below ? QAbstractSlider::SliderSingleStepAdd
                                     : QAbstractSlider::SliderSingleStepSub);
            rows += below ? 1 : -1;
            QVERIFY(std::abs(rows) <= 200);
        }
        QVERIFY(upToDate(pane));
        const QRect onScreen = text->characterRect(offset);
        QCOMPARE(offScreen.left(), onScreen.left());
        QCOMPARE(offScreen.size(), onScreen.size());
        if (std::abs(past) < pane.rowsOnScreen().size()) {
            QCOMPARE(offScreen.top(), onScreen.top() + rows * pane.rows().rowHeight());
        } else {
            QVERIFY(below ? offScreen.top() >= view.bottom() + view.height() / 2
                          : offScreen.bottom() <= view.top() - view.height() / 2);
        }
    }

    // Selecting by keyboard: the caret moves by characters, lines and to either end, Shift
    // holding the other end of the selection where it was.
    void keyboardSelection()
    {
        PaneRig rig;
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        log.append(u"(10:15:03) RING:OFF\r\n(10:15:04) DIAL:OFF\r\n(10:15:05) x😀y"_s);
        pane.setFocus();

        QTest::keyClick(&pane, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&pane, Qt::Key_Right);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(&pane, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(pane.selectedText(), u"10:1"_s);
        QTest::keyClick(&pane, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(pane.selectedText(), u"10:15:03) RING:OFF\n(10:1"_s);
        QTest::keyClick(&pane, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(pane.selectedText(), u"10:15:03) RING:OFF\n(10:15:04) DIAL:OFF"_s);
        QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&pane, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(&pane, Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(pane.selectedText().endsWith(u"(10:15:05) x"_s));
        // Without Shift the selection goes; a page up keeps the column, past the surrogate pair.
        QTest::keyClick(&pane, Qt::Key_PageUp);
        QVERIFY(!pane.hasSelection());
        QCOMPARE(pane.caretPosition(), 12);
    }

    // The caret steps back over the cut of a line too long for the screen as over any other
    // character, and moving up or down never lands inside a surrogate pair.
    void keysStepOverCutsAndPairs()
    {
        PaneRig rig;
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        pane.setFocus();
        log.append(QString(kLimit + 88, u'x'));
        QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
        for (int i = 0; i < 100; ++i)
            QTest::keyClick(&pane, Qt::Key_Left);
        QCOMPARE(pane.caretPosition(), kLimit - 12);

        log.clear();
        const QString above = u"(10:15:03) RING:OFF\r\n"_s;
        log.append(above + u"(10:15:05) x😀y"_s);
        QTest::keyClick(&pane, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < 13; ++i)
            QTest::keyClick(&pane, Qt::Key_Right);
        QTest::keyClick(&pane, Qt::Key_Down);
        QCOMPARE(pane.caretPosition(), above.size() + 12);
        QTest::keyClick(&pane, Qt::Key_Up);
        QTest::keyClick(&pane, Qt::Key_PageDown);
        QCOMPARE(pane.caretPosition(), above.size() + 12);
    }

    void aNewFontKeepsTheEnd_data()
    {
        QTest::addColumn<bool>("byTheWheel");
        QTest::newRow("a font set") << false;
        QTest::newRow("Ctrl and the wheel") << true;
    }

    // A bigger font, set or zoomed to with Ctrl and the wheel, wraps the lines into more rows: a
    // view that showed the end shows it still, and goes on following it.
    void aNewFontKeepsTheEnd()
    {
        QFETCH(bool, byTheWheel);

        PaneRig rig(QSize(300, 150));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        log.append(QStringList(40, u"(10:15:03) "_s + endlessLine(30) + u"\r\n"_s).join(QString()));
        QVERIFY(upToDate(pane));
        QScrollBar *bar = pane.verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        const int before = bar->maximum();
        const qreal size = pane.font().pointSizeF();
        if (byTheWheel) {
            QWidget *view = pane.viewport();
            const QPoint at(view->width() / 2, view->height() / 2);
            for (int notch = 0; notch < 4; ++notch) {
                QWheelEvent away(at, view->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton,
                                 Qt::ControlModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(view, &away);
            }
            QCOMPARE(pane.font().pointSizeF(), size + 4);
        } else {
            QFont bigger = pane.font();
            bigger.setPointSizeF(size * 2);
            pane.setFont(bigger);
        }
        QVERIFY(upToDate(pane));
        QVERIFY(bar->maximum() > before);
        QCOMPARE(bar->value(), bar->maximum());
        log.append(u"(10:15:04) OK\r\n"_s);
        QVERIFY(upToDate(pane));
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(pane.rowsOnScreen().last(2), (QStringList {u"(10:15:04) OK"_s, QString()}));
    }

    // Selecting by mouse: press, drag, and a double click on a word.
    void mouseSelection()
    {
        PaneRig rig(QSize(400, 200));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        log.append(u"(10:15:03) RING:OFF\r\n(10:15:04) DIAL:OFF\r\n"_s);
        QVERIFY(upToDate(pane));
        const int row = pane.fontMetrics().lineSpacing();
        QWidget *view = pane.viewport();

        const QPoint secondRow(view->width() - 2, row * 3 / 2);
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(1, row / 2));
        dragMove(view, secondRow);
        QTest::mouseRelease(view, Qt::LeftButton, {}, secondRow);
        QCOMPARE(pane.selectedText(), u"(10:15:03) RING:OFF\n(10:15:04) DIAL:OFF"_s);

        const QRect ring = pane.characterRect(12);
        QVERIFY(ring.isValid());
        QTest::mouseDClick(view, Qt::LeftButton, {}, ring.center());
        QCOMPARE(pane.selectedText(), u"RING"_s);
    }

    // A Shift+click after the log was emptied goes on from the caret, not from the word a double
    // click selected in the text that is gone.
    void shiftClickAfterAClear()
    {
        PaneRig rig;
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        QWidget *view = pane.viewport();
        log.append(u"(10:15:03) STATUS RING:OFF DIAL:OFF\r\n"_s.repeated(3));
        QVERIFY(upToDate(pane));
        QTest::mouseDClick(view, Qt::LeftButton, {}, pane.characterRect(90).center());
        QTest::mouseRelease(view, Qt::LeftButton, {}, pane.characterRect(90).center());
        QCOMPARE(pane.selectedText(), u"STATUS"_s);

        log.clear();
        log.append(u"(10:15:04) END"_s);
        QVERIFY(upToDate(pane));
        const qsizetype caret = pane.caretPosition();
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, pane.characterRect(12).center());
        QCOMPARE(pane.selectionStart(), std::min<qsizetype>(caret, 12));
        QCOMPARE(pane.selectionEnd(), std::max<qsizetype>(caret, 12));
    }

    // The context menu's すべてを選択 and コピー do what Ctrl+A and Ctrl+C do.
    void contextMenuSelectsAndCopies()
    {
        PaneRig rig;
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        log.append(u"(10:15:03) RING:OFF\r\n"_s);
        QApplication::clipboard()->clear();

        const auto choose = [&](const QString &item) {
            bool found = false;
            QTimer::singleShot(0, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (QAction *action : menu->actions()) {
                    if (action->text().section(u'\t', 0, 0) == item && action->isEnabled()) {
                        found = true;
                        action->trigger();
                    }
                }
                menu->close();
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    pane.viewport()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(pane.viewport(), &event);
            return found;
        };
        QVERIFY(!choose(u"コピー(&C)"_s));
        QVERIFY(choose(u"すべてを選択"_s));
        QVERIFY(choose(u"コピー(&C)"_s));
        QCOMPARE(QApplication::clipboard()->text(), u"(10:15:03) RING:OFF\n"_s);
    }

    // Following the end, the newest character is on the bottom row, even when the last lines are
    // too long to start a screen with.
    void theEndSitsAtTheBottom()
    {
        PaneRig rig(QSize(200, 100));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        log.append(u"(10:15:03) STATUS RING:ON DIAL:OFF\r\n"_s.repeated(20));
        log.append(u"(10:15:04) "_s + endlessLine(kLimit + 60));
        QVERIFY(upToDate(pane));
        const QRect last = pane.characterRect(log.size() - 1);
        QVERIFY(last.isValid());
        const int height = pane.viewport()->height();
        QVERIFY2(last.bottom() < height && last.bottom() >= height - 2 * last.height(),
                 qPrintable(u"%1 of %2"_s.arg(last.bottom()).arg(height)));
        QCOMPARE(pane.positionAt(last.center()), log.size() - 1);
    }

    // Where no text is drawn the view shows the palette's base, as a text view does: empty, drawn
    // whole, and beside the rows that following the end draws.
    void theViewShowsItsBase()
    {
        const QColor base(0x20, 0x60, 0x40);
        PaneRig rig(QSize(200, 100));
        auto &[log, pane] = rig;
        QPalette palette = pane.palette();
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Window, QColor(0x90, 0x10, 0x10));
        pane.setPalette(palette);
        QVERIFY(rig.show());
        // The column right of the short lines, top to bottom of the view, as put on screen.
        const auto offBase = [&pane, base] {
            const QImage image = onScreen(pane);
            const QWidget *view = pane.viewport();
            int off = 0;
            for (int y = 0; y < view->height(); ++y) {
                const QPoint at = view->mapTo(&pane, QPoint(view->width() - 2, y));
                off += image.pixelColor(at) != base;
            }
            return off;
        };
        QVERIFY(upToDate(pane));
        QCOMPARE(offBase(), 0);
        log.append(manyLines(3));
        QVERIFY(upToDate(pane));
        QCOMPARE(offBase(), 0);
        for (int i = 0; i < 10; ++i) {
            log.append(u"(10:15:03) OK\r\n"_s);
            QVERIFY(upToDate(pane));
        }
        QVERIFY(pane.verticalScrollBar()->value() > 0);
        QCOMPARE(offBase(), 0);
    }

    // The scroll bar is redrawn only when it would look different: as entries move its handle,
    // what is on screen is what a repaint of the bar draws.
    void theScrollBarShowsWhereTheViewIs()
    {
        PaneRig rig(QSize(200, 100));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        QScrollBar *bar = pane.verticalScrollBar();
        for (int second = 0; second < 30; ++second) {
            log.append(logEntry(QTime(10, 15, second), u"OK\r\n"_s));
            QVERIFY(upToDate(pane));
            const QImage shown = onScreen(pane);
            bar->repaint();
            QCOMPARE(shown, onScreen(pane));
        }
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->value(), bar->maximum());
    }

    void theScrollBarUnderThePointer_data()
    {
        QTest::addColumn<QStyle::SubControl>("control");
        QTest::newRow("the up arrow") << QStyle::SC_ScrollBarSubLine;
        QTest::newRow("the down arrow") << QStyle::SC_ScrollBarAddLine;
        QTest::newRow("the trough above the handle") << QStyle::SC_ScrollBarSubPage;
    }

    // Clicked with the pointer left where it clicked, on an arrow or in the trough, the bar on
    // screen is what a repaint of it draws after every click: Qt draws only the part under the
    // pointer when the pointer comes or goes, which must not pass for the handle drawn anew. What
    // Qt draws of that part's state is Qt's (see drawnForThePointer).
    void theScrollBarUnderThePointer()
    {
        QFETCH(QStyle::SubControl, control);

        PaneRig rig(QSize(200, 150));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        log.append(manyLines(control == QStyle::SC_ScrollBarSubPage ? 100 : 31));
        QVERIFY(upToDate(pane));
        QScrollBar *bar = pane.verticalScrollBar();
        if (control == QStyle::SC_ScrollBarAddLine)
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QVERIFY(upToDate(pane));
        for (int click = 0; click < 4; ++click) {
            const QPoint at = centreOf(*bar, control);
            const int before = bar->value();
            QTest::mouseMove(bar, at);
            QTest::mouseClick(bar, Qt::LeftButton, {}, at);
            QTRY_VERIFY(!pane.refreshPending());
            QCoreApplication::processEvents();
            QVERIFY(bar->value() != before);
            const QImage shown = onScreen(pane);
            bar->repaint();
            const QRegion qts = drawnForThePointer(*bar, control);
            // None of it is the handle, which shows where the view is.
            const QStyleOptionSlider option = styleOptionOf(*bar);
            const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                              QStyle::SC_ScrollBarSlider, bar);
            const qreal ratio = pane.devicePixelRatio();
            QVERIFY(!qts.intersects(
                QRect((bar->mapTo(&pane, handle.topLeft()) * ratio), handle.size() * ratio)));
            QCOMPARE(without(shown, qts), without(onScreen(pane), qts));
        }
    }

    void dragPastAnEdge_data()
    {
        QTest::addColumn<bool>("below");
        QTest::newRow("below the bottom") << true;
        QTest::newRow("above the top") << false;
    }

    // A drag that leaves the view and holds still there goes on scrolling, and selecting, a row
    // at a time while the button is down, and stops when it is let go.
    void dragPastAnEdge()
    {
        QFETCH(bool, below);

        PaneRig rig(QSize(300, 150));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        const QString lines = manyLines(200);
        log.append(lines);
        QVERIFY(upToDate(pane));
        QScrollBar *bar = pane.verticalScrollBar();
        if (below)
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QVERIFY(upToDate(pane));
        QWidget *view = pane.viewport();
        const int row = pane.fontMetrics().lineSpacing();
        const QPoint inside(20, below ? row : view->height() - row);
        const QPoint outside(20, below ? view->height() + 30 : -30);
        QTest::mousePress(view, Qt::LeftButton, {}, inside);
        dragMove(view, outside);
        // No event from the mouse after this one: the view scrolls on by itself.
        const qsizetype far
            = below ? lines.indexOf(u"line 100\r"_s) : lines.indexOf(u"line 60\r"_s);
        if (below)
            QTRY_VERIFY(pane.caretPosition() > far);
        else
            QTRY_VERIFY(pane.caretPosition() < far);
        QTest::mouseRelease(view, Qt::LeftButton, {}, outside);
        const qsizetype caret = pane.caretPosition();
        const qsizetype top = pane.topPosition();
        // Let go, it stops: nothing moves over the span of many of the drag's steps, a few ms
        // each, which no event marks, so the pause is the test.
        QTest::qWait(300);
        QCOMPARE(pane.caretPosition(), caret);
        QCOMPARE(pane.topPosition(), top);
        QVERIFY(pane.hasSelection());
        QCOMPARE(
            pane.selectedText(),
            shown({lines.mid(pane.selectionStart(), pane.selectionEnd() - pane.selectionStart())}));
    }

    // Following pauses from the press: entries that arrive while the button is down leave the
    // view where the reader saw it, a drag selects what was on screen, and a click that selects
    // nothing lets the view follow again once the button is let go.
    void followingPausesFromThePress()
    {
        PaneRig rig(QSize(300, 150));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        log.append(manyLines(50));
        QVERIFY(upToDate(pane));
        QScrollBar *bar = pane.verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        QWidget *view = pane.viewport();
        const int row = pane.fontMetrics().lineSpacing();
        // All but the last row, which is where the next entry goes.
        const QStringList seen = pane.rowsOnScreen().first(pane.rowsOnScreen().size() - 1);

        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(2, row / 2));
        for (int i = 50; i < 80; ++i) {
            log.append(u"line %1\r\n"_s.arg(i));
            QVERIFY(upToDate(pane));
        }
        QCOMPARE(pane.rowsOnScreen().first(seen.size()), seen);
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(2, row / 2));
        QVERIFY(upToDate(pane));
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(pane.rowsOnScreen().last(2), (QStringList {u"line 79"_s, QString()}));

        const QStringList now = pane.rowsOnScreen().first(pane.rowsOnScreen().size() - 1);
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(2, row / 2));
        for (int i = 80; i < 120; ++i)
            log.append(u"line %1\r\n"_s.arg(i));
        QVERIFY(upToDate(pane));
        const QPoint fourRowsDown(view->width() - 2, row * 4 + row / 2);
        dragMove(view, fourRowsDown);
        QTest::mouseRelease(view, Qt::LeftButton, {}, fourRowsDown);
        QCOMPARE(pane.selectedText(), now.first(5).join(u'\n'));
        for (int i = 120; i < 130; ++i)
            log.append(u"line %1\r\n"_s.arg(i));
        QVERIFY(upToDate(pane));
        QCOMPARE(pane.rowsOnScreen().first(now.size()), now);
    }

    // A press on the selection and a move drag it out (tst_pane_x11 drops it): the selection
    // stays as it was, not a new one from the press, and the view does not follow while it does.
    void aDragFromTheSelectionKeepsIt()
    {
        PaneRig rig(QSize(300, 150));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        log.append(u"(10:15:03) RING:OFF\r\n(10:15:04) DIAL:OFF\r\n"_s);
        QVERIFY(upToDate(pane));
        pane.setSelection(11, 31);
        QWidget *view = pane.viewport();
        const QPoint on = pane.characterRect(14).center();
        const QPoint away = on + QPoint(QApplication::startDragDistance() + 1, 20);
        QTest::mousePress(view, Qt::LeftButton, {}, on);
        dragMove(view, away);
        QTest::mouseRelease(view, Qt::LeftButton, {}, away);
        QCOMPARE(pane.selectionStart(), qsizetype(11));
        QCOMPARE(pane.selectionEnd(), qsizetype(31));
        log.append(manyLines(20));
        QVERIFY(upToDate(pane));
        QCOMPARE(pane.topPosition(), qsizetype(0));
    }

    void aClickEndingASelectionFollowsAgain_data()
    {
        QTest::addColumn<bool>("scrolledFirst");
        QTest::addColumn<bool>("onTheSelection");
        QTest::addColumn<bool>("follows");
        QTest::newRow("a click beside a selection made at the bottom") << false << false << true;
        QTest::newRow("a click on a selection made at the bottom") << false << true << true;
        QTest::newRow("a click on a selection made scrolled up") << true << true << false;
    }

    // Following paused for a selection made at the bottom goes on after a click that ends it,
    // as after a click that selects nothing; a reader who scrolled up first keeps their place.
    void aClickEndingASelectionFollowsAgain()
    {
        QFETCH(bool, scrolledFirst);
        QFETCH(bool, onTheSelection);
        QFETCH(bool, follows);

        PaneRig rig(QSize(300, 150));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        log.append(manyLines(50));
        QVERIFY(upToDate(pane));
        QScrollBar *bar = pane.verticalScrollBar();
        QWidget *view = pane.viewport();
        if (scrolledFirst) {
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            QVERIFY(upToDate(pane));
        }
        const QStringList rows = pane.rowsOnScreen();
        // The second row on screen selected by a drag along it.
        const int row = pane.fontMetrics().lineSpacing();
        const QPoint start(2, row + row / 2);
        const QPoint end(view->width() - 2, row + row / 2);
        QTest::mousePress(view, Qt::LeftButton, {}, start);
        dragMove(view, end);
        QTest::mouseRelease(view, Qt::LeftButton, {}, end);
        QCOMPARE(pane.selectedText(), rows[1]);
        for (int i = 50; i < 60; ++i)
            log.append(u"line %1\r\n"_s.arg(i));
        QVERIFY(upToDate(pane));
        // All but the last row, which is where the next entry goes.
        const QStringList seen = rows.first(rows.size() - 1);
        QCOMPARE(pane.rowsOnScreen().first(seen.size()), seen);

        const QPoint click = onTheSelection ? pane.characterRect(pane.selectionStart() + 2).center()
                                            : QPoint(2, row / 2);
        QTest::mouseClick(view, Qt::LeftButton, {}, click);
        QVERIFY(!pane.hasSelection());
        for (int i = 60; i < 70; ++i) {
            log.append(u"line %1\r\n"_s.arg(i));
            QVERIFY(upToDate(pane));
        }
        if (follows) {
            QCOMPARE(bar->value(), bar->maximum());
            QCOMPARE(pane.rowsOnScreen().last(2), (QStringList {u"line 69"_s, QString()}));
        } else {
            QCOMPARE(pane.rowsOnScreen().first(seen.size()), seen);
        }
    }

    // Following the end moves what is on screen up and draws only what arrived, or draws the view
    // whole where most of it is new: the picture on screen is the one a whole repaint draws, and
    // the end is where a pane given all the entries at once shows it, entry after entry.
    void followingDrawsWhatARepaintDraws_data()
    {
        QTest::addColumn<QStringList>("entries");
        // Each entry stamped with a time of its own, so that a picture left where it was or drawn
        // over its old self cannot pass for the new one.
        const auto timed = [](int count, const QString &text) {
            QStringList entries;
            for (int second = 0; second < count; ++second)
                entries << logEntry(QTime(10, 15, second), text);
            return entries;
        };
        QTest::newRow("a line an entry") << timed(12, u"STATUS RING:ON DIAL:OFF\r\n"_s);
        QTest::newRow("lines that wrap") << timed(8, endlessLine(70) + u"\r\n"_s);
        QTest::newRow("several lines an entry") << timed(6, u"RING:OFF\r\nDIAL:OFF\r\nOK\r\n"_s);
        QTest::newRow("most of the view an entry")
            << timed(4, u"RING:OFF\r\nDIAL:OFF\r\nOK\r\nRING:ON\r\nDIAL:OFF\r\nOK\r\n"_s);
        QTest::newRow("an entry without its line end")
            << QStringList {u"(10:15:03) ST"_s, u"ATUS\r\n"_s, u"(10:15:04) RI"_s, u"NG\r\n"_s}
                + timed(8, u"DIAL:OFF\r\n"_s);
        QTest::newRow("a line that grows until it wraps")
            << QStringList {u"(10:15:03) RING:OFF\r\n"_s.repeated(6), u"(10:15:04) "_s}
                + QStringList(12, endlessLine(9)) + QStringList {u"\r\nOK\r\n"_s};
        QTest::newRow("a line that grows past the whole view at once")
            << QStringList {u"(10:15:03) RING:OFF\r\n"_s.repeated(6), u"(10:15:04) "_s,
                            endlessLine(300), endlessLine(300), u"\r\nOK\r\n"_s};
    }
    void followingDrawsWhatARepaintDraws()
    {
        QFETCH(QStringList, entries);
        PaneRig rig(QSize(200, 100));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        for (qsizetype arrived = 1; arrived <= entries.size(); ++arrived) {
            log.append(entries[arrived - 1]);
            QVERIFY(upToDate(pane));
            const QImage moved = onScreen(pane);
            pane.viewport()->repaint();
            QCOMPARE(moved, onScreen(pane));

            PaneRig whole(QSize(200, 100));
            for (const QString &entry : entries.first(arrived))
                whole.log.append(entry);
            QVERIFY(whole.show());
            QCOMPARE(pane.verticalScrollBar()->maximum(),
                     whole.pane.verticalScrollBar()->maximum());
            QCOMPARE(pane.characterRect(log.size() - 1),
                     whole.pane.characterRect(whole.log.size() - 1));
        }
        QCOMPARE(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
        QVERIFY(pane.verticalScrollBar()->maximum() > 0);
    }

    // The wheel turned over the scroll bar does what it does over the view itself: scrolls rows,
    // with Shift a page, and with Ctrl makes the font larger.
    void theWheelOverTheScrollBar_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("a notch") << Qt::KeyboardModifiers();
        QTest::newRow("a notch with Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("a notch with Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier);
    }
    void theWheelOverTheScrollBar()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        std::vector<std::pair<qsizetype, qreal>> seen;
        for (const bool overTheBar : {false, true}) {
            PaneRig rig(QSize(200, 100));
            auto &[log, pane] = rig;
            log.append(manyLines(80));
            QVERIFY(rig.show());
            pane.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
            QWidget *under
                = overTheBar ? static_cast<QWidget *>(pane.verticalScrollBar()) : pane.viewport();
            const QPoint at(under->width() / 2, under->height() / 2);
            QWheelEvent away(at, under->mapToGlobal(at), {}, QPoint(0, 120 * 2), Qt::NoButton,
                             modifiers, Qt::NoScrollPhase, false);
            QWheelEvent towards(at, under->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                                modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(under, &away);
            QApplication::sendEvent(under, &towards);
            QVERIFY(upToDate(pane));
            seen.emplace_back(pane.topPosition(), pane.font().pointSizeF());
        }
        QCOMPARE(seen.back(), seen.front());
    }

    // A pane off screen lays out nothing of what arrives; shown again, it shows the end with its
    // scroll bar where a pane that was on screen all along has them.
    void aPaneShownAgainCatchesUp()
    {
        PaneRig rig(QSize(200, 100));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        log.append(manyLines(3));
        QVERIFY(upToDate(pane));
        pane.hide();
        for (int i = 3; i < 60; ++i) {
            log.append(u"line %1\r\n"_s.arg(i));
            QVERIFY(upToDate(pane));
        }
        QVERIFY(rig.show());

        PaneRig along(QSize(200, 100));
        QVERIFY(along.show());
        for (int i = 0; i < 60; ++i) {
            along.log.append(u"line %1\r\n"_s.arg(i));
            QVERIFY(upToDate(along.pane));
        }
        QCOMPARE(pane.rowsOnScreen(), along.pane.rowsOnScreen());
        QCOMPARE(pane.rowsOnScreen().last(2), (QStringList {u"line 59"_s, QString()}));
        QScrollBar *bar = pane.verticalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->maximum(), along.pane.verticalScrollBar()->maximum());
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(bar->pageStep(), along.pane.verticalScrollBar()->pageStep());
    }

    // The view follows new entries only while it shows the end and nothing is selected; a reader
    // who scrolled up or is selecting keeps what they see, also one who selected and then took the
    // view back to the end.
    void followsTheEnd_data()
    {
        QTest::addColumn<QString>("filling");
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QString>("more");
        QTest::addColumn<bool>("follows");

        const QString endless = u"(10:15:03) "_s + endlessLine(5000);
        const QString endlessMore = endlessLine(100);
        QTest::newRow("lines, at the bottom")
            << manyLines(200) << Reader::AtTheBottom << manyLines(10) << true;
        QTest::newRow("lines, scrolled up")
            << manyLines(200) << Reader::ScrolledUp << manyLines(10) << false;
        QTest::newRow("lines, selecting at the bottom")
            << manyLines(200) << Reader::SelectingAtTheBottom << manyLines(10) << false;
        QTest::newRow("lines, selecting scrolled up, the handle dragged to the end")
            << manyLines(200) << Reader::SelectingThenToTheEnd << manyLines(10) << false;
        QTest::newRow("an endless line, at the bottom")
            << endless << Reader::AtTheBottom << endlessMore << true;
        QTest::newRow("an endless line, scrolled up")
            << endless << Reader::ScrolledUp << endlessMore << false;
    }

    void followsTheEnd()
    {
        QFETCH(QString, filling);
        QFETCH(Reader, reader);
        QFETCH(QString, more);
        QFETCH(bool, follows);

        PaneRig rig(QSize(200, 100));
        auto &[log, pane] = rig;
        QVERIFY(rig.show());
        QScrollBar *bar = pane.verticalScrollBar();
        log.append(filling);
        QVERIFY(upToDate(pane));
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());

        if (reader == Reader::ScrolledUp || reader == Reader::SelectingThenToTheEnd)
            bar->setValue(5);
        if (reader == Reader::SelectingAtTheBottom || reader == Reader::SelectingThenToTheEnd)
            pane.setSelection(0, 6);
        if (reader == Reader::SelectingThenToTheEnd) {
            // Back to the end as a reader goes there, the handle dragged down past the bar's end.
            QVERIFY(upToDate(pane));
            const QPoint handle = centreOf(*bar, QStyle::SC_ScrollBarSlider);
            QTest::mousePress(bar, Qt::LeftButton, {}, handle);
            QTest::mouseMove(bar, QPoint(handle.x(), bar->height() + 20));
            QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(handle.x(), bar->height() + 20));
            QVERIFY(upToDate(pane));
            QCOMPARE(bar->value(), bar->maximum());
        }
        const int held = bar->value();
        const int heldMaximum = bar->maximum();
        // Several arrivals, each in a frame of its own.
        for (int i = 0; i < 5; ++i) {
            log.append(more);
            QVERIFY(upToDate(pane));
        }
        QVERIFY(bar->maximum() > heldMaximum);
        if (follows)
            QCOMPARE(bar->value(), bar->maximum());
        else
            QCOMPARE(bar->value(), held);
        if (reader == Reader::SelectingAtTheBottom || reader == Reader::SelectingThenToTheEnd)
            QCOMPARE(pane.selectedText(), filling.left(6));
    }
};

QTEST_MAIN(TestTrafficPane)
#include "tst_traffic_pane.moc"
