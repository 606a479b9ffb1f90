#include "x11_images.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TstX11Images : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Korvane paints without a shared segment unless the user has chosen: a value of the user's
    // own, even an empty one, is kept as it is.
    void sharedSegmentOnlyByChoice_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("not set") << std::optional<QByteArray>() << "1"_ba;
        QTest::newRow("set to 1") << std::optional<QByteArray>("1"_ba) << "1"_ba;
        QTest::newRow("set to 0") << std::optional<QByteArray>("0"_ba) << "0"_ba;
        QTest::newRow("set empty") << std::optional<QByteArray>(""_ba) << ""_ba;
    }
    void sharedSegmentOnlyByChoice()
    {
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(QByteArray, after);
        if (before)
            qputenv("QT_XCB_NO_MITSHM", *before);
        else
            qunsetenv("QT_XCB_NO_MITSHM");
        preferPlainX11Images();
        QVERIFY(qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"));
        QCOMPARE(qgetenv("QT_XCB_NO_MITSHM"), after);
    }
};

QTEST_GUILESS_MAIN(TstX11Images)
#include "tst_x11_images.moc"
