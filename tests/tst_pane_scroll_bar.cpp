#include "pane_scroll_bar.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

constexpr qsizetype kGiB = qsizetype(1) << 30;

} // namespace

// The bar's values stand for positions of the log; a log of more positions than an int counts
// is counted in steps of several.
class TestPaneScrollBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void positionsMapOntoTheRange_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("a short log") << qsizetype(5000);
        QTest::newRow("a gigabyte") << kGiB;
        QTest::newRow("past an int") << 3 * kGiB;
        QTest::newRow("far past an int") << 40 * kGiB;
    }

    // However long the log, the end's top is the bar's maximum, a view above it a value below,
    // and a value stands for a top at most a step before the position it shows.
    void positionsMapOntoTheRange()
    {
        QFETCH(qsizetype, size);

        PaneScrollBar bar;
        const qsizetype endTop = size - 300;
        const qsizetype top = size / 3 + 7;
        bar.showView({size, endTop, top, top + 900, false});
        QCOMPARE(bar.minimum(), 0);
        QCOMPARE(bar.maximum(), bar.valueOf(endTop));
        QVERIFY(bar.maximum() <= std::numeric_limits<int>::max() / 2);
        QCOMPARE(bar.value(), bar.valueOf(top));
        QVERIFY(bar.value() < bar.maximum());
        QVERIFY(bar.pageStep() >= 1);

        const std::optional<qsizetype> back = bar.topAt(bar.value());
        QVERIFY(back);
        QVERIFY(*back <= top);
        QCOMPARE(bar.valueOf(*back), bar.value());
        // A step is as few positions as the range allows.
        QVERIFY(top - *back < 2 * qMax<qsizetype>(1, size >> 30));
        QCOMPARE(bar.topAt(bar.maximum()), std::nullopt);

        QVERIFY(!bar.showView({size, endTop, endTop, size, true}));
        QCOMPARE(bar.value(), bar.maximum());
    }

    // Only the reader's moves of the bar are told, not those that show where the view went; and
    // the bar says when it comes or goes, with a log that fits the view or no longer does.
    void onlyTheReadersMovesAreTold()
    {
        PaneScrollBar bar;
        QSignalSpy moved(&bar, &PaneScrollBar::movedByReader);
        QVERIFY(bar.showView({500, 0, 0, 500, true}));
        QVERIFY(bar.showView({10000, 9000, 2000, 2500, false}));
        // A range that shrinks under the value moves it too.
        QVERIFY(!bar.showView({10000, 1000, 1000, 1500, true}));
        QCOMPARE(moved.count(), 0);
        bar.setSliderPosition(400);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.first().first().toInt(), 400);
    }
};

QTEST_MAIN(TestPaneScrollBar)
#include "tst_pane_scroll_bar.moc"
