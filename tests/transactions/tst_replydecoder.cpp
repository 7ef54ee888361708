// Reply decoding and the event handler: where each byte of a reply lands, by request kind,
// read index and start field, including replies that are short, long or lie about their length.
#include "referenceframes.h"
#include "transactions/replydecoder.h"
#include "transactions/transactions.h"
#include "txrig.h"

#include <QtTest>

#include <map>
#include <memory>

using Bytes = std::vector<std::uint8_t>;
using Texts = std::map<std::string, std::string>; // field name -> text
using Names = std::vector<std::string>;           // fields coloured black, in order
// These let the types be used as data columns. The aliases are needed for the macro: the comma in
// std::map<std::string, std::string> would split it into two arguments.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(Texts)
Q_DECLARE_METATYPE(Names)
Q_DECLARE_METATYPE(std::optional<std::int32_t>)

namespace {

// Runs the decoder on its own, without form or port, and sorts its changes into texts and
// colourings. A second text for the same field replaces the first, while colourings keep their
// order and any repeats. It only adds to the two results, so callers pass them in empty.
void decodeInto(const Bytes& reply, Kind kind, int index, const std::string& start, Texts& texts,
                Names& coloured)
{
    // An exact-size heap copy, so a sanitizer build catches a read of even one byte past the
    // reply (an empty reply gets an allocation of its own too).
    const auto exact = std::make_unique<std::uint8_t[]>(reply.size());
    std::copy(reply.begin(), reply.end(), exact.get());
    const FieldChanges changes = decodeReply(std::span(exact.get(), reply.size()), kind,
                                             static_cast<std::int16_t>(index), start);
    for (const FieldChange& c : changes) {
        if (c.colourBlack)
            coloured.emplace_back(fieldName(c.field));
        else
            texts[std::string(fieldName(c.field))] = c.text;
    }
}

} // namespace

// The decoding rows test decodeReply alone. The other tests go through the event handler on a
// fresh TxRig, so they also cover the counter, the state text, the lamp and the moment at which a
// field is read.
class TestReplyDecoder : public QObject
{
    Q_OBJECT

private slots:
    // In a measurement reply, byte 2 is the byte count and the registers follow from byte 3, high
    // byte first. The texts column must list every field written and the coloured column every
    // field turned black, in order; both are compared whole.
    void decoding_data()
    {
        QTest::addColumn<Bytes>("reply");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("start");
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<Names>("coloured");

        const Names first2 = {"txtValue(0)", "txtValue(1)"};
        // 0x09C4 is 2500 hundredths, shown as 25.00. 0xFF38 is 65336, and 65336 - 65536 = -200
        // gives -02.00.
        QTest::newRow("worked example 02 03 04 09 C4 FF 38")
            << Bytes{2, 3, 4, 0x09, 0xC4, 0xFF, 0x38, 0xCB, 0x70} << Kind::Measurement << 0 << "0"
            << Texts{{"txtValue(0)", "25.00"}, {"txtValue(1)", "-02.00"}} << first2;
        // The first register is read as unsigned, the second as signed, so the same FFFF gives
        // 655.35 in one and -00.01 in the other.
        QTest::newRow("65535 at d0 unsigned, at d1 signed")
            << Bytes{1, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0} << Kind::Measurement << 0 << "0"
            << Texts{{"txtValue(0)", "655.35"}, {"txtValue(1)", "-00.01"}} << first2;
        // The sign does not change at 32768 as in a 16-bit integer but above 30000: 0x7530 = 30000
        // stays 300.00, while 0x7531 = 30001 becomes 30001 - 65536 = -35535.
        QTest::newRow("30000 stays positive, 30001 turns negative")
            << Bytes{1, 3, 6, 0, 0, 0x75, 0x30, 0x75, 0x31, 0, 0} << Kind::Measurement << 0 << "0"
            << Texts{{"txtValue(0)", "00.00"},
                     {"txtValue(1)", "300.00"},
                     {"txtValue(2)", "-355.35"}}
            << Names{"txtValue(0)", "txtValue(1)", "txtValue(2)"};
        // 0x0216 = 534 shows as 5.34, while the elements before it pad to two integer digits.
        QTest::newRow("fourth pair uses one integer digit")
            << Bytes{1, 3, 8, 0, 1, 0, 2, 0, 3, 0x02, 0x16, 0, 0} << Kind::Measurement << 0 << "0"
            << Texts{{"txtValue(0)", "00.01"},
                     {"txtValue(1)", "00.02"},
                     {"txtValue(2)", "00.03"},
                     {"txtValue(3)", "5.34"}}
            << Names{"txtValue(0)", "txtValue(1)", "txtValue(2)", "txtValue(3)"};
        QTest::newRow("fifth pair has no element, not even to colour")
            << Bytes{1, 3, 10, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0} << Kind::Measurement << 0 << "0"
            << Texts{{"txtValue(0)", "00.01"},
                     {"txtValue(1)", "00.02"},
                     {"txtValue(2)", "00.03"},
                     {"txtValue(3)", "0.04"}}
            << Names{"txtValue(0)", "txtValue(1)", "txtValue(2)", "txtValue(3)"};
        // The count is halved and rounded down, so 3 bytes give one register, 0x0100 = 256, and
        // the odd byte 0x20 is ignored.
        QTest::newRow("byte count 3 gives one pair")
            << Bytes{1, 3, 3, 0x01, 0x00, 0x20, 0, 0} << Kind::Measurement << 0 << "0"
            << Texts{{"txtValue(0)", "02.56"}} << Names{"txtValue(0)"};
        QTest::newRow("byte count 1 gives none")
            << Bytes{1, 3, 1, 0x01, 0, 0} << Kind::Measurement << 0 << "0" << Texts{} << Names{};
        QTest::newRow("byte count 0 gives none")
            << Bytes{1, 3, 0, 0, 0} << Kind::Measurement << 0 << "0" << Texts{} << Names{};
        QTest::newRow("start 1 is offset 0 like start 0")
            << Bytes{1, 3, 4, 0x09, 0xC4, 0, 0x64, 0, 0} << Kind::Measurement << 0 << "1"
            << Texts{{"txtValue(0)", "25.00"}, {"txtValue(1)", "01.00"}} << first2;
        // The start field moves the texts but not the colours, which stay on elements 0 and 1. The
        // number format belongs to the target element: 100 reads 1.00 in element 3, where the row
        // before shows 01.00 in element 1.
        QTest::newRow("start 2 moves values to elements 2 and 3")
            << Bytes{1, 3, 4, 0x09, 0xC4, 0, 0x64, 0, 0} << Kind::Measurement << 0 << "2"
            << Texts{{"txtValue(2)", "25.00"}, {"txtValue(3)", "1.00"}} << first2;
        QTest::newRow("start 3 shows nothing but still colours")
            << Bytes{1, 3, 4, 0x09, 0xC4, 0, 0x64, 0, 0} << Kind::Measurement << 0 << "3" << Texts{}
            << first2;
        QTest::newRow("start 2.7 floors to 2")
            << Bytes{1, 3, 2, 0x09, 0xC4, 0, 0} << Kind::Measurement << 0 << "2.7"
            << Texts{{"txtValue(2)", "25.00"}} << Names{"txtValue(0)"};
        // Text that is no number counts as offset 0; the decoder reports no error for it.
        QTest::newRow("start abc is offset 0")
            << Bytes{1, 3, 2, 0x09, 0xC4, 0, 0} << Kind::Measurement << 0 << "abc"
            << Texts{{"txtValue(0)", "25.00"}} << Names{"txtValue(0)"};
        // The number of registers follows the stated count, not the bytes received. A register
        // past the end keeps the value of the one before it, so 0x0064 = 100 is shown in all four
        // elements, the last in its shorter format.
        QTest::newRow("stated count beyond bytes repeats the last pair")
            << Bytes{1, 3, 8, 0x00, 0x64} << Kind::Measurement << 0 << "0"
            << Texts{{"txtValue(0)", "01.00"},
                     {"txtValue(1)", "01.00"},
                     {"txtValue(2)", "01.00"},
                     {"txtValue(3)", "1.00"}}
            << Names{"txtValue(0)", "txtValue(1)", "txtValue(2)", "txtValue(3)"};
        // Only the high byte 01 of the second register arrived. The low byte stays 05 from the
        // first one, so the value is 0x0105 = 261, shown as 02.61.
        QTest::newRow("half a pair keeps the old low part")
            << Bytes{1, 3, 4, 0x00, 0x05, 0x01} << Kind::Measurement << 0 << "0"
            << Texts{{"txtValue(0)", "00.05"}, {"txtValue(1)", "02.61"}} << first2;
        // With no data byte at all there is no earlier value to repeat, so the registers stay 0.
        // The stated count would give 127 registers, but the output still ends at element 3.
        QTest::newRow("count 255 on 3 bytes: zeros, four elements")
            << Bytes{1, 3, 255} << Kind::Measurement << 0 << "0"
            << Texts{{"txtValue(0)", "00.00"},
                     {"txtValue(1)", "00.00"},
                     {"txtValue(2)", "00.00"},
                     {"txtValue(3)", "0.00"}}
            << Names{"txtValue(0)", "txtValue(1)", "txtValue(2)", "txtValue(3)"};
        QTest::newRow("measurement reply of 2 bytes decodes nothing")
            << Bytes{1, 3} << Kind::Measurement << 0 << "0" << Texts{} << Names{};
        QTest::newRow("empty reply decodes nothing")
            << Bytes{} << Kind::Measurement << 0 << "0" << Texts{} << Names{};

        // For a parameter read the index picks both the target field and the scale. The same
        // 0x2710 = 10000 reads 1.0000 at index 0, 10000 at index 3 and 100.00 at index 7.
        QTest::newRow("SingleRead index 0: 10000 -> 1.0000")
            << Bytes{1, 3, 2, 0x27, 0x10, 0, 0} << Kind::SingleRead << 0 << "0"
            << Texts{{"txtsetValue(0)", "1.0000"}} << Names{};
        QTest::newRow("SingleRead index 3: 10000 -> 10000")
            << Bytes{1, 3, 2, 0x27, 0x10, 0, 0} << Kind::SingleRead << 3 << "0"
            << Texts{{"txtsetValue(3)", "10000"}} << Names{};
        QTest::newRow("SingleRead index 5: 65535 unsigned")
            << Bytes{1, 3, 2, 0xFF, 0xFF, 0, 0} << Kind::SingleRead << 5 << "0"
            << Texts{{"txtsetValue(5)", "65535"}} << Names{};
        QTest::newRow("SingleRead index 7 -> txtRA")
            << Bytes{1, 3, 2, 0x27, 0x10, 0, 0} << Kind::SingleRead << 7 << "0"
            << Texts{{"txtRA", "100.00"}} << Names{};
        QTest::newRow("SingleRead index 8 -> txtRB")
            << Bytes{1, 3, 2, 0x03, 0x20, 0, 0} << Kind::SingleRead << 8 << "0"
            << Texts{{"txtRB", "08.00"}} << Names{};
        QTest::newRow("SingleRead index 6 has no field")
            << Bytes{1, 3, 2, 0x27, 0x10, 0, 0} << Kind::SingleRead << 6 << "0" << Texts{}
            << Names{};
        // Here a missing low byte counts as 0, giving 0x0100 = 256; a measurement would keep the
        // low byte of the register before it.
        QTest::newRow("SingleRead missing low byte counts 0")
            << Bytes{1, 3, 2, 0x01} << Kind::SingleRead << 1 << "0"
            << Texts{{"txtsetValue(1)", "256"}} << Names{};
        QTest::newRow("SingleRead of 3 bytes shows 0")
            << Bytes{1, 3, 2} << Kind::SingleRead << 1 << "0" << Texts{{"txtsetValue(1)", "0"}}
            << Names{};
        QTest::newRow("ParameterWrite echo only shown")
            << Bytes{1, 6, 0x0A, 0, 0x27, 0x10, 0x90, 0x2E} << Kind::ParameterWrite << 0 << "0"
            << Texts{} << Names{};
        // The new address is written to two fields, so that the station used for later requests
        // follows the change.
        QTest::newRow("AddressChange takes byte 3")
            << Bytes{1, 6, 1, 7, 0x10, 0x20} << Kind::AddressChange << 0 << "0"
            << Texts{{"txtSetID(0)", "7"}, {"txtStationID", "7"}} << Names{};
        QTest::newRow("AddressChange too short keeps fields")
            << Bytes{1, 6, 1} << Kind::AddressChange << 0 << "0" << Texts{} << Names{};
        // The address read: decoded only when its CRC is right (a corrupted station would
        // become the target of every later write). CRCs from the bitwise reference.
        const Bytes found200 = reference::withCrc({200, 3, 2, 0, 200});
        const Texts station200{{"txtSetID(0)", "200"}, {"txtStationID", "200"}};
        QTest::newRow("AddressRead takes byte 0 of a reply with a right CRC")
            << found200 << Kind::AddressRead << 0 << "0" << station200 << Names{};
        // The event can come after 6 of the 7 bytes, when the second CRC byte is still missing.
        // The first one is then compared alone, and a match is enough to take the address.
        QTest::newRow("AddressRead read at the threshold of 6, first CRC byte right")
            << Bytes(found200.begin(), found200.end() - 1) << Kind::AddressRead << 0 << "0"
            << station200 << Names{};
        QTest::newRow("AddressRead 00 03 02 00 01 00 00 (wrong CRC) changes nothing")
            << Bytes{0, 3, 2, 0, 1, 0, 0} << Kind::AddressRead << 0 << "0" << Texts{} << Names{};
        Bytes flipped = found200;
        flipped[0] = 0x08; // a station byte hit on the line, the CRC as the device sent it
        QTest::newRow("AddressRead corrupted station byte changes nothing")
            << flipped << Kind::AddressRead << 0 << "0" << Texts{} << Names{};
        // Flips the lowest bit of the first CRC byte, the only check there is in a reply of 6
        // bytes.
        QTest::newRow("AddressRead read at 6 with a wrong first CRC byte changes nothing")
            << Bytes{200, 3, 2, 0, 200, static_cast<std::uint8_t>(found200[5] ^ 1)}
            << Kind::AddressRead << 0 << "0" << Texts{} << Names{};
        Bytes trailing = found200;
        // With 8 bytes the reply has neither of the two lengths accepted above, 6 and 7, so it is
        // dropped although its first 7 bytes are a valid frame.
        trailing.push_back(0x55);
        QTest::newRow("AddressRead stray byte after the reply: no whole frame, nothing changes")
            << trailing << Kind::AddressRead << 0 << "0" << Texts{} << Names{};
        QTest::newRow("AddressRead of 2 bytes changes nothing")
            << Bytes{200, 3} << Kind::AddressRead << 0 << "0" << Texts{} << Names{};
        QTest::newRow("AddressRead empty keeps fields")
            << Bytes{} << Kind::AddressRead << 0 << "0" << Texts{} << Names{};
        QTest::newRow("None before any request")
            << Bytes{0x41} << Kind::None << 0 << "0" << Texts{} << Names{};
        // A value that matches no decoded kind must fall through without touching a field.
        QTest::newRow("unknown kind 4")
            << Bytes{1, 3, 2, 0, 1, 0, 0} << Kind{4} << 0 << "0" << Texts{} << Names{};
    }
    void decoding()
    {
        QFETCH(Bytes, reply);
        QFETCH(Kind, kind);
        QFETCH(int, index);
        QFETCH(QString, start);
        QFETCH(Texts, texts);
        QFETCH(Names, coloured);
        // Comparing the whole map and list catches a field written by mistake as well as one left
        // out.
        Texts gotTexts;
        Names gotColoured;
        decodeInto(reply, kind, index, start.toStdString(), gotTexts, gotColoured);
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotColoured, coloured);
    }

    // Follows one reply through the whole handler: count the event, read the buffer, show the
    // bytes, decode them, turn the lamp on and discard the rest of the input.
    void handlerCountsShowsDecodesAndLightsGreen()
    {
        TxRig r;
        // Bound by reference, so the names act on the members of the rig itself and not on copies.
        auto& [form, serial, link, tx] = r;
        tx.portFirstSend(Kind::Measurement, std::nullopt, {2, 3, 0, 0, 0, 2}, HexRule::FormatHex);
        // Marks every colour as untouched, so that the test can show that element 2 is left alone
        // while 0 and 1 turn black.
        form.colors.fill(-1);

        // Eight of the nine bytes expected for two registers. No event may be raised yet, so the
        // counter label has not been written at all.
        serial.receive({2, 3, 4, 0x09, 0xC4, 0xFF, 0x38, 0xCB});
        QCOMPARE(form.writes[static_cast<int>(Field::lblErrCounter)], 0); // below threshold 9
        // These two bytes pass the threshold in one step, from 8 to 10, and raise a single event
        // that reads everything received so far.
        serial.receive({0x70, 0xAA}); // a stray byte beyond the reply is shown too
        QCOMPARE(form.text(Field::lblErrCounter), std::string("1"));
        QCOMPARE(form.text(Field::txtState), std::string(" 02 03 04 09 C4 FF 38 CB 70 AA"));
        QCOMPARE(form.text(txtValue(0)), std::string("25.00"));
        QCOMPARE(form.text(txtValue(1)), std::string("-02.00"));
        QCOMPARE(form.colors[static_cast<int>(txtValue(0))], std::int64_t(kBlack));
        QCOMPARE(form.colors[static_cast<int>(txtValue(1))], std::int64_t(kBlack));
        QCOMPARE(form.colors[static_cast<int>(txtValue(2))], std::int64_t(-1));
        QCOMPARE(form.lamp, Lamp::Connected);
        // Read, then discard what came in since.
        const auto n = serial.calls.size();
        // The last two entries of the call log fix the order. Clearing the buffer before reading
        // it would throw the reply away.
        QCOMPARE(serial.calls[n - 2], std::string("Input"));
        QCOMPARE(serial.calls[n - 1], std::string("InBufferCount=0"));
        QCOMPARE(tx.state().RecvCount, 1);
    }

    // The request was sent for start 0, and the field changes before the reply comes in. The
    // values go to the elements chosen by the field as it is now, so element 2 gets the first one
    // and element 0 keeps its initial "0".
    void startFieldIsReadWhenTheReplyArrives()
    {
        TxRig r;
        auto& [form, serial, link, tx] = r;
        tx.portFirstSend(Kind::Measurement, std::nullopt, {1, 3, 0, 0, 0, 2}, HexRule::FormatHex);
        form.set(Field::txtStartID, "2");
        serial.receive({1, 3, 4, 0x09, 0xC4, 0, 0x64, 0, 0});
        QCOMPARE(form.text(txtValue(2)), std::string("25.00"));
        QCOMPARE(form.text(txtValue(0)), std::string("0"));
    }

    // Events other than Receive raise the event counter and do nothing else: they leave the state
    // text and the lamp alone and the bytes in the buffer.
    void otherEventsOnlyCount()
    {
        TxRig r;
        auto& [form, serial, link, tx] = r;
        form.set(Field::txtState, " 11");
        // Placed directly in the buffer, without an event of its own, so the test can check
        // afterwards that neither event read it.
        serial.received = {1, 2, 3};
        serial.raise(CommEventCode::LineError);
        serial.raise(CommEventCode::DeviceRemoved);
        QCOMPARE(form.text(Field::lblErrCounter), std::string("2"));
        QCOMPARE(form.text(Field::txtState), std::string(" 11"));
        QCOMPARE(form.lamp, Lamp::NotConnected);
        QVERIFY(form.lampHistory.empty());
        QCOMPARE(serial.received.size(), std::size_t(3)); // nothing read
    }

    // No request has been sent, so the kind is still None and nothing is decoded. The byte is
    // nevertheless shown and lights the lamp, since any Receive event counts as a sign of life.
    void strayByteBeforeAnyRequestIsShownAndLightsGreen()
    {
        TxRig r;
        auto& [form, serial, link, tx] = r;
        serial.rThreshold = 1; // as armed after every open
        serial.receive({0x41});
        QCOMPARE(form.text(Field::txtState), std::string(" 41"));
        QCOMPARE(form.lamp, Lamp::Connected);
        QCOMPARE(form.text(txtValue(0)), std::string("0"));
    }

    // The observer of measurements gets the hundredths of exactly the texts the two boxes show,
    // only for measurement replies, with the reply and the request it answers.
    void observerSeesWhatTheBoxesShow_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("start");
        QTest::addColumn<Bytes>("reply");
        QTest::addColumn<bool>("called");
        QTest::addColumn<std::optional<std::int32_t>>("moisture");
        QTest::addColumn<std::optional<std::int32_t>>("temperature");
        QTest::addColumn<QString>("box0");
        QTest::addColumn<QString>("box1");
        using O = std::optional<std::int32_t>;
        const Bytes worked{2, 3, 4, 0x09, 0xC4, 0xFF, 0x38, 0xCB, 0x70};
        QTest::newRow("02 03 04 09C4 FF38: 25.00 and -02.00")
            << Kind::Measurement << "0" << worked << true << O(2500) << O(-200) << "25.00"
            << "-02.00";
        // The same rules as in the decoder rows, seen as numbers: the first register is unsigned,
        // 65535, and the second is 30001 - 65536 = -35535. Start 1 is offset 0, so both land in
        // the two boxes.
        QTest::newRow("FFFF 7531: 655.35 and -355.35")
            << Kind::Measurement << "1" << Bytes{2, 3, 4, 0xFF, 0xFF, 0x75, 0x31, 0, 0} << true
            << O(65535) << O(-35535) << "655.35"
            << "-355.35";
        // The texts go to elements 2 and 3 here, so boxes 0 and 1 do not change. The observer is
        // still called, but with both values empty.
        QTest::newRow("start 2: the hidden boxes get them")
            << Kind::Measurement << "2" << worked << true << O() << O() << "0"
            << "0";
        // A byte count of 2 carries one register, so the temperature has no value, which is
        // different from a temperature of 0.
        QTest::newRow("one register: moisture only")
            << Kind::Measurement << "0" << Bytes{2, 3, 2, 0x09, 0xC4, 0, 0} << true << O(2500)
            << O() << "25.00"
            << "0";
        QTest::newRow("parameter read: not a measurement")
            << Kind::SingleRead << "0" << worked << false << O() << O() << "0"
            << "0";
    }
    void observerSeesWhatTheBoxesShow()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, start);
        QFETCH(Bytes, reply);
        // Declared before the rig, so it is destroyed after it and the pointer given to tx stays
        // valid for the whole life of the rig.
        struct Seen : MeasurementObserver
        {
            int calls = 0;
            MeasurementSeen last;
            Bytes bytes;
            void measurementDecoded(const MeasurementSeen& s) override
            {
                ++calls;
                last = s;
                // Copies the bytes during the call, so that the later comparison does not depend
                // on s.reply staying valid after the handler returns.
                bytes.assign(s.reply.begin(), s.reply.end());
            }
        } seen;
        TxRig r;
        auto& [form, serial, link, tx] = r;
        tx.setMeasurementObserver(&seen);
        form.set(Field::txtStartID, start.toStdString());
        // The index 0 has a meaning for the parameter read only, where it selects txtsetValue(0);
        // neither of the two boxes is written in that row.
        tx.portFirstSend(kind, std::int16_t(0), {2, 3, 0, 0, 0, 2}, HexRule::FormatHex);
        // Set after the send, which arms its own threshold. The request asks for two registers and
        // so expects 9 bytes, and the 7-byte reply with one register would otherwise raise no
        // event.
        serial.rThreshold = 1;
        serial.receive(reply);
        QFETCH(bool, called);
        QFETCH(QString, box0);
        QFETCH(QString, box1);
        QCOMPARE(QString::fromStdString(form.text(txtValue(0))), box0);
        QCOMPARE(QString::fromStdString(form.text(txtValue(1))), box1);
        QCOMPARE(seen.calls, called ? 1 : 0);
        // Without a call, the members of seen.last were never filled in, so there is nothing to
        // compare.
        if (!called)
            return;
        QFETCH(std::optional<std::int32_t>, moisture);
        QFETCH(std::optional<std::int32_t>, temperature);
        QCOMPARE(seen.last.moisture, moisture);
        QCOMPARE(seen.last.temperature, temperature);
        QCOMPARE(seen.bytes, reply);
        // The observer gets the request as it was passed to portFirstSend, six bytes without a
        // CRC.
        QCOMPARE(seen.last.request, (FrameBytes{2, 3, 0, 0, 0, 2}));
    }

    // A Receive event with nothing in the buffer still replaces the old state text, leaving it
    // empty, and still turns the lamp on.
    void emptyReadShowsEmptyText()
    {
        TxRig r;
        auto& [form, serial, link, tx] = r;
        form.set(Field::txtState, " 11");
        serial.raise(CommEventCode::Receive);
        QCOMPARE(form.text(Field::txtState), std::string());
        QCOMPARE(form.lamp, Lamp::Connected);
    }
};

// No application object is created: the port and the form are fakes that call the handler
// directly, so no event loop is needed.
QTEST_APPLESS_MAIN(TestReplyDecoder)
#include "tst_replydecoder.moc"
