// The two send sequences against a fake serial control and a fake form: the frames byte for
// byte, the call order on the control, and the traces a closed port leaves.
#include "fakeform.h"
#include "fakeserial.h"
#include "messagetexts.h"
#include "transactions/transactions.h"

#include <QtTest>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives both send sequences of Transactions without hardware: a test builds its own Rig, sends a
// request body without CRC, then reads back what the fake serial control, the fake form and the
// transaction state recorded. The two sequences differ mainly on a closed port. portFirstSend
// shows a message box and leaves the control alone, while portLastSend stays silent and still
// prepares frame, state and threshold. The last test also feeds a reply back through OnComm, so
// that sending and decoding are seen working together.
struct Rig
{
    FakeForm form;
    FakeSerial serial;
    LinkState link;
    // Declared last because members are built in declaration order: form, serial and link must
    // exist before tx is bound to them. Tests change those three afterwards, and tx sees the
    // change.
    Transactions tx{form, serial, link};
    Rig() { serial.open = true; }
};

// Copies the calls logged from index from onwards. An index equal to the log's size gives an empty
// list; a larger one is out of range.
std::vector<std::string> callsFrom(const FakeSerial& s, std::size_t from)
{
    return {s.calls.begin() + static_cast<std::ptrdiff_t>(from), s.calls.end()};
}

} // namespace

class TestSendSequence : public QObject
{
    Q_OBJECT

private slots:
    void portFirstSendWritesFrameAndArmsThreshold()
    {
        Rig r;
        // Filled beforehand so that the empty txtState checked below proves that sending clears
        // it.
        r.form.set(Field::txtState, " 01 02");
        r.tx.portFirstSend(Kind::Measurement, std::nullopt, {1, 3, 0, 0, 0, 2}, HexRule::FormatHex);
        QCOMPARE(r.serial.written.size(), std::size_t(1));
        QCOMPARE(r.serial.written[0], (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B}));
        // Two registers give 2 * 2 + 5 = 9 reply bytes: address, function, byte count, four data
        // bytes and two CRC bytes.
        QCOMPARE(r.serial.rThreshold, std::int16_t(9));
        QCOMPARE(r.tx.state().RecLen, std::int16_t(9));
        QCOMPARE(r.tx.state().CmdType, Kind::Measurement);
        QCOMPARE(r.form.text(Field::txtCommand), std::string("01 03 00 00 00 02 C4 0B "));
        QCOMPARE(r.tx.state().CmdText, std::string("01 03 00 00 00 02 C4 0B "));
        QCOMPARE(r.form.text(Field::txtState), std::string());
        QCOMPARE(r.form.lamp, Lamp::Yellow);
        QVERIFY(r.form.messages.empty());
        // Discard and disarm before the frame goes out, arm with the reply length just before.
        const std::vector<std::string> expected = {"InBufferCount=0",  "InputLen=0",
                                                   "InputMode=Binary", "RThreshold=0",
                                                   "RThreshold=9",     "Output"};
        QCOMPARE(r.serial.calls, expected);
    }

    void thresholdFollowsRegisterCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("threshold");
        QTest::newRow("1 register") << 1 << 7;
        QTest::newRow("7 registers") << 7 << 19;
        // 255 * 2 + 5 = 515 does not fit in a byte, so this row fails if the length is worked out
        // in eight bits.
        QTest::newRow("byte 5 of 255") << 255 << 515;
    }
    void thresholdFollowsRegisterCount()
    {
        QFETCH(int, count);
        QFETCH(int, threshold);
        Rig r;
        // The register count is the last byte of the body. The byte before it stays 0, so 255 is
        // the largest count reached here.
        r.tx.portFirstSend(Kind::SingleRead, 3, {1, 3, 0, 5, 0, std::uint8_t(count)},
                           HexRule::Pattern);
        QCOMPARE(int(r.serial.rThreshold), threshold);
        QCOMPARE(int(r.tx.state().RecLen), threshold);
    }

    void patternRuleShortensLettersInRequestText()
    {
        Rig r;
        r.tx.portFirstSend(Kind::SingleRead, 0, {2, 3, 0, 10, 0, 1}, HexRule::Pattern);
        QCOMPARE(r.serial.written[0], (Bytes{2, 3, 0, 10, 0, 1, 0xA4, 0x3B}));
        // Under HexRule::Pattern the byte 10 becomes "A" without a leading zero, while 0 and 1
        // keep two digits. The frame itself is the same; the rule changes the text alone.
        QCOMPARE(r.form.text(Field::txtCommand), std::string("02 03 00 A 00 01 A4 3B "));
        QCOMPARE(r.tx.state().ParamIndex, std::int16_t(0));
    }

    void portFirstSendWithClosedPort()
    {
        Rig r;
        // A successful send first, so that CmdType, RecLen and txtCommand hold known values and
        // the checks below can tell what the failed send leaves alone.
        r.tx.portFirstSend(Kind::Measurement, std::nullopt, {1, 3, 0, 0, 0, 2}, HexRule::FormatHex);
        const auto before = r.serial.calls.size();
        r.serial.open = false;
        // Set to true so that the false found at the end can only come from the failed send.
        r.link.CommOK = true;
        r.form.set(Field::txtState, " 01");
        // Both locals start with values the test does not expect, so it also fails if the hook
        // never runs.
        bool commOkWhileBoxOpen = false;
        Lamp lampWhileBoxOpen = Lamp::Connected;
        r.form.whileMessageOpen = [&] {
            commOkWhileBoxOpen = r.link.CommOK;
            lampWhileBoxOpen = r.form.lamp;
        };
        r.tx.portFirstSend(Kind::SingleRead, 3, {1, 3, 0, 5, 0, 1}, HexRule::Pattern);

        QCOMPARE(r.form.messages.size(), std::size_t(1));
        QCOMPARE(r.form.messages[0].text, std::string(boxtext::kPortNotOpen));
        QCOMPARE(r.form.messages[0].title, std::string()); // the application's title
        QCOMPARE(r.form.messages[0].icon, MessageIcon::None);
        // The red lamp and CommOK follow only once the box is closed.
        QVERIFY(commOkWhileBoxOpen);
        QCOMPARE(lampWhileBoxOpen, Lamp::Yellow);
        QCOMPARE(r.form.lamp, Lamp::NotConnected);
        QCOMPARE(r.link.CommOK, false);
        QCOMPARE(r.tx.state().ParamIndex, std::int16_t(3)); // set before the port test
        QCOMPARE(r.tx.state().CmdType, Kind::Measurement);  // unchanged
        QCOMPARE(r.tx.state().RecLen, std::int16_t(9));
        // The closed port leaves CmdText empty, yet txtCommand still shows the frame of the send
        // before.
        QCOMPARE(r.tx.state().CmdText, std::string());
        QCOMPARE(r.form.text(Field::txtCommand), std::string("01 03 00 00 00 02 C4 0B "));
        QCOMPARE(r.form.text(Field::txtState), std::string());
        QCOMPARE(r.serial.written.size(), std::size_t(1));
        QVERIFY(callsFrom(r.serial, before).empty()); // the control is not touched at all
    }

    void portLastSendShowsFrameThenWrites()
    {
        Rig r;
        r.link.CommOK = false;
        r.tx.portLastSend(Kind::AddressRead, {250, 3, 0, 0, 0, 1});
        QCOMPARE(r.serial.written.size(), std::size_t(1));
        QCOMPARE(r.serial.written[0], (Bytes{0xFA, 0x03, 0x00, 0x00, 0x00, 0x01, 0x91, 0x81}));
        // Six here, although the request asks for one register and portFirstSend would arm 2 * 1 +
        // 5 = 7 for that.
        QCOMPARE(r.serial.rThreshold, std::int16_t(6));
        QCOMPARE(r.tx.state().CmdType, Kind::AddressRead);
        QCOMPARE(r.form.text(Field::txtCommand), std::string("FA 03 00 00 00 01 91 81 "));
        QCOMPARE(r.form.lamp, Lamp::Connected);
        QCOMPARE(r.link.CommOK, false); // untouched either way
        const std::vector<std::string> expected = {"InBufferCount=0",  "InputLen=0",
                                                   "InputMode=Binary", "RThreshold=0",
                                                   "RThreshold=6",     "Output"};
        QCOMPARE(r.serial.calls, expected);
    }

    void portLastSendWithClosedPort()
    {
        Rig r;
        r.serial.open = false;
        r.link.CommOK = true;
        r.form.set(Field::txtState, " 01");
        r.tx.portLastSend(Kind::ParameterWrite, {1, 6, 10, 0, 0x27, 0x10});
        // Unlike portFirstSend, this sequence reports the closed port by the lamp alone: no box
        // opens and CommOK keeps its value.
        QVERIFY(r.form.messages.empty());
        QCOMPARE(r.form.lamp, Lamp::NotConnected);
        QCOMPARE(r.link.CommOK, true);
        // The kind and the frame text are recorded even though nothing goes out, the reverse of
        // portFirstSend, which keeps the old ones.
        QCOMPARE(r.tx.state().CmdType, Kind::ParameterWrite);
        QCOMPARE(r.form.text(Field::txtCommand), std::string("01 06 0A 00 27 10 90 2E "));
        QCOMPARE(r.form.text(Field::txtState), std::string());
        QVERIFY(r.serial.written.empty());
        // The preparation still ran on the closed port without ending the sequence.
        QCOMPARE(r.serial.rThreshold, std::int16_t(6));
    }

    void addressChangeRecordsRecLen()
    {
        Rig r;
        r.tx.portLastSend(Kind::AddressChange, {1, 6, 11, 0, 0, 2});
        QCOMPARE(r.serial.written[0], (Bytes{1, 6, 11, 0, 0, 2, 0x0A, 0x2F}));
        QCOMPARE(r.tx.state().RecLen, std::int16_t(6));
        // HiByte holds the CRC byte that is sent first and LoByte the one sent last, as the frame
        // above shows.
        QCOMPARE(r.tx.state().HiByte, std::uint8_t(0x0A));
        QCOMPARE(r.tx.state().LoByte, std::uint8_t(0x2F));
    }

    void secondSendDiscardsLateBytesAndDecodesByItsKind()
    {
        Rig r;
        // The fake calls this back on received data. It captures the local rig by reference, so it
        // must not be used after the test returns.
        r.serial.setOnComm([&] { r.tx.OnComm(); });
        r.tx.portFirstSend(Kind::Measurement, std::nullopt, {1, 3, 0, 0, 0, 2}, HexRule::FormatHex);
        r.serial.receive({1, 3, 4}); // part of a reply, below the threshold
        r.tx.portFirstSend(Kind::SingleRead, 1, {1, 3, 0, 3, 0, 1}, HexRule::Pattern);
        // Had the three old bytes stayed, the next reply would be read from their 01 03 04 and
        // decoded at the wrong offset.
        QVERIFY(r.serial.received.empty());
        // Seven bytes, exactly the threshold for one register. The value bytes 03 E8 are 1000.
        r.serial.receive({1, 3, 2, 0x03, 0xE8, 0xB8, 0xFA});
        QCOMPARE(r.form.text(txtsetValue(1)), std::string("1000"));
        // The measurement box keeps "0": the reply is decoded by the second request's kind and
        // index, not by the first's.
        QCOMPARE(r.form.text(txtValue(0)), std::string("0"));
    }
};

QTEST_APPLESS_MAIN(TestSendSequence)
#include "tst_sendsequence.moc"
