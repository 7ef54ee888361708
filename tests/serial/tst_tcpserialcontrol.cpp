// The serial control with a TCP connection, against a server the test holds on loopback (the
// serial device server's place): the bytes both ways, segments joined at the receive threshold,
// the open that never waits, a refused and an unanswered server, a dropped connection and the
// next open, the discard and the line monitor's seam.
#include "loopbackserver.h"
#include "qtserial/qtserialcontrol.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <numeric>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The byte counter wraps after 255, so sequence(256) holds each value from 0 to 255 once and a
// longer run starts again at 0.
Bytes sequence(std::size_t n, std::uint8_t first = 0)
{
    Bytes v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

// QByteArray holds char, which may be signed; the conversion to uint8_t is modulo 256, so a stored
// -1 comes out as 0xFF.
Bytes bytesOf(const QByteArray& a)
{
    return Bytes(a.begin(), a.end());
}

// The length is passed explicitly, so zero bytes inside a frame don't cut it short.
QByteArray arrayOf(const Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// The numeric IPv4 address needs no name lookup and matches the QHostAddress::LocalHost that
// init() listens on.
Connection tcpTo(std::uint16_t port)
{
    Connection c;
    c.kind = Connection::Kind::Tcp;
    c.host = "127.0.0.1";
    c.port = port;
    return c;
}

// Appends each span to its own vectors, since a span is only a view. The chunks are joined, so a
// test compares whole streams however the bytes were cut up.
class RecordingObserver : public LineObserver
{
public:
    void bytesRead(std::span<const std::uint8_t> b) override
    {
        read.insert(read.end(), b.begin(), b.end());
    }
    void bytesWritten(std::span<const std::uint8_t> b) override
    {
        written.insert(written.end(), b.begin(), b.end());
    }
    Bytes read;
    Bytes written;
};

} // namespace

class TestTcpSerialControl : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QTcpServer> m_server;
    // Owned by m_server as its child, so it must not be used after the server is reset. A test
    // that reconnects has to fetch the new socket here.
    QTcpSocket* m_peer = nullptr; // the server's side of the connection
    std::unique_ptr<QtSerialControl> m_control;
    // Events in order of arrival, filled by the OnComm handler. serverSends() also looks at it to
    // end its wait.
    std::vector<std::int16_t> m_events;

    std::unique_ptr<QtSerialControl> makeControl(const Connection& to)
    {
        auto control = std::make_unique<QtSerialControl>(m_dir.path().toStdString());
        control->setConnection(to);
        control->setSettings("9600,N,8,1");
        return control;
    }

    // A control on the test's server, connected, with the server's side in m_peer.
    bool connectControl()
    {
        m_control = makeControl(tcpTo(m_server->serverPort()));
        // Set before the open, so that an event raised while connecting is recorded too. The
        // handler reads m_control when called, not when installed.
        m_control->setOnComm([this] { m_events.push_back(m_control->commEvent()); });
        if (!m_control->setPortOpen(true))
            return false;
        // This wait serves the listening socket only. The control learns that it is connected from
        // the event loop, which the qWaitFor below runs.
        if (!m_server->waitForNewConnection(5000))
            return false;
        m_peer = m_server->nextPendingConnection();
        return m_peer != nullptr &&
               QTest::qWaitFor([this] { return m_control->connected(); }, 5000);
    }

    // One segment from the server, and the control has read it.
    bool serverSends(const Bytes& bytes)
    {
        // The wait is relative to what is already buffered: with 3 bytes waiting and 6 sent, it
        // ends at 9.
        const std::size_t before = m_control->inBufferCount();
        // flush() hands the bytes to the system now instead of at the next turn of the event loop,
        // so successive calls leave as separate writes.
        if (m_peer->write(arrayOf(bytes)) != static_cast<qint64>(bytes.size()) || !m_peer->flush())
            return false;
        return QTest::qWaitFor(
            [&] {
                // A recorded event also ends the wait. An event left over from an earlier step
                // would end it at once, so m_events should be empty when the caller relies on the
                // bytes having been read.
                return m_control->inBufferCount() >= before + bytes.size() || !m_events.empty();
            },
            5000);
    }

    // What the server has received so far, waiting for `n` bytes.
    Bytes serverReceives(std::size_t n)
    {
        // The event loop runs meanwhile: the control's socket sends from it.
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                // Pieces are gathered over several turns. A timeout isn't reported: the short
                // result is returned and fails the caller's comparison.
                got += m_peer->readAll();
                return static_cast<std::size_t>(got.size()) >= n;
            },
            5000);
        return bytesOf(got);
    }

    int count(std::int16_t code) const
    {
        return static_cast<int>(std::count(m_events.begin(), m_events.end(), code));
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_server = std::make_unique<QTcpServer>();
        // Port 0 lets the system pick a free port, so parallel runs don't collide; the tests ask
        // serverPort() for it.
        QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
        m_events.clear();
        m_peer = nullptr;
    }
    void cleanup()
    {
        // The control goes first, while its server still exists. Resetting the server then deletes
        // the accepted sockets, m_peer among them.
        m_control.reset();
        m_server.reset();
    }

    void shouldCarryEveryByteValueBothWaysUnchanged()
    {
        QVERIFY(connectControl());
        const Bytes all = sequence(256);
        QVERIFY(m_control->output(sequence(256)));
        QCOMPARE(serverReceives(all.size()), all);

        // With the threshold at the full 256 bytes, one event is due even if TCP delivers the
        // block in several pieces.
        QVERIFY(m_control->setRThreshold(256));
        QVERIFY(serverSends(all));
        // Comparing the whole list, not just a count, also rejects a second Receive or an event of
        // another kind.
        QTRY_COMPARE(m_events, std::vector<std::int16_t>{CommEventCode::Receive});
        Bytes got;
        QVERIFY(m_control->input(got));
        QCOMPARE(got, all);
    }

    void shouldJoinSegmentsAsSerialChunks_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QList<int>>("segments");
        // Running totals, not events per segment: {0, 0, 1} means none after 3 and 6 bytes and one
        // in all after 9.
        QTest::addColumn<QList<int>>("eventsAfterSegment");

        // A nine-byte measurement reply as a server may cut it.
        QTest::newRow("9 in one segment: one event") << 9 << QList<int>{9} << QList<int>{1};
        QTest::newRow("3+3+3 (the split fault): one event at the last")
            << 9 << QList<int>{3, 3, 3} << QList<int>{0, 0, 1};
        QTest::newRow("byte by byte: one event at the ninth")
            << 9 << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1} << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 1};
        QTest::newRow("8 then 1: one event") << 9 << QList<int>{8, 1} << QList<int>{0, 1};
        QTest::newRow("threshold 0: never") << 0 << QList<int>{4, 5} << QList<int>{0, 0};
    }
    void shouldJoinSegmentsAsSerialChunks()
    {
        QFETCH(int, threshold);
        QFETCH(QList<int>, segments);
        QFETCH(QList<int>, eventsAfterSegment);
        QVERIFY(connectControl());
        QVERIFY(m_control->setRThreshold(static_cast<std::int16_t>(threshold)));

        const Bytes reply{0x01, 0x03, 0x04, 0x09, 0xE6, 0xFF, 0x38, 0x58, 0x7A};
        std::size_t at = 0;
        for (int i = 0; i < segments.size(); ++i) {
            // For 3+3+3 the second round has at = 3 and takes reply[3] to reply[5], that is 09 E6
            // FF.
            const Bytes part(reply.begin() + static_cast<std::ptrdiff_t>(at),
                             reply.begin() + static_cast<std::ptrdiff_t>(at + segments[i]));
            at += static_cast<std::size_t>(segments[i]);
            // Each segment must be read before the next is sent; otherwise TCP could merge them
            // and the counts in between would mean nothing.
            QVERIFY(serverSends(part));
            QCoreApplication::processEvents();
            QCOMPARE(count(CommEventCode::Receive), eventsAfterSegment[i]);
        }
        Bytes got;
        QVERIFY(m_control->input(got));
        QCOMPARE(got, reply);
        // The total equals the Receive count only if no other kind of event was raised.
        QCOMPARE(m_events.size(), static_cast<std::size_t>(count(CommEventCode::Receive)));
    }

    void shouldSendWhatWasWrittenWhileConnecting()
    {
        // connectControl() can't be used here, because it returns only once the connection is up.
        m_control = makeControl(tcpTo(m_server->serverPort()));
        QVERIFY(m_control->setPortOpen(true));
        // Open at once, though not yet connected: the request waits in the socket.
        QVERIFY(m_control->portOpen());
        const Bytes request{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
        QVERIFY(m_control->output(request));
        QVERIFY(m_server->waitForNewConnection(5000));
        m_peer = m_server->nextPendingConnection();
        QCOMPARE(serverReceives(request.size()), request);
    }

    void shouldTreatARefusedServerAsAPortThatCannotBeOpened()
    {
        const std::uint16_t port = loopback::closedPort();
        QVERIFY(port != 0);
        m_control = makeControl(tcpTo(port));
        m_control->setOnComm([this] { m_events.push_back(m_control->commEvent()); });
        // The result is left unchecked: the test is about the state reached once the refusal is
        // known, which the next line waits for.
        m_control->setPortOpen(true);
        QTRY_VERIFY_WITH_TIMEOUT(!m_control->portOpen(), 5000);
        // Closed without an event, as a missing device; nothing can be sent.
        QTest::qWait(50);
        // The list is compared only after the 50 ms wait, since a late event would escape an
        // immediate check.
        QCOMPARE(m_events, std::vector<std::int16_t>{});
        QVERIFY(!m_control->output(Bytes{0x01}));
        Bytes got;
        QVERIFY(!m_control->input(got));
    }

    void shouldGiveUpOnAnUnansweredServerWithoutBlocking()
    {
        loopback::SilentListener silent;
        if (!silent.ok())
            QSKIP("this kernel answers connections beyond a full accept queue");
        m_control = makeControl(tcpTo(silent.port()));
        m_control->setOnComm([this] { m_events.push_back(m_control->commEvent()); });

        QElapsedTimer clock;
        // Started before the open, so that openTook and gaveUpAfter are measured from the same
        // moment.
        clock.start();
        // The event loop runs all the while: a timer of the window goes on ticking.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(100);
        QVERIFY(m_control->setPortOpen(true));
        const qint64 openTook = clock.elapsed();
        QVERIFY(m_control->portOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!m_control->portOpen(), QtSerialControl::kConnectTimeoutMs + 5000);
        const qint64 gaveUpAfter = clock.elapsed();
        // An open that waited for the connection attempt would have taken the whole timeout.
        QVERIFY2(openTook < QtSerialControl::kConnectTimeoutMs,
                 qPrintable(QStringLiteral("the open waited %1 ms").arg(openTook)));
        // The 50 ms allow for a timer that fires slightly early.
        QVERIFY2(gaveUpAfter >= QtSerialControl::kConnectTimeoutMs - 50,
                 qPrintable(QStringLiteral("gave up after %1 ms").arg(gaveUpAfter)));
        // Ten ticks of 100 ms need about a second of running event loop. A blocked loop would fall
        // short, as QTimer doesn't make up for missed ticks.
        QVERIFY2(ticks >= 10, qPrintable(QStringLiteral("%1 ticks").arg(ticks)));
        QCOMPARE(m_events, std::vector<std::int16_t>{});
    }

    void shouldTreatADroppedConnectionAsAnUnpluggedAdapterAndConnectAgain()
    {
        QVERIFY(connectControl());
        QVERIFY(m_control->setRThreshold(9));
        // Three bytes stay below the threshold of 9, so no Receive precedes the DeviceRemoved
        // expected below.
        QVERIFY(serverSends({0x01, 0x03, 0x04}));
        m_peer->abort(); // the server goes away mid-reply
        QTRY_VERIFY_WITH_TIMEOUT(!m_control->portOpen(), 5000);
        QTRY_COMPARE(m_events, std::vector<std::int16_t>{CommEventCode::DeviceRemoved});
        QVERIFY(!m_control->output(Bytes{0x01}));

        // The next open connects again and works as the first did.
        m_events.clear();
        QVERIFY(m_control->setPortOpen(true));
        QVERIFY(m_server->waitForNewConnection(5000));
        m_peer = m_server->nextPendingConnection();
        QTRY_VERIFY(m_control->connected());
        // The three bytes of the broken reply must not survive the reconnection, or they would be
        // put in front of the next one.
        QCOMPARE(m_control->inBufferCount(), std::size_t{0});
        QVERIFY(m_control->setRThreshold(2));
        QVERIFY(m_control->output(Bytes{0xAA}));
        QCOMPARE(serverReceives(1), Bytes{0xAA});
        QVERIFY(serverSends({0x55, 0x66}));
        QTRY_COMPARE(m_events, std::vector<std::int16_t>{CommEventCode::Receive});
    }

    void shouldCloseAndReopenOnRequest()
    {
        QVERIFY(connectControl());
        QVERIFY(m_control->setPortOpen(false));
        QVERIFY(!m_control->portOpen());
        // The server sees the connection end; no event for a close we asked for.
        QTRY_VERIFY(m_peer->state() == QAbstractSocket::UnconnectedState);
        QTest::qWait(50);
        QCOMPARE(m_events, std::vector<std::int16_t>{});
        QVERIFY(m_control->setPortOpen(true));
        QVERIFY(m_server->waitForNewConnection(5000));
    }

    void shouldDiscardWhatWaits()
    {
        QVERIFY(connectControl());
        // Threshold 0 keeps the first three bytes from raising an event, which would cut short the
        // wait in the second serverSends().
        QVERIFY(m_control->setRThreshold(0));
        QVERIFY(serverSends({0x01, 0x02, 0x03}));
        QVERIFY(m_control->setInBufferCount(0));
        QVERIFY(m_control->setRThreshold(2));
        QVERIFY(serverSends({0x04, 0x05}));
        Bytes got;
        QVERIFY(m_control->input(got));
        // Had the discard left anything behind, 01 02 03 would stand before these two bytes.
        QCOMPARE(got, (Bytes{0x04, 0x05}));
    }

    void shouldShowTheMonitorEveryByteBothWays()
    {
        RecordingObserver seen;
        QVERIFY(connectControl());
        m_control->setLineObserver(&seen);
        const Bytes request{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
        QVERIFY(m_control->output(request));
        QCOMPARE(serverReceives(8), request);
        QVERIFY(serverSends({0x01, 0x03, 0x04}));
        // Three bytes already wait unread, so this call returns at nine, and both chunks have been
        // read before the comparison.
        QVERIFY(serverSends({0x09, 0xE6, 0xFF, 0x38, 0x58, 0x7A}));
        QCOMPARE(seen.written, request);
        QCOMPARE(seen.read, (Bytes{0x01, 0x03, 0x04, 0x09, 0xE6, 0xFF, 0x38, 0x58, 0x7A}));
        // The control lives until cleanup(), longer than the local observer, so the pointer is
        // taken back before seen is destroyed.
        m_control->setLineObserver(nullptr);
    }

    void shouldRefuseMoreThanTheTransmitBuffer()
    {
        QVERIFY(connectControl());
        // One byte too many refuses the whole block. The server then receives only 0x22 bytes,
        // which shows that no part of the 0x11 block was sent.
        QVERIFY(!m_control->output(Bytes(SerialControl::kTransmitBufferSize + 1, 0x11)));
        QVERIFY(m_control->output(Bytes(SerialControl::kTransmitBufferSize, 0x22)));
        QCOMPARE(serverReceives(SerialControl::kTransmitBufferSize),
                 Bytes(SerialControl::kTransmitBufferSize, 0x22));
    }
};

// The guiless main supplies a QCoreApplication, whose event loop the sockets and timers need,
// without requiring a display.
QTEST_GUILESS_MAIN(TestTcpSerialControl)
#include "tst_tcpserialcontrol.moc"
