// Reading the device's address and changing it, through the facade on a fake form and serial
// control. Expected frames come from the hand-written CRC in referenceframes.h.
#include "messagetexts.h"
#include "referenceframes.h"
#include "transactions/transactions.h"
#include "txrig.h"

#include <QtTest>

using Bytes = std::vector<std::uint8_t>;
Q_DECLARE_METATYPE(Bytes)

using reference::withCrc;

namespace {

using Rig = TxRig;

const QString kNone;
const Bytes kAddressRead{0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81};

} // namespace

class TestDeviceAddress : public QObject
{
    Q_OBJECT

private slots:
    void addressReadIgnoresTheWindow_data()
    {
        QTest::addColumn<QString>("text"); // put into every input field
        QTest::newRow("start-up texts") << QString();
        QTest::newRow("garbage everywhere") << "abc";
        QTest::newRow("numbers that would change a read") << "7";
    }
    void addressReadIgnoresTheWindow()
    {
        QFETCH(QString, text);
        Rig r;
        if (!text.isEmpty())
            for (Field f : {Field::txtStationID, Field::txtFunID, Field::txtStartID,
                            Field::txtDataLength, txtSetID(0), txtSetID(1)})
                r.form.set(f, text.toStdString());
        r.tx.cmdREADClick(5); // an index and a threshold the address read must not disturb
        r.form.set(Field::txtState, " 99");
        r.tx.cmdReadAddClick();
        QVERIFY(r.form.messages.empty());
        QCOMPARE(r.serial.written.size(), std::size_t(2));
        QCOMPARE(r.serial.written[1], kAddressRead);
        QCOMPARE(r.serial.rThreshold, std::int16_t(6)); // although the reply has seven bytes
        QCOMPARE(r.tx.state().CmdType, Kind::AddressRead);
        QCOMPARE(r.tx.state().ParamIndex, std::int16_t(5));
        QCOMPARE(r.tx.state().RecLen, std::int16_t(7));
        QCOMPARE(r.form.text(Field::txtCommand), std::string("FA 03 00 00 00 01 91 81 "));
        QCOMPARE(r.form.text(Field::txtState), std::string());
        QCOMPARE(r.form.lamp, Lamp::Connected);
    }

    void addressReadWithPortClosed_data()
    {
        QTest::addColumn<bool>("commOK");
        QTest::newRow("CommOK true stays true") << true;
        QTest::newRow("CommOK false stays false") << false;
    }
    void addressReadWithPortClosed()
    {
        QFETCH(bool, commOK);
        checkWriteWithPortClosed(
            commOK, [](Transactions& tx) { tx.cmdReadAddClick(); }, "FA 03 00 00 00 01 91 81 ",
            Kind::AddressRead);
    }

    void addressReadReplyRetargetsTheNextRequest()
    {
        Rig r;
        r.tx.cmdReadAddClick();
        r.serial.receive(withCrc({0x07, 0x03, 0x02, 0x00, 0x07})); // device 7 answers
        QCOMPARE(r.form.text(txtSetID(0)), std::string("7"));
        QCOMPARE(r.form.text(Field::txtStationID), std::string("7"));
        r.tx.cmdREADClick(0);
        QCOMPARE(r.serial.written.back(), withCrc({7, 3, 0, 2, 0, 1}));
    }

    // A corrupted reply to 读地址 keeps both address fields, so the next 写入 still goes to the
    // station the window held rather than to a broadcast.
    void corruptedAddressReplyKeepsTheStation()
    {
        Rig r;
        r.tx.cmdReadAddClick();
        r.serial.receive({0x00, 0x03, 0x02, 0x00, 0x01, 0x00, 0x00});
        QCOMPARE(r.form.text(Field::txtState), std::string(" 00 03 02 00 01 00 00"));
        QCOMPARE(r.form.text(txtSetID(0)), std::string("1"));
        QCOMPARE(r.form.text(Field::txtStationID), std::string("1"));
        QCOMPARE(r.form.lamp, Lamp::Connected);
        QCOMPARE(r.tx.state().RecvCount, 1);

        r.tx.cmdSetClick(0); // 1.0000, as the window starts
        QCOMPARE(r.serial.written.back(), (Bytes{0x01, 0x06, 0x0A, 0x00, 0x27, 0x10, 0x90, 0x2E}));
    }

    void change_data()
    {
        QTest::addColumn<QString>("oldAddress");
        QTest::addColumn<QString>("newAddress");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Bytes>("frame");

        const QString zero = q(boxtext::kAddressZero);
        const QString above = q(boxtext::kAddressAbove);
        const QString badOld = q(boxtext::kBadOldAddress);
        const QString badNew = q(boxtext::kBadNewAddress);

        QTest::newRow("1 -> 2: 01 06 0B 00 00 02 0A 2F")
            << "1"
            << "2" << kNone << Bytes{0x01, 0x06, 0x0B, 0x00, 0x00, 0x02, 0x0A, 0x2F};
        QTest::newRow("new 35.9 sent as 35") << "1"
                                             << "35.9" << kNone << withCrc({1, 6, 0x0B, 0, 0, 35});
        QTest::newRow("new 1.9 sent as 1") << "3"
                                           << "1.9" << kNone << withCrc({3, 6, 0x0B, 0, 0, 1});
        QTest::newRow("old 200 new 5 goes to station 200")
            << "200"
            << "5" << kNone << withCrc({200, 6, 0x0B, 0, 0, 5});
        QTest::newRow("old 255.9 goes to station FF")
            << "255.9"
            << "5" << kNone << withCrc({255, 6, 0x0B, 0, 0, 5});
        QTest::newRow("blanks around both") << " 4 "
                                            << " 9 " << kNone << withCrc({4, 6, 0x0B, 0, 0, 9});

        QTest::newRow("old empty") << ""
                                   << "2" << badOld << Bytes{};
        QTest::newRow("both empty: old first") << ""
                                               << "" << badOld << Bytes{};
        QTest::newRow("old abc, new 0: old first") << "abc"
                                                   << "0" << badOld << Bytes{};
        QTest::newRow("new abc") << "1"
                                 << "abc" << badNew << Bytes{};
        QTest::newRow("old 0, new abc: numeric tests first") << "0"
                                                             << "abc" << badNew << Bytes{};
        QTest::newRow("new 0 without !") << "1"
                                         << "0" << zero << Bytes{};
        QTest::newRow("new 0.5 without !") << "1"
                                           << "0.5" << zero << Bytes{};
        QTest::newRow("old 0 with a valid new, without !") << "0"
                                                           << "2" << zero << Bytes{};
        QTest::newRow("old 0.9 without !") << "0.9"
                                           << "2" << zero << Bytes{};
        QTest::newRow("old 0, new 36: zero test first") << "0"
                                                        << "36" << zero << Bytes{};
        QTest::newRow("new 36 with !") << "1"
                                       << "36" << above << Bytes{};
        QTest::newRow("new 1e300 with !") << "1"
                                          << "1e300" << above << Bytes{};

        // Past the four tests but no byte: refused with the range message nearest to the fault.
        QTest::newRow("old 256 with !") << "256"
                                        << "2" << above << Bytes{};
        QTest::newRow("old 1e300 with !") << "1e300"
                                          << "2" << above << Bytes{};
        QTest::newRow("old -1 without !") << "-1"
                                          << "2" << zero << Bytes{};
        QTest::newRow("old -0.5 (integer part -1) without !") << "-0.5"
                                                              << "2" << zero << Bytes{};
        QTest::newRow("new -1 without !") << "1"
                                          << "-1" << zero << Bytes{};
        QTest::newRow("new -0.1 (integer part -1) without !") << "1"
                                                              << "-0.1" << zero << Bytes{};
        QTest::newRow("old 300, new -1: old refused first, with !") << "300"
                                                                    << "-1" << above << Bytes{};
    }
    void change()
    {
        QFETCH(QString, oldAddress);
        QFETCH(QString, newAddress);
        QFETCH(QString, message);
        QFETCH(Bytes, frame);
        Rig r;
        r.tx.comDoOnceClick(); // a measurement read before: kind 1, threshold 9
        r.serial.written.clear();
        r.form.set(Field::txtState, " 99");
        const std::string commandBefore = r.form.text(Field::txtCommand);
        const std::size_t callsBefore = r.serial.calls.size();
        r.form.set(txtSetID(0), oldAddress.toStdString());
        r.form.set(txtSetID(1), newAddress.toStdString());

        r.tx.cmdChangeIDClick();

        if (message.isEmpty()) {
            checkWriteSent(r, frame, Kind::AddressChange);
            QCOMPARE(r.tx.state().RecLen, std::int16_t(6));
        } else {
            checkRefused(r, message, callsBefore);
            QCOMPARE(r.serial.rThreshold, std::int16_t(9));
            QCOMPARE(r.tx.state().RecLen, std::int16_t(9));
            QCOMPARE(r.tx.state().CmdType, Kind::Measurement);
            QCOMPARE(r.form.text(Field::txtCommand), commandBefore);
            QCOMPARE(r.form.text(Field::txtState), std::string(" 99"));
        }
        // Only a reply changes where the following requests go.
        QCOMPARE(r.form.text(Field::txtStationID), std::string("1"));
        QCOMPARE(r.form.text(txtSetID(0)), oldAddress.toStdString());
        QCOMPARE(r.tx.state().ParamIndex, std::int16_t(0));
        QCOMPARE(r.link.CommOK, true);
    }

    void changeWithPortClosed()
    {
        Rig r;
        r.serial.open = false;
        r.form.set(txtSetID(1), "2");
        r.tx.cmdChangeIDClick();
        QVERIFY(r.form.messages.empty());
        QVERIFY(r.serial.written.empty());
        QCOMPARE(r.form.text(Field::txtCommand), std::string("01 06 0B 00 00 02 0A 2F "));
        QCOMPARE(r.tx.state().CmdType, Kind::AddressChange);
        QCOMPARE(r.tx.state().RecLen, std::int16_t(6));
        QCOMPARE(r.serial.rThreshold, std::int16_t(6));
        QCOMPARE(r.form.lamp, Lamp::NotConnected);
        QCOMPARE(r.link.CommOK, true);
    }

    void changeReplyShowsTheNewAddress()
    {
        Rig r;
        r.form.set(txtSetID(1), "2");
        r.tx.cmdChangeIDClick();
        r.serial.receive(withCrc({0x01, 0x06, 0x01, 0x02})); // six bytes reach the threshold
        QCOMPARE(r.form.text(txtSetID(0)), std::string("2"));
        QCOMPARE(r.form.text(Field::txtStationID), std::string("2"));
        QCOMPARE(r.form.lamp, Lamp::Connected);
    }
};

QTEST_APPLESS_MAIN(TestDeviceAddress)
#include "tst_deviceaddress.moc"
