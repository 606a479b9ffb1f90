#include "shift_jis.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestShiftJis : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void asciiPassesBothWays()
    {
        QByteArray bytes;
        for (int b = 0; b < 0x80; ++b)
            bytes.append(char(b));
        const QString text = ShiftJis::Decoder().decode(bytes);
        QCOMPARE(text, QString::fromLatin1(bytes));
        QCOMPARE(ShiftJis::encode(text), bytes);
    }

    void decoding_data()
    {
        QTest::addColumn<QList<QByteArray>>("arrivals");
        QTest::addColumn<QStringList>("texts");

        const QByteArray hassin("\x94\xad\x90\x4d"); // 発信
        QTest::newRow("two-byte characters") << QList {hassin} << QStringList {u"発信"_s};
        QTest::newRow("character split across arrivals")
            << QList {hassin.left(1), hassin.mid(1)} << QStringList {QString(), u"発信"_s};
        QTest::newRow("half-width katakana")
            << QList {QByteArray("\xb6\xde\xdf")} << QStringList {u"ｶﾞﾟ"_s};
        QTest::newRow("bytes that are never characters")
            << QList {QByteArray("A\x80"
                                 "B\xa0"
                                 "C\xfd\xfe\xff"
                                 "D")}
            << QStringList {u"A\ufffdB\ufffdC\ufffd\ufffd\ufffdD"_s};
        QTest::newRow("lead byte without trail keeps the next byte")
            << QList {QByteArray("\x81 Z\x81\r\n")} << QStringList {u"\ufffd Z\ufffd\r\n"_s};
        QTest::newRow("unassigned pair")
            << QList {QByteArray("\x85\x40Z")} << QStringList {u"\ufffdZ"_s};
        QTest::newRow("lead byte split before a non-trail")
            << QList {QByteArray("X\x81"), QByteArray("\x0d")}
            << QStringList {u"X"_s, u"\ufffd\r"_s};
        QTest::newRow("NUL in the middle")
            << QList {QByteArray("RING:OFF\0DIAL:OFF", 17)}
            << QStringList {QString::fromLatin1("RING:OFF\0DIAL:OFF", 17)};
    }

    void decoding()
    {
        QFETCH(QList<QByteArray>, arrivals);
        QFETCH(QStringList, texts);

        ShiftJis::Decoder decoder;
        QStringList decoded;
        for (const QByteArray &arrival : arrivals)
            decoded << decoder.decode(arrival);
        QCOMPARE(decoded, texts);
    }

    void encoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("number as typed") << u"0120-000-000"_s << QByteArray("0120-000-000");
        QTest::newRow("full-width digits")
            << u"０１２０"_s << QByteArray("\x82\x4f\x82\x50\x82\x51\x82\x4f");
        QTest::newRow("kanji") << u"発信"_s << QByteArray("\x94\xad\x90\x4d");
        QTest::newRow("no encoding") << u"1€2"_s << QByteArray("1?2");
        QTest::newRow("outside the BMP is one question mark") << u"1😀2"_s << QByteArray("1?2");
        QTest::newRow("lone surrogate") << QString(QChar(0xd800)) << QByteArray("?");
    }

    void encoding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(ShiftJis::encode(text), bytes);
    }
};

QTEST_GUILESS_MAIN(TestShiftJis)
#include "tst_shift_jis.moc"
