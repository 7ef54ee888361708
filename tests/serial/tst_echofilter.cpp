// Echo removal on its own: chunks as a port delivers them after a request was written, and what
// the receive path is handed. The cases are the ways an echo and a reply can meet on a line:
// whole, in pieces, spoilt, missing, and a reply that starts like its request.
#include "serial/echofilter.h"

#include <QTest>

using Bytes = std::vector<std::uint8_t>;
using Chunks = std::vector<Bytes>;
// Qt Test keeps table cells as QVariant, and a type of our own needs this declaration before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(Chunks)

namespace {

// The measurement request to station 2 and its reply (moisture 25.00, temperature -2.00).
const Bytes kRead{0x02, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x38};
// The first two bytes equal those of kRead and the third differs, 0x04 against 0x00, so a filter
// has to hold two bytes before it can tell this reply from an echo. The values read as 0x09C4 =
// 2500 and 0xFF38 = -200, in hundredths.
const Bytes kReadReply{0x02, 0x03, 0x04, 0x09, 0xC4, 0xFF, 0x38, 0xCB, 0x70};
// A parameter write, whose normal reply is the request itself.
const Bytes kWrite{0x02, 0x06, 0x0A, 0x02, 0x00, 0x05, 0xEB, 0xE2};

// Joins the parts in the order given; an empty list gives an empty result.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Takes the half-open range from..to, so slice(kRead, 0, 3) is three bytes. Both ends must lie
// within b, as nothing is checked here.
Bytes slice(const Bytes& b, std::size_t from, std::size_t to)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(to));
}

} // namespace

// The filter is told of a request with expect, fed what the port delivers, and appends what it
// lets through to the caller's buffer. What it has matched but not yet decided on is counted by
// held.
class TestEchoFilter : public QObject
{
    Q_OBJECT

private slots:
    void shouldPassOnExactlyWhatIsNotTheEcho_data()
    {
        QTest::addColumn<Bytes>("request");
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<Bytes>("passed");
        // Bytes still kept back after the last chunk, neither passed on nor dropped.
        QTest::addColumn<int>("held");

        QTest::newRow("echo and reply in one chunk")
            << kRead << Chunks{cat({kRead, kReadReply})} << kReadReply << 0;
        QTest::newRow("echo in three pieces, then the reply")
            << kRead
            << Chunks{slice(kRead, 0, 3), slice(kRead, 3, 7), slice(kRead, 7, 8), kReadReply}
            << kReadReply << 0;
        // Five echo bytes come first, then the last three together with four of the reply. The
        // match has to end inside the chunk, and the four bytes behind it must pass.
        QTest::newRow("echo ends inside the chunk that starts the reply")
            << kRead
            << Chunks{slice(kRead, 0, 5), cat({slice(kRead, 5, 8), slice(kReadReply, 0, 4)}),
                      slice(kReadReply, 4, 9)}
            << kReadReply << 0;
        QTest::newRow("no echo: reply differs in its first byte")
            << kRead << Chunks{{0x01, 0x03, 0x04, 0x09, 0xC4, 0xFF, 0x38, 0xF8, 0x70}}
            << Bytes{0x01, 0x03, 0x04, 0x09, 0xC4, 0xFF, 0x38, 0xF8, 0x70} << 0;
        QTest::newRow("no echo: reply shares station and function with the request")
            << kRead << Chunks{kReadReply} << kReadReply << 0;
        // The third chunk starts with 0x04 where the request has 0x00. The two held bytes must
        // then come out ahead of it, or the reply would lose its start.
        QTest::newRow("no echo: reply byte by byte, first two held then given back")
            << kRead
            << Chunks{slice(kReadReply, 0, 1), slice(kReadReply, 1, 2), slice(kReadReply, 2, 9)}
            << kReadReply << 0;
        QTest::newRow("echo spoilt in its fourth byte: everything kept")
            << kRead << Chunks{cat({{0x02, 0x03, 0x00, 0x80, 0x00, 0x02, 0xC4, 0x38}, kReadReply})}
            << cat({{0x02, 0x03, 0x00, 0x80, 0x00, 0x02, 0xC4, 0x38}, kReadReply}) << 0;
        // Seven bytes match before 0x39 meets 0x38, the latest point at which a match can fail;
        // all seven must be given back.
        QTest::newRow("echo spoilt in its last byte: everything kept")
            << kRead << Chunks{cat({slice(kRead, 0, 7), {0x39}, kReadReply})}
            << cat({slice(kRead, 0, 7), {0x39}, kReadReply}) << 0;
        QTest::newRow("write: echo, then the reply that repeats the request")
            << kWrite << Chunks{kWrite, kWrite} << kWrite << 0;
        // The bytes alone cannot tell this reply from an echo. A full match is dropped at once,
        // which is why nothing stays held.
        QTest::newRow("write without echo: the reply is the request itself and goes")
            << kWrite << Chunks{kWrite} << Bytes{} << 0;
        QTest::newRow("start of the echo, then silence: held")
            << kRead << Chunks{slice(kRead, 0, 3)} << Bytes{} << 3;
        // The second byte is the function code 0x03 with its high bit set, giving 0x83.
        QTest::newRow("exception reply after the echo")
            << kRead << Chunks{kRead, {0x02, 0x83, 0x02, 0x30, 0xF1}}
            << Bytes{0x02, 0x83, 0x02, 0x30, 0xF1} << 0;
    }
    void shouldPassOnExactlyWhatIsNotTheEcho()
    {
        QFETCH(Bytes, request);
        QFETCH(Chunks, chunks);
        QFETCH(Bytes, passed);
        QFETCH(int, held);

        EchoFilter filter;
        Bytes released;
        filter.expect(request, released);
        // A fresh filter holds nothing, so the first request has nothing to give back.
        QVERIFY(released.empty());
        Bytes out;
        // The output gathers over all chunks, so the order and total of the bytes are checked, not
        // which chunk let them through.
        for (const Bytes& chunk : chunks)
            filter.feed(chunk, out);
        QCOMPARE(out, passed);
        QCOMPARE(int(filter.held()), held);
    }

    void shouldGiveBackHeldBytesWhenReleasedOrWhenTheNextRequestIsWritten()
    {
        EchoFilter filter;
        Bytes out;
        filter.expect(kRead, out);
        filter.feed(slice(kRead, 0, 4), out);
        QVERIFY(out.empty());
        filter.release(out);
        QCOMPARE(out, slice(kRead, 0, 4));
        QCOMPARE(int(filter.held()), 0);
        // Released means no longer compared: the rest of the "echo" is kept too.
        filter.feed(slice(kRead, 4, 8), out);
        // The four released bytes and the four passed straight on add up to the whole request.
        QCOMPARE(out, kRead);

        Bytes released;
        filter.expect(kRead, released);
        filter.feed(slice(kRead, 0, 2), out);
        // Announcing a new request ends the wait for the old echo. Its two held bytes go to the
        // buffer handed to expect, and matching starts afresh with kWrite.
        filter.expect(kWrite, released);
        QCOMPARE(released, slice(kRead, 0, 2));
        Bytes afterWrite;
        filter.feed(cat({kWrite, kWrite}), afterWrite);
        QCOMPARE(afterWrite, kWrite);
    }

    void shouldRemoveOneEchoPerRequestAndNothingAfterAReset()
    {
        EchoFilter filter;
        Bytes out;
        filter.expect(kRead, out);
        filter.feed(cat({kRead, kRead}), out);
        QCOMPARE(out, kRead); // a second copy is not the echo of this request

        Bytes afterReset;
        filter.expect(kRead, afterReset);
        filter.feed(slice(kRead, 0, 5), afterReset);
        // Reset drops the five held bytes and the expected echo. Had they been kept, 13 bytes
        // would come out below; had the echo still been expected, none would.
        filter.reset();
        QCOMPARE(int(filter.held()), 0);
        filter.feed(kRead, afterReset);
        QCOMPARE(afterReset, kRead);
    }
};

QTEST_APPLESS_MAIN(TestEchoFilter)
#include "tst_echofilter.moc"
