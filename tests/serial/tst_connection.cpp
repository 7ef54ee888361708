// The text form of a TCP connection, "tcp://HOST:PORT", as the command line takes it and the
// window's settings keep it: what is accepted, what is refused, and that the text reads back.
#include "serial/connection.h"

#include <QTest>

// Rows from a _data slot are run one by one through the slot of the same name, and QFETCH finds a
// column by its name, so a renamed column must be renamed in both. Acceptance is judged by whether
// the returned optional holds a value.
class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    void shouldReadTcpAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");

        QTest::newRow("loopback") << "tcp://127.0.0.1:4001" << true << "127.0.0.1" << 4001;
        QTest::newRow("a name") << "tcp://gw-field3.local:502" << true << "gw-field3.local" << 502;
        QTest::newRow("scheme in capitals") << "TCP://10.0.0.7:8899" << true << "10.0.0.7" << 8899;
        // The brackets belong to the text form and not to the host: "[::1]" is stored as "::1",
        // and writing it back has to add them again for the round trip to hold.
        QTest::newRow("IPv6 in brackets") << "tcp://[::1]:26" << true << "::1" << 26;
        QTest::newRow("highest port") << "tcp://h:65535" << true << "h" << 65535;
        QTest::newRow("port 0") << "tcp://h:0" << false << "" << 0;
        QTest::newRow("port 65536") << "tcp://h:65536" << false << "" << 0;
        QTest::newRow("no port") << "tcp://h" << false << "" << 0;
        QTest::newRow("empty port") << "tcp://h:" << false << "" << 0;
        // A sign is refused although common number conversions would take it; a port is digits and
        // nothing else.
        QTest::newRow("port with a sign") << "tcp://h:+502" << false << "" << 0;
        QTest::newRow("port with letters") << "tcp://h:502x" << false << "" << 0;
        QTest::newRow("no host") << "tcp://:502" << false << "" << 0;
        // Without brackets the colon before the port cannot be told from the colons of the
        // address, so the text is refused instead of being split at a guess.
        QTest::newRow("IPv6 without brackets") << "tcp://::1:502" << false << "" << 0;
        QTest::newRow("unclosed bracket") << "tcp://[::1:502" << false << "" << 0;
        QTest::newRow("blank in the host") << "tcp://my host:502" << false << "" << 0;
        QTest::newRow("a path after it") << "tcp://h:502/x" << false << "" << 0;
        QTest::newRow("other scheme") << "udp://h:502" << false << "" << 0;
        QTest::newRow("a serial device") << "/dev/ttyUSB0" << false << "" << 0;
        QTest::newRow("empty") << "" << false << "" << 0;
    }
    void shouldReadTcpAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, host);
        QFETCH(int, port);
        const std::optional<Connection> c = parseTcpAddress(text.toStdString());
        // A failed QCOMPARE returns from the slot, so the dereferences below are reached with a
        // value present.
        QCOMPARE(c.has_value(), accepted);
        // Refused rows carry an empty host and port 0 as fillers, which must not be compared.
        if (!accepted)
            return;
        QVERIFY(c->isTcp());
        QCOMPARE(QString::fromStdString(c->host), host);
        QCOMPARE(int(c->port), port);
        // The text it is written back as reads as the same connection.
        QCOMPARE(parseTcpAddress(tcpAddressText(*c)), c);
    }

    void shouldWriteTheLocalPortAsNoAddress()
    {
        QCOMPARE(tcpAddressText(Connection{}), std::string());
        // The zone after the percent sign is part of the host and survives reading and writing
        // unchanged.
        QCOMPARE(tcpAddressText(*parseTcpAddress("tcp://[fe80::1%eth0]:502")),
                 std::string("tcp://[fe80::1%eth0]:502"));
    }

    void shouldCleanATypedHost_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("host"); // empty: refused

        QTest::newRow("plain") << "192.168.1.200"
                               << "192.168.1.200";
        QTest::newRow("blanks around") << "  gw.local \t"
                                       << "gw.local";
        QTest::newRow("IPv6") << "fe80::1"
                              << "fe80::1";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only blanks") << "   "
                                     << "";
        QTest::newRow("blank inside") << "gw local"
                                      << "";
        // The typed field takes a bare host, so a text that already has scheme and port is refused
        // and not taken apart.
        QTest::newRow("a whole address") << "tcp://gw:502"
                                         << "";
        // Brackets are refused here, unlike in the address text, where an IPv6 host needs them.
        QTest::newRow("brackets") << "[::1]"
                                  << "";
    }
    void shouldCleanATypedHost()
    {
        QFETCH(QString, typed);
        QFETCH(QString, host);
        const std::optional<std::string> got = cleanHost(typed.toStdString());
        // An empty host column stands for refusal, so no row can ask for an accepted but empty
        // host.
        QCOMPARE(got.has_value(), !host.isEmpty());
        if (got)
            QCOMPARE(QString::fromStdString(*got), host);
    }
};

QTEST_APPLESS_MAIN(TestConnection)
#include "tst_connection.moc"
