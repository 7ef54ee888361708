// The six parameter reads and writes through the facade, on a fake form and serial control.
// Expected frames come from the hand-written CRC in referenceframes.h, expected single-precision
// results from rounding each step to float by hand.
#include "messagetexts.h"
#include "referenceframes.h"
#include "transactions/transactions.h"
#include "txrig.h"

#include <QtTest>

using Bytes = std::vector<std::uint8_t>;
// Lets frames be used as table columns; the meta-type system has to know the vector type.
Q_DECLARE_METATYPE(Bytes)

using reference::withCrc;

namespace {

using Rig = TxRig;

// An empty message column means the write must succeed; write() branches on that.
const QString kNone;

// Parameter i written with the 16-bit value word to the given station.
Bytes writeFrame(std::uint8_t station, int i, int word)
{
    // The register is 0x0A00 + 2 * i and the word goes high byte first: station 1, i = 3, word 14
    // gives 01 06 0A 06 00 0E plus the CRC. The casts are required, because an int may not narrow
    // to a byte inside braces. Pass a word from 0 to 65535; higher bits would be cut off.
    return withCrc({station, 6, 0x0A, static_cast<std::uint8_t>(2 * i),
                    static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF)});
}

} // namespace

class TestParameters : public QObject
{
    Q_OBJECT

private slots:
    // A row gives a message or a frame, never both: refused rows carry an empty frame. The
    // expected path of a value is range test, scaling by 10000 for parameter 0, adding 65536 when
    // negative, rounding half to even, and a last check that the result fits 16 bits.
    void write_data()
    {
        QTest::addColumn<int>("i");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Bytes>("frame");

        const QString bad = q(boxtext::kBadValue);
        const QString badStation = q(boxtext::kBadStation);

        // Scaling of parameter 0, in single precision.
        QTest::newRow("p0 1.0000 -> 27 10 (station 1)")
            << 0 << "1.0000"
            << "1" << kNone << Bytes{0x01, 0x06, 0x0A, 0x00, 0x27, 0x10, 0x90, 0x2E};
        QTest::newRow("p0 0.2 -> 07 D0") << 0 << "0.2"
                                         << "1" << kNone << writeFrame(1, 0, 2000);
        QTest::newRow("p0 6.6 -> 66000 refused") << 0 << "6.6"
                                                 << "1" << bad << Bytes{};
        QTest::newRow("p0 6.5536 -> 65536 refused") << 0 << "6.5536"
                                                    << "1" << bad << Bytes{};
        // With the row above this marks the upper edge of parameter 0: 6.5535 scales to 65535, the
        // largest word, and 6.5536 is one too many.
        QTest::newRow("p0 6.5535 -> FF FF") << 0 << "6.5535"
                                            << "1" << kNone << writeFrame(1, 0, 65535);
        // The single-precision product lies just above the tie, so it rounds to 2 as the nearest
        // integer.
        QTest::newRow("p0 0.00015 -> 1.5000001 in single -> 00 02")
            << 0 << "0.00015"
            << "1" << kNone << writeFrame(1, 0, 2);
        // 0.5 is a tie and goes to the even 0. The result is still sent, so a small positive input
        // can write zero.
        QTest::newRow("p0 0.00005 -> 0.5 -> half to even 00 00")
            << 0 << "0.00005"
            << "1" << kNone << writeFrame(1, 0, 0);
        QTest::newRow("p0 0.12345 -> 1234.5 -> 04 D2") << 0 << "0.12345"
                                                       << "1" << kNone << writeFrame(1, 0, 1234);
        // -10000 + 65536 = 55536, which is D8 F0, the two's complement form of -10000.
        QTest::newRow("p0 -1 -> -10000 + 65536 -> D8 F0")
            << 0 << "-1"
            << "1" << kNone << writeFrame(1, 0, 55536);
        // Scaling gives -65536, and adding 65536 lands on 0, which fits and is sent. The same
        // number typed for parameter 1 is refused, because there the range test sees -65536
        // itself.
        QTest::newRow("p0 -6.5536 -> -65536 + 65536 -> 00 00")
            << 0 << "-6.5536"
            << "1" << kNone << writeFrame(1, 0, 0);
        // -0.5 + 65536 = 65535.5 is a tie whose even neighbour is 65536, one above the largest
        // word. The fit test must therefore come after the rounding.
        QTest::newRow("p0 -0.00005 -> 65535.5 -> 65536 refused") << 0 << "-0.00005"
                                                                 << "1" << bad << Bytes{};
        // The first range test looks at the typed 7, well inside 65535; the scaled 70000 is caught
        // by the later test.
        QTest::newRow("p0 7 passes the range test, 70000 refused") << 0 << "7"
                                                                   << "1" << bad << Bytes{};

        // Range test before scaling, and negative values.
        QTest::newRow("p1 -1 -> FF FF") << 1 << "-1"
                                        << "1" << kNone << writeFrame(1, 1, 65535);
        // The lowest accepted whole number: -65535 + 65536 = 1.
        QTest::newRow("p1 -65535 -> 00 01") << 1 << "-65535"
                                            << "1" << kNone << writeFrame(1, 1, 1);
        QTest::newRow("p1 65535 -> FF FF") << 1 << "65535"
                                           << "1" << kNone << writeFrame(1, 1, 65535);
        QTest::newRow("p1 65536 refused") << 1 << "65536"
                                          << "1" << bad << Bytes{};
        QTest::newRow("p1 -65536 refused") << 1 << "-65536"
                                           << "1" << bad << Bytes{};
        // Singles just below 65536 are 1/256, about 0.0039, apart. 65535.001 is less than half a
        // step above 65535 and falls back to it; 65535.002 is more than half a step above and
        // moves up to about 65535.004, beyond the limit. The two negative rows below mirror this.
        QTest::newRow("p1 65535.001 is 65535 in single -> FF FF")
            << 1 << "65535.001"
            << "1" << kNone << writeFrame(1, 1, 65535);
        QTest::newRow("p1 65535.002 is 65535.004 in single, refused") << 1 << "65535.002"
                                                                      << "1" << bad << Bytes{};
        QTest::newRow("p1 -65535.001 -> 00 01") << 1 << "-65535.001"
                                                << "1" << kNone << writeFrame(1, 1, 1);
        QTest::newRow("p1 -65535.002 refused") << 1 << "-65535.002"
                                               << "1" << bad << Bytes{};
        QTest::newRow("p1 1e39 beyond single range refused") << 1 << "1e39"
                                                             << "1" << bad << Bytes{};
        // 65535.6 rounds up to 65536 and no longer fits, while the -0.6 of the next row gives
        // 65535.4 and rounds down to 65535. Small negative values can thus be refused although
        // larger ones pass.
        QTest::newRow("p1 -0.4 -> 65535.6 -> 65536 refused") << 1 << "-0.4"
                                                             << "1" << bad << Bytes{};
        QTest::newRow("p1 -0.6 -> 65535.4 -> FF FF") << 1 << "-0.6"
                                                     << "1" << kNone << writeFrame(1, 1, 65535);
        // The exact sum is 65535.4995, which would round down. In single precision it becomes
        // 65535.5, a tie that goes to 65536. Doing the sum in double would accept this value.
        QTest::newRow("p1 -0.5005 -> 65535.5 in single, refused") << 1 << "-0.5005"
                                                                  << "1" << bad << Bytes{};
        // Negative zero does not count as below zero; adding 65536 to it would give a word that
        // does not fit.
        QTest::newRow("p1 -0 -> 00 00") << 1 << "-0"
                                        << "1" << kNone << writeFrame(1, 1, 0);
        QTest::newRow("p1 -32768 -> 80 00") << 1 << "-32768"
                                            << "1" << kNone << writeFrame(1, 1, 0x8000);
        QTest::newRow("p1 blanks around 7 -> 00 07") << 1 << " 7 "
                                                     << "1" << kNone << writeFrame(1, 1, 7);

        // Rounding half to even.
        QTest::newRow("p2 2.5 -> 2") << 2 << "2.5"
                                     << "1" << kNone << writeFrame(1, 2, 2);
        // Together with 2.5 -> 2 this separates half to even from rounding halves up, which would
        // give 3 for the first, and from cutting off, which would give 3 here.
        QTest::newRow("p2 3.5 -> 4") << 2 << "3.5"
                                     << "1" << kNone << writeFrame(1, 2, 4);

        // The minimum codes of parameter 3 only.
        QTest::newRow("p2 4 stays 4") << 2 << "4"
                                      << "1" << kNone << writeFrame(1, 2, 4);
        // For parameter 3 the typed values 1, 2, 4 and 8 are sent as the codes 12, 13, 14 and 15.
        // In the row name, 0A 06 is the register, 0x0A00 + 2 * 3.
        QTest::newRow("p3 4 -> 14 to 0A 06") << 3 << "4"
                                             << "1" << kNone << writeFrame(1, 3, 14);
        QTest::newRow("p3 1 -> 12") << 3 << "1"
                                    << "1" << kNone << writeFrame(1, 3, 12);
        QTest::newRow("p3 2 -> 13") << 3 << "2"
                                    << "1" << kNone << writeFrame(1, 3, 13);
        QTest::newRow("p3 8 -> 15") << 3 << "8"
                                    << "1" << kNone << writeFrame(1, 3, 15);
        // The code is chosen by numeric value, so another spelling of 1 gets the same code.
        QTest::newRow("p3 1.0E0 -> 12") << 3 << "1.0E0"
                                        << "1" << kNone << writeFrame(1, 3, 12);
        QTest::newRow("p3 5 -> 5") << 3 << "5"
                                   << "1" << kNone << writeFrame(1, 3, 5);
        // As a single this would be exactly 1 and become 12. Expecting 1 shows that the comparison
        // uses the value before it is rounded to single.
        QTest::newRow("p3 1.00000001 is not exactly 1 -> 1") << 3 << "1.00000001"
                                                             << "1" << kNone << writeFrame(1, 3, 1);
        QTest::newRow("p3 -1 -> FF FF, no code") << 3 << "-1"
                                                 << "1" << kNone << writeFrame(1, 3, 65535);
        // Codes are matched before rounding: 1.5 becomes 2 afterwards and must not turn into 13.
        QTest::newRow("p3 1.5 -> 2, no code") << 3 << "1.5"
                                              << "1" << kNone << writeFrame(1, 3, 2);

        QTest::newRow("p4 9992 -> 27 08") << 4 << "9992"
                                          << "1" << kNone << writeFrame(1, 4, 9992);
        QTest::newRow("p5 4969 -> 13 69") << 5 << "4969"
                                          << "1" << kNone << writeFrame(1, 5, 4969);

        // Value texts that are no number.
        QTest::newRow("p1 empty refused") << 1 << ""
                                          << "1" << bad << Bytes{};
        QTest::newRow("p1 abc refused") << 1 << "abc"
                                        << "1" << bad << Bytes{};
        // A comma is not accepted as the decimal separator.
        QTest::newRow("p1 1,5 refused") << 1 << "1,5"
                                        << "1" << bad << Bytes{};
        QTest::newRow("p1 0x10 refused") << 1 << "0x10"
                                         << "1" << bad << Bytes{};

        // The station is tested after the value and never guessed.
        QTest::newRow("station 2.9 -> 02") << 1 << "7"
                                           << "2.9" << kNone << writeFrame(2, 1, 7);
        // The write accepts any station that fits a byte, including 255 here and 0 in the next
        // row.
        QTest::newRow("station 255 -> FF") << 1 << "7"
                                           << "255" << kNone << writeFrame(255, 1, 7);
        QTest::newRow("station 0 -> 00 (broadcast is a byte)")
            << 1 << "7"
            << "0" << kNone << writeFrame(0, 1, 7);
        QTest::newRow("station abc refused") << 1 << "7"
                                             << "abc" << badStation << Bytes{};
        QTest::newRow("station empty refused") << 1 << "7"
                                               << "" << badStation << Bytes{};
        QTest::newRow("station 256 refused") << 1 << "7"
                                             << "256" << badStation << Bytes{};
        // Cutting off the fraction would turn -0.5 into station 0, a broadcast. It must count as
        // negative and be refused.
        QTest::newRow("station -0.5 refused") << 1 << "7"
                                              << "-0.5" << badStation << Bytes{};
        QTest::newRow("value and station bad: value first") << 1 << "x"
                                                            << "x" << bad << Bytes{};
        // 6.6 fails only after scaling, and its message still wins over the bad station, so the
        // whole value calculation comes before the station test.
        QTest::newRow("out-of-range value and bad station: value first") << 0 << "6.6"
                                                                         << "300" << bad << Bytes{};
    }
    void write()
    {
        QFETCH(int, i);
        QFETCH(QString, value);
        QFETCH(QString, station);
        QFETCH(QString, message);
        QFETCH(Bytes, frame);
        Rig r;
        // A read first, so there is a kind, an index and texts that a refusal must not touch.
        r.tx.cmdREADClick(2);
        // Drops the frame of the preparing read, so the later checks see nothing but what the
        // write sends.
        r.serial.written.clear();
        r.form.set(Field::txtState, " 01 03 02 00 64 B9 AF");
        const std::string commandBefore = r.form.text(Field::txtCommand);
        // Taken after the read and before the click, so the refusal check can tell new serial
        // calls from those of the read.
        const std::size_t callsBefore = r.serial.calls.size();
        r.form.set(txtsetValue(i), value.toStdString());
        r.form.set(Field::txtStationID, station.toStdString());

        r.tx.cmdSetClick(i);

        // The read index stays 2 whether the write is sent or refused; a parameter write does not
        // set it.
        QCOMPARE(r.tx.state().ParamIndex, std::int16_t(2));
        if (message.isEmpty()) {
            checkWriteSent(r, frame, Kind::ParameterWrite);
        } else {
            checkRefused(r, message, callsBefore);
            // A refused write leaves the kind of the earlier read, together with the command and
            // reply texts.
            QCOMPARE(r.tx.state().CmdType, Kind::SingleRead);
            QCOMPARE(r.form.text(Field::txtCommand), commandBefore);
            QCOMPARE(r.form.text(Field::txtState), std::string(" 01 03 02 00 64 B9 AF"));
        }
        QCOMPARE(r.form.text(txtsetValue(i)), value.toStdString()); // the box keeps its text
    }

    // Both starting values are tried, because a handler that forced CommOK to true or to false
    // would still pass with one of them.
    void writeWithPortClosed_data()
    {
        QTest::addColumn<bool>("commOK");
        QTest::newRow("CommOK true stays true") << true;
        QTest::newRow("CommOK false stays false") << false;
    }
    void writeWithPortClosed()
    {
        QFETCH(bool, commOK);
        // txtsetValue(0) holds "1.0000" at start-up.
        checkWriteWithPortClosed(
            commOK, [](Transactions& tx) { tx.cmdSetClick(0); }, "01 06 0A 00 27 10 90 2E ",
            Kind::ParameterWrite);
    }

    // The register read is start + i + 2. Station and register are rounded down, the function half
    // to even, and a result outside 0 to 255 is sent as 0. Unlike the write, the read shows no
    // message for such inputs.
    void read_data()
    {
        QTest::addColumn<int>("i");
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("start");
        QTest::addColumn<Bytes>("frame");

        QTest::newRow("p0 at start-up -> register 2")
            << 0 << "1"
            << "3"
            << "0" << Bytes{0x01, 0x03, 0x00, 0x02, 0x00, 0x01, 0x25, 0xCA};
        // 10 + 5 + 2 = 17, so the start field shifts the parameter block.
        QTest::newRow("p5 start 10 -> register 17") << 5 << "1"
                                                    << "3"
                                                    << "10" << withCrc({1, 3, 0, 17, 0, 1});
        QTest::newRow("p0 start 8 -> register 0A, one letter in the text")
            << 0 << "1"
            << "3"
            << "8" << withCrc({1, 3, 0, 0x0A, 0, 1});
        QTest::newRow("p3 function 4") << 3 << "1"
                                       << "4"
                                       << "0" << withCrc({1, 4, 0, 5, 0, 1});
        // 2.5 goes to the even 2, and the 3.5 of the next row to the even 4; rounding down would
        // give 3 there.
        QTest::newRow("p1 function 2.5 -> 2") << 1 << "1"
                                              << "2.5"
                                              << "0" << withCrc({1, 2, 0, 3, 0, 1});
        QTest::newRow("p1 function 3.5 -> 4") << 1 << "1"
                                              << "3.5"
                                              << "0" << withCrc({1, 4, 0, 3, 0, 1});
        // 1.5 + 2 + 2 = 5.5 is rounded down to register 5, and station 2.9 to 2.
        QTest::newRow("p2 station 2.9 -> 2, start 1.5 -> register 5")
            << 2 << "2.9"
            << "3"
            << "1.5" << withCrc({2, 3, 0, 5, 0, 1});
        // Rounding the start down before adding would give -1 and then register 1. Adding first
        // loses the tiny part, so the register is 2.
        QTest::newRow("p0 start -1e-20: the sum rounds to 2 before the floor")
            << 0 << "1"
            << "3"
            << "-1e-20" << withCrc({1, 3, 0, 2, 0, 1});
        QTest::newRow("p0 start 253 -> FF") << 0 << "1"
                                            << "3"
                                            << "253" << withCrc({1, 3, 0, 0xFF, 0, 1});
        // 253 + 5 + 2 = 260 does not fit a byte and is replaced by 0; keeping the low byte would
        // send 4. The -1 of the next row likewise becomes 0 and not FF.
        QTest::newRow("p5 start 253 -> 260 sent as 0") << 5 << "1"
                                                       << "3"
                                                       << "253" << withCrc({1, 3, 0, 0, 0, 1});
        QTest::newRow("p0 start -3 -> -1 sent as 0") << 0 << "1"
                                                     << "3"
                                                     << "-3" << withCrc({1, 3, 0, 0, 0, 1});
        // Register 0 is expected although i is 4: with an unreadable start the offset is not
        // added, which would give 6.
        QTest::newRow("no number anywhere -> zeros") << 4 << "abc"
                                                     << ""
                                                     << "x" << withCrc({0, 0, 0, 0, 0, 1});
        // The read sends station 0 here, where the write refuses the same 256 with a message.
        QTest::newRow("station 256 -> 0") << 1 << "256"
                                          << "3"
                                          << "0" << withCrc({0, 3, 0, 3, 0, 1});
    }
    void read()
    {
        QFETCH(int, i);
        QFETCH(QString, station);
        QFETCH(QString, function);
        QFETCH(QString, start);
        QFETCH(Bytes, frame);
        checkSingleRead([i](Transactions& tx) { tx.cmdREADClick(i); }, station, function, start,
                        frame, static_cast<std::int16_t>(i));
    }

    // A read stores its index before the port is tested, but the kind only changes when it goes on
    // to send. After this click the index is therefore 3 while the kind still belongs to the
    // earlier write.
    void readWithPortClosed()
    {
        Rig r;
        r.tx.cmdSetClick(1); // a write before: kind 3
        r.serial.written.clear();
        r.serial.open = false;
        r.tx.cmdREADClick(3);
        QCOMPARE(r.form.messages.size(), std::size_t(1));
        QCOMPARE(r.form.messages[0].text, std::string(boxtext::kPortNotOpen));
        QCOMPARE(r.form.lamp, Lamp::NotConnected);
        // The failed read clears CommOK, whereas a write with the port closed leaves it as it was.
        QCOMPARE(r.link.CommOK, false);
        QCOMPARE(r.tx.state().ParamIndex, std::int16_t(3));
        QCOMPARE(r.tx.state().CmdType, Kind::ParameterWrite);
        QVERIFY(r.serial.written.empty());
    }

    // Parameter 0 is shown divided by 10000 with four decimals: 0x2710 = 10000 gives 1.0000. The
    // others appear as plain unsigned numbers. A read-back 14 of parameter 3 stays 14 and is not
    // turned back into the 4 that would have been typed.
    void replyFillsTheReadBox_data()
    {
        QTest::addColumn<int>("i");
        QTest::addColumn<Bytes>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("p0 27 10 -> 1.0000") << 0 << withCrc({1, 3, 2, 0x27, 0x10}) << "1.0000";
        QTest::newRow("p0 07 D0 -> 0.2000") << 0 << withCrc({1, 3, 2, 0x07, 0xD0}) << "0.2000";
        QTest::newRow("p3 00 0E -> 14") << 3 << withCrc({1, 3, 2, 0x00, 0x0E}) << "14";
        QTest::newRow("p5 FF FF -> 65535, unsigned")
            << 5 << withCrc({1, 3, 2, 0xFF, 0xFF}) << "65535";
    }
    void replyFillsTheReadBox()
    {
        QFETCH(int, i);
        QFETCH(Bytes, reply);
        QFETCH(QString, text);
        Rig r;
        // An untouched form supplies the initial texts for the comparison in the loop below.
        const FakeForm before;
        // The click has to come before the reply: it stores the index that decides which box the
        // decoded value goes to.
        r.tx.cmdREADClick(i);
        r.serial.receive(reply);
        QCOMPARE(QString::fromStdString(r.form.text(txtsetValue(i))), text);
        // A reply decoded into the wrong box would still leave a plausible text there, so the
        // other five are compared with their initial texts.
        for (int k = 0; k < kParameterBoxes; ++k)
            if (k != i)
                QCOMPARE(r.form.text(txtsetValue(k)), before.text(txtsetValue(k)));
        QCOMPARE(r.form.lamp, Lamp::Connected);
    }

    void writeLeavesReadIndexForALateReply()
    {
        // A read of p4 and then a write: the write's echo is not decoded, the box stays.
        Rig r;
        // Leaves index 4 behind, so a handler that decoded the echo below as a read reply would
        // overwrite the box of parameter 4.
        r.tx.cmdREADClick(4);
        r.tx.cmdSetClick(1);
        r.serial.receive(withCrc({1, 6, 0x0A, 0x02, 0x00, 0x00}));
        QCOMPARE(r.tx.state().ParamIndex, std::int16_t(4));
        // 1 is the initial text of this box. The echo shows up in the reply field alone, with its
        // CRC.
        QCOMPARE(r.form.text(txtsetValue(4)), std::string("1"));
        QCOMPARE(r.form.text(Field::txtState), std::string(" 01 06 0A 02 00 00 2B D2"));
    }

    void indexOutsideTheSixDoesNothing()
    {
        Rig r;
        // Covers the values next to the valid range 0 to 5 on both sides and some far beyond.
        // Neither handler may touch the serial control, show a box or change the state for them.
        for (int i : {-1, 6, 7, 1000}) {
            r.tx.cmdREADClick(i);
            r.tx.cmdSetClick(i);
        }
        QVERIFY(r.serial.calls.empty());
        QVERIFY(r.form.messages.empty());
        QCOMPARE(r.tx.state().ParamIndex, std::int16_t(0));
        QCOMPARE(r.tx.state().CmdType, Kind::None);
    }
};

// The rig runs on fakes without an event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestParameters)
#include "tst_parameters.moc"
