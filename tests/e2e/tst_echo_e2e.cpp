// A two-wire line end to end: the transactions on the real Qt serial control against the
// simulated sensor with --echo, which writes every request back before its reply. With
// 去除回显 on, a single read and 100 polls at 50 ms decode exactly as on a line without echo;
// with it off the bytes take the ordinary receive path, echo first; and a reply that differs
// from the request (in its first byte, or only later) is never dropped.
#include "e2erig.h"
#include "ptypair.h"

#include <QtTest>

using Bytes = std::vector<std::uint8_t>;
Q_DECLARE_METATYPE(Bytes)

using namespace e2e;

namespace {

// Station 1, moisture 31.20 %, temperature -1.50 C, as the simulator answers with the options
// below; the frames worked out by hand with the Modbus CRC.
const Bytes kRequest{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
const Bytes kReply{0x01, 0x03, 0x04, 0x0C, 0x30, 0xFF, 0x6A, 0x38, 0xB3};
const std::string kReplyText = " 01 03 04 0C 30 FF 6A 38 B3";

QStringList simArgs(const Rig& r, bool echo)
{
    QStringList args{QStringLiteral("--link"),  r.dir.filePath(QStringLiteral("com5")),
                     QStringLiteral("--fixed"), QStringLiteral("--moisture"),
                     QStringLiteral("3120"),    QStringLiteral("--temperature"),
                     QStringLiteral("-150")};
    if (echo)
        args << QStringLiteral("--echo");
    return args;
}

void setRemoveEcho(Rig& r, bool on)
{
    AdapterOptions options;
    options.removeEcho = on;
    r.port.setAdapterOptions(options);
}

std::string replyText(const Bytes& bytes)
{
    std::string out;
    char buf[4];
    for (const std::uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, " %02X", b);
        out += buf;
    }
    return out;
}

} // namespace

class TestEchoE2E : public QObject
{
    Q_OBJECT

private:
    static void lines()
    {
        QTest::addColumn<bool>("echo");
        QTest::addColumn<bool>("removeEcho");
        QTest::newRow("echoing line, 去除回显 on") << true << true;
        QTest::newRow("plain line, 去除回显 on") << false << true;
        QTest::newRow("plain line, 去除回显 off") << false << false;
    }

private slots:
    void singleReadDecodesAsWithoutEcho_data() { lines(); }
    void singleReadDecodesAsWithoutEcho()
    {
        QFETCH(bool, echo);
        QFETCH(bool, removeEcho);
        Rig r;
        setRemoveEcho(r, removeEcho);
        SimProcess sim;
        QVERIFY(sim.start(simArgs(r, echo)));
        QVERIFY(r.openCom5());

        r.tx.comDoOnceClick();
        QTRY_COMPARE(r.form.lamp, Lamp::Connected);
        QCOMPARE(r.text(Field::txtState), kReplyText);
        QCOMPARE(r.text(txtValue(0)), std::string("31.20"));
        QCOMPARE(r.text(txtValue(1)), std::string("-01.50"));
        QCOMPARE(r.text(Field::lblErrCounter), std::string("1"));
        QCOMPARE(r.port.inBufferCount(), std::size_t(0));

        // The line did echo: opened again without removal, the request comes back first.
        if (echo && removeEcho) {
            setRemoveEcho(r, false);
            r.port.setPortOpen(false);
            QVERIFY(r.openCom5());
            r.tx.comDoOnceClick();
            QTRY_COMPARE(r.text(Field::lblErrCounter), std::string("2"));
            QCOMPARE(r.text(Field::txtState).substr(0, 24), replyText(kRequest));
        }
    }

    void hundredPollsAt50msDecodeAsWithoutEcho_data()
    {
        QTest::addColumn<bool>("echo");
        QTest::addColumn<bool>("removeEcho");
        QTest::newRow("echoing line, 去除回显 on") << true << true;
        QTest::newRow("plain line, 去除回显 on") << false << true;
    }
    void hundredPollsAt50msDecodeAsWithoutEcho()
    {
        QFETCH(bool, echo);
        QFETCH(bool, removeEcho);
        Rig r;
        setRemoveEcho(r, removeEcho);
        SimProcess sim;
        QVERIFY(sim.start(simArgs(r, echo)));
        QVERIFY(r.openCom5());
        r.form.set(Field::txtTimerSet, "50");
        r.tx.cmdOneMClick();
        QVERIFY(r.form.timerEnabled);

        // Every reply shown whole and alone: watch each one as it lands.
        int wrongTexts = 0;
        const int ticks = 100;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const std::string shown = r.text(Field::txtState);
                if (!shown.empty() && shown != kReplyText)
                    ++wrongTexts;
                return std::stoi(r.text(Field::lblCounter)) > ticks;
            }(),
            30000);
        r.tx.cmdStopOnceClick();
        const int sent = std::stoi(r.text(Field::lblCounter)) - 1;
        QTRY_COMPARE(r.tx.state().RecvCount, sent + 1);
        QCOMPARE(simFramesAnswered(sim), sent);
        QCOMPARE(wrongTexts, 0);
        QCOMPARE(r.text(Field::txtState), kReplyText);
        QCOMPARE(r.text(txtValue(0)), std::string("31.20"));
        QCOMPARE(r.text(txtValue(1)), std::string("-01.50"));
        QCOMPARE(r.form.lamp, Lamp::Connected);
        QVERIFY(r.form.messages.empty());
    }

    // Off, the echo is just the first bytes of the reply: shown, counted towards the threshold
    // and decoded by the measurement rule. Its byte 2 (the start register's high byte, 00)
    // states no data bytes, so no value box is written and the earlier values stay.
    void echoTakesTheOrdinaryPathWhenNotRemoved()
    {
        Rig r;
        SimProcess sim;
        QVERIFY(sim.start(simArgs(r, false)));
        QVERIFY(r.openCom5());
        r.tx.comDoOnceClick();
        QTRY_COMPARE(r.text(txtValue(1)), std::string("-01.50"));

        // The sensor now reads 40.00 %, but the bytes the rule decodes are the echo's.
        QVERIFY(sim.command(QStringLiteral("set 0 4000")));
        QVERIFY(sim.command(QStringLiteral("echo on")));
        r.tx.comDoOnceClick();
        Bytes both = kRequest;
        both.insert(both.end(), {0x01, 0x03, 0x04, 0x0F, 0xA0, 0xFF, 0x6A, 0x38, 0xDA});
        QTRY_COMPARE(r.text(Field::lblErrCounter), std::string("2"));
        QCOMPARE(r.text(Field::txtState), replyText(both));
        QCOMPARE(r.text(txtValue(0)), std::string("31.20"));
        QCOMPARE(r.text(txtValue(1)), std::string("-01.50"));
        QCOMPARE(r.form.lamp, Lamp::Connected);
    }

    void replyThatDiffersFromTheRequestIsNeverDropped_data()
    {
        QTest::addColumn<Bytes>("reply");
        QTest::newRow("first byte differs: another station answers")
            << Bytes{0x05, 0x03, 0x04, 0x09, 0xE6, 0xFF, 0x38, 0x1D, 0xBA};
        QTest::newRow("same station and function, differs from byte 2 on")
            << Bytes{0x01, 0x03, 0x04, 0x09, 0xE6, 0xFF, 0x38, 0x58, 0x7A};
    }
    void replyThatDiffersFromTheRequestIsNeverDropped()
    {
        QFETCH(Bytes, reply);
        Rig r;
        setRemoveEcho(r, true);
        PtyPair line;
        QVERIFY(line.linkAs(r.dir.path().toStdString(), "com5"));
        QVERIFY(r.openCom5());

        r.tx.comDoOnceClick();
        QCOMPARE(line.read(8), kRequest);
        QVERIFY(line.write(reply));
        QTRY_COMPARE(r.form.lamp, Lamp::Connected);
        QCOMPARE(r.text(Field::txtState), replyText(reply));
        QCOMPARE(r.text(txtValue(0)), std::string("25.34"));
        QCOMPARE(r.text(txtValue(1)), std::string("-02.00"));
    }
};

QTEST_GUILESS_MAIN(TestEchoE2E)
#include "tst_echo_e2e.moc"
