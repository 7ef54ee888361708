// The window with 网络串口服务器 (TCP 透传) chosen, end to end over loopback: the simulated sensor
// listening as a device server (--tcp), and socat relaying a TCP port to the simulator's pty as a
// real transparent server would. A single read; 100 polls at 50 ms with nothing lost; the
// server killed mid-poll and started again, shown as an unplugged adapter is and working again
// once the port is chosen anew; a server that never answers, with the window responsive all the
// while and the red lamp after. Every text checked is a literal the window always shows.
#include "e2erig.h"
#include "loopbackserver.h"
#include "modalcloser.h"
#include "simframes.h"
#include "simprocess.h"
#include "tickgate.h"
#include "ui/adaptersettings.h"
#include "ui/monitorwindow.h"
#include "windowrig.h"

#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

const QString kPortClosed = QStringLiteral("打开串口出错，请确定串口是否已被占用");

// Polls at 50 ms until `polls` more requests went out; every one answered and shown.
void pollWithoutLoss(WindowRig& rig, SimProcess& sim, int polls)
{
    const Frames before = framesOf(sim);
    QVERIFY(before.received >= 0);
    TickGate gate(rig.timer(), [&] { return rig.recvCount() < rig.counter(); });
    rig.startPolling(QStringLiteral("50"));
    QVERIFY(rig.timer()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(rig.counter() > polls, 60000);
    rig.click(QStringLiteral("cmdStopOnce"));
    const int sent = rig.counter() - 1; // 循环 set the counter to 1
    // RecvCount restarted at 1 too: each request got exactly one receive event.
    QTRY_COMPARE(rig.recvCount(), 1 + sent);
    QCOMPARE(rig.text(Field::lblErrCounter), std::to_string(1 + sent));
    const Frames after = framesOf(sim);
    QCOMPARE(after.received, before.received + sent);
    QCOMPARE(after.answered, before.answered + sent);
    QCOMPARE(rig.frontLamp(), QStringLiteral("imgConnected"));
    qInfo("ticks held back for a late reply: %d", gate.held);
}

} // namespace

class TestTcpServer : public QObject
{
    Q_OBJECT

private slots:
    void singleReadAndPollingOverTcp()
    {
        WindowRig rig;
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--fixed"),
                           QStringLiteral("--moisture"), QStringLiteral("3120"),
                           QStringLiteral("--temperature"), QStringLiteral("-150")}));
        ModalCloser closer;
        QVERIFY(rig.open(WindowRig::tcpTo(sim.tcpPort())));
        QVERIFY(rig.window().serialControl().portOpen());

        rig.click(QStringLiteral("comDoOnce"));
        QTRY_COMPARE(rig.text(txtValue(1)), std::string("-01.50"));
        QCOMPARE(rig.text(txtValue(0)), std::string("31.20"));
        QCOMPARE(rig.text(Field::txtCommand), std::string("01 03 00 00 00 02 C4 0B "));
        QCOMPARE(rig.text(Field::txtState), std::string(" 01 03 04 0C 30 FF 6A 38 B3"));
        QCOMPARE(rig.frontLamp(), QStringLiteral("imgConnected"));

        // The monitor says which connection is in use.
        MonitorWindow& monitor = rig.window().openMonitor();
        QCOMPARE(monitor.findChild<QLabel*>(QStringLiteral("lblLatencyStatus"))->text(),
                 QStringLiteral("网络串口服务器 tcp://127.0.0.1:%1").arg(sim.tcpPort()));

        pollWithoutLoss(rig, sim, 100);
        QCOMPARE(closer.count(), 0);
    }

    void serverKilledMidPollIsAnUnpluggedAdapter()
    {
        WindowRig rig;
        SimProcess sim;
        QVERIFY(
            sim.start({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--fixed")}));
        const quint16 port = sim.tcpPort();
        ModalCloser closer;
        QVERIFY(rig.open(WindowRig::tcpTo(port)));
        QSignalSpy ticks(rig.timer(), &QTimer::timeout);
        rig.startPolling(QStringLiteral("50"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.counter() >= 10, 30000);

        sim.process().kill(); // no goodbye: the kernel closes its sockets
        sim.process().waitForFinished(5000);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.window().serialControl().portOpen(), 10000);
        // As for an unplugged adapter: the next send reports the closed port once, the red lamp
        // follows, CommOK falls, and the ticks after it send nothing.
        QTRY_COMPARE_WITH_TIMEOUT(closer.count(), 1, 10000);
        QCOMPARE(closer.last().text, kPortClosed);
        QTRY_VERIFY(!rig.window().linkState().CommOK);
        QCOMPARE(rig.frontLamp(), QStringLiteral("imgNotConnected"));
        const int frozen = rig.counter();
        const qsizetype seen = ticks.count();
        QTRY_VERIFY(ticks.count() >= seen + 5);
        QCOMPARE(rig.counter(), frozen);
        QCOMPARE(closer.count(), 1);

        // The server comes back on its port; choosing the port again connects again.
        QVERIFY(
            sim.start({QStringLiteral("--tcp"), QString::number(port), QStringLiteral("--fixed"),
                       QStringLiteral("--moisture"), QStringLiteral("4321")}));
        rig.choosePort(4);
        QVERIFY(rig.window().linkState().CommOK);
        QTRY_VERIFY_WITH_TIMEOUT(rig.counter() >= frozen + 3, 10000);
        QTRY_COMPARE(rig.text(txtValue(0)), std::string("43.21"));
        rig.click(QStringLiteral("cmdStopOnce"));
        QCOMPARE(closer.count(), 1);
    }

    void unansweredServerKeepsTheWindowResponsive()
    {
        loopback::SilentListener silent;
        if (!silent.ok())
            QSKIP("this kernel answers connections beyond a full accept queue");
        WindowRig rig;
        ModalCloser closer;
        QVERIFY(rig.open(WindowRig::tcpTo(silent.port())));
        QtSerialControl& port = rig.window().serialControl();
        // Connecting: the port reports open, and a request waits for the connection.
        QVERIFY(port.portOpen());
        rig.click(QStringLiteral("comDoOnce"));
        QCOMPARE(rig.text(Field::txtCommand), std::string("01 03 00 00 00 02 C4 0B "));
        QCOMPARE(rig.frontLamp(), QStringLiteral("ImgYellow"));
        QCOMPARE(closer.count(), 0);

        // The window takes typing while the connection is being tried.
        QElapsedTimer clock;
        clock.start();
        int typed = 0;
        while (port.portOpen() && clock.elapsed() < QtSerialControl::kConnectTimeoutMs + 5000) {
            rig.type(QStringLiteral("txtTimerSet"), QString::number(++typed));
            QTest::qWait(50);
        }
        QVERIFY(!port.portOpen());
        QVERIFY2(typed >= 20, qPrintable(QStringLiteral("%1 texts typed").arg(typed)));
        QCOMPARE(rig.text(Field::txtTimerSet), std::to_string(typed));
        QCOMPARE(closer.count(), 0);

        // Then a port that could not be opened: the first request reports it.
        rig.click(QStringLiteral("comDoOnce"));
        QTRY_COMPARE(closer.count(), 1);
        QCOMPARE(closer.last().text, kPortClosed);
        QTRY_COMPARE(rig.frontLamp(), QStringLiteral("imgNotConnected"));
        QVERIFY(!rig.window().linkState().CommOK);
    }

    void throughSocatAsARelayWeDidNotWrite()
    {
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty())
            QSKIP("socat is not installed (./test.sh installs it)");
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--fixed")}));
        const quint16 port = loopback::closedPort();
        QVERIFY(port != 0);
        QProcess relay;
        relay.setProcessChannelMode(QProcess::ForwardedChannels);
        relay.start(socat, {QStringLiteral("TCP-LISTEN:%1,reuseaddr,bind=127.0.0.1").arg(port),
                            QStringLiteral("FILE:%1,raw,echo=0").arg(sim.path())});
        QVERIFY(relay.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(loopback::listening(port), 10000);

        WindowRig rig;
        ModalCloser closer;
        QVERIFY(rig.open(WindowRig::tcpTo(port)));
        QTRY_VERIFY(rig.window().serialControl().connected());
        rig.click(QStringLiteral("comDoOnce"));
        QTRY_COMPARE(rig.text(txtValue(1)), std::string("21.50"));
        QCOMPARE(rig.text(txtValue(0)), std::string("25.34"));
        pollWithoutLoss(rig, sim, 30);
        QCOMPARE(closer.count(), 0);
        relay.terminate();
        relay.waitForFinished(5000);
    }
};

QTEST_MAIN(TestTcpServer)
#include "tst_tcpserver.moc"
