#include "view_place.h"

#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Lines of given lengths, each followed by a line break and wrapped every `width` characters: the
// arithmetic of rows without any font.
class FixedRows : public RowSource
{
public:
    FixedRows(std::vector<qsizetype> lengths, qsizetype width)
        : m_lengths(std::move(lengths))
        , m_width(width)
    { }

    void append(qsizetype length)
    {
        m_lengths.push_back(length);
        ++m_changes;
    }
    void grow(qsizetype more)
    {
        m_lengths.back() += more;
        ++m_changes;
    }

    qsizetype lineStart(size_t line) const
    {
        qsizetype start = 0;
        for (size_t i = 0; i < line; ++i)
            start += m_lengths[i] + 1;
        return start;
    }

    Row rowAt(qsizetype position) const override
    {
        size_t line = 0;
        while (line + 1 < m_lengths.size() && lineStart(line + 1) <= position)
            ++line;
        const qsizetype start = lineStart(line);
        const qsizetype column = std::min(position - start, m_lengths[line]);
        const qsizetype rowStart = start
            + std::min(column / m_width * m_width,
                       std::max<qsizetype>(0, m_lengths[line] - 1) / m_width * m_width);
        const qsizetype end = std::min(rowStart + m_width, start + m_lengths[line]);
        if (end < start + m_lengths[line])
            return {rowStart, end, end};
        return {rowStart, end, line + 1 < m_lengths.size() ? end + 1 : -1};
    }

    std::optional<Row> rowBefore(const Row &row) const override
    {
        if (row.start == 0)
            return {};
        return rowAt(row.start - 1);
    }

    Row lastRow() const override { return rowAt(lineStart(m_lengths.size())); }
    std::pair<qsizetype, int> revision() const override { return {0, m_changes}; }

private:
    int m_changes = 0;
    std::vector<qsizetype> m_lengths;
    qsizetype m_width;
};

// A view 100 pixels high, rows 10 high, a margin of 4: nine rows fit above the bottom margin.
constexpr int kHeight = 100;
constexpr int kRow = 10;
constexpr int kMargin = 4;

} // namespace

class TestViewPlace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theFirstRowSitsAMarginDown()
    {
        FixedRows rows({5, 25, 3}, 10);
        ViewPlace view(rows);
        view.setGeometry(kHeight, kRow, kMargin);
        const ViewPlace::Origin origin = view.origin();
        QCOMPARE(origin.row, (Row {0, 5, 6}));
        QCOMPARE(origin.y, kMargin);
        QStringList tops;
        for (auto it = view.rows(); it; it.next())
            tops << QString::number(it.row().start) + u'@' + QString::number(it.y());
        QCOMPARE(tops.join(u' '), QStringLiteral("0@4 6@14 16@24 26@34 32@44"));
    }

    void theEndLeavesTheMargin_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("shown");
        QTest::newRow("room for nine rows and the margins") << kHeight << 9;
        // 95 pixels hold nine rows with a margin and a pixel below them, but not a margin more.
        QTest::newRow("room for nine rows and one margin") << kHeight - 5 << 8;
    }

    // At the end the rows that fit with a margin's room above them and a margin and a pixel below
    // show, from y 0, as a plain text view counts the lines its end shows.
    void theEndLeavesTheMargin()
    {
        QFETCH(int, height);
        QFETCH(int, shown);

        FixedRows rows(std::vector<qsizetype>(30, 4), 10);
        ViewPlace view(rows);
        view.setGeometry(height, kRow, kMargin);
        QVERIFY(view.atEnd());
        QCOMPARE(view.screenRows(), shown);
        QCOMPARE(view.origin().row.start, rows.lineStart(30 - shown));
        QCOMPARE(view.origin().y, 0);
        int last = 0;
        for (auto it = view.rows(); it; it.next())
            last = it.y();
        QCOMPARE(last, (shown - 1) * kRow);
        QVERIFY(last + kRow <= height - 2 * kMargin - 1);
    }

    void scrollingByRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<qsizetype>("top");
        QTest::addColumn<bool>("atEnd");
        // A line of 95 characters, ten rows from 6 on, after a short one and before six more: the
        // end's top is the long line's ninth row, at 76. Each case starts a row up from there.
        QTest::newRow("where it was") << 0 << qsizetype(66) << false;
        QTest::newRow("within the long line") << -4 << qsizetype(26) << false;
        QTest::newRow("to the top and no further") << -40 << qsizetype(0) << false;
        QTest::newRow("down past the end") << 4 << qsizetype(76) << true;
    }

    // Scrolling steps over the rows of a wrapped line one by one, and stops at either end.
    void scrollingByRows()
    {
        QFETCH(int, rows);
        QFETCH(qsizetype, top);
        QFETCH(bool, atEnd);

        FixedRows source({5, 95, 4, 4, 4, 4, 4, 4}, 10);
        ViewPlace view(source);
        view.setGeometry(kHeight, kRow, kMargin);
        QCOMPARE(view.origin().row.start, qsizetype(76));
        view.scrollBy(-1);
        QVERIFY(!view.atEnd());
        view.scrollBy(rows);
        QCOMPARE(view.origin().row.start, top);
        QCOMPARE(view.atEnd(), atEnd);
    }

    void ensureVisible()
    {
        FixedRows rows(std::vector<qsizetype>(40, 4), 10);
        ViewPlace view(rows);
        view.setGeometry(kHeight, kRow, kMargin);
        view.setTop(rows.lineStart(10));
        QVERIFY(!view.atEnd());
        // Above: to the top.
        view.ensureVisible(rows.lineStart(5) + 2);
        QCOMPARE(view.origin().row.start, rows.lineStart(5));
        // On screen: no move.
        view.ensureVisible(rows.lineStart(14));
        QCOMPARE(view.origin().row.start, rows.lineStart(5));
        // Below: the last row wholly on screen.
        view.ensureVisible(rows.lineStart(20));
        QCOMPARE(view.yOf(rows.lineStart(20)), 9 * kRow);
        QCOMPARE(view.origin().row.start, rows.lineStart(11));
    }

    // A page down starts at the first row not wholly on screen, the last row with its margin; a
    // page up goes up a screen's height; none on the last or the first page.
    void pages()
    {
        FixedRows rows(std::vector<qsizetype>(40, 4), 10);
        ViewPlace view(rows);
        view.setGeometry(kHeight, kRow, kMargin);
        view.setTop(0);
        // From the margin, rows 0 to 8 are whole, row 9 at 94 is not.
        QCOMPARE(view.pageDownTop(), rows.lineStart(9));
        QCOMPARE(view.pageUpTop(), std::nullopt);
        view.setTop(rows.lineStart(9));
        QCOMPARE(view.pageDownTop(), rows.lineStart(19));
        QCOMPARE(view.pageUpTop(), rows.lineStart(0));
        view.setTop(rows.lineStart(25));
        QCOMPARE(view.pageUpTop(), rows.lineStart(15));
        view.toEnd();
        QCOMPARE(view.pageDownTop(), std::nullopt);
        // A row above the end's top, rows 30 to 39 fill the view to its bottom, with no room for
        // the margin below the last one: the page goes on, to the end, a row down.
        view.setTop(rows.lineStart(30));
        QVERIFY(!view.atEnd());
        QCOMPARE(view.pageDownTop(), rows.lineStart(39));
        view.setTop(*view.pageDownTop());
        QVERIFY(view.atEnd());
        QCOMPARE(view.origin().row.start, rows.lineStart(31));
        // With room for it, the page is the last.
        view.setGeometry(kHeight + kMargin, kRow, kMargin);
        view.setTop(rows.lineStart(30));
        QVERIFY(!view.atEnd());
        QCOMPARE(view.pageDownTop(), std::nullopt);
    }

    // A view held where following paused stays held until it moves, to the end or anywhere.
    void heldUntilMoved()
    {
        FixedRows rows(std::vector<qsizetype>(40, 4), 10);
        ViewPlace view(rows);
        view.setGeometry(kHeight, kRow, kMargin);
        QVERIFY(!view.held());
        view.holdAt(view.origin().row.start);
        QVERIFY(view.held());
        QVERIFY(!view.atEnd());
        view.scrollBy(-1);
        QVERIFY(!view.held());
        view.holdAt(view.origin().row.start);
        view.toEnd();
        QVERIFY(!view.held());
        view.holdAt(rows.lineStart(20));
        view.setTop(rows.lineStart(20));
        QVERIFY(!view.held());
    }

    // Paging up from within a line by just its rows above the top, a plain text view goes past
    // the line's first row onto the line before; a page that crosses a line break does not.
    void aPageUpOntoTheFirstRowOfALine()
    {
        FixedRows rows({25, 120, 25, 200}, 10);
        ViewPlace view(rows);
        view.setGeometry(kHeight, kRow, kMargin);
        const qsizetype wrapped = rows.lineStart(1);
        // A page up is ten rows: from the wrapped line's eleventh row onto its first, and on.
        view.setTop(wrapped + 100);
        QCOMPARE(view.pageUpTop(), rows.lineStart(0) + 20);
        view.setTop(wrapped + 110);
        QCOMPARE(view.pageUpTop(), wrapped + 10);
        view.setTop(wrapped + 80);
        QCOMPARE(view.pageUpTop(), rows.lineStart(0) + 10);
    }

    // Following the end, a refresh moves the picture up by the rows that arrived and draws from
    // the last row pictured down, that row having grown.
    void aRefreshMovesThePicture()
    {
        FixedRows rows(std::vector<qsizetype>(20, 4), 10);
        ViewPlace view(rows);
        view.setGeometry(kHeight, kRow, kMargin);
        const ViewPlace::Picture picture = view.picture();
        QCOMPARE(picture.y, 8 * kRow);
        // The last line grows into a second row, and another line follows.
        rows.grow(15);
        rows.append(3);
        const ViewPlace::Step step = view.stepFrom(picture);
        QVERIFY(!step.whole);
        QCOMPARE(step.dy, -2 * kRow);
        QCOMPARE(step.from, 6 * kRow);

        // Held, the view stays; what it pictured is then scrolled past by a page of arrivals.
        view.holdAt(view.origin().row.start);
        const qsizetype top = view.origin().row.start;
        for (int i = 0; i < 12; ++i)
            rows.append(4);
        QCOMPARE(view.origin().row.start, top);
        view.toEnd();
        QVERIFY(view.stepFrom(picture).whole);
    }

    // Nothing pictured yet, or a log that fits: the view is drawn whole or from its first row.
    void aSmallLogIsDrawnFromTheMargin()
    {
        FixedRows rows({4}, 10);
        ViewPlace view(rows);
        view.setGeometry(kHeight, kRow, kMargin);
        QVERIFY(view.stepFrom({}).whole);
        const ViewPlace::Picture picture = view.picture();
        QCOMPARE(picture.y, kMargin);
        rows.append(4);
        const ViewPlace::Step step = view.stepFrom(picture);
        QCOMPARE(step.dy, 0);
        QCOMPARE(step.from, kMargin);
    }

    // Held for the reader, a view that follows stays at the top last painted, the rows the
    // reader saw, not at the end that arrived since; one that does not follow stays as it is.
    void aHoldKeepsWhatWasPainted()
    {
        FixedRows rows(std::vector<qsizetype>(20, 4), 10);
        ViewPlace view(rows);
        view.setGeometry(kHeight, kRow, kMargin);
        view.painted(true);
        const qsizetype painted = view.origin().row.start;
        rows.append(4);
        rows.append(4);
        QVERIFY(view.origin().row.start > painted);
        view.holdForTheReader();
        QCOMPARE(view.origin().row.start, painted);
        QVERIFY(view.held());

        view.setTop(rows.lineStart(3));
        view.holdForTheReader();
        QCOMPARE(view.origin().row.start, rows.lineStart(3));
        QVERIFY(!view.held());
    }

    void aClickLetsTheViewFollowAgain_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("follows");
        QTest::newRow("following, nothing selected") << u"following"_s << false << true;
        QTest::newRow("following, a selection made") << u"following"_s << true << false;
        QTest::newRow("scrolled up, nothing selected") << u"scrolled up"_s << false << false;
        QTest::newRow("paused for a selection, ended") << u"paused"_s << false << true;
        QTest::newRow("paused for a selection, another") << u"paused"_s << true << false;
    }

    // From the press to the release the view stays where the reader saw it, whatever arrives;
    // a click that leaves nothing selected lets it follow again where it followed at the press,
    // or had paused there for a selection.
    void aClickLetsTheViewFollowAgain()
    {
        QFETCH(QString, before);
        QFETCH(bool, selected);
        QFETCH(bool, follows);

        FixedRows rows(std::vector<qsizetype>(20, 4), 10);
        ViewPlace view(rows);
        view.setGeometry(kHeight, kRow, kMargin);
        view.painted(true);
        if (before == u"scrolled up")
            view.scrollBy(-3);
        else if (before == u"paused")
            view.holdForTheReader();
        const qsizetype top = view.origin().row.start;

        view.press();
        QVERIFY(!view.atEnd());
        rows.append(4);
        rows.append(4);
        QCOMPARE(view.origin().row.start, top);
        QCOMPARE(view.release(selected), follows);
        QCOMPARE(view.atEnd(), follows);
        QCOMPARE(view.origin().row.start, follows ? view.endTop().start : top);
    }

    // A part of the view painted where the view has moved since the last paint leaves no picture
    // to move: following then draws the view whole. In the place it was, the picture holds.
    void aPartPaintedElsewhereDropsThePicture_data()
    {
        QTest::addColumn<int>("scrolled");
        QTest::newRow("in place") << 0;
        QTest::newRow("a row up") << -1;
    }

    void aPartPaintedElsewhereDropsThePicture()
    {
        QFETCH(int, scrolled);

        FixedRows rows(std::vector<qsizetype>(20, 4), 10);
        ViewPlace view(rows);
        view.setGeometry(kHeight, kRow, kMargin);
        view.painted(true);
        view.scrollBy(scrolled);
        view.painted(false);
        view.toEnd();
        rows.append(4);
        const ViewPlace::Step step = view.step();
        QCOMPARE(step.whole, scrolled != 0);
        if (!step.whole)
            QCOMPARE(step.dy, -kRow);

        view.painted(true);
        view.forgetPainted();
        QVERIFY(view.step().whole);
    }
};

QTEST_MAIN(TestViewPlace)
#include "tst_view_place.moc"
