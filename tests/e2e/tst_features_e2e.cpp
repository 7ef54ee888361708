// Parameters and the device address end to end against the simulated sensor: what is written
// reads back, the address found through station 250 becomes the station of the next request,
// and after an address change the next measurement goes to the new address and is answered.
#include "e2erig.h"

#include <QtTest>

using namespace e2e;

namespace {

// Options in extra follow the common ones, so a test adds only what differs, such as a station or
// a resistance.
QStringList simArgs(Rig& r, QStringList extra = {})
{
    return QStringList{QStringLiteral("--link"), r.dir.filePath(QStringLiteral("com5")),
                       QStringLiteral("--fixed")} +
           extra;
}

} // namespace

class TestFeaturesE2E : public QObject
{
    Q_OBJECT

private slots:
    void parameterWrittenReadsBack_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("parameter 1: 1234") << 1 << "1234"
                                           << "1234";
        // A register holds 16 bits, so -1 goes out as FFFF and comes back unsigned as 65535.
        QTest::newRow("parameter 1: -1 as 65535") << 1 << "-1"
                                                  << "65535";
        // Parameter 0 is scaled by 10000: 0.2 becomes 2000 in the register, and reading it back
        // gives four decimals.
        QTest::newRow("parameter 0: 0.2 as 2000") << 0 << "0.2"
                                                  << "0.2000";
        QTest::newRow("parameter 3: 4 as 14") << 3 << "4"
                                              << "14";
    }
    void parameterWrittenReadsBack()
    {
        QFETCH(int, index);
        QFETCH(QString, written);
        QFETCH(QString, readBack);
        Rig r;
        SimProcess sim;
        QVERIFY(sim.start(simArgs(r)));
        QVERIFY(r.openCom5());

        r.form.set(txtsetValue(index), written.toStdString());
        r.tx.cmdSetClick(index);
        // The write has to be finished before the read below is sent, because a new send discards
        // a reply still on its way.
        QTRY_COMPARE(r.tx.state().RecvCount, 1); // the echo came back
        QVERIFY(r.form.messages.empty());

        // Emptied so that only the read can fill it; otherwise the row 1234 would match the text
        // typed above without any reply.
        r.form.set(txtsetValue(index), "");
        r.tx.cmdREADClick(index);
        QTRY_COMPARE(QString::fromStdString(r.text(txtsetValue(index))), readBack);
        QCOMPARE(r.form.lamp, Lamp::Connected);
    }

    void addressReadThenChangeMovesTheNextMeasurement()
    {
        Rig r;
        SimProcess sim;
        QVERIFY(sim.start(simArgs(r, {QStringLiteral("--station"), QStringLiteral("7")})));
        QVERIFY(r.openCom5());

        // The station field starts at 1: the sensor at 7 stays silent.
        r.tx.comDoOnceClick();
        QTRY_COMPARE(simFrameCounts(sim), QStringLiteral("1 0 0")); // heard, not answered
        QCOMPARE(r.form.lamp, Lamp::Yellow);

        r.tx.cmdReadAddClick();
        // Nothing in the test types 7 here: the address reply fills the field, and the next
        // request takes its station from it.
        QTRY_COMPARE(r.text(Field::txtStationID), std::string("7"));
        QCOMPARE(r.text(txtSetID(0)), std::string("7"));
        r.tx.comDoOnceClick();
        QTRY_COMPARE(r.text(txtValue(0)), std::string("25.34"));
        QCOMPARE(r.text(Field::txtCommand).substr(0, 6), std::string("07 03 "));

        r.form.set(txtSetID(1), "9");
        r.tx.cmdChangeIDClick();
        // Six bytes of two digits and a space make 18 characters: station 7, function 06, register
        // 0B00, value 0009. The request still carries the old address; the CRC is left out of the
        // comparison.
        QCOMPARE(r.text(Field::txtCommand).substr(0, 18), std::string("07 06 0B 00 00 09 "));
        QTRY_COMPARE(r.text(Field::txtStationID), std::string("9"));
        QCOMPARE(r.text(txtSetID(0)), std::string("9"));

        const int answered = simFramesAnswered(sim);
        // The sensor's value is fixed, so the old 25.34 would satisfy the wait below before any
        // new reply arrived.
        r.form.set(txtValue(0), "0");
        r.tx.comDoOnceClick();
        QCOMPARE(r.text(Field::txtCommand).substr(0, 6), std::string("09 03 "));
        QTRY_COMPARE(r.text(txtValue(0)), std::string("25.34"));
        QCOMPARE(simFramesAnswered(sim), answered + 1);
    }

    void calibrationReadsFillBothPoints()
    {
        Rig r;
        SimProcess sim;
        // The resistance is given in hundredths: 12708 shows as 127.08.
        QVERIFY(sim.start(simArgs(r, {QStringLiteral("--resistance"), QStringLiteral("12708")})));
        QVERIFY(r.openCom5());
        r.tx.cmdRead0Click();
        QTRY_COMPARE(r.text(Field::txtRA), std::string("127.08"));
        // A different value for the second read shows which read filled which field.
        QVERIFY(sim.command(QStringLiteral("set 8 9987")));
        r.tx.txtRead100Click();
        QTRY_COMPARE(r.text(Field::txtRB), std::string("99.87"));
        QCOMPARE(r.text(Field::txtRA), std::string("127.08"));
    }
};

// Runs on a QCoreApplication, so no test in this class may create a widget.
QTEST_GUILESS_MAIN(TestFeaturesE2E)
#include "tst_features_e2e.moc"
