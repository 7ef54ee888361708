// How the simulated sensor cuts its input into frames: by the length the function code gives,
// by a 3.5-character silence otherwise, and dropping a partial frame so the next one is whole.
// Every row runs with a silence of 4 ms; times are milliseconds from the first byte.
#include "sensor-sim/frameassembler.h"

#include "simbytes.h"

#include <QTest>

using Clock = FrameAssembler::Clock;
using Burst = QPair<int, QByteArray>; // at ms, bytes
// Lets QTest carry a whole list of bursts as one table column. addColumn and QFETCH must both name
// exactly this type, or the fetch fails at run time.
Q_DECLARE_METATYPE(QList<Burst>)

namespace {

Clock::time_point at(int ms)
{
    // The hour keeps test times clear of the clock's zero point, so a default-constructed
    // time_point cannot pass for the arrival of the first byte: at(0) is one hour, at(4) one hour
    // and 4 ms.
    return Clock::time_point{} + std::chrono::hours(1) + std::chrono::milliseconds(ms);
}

} // namespace

// Feeds timed bytes to a FrameAssembler with made-up clock values, so no test sleeps or depends on
// the speed of the machine. push takes bytes with their arrival time and returns the cuts they
// bring about, expire closes what a silence has ended, and deadline tells when that silence will
// be over. The table test runs all three over whole conversations, the next one pins the exact
// moment of closing, and the last checks silenceFor, which works out the silence from the line
// settings.
class TestFrameAssembler : public QObject
{
    Q_OBJECT

private slots:
    void shouldCutFrames_data();
    void shouldCutFrames();
    void shouldWaitForSilenceBeforeClosingUnknownFunction();
    void shouldGiveSilenceOfThreeAndAHalfCharacters_data();
    void shouldGiveSilenceOfThreeAndAHalfCharacters();
};

void TestFrameAssembler::shouldCutFrames_data()
{
    QTest::addColumn<QList<Burst>>("bursts");
    QTest::addColumn<QByteArrayList>("frames");  // complete, in order
    QTest::addColumn<QByteArrayList>("dropped"); // partial, in order

    QTest::newRow("one read request")
        << QList<Burst>{{0, "01 03 00 00 00 02 C4 0B"}} << QByteArrayList{"01 03 00 00 00 02 C4 0B"}
        << QByteArrayList{};
    QTest::newRow("two requests in one burst")
        << QList<Burst>{{0, "01 03 00 00 00 02 C4 0B 01 06 0A 06 00 7B 2A 30"}}
        << QByteArrayList{"01 03 00 00 00 02 C4 0B", "01 06 0A 06 00 7B 2A 30"} << QByteArrayList{};
    // The gaps of 1 ms are shorter than the silence of 4 ms, so the pieces join into one frame of
    // 8 bytes.
    QTest::newRow("a request in three pieces 1 ms apart")
        << QList<Burst>{{0, "01 03 00"}, {1, "00 00"}, {2, "02 C4 0B"}}
        << QByteArrayList{"01 03 00 00 00 02 C4 0B"} << QByteArrayList{};
    // The seventh byte, 04, counts the data bytes, so the frame is 7 + 4 + 2 = 13 bytes long and
    // the read behind it starts at the fourteenth.
    QTest::newRow("write multiple registers sized by its byte count")
        << QList<Burst>{{0, "01 10 00 00 00 02 04 00 01 00 02 23 AE 01 03 00 00 00 02 C4 0B"}}
        << QByteArrayList{"01 10 00 00 00 02 04 00 01 00 02 23 AE", "01 03 00 00 00 02 C4 0B"}
        << QByteArrayList{};
    // Nothing calls expire between the bursts, so the push at 10 ms must itself drop the four old
    // bytes before it takes the new ones.
    QTest::newRow("partial request, silence, then a whole one")
        << QList<Burst>{{0, "01 03 00 00"}, {10, "01 03 00 00 00 02 C4 0B"}}
        << QByteArrayList{"01 03 00 00 00 02 C4 0B"} << QByteArrayList{"01 03 00 00"};
    QTest::newRow("a lone stray byte, then a request")
        << QList<Burst>{{0, "FF"}, {5, "FA 03 00 00 00 01 91 81"}}
        << QByteArrayList{"FA 03 00 00 00 01 91 81"} << QByteArrayList{"FF"};
    // With no length known for function 41, the six bytes count as a complete frame once the
    // silence has passed. The push at 6 ms therefore returns two cuts, in order of arrival.
    QTest::newRow("unknown function closed by the silence before a request")
        << QList<Burst>{{0, "01 41 00 00 51 CC"}, {6, "01 03 00 00 00 01 84 0A"}}
        << QByteArrayList{"01 41 00 00 51 CC", "01 03 00 00 00 01 84 0A"} << QByteArrayList{};
}

void TestFrameAssembler::shouldCutFrames()
{
    QFETCH(QList<Burst>, bursts);
    QFETCH(QByteArrayList, frames);
    QFETCH(QByteArrayList, dropped);
    FrameAssembler assembler;
    assembler.setSilence(std::chrono::milliseconds(4));

    QByteArrayList gotFrames, gotDropped;
    auto take = [&](const Cut& cut) {
        (cut.complete ? gotFrames : gotDropped) << hexOf(cut.bytes);
    };
    for (const auto& [ms, hex] : bursts)
        for (const Cut& cut : assembler.push(bytesOf(hex), at(ms)))
            take(cut);
    // 100 ms after the last burst is far beyond the silence, so whatever is still held comes out
    // here. Rows that end on a whole frame get nothing from it.
    if (auto last = assembler.expire(at(bursts.last().first + 100)))
        take(*last);

    QCOMPARE(gotFrames, frames);
    QCOMPARE(gotDropped, dropped);
    // No deadline means no bytes are left waiting, so every byte of the row has ended up in one of
    // the two lists.
    QVERIFY(!assembler.deadline());
}

// The silence ends exactly at its deadline: for bytes at 0 ms nothing comes out at 3 ms, and the
// frame does at 4 ms, not one tick later.
void TestFrameAssembler::shouldWaitForSilenceBeforeClosingUnknownFunction()
{
    FrameAssembler assembler;
    assembler.setSilence(std::chrono::milliseconds(4));

    QVERIFY(assembler.push(bytesOf("01 41 00 00 51 CC"), at(0)).empty());
    QCOMPARE(assembler.deadline(), std::optional(at(4)));
    QVERIFY(!assembler.expire(at(3)));

    const auto cut = assembler.expire(at(4));
    QVERIFY(cut && cut->complete);
    QCOMPARE(hexOf(cut->bytes), QByteArray("01 41 00 00 51 CC"));
}

// The silence is 3.5 × bits × 1,000,000 / baud in microseconds, rounded up: 11 bits at 9600 give
// 4010.4, hence 4011. At 38400 the formula would give only 912, and the fixed 1750 applies
// instead.
void TestFrameAssembler::shouldGiveSilenceOfThreeAndAHalfCharacters_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("micros");

    QTest::newRow("9600 8N1") << 9600 << 10 << 3646;
    QTest::newRow("9600 8E1") << 9600 << 11 << 4011;
    QTest::newRow("4800 8N1") << 4800 << 10 << 7292;
    QTest::newRow("19200 8N1") << 19200 << 10 << 1823;
    QTest::newRow("38400: fixed 1.75 ms") << 38400 << 10 << 1750;
}

void TestFrameAssembler::shouldGiveSilenceOfThreeAndAHalfCharacters()
{
    QFETCH(int, baud);
    QFETCH(int, bits);
    QFETCH(int, micros);
    QCOMPARE(std::chrono::duration_cast<std::chrono::microseconds>(silenceFor(baud, bits)).count(),
             micros);
}

QTEST_APPLESS_MAIN(TestFrameAssembler)
#include "tst_frameassembler.moc"
