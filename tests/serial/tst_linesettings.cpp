// The line settings grammar on its own, without a port: which texts are taken and what each
// field of an accepted one reads as.
#include "serial/linesettings.h"

#include <QtTest>

// Good texts are checked field by field, bad ones just for being refused. The grammar is strict:
// four fields split by commas, with no blanks trimmed and no part left over.
class TestLineSettings : public QObject
{
    Q_OBJECT

private slots:
    void shouldReadEachFieldOfAGoodText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("parity"); // 0 none, 1 even, 2 odd
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopBits");
        QTest::newRow("9600,N,8,1") << "9600,N,8,1" << 9600 << 0 << 8 << 1;
        QTest::newRow("2400,N,8,1") << "2400,N,8,1" << 2400 << 0 << 8 << 1;
        QTest::newRow("14400,N,8,1") << "14400,N,8,1" << 14400 << 0 << 8 << 1;
        QTest::newRow("19200,N,8,2") << "19200,N,8,2" << 19200 << 0 << 8 << 2;
        QTest::newRow("9600,O,5,2") << "9600,O,5,2" << 9600 << 2 << 5 << 2;
        QTest::newRow("4800,E,7,1") << "4800,E,7,1" << 4800 << 1 << 7 << 1;
        // The largest rate an int of 32 bits can hold is still taken, so the parser sets no lower
        // limit of its own on it.
        QTest::newRow("rate at the 32-bit limit")
            << "2147483647,N,6,1" << 2147483647 << 0 << 6 << 1;
    }
    void shouldReadEachFieldOfAGoodText()
    {
        QFETCH(QString, text);
        QFETCH(int, rate);
        QFETCH(int, parity);
        QFETCH(int, dataBits);
        QFETCH(int, stopBits);
        const std::optional<LineSettings> s = parseLineSettings(text.toStdString());
        // A failed QVERIFY leaves the slot, so s is not dereferenced when it is empty.
        QVERIFY(s.has_value());
        QCOMPARE(s->baudRate, rate);
        // The parity column is an index into this array, so its order must stay none, even, odd as
        // the column's comment says; "9600,O,5,2" gives 2 and so Parity::Odd.
        const Parity parities[] = {Parity::None, Parity::Even, Parity::Odd};
        QVERIFY(s->parity == parities[parity]);
        QCOMPARE(s->dataBits, dataBits);
        QCOMPARE(s->stopBits, stopBits);
    }

    void shouldRefuseAnyOtherText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("rate only") << "9600";
        QTest::newRow("three fields") << "9600,N,8";
        QTest::newRow("trailing comma") << "9600,N,8,1,";
        QTest::newRow("rate 0") << "0,N,8,1";
        QTest::newRow("negative rate") << "-9600,N,8,1";
        QTest::newRow("plus sign on rate") << "+9600,N,8,1";
        // Must be refused as too large and neither wrapped nor cut to some other rate.
        QTest::newRow("rate beyond 32 bits") << "99999999999,N,8,1";
        // The letters O stand where zeros belong. A conversion that stops at the first non-digit
        // would read this as 96.
        QTest::newRow("letters in rate") << "96OO,N,8,1";
        QTest::newRow("blank before rate") << " 9600,N,8,1";
        // A blank at the end counts as leftover text, just as the one before the rate does.
        QTest::newRow("blank after stop bits") << "9600,N,8,1 ";
        QTest::newRow("empty parity") << "9600,,8,1";
        QTest::newRow("parity X") << "9600,X,8,1";
        QTest::newRow("parity word") << "9600,NN,8,1";
        QTest::newRow("9 data bits") << "9600,N,9,1";
        QTest::newRow("4 data bits") << "9600,N,4,1";
        QTest::newRow("3 stop bits") << "9600,N,8,3";
        QTest::newRow("0 stop bits") << "9600,N,8,0";
        // Reading just the leading digit would take this as 1 stop bit; the whole field has to
        // match.
        QTest::newRow("1.5 stop bits") << "9600,N,8,1.5";
    }
    void shouldRefuseAnyOtherText()
    {
        QFETCH(QString, text);
        QVERIFY(!parseLineSettings(text.toStdString()).has_value());
    }
};

QTEST_MAIN(TestLineSettings)
#include "tst_linesettings.moc"
