// The simulated sensor's answers, frame by frame. Expected frames and CRCs were worked out with
// an independent CRC-16/MODBUS routine; the table starts at its defaults (moisture 09E6,
// temperature 0866, parameters 2710 0000 2710 0000 2710 1388, resistance 2A56).
#include "sensor-sim/responder.h"

#include "simbytes.h"

#include <QTest>

// Hands single frames straight to a Responder, with no line, process or timing in between. The
// Responder reads and writes the RegisterTable it was built on, so a test can check a write either
// through a later read request or in the table itself. Each test builds its own pair, and no row
// sees what another has written. A Reply holds its bytes in chunks, in sending order; bytes()
// joins them, and ignored is set when there is no answer.
class TestResponder : public QObject
{
    Q_OBJECT

private slots:
    void shouldAnswerRequest_data();
    void shouldAnswerRequest();
    void shouldAnswerAtNewAddressFromNextRequest();
    void shouldEchoAddressChangeWhenAsked();
    void shouldStoreWrittenParameterForNextRead();
    void shouldSpoilReplyByFault_data();
    void shouldSpoilReplyByFault();
    void shouldStillCarryOutWriteUnlessException_data();
    void shouldStillCarryOutWriteUnlessException();
};

// Each request carries its CRC in the last two bytes, low byte first. A new row needs a correct
// one, or it will only test the silence for a wrong CRC.
void TestResponder::shouldAnswerRequest_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply"); // empty: silence

    QTest::newRow("moisture and temperature 01 03 00 00 00 02")
        << QByteArray("01 03 00 00 00 02 C4 0B") << QByteArray("01 03 04 09 E6 08 66 9F B2");
    // Seven registers make 14 data bytes, hence the count 0E, and 3 + 14 + 2 = 19 bytes in all.
    // The reply stops after parameter 4 and leaves parameter 5 and the resistance out.
    QTest::newRow("seven registers from 0, the most the tool asks")
        << QByteArray("01 03 00 00 00 07 04 08")
        << QByteArray("01 03 0E 09 E6 08 66 27 10 00 00 27 10 00 00 27 10 30 B5");
    QTest::newRow("parameter 0 at register 2")
        << QByteArray("01 03 00 02 00 01 25 CA") << QByteArray("01 03 02 27 10 A2 78");
    QTest::newRow("resistance at register 8")
        << QByteArray("01 03 00 08 00 01 05 C8") << QByteArray("01 03 02 2A 56 27 1A");
    QTest::newRow("function 4 reads the same table")
        << QByteArray("01 04 00 00 00 02 71 CB") << QByteArray("01 04 04 09 E6 08 66 9E 05");
    // Register 8 exists but 9 does not, and the whole read is refused with no part of it answered.
    // An exception sets the top bit of the function code, so 03 comes back as 83.
    QTest::newRow("read past register 8: exception 02")
        << QByteArray("01 03 00 08 00 02 45 C9") << QByteArray("01 83 02 C0 F1");
    QTest::newRow("read at register 255: exception 02")
        << QByteArray("01 03 00 FF 00 01 B4 3A") << QByteArray("01 83 02 C0 F1");
    // The start register is valid here; the count of 0 is what is refused, so the code is 03 for a
    // bad value and not 02 for a bad address.
    QTest::newRow("read of no register: exception 03")
        << QByteArray("01 03 00 00 00 00 45 CA") << QByteArray("01 83 03 01 31");
    QTest::newRow("function 1: exception 01")
        << QByteArray("01 01 00 00 00 01 FD CA") << QByteArray("01 81 01 81 90");
    // Parameters are written two addresses apart from 0A00, so 0A06 is parameter (6 / 2) = 3. By
    // the same sum 0A01 falls between two parameters and 0A0C would be a parameter 6, and both get
    // exception 02.
    QTest::newRow("write parameter 3 at 0A06: echo")
        << QByteArray("01 06 0A 06 00 7B 2A 30") << QByteArray("01 06 0A 06 00 7B 2A 30");
    QTest::newRow("write at odd 0A01: exception 02")
        << QByteArray("01 06 0A 01 00 01 1A 12") << QByteArray("01 86 02 C3 A1");
    QTest::newRow("write past parameter 5 at 0A0C: exception 02")
        << QByteArray("01 06 0A 0C 00 01 8B D1") << QByteArray("01 86 02 C3 A1");
    QTest::newRow("write at register 0: exception 02")
        << QByteArray("01 06 00 00 00 01 48 0A") << QByteArray("01 86 02 C3 A1");
    // Station 250 (FA) reaches a sensor whose address is not known. The reply opens with the
    // sensor's own station, not FA, and carries it again as the register value.
    QTest::newRow("address read to station 250")
        << QByteArray("FA 03 00 00 00 01 91 81") << QByteArray("01 03 02 00 01 79 84");
    // This reply does not echo the request. It comes from the old address 01 and holds 01 and the
    // new address 02 before the CRC, six bytes where an ordinary write reply has eight.
    QTest::newRow("address change 1 to 2: six bytes")
        << QByteArray("01 06 0B 00 00 02 0A 2F") << QByteArray("01 06 01 02 61 88");
    QTest::newRow("address change to 0: exception 03")
        << QByteArray("01 06 0B 00 00 00 8B EE") << QByteArray("01 86 03 02 61");
    // Only the last byte differs from the good request in the first row, 0C for 0B.
    QTest::newRow("wrong CRC: silence") << QByteArray("01 03 00 00 00 02 C4 0C") << QByteArray();
    QTest::newRow("station 2: silence") << QByteArray("02 03 00 00 00 02 C4 38") << QByteArray();
    // A write to station 0 is a broadcast, which no Modbus station answers. The row checks the
    // silence only, not whether the value was stored.
    QTest::newRow("station 0 write: silence")
        << QByteArray("00 06 0A 00 27 10 91 FF") << QByteArray();
    QTest::newRow("station 250 write: silence")
        << QByteArray("FA 06 0B 00 00 02 1F A4") << QByteArray();
    QTest::newRow("three bytes: silence") << QByteArray("01 03 00") << QByteArray();
}

// Passing the expected text through bytesOf and hexOf brings both sides to the same spacing and
// case. An unspoilt reply is one chunk, a silence none, and ignored must be set in just the silent
// rows.
void TestResponder::shouldAnswerRequest()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    RegisterTable table;
    Responder responder(table);

    const Reply answer = responder.respond(bytesOf(request));

    QCOMPARE(hexOf(answer.bytes()), hexOf(bytesOf(reply)));
    QCOMPARE(answer.chunks.size(), reply.isEmpty() ? 0U : 1U);
    QCOMPARE(answer.ignored != nullptr, reply.isEmpty());
}

// The change is confirmed from the old address and holds from the next frame on: 01 falls silent,
// 05 answers, and a read at station 250 now reports 5.
void TestResponder::shouldAnswerAtNewAddressFromNextRequest()
{
    RegisterTable table;
    Responder responder(table);

    QCOMPARE(hexOf(responder.respond(bytesOf("01 06 0B 00 00 05 4B ED")).bytes()),
             QByteArray("01 06 01 05 20 4A"));

    QVERIFY(responder.respond(bytesOf("01 03 00 00 00 01 84 0A")).chunks.empty());
    QCOMPARE(hexOf(responder.respond(bytesOf("05 03 00 00 00 01 85 8E")).bytes()),
             QByteArray("05 03 02 09 E6 CE 5E"));
    QCOMPARE(hexOf(responder.respond(bytesOf("FA 03 00 00 00 01 91 81")).bytes()),
             QByteArray("05 03 02 00 05 89 87"));
}

// With the echo switched on, the reply to an address change is the request itself, all eight
// bytes. Only the form of the reply differs; the station still moves to 2.
void TestResponder::shouldEchoAddressChangeWhenAsked()
{
    RegisterTable table;
    Responder responder(table);
    responder.setAddressEcho(true);

    QCOMPARE(hexOf(responder.respond(bytesOf("01 06 0B 00 00 02 0A 2F")).bytes()),
             QByteArray("01 06 0B 00 00 02 0A 2F"));
    QCOMPARE(responder.station(), 2);
}

// Writing and reading use different addresses for one parameter: 3 is written at 0A06 and read at
// register 2 + 3 = 5. FFFF goes in as parameter 4 to show that the full 16-bit range is kept and
// does not spill into parameter 5, whose default is 1388 hex, or 5000.
void TestResponder::shouldStoreWrittenParameterForNextRead()
{
    RegisterTable table;
    Responder responder(table);

    QVERIFY(!responder.respond(bytesOf("01 06 0A 06 00 7B 2A 30")).chunks.empty());
    QVERIFY(!responder.respond(bytesOf("01 06 0A 08 FF FF 0A 60")).chunks.empty());

    QCOMPARE(hexOf(responder.respond(bytesOf("01 03 00 05 00 01 94 0B")).bytes()),
             QByteArray("01 03 02 00 7B F8 67"));
    QCOMPARE(table.value(kFirstParamReg + 4), 0xFFFF);
    QCOMPARE(table.value(kFirstParamReg + 5), 5000); // its neighbour untouched
}

void TestResponder::shouldSpoilReplyByFault_data()
{
    // The request 01 03 00 00 00 01 84 0A; its clean reply is 01 03 02 09 E6 3F 9E.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArrayList>("chunks");

    QTest::newRow("none") << Fault::None << QByteArrayList{"01 03 02 09 E6 3F 9E"};
    QTest::newRow("silence") << Fault::Silence << QByteArrayList{};
    // The first CRC byte has all its bits flipped, 3F to C0, while the data stays right, so only a
    // master that checks the CRC will notice.
    QTest::newRow("bad-crc") << Fault::BadCrc << QByteArrayList{"01 03 02 09 E6 C0 9E"};
    QTest::newRow("short") << Fault::Short << QByteArrayList{"01 03 02 09 E6 3F"};
    QTest::newRow("extra") << Fault::Extra << QByteArrayList{"01 03 02 09 E6 3F 9E A5 5A"};
    // Joined together, the three pieces are the clean reply; only the cuts between them differ.
    QTest::newRow("split") << Fault::Split << QByteArrayList{"01 03", "02 09", "E6 3F 9E"};
    QTest::newRow("exception") << Fault::Exception << QByteArrayList{"01 83 04 40 F3"};
}

// Compares the chunks one by one, since bytes() would join them and make a split reply look the
// same as a clean one.
void TestResponder::shouldSpoilReplyByFault()
{
    QFETCH(Fault, fault);
    QFETCH(QByteArrayList, chunks);
    RegisterTable table;
    Responder responder(table);
    responder.setFault(fault);

    const Reply reply = responder.respond(bytesOf("01 03 00 00 00 01 84 0A"));

    QByteArrayList got;
    for (const auto& chunk : reply.chunks)
        got << hexOf(chunk);
    QCOMPARE(got, chunks);
}

// Parameter 3 starts at 0 and the request writes 7B. Silence and a short reply spoil only the
// answer, so the value is stored; an exception refuses the request and the 0 stays.
void TestResponder::shouldStillCarryOutWriteUnlessException_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("stored");

    QTest::newRow("silence") << Fault::Silence << 0x7B;
    QTest::newRow("short") << Fault::Short << 0x7B;
    QTest::newRow("exception") << Fault::Exception << 0;
}

void TestResponder::shouldStillCarryOutWriteUnlessException()
{
    QFETCH(Fault, fault);
    QFETCH(int, stored);
    RegisterTable table;
    Responder responder(table);
    responder.setFault(fault);

    responder.respond(bytesOf("01 06 0A 06 00 7B 2A 30"));

    // Read from the table itself, because a further request would have its reply spoilt by the
    // same fault.
    QCOMPARE(int(table.value(kFirstParamReg + 3)), stored);
}

QTEST_APPLESS_MAIN(TestResponder)
#include "tst_responder.moc"
