// qx7719k-cli with --port tcp://HOST:PORT: the simulated sensor behind a device server on
// loopback (--tcp), a server that refuses, and addresses that are not one.
#include "clirun.h"
#include "loopbackserver.h"
#include "simprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Judges each runCli() result by its exit code, its output and its error text. The tests do not
// depend on one another: the first starts a simulator and passes its path() as --port for both a
// read and a poll, the second aims at a port nobody listens on, and the third gives malformed
// addresses. Between them they keep two failures apart: a well-formed address that cannot be
// opened ends with exit code 2, an unusable address with 1.
class TestCliTcp : public QObject
{
    Q_OBJECT

private slots:
    void shouldReadAndPollThroughAServer()
    {
        SimProcess sim;
        // The temperature goes in as a raw 16-bit word: 65336 - 65536 = -200, which in hundredths
        // must come out as -02.00. Moisture 2534 becomes 25.34 by the same scale.
        QVERIFY(sim.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--fixed"),
                           QStringLiteral("--moisture"), QStringLiteral("2534"),
                           QStringLiteral("--temperature"), QStringLiteral("65336")}));
        const QStringList port{QStringLiteral("--port"), sim.path()};
        CliResult r = runCli(port + QStringList{QStringLiteral("read")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("水分 25.34 %  温度 -02.00 ℃\n"));

        r = runCli(port + QStringList{QStringLiteral("--json"), QStringLiteral("poll"),
                                      QStringLiteral("--interval"), QStringLiteral("50"),
                                      QStringLiteral("--count"), QStringLiteral("50")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outLines().size(), 50);
        for (const QString& line : r.outLines()) {
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            QCOMPARE(o.value(QStringLiteral("moisture")).toDouble(), 25.34);
            QCOMPARE(o.value(QStringLiteral("temperature")).toDouble(), -2.0);
        }
        // Every request reached the sensor and was answered: the read and the 50 polls.
        QStringList said;
        QVERIFY(sim.command(QStringLiteral("frames"), &said));
        QCOMPARE(said.constLast(), QStringLiteral("frames 51 51 0"));
    }

    void shouldReportARefusedServerAsAPortThatCannotBeOpened()
    {
        const quint16 port = loopback::closedPort();
        QVERIFY(port != 0);
        const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
        const CliResult r = runCli({QStringLiteral("--port"), address, QStringLiteral("read")});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QStringLiteral("打开串口出错，请确定串口是否已被占用")) &&
                     r.err.contains(address),
                 qPrintable(r.err));
    }

    void shouldRefuseAnAddressThatIsNotOne_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("port 0") << "tcp://127.0.0.1:0";
        QTest::newRow("no port") << "tcp://127.0.0.1";
        // The scheme in capitals must still count as tcp, since the message expected is the one
        // that shows the tcp address form.
        QTest::newRow("no host") << "TCP://:502";
        // 70000 is past 65535, the largest TCP port.
        QTest::newRow("port too high") << "tcp://h:70000";
    }
    void shouldRefuseAnAddressThatIsNotOne()
    {
        QFETCH(QString, address);
        const CliResult r = runCli({QStringLiteral("--port"), address, QStringLiteral("read")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("tcp://主机:端口")), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCliTcp)
#include "tst_cli_tcp.moc"
