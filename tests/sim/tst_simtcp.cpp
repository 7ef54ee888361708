// The simulated sensor as a transparent serial device server (--tcp): the process on loopback,
// reached with a plain socket. The same RTU frames as on its pty, one client at a time, the
// split fault as separate segments, unplug and plug, and the options refused.
#include "referenceframes.h"
#include "simframes.h"
#include "simprocess.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

namespace {

using Bytes = std::vector<std::uint8_t>;

QByteArray arrayOf(const Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Reads until `n` bytes came or 3 s passed; `reads` counts the reads that brought bytes.
Bytes readBytes(QTcpSocket& s, std::size_t n, int* reads = nullptr)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (static_cast<std::size_t>(got.size()) < n && t.elapsed() < 3000) {
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(100))
            continue;
        got += s.readAll();
        if (reads)
            ++*reads;
    }
    return Bytes(got.begin(), got.end());
}

// The measurement poll of station 1 and its reply for 25.34 % and 21.50 degrees.
const Bytes kPoll = reference::withCrc({0x01, 0x03, 0x00, 0x00, 0x00, 0x02});
const Bytes kReply = reference::withCrc({0x01, 0x03, 0x04, 0x09, 0xE6, 0x08, 0x66});

} // namespace

class TestSimTcp : public QObject
{
    Q_OBJECT

private:
    SimProcess m_sim;

    bool connectTo(QTcpSocket& s)
    {
        s.connectToHost(QHostAddress::LocalHost, m_sim.tcpPort());
        return s.waitForConnected(3000);
    }

private slots:
    void init()
    {
        QVERIFY(
            m_sim.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--fixed")}));
        QVERIFY(m_sim.tcpPort() != 0);
        QVERIFY(m_sim.path().startsWith(QLatin1String("tcp://127.0.0.1:")));
    }
    void cleanup() { QVERIFY(m_sim.stop()); }

    void shouldAnswerTheFrameAsOnTheLine()
    {
        QTcpSocket s;
        QVERIFY(connectTo(s));
        QVERIFY(s.write(arrayOf(kPoll)) == 8 && s.flush());
        QCOMPARE(readBytes(s, kReply.size()), kReply);
        // Another station's request is heard and not answered, as on the line.
        const Bytes other = reference::withCrc({0x02, 0x03, 0x00, 0x00, 0x00, 0x02});
        QVERIFY(s.write(arrayOf(other)) == 8 && s.flush());
        QCOMPARE(readBytes(s, 1), Bytes{});
        QVERIFY(s.write(arrayOf(kPoll)) == 8 && s.flush());
        QCOMPARE(readBytes(s, kReply.size()), kReply);
        QCOMPARE(framesOf(m_sim).received, 3);
        QCOMPARE(framesOf(m_sim).answered, 2);
    }

    void shouldServeOneClientAtATime()
    {
        QTcpSocket first;
        QVERIFY(connectTo(first));
        QTcpSocket second;
        second.connectToHost(QHostAddress::LocalHost, m_sim.tcpPort());
        // Accepted by the kernel, then closed by the busy server.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QAbstractSocket::UnconnectedState, 5000);
        QVERIFY(first.write(arrayOf(kPoll)) == 8 && first.flush());
        QCOMPARE(readBytes(first, kReply.size()), kReply);

        // Once the first has gone, the next is served.
        first.disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(first.state() == QAbstractSocket::UnconnectedState, 5000);
        QTcpSocket third;
        QVERIFY(connectTo(third));
        QTest::qWait(100); // the server closes a client it does not serve at once
        QCOMPARE(third.state(), QAbstractSocket::ConnectedState);
        QVERIFY(third.write(arrayOf(kPoll)) == 8 && third.flush());
        QCOMPARE(readBytes(third, kReply.size()), kReply);
    }

    void shouldSendASplitReplyInSeparateSegments()
    {
        QVERIFY(m_sim.command(QStringLiteral("fault split")));
        QTcpSocket s;
        QVERIFY(connectTo(s));
        QVERIFY(s.write(arrayOf(kPoll)) == 8 && s.flush());
        int reads = 0;
        QCOMPARE(readBytes(s, kReply.size(), &reads), kReply);
        // Three chunks 20 ms apart: a loaded machine may still read two at once.
        QVERIFY2(reads >= 2, qPrintable(QStringLiteral("%1 reads").arg(reads)));
    }

    void shouldStopListeningWhenUnpluggedAndListenAgainOnTheSamePort()
    {
        const quint16 port = m_sim.tcpPort();
        QTcpSocket s;
        QVERIFY(connectTo(s));
        QVERIFY(m_sim.command(QStringLiteral("unplug")));
        QTRY_VERIFY_WITH_TIMEOUT(s.state() == QAbstractSocket::UnconnectedState, 5000);
        QTcpSocket refused;
        refused.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!refused.waitForConnected(3000));
        QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);

        QVERIFY(m_sim.command(QStringLiteral("plug")));
        QCOMPARE(m_sim.tcpPort(), port);
        QTcpSocket again;
        QVERIFY(connectTo(again));
        QVERIFY(again.write(arrayOf(kPoll)) == 8 && again.flush());
        QCOMPARE(readBytes(again, kReply.size()), kReply);
        // No RTS on a socket.
        QStringList said;
        QVERIFY(!m_sim.command(QStringLiteral("rts"), &said));
    }
};

QTEST_GUILESS_MAIN(TestSimTcp)
#include "tst_simtcp.moc"
