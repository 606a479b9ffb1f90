// How what the port reports becomes entries of the receive log: sequences of events, each stamped
// with the second of its place in the sequence (the first at 10:15:00), and the exact entries
// they make.
#include "arrival_assembler.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One event of a sequence. A step's index in its Steps list doubles as its time in seconds, so
// adding or removing a step shifts the stamps of every entry made after it.
struct Step
{
    // Each kind stands for one ArrivalAssembler call made in entries(). Bytes hands data over and
    // yields nothing by itself; the other five may each yield an entry.
    enum Kind { Bytes, Quiet, Cut, LineEvent, DeviceGone, Closing };
    Kind kind;
    QByteArray bytes;
};
using Steps = QList<Step>;

// A literal passed here becomes a QByteArray up to its first NUL, so a test byte of zero would
// need an explicit length.
Step in(const QByteArray &bytes)
{
    return {Step::Bytes, bytes};
}
const Step quiet {Step::Quiet, {}};
const Step cut {Step::Cut, {}};
const Step lineEvent {Step::LineEvent, {}};
const Step deviceGone {Step::DeviceGone, {}};
const Step closing {Step::Closing, {}};

} // namespace

class TestArrivalAssembler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Bytes are Shift_JIS: 0x94 0xad is 発, and 0x81, 0x82 and 0x94 are lead bytes that need a
    // trail.
    void entries_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("an arrival the line went quiet after")
            << Steps {in("STATUS RING:OFF DIAL:OFF\r\n"), quiet}
            << QStringList {u"(10:15:01) STATUS RING:OFF DIAL:OFF\r\n"_s};
        // Reads fall at seconds 0, 1 and 2 and quiet at 3, hence 10:15:03.
        QTest::newRow("reads back to back are one entry, stamped as it ends")
            << Steps {in("RI"), in("NG:"), in("OFF"), quiet}
            << QStringList {u"(10:15:03) RING:OFF"_s};
        QTest::newRow("two arrivals are two entries")
            << Steps {in("RING:"), quiet, in("OFF"), quiet}
            << QStringList {u"(10:15:01) RING:"_s, u"(10:15:03) OFF"_s};
        QTest::newRow("the line going quiet with nothing read is no entry")
            << Steps {quiet, in("OK"), quiet, quiet} << QStringList {u"(10:15:02) OK"_s};
        // 0x94 is held at second 0, and 0xad completes it at second 1.
        QTest::newRow("a character split across reads comes whole")
            << Steps {in("\x94"), in("\xad\x90\x4d\r\n"), quiet}
            << QStringList {u"(10:15:02) 発信\r\n"_s};

        // A lead byte that ends an arrival after which the line went quiet is noise.
        QTest::newRow("a lone lead byte, then the markers")
            << Steps {in("\x82"), quiet, in("RING:OFF DIAL:OFF\r\n"), quiet}
            << QStringList {u"(10:15:01) \ufffd"_s, u"(10:15:03) RING:OFF DIAL:OFF\r\n"_s};
        QTest::newRow("a lead byte, the line quiet, a byte that is no trail")
            << Steps {in("X\x81"), quiet, in("\r"), quiet}
            << QStringList {u"(10:15:01) X\ufffd"_s, u"(10:15:03) \r"_s};
        // The carriage return survives: the lead byte alone is replaced, without swallowing its
        // neighbour.
        QTest::newRow("a lead byte before a byte that is no trail")
            << Steps {in("\x81\r"), quiet} << QStringList {u"(10:15:01) \ufffd\r"_s};

        // A cut, at the read that finds the arrival as old as the cap.
        QTest::newRow("a cut arrival is an entry")
            << Steps {in("RING:"), cut, in("OFF"), quiet}
            << QStringList {u"(10:15:01) RING:"_s, u"(10:15:03) OFF"_s};
        // The first cut yields 発 and keeps 0x94. The next read, 0xad 0x94 0xad, then makes 発発 with
        // it and leaves nothing over for the cut at second 3.
        QTest::newRow("a lead byte that ends a cut arrival waits for its trail")
            << Steps {in("\x94\xad\x94"), cut, in("\xad\x94\xad"), cut, in("\x94\xad"), quiet}
            << QStringList {u"(10:15:01) 発"_s, u"(10:15:03) 発発"_s, u"(10:15:05) 発"_s};
        QTest::newRow("a lead byte waiting after a cut, then the line quiet: noise of its own")
            << Steps {in("\x94\xad\x94"), cut, quiet}
            << QStringList {u"(10:15:01) 発"_s, u"(10:15:02) \ufffd"_s};
        // The line event at second 1 has already taken OK. Unlike a line event, a cut with nothing
        // to take gives no bare prefix.
        QTest::newRow("a cut with nothing read since the last entry is no entry")
            << Steps {in("OK"), lineEvent, cut, quiet} << QStringList {u"(10:15:01) OK"_s};

        // A modem line's change or a line error.
        QTest::newRow("a line event on a quiet line is the prefix alone")
            << Steps {lineEvent, lineEvent} << QStringList {u"(10:15:00) "_s, u"(10:15:01) "_s};
        QTest::newRow("a line event takes what of the arrival has come")
            << Steps {in("RING"), lineEvent, in(":OFF"), quiet}
            << QStringList {u"(10:15:01) RING"_s, u"(10:15:03) :OFF"_s};
        // The held byte is neither shown nor dropped: the event at second 1 logs a bare prefix,
        // and the trail read at second 2 completes 発 for the quiet at second 3.
        QTest::newRow("a lead byte before a line event waits for its trail")
            << Steps {in("\x94"), lineEvent, in("\xad"), quiet}
            << QStringList {u"(10:15:01) "_s, u"(10:15:03) 発"_s};

        // The device going away, logged before anyone is told.
        QTest::newRow("the device gone with nothing waiting is the prefix alone")
            << Steps {in("RING:OFF"), quiet, deviceGone, closing}
            << QStringList {u"(10:15:01) RING:OFF"_s, u"(10:15:02) "_s};
        // Closing at second 2 adds nothing, since the device's going has already emptied what was
        // waiting.
        QTest::newRow("the device gone takes what was waiting, a lead byte as noise")
            << Steps {in("OK \x94"), deviceGone, closing}
            << QStringList {u"(10:15:01) OK \ufffd"_s};
        QTest::newRow("the device gone after a cut that kept a lead byte")
            << Steps {in("\x94\xad\x94"), cut, deviceGone}
            << QStringList {u"(10:15:01) 発"_s, u"(10:15:02) \ufffd"_s};

        // The port closing: what was still waiting is its last entry.
        QTest::newRow("closing logs the arrival still under way, a lead byte as noise")
            << Steps {in("RING:OFF \x94"), closing}
            << QStringList {u"(10:15:01) RING:OFF \ufffd"_s};
        QTest::newRow("closing after a cut that kept a lead byte shows it as noise")
            << Steps {in("\x94\xad\x94"), cut, closing}
            << QStringList {u"(10:15:01) 発"_s, u"(10:15:02) \ufffd"_s};
        QTest::newRow("closing with nothing waiting is no entry")
            << Steps {in("OK"), quiet, closing} << QStringList {u"(10:15:01) OK"_s};
        // The same assembler serves both ports. Closing at second 2 gives up the held 0x94, so the
        // later 0xad stands alone as half-width ｭ; had the lead byte stayed, the two would have
        // made 発.
        QTest::newRow("the next port's bytes are not joined to the last one's lead byte")
            << Steps {in("\x94\xad\x94"), cut, closing, in("\xad"), quiet}
            << QStringList {u"(10:15:01) 発"_s, u"(10:15:02) \ufffd"_s, u"(10:15:04) ｭ"_s};
    }

    void entries()
    {
        QFETCH(Steps, steps);
        QFETCH(QStringList, entries);

        // Both the loop index and the clock. The assembler's lambda holds it by reference, so it
        // is declared first and outlives the assembler.
        int at = 0;
        ArrivalAssembler arrivals([&at] { return QTime(10, 15, 0).addSecs(at); });
        QStringList made;
        // Tells no entry from an empty one: nullopt is skipped, while a bare time prefix is a
        // value and is kept.
        const auto add = [&made](const std::optional<QString> &entry) {
            if (entry)
                made.append(*entry);
        };
        for (; at < steps.size(); ++at) {
            const Step &step = steps[at];
            // There is no default, so a kind added without a case would do nothing yet still take
            // up a second.
            switch (step.kind) {
            case Step::Bytes:
                arrivals.bytes(step.bytes);
                break;
            case Step::Quiet:
                add(arrivals.quiet());
                break;
            case Step::Cut:
                add(arrivals.cut());
                break;
            case Step::LineEvent:
                add(arrivals.lineEvent());
                break;
            case Step::DeviceGone:
                add(arrivals.deviceGone());
                break;
            case Step::Closing:
                add(arrivals.closing());
                break;
            }
        }
        // Compares the whole list, so a surplus, missing or reordered entry fails as well as a
        // wrong stamp or text.
        QCOMPARE(made, entries);
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(TestArrivalAssembler)
#include "tst_arrival_assembler.moc"
