// The single read, cyclic polling and the timer tick, against a fake form whose timer is only
// state: a test "ticks" by calling the handler, so nothing waits for real time.
#include "messagetexts.h"
#include "transactions/transactions.h"
#include "txrig.h"

#include <QtTest>

using Bytes = std::vector<std::uint8_t>;
// Lets Bytes travel through QVariant, which the addColumn<Bytes> and QFETCH calls below rely on.
// The macro specialises a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(Bytes)

namespace {

using Rig = TxRig;

// An empty message marks an accepted row: the test bodies branch on message.isEmpty(), so a row
// with this value is checked against its frame or interval instead of a box text.
const QString kNone; // no message expected

} // namespace

// Qt Test runs the private slots in the order of declaration and feeds each slot from the one
// named with _data, if there is one. Every test, and every data row, builds its own Rig, so no
// field text, counter or port state carries over from one to the next.
class TestPolling : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the four texts of the form and one outcome, either a box message with an
    // empty frame or no message with the exact bytes sent. A frame is station, function, start
    // high and low, length high and low, then the CRC with its low byte first. The values must
    // follow the order of the columns; a plain literal is stored as a QString, so it fits those
    // columns.
    void singleReadInputs_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Bytes>("frame");

        QTest::newRow("defaults") << "1"
                                  << "3"
                                  << "0"
                                  << "2" << kNone << Bytes{1, 3, 0, 0, 0, 2, 0xC4, 0x0B};
        QTest::newRow("station abc") << "abc"
                                     << "3"
                                     << "0"
                                     << "2" << q(boxtext::kBadStation) << Bytes{};
        // Rows with two bad fields fix the order of the checks, since one box is expected and it
        // must name the field tested first. Here the station wins over the function.
        QTest::newRow("station and function bad: station first")
            << ""
            << "x"
            << "0"
            << "2" << q(boxtext::kBadStation) << Bytes{};
        QTest::newRow("function empty") << "1"
                                        << ""
                                        << "0"
                                        << "2" << q(boxtext::kBadFunction) << Bytes{};
        // Whether the length is a number is tested before the start, but its range only after the
        // start, as the row with start "s" and length "9" shows. Moving the range check up would
        // change which box the user sees there.
        QTest::newRow("length and start bad: length first")
            << "1"
            << "3"
            << "s"
            << "l" << q(boxtext::kBadLength) << Bytes{};
        QTest::newRow("start bad") << "1"
                                   << "3"
                                   << "s"
                                   << "2" << q(boxtext::kBadStart) << Bytes{};
        QTest::newRow("start bad before length range") << "1"
                                                       << "3"
                                                       << "s"
                                                       << "9" << q(boxtext::kBadStart) << Bytes{};
        QTest::newRow("length 0") << "1"
                                  << "3"
                                  << "0"
                                  << "0" << q(boxtext::kLengthRange) << Bytes{};
        QTest::newRow("length -1") << "1"
                                   << "3"
                                   << "0"
                                   << "-1" << q(boxtext::kLengthRange) << Bytes{};
        // 0.9 is refused while 7.9 below is accepted and sent as 7, so the fraction is cut off
        // before the range 1 to 7 is applied: 0.9 becomes 0, which is too small.
        QTest::newRow("length 0.9") << "1"
                                    << "3"
                                    << "0"
                                    << "0.9" << q(boxtext::kLengthRange) << Bytes{};
        QTest::newRow("length 8") << "1"
                                  << "3"
                                  << "0"
                                  << "8" << q(boxtext::kLengthRange) << Bytes{};
        QTest::newRow("length 7.9 reads 7")
            << "1"
            << "3"
            << "0"
            << "7.9" << kNone << Bytes{1, 3, 0, 0, 0, 7, 0x04, 0x08};
        // The function is rounded where station and length are floored. A half goes to the even
        // neighbour: 3.5 gives 4, and 2.5 in the next row gives 2, not 3.
        QTest::newRow("function 3.5 sends 4")
            << "1"
            << "3.5"
            << "0"
            << "2" << kNone << Bytes{1, 4, 0, 0, 0, 2, 0x71, 0xCB};
        QTest::newRow("function 2.5 sends 2")
            << "1"
            << "2.5"
            << "0"
            << "2" << kNone << Bytes{1, 2, 0, 0, 0, 2, 0xF9, 0xCB};
        // A station that does not fit a byte becomes 0. It is neither refused nor wrapped, which
        // would have given 300 - 256 = 44.
        QTest::newRow("station 300 sends 0") << "300"
                                             << "3"
                                             << "0"
                                             << "2" << kNone << Bytes{0, 3, 0, 0, 0, 2, 0xC5, 0xDA};
        QTest::newRow("station 2.9 floors to 2")
            << "2.9"
            << "3"
            << "0"
            << "2" << kNone << Bytes{2, 3, 0, 0, 0, 2, 0xC4, 0x38};
        // A negative start is sent as 0, not as the two's complement FF FF, so the frame equals
        // that of the default fields.
        QTest::newRow("start -1 sends 0") << "1"
                                          << "3"
                                          << "-1"
                                          << "2" << kNone << Bytes{1, 3, 0, 0, 0, 2, 0xC4, 0x0B};
        QTest::newRow("blanks around numbers")
            << " 1 "
            << " 3"
            << "0 "
            << " 2 " << kNone << Bytes{1, 3, 0, 0, 0, 2, 0xC4, 0x0B};
    }
    // Fills the form from the row, clicks once and checks both sides of the outcome: an accepted
    // click must leave no box, and a refused one must leave the port, the state text and the
    // command kind as they were.
    void singleReadInputs()
    {
        QFETCH(QString, station);
        QFETCH(QString, function);
        QFETCH(QString, start);
        QFETCH(QString, length);
        QFETCH(QString, message);
        QFETCH(Bytes, frame);
        Rig r;
        r.form.set(Field::txtStationID, station.toStdString());
        r.form.set(Field::txtFunID, function.toStdString());
        r.form.set(Field::txtStartID, start.toStdString());
        r.form.set(Field::txtDataLength, length.toStdString());
        // A recognisable old text, so that the test can tell an accepted read, which clears the
        // field, from a refused one, which must keep it.
        r.form.set(Field::txtState, " 99");
        r.tx.comDoOnceClick();
        if (message.isEmpty()) {
            QVERIFY(r.form.messages.empty());
            QCOMPARE(r.serial.written.size(), std::size_t(1));
            QCOMPARE(r.serial.written[0], frame);
            // The threshold is the length of the whole expected reply: station, function, byte
            // count and two CRC bytes make 5, plus two bytes per register. Length 2 gives 9 and
            // length 7 gives 19. frame[5] is the low length byte and is enough because lengths
            // stop at 7.
            QCOMPARE(int(r.serial.rThreshold), 2 * frame[5] + 5);
            QCOMPARE(r.tx.state().CmdType, Kind::Measurement);
            QCOMPARE(r.form.text(Field::txtState), std::string());
        } else {
            QCOMPARE(r.form.messages.size(), std::size_t(1));
            QCOMPARE(QString::fromStdString(r.form.messages[0].text), message);
            QCOMPARE(r.form.messages[0].title, std::string());
            QVERIFY(r.serial.written.empty());
            // Stricter than the check on written: a refused read must not leave a single entry in
            // the call log of the port, so all fields are checked before the port is used.
            QVERIFY(r.serial.calls.empty());
            QCOMPARE(r.form.text(Field::txtState), std::string(" 99"));
            QCOMPARE(r.tx.state().CmdType, Kind::None);
        }
    }

    void singleReadsInARowFollowTheFields()
    {
        // One window, one field changed before each click: every frame is that of the texts
        // shown at its click, an accepted click after a refused one included.
        struct Step
        {
            const char *station, *function, *start, *length;
            Bytes frame; // empty: refused with a box, nothing sent
        };
        // The first two steps are equal, so an unchanged form must send again. The fourth combines
        // both conversions, station 2.9 floored to 2 and function 3.5 rounded to 4. Length 8 is
        // the one refusal, and the step after it repeats the frame from before it.
        const Step steps[] = {
            {"1", "3", "0", "2", {1, 3, 0, 0, 0, 2, 0xC4, 0x0B}},
            {"1", "3", "0", "2", {1, 3, 0, 0, 0, 2, 0xC4, 0x0B}},
            {"2.9", "3", "0", "2", {2, 3, 0, 0, 0, 2, 0xC4, 0x38}},
            {"2.9", "3.5", "0", "2", {2, 4, 0, 0, 0, 2, 0x71, 0xF8}},
            {"1", "3", "0", "7.9", {1, 3, 0, 0, 0, 7, 0x04, 0x08}},
            {"1", "3", "1", "2", {1, 3, 0, 1, 0, 2, 0x95, 0xCB}},
            {"1", "3", "1", "8", {}},
            {"1", "3", "1", "2", {1, 3, 0, 1, 0, 2, 0x95, 0xCB}},
            {"1", "3", "0", "2", {1, 3, 0, 0, 0, 2, 0xC4, 0x0B}},
        };
        Rig r;
        // Running totals over all steps. The increments stand inside the comparisons, so each step
        // must add exactly one frame or one box, and the other total must stay the same.
        std::size_t sent = 0;
        std::size_t boxes = 0;
        for (const Step& s : steps) {
            r.form.set(Field::txtStationID, s.station);
            r.form.set(Field::txtFunID, s.function);
            r.form.set(Field::txtStartID, s.start);
            r.form.set(Field::txtDataLength, s.length);
            r.tx.comDoOnceClick();
            if (s.frame.empty()) {
                QCOMPARE(r.form.messages.size(), ++boxes);
                QCOMPARE(r.serial.written.size(), sent);
                // Leaves before the checks below, which would otherwise index the empty frame of a
                // refused step.
                continue;
            }
            QCOMPARE(r.form.messages.size(), boxes);
            QCOMPARE(r.serial.written.size(), ++sent);
            QCOMPARE(r.serial.written.back(), s.frame);
            QCOMPARE(int(r.serial.rThreshold), 2 * s.frame[5] + 5);
        }
    }

    // The interval column counts only for accepted rows; the 0 in refused rows is a filler that
    // the test does not compare.
    void cyclicStartInterval_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("interval");
        QTest::newRow("1000") << "1000" << kNone << 1000;
        QTest::newRow("50") << "50" << kNone << 50;
        QTest::newRow("60000") << "60000" << kNone << 60000;
        // The limit is tested on the text's value without its fraction, but the interval is
        // rounded from the full value. So 60000.9 passes and becomes 60001, while a typed 60001 is
        // refused two groups further down.
        QTest::newRow("60000.9 -> 60001") << "60000.9" << kNone << 60001;
        // Halves go to the even neighbour here too: 50.5 gives 50 and 51.5 gives 52.
        QTest::newRow("50.5 -> 50") << "50.5" << kNone << 50;
        QTest::newRow("51.5 -> 52") << "51.5" << kNone << 52;
        QTest::newRow("49.9") << "49.9" << q(boxtext::kIntervalRange) << 0;
        QTest::newRow("60001") << "60001" << q(boxtext::kIntervalRange) << 0;
        QTest::newRow("-100") << "-100" << q(boxtext::kIntervalRange) << 0;
        // Text that is no number, the empty text included, gets a message of its own, apart from
        // the one for numbers out of range.
        QTest::newRow("abc names 100-60000") << "abc" << q(boxtext::kIntervalNotNumeric) << 0;
        QTest::newRow("empty") << "" << q(boxtext::kIntervalNotNumeric) << 0;
    }
    // Starts polling while it is already running, because that is where a refused interval could
    // do harm: the old timer must go on with its old interval.
    void cyclicStartInterval()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, interval);
        Rig r;
        // Values other than 1 in both labels, so that the restart at 1 shows in every row.
        r.form.set(Field::lblCounter, "77");
        r.form.set(Field::lblErrCounter, "88");
        r.form.set(Field::txtTimerSet, text.toStdString());
        r.form.timerInterval = 700;
        r.form.timerEnabled = true; // polling already runs
        r.tx.cmdOneMClick();
        // The counters restart whether or not the interval is accepted.
        QCOMPARE(r.form.text(Field::lblCounter), std::string("1"));
        QCOMPARE(r.form.text(Field::lblErrCounter), std::string("1"));
        // The stored count has to restart together with its label, because the next port event
        // goes on counting from it.
        QCOMPARE(r.tx.state().RecvCount, 1);
        if (message.isEmpty()) {
            QVERIFY(r.form.messages.empty());
            QCOMPARE(r.form.timerInterval, interval);
        } else {
            QCOMPARE(QString::fromStdString(r.form.lastMessage()), message);
            QCOMPARE(r.form.timerInterval, 700);
        }
        QVERIFY(r.form.timerEnabled);
        QVERIFY(r.serial.written.empty()); // the first read waits for the first tick
    }

    // The counterpart of the refusal above with no polling active: 10 is a number but below 50,
    // and the refused click must not switch the timer on or store an interval.
    void rejectedIntervalLeavesIdleTimerIdle()
    {
        Rig r;
        r.form.set(Field::txtTimerSet, "10");
        r.tx.cmdOneMClick();
        QVERIFY(!r.form.timerEnabled);
        QCOMPARE(r.form.timerInterval, 0);
    }

    void stopDisablesTimer()
    {
        Rig r;
        r.tx.cmdStopOnceClick(); // while idle: no effect
        QVERIFY(!r.form.timerEnabled);
        r.tx.cmdOneMClick();
        QVERIFY(r.form.timerEnabled);
        r.tx.cmdStopOnceClick();
        QVERIFY(!r.form.timerEnabled);
        // Stopping leaves the counter as the start set it, so the user can still read it
        // afterwards.
        QCOMPARE(r.form.text(Field::lblCounter), std::string("1"));
    }

    // The start sets the counter to 1 and each tick adds one, so two ticks show 3. Both ticks send
    // although no reply arrived in between: a tick does not wait for the answer to the one before.
    void ticksCountAndSend()
    {
        Rig r;
        r.tx.cmdOneMClick();
        r.tx.Timer2Tick();
        r.tx.Timer2Tick();
        QCOMPARE(r.form.text(Field::lblCounter), std::string("3"));
        QCOMPARE(r.serial.written.size(), std::size_t(2));
        QCOMPARE(r.serial.written[1], (Bytes{1, 3, 0, 0, 0, 2, 0xC4, 0x0B}));
    }

    void tickCounterWrap_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("commOK");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("sent");
        // The reset applies to counts above 65535 only, so 65535 may still grow to 65536. The next
        // tick then finds 65536, resets it to 0 and adds its own 1.
        QTest::newRow("65535 -> 65536") << "65535" << true << "65536" << 1;
        QTest::newRow("65536 -> 0 -> 1") << "65536" << true << "1" << 1;
        QTest::newRow("CommOK false holds the count") << "41" << false << "41" << 0;
        // The reset comes before the CommOK test and the increment after it. With CommOK false,
        // 65536 therefore drops to 0 and stays there, with nothing sent.
        QTest::newRow("CommOK false still resets above 65535") << "65536" << false << "0" << 0;
    }
    void tickCounterWrap()
    {
        QFETCH(QString, before);
        QFETCH(bool, commOK);
        QFETCH(QString, after);
        QFETCH(int, sent);
        Rig r;
        r.link.CommOK = commOK;
        // The label text is itself the tick counter: setting it is enough to place the next tick
        // at any count.
        r.form.set(Field::lblCounter, before.toStdString());
        r.tx.Timer2Tick();
        QCOMPARE(QString::fromStdString(r.form.text(Field::lblCounter)), after);
        QCOMPARE(int(r.serial.written.size()), sent);
        // Ticks held back by CommOK are silent; they must not open a box.
        QVERIFY(r.form.messages.empty());
    }

    // A tick that finds the length field empty writes "1" into it and polls with that length, so
    // no box interrupts the polling. One register gives a threshold of 2 * 1 + 5 = 7.
    void tickRepairsClearedLength()
    {
        Rig r;
        r.form.set(Field::txtDataLength, "");
        r.tx.Timer2Tick();
        QCOMPARE(r.form.text(Field::txtDataLength), std::string("1"));
        QCOMPARE(r.serial.written.size(), std::size_t(1));
        QCOMPARE(r.serial.written[0][5], std::uint8_t(1));
        QCOMPARE(r.serial.rThreshold, std::int16_t(7));
    }

    // The first failing tick counts, shows the box and clears CommOK, which holds back all later
    // ticks. Without that, a closed port would bring up a box on every tick.
    void closedPortSilencesFollowingTicks()
    {
        Rig r;
        r.serial.open = false;
        r.form.set(Field::lblCounter, "5");
        r.tx.Timer2Tick();
        QCOMPARE(r.form.messages.size(), std::size_t(1));
        QCOMPARE(r.form.lastMessage(), std::string(boxtext::kPortNotOpen));
        QCOMPARE(r.link.CommOK, false);
        QCOMPARE(r.form.text(Field::lblCounter), std::string("6"));
        r.tx.Timer2Tick();
        r.tx.Timer2Tick();
        QCOMPARE(r.form.messages.size(), std::size_t(1));
        QCOMPARE(r.form.text(Field::lblCounter), std::string("6"));
        // A port selection sets CommOK again and the ticks resume.
        r.serial.open = true;
        // Opening the port is not enough, because the tick looks at CommOK before it counts or
        // sends.
        r.link.CommOK = true;
        r.tx.Timer2Tick();
        QCOMPARE(r.serial.written.size(), std::size_t(1));
        QCOMPARE(r.form.text(Field::lblCounter), std::string("7"));
    }

    void ticksDuringAnOpenBoxAreDropped()
    {
        Rig r;
        r.form.set(Field::txtStationID, "x");
        int nested = 0;
        r.form.whileMessageOpen = [&] {
            // Runs while the outer tick is still on the stack. The limit keeps the test finite: if
            // a nested tick were not dropped, it would open a box of its own and come back here.
            if (nested++ < 3)
                r.tx.Timer2Tick(); // the timer keeps firing while the box waits for OK
        };
        r.tx.Timer2Tick();
        QCOMPARE(r.form.messages.size(), std::size_t(1));
        QCOMPARE(r.form.text(Field::lblCounter), std::string("1"));
        // Once the box is closed, the next tick shows its box again.
        r.form.whileMessageOpen = nullptr;
        // No cyclic start ran in this test, so no interval is set and the box returns on the very
        // next tick. With an interval set, the pause of the following tests comes first.
        r.tx.Timer2Tick();
        QCOMPARE(r.form.messages.size(), std::size_t(2));
        QCOMPARE(r.form.lastMessage(), std::string(boxtext::kBadStation));
    }

    // After a tick's input box is closed, the ticks of the next second do nothing, so the user
    // can reach 停止, the fields or the close button; then the box comes back on every tick.
    void tickAfterABoxPausesForASecond_data()
    {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("paused"); // ticks that come due less than 1000 ms after OK
        // Counts the multiples of the interval below 1000: at 50 ms the 19th tick is due at 950 ms
        // and the 20th at 1000 ms, which is no longer paused. At 200 ms the last paused tick is
        // the 4th, at 800 ms.
        QTest::newRow("50 ms: 19 ticks") << "50" << 19;
        QTest::newRow("200 ms: 4 ticks") << "200" << 4;
        QTest::newRow("999 ms: 1 tick") << "999" << 1;
        QTest::newRow("1000 ms: none") << "1000" << 0;
        QTest::newRow("60000 ms: none") << "60000" << 0;
    }
    void tickAfterABoxPausesForASecond()
    {
        QFETCH(QString, interval);
        QFETCH(int, paused);
        Rig r;
        r.form.set(Field::txtTimerSet, interval.toStdString());
        r.tx.cmdOneMClick();
        // Cleared only after the start, so the first tick is the one that meets the bad station.
        // The counter then shows 2, one from the start and one from that tick.
        r.form.set(Field::txtStationID, "");
        r.tx.Timer2Tick();
        QCOMPARE(r.form.messages.size(), std::size_t(1));
        QCOMPARE(r.form.text(Field::lblCounter), std::string("2"));
        // No real time passes between these calls, so the pause has to be worked out from the
        // interval and the number of ticks, not from a clock.
        for (int i = 0; i < paused; ++i)
            r.tx.Timer2Tick();
        QCOMPARE(r.form.messages.size(), std::size_t(1));
        QCOMPARE(r.form.text(Field::lblCounter), std::string("2")); // paused ticks do not count
        r.tx.Timer2Tick();
        QCOMPARE(r.form.messages.size(), std::size_t(2));
        QCOMPARE(r.form.lastMessage(), boxtext::kBadStation);
        QCOMPARE(r.form.text(Field::lblCounter), std::string("3"));
        QVERIFY(r.serial.written.empty());
    }

    void stationTypedDuringThePauseIsPolledWithoutABox()
    {
        Rig r;
        r.form.set(Field::txtTimerSet, "50");
        r.tx.cmdOneMClick();
        r.form.set(Field::txtStationID, "");
        r.tx.Timer2Tick();
        r.tx.Timer2Tick(); // inside the pause
        r.form.set(Field::txtStationID, "1");
        // One tick of the pause is already used, so 18 of these 19 finish it and the last one
        // sends. A corrected field does not shorten the pause.
        for (int i = 0; i < 19; ++i)
            r.tx.Timer2Tick();
        QCOMPARE(r.form.messages.size(), std::size_t(1));
        QCOMPARE(r.serial.written.size(), std::size_t(1));
        QCOMPARE(r.serial.written[0], (Bytes{1, 3, 0, 0, 0, 2, 0xC4, 0x0B}));
        // A tick that succeeds starts no new pause, so the next one sends at once.
        r.tx.Timer2Tick();
        QCOMPARE(r.serial.written.size(), std::size_t(2));
        QCOMPARE(r.form.messages.size(), std::size_t(1));
    }

    void recvCountFollowsEventsAfterCyclicStart()
    {
        Rig r;
        r.serial.setOnComm([&] { r.tx.OnComm(); });
        r.tx.cmdOneMClick();
        r.tx.Timer2Tick();
        // Nine bytes reach the threshold for two registers, so they raise one event. The start
        // left the count at 1, which makes it 2 now. The second register is 0x0A28 = 2600, shown
        // as 26.00; the two zero bytes in place of the CRC do not stop a measurement from being
        // shown.
        r.serial.receive({1, 3, 4, 0x09, 0xC4, 0x0A, 0x28, 0, 0});
        QCOMPARE(r.form.text(Field::lblErrCounter), std::string("2"));
        QCOMPARE(r.form.text(txtValue(1)), std::string("26.00"));
    }
};

// Provides a main without an application object, which is enough as the timer is only state. The
// moc output is included below it because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestPolling)
#include "tst_polling.moc"
