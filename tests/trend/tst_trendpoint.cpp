// What becomes a point: the reply handler's decoded values plus the bytes they came from, for
// whole replies, foreign ones, short and long ones, corrupt ones and values that went to other
// boxes. Replies get their CRC from the bit-by-bit reference, the literal sensor reply carries
// its own.
#include "referenceframes.h"
#include "trend/trendpoint.h"

#include <QtTest>

using Bytes = std::vector<std::uint8_t>;
using reference::withCrc;

// Checks trend::pointFromReply, which takes the raw reply, the request it should answer and the
// values already decoded, and gives a point when all of them agree. A table row changes one aspect
// of a good reply at a time, so a row that fails points to the check concerned. The types are
// registered here so that the table's columns can carry them.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(std::optional<std::int32_t>)

class TestTrendPoint : public QObject
{
    Q_OBJECT

private slots:
    // The last two columns are read for rows that expect a point; elsewhere their zeros are
    // fillers.
    void shouldMakeAPointOnlyOfAWholeMeasurement_data()
    {
        QTest::addColumn<Bytes>("reply");
        QTest::addColumn<int>("station");                             // of the request
        QTest::addColumn<int>("function");                            // of the request
        QTest::addColumn<int>("count");                               // registers asked for
        QTest::addColumn<std::optional<std::int32_t>>("moisture");    // as decoded
        QTest::addColumn<std::optional<std::int32_t>>("temperature"); // as decoded
        QTest::addColumn<bool>("point");
        QTest::addColumn<int>("moistureRegister");
        QTest::addColumn<int>("temperatureRegister");

        using O = std::optional<std::int32_t>;
        // Station 1, function 3, four data bytes, then the CRC 58 7A. 0x09E6 is 2534; 0xFF38 is
        // 65336, which reads as 65336 - 65536 = -200.
        const Bytes good{0x01, 0x03, 0x04, 0x09, 0xE6, 0xFF, 0x38, 0x58, 0x7A};
        QTest::newRow("01 03 04 09E6 FF38 sensor's own CRC")
            << good << 1 << 3 << 2 << O(2534) << O(-200) << true << 0x09E6 << 0xFF38;
        // Seven registers make a byte count of 14 (0x0E). The values come from the first two:
        // 0x09C4 is 2500 and 0x0866 is 2150.
        QTest::newRow("seven registers, the first two plotted")
            << withCrc({0x02, 0x04, 0x0E, 0x09, 0xC4, 0x08, 0x66, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5})
            << 2 << 4 << 7 << O(2500) << O(2150) << true << 0x09C4 << 0x0866;
        // Moisture is unsigned and keeps 65535. The temperature 0x7531 is 30001 and becomes 30001
        // - 65536 = -35535.
        QTest::newRow("65535 moisture, 30001 temperature read as -355.35")
            << withCrc({0x01, 0x03, 0x04, 0xFF, 0xFF, 0x75, 0x31}) << 1 << 3 << 2 << O(65535)
            << O(-35535) << true << 0xFFFF << 0x7531;
        // The bytes are valid, but without decoded values there is nothing to plot.
        QTest::newRow("no value decoded: another request kind")
            << good << 1 << 3 << 2 << O() << O() << false << 0 << 0;
        QTest::newRow("start 2: values in the hidden boxes")
            << good << 1 << 3 << 2 << O() << O() << false << 0 << 0;
        // A valid reply, yet a point needs both values.
        QTest::newRow("one register: moisture only") << withCrc({0x01, 0x03, 0x02, 0x09, 0xC4}) << 1
                                                     << 3 << 1 << O(2500) << O() << false << 0 << 0;
        // Just the last CRC byte differs, 7B for 7A. The decoded values are still handed over, so
        // the CRC has to be checked again here.
        QTest::newRow("wrong CRC") << Bytes{0x01, 0x03, 0x04, 0x09, 0xE6, 0xFF, 0x38, 0x58, 0x7B}
                                   << 1 << 3 << 2 << O(2534) << O(-200) << false << 0 << 0;
        QTest::newRow("another station answered")
            << good << 2 << 3 << 2 << O(2534) << O(-200) << false << 0 << 0;
        QTest::newRow("another function")
            << good << 1 << 4 << 2 << O(2534) << O(-200) << false << 0 << 0;
        // The CRC is right for these bytes, so the rejection must come from the byte count: 6
        // where two registers need 4.
        QTest::newRow("byte count not two per register")
            << withCrc({0x01, 0x03, 0x06, 0x09, 0xE6, 0xFF, 0x38, 0, 0}) << 1 << 3 << 2 << O(2534)
            << O(-200) << false << 0 << 0;
        QTest::newRow("short: byte count 4, two bytes missing")
            << Bytes{0x01, 0x03, 0x04, 0x09, 0xE6, 0xFF, 0x38} << 1 << 3 << 2 << O(2534) << O(-200)
            << false << 0 << 0;
        // The first nine bytes would pass on their own; the reply must also end where its byte
        // count says.
        QTest::newRow("extra byte after a whole reply")
            << Bytes{0x01, 0x03, 0x04, 0x09, 0xE6, 0xFF, 0x38, 0x58, 0x7A, 0x00} << 1 << 3 << 2
            << O(2534) << O(-200) << false << 0 << 0;
        // 0x83 is function 3 with the top bit set, the Modbus mark of an exception.
        QTest::newRow("exception reply 01 83 02")
            << withCrc({0x01, 0x83, 0x02}) << 1 << 3 << 2 << O() << O() << false << 0 << 0;
        QTest::newRow("three bytes")
            << Bytes{0x01, 0x03, 0x04} << 1 << 3 << 2 << O() << O() << false << 0 << 0;
        QTest::newRow("empty") << Bytes{} << 1 << 3 << 2 << O() << O() << false << 0 << 0;
        // The bytes say 2534 and the decoder 2535. A point is refused rather than choosing one of
        // them.
        QTest::newRow("decoded values that disagree with the bytes")
            << good << 1 << 3 << 2 << O(2535) << O(-200) << false << 0 << 0;
    }
    void shouldMakeAPointOnlyOfAWholeMeasurement()
    {
        QFETCH(Bytes, reply);
        QFETCH(int, station);
        QFETCH(int, function);
        QFETCH(int, count);
        QFETCH(std::optional<std::int32_t>, moisture);
        QFETCH(std::optional<std::int32_t>, temperature);
        QFETCH(bool, point);

        trend::MeasurementReply m{reply,
                                  static_cast<std::uint8_t>(station),
                                  static_cast<std::uint8_t>(function),
                                  static_cast<std::uint8_t>(count),
                                  moisture,
                                  temperature};
        const auto p = trend::pointFromReply(m, 1767225600123);
        QCOMPARE(p.has_value(), point);
        // Must come before the checks below: they dereference p and both optionals, which may be
        // empty in rows without a point.
        if (!point)
            return;
        QFETCH(int, moistureRegister);
        QFETCH(int, temperatureRegister);
        QCOMPARE(int(p->moistureRegister), moistureRegister);
        QCOMPARE(int(p->temperatureRegister), temperatureRegister);
        // The point works its values out from the stored registers, so this ties them back to the
        // decoder's result.
        QCOMPARE(p->moisture(), *moisture);
        QCOMPARE(p->temperature(), *temperature);
        QCOMPARE(int(p->station), station);
        QCOMPARE(p->timeMs, std::int64_t(1767225600123));
    }
};

QTEST_APPLESS_MAIN(TestTrendPoint)
#include "tst_trendpoint.moc"
