// The measurement read end to end: the transactions on the real Qt serial control, over a
// pseudo-terminal, first against a bare line the test reads and answers, then against the
// simulated sensor with cyclic polling at the shortest interval.
#include "e2erig.h"
#include "ptypair.h"

#include <QtTest>

using Bytes = std::vector<std::uint8_t>;

using namespace e2e;

class TestMeasurementE2E : public QObject
{
    Q_OBJECT

private slots:
    void singleReadPutsFrameOnLineAndReplyInFields()
    {
        Rig r;
        PtyPair line;
        QVERIFY(line.ok());
        QVERIFY(line.linkAs(r.dir.path().toStdString(), "com5"));
        QVERIFY(r.openCom5());

        r.tx.comDoOnceClick();
        QCOMPARE(line.read(8), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B}));
        QCOMPARE(r.text(Field::txtCommand), std::string("01 03 00 00 00 02 C4 0B "));
        QCOMPARE(r.form.lamp, Lamp::Yellow);

        // Moisture 25.34 %, temperature -2.00 C, the CRC as a sensor sends it.
        QVERIFY(line.write({0x01, 0x03, 0x04, 0x09, 0xE6, 0xFF, 0x38, 0x58, 0x7A}));
        QTRY_COMPARE(r.text(txtValue(1)), std::string("-02.00"));
        QCOMPARE(r.text(txtValue(0)), std::string("25.34"));
        QCOMPARE(r.text(Field::txtState), std::string(" 01 03 04 09 E6 FF 38 58 7A"));
        QCOMPARE(r.form.lamp, Lamp::Connected);
        QCOMPARE(r.text(Field::lblErrCounter), std::string("1"));
    }

    void replyInPiecesRaisesOneEventAtTheThreshold()
    {
        Rig r;
        PtyPair line;
        QVERIFY(line.linkAs(r.dir.path().toStdString(), "com5"));
        QVERIFY(r.openCom5());
        r.tx.comDoOnceClick();
        QCOMPARE(line.read(8).size(), std::size_t(8));
        QVERIFY(line.write({0x01, 0x03, 0x04, 0x00}));
        QCoreApplication::processEvents(); // let the first piece arrive on its own
        QCOMPARE(r.text(Field::lblErrCounter), std::string("0"));
        QVERIFY(line.write({0x64, 0x00, 0xC8, 0x00, 0x00}));
        QTRY_COMPARE(r.text(txtValue(1)), std::string("02.00"));
        QCOMPARE(r.text(txtValue(0)), std::string("01.00"));
        QCOMPARE(r.text(Field::lblErrCounter), std::string("1"));
    }

    void cyclicPollingAt50msLosesNoReply()
    {
        Rig r;
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--link"), r.dir.filePath(QStringLiteral("com5")),
                           QStringLiteral("--fixed"), QStringLiteral("--moisture"),
                           QStringLiteral("3120"), QStringLiteral("--temperature"),
                           QStringLiteral("-150")}));
        QVERIFY(r.openCom5());
        // The next send discards a reply still on its way, and on a loaded machine a tick can
        // come before the reply is read: each tick waits for the reply to the one before.
        // (How many replies 50 ms polling loses in real time is the polling benchmark's.)
        int held = 0;
        r.form.holdTicksWhile([&] {
            const bool waiting = r.tx.state().RecvCount < std::stoi(r.text(Field::lblCounter));
            held += waiting ? 1 : 0;
            return waiting;
        });
        r.form.set(Field::txtTimerSet, "50");
        r.tx.cmdOneMClick();
        QVERIFY(r.form.timerEnabled);

        const int ticks = 100;
        QTRY_VERIFY_WITH_TIMEOUT(std::stoi(r.text(Field::lblCounter)) > ticks, 30000);
        r.tx.cmdStopOnceClick();
        const int sent = std::stoi(r.text(Field::lblCounter)) - 1;
        // Every request answered, every answer counted: RecvCount started at 1.
        QTRY_COMPARE(r.tx.state().RecvCount, sent + 1);
        QCOMPARE(simFramesAnswered(sim), sent);
        QCOMPARE(r.text(txtValue(0)), std::string("31.20"));
        QCOMPARE(r.text(txtValue(1)), std::string("-01.50"));
        QCOMPARE(r.form.lamp, Lamp::Connected);
        QVERIFY(r.form.messages.empty());
        qInfo("ticks held back for a late reply: %d", held);
    }

    void silentSensorLeavesLampYellowAndNextTickSendsAgain()
    {
        Rig r;
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--link"), r.dir.filePath(QStringLiteral("com5")),
                           QStringLiteral("--fixed")}));
        QVERIFY(r.openCom5());
        r.tx.comDoOnceClick();
        QTRY_COMPARE(r.form.lamp, Lamp::Connected);
        QCOMPARE(r.text(txtValue(0)), std::string("25.34"));

        QVERIFY(sim.command(QStringLiteral("fault silence")));
        r.tx.Timer2Tick();
        QCOMPARE(r.form.lamp, Lamp::Yellow);
        QTRY_COMPARE(simFrameCounts(sim), QStringLiteral("2 1 0")); // heard, said nothing
        QCOMPARE(r.form.lamp, Lamp::Yellow);
        QCOMPARE(r.text(Field::lblErrCounter), std::string("1"));

        // The sensor speaks again: the next tick's request is answered.
        QVERIFY(sim.command(QStringLiteral("fault none")));
        r.tx.Timer2Tick();
        QTRY_COMPARE(r.form.lamp, Lamp::Connected);
        QCOMPARE(simFramesAnswered(sim), 2);
        QCOMPARE(r.text(Field::lblCounter), std::string("2"));
    }
};

QTEST_GUILESS_MAIN(TestMeasurementE2E)
#include "tst_measurement_e2e.moc"
