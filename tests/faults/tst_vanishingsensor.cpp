// The sensor vanishes while the window polls every 50 ms, and comes back: the simulator closes
// its pseudo-terminal and removes the link at random polls (its "unplug"), which closes the
// port under the tool. The next tick's send then finds the port closed: one message box, the
// red lamp, CommOK false, and the ticks after it send nothing. Once the sensor is back (its
// "plug": a fresh pseudo-terminal, the link made again) choosing COM5 in the port list resumes
// polling with the sensor's new values. Repeated at random points over 1000 polls (10000 and
// 5000 polls and 30 cycles with QX_FAULTS_LONG=1); the seed is printed.
#include "e2erig.h"
#include "faultrun.h"
#include "modalcloser.h"
#include "simprocess.h"
#include "windowrig.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <random>
#include <vector>

namespace {

const QString kPortClosed = QStringLiteral("打开串口出错，请确定串口是否已被占用");

// The moisture text of a register value: hundredths with two integer digits.
std::string moistureText(int v)
{
    return QStringLiteral("%1.%2")
        .arg(v / 100, 2, 10, QLatin1Char('0'))
        .arg(v % 100, 2, 10, QLatin1Char('0'))
        .toStdString();
}

} // namespace

class TestVanishingSensor : public QObject
{
    Q_OBJECT

private slots:
    void sensorVanishesAndComesBackDuringPolling()
    {
        std::mt19937 rng(faults::runSeed("sensorVanishesAndComesBackDuringPolling"));
        const int polls = faults::longRun() ? 5000 : 1000;
        const int cycles = faults::longRun() ? 30 : 6;
        std::vector<int> cuts;
        for (int i = 0; i < cycles; ++i)
            cuts.push_back(10 + static_cast<int>(rng() % static_cast<unsigned>(polls - 20)));
        std::sort(cuts.begin(), cuts.end());

        WindowRig rig;
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--link"), rig.com5(), QStringLiteral("--fixed")}));
        ModalCloser closer;
        QVERIFY(rig.open());
        QVERIFY(rig.window().serialControl().portOpen());
        QSignalSpy ticks(rig.timer(), &QTimer::timeout);
        rig.startPolling(QStringLiteral("50"));

        for (int cycle = 0; cycle < cycles; ++cycle) {
            const int cut = cuts[static_cast<std::size_t>(cycle)];
            QTRY_VERIFY_WITH_TIMEOUT(rig.counter() >= cut, 120000);
            // Pull it with the request in flight, or after its reply was shown.
            if (rng() % 2 == 1)
                QTRY_COMPARE(rig.frontLamp(), QStringLiteral("imgConnected"));
            const int boxes = closer.count();
            QVERIFY(sim.command(QStringLiteral("unplug")));
            QTRY_VERIFY(!rig.window().serialControl().portOpen());

            // The next send reports the closed port once; the red lamp follows the box.
            QTRY_COMPARE_WITH_TIMEOUT(closer.count(), boxes + 1, 10000);
            QCOMPARE(closer.last().text, kPortClosed);
            QTRY_VERIFY(!rig.window().linkState().CommOK);
            QCOMPARE(rig.frontLamp(), QStringLiteral("imgNotConnected"));
            // Nothing was sent: the request text is the last one that went out.
            QCOMPARE(rig.text(Field::txtCommand), std::string("01 03 00 00 00 02 C4 0B "));
            QCOMPARE(rig.text(Field::txtState), std::string());
            // The ticks go on and send nothing: the counter stands still, no further box.
            const int frozen = rig.counter();
            const qsizetype seen = ticks.count();
            QTRY_VERIFY(ticks.count() >= seen + 5);
            QCOMPARE(rig.counter(), frozen);
            QCOMPARE(closer.count(), boxes + 1);

            // The sensor comes back with another moisture; the user chooses COM5 again.
            const int moisture = static_cast<int>(rng() % 10000);
            QVERIFY(sim.command(QStringLiteral("set 0 %1").arg(moisture)));
            QVERIFY(sim.command(QStringLiteral("plug")));
            const int answered = e2e::simFramesAnswered(sim);
            QVERIFY(answered >= 0);
            rig.choosePort(4);
            QVERIFY(rig.window().serialControl().portOpen());
            QVERIFY(rig.window().linkState().CommOK);
            QTRY_VERIFY_WITH_TIMEOUT(rig.counter() >= frozen + 3, 10000);
            QTRY_COMPARE(rig.text(txtValue(0)), moistureText(moisture));
            QVERIFY(e2e::simFramesAnswered(sim) > answered);
            qInfo("cycle %d: pulled at poll %d, polling again from %d", cycle, cut, frozen);
        }

        QTRY_VERIFY_WITH_TIMEOUT(rig.counter() > polls, 120000);
        rig.click(QStringLiteral("cmdStopOnce"));
        QCOMPARE(closer.count(), cycles);
        for (const ModalCloser::Box& box : closer.boxes())
            QCOMPARE(box.text, kPortClosed);
        // The last polls were answered and shown.
        QTRY_COMPARE(rig.frontLamp(), QStringLiteral("imgConnected"));
    }
};

QTEST_MAIN(TestVanishingSensor)
#include "tst_vanishingsensor.moc"
