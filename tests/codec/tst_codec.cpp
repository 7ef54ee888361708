// The codec against the worked examples the sensor's users know, and an independent bitwise
// CRC so the table-driven one cannot drift.
#include "codec/crc16.h"
#include "codec/hextext.h"
#include "codec/number.h"
#include "codec/numbertext.h"

#include <QtTest>

#include <cmath>
#include <vector>

// Checks the codec's free functions with tables of inputs and expected results: checksums, hex
// texts, number parsing, rounding and fixed-point texts. Most tests come in pairs, a _data()
// method that fills the columns and a method of the same name that runs once per row. The checksum
// test compares Crc16() both with the listed bytes and with referenceCrc(), so an error in a row
// and an error in the codec can be told apart. Nothing is shared between tests, and the metatype
// declaration is what allows a byte vector to be a column.
Q_DECLARE_METATYPE(std::vector<std::uint8_t>)

namespace {

// Takes ints so that rows can mix decimal and hex literals without a cast on each; the cast here
// keeps the low eight bits, so entries belong in 0 to 255.
std::vector<std::uint8_t> bytes(std::initializer_list<int> list)
{
    std::vector<std::uint8_t> out;
    for (int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// Straight from the algorithm's description, bit by bit.
std::uint16_t referenceCrc(const std::vector<std::uint8_t>& data, std::size_t count)
{
    // Modbus CRC-16 starts from all ones; with a start of zero, leading zero bytes would leave the
    // register unchanged.
    std::uint16_t reg = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        // The byte enters at the low end because this form of the CRC shifts right; 0xA001 is the
        // polynomial 0x8005 with its bits reversed to match.
        reg ^= data[i];
        for (int k = 0; k < 8; ++k)
            reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001) : reg >> 1;
    }
    return reg;
}

} // namespace

class TestCodec : public QObject
{
    Q_OBJECT

private slots:
    void crcOfRequests_data()
    {
        QTest::addColumn<std::vector<std::uint8_t>>("frame");
        QTest::addColumn<int>("hi");
        QTest::addColumn<int>("lo");
        // The pair after the arrow is in the order sent, which is low byte of the register first.
        QTest::newRow("01 03 00 00 00 01 -> 84 0A") << bytes({1, 3, 0, 0, 0, 1}) << 0x84 << 0x0A;
        QTest::newRow("02 03 00 00 00 02 -> C4 38") << bytes({2, 3, 0, 0, 0, 2}) << 0xC4 << 0x38;
        QTest::newRow("01 03 00 00 00 02 -> C4 0B") << bytes({1, 3, 0, 0, 0, 2}) << 0xC4 << 0x0B;
        QTest::newRow("02 03 00 0A 00 01 -> A4 3B") << bytes({2, 3, 0, 10, 0, 1}) << 0xA4 << 0x3B;
        QTest::newRow("FA 03 00 00 00 01 -> 91 81") << bytes({250, 3, 0, 0, 0, 1}) << 0x91 << 0x81;
        QTest::newRow("01 06 0B 00 00 02 -> 0A 2F") << bytes({1, 6, 11, 0, 0, 2}) << 0x0A << 0x2F;
        QTest::newRow("01 06 0A 00 27 10 -> 90 2E")
            << bytes({1, 6, 10, 0, 0x27, 0x10}) << 0x90 << 0x2E;
        QTest::newRow("02 03 00 08 00 01 -> 05 FB") << bytes({2, 3, 0, 8, 0, 1}) << 0x05 << 0xFB;
    }
    void crcOfRequests()
    {
        QFETCH(std::vector<std::uint8_t>, frame);
        QFETCH(int, hi);
        QFETCH(int, lo);
        // The second argument is the index of the last byte covered, not a count: 5 takes in six
        // bytes, the same six that referenceCrc() is given as a count of 6 below.
        const CrcBytes crc = Crc16(frame, 5);
        QCOMPARE(int(crc.HiByte), hi);
        QCOMPARE(int(crc.LoByte), lo);
        const std::uint16_t ref = referenceCrc(frame, 6);
        // HiByte holds the low half of the register, since it is the byte sent first. For 01 03 00
        // 00 00 01 the register is 0x0A84, so HiByte is 84 and LoByte is 0A.
        QCOMPARE(int(ref & 0xFF), hi);
        QCOMPARE(int(ref >> 8), lo);
    }

    void crcCoversOnlyPositionsUpToJ()
    {
        auto frame = bytes({1, 3, 0, 0, 0, 1, 0x55, 0xAA});
        const CrcBytes a = Crc16(frame, 5);
        // These two bytes lie behind position 5, so changing them must leave the checksum as it
        // was.
        frame[6] = 0x12;
        frame[7] = 0x34;
        const CrcBytes b = Crc16(frame, 5);
        QCOMPARE(int(a.HiByte), int(b.HiByte));
        QCOMPARE(int(a.LoByte), int(b.LoByte));
        QCOMPARE(int(a.HiByte), 0x84);
        // A j past the end is clamped to the sequence, never read beyond it.
        const CrcBytes c = Crc16(std::span(frame).first(6), 7);
        // Index 7 was asked of a span of six bytes, so the result must equal the one for index 5.
        QCOMPARE(int(c.HiByte), 0x84);
        // A complete frame checks to zero.
        QCOMPARE(crc16Register(bytes({1, 3, 0, 0, 0, 1, 0x84, 0x0A})), std::uint16_t(0));
    }

    // The two formats part only at 10 to 15, where the pattern form drops the leading zero: 10
    // gives "0A" in one and "A" in the other. 0 to 9 keep two characters in both, so the pattern
    // form is not simply unpadded hex.
    void byteTexts_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("formatHex");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("0") << 0 << "00"
                           << "00";
        QTest::newRow("9") << 9 << "09"
                           << "09";
        QTest::newRow("10") << 10 << "0A"
                            << "A";
        QTest::newRow("15") << 15 << "0F"
                            << "F";
        QTest::newRow("16") << 16 << "10"
                            << "10";
        QTest::newRow("171") << 171 << "AB"
                             << "AB";
        QTest::newRow("255") << 255 << "FF"
                             << "FF";
    }
    void byteTexts()
    {
        QFETCH(int, byte);
        QFETCH(QString, formatHex);
        QFETCH(QString, pattern);
        QCOMPARE(QString::fromStdString(FormatHex(static_cast<std::uint8_t>(byte))), formatHex);
        QCOMPARE(QString::fromStdString(patternHex(static_cast<std::uint8_t>(byte))), pattern);
    }

    void requestAndReplyTexts()
    {
        const auto frame = bytes({2, 3, 0, 10, 0, 1, 0xA4, 0x3B});
        QCOMPARE(requestText(frame, HexRule::FormatHex), std::string("02 03 00 0A 00 01 A4 3B "));
        // Only the byte 0A gets shorter; the rule is applied byte by byte, so this text is one
        // character less than the one above and a fixed width of three per byte cannot be assumed.
        QCOMPARE(requestText(frame, HexRule::Pattern), std::string("02 03 00 A 00 01 A4 3B "));
        const auto measurement = bytes({2, 3, 0, 0, 0, 2, 0xC4, 0x38});
        const std::string text = requestText(measurement, HexRule::FormatHex);
        // Eight bytes at two digits and a blank each make 24: in a request the blank follows every
        // byte, the last one included.
        QCOMPARE(text.size(), std::size_t(24));
        QCOMPARE(text.back(), ' ');

        const std::string reply = replyText(bytes({2, 6, 11, 0, 0, 5, 0x4B, 0xDE}));
        // A reply has its blanks in front instead, so it starts with one and ends without; seven
        // bytes again give 7 * 3 = 21 characters, and no bytes give an empty text.
        QCOMPARE(reply, std::string(" 02 06 0B 00 00 05 4B DE"));
        QCOMPARE(replyText(bytes({1, 3, 2, 0, 0x64, 0xB9, 0xAF})).size(), std::size_t(21));
        QCOMPARE(replyText({}), std::string());
    }

    // In the refused rows the value is only a filler and is not compared.
    void numericGrammar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<double>("value");
        QTest::newRow("' 12 '") << " 12 " << true << 12.0;
        QTest::newRow("'-3.5e1'") << "-3.5e1" << true << -35.0;
        QTest::newRow("'+7'") << "+7" << true << 7.0;
        QTest::newRow("'.5'") << ".5" << true << 0.5;
        QTest::newRow("'5.'") << "5." << true << 5.0;
        QTest::newRow("'1E+2'") << "1E+2" << true << 100.0;
        // Tabs and blanks are allowed around a number, but a newline is not, as the last row
        // shows.
        QTest::newRow("'\\t3\\t'") << "\t3\t" << true << 3.0;
        QTest::newRow("'-0'") << "-0" << true << 0.0;
        QTest::newRow("' -0012 '") << " -0012 " << true << -12.0;
        QTest::newRow("15 digits, exact") << "999999999999999" << true << 999999999999999.0;
        // 2^53 + 1 has no double; the nearest is 2^53 (ties to even).
        QTest::newRow("16 digits, rounded") << "9007199254740993" << true << 9007199254740992.0;
        QTest::newRow("'+'") << "+" << false << 0.0;
        QTest::newRow("'- 1'") << "- 1" << false << 0.0;
        // Too small and too large are treated differently: 1e-400 is accepted as 0, while 1e400
        // yields no number.
        QTest::newRow("tiny underflows to 0") << "1e-400" << true << 0.0;
        QTest::newRow("'1e'") << "1e" << false << 0.0;
        QTest::newRow("'.'") << "." << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blanks only") << "   " << false << 0.0;
        QTest::newRow("'1,5'") << "1,5" << false << 0.0;
        QTest::newRow("'1,000'") << "1,000" << false << 0.0;
        QTest::newRow("'&H10'") << "&H10" << false << 0.0;
        QTest::newRow("'0x10'") << "0x10" << false << 0.0;
        // The full-width digit is a multi-byte sequence in UTF-8; only the ASCII digits count.
        QTest::newRow("full-width 2") << QString::fromUtf8("２") << false << 0.0;
        QTest::newRow("'1e400' beyond a double") << "1e400" << false << 0.0;
        QTest::newRow("'inf'") << "inf" << false << 0.0;
        QTest::newRow("'nan'") << "nan" << false << 0.0;
        QTest::newRow("'$5'") << "$5" << false << 0.0;
        QTest::newRow("'1 2'") << "1 2" << false << 0.0;
        QTest::newRow("'--1'") << "--1" << false << 0.0;
        QTest::newRow("'1.2.3'") << "1.2.3" << false << 0.0;
        QTest::newRow("'e5'") << "e5" << false << 0.0;
        QTest::newRow("newline") << "1\n" << false << 0.0;
    }
    void numericGrammar()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QFETCH(double, value);
        const auto v = parseNumber(text.toStdString());
        QCOMPARE(v.has_value(), numeric);
        // The guard keeps an empty optional from being dereferenced in the refused rows.
        if (numeric)
            QCOMPARE(*v, value);
    }

    void longDigitStrings()
    {
        // The limit is the size of the value, not the number of digits: 300 nines are just under
        // 1e300 and fit a double, 400 nines do not.
        QCOMPARE(parseNumber(std::string(300, '9')).has_value(), true);
        QCOMPARE(parseNumber(std::string(400, '9')).has_value(), false);
        // The fallback of -1 separates a missing result from the 0 that underflow is expected to
        // give.
        QCOMPARE(parseNumber("0." + std::string(500, '0') + "1").value_or(-1), 0.0);
        QCOMPARE(parseNumber("1e99999999999999999999").has_value(), false);
    }

    void singlePrecision()
    {
        // Parsed straight to float, so 0.2 is the float nearest 0.2, not a rounded double.
        QCOMPARE(*parseSingle("0.2"), 0.2f);
        QCOMPARE(*parseSingle("99.87"), 99.87f);
        // 1e39 is above the float maximum of about 3.4e38 but within a double, and comes back as
        // infinity, not as a missing value. A caller that needs a finite float has to test for
        // that itself; only 1e400, too large for a double as well, is refused.
        QVERIFY(std::isinf(*parseSingle("1e39")));
        QVERIFY(!parseSingle("abc"));
        QVERIFY(!parseSingle("1e400"));
    }

    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("floor");
        QTest::addColumn<double>("even");
        QTest::newRow("2.5") << 2.5 << 2.0 << 2.0;
        QTest::newRow("3.5") << 3.5 << 3.0 << 4.0;
        // Negative values show that integerPart() goes down and not towards zero: -2.5 gives -3,
        // where cutting off the fraction would give -2. Rounding picks the even neighbour, -2.
        QTest::newRow("-2.5") << -2.5 << -3.0 << -2.0;
        QTest::newRow("-0.5") << -0.5 << -1.0 << 0.0;
        QTest::newRow("7.9") << 7.9 << 7.0 << 8.0;
        QTest::newRow("49.9") << 49.9 << 49.0 << 50.0;
        QTest::newRow("60000.9") << 60000.9 << 60000.0 << 60001.0;
        QTest::newRow("-0.4") << -0.4 << -1.0 << 0.0;
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(double, floor);
        QFETCH(double, even);
        QCOMPARE(integerPart(value), floor);
        // Adding 0.0 turns a negative zero, which rounding -0.4 or -0.5 may give, into a plain
        // one.
        QCOMPARE(roundHalfEven(value) + 0.0, even);
    }

    void bytesFormOnlyFromIntegersInRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("floorByte");   // -1: none
        QTest::addColumn<int>("roundedByte"); // -1: none
        QTest::newRow("255") << "255" << 255 << 255;
        // The range is checked after the fraction is dealt with: 255.5 goes down to 255 and fits,
        // but rounds to 256 and gives no byte.
        QTest::newRow("255.5") << "255.5" << 255 << -1;
        QTest::newRow("256") << "256" << -1 << -1;
        QTest::newRow("300") << "300" << -1 << -1;
        // The opposite case: -0.5 goes down to -1 and is refused, but rounds to 0 and is accepted.
        QTest::newRow("-0.5") << "-0.5" << -1 << 0;
        QTest::newRow("-1") << "-1" << -1 << -1;
        QTest::newRow("2.5") << "2.5" << 2 << 2;
        QTest::newRow("3.5") << "3.5" << 3 << 4;
        QTest::newRow("abc") << "abc" << -1 << -1;
    }
    void bytesFormOnlyFromIntegersInRange()
    {
        QFETCH(QString, text);
        QFETCH(int, floorByte);
        QFETCH(int, roundedByte);
        // The leading :: is needed because QFETCH has declared local ints with the same names as
        // the two functions.
        const auto f = ::floorByte(text.toStdString());
        const auto r = ::roundedByte(text.toStdString());
        // An empty result is mapped to -1, which no byte can equal, so it cannot be confused with
        // a real 0.
        QCOMPARE(f ? int(*f) : -1, floorByte);
        QCOMPARE(r ? int(*r) : -1, roundedByte);
    }

    // The value is in hundredths. The two forms differ in the least number of digits before the
    // point, two or one; larger numbers are never cut, so 12345 is "123.45" in both.
    void numberTexts_data()
    {
        QTest::addColumn<int>("v");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("one");
        QTest::newRow("2534") << 2534 << "25.34"
                              << "25.34";
        QTest::newRow("534") << 534 << "05.34"
                             << "5.34";
        QTest::newRow("7") << 7 << "00.07"
                           << "0.07";
        QTest::newRow("0") << 0 << "00.00"
                           << "0.00";
        QTest::newRow("12345") << 12345 << "123.45"
                               << "123.45";
        // The whole part of -26 hundredths is 0, which has no sign of its own, so the minus must
        // be carried separately; it also does not count as one of the two digits.
        QTest::newRow("-26") << -26 << "-00.26"
                             << "-0.26";
        QTest::newRow("65535") << 65535 << "655.35"
                               << "655.35";
        QTest::newRow("-35535") << -35535 << "-355.35"
                                << "-355.35";
    }
    void numberTexts()
    {
        QFETCH(int, v);
        QFETCH(QString, two);
        QFETCH(QString, one);
        QCOMPARE(QString::fromStdString(hundredthsTwoDigits(v)), two);
        QCOMPARE(QString::fromStdString(hundredthsOneDigit(v)), one);
    }

    void tenThousandthsAndIntegers()
    {
        QCOMPARE(tenThousandths(10000), std::string("1.0000"));
        // The trailing zeros stay: there are four decimals whatever the value, so 2000 is "0.2000"
        // and not "0.2".
        QCOMPARE(tenThousandths(2000), std::string("0.2000"));
        QCOMPARE(tenThousandths(65535), std::string("6.5535"));
        QCOMPARE(integerText(1000), std::string("1000"));
        QCOMPARE(integerText(-5), std::string("-5"));
        QCOMPARE(integerText(0), std::string("0"));
    }
};

QTEST_APPLESS_MAIN(TestCodec)
#include "tst_codec.moc"
