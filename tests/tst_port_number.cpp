/*
 * Checks how text typed as a port number becomes a 16-bit number, or no number at all. Each row
 * pairs an input with whether a result is expected and which one, and one test function runs the
 * conversion on every row. Text with no digits to read converts to 0, while only a value outside
 * -32768 to 32767 gives an empty result. The rows share no state, so their order does not matter.
 */
#include "port_number.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestPortNumber : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before conversion() because of the _data suffix, then calls conversion()
    // once per row. Where `fits` is false, the 0 under `number` is a filler that is not compared.
    void conversion_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<int>("number");

        QTest::newRow("plain") << u"3"_s << true << 3;
        QTest::newRow("blanks around") << u" 3 "_s << true << 3;
        QTest::newRow("tab and line feed") << u"\t3\n"_s << true << 3;
        // Blanks are dropped before the digits are read, so a gap does not end the number.
        QTest::newRow("blank inside joins digits") << u"3 4"_s << true << 34;
        QTest::newRow("trailing letters") << u"3abc"_s << true << 3;
        // A tie goes to the even neighbour: 3.5 gives 4, while 2.5 in the next row gives 2.
        QTest::newRow("half rounds up to even") << u"3.5"_s << true << 4;
        QTest::newRow("half rounds down to even") << u"2.5"_s << true << 2;
        QTest::newRow("above half") << u"2.51"_s << true << 3;
        QTest::newRow("empty") << QString() << true << 0;
        QTest::newRow("letters only") << u"abc"_s << true << 0;
        QTest::newRow("sign only") << u"-"_s << true << 0;
        QTest::newRow("point only") << u"."_s << true << 0;
        QTest::newRow("leading point") << u".6"_s << true << 1;
        QTest::newRow("negative") << u"-1"_s << true << -1;
        QTest::newRow("plus sign") << u"+7"_s << true << 7;
        QTest::newRow("exponent") << u"1e1"_s << true << 10;
        // 25E-1 is 2.5, so the exponent is applied before the tie rounds to 2.
        QTest::newRow("exponent with sign") << u"25E-1"_s << true << 2;
        QTest::newRow("exponent without digits") << u"3e"_s << true << 3;
        QTest::newRow("hexadecimal") << u"&H3"_s << true << 3;
        QTest::newRow("hexadecimal lower case") << u"&hff"_s << true << 255;
        QTest::newRow("octal") << u"&O17"_s << true << 15;
        QTest::newRow("octal stops at 8") << u"&O18"_s << true << 1;
        QTest::newRow("prefix without digits") << u"&H"_s << true << 0;
        // Unlike the tab and line feed above, a carriage return is not dropped: 34 here would mean
        // that it was.
        QTest::newRow("carriage return ends the number") << u"3\r4"_s << true << 3;
        QTest::newRow("full-width digit is not a digit") << u"\uff13"_s << true << 0;
        QTest::newRow("largest") << u"32767"_s << true << 32767;
        QTest::newRow("smallest") << u"-32768"_s << true << -32768;
        QTest::newRow("rounds into range") << u"32767.4"_s << true << 32767;
        // The range is checked after rounding: 32767.5 ties to the even 32768, one too many.
        QTest::newRow("rounds out of range") << u"32767.5"_s << false << 0;
        QTest::newRow("too large") << u"40000"_s << false << 0;
        QTest::newRow("too small") << u"-32769"_s << false << 0;
        QTest::newRow("hexadecimal too large") << u"&H10000"_s << false << 0;
        // &H and &O digits are two's complement in the smallest of 16, 32 and 64 bits that
        // holds them.
        QTest::newRow("&HFFFF") << u"&HFFFF"_s << true << -1;
        QTest::newRow("&HFFFE") << u"&HFFFE"_s << true << -2;
        // 0xF111 is 61713, and 61713 - 65536 = -3823.
        QTest::newRow("&HF111") << u"&HF111"_s << true << -3823;
        QTest::newRow("&H8000") << u"&H8000"_s << true << -32768;
        QTest::newRow("&H7FFF") << u"&H7FFF"_s << true << 32767;
        QTest::newRow("&O177777") << u"&O177777"_s << true << -1;
        QTest::newRow("&O100000") << u"&O100000"_s << true << -32768;
        // Twenty bits need the 32-bit width, where the top bit is clear: the value stays 1048575,
        // out of range.
        QTest::newRow("&HFFFFF") << u"&HFFFFF"_s << false << 0;
        QTest::newRow("&HFFFFFFFF") << u"&HFFFFFFFF"_s << true << -1;
        QTest::newRow("&HFFFFFDDD") << u"&HFFFFFDDD"_s << true << -547;
        QTest::newRow("&H80000000") << u"&H80000000"_s << false << 0;
        QTest::newRow("&HFFFFFFFFFFFF") << u"&HFFFFFFFFFFFF"_s << false << 0;
        QTest::newRow("&HFFFFFFFFFFFFFFFD") << u"&HFFFFFFFFFFFFFFFD"_s << true << -3;
        // The width follows the value, not the count of digits typed.
        QTest::newRow("leading zeros do not widen") << u"&H0000FFFF"_s << true << -1;
        QTest::newRow("more than 64 bits") << u"&H1FFFFFFFFFFFFFFFF"_s << false << 0;
        QTest::newRow("blanks dropped first") << u"  &H FFF E"_s << true << -2;
        QTest::newRow("huge exponent") << u"1e400"_s << false << 0;
        QTest::newRow("tiny exponent") << u"1e-400"_s << true << 0;
        // The exponent itself is too big for a 64-bit integer, yet the result must still be 0.
        QTest::newRow("endless negative exponent") << u"5e-99999999999999999999"_s << true << 0;
        QTest::newRow("endless positive exponent") << u"5e99999999999999999999"_s << false << 0;
        QTest::newRow("endless digits before a small exponent")
            << QString(500, u'9') + u"e-450"_s << false << 0;
        QTest::newRow("endless digits") << QString(500, u'9') << false << 0;
    }

    void conversion()
    {
        QFETCH(QString, field);
        QFETCH(bool, fits);
        QFETCH(int, number);

        const std::optional<qint16> result = portNumberFromText(field);
        QCOMPARE(result.has_value(), fits);
        // An empty optional must not be dereferenced.
        if (fits)
            QCOMPARE(int(*result), number);
    }
};

QTEST_GUILESS_MAIN(TestPortNumber)
#include "tst_port_number.moc"
