// Every fault switch of the simulated sensor while the window polls it: the replies are handled
// as the tool always handles bytes, no new handling for a fault. A wrong CRC is decoded like any
// reply; a short reply or an exception stays below the receive threshold, raises no event and
// is thrown away by the next send (else two of them would reach the threshold); extra bytes
// arrive with the reply and are shown after it; a reply in three chunks raises one event once
// it is whole; silence leaves the yellow lamp and the last values, and the next tick sends
// again. Values before the fault are 25.34 / 21.50, the sensor's registers then move to
// 43.21 / -2.00, so a row shows whether the faulty replies were decoded.
#include "faultrun.h"
#include "modalcloser.h"
#include "simframes.h"
#include "simprocess.h"
#include "tickgate.h"
#include "windowrig.h"

#include <QtTest>

#include <functional>

namespace {

// The reply to the poll of two registers holding 4321 and 65336 (43.21, -2.00), its CRC worked
// out bit by bit outside the tool.
const QString kReply = QStringLiteral(" 01 03 04 10 E1 FF 38 EE E7");

} // namespace

class TestSimFaults : public QObject
{
    Q_OBJECT

private slots:
    void faultSwitchDuringPolling_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("events");   // every reply raises one receive event
        QTest::addColumn<QString>("state"); // txtState after the last reply
        QTest::addColumn<int>("waiting");   // bytes left below the threshold
        const QString none;
        QTest::newRow("none") << "none"
                              << "50" << true << kReply << 0;
        QTest::newRow("silence") << "silence"
                                 << "50" << false << none << 0;
        QTest::newRow("bad-crc: shown and decoded, no check")
            << "bad-crc"
            << "50" << true << QStringLiteral(" 01 03 04 10 E1 FF 38 11 E7") << 0;
        QTest::newRow("short: 8 of 9 bytes wait") << "short"
                                                  << "50" << false << none << 8;
        QTest::newRow("extra: 11 bytes in one event")
            << "extra"
            << "50" << true << kReply + QStringLiteral(" A5 5A") << 0;
        // Its three chunks take 40 ms; a tick before the last would discard the first two.
        QTest::newRow("split: one event when whole") << "split"
                                                     << "150" << true << kReply << 0;
        QTest::newRow("exception: 5 bytes wait") << "exception"
                                                 << "50" << false << none << 5;
    }
    void faultSwitchDuringPolling()
    {
        QFETCH(QString, fault);
        QFETCH(QString, interval);
        QFETCH(bool, events);
        QFETCH(QString, state);
        QFETCH(int, waiting);

        WindowRig rig;
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--link"), rig.com5(), QStringLiteral("--fixed"),
                           QStringLiteral("--moisture"), QStringLiteral("2534"),
                           QStringLiteral("--temperature"), QStringLiteral("2150")}));
        ModalCloser closer;
        QVERIFY(rig.open());
        QVERIFY(rig.window().serialControl().portOpen());

        // One good read first, so that there are values to keep.
        rig.click(QStringLiteral("comDoOnce"));
        QTRY_COMPARE(rig.text(txtValue(1)), std::string("21.50"));
        QCOMPARE(rig.text(txtValue(0)), std::string("25.34"));

        QVERIFY(sim.command(QStringLiteral("set 0 4321")));
        QVERIFY(sim.command(QStringLiteral("set 1 65336")));
        QVERIFY(sim.command(QStringLiteral("fault ") + fault));
        const Frames before = framesOf(sim);
        QCOMPARE(before.received, 1);

        // RecvCount and the tick count both restart at 1: a reply is due while they differ.
        TickGate gate(rig.timer(), [&] { return events && rig.recvCount() < rig.counter(); });
        rig.startPolling(interval);
        QVERIFY(rig.timer()->isActive());
        // Six polls; 300 with QX_FAULTS_LONG=1.
        const int polls = faults::longRun() ? 300 : 6;
        QTRY_VERIFY_WITH_TIMEOUT(framesOf(sim).received >= before.received + polls, 120000);
        rig.click(QStringLiteral("cmdStopOnce"));
        QVERIFY(!rig.timer()->isActive());
        const int sent = rig.counter() - 1; // 循环 set the counter to 1
        QTRY_COMPARE(framesOf(sim).received, before.received + sent);

        if (events) {
            // RecvCount restarted at 1 with 循环; one event per reply, the last one included.
            QTRY_COMPARE(rig.recvCount(), 1 + sent);
            QCOMPARE(rig.text(txtValue(0)), std::string("43.21"));
            QCOMPARE(rig.text(txtValue(1)), std::string("-02.00"));
            QCOMPARE(rig.frontLamp(), QStringLiteral("imgConnected"));
        } else {
            // The last reply's bytes (if any) have reached the tool and still raised nothing.
            QTRY_COMPARE(rig.window().serialControl().inBufferCount(), std::size_t(waiting));
            QCOMPARE(rig.recvCount(), 1);
            QCOMPARE(rig.text(txtValue(0)), std::string("25.34"));
            QCOMPARE(rig.text(txtValue(1)), std::string("21.50"));
            QCOMPARE(rig.frontLamp(), QStringLiteral("ImgYellow"));
        }
        QCOMPARE(rig.text(Field::lblErrCounter), std::to_string(rig.recvCount()));
        QCOMPARE(QString::fromStdString(rig.text(Field::txtState)), state);
        QCOMPARE(rig.text(Field::txtCommand), std::string("01 03 00 00 00 02 C4 0B "));
        QVERIFY(rig.window().linkState().CommOK);
        QCOMPARE(closer.count(), 0);
        qInfo("ticks held back for a late reply: %d", gate.held);
    }
};

QTEST_MAIN(TestSimFaults)
#include "tst_simfaults.moc"
