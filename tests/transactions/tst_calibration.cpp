// The two resistance reads and the calibration arithmetic, through the facade on a fake form
// and serial control. Expected frames come from the hand-written CRC in referenceframes.h;
// expected LA and OF were worked out by hand in double precision, with RL - RB rounded to
// single precision.
#include "messagetexts.h"
#include "referenceframes.h"
#include "transactions/transactions.h"
#include "txrig.h"

#include <QtTest>

using Bytes = std::vector<std::uint8_t>;
// Lets Bytes be a column type: addColumn and QFETCH look the type up by its metatype. The macro
// specializes a Qt template, so it has to stay at global scope, outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(Bytes)

using reference::withCrc;

namespace {

// Adds the choice between the two resistance reads to the open-port fixture. True takes the high
// read (cmdRead0, whose reply goes to txtRA), false the low one (txtRead100, whose reply goes to
// txtRB).
struct Rig : TxRig
{
    void click(bool high) { high ? tx.cmdRead0Click() : tx.txtRead100Click(); }
};

// Message column of the rows that must succeed: compute() takes an empty message to mean that no
// box may appear.
const QString kNone;

} // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name and the
// suffix _data. Every test builds a fresh rig, so none depends on what another left behind.
// Because Q_OBJECT stands in a .cpp, the .moc include at the end has to stay.
class TestCalibration : public QObject
{
    Q_OBJECT

private slots:
    // The register sent is start + 8, floored, and a result outside 0 to 255 goes out as 0 in both
    // address bytes. The values streamed into a row must follow the column order below.
    void resistanceRead_data()
    {
        QTest::addColumn<bool>("high"); // cmdRead0, else txtRead100
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("start");
        QTest::addColumn<Bytes>("frame");

        // Both buttons get the same rows and must send identical frames; only the ParamIndex
        // checked in resistanceRead() tells them apart. The prefix keeps the row names distinct.
        for (const bool high : {true, false}) {
            const char* b = high ? "high: " : "low: ";
            // The CRC is typed out here instead of coming from withCrc(), so this row does not
            // rest on that helper.
            QTest::addRow("%sstation 2 -> 02 03 00 08 00 01 05 FB", b)
                << high << "2"
                << "3"
                << "0" << Bytes{0x02, 0x03, 0x00, 0x08, 0x00, 0x01, 0x05, 0xFB};
            QTest::addRow("%sstart 1 -> register 9", b) << high << "2"
                                                        << "3"
                                                        << "1" << withCrc({2, 3, 0, 9, 0, 1});
            // 2 + 8 = 10, so the low address byte is 0A. checkSingleRead() compares txtCommand
            // with patternText(), which shows that byte as "A" and not "0A".
            QTest::addRow("%sstart 2 -> register 0A, one letter in the text", b)
                << high << "2"
                << "3"
                << "2" << withCrc({2, 3, 0, 0x0A, 0, 1});
            // 247 + 8 = 255 is the last sum that fits the low byte; the next row goes one past it.
            QTest::addRow("%sstart 247 -> register FF", b)
                << high << "2"
                << "3"
                << "247" << withCrc({2, 3, 0, 0xFF, 0, 1});
            // 248 + 8 = 256 does not carry into the high byte: the address goes out as 00 00, not
            // 01 00.
            QTest::addRow("%sstart 248 -> 256 sent as 0", b)
                << high << "2"
                << "3"
                << "248" << withCrc({2, 3, 0, 0, 0, 1});
            // -8.5 + 8 = -0.5, and the floor makes that -1 where truncation would give 0. Either
            // way the frame carries 0.
            QTest::addRow("%sstart -8.5 -> -1 sent as 0", b)
                << high << "2"
                << "3"
                << "-8.5" << withCrc({2, 3, 0, 0, 0, 1});
            // The addition comes before the floor: -1e-20 + 8 is exactly 8 in double precision.
            // Flooring the start first would give -1 and so register 7.
            QTest::addRow("%sstart -1e-20: the sum rounds to 8 before the floor", b)
                << high << "2"
                << "3"
                << "-1e-20" << withCrc({2, 3, 0, 8, 0, 1});
            // Together with the next row this pins rounding of halves to the even neighbour: 2.5
            // goes down to 2 and 3.5 up to 4. Plain half-up rounding would fail here, truncation
            // in the next row.
            QTest::addRow("%sfunction 2.5 -> 2", b) << high << "2"
                                                    << "2.5"
                                                    << "0" << withCrc({2, 2, 0, 8, 0, 1});
            QTest::addRow("%sfunction 3.5 -> 4", b) << high << "2"
                                                    << "3.5"
                                                    << "0" << withCrc({2, 4, 0, 8, 0, 1});
            // Unlike the function code, the station is not rounded to the nearest number: 1.9
            // gives 1, not 2.
            QTest::addRow("%sstation 1.9 -> 1", b) << high << "1.9"
                                                   << "3"
                                                   << "0" << withCrc({1, 3, 0, 8, 0, 1});
            // A start text that is no number gives register 0, not 0 + 8. Such a read is still
            // sent and opens no box.
            QTest::addRow("%sno number anywhere -> zeros", b) << high << "x"
                                                              << ""
                                                              << "y" << withCrc({0, 0, 0, 0, 0, 1});
        }
    }
    // checkSingleRead() builds its own TxRig, so the click is handed over as a lambda on
    // Transactions and Rig::click() is not used here.
    void resistanceRead()
    {
        QFETCH(bool, high);
        QFETCH(QString, station);
        QFETCH(QString, function);
        QFETCH(QString, start);
        QFETCH(Bytes, frame);
        checkSingleRead(
            [high](Transactions& tx) { high ? tx.cmdRead0Click() : tx.txtRead100Click(); }, station,
            function, start, frame, std::int16_t(high ? 7 : 8));
    }

    void resistanceReadWithPortClosed_data()
    {
        QTest::addColumn<bool>("high");
        QTest::newRow("cmdRead0 -> ParamIndex 7") << true;
        QTest::newRow("txtRead100 -> ParamIndex 8") << false;
    }
    // With the port closed, the click records its ParamIndex but leaves CmdType as it was, shows
    // one box, clears CommOK and turns the lamp red.
    void resistanceReadWithPortClosed()
    {
        QFETCH(bool, high);
        Rig r;
        // An earlier read gives CmdType a value other than its initial None, so the check further
        // down can tell "left alone" from "reset".
        r.tx.cmdReadAddClick(); // kind 6 before
        // Drops the address read's own frame, so that the final check on written speaks only of
        // the refused click.
        r.serial.written.clear();
        r.serial.open = false;
        r.click(high);
        QCOMPARE(r.form.messages.size(), std::size_t(1));
        QCOMPARE(q(r.form.messages[0].text), q(boxtext::kPortNotOpen));
        QCOMPARE(r.form.messages[0].title, std::string());
        QCOMPARE(r.form.lamp, Lamp::NotConnected);
        QCOMPARE(r.link.CommOK, false);
        QCOMPARE(r.tx.state().ParamIndex, std::int16_t(high ? 7 : 8));
        QCOMPARE(r.tx.state().CmdType, Kind::AddressRead);
        QVERIFY(r.serial.written.empty());
    }

    // The two data bytes are hundredths, shown with two decimals and at least two digits before
    // the point: 31 A4 is 12708, shown as 127.08, and 01 F4 is 500, shown as 05.00. The column not
    // addressed must keep its start text "0".
    void replyFillsItsRow_data()
    {
        QTest::addColumn<bool>("high");
        QTest::addColumn<Bytes>("reply");
        QTest::addColumn<QString>("ra");
        QTest::addColumn<QString>("rb");
        QTest::newRow("high 31 A4 -> txtRA 127.08")
            << true << withCrc({2, 3, 2, 0x31, 0xA4}) << "127.08"
            << "0";
        QTest::newRow("low 27 06 -> txtRB 99.90") << false << withCrc({2, 3, 2, 0x27, 0x06}) << "0"
                                                  << "99.90";
        QTest::newRow("low 01 F4 -> txtRB 05.00") << false << withCrc({2, 3, 2, 0x01, 0xF4}) << "0"
                                                  << "05.00";
    }
    void replyFillsItsRow()
    {
        QFETCH(bool, high);
        QFETCH(Bytes, reply);
        QFETCH(QString, ra);
        QFETCH(QString, rb);
        Rig r;
        r.click(high);
        // The seven reply bytes match the threshold the read set; the rig passes the control's
        // event on to OnComm(), which fills the row.
        r.serial.receive(reply);
        QCOMPARE(QString::fromStdString(r.form.text(Field::txtRA)), ra);
        QCOMPARE(QString::fromStdString(r.form.text(Field::txtRB)), rb);
        QCOMPARE(r.form.lamp, Lamp::Connected);
    }

    // A reply does not say which button asked for it, and both reads send the same frame. The row
    // is picked by the ParamIndex of the latest click, so the second click (8) sends the first
    // answer to txtRB.
    void secondReadTakesTheFirstReply()
    {
        Rig r;
        r.tx.cmdRead0Click();
        r.tx.txtRead100Click();
        r.serial.receive(withCrc({2, 3, 2, 0x31, 0xA4}));
        QCOMPARE(r.form.text(Field::txtRB), std::string("127.08"));
        QCOMPARE(r.form.text(Field::txtRA), std::string("0"));
    }

    // Successful rows expect LA = floor(10000 * (RH - RL) / (RA - RB)) and OF = floor(5000 + 100 *
    // (RL - RB)). Refused rows expect "1" in both, the text the fields had before the click.
    void compute_data()
    {
        // RB comes before RA in these columns. All seven are QStrings, so swapped values in a row
        // would raise no type error.
        QTest::addColumn<QString>("rl");
        QTest::addColumn<QString>("rh");
        QTest::addColumn<QString>("rb");
        QTest::addColumn<QString>("ra");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("la");
        QTest::addColumn<QString>("of");

        const QString zero = q(boxtext::kDivisorZero);
        const QString notNumeric = q(boxtext::kCalibrationNotNumeric);
        const QString outOfRange = q(boxtext::kCalibrationOutOfRange);

        QTest::newRow("start-up texts: RA - RB = 0") << "100"
                                                     << "127.08"
                                                     << "0"
                                                     << "0" << zero << "1"
                                                     << "1";
        // The divisor is -1 here, not zero: any RA - RB that is not above zero gets the same
        // message.
        QTest::newRow("RA 99 below RB 100") << "100"
                                            << "127.08"
                                            << "100"
                                            << "99" << zero << "1"
                                            << "1";
        QTest::newRow("RA = RB = 100") << "100"
                                       << "127.08"
                                       << "100"
                                       << "100" << zero << "1"
                                       << "1";
        // 270800 / 27.1 is 9992.6, floored to 9992. RL - RB is a hair under 0.1 in double
        // precision; rounded to single it is a hair over, which gives 5010 instead of 5009.
        QTest::newRow("RB 99.9 RA 127 -> LA 9992 (floored) OF 5010") << "100"
                                                                     << "127.08"
                                                                     << "99.9"
                                                                     << "127" << kNone << "9992"
                                                                     << "5010";
        // Here single precision works the other way: 0.13 becomes 0.129999995, the sum
        // 5012.9999995, and the floor 5012 rather than 5013.
        QTest::newRow("RB 99.87 RA 126.95 -> LA 10000 OF 5012") << "100"
                                                                << "127.08"
                                                                << "99.87"
                                                                << "126.95" << kNone << "10000"
                                                                << "5012";
        // -0.3 in single precision is -0.300000012, so the sum is 4969.9999988 and floors to 4969.
        // Exact arithmetic would give 4970.
        QTest::newRow("RB 100.3 -> OF 4969 (single)") << "100"
                                                      << "127.08"
                                                      << "100.3"
                                                      << "127" << kNone << "10142"
                                                      << "4969";
        QTest::newRow("RL 99 RB 100.3 -> OF 4870") << "99"
                                                   << "127.08"
                                                   << "100.3"
                                                   << "127" << kNone << "10516"
                                                   << "4870";
        QTest::newRow("RL = RB -> OF 5000") << "100"
                                            << "127.08"
                                            << "100"
                                            << "127" << kNone << "10029"
                                            << "5000";
        QTest::newRow("RH = RL -> LA 0") << "100"
                                         << "100"
                                         << "99.9"
                                         << "127" << kNone << "0"
                                         << "5010";
        // -100000 / 27 is -3703.7. The floor goes to -3704, where truncation would give -3703.
        QTest::newRow("RH below RL -> LA -3704") << "100"
                                                 << "90"
                                                 << "100"
                                                 << "127" << kNone << "-3704"
                                                 << "5000";
        // -0 minus 0 is negative zero in floating point and would keep its sign through the
        // product, the division and the floor.
        QTest::newRow("RH -0 minus RL 0 -> LA 0, not -0") << "0"
                                                          << "-0"
                                                          << "0"
                                                          << "1" << kNone << "0"
                                                          << "5000";
        QTest::newRow("blanks and exponents") << " 1e2 "
                                              << "127.08"
                                              << "9.99E1"
                                              << " 127" << kNone << "9992"
                                              << "5010";

        // Absurd inputs: results past the parameter range are shown as they are.
        QTest::newRow("RA - RB = 0.0001 -> LA 2707999999") << "100"
                                                           << "127.08"
                                                           << "100"
                                                           << "100.0001" << kNone << "2707999999"
                                                           << "5000";
        // 3e38 still fits a single (the limit is about 3.4e38), but 100 times that does not, so
        // the rest of the sum has to be done in double. The odd digits are the exact value of the
        // rounded number.
        QTest::newRow("RB -3e38 -> OF a 41-digit text")
            << "100"
            << "127.08"
            << "-3e38"
            << "1" << kNone << "0"
            << "30000000054977557577780399428114527027200";
        // The divisor is above zero, so the divisor check lets it through; 270800 / 1e-310 then
        // exceeds the largest double, about 1.8e308.
        QTest::newRow("RA - RB = 1e-310 -> LA infinite, refused") << "100"
                                                                  << "127.08"
                                                                  << "0"
                                                                  << "1e-310" << outOfRange << "1"
                                                                  << "1";
        QTest::newRow("RL - RB = 1e300 -> no single, refused") << "1e300"
                                                               << "127.08"
                                                               << "0"
                                                               << "1" << outOfRange << "1"
                                                               << "1";
        // LA would be a plain 0 here. The refusal comes from RL - RB = 3.5e38 alone, and it leaves
        // LA unwritten too.
        QTest::newRow("RB -3.5e38 -> no single, refused") << "100"
                                                          << "127.08"
                                                          << "-3.5e38"
                                                          << "1" << outOfRange << "1"
                                                          << "1";
        QTest::newRow("RH - RL overflows -> refused") << "-1.5e308"
                                                      << "1.5e308"
                                                      << "-1"
                                                      << "1" << outOfRange << "1"
                                                      << "1";

        // Texts that are no number, tested before any arithmetic.
        QTest::newRow("RL empty") << ""
                                  << "127.08"
                                  << "99.9"
                                  << "127" << notNumeric << "1"
                                  << "1";
        QTest::newRow("RH abc") << "100"
                                << "abc"
                                << "99.9"
                                << "127" << notNumeric << "1"
                                << "1";
        // A comma is no decimal point, and the text is not read as far as the comma and taken as
        // 99.
        QTest::newRow("RB 99,9") << "100"
                                 << "127.08"
                                 << "99,9"
                                 << "127" << notNumeric << "1"
                                 << "1";
        QTest::newRow("RA empty") << "100"
                                  << "127.08"
                                  << "99.9"
                                  << "" << notNumeric << "1"
                                  << "1";
        // Were the empty RA read as 0, RA - RB would be 0 and the divisor message would appear.
        // All texts must therefore be checked before the subtraction.
        QTest::newRow("RA empty, RB 0: not the divisor message") << "100"
                                                                 << "127.08"
                                                                 << "0"
                                                                 << "" << notNumeric << "1"
                                                                 << "1";
    }
    void compute()
    {
        QFETCH(QString, rl);
        QFETCH(QString, rh);
        QFETCH(QString, rb);
        QFETCH(QString, ra);
        QFETCH(QString, message);
        QFETCH(QString, la);
        QFETCH(QString, of);
        Rig r;
        r.form.set(Field::txtRL, rl.toStdString());
        r.form.set(Field::TXTRH, rh.toStdString());
        r.form.set(Field::txtRB, rb.toStdString());
        r.form.set(Field::txtRA, ra.toStdString());
        // Recognizable texts in the command and reply boxes, so that the checks below notice if
        // the computation clears or rewrites either.
        r.form.set(Field::txtCommand, "01 03 00 02 00 01 25 CA ");
        r.form.set(Field::txtState, " 99");

        r.tx.cmdCataluteClick();

        if (message.isEmpty()) {
            QVERIFY(r.form.messages.empty());
        } else {
            QCOMPARE(r.form.messages.size(), std::size_t(1));
            QCOMPARE(q(r.form.messages[0].text), message);
            QCOMPARE(r.form.messages[0].icon, MessageIcon::None);
            QCOMPARE(r.form.messages[0].title, std::string());
        }
        QCOMPARE(QString::fromStdString(r.form.text(txtsetValue(4))), la);
        QCOMPARE(QString::fromStdString(r.form.text(txtsetValue(5))), of);
        // A computation sends nothing and leaves the transaction alone.
        QVERIFY(r.serial.calls.empty());
        // None, 0 and 0 are what a new Transactions starts with; no other click comes before the
        // computation in this test.
        QCOMPARE(r.tx.state().CmdType, Kind::None);
        QCOMPARE(r.tx.state().ParamIndex, std::int16_t(0));
        QCOMPARE(r.tx.state().RecLen, std::int16_t(0));
        QCOMPARE(r.form.text(Field::txtCommand), std::string("01 03 00 02 00 01 25 CA "));
        QCOMPARE(r.form.text(Field::txtState), std::string(" 99"));
        // The inputs must stay as typed, blanks included: " 127" is not rewritten as "127".
        QCOMPARE(r.form.text(Field::txtRA), ra.toStdString());
        QCOMPARE(r.form.text(Field::txtRB), rb.toStdString());
    }

    void hugeSlopeIsStillAPlainInteger()
    {
        // RA - RB = 1e-300: LA = floor(10000 * 27.079999999999998 / 1e-300), 306 digits.
        Rig r;
        // Only RA is set. RL, RH and RB keep the form's start texts 100, 127.08 and 0, which is
        // also why OF is 5000 + 100 * 100 = 15000.
        r.form.set(Field::txtRA, "1e-300");
        r.tx.cmdCataluteClick();
        QVERIFY(r.form.messages.empty());
        const std::string la = r.form.text(txtsetValue(4));
        QCOMPARE(la.size(), std::size_t(306));
        // Forty digits are more than a double's precision of about 17, so this asks for the exact
        // decimal value of the binary number, not a rounded one padded with zeros.
        QVERIFY(la.starts_with("2707999999999999687369847211712753578327"));
        // Rules out an exponent, a sign and a decimal point anywhere in the text.
        QVERIFY(la.find_first_not_of("0123456789") == std::string::npos);
        QCOMPARE(r.form.text(txtsetValue(5)), std::string("15000"));
    }

    // LA and OF land in the value fields of parameters 4 and 5, and the ordinary parameter write
    // picks them up there. The second write goes out although the first has had no reply.
    void resultsGoToTheDeviceThroughTheWrite()
    {
        Rig r;
        r.form.set(Field::txtRB, "99.9");
        r.form.set(Field::txtRA, "127");
        r.tx.cmdCataluteClick();
        r.tx.cmdSetClick(4);
        r.tx.cmdSetClick(5);
        QCOMPARE(r.serial.written.size(), std::size_t(2));
        QCOMPARE(r.serial.written[0], withCrc({1, 6, 0x0A, 0x08, 0x27, 0x08})); // 9992
        QCOMPARE(r.serial.written[1], withCrc({1, 6, 0x0A, 0x0A, 0x13, 0x92})); // 5010
    }

    // The range is enforced by the write, not by the computation: the large LA is shown without a
    // box, and only cmdSetClick(4) refuses it, with nothing sent.
    void resultPastTheParameterRangeIsRefusedByTheWrite()
    {
        Rig r;
        r.form.set(Field::txtRB, "100");
        r.form.set(Field::txtRA, "100.0001");
        r.tx.cmdCataluteClick();
        QCOMPARE(r.form.text(txtsetValue(4)), std::string("2707999999"));
        r.tx.cmdSetClick(4);
        QCOMPARE(r.form.lastMessage(), std::string(boxtext::kBadValue));
        QVERIFY(r.serial.written.empty());
    }
};

// Runs the slots without creating an application object, so tests added here cannot rely on an
// event loop or on widgets.
QTEST_APPLESS_MAIN(TestCalibration)
#include "tst_calibration.moc"
