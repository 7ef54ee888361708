// The simulated sensor's settings: the command line, the control lines and the moving values.
#include "sensor-sim/controlcommand.h"
#include "sensor-sim/livevalues.h"
#include "sensor-sim/options.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

// Calls the option parser, the control line parser and the live value model directly, without a
// simulator process or an application object. This helper turns a QStringList into the string
// views parseOptions takes, and the option tests go through it. The refusal, control line and
// resistance tests are table driven: a _data slot fills the rows and the slot of the same name
// runs once per row. The last test steps LiveValues by passing elapsed times to apply(), so it
// does not wait for a clock.
ParsedOptions parse(const QStringList& args)
{
    std::vector<std::string> owned;
    for (const QString& a : args)
        owned.push_back(a.toStdString());
    // The views point into the strings of owned, so they are made after the last push_back; a
    // vector that grew later would move its strings and leave the views dangling.
    const std::vector<std::string_view> views(owned.begin(), owned.end());
    return parseOptions(views);
}

} // namespace

class TestSimSettings : public QObject
{
    Q_OBJECT

private slots:
    void shouldTakeOptions();
    void shouldRefuseOption_data();
    void shouldRefuseOption();
    void shouldParseControlLine_data();
    void shouldParseControlLine();
    void shouldGivePt100Resistance_data();
    void shouldGivePt100Resistance();
    void shouldMoveOnlyUnpinnedValues();
};

void TestSimSettings::shouldTakeOptions()
{
    // Mixes both spellings, "--name value" and "--name=value", and gives --param twice to show
    // that a repeat with another index adds to the first.
    const ParsedOptions p =
        parse({"--station", "7", "--link=/tmp/x/com5", "--temperature", "-550", "--param", "3=12",
               "--param", "5=-1", "--fault", "split", "--reply-delay", "25", "--fixed",
               "--line-speed", "--address-echo", "--echo", "--log"});

    QCOMPARE(QString::fromStdString(p.error), QString());
    const Options& o = p.options;
    QCOMPARE(o.stations, std::vector<int>{7});
    QCOMPARE(o.link, std::string("/tmp/x/com5"));
    // Negative input is stored as the raw 16-bit register: -550 becomes 64986, and -1 below
    // becomes 0xFFFF.
    QCOMPARE(o.temperature, std::optional<std::uint16_t>(65536 - 550));
    QCOMPARE(o.params[3], std::optional<std::uint16_t>(12));
    QCOMPARE(o.params[5], std::optional<std::uint16_t>(0xFFFF));
    // A parameter that was not given stays empty, which keeps it apart from one set to 0.
    QVERIFY(!o.params[0]);
    QCOMPARE(o.fault, Fault::Split);
    QCOMPARE(o.replyDelayMs, 25);
    QVERIFY(o.fixed && o.lineSpeed && o.addressEcho && o.echo && o.log && !o.control);
    QVERIFY(!parse({}).options.echo);
    QCOMPARE(parse({}).options.stations, std::vector<int>{1});
    QVERIFY(parse({}).options.bauds.empty());

    // One rate is accepted for three stations and stays a single entry; the parser does not repeat
    // it per station.
    const ParsedOptions bus = parse({"--station", "1,7,30", "--baud=19200"});
    QCOMPARE(QString::fromStdString(bus.error), QString());
    QCOMPARE(bus.options.stations, (std::vector<int>{1, 7, 30}));
    QCOMPARE(bus.options.bauds, std::vector<int>{19200});

    const ParsedOptions twoRates = parse({"--station", "2,30", "--baud", "9600,4800"});
    QCOMPARE(QString::fromStdString(twoRates.error), QString());
    QCOMPARE(twoRates.options.bauds, (std::vector<int>{9600, 4800}));
    QVERIFY(!parse({}).options.tcpPort);

    const Options tcp = parse({"--tcp", "0.0.0.0:4001", "--tcp-baud", "19200"}).options;
    QCOMPARE(tcp.tcpPort, std::optional<std::uint16_t>(4001));
    QCOMPARE(tcp.tcpHost, std::string("0.0.0.0"));
    QCOMPARE(tcp.tcpBaud, 19200);
    // Port 0 is a valid request, told apart from a missing --tcp by the optional. Without an
    // address the host is loopback.
    const Options anyPort = parse({"--tcp=0"}).options;
    QCOMPARE(anyPort.tcpPort, std::optional<std::uint16_t>(0));
    QCOMPARE(anyPort.tcpHost, std::string("127.0.0.1"));
}

void TestSimSettings::shouldRefuseOption_data()
{
    QTest::addColumn<QStringList>("args");

    // Station numbers 0 and 256 lie just outside the accepted range, and 65536 for moisture is one
    // more than a 16-bit register holds.
    QTest::newRow("station 0") << QStringList{"--station", "0"};
    QTest::newRow("station 256") << QStringList{"--station", "256"};
    QTest::newRow("station without value") << QStringList{"--station"};
    QTest::newRow("station 1.5") << QStringList{"--station", "1.5"};
    // Parameter indexes run from 0 to 5, so 6 is the first one refused.
    QTest::newRow("parameter 6") << QStringList{"--param", "6=1"};
    QTest::newRow("parameter without value") << QStringList{"--param", "2"};
    QTest::newRow("moisture 65536") << QStringList{"--moisture", "65536"};
    QTest::newRow("unknown fault") << QStringList{"--fault", "loud"};
    QTest::newRow("negative delay") << QStringList{"--reply-delay", "-1"};
    QTest::newRow("flag with a value") << QStringList{"--fixed=1"};
    QTest::newRow("echo with a value") << QStringList{"--echo=on"};
    QTest::newRow("version with a value") << QStringList{"--version=2"};
    QTest::newRow("unknown option") << QStringList{"--parity", "even"};
    QTest::newRow("station twice in a list") << QStringList{"--station", "1,7,1"};
    QTest::newRow("station list ending in a comma") << QStringList{"--station", "1,7,"};
    QTest::newRow("station list with 256") << QStringList{"--station", "3,256"};
    QTest::newRow("baud 9601") << QStringList{"--baud", "9601"};
    QTest::newRow("baud without value") << QStringList{"--baud"};
    // One rate for several stations and one rate per station are both accepted; more rates than
    // stations is not.
    QTest::newRow("three rates for two stations")
        << QStringList{"--station", "1,2", "--baud", "9600,4800,19200"};
    QTest::newRow("tcp port 65536") << QStringList{"--tcp", "65536"};
    QTest::newRow("tcp without port") << QStringList{"--tcp", "127.0.0.1:"};
    QTest::newRow("tcp address without port") << QStringList{"--tcp", ":502"};
    QTest::newRow("tcp port with letters") << QStringList{"--tcp", "50x"};
    QTest::newRow("tcp rate 100") << QStringList{"--tcp-baud", "100"};
}

void TestSimSettings::shouldRefuseOption()
{
    QFETCH(QStringList, args);
    // Checks that some error is reported, not its wording, so messages can change without touching
    // the table.
    QVERIFY(!parse(args).error.empty());
}

void TestSimSettings::shouldParseControlLine_data()
{
    using Kind = ControlCommand::Kind;
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("value");

    // Where the test does not compare a value for the kind, the value column is just 0. Refused
    // lines expect Kind::Empty.
    QTest::newRow("fault bad-crc") << "fault bad-crc" << true << Kind::Fault << 0;
    QTest::newRow("fault none, CR LF") << "fault none\r" << true << Kind::Fault << 0;
    // 65536 - 26 = 65510, the same raw form the command line gives negative values.
    QTest::newRow("set 1 -26") << "set 1 -26" << true << Kind::Set << 65510;
    QTest::newRow("station 35") << "  station   35 " << true << Kind::Station << 35;
    // For a list, the value column holds its first entry.
    QTest::newRow("station 113,7") << "station 113,7" << true << Kind::Station << 113;
    QTest::newRow("station 7,7") << "station 7,7" << false << Kind::Empty << 0;
    QTest::newRow("baud 4800") << "baud 4800" << true << Kind::Baud << 4800;
    // "any" is an accepted command with an empty rate list, which the test maps to 0.
    QTest::newRow("baud any") << "baud any" << true << Kind::Baud << 0;
    QTest::newRow("baud 1000") << "baud 1000" << false << Kind::Empty << 0;
    QTest::newRow("delay 100") << "delay 100" << true << Kind::Delay << 100;
    QTest::newRow("address-echo on") << "address-echo on" << true << Kind::AddressEcho << 0;
    QTest::newRow("plug") << "plug" << true << Kind::Plug << 0;
    QTest::newRow("echo on") << "echo on" << true << Kind::Echo << 1;
    QTest::newRow("echo off") << "echo off" << true << Kind::Echo << 0;
    QTest::newRow("rts") << "rts" << true << Kind::Rts << 0;
    QTest::newRow("echo") << "echo" << false << Kind::Empty << 0;
    QTest::newRow("echo sometimes") << "echo sometimes" << false << Kind::Empty << 0;
    QTest::newRow("rts on") << "rts on" << false << Kind::Empty << 0;
    // A blank line is accepted and also has Kind::Empty, so the kind alone does not tell it from a
    // refused line; the error text does.
    QTest::newRow("blank") << "   " << true << Kind::Empty << 0;
    QTest::newRow("set 9 1") << "set 9 1" << false << Kind::Empty << 0;
    QTest::newRow("set 0") << "set 0" << false << Kind::Empty << 0;
    QTest::newRow("station 0") << "station 0" << false << Kind::Empty << 0;
    QTest::newRow("fault loud") << "fault loud" << false << Kind::Empty << 0;
    QTest::newRow("quit now") << "quit now" << false << Kind::Empty << 0;
    QTest::newRow("address-echo maybe") << "address-echo maybe" << false << Kind::Empty << 0;
}

void TestSimSettings::shouldParseControlLine()
{
    QFETCH(QString, line);
    QFETCH(bool, accepted);
    QFETCH(ControlCommand::Kind, kind);
    QFETCH(int, value);

    const ControlCommand c = parseControl(line.toStdString());

    QCOMPARE(c.error.empty(), accepted);
    QCOMPARE(c.kind, kind);
    // The result sits in a different member depending on the kind, so it is compared per kind. For
    // refused rows the kind is Empty and no value is looked at.
    if (kind == ControlCommand::Kind::Set || kind == ControlCommand::Kind::Delay)
        QCOMPARE(int(c.value), value);
    if (kind == ControlCommand::Kind::Station)
        QCOMPARE(c.stations.front(), value);
    // front() on an empty vector is undefined, and "baud any" gives one, hence the test for empty
    // first.
    if (kind == ControlCommand::Kind::Baud)
        QCOMPARE(c.bauds.empty() ? 0 : c.bauds.front(), value);
    if (kind == ControlCommand::Kind::Echo)
        QCOMPARE(int(c.on), value);
}

void TestSimSettings::shouldGivePt100Resistance_data()
{
    // IEC 60751 table values, in hundredths of an ohm.
    QTest::addColumn<int>("celsiusX100");
    QTest::addColumn<int>("ohmsX100");

    QTest::newRow("0 C") << 0 << 10000;
    QTest::newRow("21.50 C") << 2150 << 10838;
    // This row needs rounding to nearest: 100 * (1 + 0.0039083 * 70 - 0.0000005775 * 4900) is
    // 127.075 ohms and a little more, so cutting off would give 12707.
    QTest::newRow("70 C") << 7000 << 12708;
    QTest::newRow("100 C") << 10000 << 13851;
}

void TestSimSettings::shouldGivePt100Resistance()
{
    QFETCH(int, celsiusX100);
    QFETCH(int, ohmsX100);
    QCOMPARE(int(pt100Hundredths(static_cast<std::int16_t>(celsiusX100))), ohmsX100);
}

void TestSimSettings::shouldMoveOnlyUnpinnedValues()
{
    RegisterTable table;
    // 11111 is deliberately not the 10838 that belongs to 21.50 degrees, so a recalculated
    // resistance would show up.
    table.setValue(kResistanceReg, 11111);
    LiveValues live(table);
    // Pinned before the first apply(), so the temperature must still be 2150 at time 60, when the
    // moisture has moved.
    live.pin(kTemperatureReg);

    live.apply(table, 0);
    QCOMPARE(table.value(kMoistureReg), 2534);
    QCOMPARE(table.value(kResistanceReg), 11111);

    live.apply(table, 60); // a quarter of the moisture swing
    QCOMPARE(table.value(kMoistureReg), 2534 + 300);
    QCOMPARE(table.value(kTemperatureReg), 2150);
    QCOMPARE(table.value(kResistanceReg), 11111); // it follows the pinned temperature
    // Parameter registers are settings, not measurements, and must not move with time.
    QCOMPARE(table.value(kFirstParamReg), 10000);

    // A second model with nothing pinned shows the opposite case: the temperature moves and the
    // resistance is recalculated from it.
    LiveValues moving(RegisterTable{});
    RegisterTable other;
    moving.apply(other, 150); // a quarter of the temperature swing
    QCOMPARE(other.value(kTemperatureReg), 2150 + 150);
    // The resistance must match the moved temperature, 2150 + 150 = 2300, and not the starting
    // one.
    QCOMPARE(other.value(kResistanceReg), pt100Hundredths(2300));
}

QTEST_APPLESS_MAIN(TestSimSettings)
#include "tst_simsettings.moc"
