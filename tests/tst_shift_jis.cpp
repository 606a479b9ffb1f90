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
        QTest::newRow("unassigned pair with an ASCII trail keeps the trail")
            << QList {QByteArray("\x85\x40Z")} << QStringList {u"\ufffd@Z"_s};
        QTest::newRow("noise byte before the idle answer")
            << QList {QByteArray("\x85RING:OFF DIAL:OFF")}
            << QStringList {u"\ufffdRING:OFF DIAL:OFF"_s};
        QTest::newRow("noise byte split from the answer")
            << QList {QByteArray("X\x85"), QByteArray("RING:OFF")}
            << QStringList {u"X"_s, u"\ufffdRING:OFF"_s};
        QTest::newRow("assigned pair with an ASCII trail is its character")
            << QList {QByteArray("\x82\x52R")} << QStringList {u"３R"_s};
        QTest::newRow("unassigned pair with a non-ASCII trail is one")
            << QList {QByteArray("\x85\x85R\x85\xa1R")} << QStringList {u"\ufffdR\ufffdR"_s};
        QTest::newRow("lead byte before a byte that is never a trail is one")
            << QList {QByteArray("\x81\xffR")} << QStringList {u"\ufffdR"_s};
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

    // The device speaks the Windows form of Shift_JIS (windows-31j): NEC's row 13, NEC's selection
    // of IBM's extensions and IBM's own, and the full-width forms where plain Shift_JIS has the
    // ASCII-looking ones. Each row decodes to its character; a character held twice encodes as
    // Windows encodes it: JIS X 0208's rows before NEC's row 13, NEC's row 13 before IBM's
    // extensions, and IBM's extensions before NEC's selection of them.
    void windows31j_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");

        const auto row
            = [](const char *name, const char *bytes, char16_t c, const char *encoded = nullptr) {
                  QTest::newRow(name) << QByteArray(bytes) << QString(QChar(c))
                                      << QByteArray(encoded ? encoded : bytes);
              };
        row("NEC row 13: circled digit one", "\x87\x40", u'\u2460');
        row("NEC row 13: Roman numeral one", "\x87\x54", u'\u2160');
        row("NEC row 13: numero sign", "\x87\x82", u'\u2116');
        row("NEC row 13, also in JIS X 0208", "\x87\x90", u'\u2252', "\x81\xe0");
        row("NEC-selected IBM extension", "\xed\x40", u'\u7e8a', "\xfa\x5c");
        row("IBM extension: small Roman numeral one", "\xfa\x40", u'\u2170');
        row("IBM extension: last character", "\xfc\x4b", u'\u9ed1');
        row("IBM extension held by NEC's row 13 too: Roman numeral one", "\xfa\x4a", u'\u2160',
            "\x87\x54");
        row("IBM extension held by NEC's selection too", "\xfa\x5c", u'\u7e8a');
        row("IBM extension held by NEC's row 13 too: stock company", "\xfa\x58", u'\u3231',
            "\x87\x8a");
        row("full-width reverse solidus", "\x81\x5f", u'\uff3c');
        row("full-width tilde", "\x81\x60", u'\uff5e');
        row("parallel to", "\x81\x61", u'\u2225');
        row("full-width hyphen-minus", "\x81\x7c", u'\uff0d');
        row("full-width cent sign", "\x81\x91", u'\uffe0');
        row("full-width pound sign", "\x81\x92", u'\uffe1');
        row("full-width not sign", "\x81\xca", u'\uffe2');
    }

    void windows31j()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(ShiftJis::Decoder().decode(bytes), text);
        QCOMPARE(ShiftJis::encode(text), encoded);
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
