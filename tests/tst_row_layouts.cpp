#include "log_text.h"
#include "row_layouts.h"
#include "shown_text.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWidth = 300;
constexpr int kViewHeight = 200;

struct Layouts
{
    LogText log;
    ShownText text {log};
    RowLayouts rows {text};

    Layouts()
    {
        rows.setFormat(QFontDatabase::systemFont(QFontDatabase::FixedFont), 96, kWidth);
        rows.setViewHeight(kViewHeight);
    }
    std::weak_ptr<const QTextLayout> layoutOf(qsizetype position) const
    {
        return rows.drawingOf(rows.rowAt(position)).layout;
    }
    // Every row of the log looked at once, as a screen reader reading it all does: far more than
    // the layouts kept for the rows looked at lately hold.
    void lookAtEveryRow() const
    {
        for (Row row = rows.rowAt(0); row.next >= 0; row = rows.rowAt(row.next))
            rows.drawingOf(row);
    }
};

} // namespace

class TestRowLayouts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows on screen stay laid out while the rest of the log is looked at, in short lines,
    // each one layout, and in a long line, a layout a row.
    void pinnedRowsStayLaidOut_data()
    {
        QTest::addColumn<QString>("log");
        QString lines;
        for (int i = 0; i < 3000; ++i)
            lines += u"(10:15:%1) STATUS RING:OFF DIAL:OFF\r\n"_s.arg(i % 60, 2, 10, QChar(u'0'));
        QTest::newRow("short lines") << lines;
        QString words;
        for (int i = 0; i < 6000; ++i)
            words += u"word%1 "_s.arg(i);
        QTest::newRow("one long line") << words;
    }

    void pinnedRowsStayLaidOut()
    {
        QFETCH(QString, log);
        Layouts layouts;
        layouts.log.append(log);
        const qsizetype shown = layouts.rows.rowAt(0).next;
        const qsizetype notShown = layouts.text.size() / 2;
        const std::weak_ptr<const QTextLayout> shownLayout = layouts.layoutOf(shown);
        const std::weak_ptr<const QTextLayout> notShownLayout = layouts.layoutOf(notShown);
        layouts.rows.pin(0, kViewHeight / layouts.rows.rowHeight() + 1);

        layouts.lookAtEveryRow();
        layouts.lookAtEveryRow();

        QVERIFY(!shownLayout.expired());
        QVERIFY(layouts.layoutOf(shown).lock() == shownLayout.lock());
        // What is not on screen was let go of.
        QVERIFY(notShownLayout.expired());
    }

    // A row's drawing holds its layout whatever the layouts kept let go of meanwhile.
    void aDrawingOutlivesWhatIsKept()
    {
        Layouts layouts;
        layouts.log.append(u"(10:15:03) RING:OFF DIAL:OFF\r\n"_s.repeated(3000));
        const RowLayouts::Drawing drawing = layouts.rows.drawingOf(layouts.rows.rowAt(0));
        layouts.lookAtEveryRow();
        QCOMPARE(drawing.layout->text(), u"(10:15:03) RING:OFF DIAL:OFF"_s);
        QCOMPARE(drawing.layout->lineAt(drawing.textLine).textLength(), 28);
    }
};

QTEST_MAIN(TestRowLayouts)
#include "tst_row_layouts.moc"
