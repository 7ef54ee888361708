// The line monitor's framing and explanations, fed as the serial layer's observer would feed
// them, with made-up times: every request kind; a normal reply; an exception; a wrong CRC; a
// wrong station; a wrong byte count or length; pieces cut by silence and pieces that are not;
// extra bytes; stray bytes; no reply by the next request or by the settable time-out; late
// replies; the echo of the request. Frames and CRC bytes come from the bitwise reference CRC;
// the expected texts are written out by hand.
#include "linemonitor/lineanalyser.h"
#include "linemonitor/rowtext.h"
#include "referenceframes.h"
#include "verdictname.h"

#include <QtTest>

#include <random>

using reference::Bytes;
using reference::withCrc;

namespace {

// Steps and time-outs are given in microseconds, so 12 * kMs is 12'000.
constexpr Micros kMs = 1000;
// Wall time is in milliseconds, unlike Micros; run() divides by 1000 before adding to it.
constexpr std::int64_t kWallStart = 1'700'000'000'000;

// One thing the line did, at a time in microseconds after the start.
struct Step
{
    enum Kind
    {
        Send,
        Receive,
    } kind = Send;
    Micros at = 0;
    Bytes bytes;
    // Used by Send steps only; run() does not pass it on for received bytes.
    RequestContext context;
};

// Kind 1 is the measurement read, which is what kPoll asks for, so most steps can leave the
// context out. The tables below also use 2 for a parameter read, 3 for a parameter write, 5 for an
// address change, 6 for an address read and 0 for a request of unknown kind.
Step send(Micros at, Bytes bytes, std::int16_t kind = 1, std::int16_t paramIndex = 0)
{
    // Outside Step, the unqualified name Kind is the request kind that RequestContext holds, not
    // Step::Kind.
    return {Step::Send, at, std::move(bytes), {Kind(kind), paramIndex}};
}
Step receive(Micros at, Bytes bytes)
{
    return {Step::Receive, at, std::move(bytes), {}};
}

using Steps = std::vector<Step>;

// The left operand is taken by value, so joining kPoll + kReply leaves both constants as they
// were.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The end is clamped to the size but the start is not, so from must not exceed b.size(). For the
// 9-byte kReply, slice(kReply, 3, 6) gives bytes 3 to 8.
Bytes slice(const Bytes& b, std::size_t from, std::size_t n)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), from + n)));
}

// Gives the last two bytes in the order they have on the line. The frame must hold at least two
// bytes, or the index wraps.
QString crcText(const Bytes& frame)
{
    return QString::asprintf("%02X %02X", frame[frame.size() - 2], frame[frame.size() - 1]);
}

// Runs the steps at 9600 baud, 10 bits a character, with the silence checked on every step as
// a timer would, and a last tick long after everything.
struct Run
{
    std::vector<TrafficRow> rows;
    TrafficStats stats;

    // "发 request", "收 good", "— noreply", one per row.
    QStringList trace() const
    {
        QStringList out;
        for (const TrafficRow& r : rows)
            out << QString::fromStdString(std::string(directionText(r.direction))) + ' ' +
                       verdictName(r.verdict);
        return out;
    }
    // A row that does not exist gives an empty text, so a comparison with a non-empty expected
    // text fails instead of reading past the end.
    QString explanation(qsizetype i) const
    {
        return i < qsizetype(rows.size()) ? QString::fromStdString(rows[std::size_t(i)].explanation)
                                          : QString();
    }
};

// Drives a fresh core through the steps, which must be in time order. For each step it first ticks
// the deadlines that fall due, then hands over the bytes; after the last step it ticks until no
// deadline is left. Rows arrive through the sink, and the counts are copied at the end.
Run run(const Steps& steps, Micros timeout = LineAnalyser::kDefaultTimeout, bool explain = true)
{
    // Declared before core, so it is still alive whenever the sink, which holds a reference to it,
    // can be called.
    Run result;
    // 3.5 characters of 10 bits at 9600 baud are 3645.8 µs, rounded up to 3646. Gaps in the tables
    // below are chosen against this: 3 ms joins two pieces, 20 ms separates them.
    LineMonitorCore core(silenceOf(9600, 10));
    core.analyser().setTimeout(timeout);
    core.analyser().setExplaining(explain);
    core.analyser().setSink([&](TrafficRow&& row) { result.rows.push_back(std::move(row)); });
    // Both clocks come from the same step time. The division drops the fraction, so 12'345 µs
    // becomes kWallStart + 12.
    const auto stamp = [](Micros at) { return Stamp{at, kWallStart + at / 1000}; };
    // Deadlines due before a step are handled first, as the timer would have.
    const auto catchUp = [&](Micros until) {
        // The deadline is asked for again after each tick, because handling one may leave another:
        // the silence that ends a piece can be followed by the reply time-out. The loop ends only
        // if each tick clears or moves on the deadline it was called for.
        while (auto due = core.deadline()) {
            // A deadline at exactly the step's time is handled before the step, so bytes that
            // arrive at that very moment come after it.
            if (*due > until)
                break;
            // The tick carries the time the deadline fell due, not the time of the next step.
            // shouldTimeRowsFromTheRequest relies on this to get exactly 1'000'000 µs for a
            // time-out.
            core.tick(stamp(*due));
        }
    };
    for (const Step& s : steps) {
        catchUp(s.at);
        switch (s.kind) {
        case Step::Send:
            core.sent(s.bytes, s.context, stamp(s.at));
            break;
        case Step::Receive:
            core.received(s.bytes, stamp(s.at));
            break;
        }
    }
    // The huge bound is only compared with deadlines and is not itself used as a tick time. This
    // last pass is what closes a request that is still waiting, so a lone send() yields a second
    // row, the missing reply.
    catchUp(std::numeric_limits<Micros>::max() / 2);
    // Read after the last ticks, so that a time-out found there is counted.
    result.stats = core.analyser().stats();
    return result;
}

// The arguments are positional and must keep the order of the fields in TrafficStats. Stray, echo
// and partial rows have no counter here, which is why the tables show them in the trace but not in
// the counts.
TrafficStats stats(std::uint64_t requests, std::uint64_t good, std::uint64_t crc,
                   std::uint64_t exceptions, std::uint64_t wrong, std::uint64_t noReply)
{
    return {requests, good, crc, exceptions, wrong, noReply};
}

// The measurement read of two registers at station 1 and its replies.
const Bytes kPoll = withCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x02});
// Three header bytes, four data bytes and two CRC bytes make 9. The data are signed hundredths:
// 0x09C4 is 2500, and 0xFF38 is 65336 - 65536 = -200.
const Bytes kReply = withCrc({0x01, 0x03, 0x04, 0x09, 0xC4, 0xFF, 0x38}); // 25.00, -2.00
// Writes 0x2710 = 10000 to register 0x0A00. A normal Modbus reply to function 06 repeats the
// request, so the tests use this same frame as request, echo and reply.
const Bytes kParamWrite = withCrc({0x01, 0x06, 0x0A, 0x00, 0x27, 0x10});

} // namespace

// Lets addColumn and QFETCH carry these types in test tables. The macro specialises a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(TrafficStats)

class TestLineAnalyser : public QObject
{
    Q_OBJECT

private slots:
    void shouldExplainEveryRequestKind_data()
    {
        QTest::addColumn<Bytes>("frame");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("paramIndex");
        QTest::addColumn<QString>("expected");
        QTest::newRow("01 03 00 00 00 02 measurement read")
            << withCrc({1, 3, 0, 0, 0, 2}) << 1 << 0
            << "测量读取，读保持寄存器：站号1，起始寄存器0，数量2";
        QTest::newRow("01 03 00 05 00 01 parameter 3 read")
            << withCrc({1, 3, 0, 5, 0, 1}) << 2 << 3
            << "读参数3，读保持寄存器：站号1，起始寄存器5，数量1";
        // Indexes 7 and 8 are expected by name, not as numbered parameters. The register is no
        // fixed offset from the index either: parameter 3 is read at register 5, but index 7 at
        // register 8.
        QTest::newRow("02 03 00 08 00 01 high-point resistance read")
            << withCrc({2, 3, 0, 8, 0, 1}) << 2 << 7
            << "读高温点电阻，读保持寄存器：站号2，起始寄存器8，数量1";
        QTest::newRow("02 03 00 09 00 01 low-point resistance read")
            << withCrc({2, 3, 0, 9, 0, 1}) << 2 << 8
            << "读低温点电阻，读保持寄存器：站号2，起始寄存器9，数量1";
        QTest::newRow("01 06 0A 00 27 10 parameter 0 write")
            << withCrc({1, 6, 0x0A, 0, 0x27, 0x10}) << 3 << 0
            << "写参数0：站号1，寄存器0x0A00，值10000";
        // The context says index 0 while the text must say parameter 3, so the number has to come
        // from the register: 0x0A06 is 6 past 0x0A00, at two registers a parameter.
        QTest::newRow("01 06 0A 06 00 0E parameter 3 write")
            << withCrc({1, 6, 0x0A, 6, 0, 14}) << 3 << 0 << "写参数3：站号1，寄存器0x0A06，值14";
        QTest::newRow("FA 03 00 00 00 01 address read")
            << withCrc({0xFA, 3, 0, 0, 0, 1}) << 6 << 0
            << "读设备地址：发往站号250，任何地址的传感器都应答";
        // The station field holds the old address, 1, and the value field the new one, 2.
        QTest::newRow("01 06 0B 00 00 02 address change")
            << withCrc({1, 6, 0x0B, 0, 0, 2}) << 5 << 0 << "修改设备地址：站号1改为2，寄存器0x0B00";
        // With kind 0 there is no purpose to name, so the text starts at the function code, here
        // 04.
        QTest::newRow("kind unknown: the frame alone")
            << withCrc({1, 4, 0, 0, 0, 2}) << 0 << 0 << "读输入寄存器：站号1，起始寄存器0，数量2";
    }
    void shouldExplainEveryRequestKind()
    {
        QFETCH(Bytes, frame);
        QFETCH(int, kind);
        QFETCH(int, paramIndex);
        QFETCH(QString, expected);
        // The run also yields a no-reply row after the request; only row 0 is checked here.
        const Run r = run({send(0, frame, std::int16_t(kind), std::int16_t(paramIndex))});
        // This comes before rows[0] is indexed: with no rows the text would be empty, the
        // comparison would fail and the test would return here.
        QCOMPARE(r.explanation(0), expected);
        QCOMPARE(r.rows[0].station, std::int16_t(frame[0]));
        QCOMPARE(r.rows[0].function, std::int16_t(frame[1]));
        QCOMPARE(r.rows[0].bytes, std::string(frame.begin(), frame.end()));
    }

    void shouldFrameJudgeAndCount_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<Micros>("timeout");
        QTest::addColumn<QStringList>("trace");
        QTest::addColumn<TrafficStats>("stats");

        const Micros t = LineAnalyser::kDefaultTimeout;
        // 0x83 is function 03 with the top bit set, and 02 is the exception code. The CRC is
        // written out here instead of coming from withCrc().
        const Bytes exception = {0x01, 0x83, 0x02, 0xC0, 0xF1};
        Bytes badCrc = kReply;
        // Flipping every bit of the last byte is certain to change it, while the data stay those
        // of the good reply.
        badCrc.back() ^= 0xFF;

        QTest::newRow("normal reply")
            << Steps{send(0, kPoll), receive(12 * kMs, kReply)} << t
            << QStringList{"发 request", "收 good"} << stats(1, 1, 0, 0, 0, 0);
        QTest::newRow("01 83 02 C0 F1 exception")
            << Steps{send(0, kPoll), receive(8 * kMs, exception)} << t
            << QStringList{"发 request", "收 exception"} << stats(1, 0, 0, 1, 0, 0);
        QTest::newRow("wrong CRC")
            << Steps{send(0, kPoll), receive(12 * kMs, badCrc)} << t
            << QStringList{"发 request", "收 crc"} << stats(1, 0, 1, 0, 0, 0);
        // The CRC is computed for the altered frame, so the station is the only thing that can
        // make it wrong. The byte count row below works the same way.
        QTest::newRow("station 2 answers a request to station 1")
            << Steps{send(0, kPoll), receive(12 * kMs, withCrc({2, 3, 4, 9, 0xC4, 0xFF, 0x38}))}
            << t << QStringList{"发 request", "收 wrong"} << stats(1, 0, 0, 0, 1, 0);
        QTest::newRow("byte count 250")
            << Steps{send(0, kPoll), receive(12 * kMs, withCrc({1, 3, 250, 9, 0xC4, 0xFF, 0x38}))}
            << t << QStringList{"发 request", "收 wrong"} << stats(1, 0, 0, 0, 1, 0);
        QTest::newRow("extra bytes in the same frame")
            << Steps{send(0, kPoll), receive(12 * kMs, kReply + Bytes{0xA5, 0x5A})} << t
            << QStringList{"发 request", "收 wrong"} << stats(1, 0, 0, 0, 1, 0);
        // The reply has already completed the request by 40 ms, so the late bytes add a row but
        // leave the counts at one request and one good reply.
        QTest::newRow("extra bytes after a silence are stray")
            << Steps{send(0, kPoll), receive(12 * kMs, kReply),
                     receive(40 * kMs, Bytes{0xA5, 0x5A})}
            << t << QStringList{"发 request", "收 good", "收 stray"} << stats(1, 1, 0, 0, 0, 0);
        // Each 20 ms gap is longer than the 3.646 ms silence, so each piece is cut off and
        // reported. The verdict waits until 3 + 3 + 3 bytes reach the 9 expected.
        QTest::newRow("three pieces 20 ms apart are joined")
            << Steps{send(0, kPoll), receive(10 * kMs, slice(kReply, 0, 3)),
                     receive(30 * kMs, slice(kReply, 3, 3)), receive(50 * kMs, slice(kReply, 6, 3))}
            << t << QStringList{"发 request", "收 partial", "收 partial", "收 good"}
            << stats(1, 1, 0, 0, 0, 0);
        // The gap is 3 ms, under 3.646 ms, so no partial row appears.
        QTest::newRow("pieces within 3.5 characters make one frame")
            << Steps{send(0, kPoll), receive(10 * kMs, slice(kReply, 0, 4)),
                     receive(13 * kMs, slice(kReply, 4, 5))}
            << t << QStringList{"发 request", "收 good"} << stats(1, 1, 0, 0, 0, 0);
        // Eight of nine bytes stay partial until the next request closes the wait. The closing row
        // has no direction of its own and is the one counted as wrong; the second request then
        // starts afresh.
        QTest::newRow("short reply, then the next request")
            << Steps{send(0, kPoll), receive(10 * kMs, slice(kReply, 0, 8)), send(50 * kMs, kPoll),
                     receive(60 * kMs, kReply)}
            << t << QStringList{"发 request", "收 partial", "— wrong", "发 request", "收 good"}
            << stats(2, 1, 0, 0, 1, 0);
        QTest::newRow("bytes before any request are stray")
            << Steps{receive(0, Bytes{0x00}), send(10 * kMs, kPoll), receive(20 * kMs, kReply)} << t
            << QStringList{"收 stray", "发 request", "收 good"} << stats(1, 1, 0, 0, 0, 0);
        // The first request is closed by the second one at 50 ms, the second by its own time-out
        // during the final ticks.
        QTest::newRow("no reply before the next request")
            << Steps{send(0, kPoll), send(50 * kMs, kPoll)} << t
            << QStringList{"发 request", "— noreply", "发 request", "— noreply"}
            << stats(2, 0, 0, 0, 0, 2);
        // The time-out at 200 ms settles the request. The reply at 250 ms is whole and correct but
        // does not turn the count into a good one.
        QTest::newRow("time-out 200 ms passes, then a late reply is stray")
            << Steps{send(0, kPoll), receive(250 * kMs, kReply)} << 200 * kMs
            << QStringList{"发 request", "— noreply", "收 stray"} << stats(1, 0, 0, 0, 0, 1);
        QTest::newRow("reply at 150 ms inside a 200 ms time-out")
            << Steps{send(0, kPoll), receive(150 * kMs, kReply)} << 200 * kMs
            << QStringList{"发 request", "收 good"} << stats(1, 1, 0, 0, 0, 0);
        // The frame holds 8 + 9 = 17 bytes. The leading copy of the request is set aside and the
        // rest judged, with no echo row of its own.
        QTest::newRow("echo then reply in one frame")
            << Steps{send(0, kPoll), receive(12 * kMs, kPoll + kReply)} << t
            << QStringList{"发 request", "收 good"} << stats(1, 1, 0, 0, 0, 0);
        // A read cannot be answered by a copy of itself, so the copy is an echo and the request
        // goes on waiting for its reply.
        QTest::newRow("echo alone, reply after a silence")
            << Steps{send(0, kPoll), receive(2 * kMs, kPoll), receive(20 * kMs, kReply)} << t
            << QStringList{"发 request", "收 echo", "收 good"} << stats(1, 1, 0, 0, 0, 0);
        // For a write, a single copy must be taken as the reply; treating it as an echo would end
        // in a false time-out.
        QTest::newRow("write: the reply equal to the request is no echo")
            << Steps{send(0, kParamWrite, 3), receive(12 * kMs, kParamWrite)} << t
            << QStringList{"发 request", "收 good"} << stats(1, 1, 0, 0, 0, 0);
        // Sixteen bytes, the same eight twice: the first copy is the echo, the second the reply.
        QTest::newRow("write: echo and reply in one frame")
            << Steps{send(0, kParamWrite, 3), receive(12 * kMs, kParamWrite + kParamWrite)} << t
            << QStringList{"发 request", "收 good"} << stats(1, 1, 0, 0, 0, 0);
        // The value is 0x2711 instead of 0x2710 under a valid CRC, so the reply has to be compared
        // with the request down to its value.
        QTest::newRow("write answered with another value")
            << Steps{send(0, kParamWrite, 3),
                     receive(12 * kMs, withCrc({0x01, 0x06, 0x0A, 0x00, 0x27, 0x11}))}
            << t << QStringList{"发 request", "收 wrong"} << stats(1, 0, 0, 0, 1, 0);
        // With its CRC this reply has six bytes, not the usual eight of function 06. For an
        // address change both lengths are accepted, as the next row shows.
        QTest::newRow("address change: six-byte reply")
            << Steps{send(0, withCrc({1, 6, 0x0B, 0, 0, 2}), 5),
                     receive(10 * kMs, withCrc({1, 6, 1, 2}))}
            << t << QStringList{"发 request", "收 good"} << stats(1, 1, 0, 0, 0, 0);
        QTest::newRow("address change: eight-byte echo")
            << Steps{send(0, withCrc({1, 6, 0x0B, 0, 0, 2}), 5),
                     receive(10 * kMs, withCrc({1, 6, 0x0B, 0, 0, 2}))}
            << t << QStringList{"发 request", "收 good"} << stats(1, 1, 0, 0, 0, 0);
        // A request to station 250 (0xFA) may be answered from another address, so station 7 is no
        // mismatch here.
        QTest::newRow("address read answered by station 7")
            << Steps{send(0, withCrc({0xFA, 3, 0, 0, 0, 1}), 6),
                     receive(10 * kMs, withCrc({7, 3, 2, 0, 7}))}
            << t << QStringList{"发 request", "收 good"} << stats(1, 1, 0, 0, 0, 0);
    }
    void shouldFrameJudgeAndCount()
    {
        QFETCH(Steps, steps);
        QFETCH(Micros, timeout);
        QFETCH(QStringList, trace);
        // This local hides the stats() helper for the rest of the function.
        QFETCH(TrafficStats, stats);
        const Run explained = run(steps, timeout);
        QCOMPARE(explained.trace(), trace);
        QCOMPARE(explained.stats, stats);
        // Counting alone, as while the window is hidden, sees the same.
        const Run counted = run(steps, timeout, false);
        QCOMPARE(counted.trace(), trace);
        QCOMPARE(counted.stats, stats);
        // With explaining off the rows still arrive with their verdicts, but their texts must stay
        // empty.
        for (const TrafficRow& row : counted.rows)
            QVERIFY(row.explanation.empty());
    }

    void shouldExplainReplies_data()
    {
        QTest::addColumn<Steps>("steps");
        // Index into the rows of the run. Row 0 is the request, except where bytes arrive before
        // any request.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");

        Bytes badCrc = kReply;
        badCrc.back() ^= 0xFF;
        const Bytes fromTwo = withCrc({2, 3, 4, 9, 0xC4, 0xFF, 0x38});
        const Bytes count250 = withCrc({1, 3, 250, 9, 0xC4, 0xFF, 0x38});

        QTest::newRow("normal reply with its values")
            << Steps{send(0, kPoll), receive(12 * kMs, kReply)} << 1
            << "与请求相符；站号1，功能码03，数据4字节；CRC-16正确（" + crcText(kReply) +
                   "）；值：水分25.00%，温度-02.00℃";
        // The text gives the function as 03, that is 0x83 without its top bit.
        QTest::newRow("exception 02 and its meaning")
            << Steps{send(0, kPoll), receive(8 * kMs, Bytes{0x01, 0x83, 0x02, 0xC0, 0xF1})} << 1
            << "对本请求的异常应答；异常应答：站号1，功能码03，异常码02（非法数据地址）；"
               "CRC-16正确（C0 F1）";
        QTest::newRow("wrong CRC with the computed one")
            << Steps{send(0, kPoll), receive(12 * kMs, badCrc)} << 1
            << "CRC-16错误：收到 " + crcText(badCrc) + "，计算应为 " + crcText(kReply) +
                   "；站号1，功能码03，数据4字节";
        // A corrupt frame is no match whatever else it holds; the CRC leads, then what differs.
        Bytes badFromTwo = fromTwo;
        // Only the CRC is damaged, so the computed value in the expected text is still that of
        // fromTwo.
        badFromTwo.back() ^= 0xFF;
        QTest::newRow("wrong CRC on a reply from another station")
            << Steps{send(0, kPoll), receive(12 * kMs, badFromTwo)} << 1
            << "CRC-16错误：收到 " + crcText(badFromTwo) + "，计算应为 " + crcText(fromTwo) +
                   "；站号不符（请求1，应答2）；站号2，功能码03，数据4字节";
        QTest::newRow("wrong station")
            << Steps{send(0, kPoll), receive(12 * kMs, fromTwo)} << 1
            << "站号不符（请求1，应答2）；站号2，功能码03，数据4字节；CRC-16正确（" +
                   crcText(fromTwo) + "）";
        // The request asks for two registers, so 4 data bytes are due. A count of 250 announces 3
        // + 250 + 2 = 255 bytes, of which 9 came.
        QTest::newRow("byte count 250")
            << Steps{send(0, kPoll), receive(12 * kMs, count250)} << 1
            << "字节数不符（应为4，应答为250）；站号1，功能码03，数据250字节；"
               "应答不完整：应有255字节，只收到9字节；CRC-16正确（" +
                   crcText(count250) + "）";
        // The CRC is checked over the 9 bytes that make up the reply, so it is correct although
        // the frame's own last two bytes are A5 5A.
        QTest::newRow("extra bytes")
            << Steps{send(0, kPoll), receive(12 * kMs, kReply + Bytes{0xA5, 0x5A})} << 1
            << "长度不符（应为9字节，收到11字节）；站号1，功能码03，数据4字节；CRC-16正确（" +
                   crcText(kReply) + "）；帧后多出2字节";
        // The 9 bytes expected follow from the request: 3 + 2 × 2 + 2.
        QTest::newRow("first piece")
            << Steps{send(0, kPoll), receive(10 * kMs, slice(kReply, 0, 3)),
                     receive(30 * kMs, slice(kReply, 3, 6))}
            << 1 << "应答第1段：已收3字节，应为9字节，等待后续";
        QTest::newRow("last piece judges the whole")
            << Steps{send(0, kPoll), receive(10 * kMs, slice(kReply, 0, 3)),
                     receive(30 * kMs, slice(kReply, 3, 6))}
            << 2
            << "应答第2段，共9字节分2段到达（段间静默超过3.5字符）；与请求相符；站号1，功能码03，"
               "数据4字节；CRC-16正确（" +
                   crcText(kReply) + "）；值：水分25.00%，温度-02.00℃";
        // With the ninth byte absent, the last two of the eight received stand where the CRC would
        // be: kReply[6] is really data and kReply[7] the first CRC byte. The computed value
        // therefore covers only the first six bytes.
        QTest::newRow("short reply ended by the next request")
            << Steps{send(0, kPoll), receive(10 * kMs, slice(kReply, 0, 8)), send(50 * kMs, kPoll)}
            << 2
            << "无完整应答：下一请求发出前只收到8字节；长度不符（应为9字节，收到8字节）；"
               "站号1，功能码03，数据4字节；应答不完整：应有9字节，只收到8字节；CRC-16错误：收到 " +
                   QString::asprintf("%02X %02X", kReply[6], kReply[7]) + "，计算应为 " +
                   QString::asprintf("%02X %02X", withCrc(slice(kReply, 0, 6))[6],
                                     withCrc(slice(kReply, 0, 6))[7]);
        QTest::newRow("no reply by the time-out")
            << Steps{send(0, kPoll)} << 1 << "无应答：1000 ms内未收到应答";
        QTest::newRow("no reply by the next request")
            << Steps{send(0, kPoll), send(50 * kMs, kPoll)} << 1
            << "无应答：下一请求发出前未收到应答";
        // A CRC check needs more than one byte, so the text says so instead of reporting an error.
        QTest::newRow("stray byte") << Steps{receive(0, Bytes{0x00})} << 0
                                    << "无请求等待应答；应答只有1字节，不足以校验CRC-16";
        QTest::newRow("echo before the reply")
            << Steps{send(0, kPoll), receive(12 * kMs, kPoll + kReply)} << 1
            << "回显：前8字节为刚发出的请求；与请求相符；站号1，功能码03，数据4字节；CRC-16正确（" +
                   crcText(kReply) + "）；值：水分25.00%，温度-02.00℃";
        QTest::newRow("echo alone") << Steps{send(0, kPoll), receive(2 * kMs, kPoll)} << 1
                                    << "回显：与刚发出的请求相同，应答尚未到达";
        // 0x2710 is 10000, shown with four decimals as 1.0000.
        QTest::newRow("parameter 0 read shows its value")
            << Steps{send(0, withCrc({1, 3, 0, 2, 0, 1}), 2, 0),
                     receive(9 * kMs, withCrc({1, 3, 2, 0x27, 0x10}))}
            << 1
            << "与请求相符；站号1，功能码03，数据2字节；CRC-16正确（" +
                   crcText(withCrc({1, 3, 2, 0x27, 0x10})) + "）；值：参数0=1.0000";
        QTest::newRow("address read shows the address")
            << Steps{send(0, withCrc({0xFA, 3, 0, 0, 0, 1}), 6),
                     receive(10 * kMs, withCrc({7, 3, 2, 0, 7}))}
            << 1
            << "与请求相符；站号7，功能码03，数据2字节；CRC-16正确（" +
                   crcText(withCrc({7, 3, 2, 0, 7})) + "）；值：设备地址7";
    }
    void shouldExplainReplies()
    {
        QFETCH(Steps, steps);
        QFETCH(int, row);
        QFETCH(QString, expected);
        // If the run gives fewer rows than expected, explanation() returns an empty text and the
        // comparison fails.
        QCOMPARE(run(steps).explanation(row), expected);
    }

    // Pieces that go on a reply the time-out cut short begin in the middle of a frame: their
    // first bytes are data, not a station and a function. A piece that starts a frame keeps them.
    void shouldGiveLatePiecesNoStation_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("trace");
        // One entry per row, with -1 where the row must not claim a station or function.
        QTest::addColumn<QList<int>>("stations");
        QTest::addColumn<QList<int>>("functions");

        // The test's time-out is 10 ms, so nothing arrives in time. The no-reply row takes station
        // and function from the request, and the piece at 15 ms has its own header; the next two
        // begin at bytes 3 and 6.
        QTest::newRow("three pieces, all after the time-out")
            << Steps{send(0, kPoll), receive(15 * kMs, slice(kReply, 0, 3)),
                     receive(35 * kMs, slice(kReply, 3, 3)), receive(55 * kMs, slice(kReply, 6, 3))}
            << QStringList{"发 request", "— noreply", "收 stray", "收 stray", "收 stray"}
            << QList<int>{1, 1, 1, -1, -1} << QList<int>{3, 3, 3, -1, -1};
        // The piece at 5 ms is ended by silence before the 10 ms time-out, which then closes the
        // request as wrong. The later pieces still continue that reply.
        QTest::newRow("first piece in time, the rest after the time-out")
            << Steps{send(0, kPoll), receive(5 * kMs, slice(kReply, 0, 3)),
                     receive(25 * kMs, slice(kReply, 3, 3)), receive(45 * kMs, slice(kReply, 6, 3))}
            << QStringList{"发 request", "收 partial", "— wrong", "收 stray", "收 stray"}
            << QList<int>{1, 1, 1, -1, -1} << QList<int>{3, 3, 3, -1, -1};
        // The late reply has all its 9 bytes, so nothing is left to continue and the next frame's
        // first bytes count as a header again: station 8, function 3.
        QTest::newRow("a whole late reply, then another frame")
            << Steps{send(0, kPoll), receive(15 * kMs, kReply),
                     receive(40 * kMs, withCrc({8, 3, 2, 0, 7}))}
            << QStringList{"发 request", "— noreply", "收 stray", "收 stray"}
            << QList<int>{1, 1, 1, 8} << QList<int>{3, 3, 3, 3};
    }
    void shouldGiveLatePiecesNoStation()
    {
        QFETCH(Steps, steps);
        QFETCH(QStringList, trace);
        QFETCH(QList<int>, stations);
        QFETCH(QList<int>, functions);
        // Station and function must come out the same whether or not texts are made.
        for (const bool explain : {true, false}) {
            const Run r = run(steps, 10 * kMs, explain);
            QCOMPARE(r.trace(), trace);
            QList<int> st, fn;
            for (const TrafficRow& row : r.rows) {
                st << row.station;
                fn << row.function;
            }
            QCOMPARE(st, stations);
            QCOMPARE(fn, functions);
            // The texts exist only when explaining. The comparisons above have shown that stations
            // has one entry per row, so the index is valid.
            for (std::size_t i = 0; explain && i < r.rows.size(); ++i) {
                // No row names a station the line never sent.
                if (stations[qsizetype(i)] < 0)
                    QVERIFY2(!r.explanation(qsizetype(i)).contains("站号"),
                             qPrintable(r.explanation(qsizetype(i))));
            }
        }
    }

    // Whatever a reply with a wrong CRC holds (the right shape with any data, another station,
    // an exception, extra bytes), it is counted as a CRC error and its explanation starts with
    // the CRC (received and computed); it is never called 与请求相符. 300 frames, a fixed seed.
    void shouldNeverCallACorruptReplyAMatch()
    {
        // The C++ standard fixes the output of mt19937 for a given seed, so a failing frame can be
        // found again by its number in the tag.
        std::mt19937 random(20270102);
        const auto byte = [&random] { return std::uint8_t(random() & 0xFF); };
        for (int n = 0; n < 300; ++n) {
            Bytes body;
            // Each of the four shapes gets 75 of the 300 frames.
            switch (n % 4) {
            case 0: // the shape asked for, any values
                body = {1, 3, 4, byte(), byte(), byte(), byte()};
                break;
            case 1: // another station
                // Gives stations 2 to 241, so the requested station 1 cannot come up.
                body = {std::uint8_t(2 + random() % 240), 3, 4, byte(), byte(), byte(), byte()};
                break;
            case 2: // an exception
                body = {1, 0x83, std::uint8_t(1 + random() % 4)};
                break;
            default: // longer than any reply to the request
                body = {1, 3, 4, byte(), byte(), byte(), byte(), byte(), byte()};
                break;
            }
            const Bytes right = withCrc(body);
            Bytes wrong = right;
            // Picks one of the two CRC bytes and XORs it with 1 to 255. Zero is excluded, so the
            // byte does change, and as the body is untouched, right still holds the computed CRC.
            wrong[wrong.size() - 1 - random() % 2] ^= std::uint8_t(1 + random() % 255);
            const Run r = run({send(0, kPoll), receive(12 * kMs, wrong)});
            const QString tag = QString::number(n) + ": " + crcText(wrong);
            // One request row and one reply row: the corrupt reply ends the wait, so no time-out
            // row follows.
            QVERIFY2(r.rows.size() == 2, qPrintable(tag));
            QVERIFY2(r.rows[1].verdict == Verdict::CrcError, qPrintable(tag));
            QVERIFY2(r.stats == stats(1, 0, 1, 0, 0, 0), qPrintable(tag));
            const QString text = r.explanation(1);
            // A frame too long is explained by the reply it starts with, whose CRC is inside it.
            const QString lead = n % 4 == 3 ? QString("CRC-16错误")
                                            : "CRC-16错误：收到 " + crcText(wrong) + "，计算应为 " +
                                                  crcText(right) + "；";
            QVERIFY2(text.startsWith(lead), qPrintable(tag + " " + text));
            QVERIFY2(!text.contains("与请求相符"), qPrintable(tag + " " + text));
            // Values from a corrupt frame must not be shown, even when its shape fits the request.
            QVERIFY2(!text.contains("值："), qPrintable(tag + " " + text));
        }
    }

    void shouldTimeRowsFromTheRequest()
    {
        const Run r = run({send(0, kPoll), receive(12'345, kReply), send(50 * kMs, kPoll)});
        QCOMPARE(r.rows.size(), std::size_t(4));
        QCOMPARE(r.rows[0].wallMs, kWallStart);
        // A request row has no earlier moment to measure from and carries -1.
        QCOMPARE(r.rows[0].sinceRequestUs, std::int64_t(-1));
        QCOMPARE(r.rows[1].sinceRequestUs, std::int64_t(12'345));
        QCOMPARE(r.rows[1].wallMs, kWallStart + 12);
        // The second request's time-out row carries the moment it passed.
        QCOMPARE(r.rows[3].sinceRequestUs, std::int64_t(1'000'000));
        // Sent at 50 ms plus the default time-out of 1000 ms.
        QCOMPARE(r.rows[3].wallMs, kWallStart + 1050);
    }

    void shouldCutBySilenceAtThePortsRate_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<Micros>("silence");
        // 3.5 characters of 10 bits, rounded up to the microsecond.
        QTest::newRow("4800") << 4800 << Micros(7292);
        // 35 bits at 9600 baud take 3645.83 µs. Rounding down would cut a frame slightly before
        // the full 3.5 characters.
        QTest::newRow("9600") << 9600 << Micros(3646);
        QTest::newRow("19200") << 19200 << Micros(1823);
    }
    void shouldCutBySilenceAtThePortsRate()
    {
        QFETCH(int, baud);
        QFETCH(Micros, silence);
        QCOMPARE(silenceOf(baud, 10), silence);
        // The framer is driven directly, with no analyser behind it. At 9600 baud the bytes come
        // at 0, 3645 and 7291 µs.
        SilenceFramer framer(silence);
        const Bytes a{1, 2}, b{3}, c{4};
        QVERIFY(!framer.add(a, {0, 0}));
        // One microsecond short of the silence: the same frame.
        QVERIFY(!framer.add(b, {silence - 1, 0}));
        QVERIFY(!framer.expire(2 * silence - 2));
        // The deadline runs from the last bytes added, not from the start of the frame: 3645 +
        // 3646 = 7291 at 9600 baud.
        QCOMPARE(framer.deadline(), std::optional<Micros>(2 * silence - 1));
        // A full silence after the last byte: a new frame.
        const auto first = framer.add(c, {2 * silence - 1, 0});
        QVERIFY(first);
        QCOMPARE(first->bytes, (Bytes{1, 2, 3}));
        // Counts the add() calls that built the frame, not its three bytes.
        QCOMPARE(first->chunks, 2);
        // The last byte came at 2 * silence - 1, so its frame has been due since 3 * silence - 1.
        const auto second = framer.expire(3 * silence);
        QVERIFY(second);
        QCOMPARE(second->bytes, Bytes{4});
        // With nothing held there is no deadline, which lets a loop like catchUp in run() stop.
        QVERIFY(!framer.deadline());
    }
};

// Needs no application object, since the steps supply every time and no event loop runs. The moc
// output is included below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestLineAnalyser)
#include "tst_lineanalyser.moc"
