// qx7719k-cli end to end against the simulated sensor on a pseudo-terminal: every command in
// its three output forms, every exit code the sensor can give rise to, a long poll that loses
// nothing, SIGTERM in the middle of a poll with the CSV whole, refused values that send nothing,
// a dump and load round trip, an address change read back, and comm.set beside the program.
#include "clirun.h"
#include "simprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Wants exactly three digits of milliseconds and a numeric offset such as +08:00; a time ending in
// Z does not match.
const QRegularExpression kIsoTime(
    QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));

// The simulator's "frames RECEIVED ANSWERED DROPPED".
struct Frames
{
    // The -1 stays when the simulator gave no usable answer, so an equality check against a real
    // count, even 0, fails and does not pass by accident.
    int received = -1, answered = -1;
};

// Takes the last line the simulator said: "frames 3 3 0" gives 3 received and 3 answered. The
// third number is not kept.
Frames frames(SimProcess& sim)
{
    QStringList said;
    Frames f;
    if (!sim.command(QStringLiteral("frames"), &said) || said.isEmpty())
        return f;
    const QStringList parts = said.constLast().split(QLatin1Char(' '));
    if (parts.size() >= 3) {
        f.received = parts[1].toInt();
        f.answered = parts[2].toInt();
    }
    return f;
}

// Text that is no JSON object gives an empty one, whose fields read as 0, false or empty text. A
// check for such a default therefore needs a second one beside it that an empty object would fail.
QJsonObject jsonLine(const QString& line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

} // namespace

// A fresh simulator is started before each test function and each of its data rows, so the frame
// counts begin at 0 and the registers at known values. Each command is a process of its own that
// opens the port anew. Tests that need other simulator options stop it and start it again
// themselves, and cleanup() ends whichever one is running.
class TestCliE2e : public QObject
{
    Q_OBJECT

private:
    SimProcess m_sim;
    QStringList port() const { return {QStringLiteral("--port"), m_sim.path()}; }
    // The port goes in front, so args can begin with further options or with the command itself.
    CliResult cli(const QStringList& args) { return runCli(port() + args); }

private slots:
    // When this start fails, Qt Test leaves out the test function, so the tests can take a running
    // simulator for granted.
    void init()
    {
        QVERIFY(m_sim.start({QStringLiteral("--fixed"), QStringLiteral("--moisture"),
                             QStringLiteral("2534"), QStringLiteral("--temperature"),
                             QStringLiteral("65336")}));
    }
    // Runs after a failed test too, so no simulator is left over for the next one.
    void cleanup() { m_sim.stop(); }

    void shouldReadInEveryForm()
    {
        // Registers 2534 and 65336 (FF38): the window shows 25.34 and -02.00.
        CliResult r = cli({QStringLiteral("read")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("水分 25.34 %  温度 -02.00 ℃\n"));
        r = cli({QStringLiteral("--quiet"), QStringLiteral("read")});
        QCOMPARE(r.out, QStringLiteral("25.34 -02.00\n"));
        r = cli({QStringLiteral("--json"), QStringLiteral("read"), QStringLiteral("--raw")});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject o = jsonLine(r.out.trimmed());
        QCOMPARE(o.value(QStringLiteral("station")).toInt(), 1);
        QCOMPARE(o.value(QStringLiteral("moisture")).toDouble(), 25.34);
        // 65336 is the 16-bit two's complement of -200 (65336 - 65536), in hundredths -2.00. JSON
        // carries it as a plain number, without the padding of the text form's -02.00.
        QCOMPARE(o.value(QStringLiteral("temperature")).toDouble(), -2.0);
        QCOMPARE(o.value(QStringLiteral("moisture_register")).toInt(), 2534);
        QCOMPARE(o.value(QStringLiteral("temperature_register")).toInt(), 65336);
        // One frame for each of the three reads: none was repeated, and nothing else was asked of
        // the sensor first.
        QCOMPARE(frames(m_sim).answered, 3);
    }

    void shouldGetAndSetParameters()
    {
        // Defaults of the simulator: 10000, 0, 10000, 0, 10000, 5000.
        CliResult r = cli({QStringLiteral("param"), QStringLiteral("get"), QStringLiteral("0")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("参数0 1.0000\n"));
        // 0.2 as parameter 0 is 2000; -1 as parameter 1 is 65535; 4 as parameter 3 is 14.
        r = cli({QStringLiteral("param"), QStringLiteral("set"), QStringLiteral("0"),
                 QStringLiteral("0.2")});
        QCOMPARE(r.exitCode, 0);
        r = cli({QStringLiteral("--quiet"), QStringLiteral("param"), QStringLiteral("set"),
                 QStringLiteral("1"), QStringLiteral("-1")});
        QCOMPARE(r.exitCode, 0);
        // The quiet form prints the register as it now stands, so -1 comes back as 65535 and not
        // with its sign.
        QCOMPARE(r.out, QStringLiteral("65535\n"));
        r = cli({QStringLiteral("param"), QStringLiteral("set"), QStringLiteral("3"),
                 QStringLiteral("4")});
        QCOMPARE(r.exitCode, 0);
        r = cli({QStringLiteral("--quiet"), QStringLiteral("param"), QStringLiteral("dump")});
        QCOMPARE(r.exitCode, 0);
        // Parameter 0 is shown as the register divided by 10000, the others as the bare register.
        // Parameters 2, 4 and 5 were not set and must still hold their defaults, which shows that
        // each write hit its own register only.
        QCOMPARE(r.outLines(), (QStringList{"0.2000", "65535", "10000", "14", "10000", "5000"}));
        r = cli({QStringLiteral("--json"), QStringLiteral("param"), QStringLiteral("get"),
                 QStringLiteral("3")});
        const QJsonObject o = jsonLine(r.out.trimmed());
        QCOMPARE(o.value(QStringLiteral("index")).toInt(), 3);
        QCOMPARE(o.value(QStringLiteral("value")).toInt(), 14);
        QCOMPARE(o.value(QStringLiteral("register")).toInt(), 14);
    }

    void shouldRoundTripDumpAndLoad()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("params.json"));
        // The simulator's set takes a register number, which is the parameter's index plus 2:
        // register 3 is parameter 1 and register 7 is parameter 5.
        QVERIFY(m_sim.command(QStringLiteral("set 3 1234")));  // parameter 1
        QVERIFY(m_sim.command(QStringLiteral("set 7 65000"))); // parameter 5
        CliResult dump =
            cli({QStringLiteral("--json"), QStringLiteral("param"), QStringLiteral("dump")});
        QCOMPARE(dump.exitCode, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dump.out.toUtf8());
        f.close();
        const QJsonArray list =
            jsonLine(dump.out.trimmed()).value(QStringLiteral("parameters")).toArray();
        QCOMPARE(list.size(), 6);
        QCOMPARE(list[1].toObject().value(QStringLiteral("register")).toInt(), 1234);

        // The sensor's values change; loading the file brings them back, read back equal.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(cli({QStringLiteral("param"), QStringLiteral("set"), QString::number(i),
                          QStringLiteral("0")})
                         .exitCode,
                     0);
        // With all six parameters set to 0 just before, a load that wrote nothing could not make
        // the second dump equal the first.
        const CliResult load =
            cli({QStringLiteral("--json"), QStringLiteral("param"), QStringLiteral("load"), file});
        QCOMPARE(load.exitCode, 0);
        const QJsonObject result = jsonLine(load.out.trimmed());
        // A missing field would read as 0 as well; the six parameters checked on the next line
        // show that a real result was parsed.
        QCOMPARE(result.value(QStringLiteral("differences")).toInt(), 0);
        QCOMPARE(result.value(QStringLiteral("parameters")).toArray().size(), 6);
        const CliResult again =
            cli({QStringLiteral("--json"), QStringLiteral("param"), QStringLiteral("dump")});
        // Compared as text, which holds only as long as a dump carries nothing that changes from
        // run to run, such as a time.
        QCOMPARE(again.out, dump.out);
    }

    void shouldReportADumpedRegisterTheWindowsRulesCannotGiveBack()
    {
        // Parameter 3 holds 4: the dump shows 4, and the window writes 4 as parameter 3 as 14.
        QVERIFY(m_sim.command(QStringLiteral("set 5 4")));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("params.json"));
        const CliResult dump =
            cli({QStringLiteral("--json"), QStringLiteral("param"), QStringLiteral("dump")});
        QCOMPARE(dump.exitCode, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dump.out.toUtf8());
        f.close();
        const CliResult load = cli({QStringLiteral("param"), QStringLiteral("load"), file});
        // The transfer itself went well, since 14 was written and 14 read back. The code 7 tells
        // that the sensor does not end up with the register the file recorded, 4.
        QCOMPARE(load.exitCode, 7);
        QCOMPARE(load.err.trimmed(),
                 QStringLiteral("参数3 不同：文件中的寄存器为 4，写入 14，读回 14"));
        QVERIFY(load.outLines().contains(QStringLiteral("参数3 写入 14 读回 14  不同")));
        // A value edited in the file is loaded as the new value, with no stale register
        // taken for a difference.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Only the value is edited; the register beside it still says 10000, and the load must not
        // hold that against the new 9000. The replacement relies on the dump's compact form, index
        // before value and no spaces. Should it match nothing, the check for 9000 below fails.
        f.write(
            dump.out.toUtf8().replace("\"index\":2,\"value\":10000", "\"index\":2,\"value\":9000"));
        f.close();
        const CliResult edited =
            cli({QStringLiteral("--quiet"), QStringLiteral("param"), QStringLiteral("load"), file});
        QCOMPARE(edited.exitCode, 7); // parameter 3 still cannot come back
        // The quiet form has one line for each parameter in order of index. value(2) gives an
        // empty text when fewer lines came, so a short output fails the check and does not abort
        // the test.
        QCOMPARE(edited.outLines().value(2), QStringLiteral("9000"));
        QVERIFY(!edited.err.contains(QStringLiteral("参数2")));
    }

    void shouldChangeTheAddressAndReadItBack()
    {
        CliResult r = cli({QStringLiteral("address"), QStringLiteral("get")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("设备地址 1\n"));
        r = cli({QStringLiteral("--json"), QStringLiteral("address"), QStringLiteral("set"),
                 QStringLiteral("7")});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject o = jsonLine(r.out.trimmed());
        QCOMPARE(o.value(QStringLiteral("old")).toInt(), 1);
        QCOMPARE(o.value(QStringLiteral("new")).toInt(), 7);
        QVERIFY(o.value(QStringLiteral("verified")).toBool());
        // The change frame, then the read back at 7: both answered.
        QCOMPARE(frames(m_sim).answered, 3);
        // No station is given, and the sensor has moved from 1 to 7: asking for the address has to
        // work without knowing it.
        QCOMPARE(
            cli({QStringLiteral("--quiet"), QStringLiteral("address"), QStringLiteral("get")}).out,
            QStringLiteral("7\n"));
        QCOMPARE(cli({QStringLiteral("--station"), QStringLiteral("7"), QStringLiteral("read")})
                     .exitCode,
                 0);
        // A read without a station goes to address 1, where nobody listens any more. The short
        // timeout only keeps the wait for that small.
        QCOMPARE(cli({QStringLiteral("--timeout"), QStringLiteral("200"), QStringLiteral("read")})
                     .exitCode,
                 3);
    }

    void shouldAcceptTheEchoOfAnAddressChange()
    {
        m_sim.stop();
        QVERIFY(m_sim.start({QStringLiteral("--address-echo")}));
        const CliResult r =
            cli({QStringLiteral("address"), QStringLiteral("set"), QStringLiteral("35.9")});
        // 35.9 is cut to 35 and not rounded to 36, which would be outside the range 1-35 and
        // refused.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("设备地址 1 已改为 35，在新地址读回正常\n"));
    }

    void shouldSendAFrameAndExplainTheReply()
    {
        CliResult r = cli({QStringLiteral("send"), QStringLiteral("01 03 00 00 00 02")});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.outLines();
        QCOMPARE(lines.size(), 2);
        // The frame was typed without a CRC; the tool adds C4 0B itself before sending.
        QVERIFY(lines[0].startsWith(QStringLiteral("发 01 03 00 00 00 02 C4 0B ")));
        // 09 E6 is 2534 and FF 38 is 65336, the two registers given to the simulator in init().
        QVERIFY(lines[1].startsWith(QStringLiteral("收 01 03 04 09 E6 FF 38 ")));
        QVERIFY(lines[1].contains(QStringLiteral("与请求相符")));
        // The same frame without spaces and with its CRC typed in. A second CRC must not be added,
        // or the sensor would find no valid frame to answer.
        r = cli(
            {QStringLiteral("--json"), QStringLiteral("send"), QStringLiteral("010300000002C40B")});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject o = jsonLine(r.out.trimmed());
        QCOMPARE(o.value(QStringLiteral("reply")).toString().left(14),
                 QStringLiteral("01 03 04 09 E6"));
        QCOMPARE(o.value(QStringLiteral("verdict")).toString(), QStringLiteral("good"));
    }

    // The number in front of each row's name is the exit code it expects. An empty simOptions
    // keeps the simulator that init() started; an empty stderrHas accepts whatever stderr holds,
    // since any text contains the empty one.
    void shouldExitWithTheCodeOfWhatHappened_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHas");
        const QStringList none;
        QTest::newRow("0 done") << none << QStringList{"read"} << 0 << "";
        QTest::newRow("1 unknown command") << none << QStringList{"reed"} << 1 << "未知的命令";
        QTest::newRow("1 poll interval missing")
            << none << QStringList{"poll"} << 1 << "--interval";
        // The reasons in Chinese, not Qt's English file and JSON errors.
        QTest::newRow("1 load file missing")
            << none << QStringList{"param", "load", "/nonexistent/p.json"} << 1
            << "无法读取参数文件 /nonexistent/p.json：文件不存在";
        QTest::newRow("1 load file a folder") << none << QStringList{"param", "load", "/"} << 1
                                              << "无法读取参数文件 /：这是一个文件夹";
        // This file exists on the usual Unix systems, can be read by all users and fails as JSON
        // at its very first byte, which the message counts as byte 1.
        QTest::newRow("1 load file not JSON")
            << none << QStringList{"param", "load", "/etc/passwd"} << 1
            << "参数文件 /etc/passwd 不是 JSON（第 1 个字节处有误）";
        QTest::newRow("3 another station")
            << none << QStringList{"--station", "9", "--timeout", "300", "read"} << 3 << "没有应答";
        // Silence is found out only by the timeout running down, so it is shortened to 300 ms
        // here.
        QTest::newRow("3 silent sensor")
            << QStringList{"--fault", "silence"}
            << QStringList{"--timeout", "300", "param", "get", "1"} << 3 << "没有应答";
        QTest::newRow("4 bad CRC")
            << QStringList{"--fault", "bad-crc"} << QStringList{"read"} << 4 << "CRC";
        QTest::newRow("4 short reply")
            << QStringList{"--fault", "short"} << QStringList{"--timeout", "300", "read"} << 4
            << "长度不符";
        // Only the exit code is checked in this row: the raw send reports a reply with surplus
        // bytes as 4 too.
        QTest::newRow("4 extra bytes") << QStringList{"--fault", "extra"}
                                       << QStringList{"send", "01 03 00 00 00 02"} << 4 << "";
        QTest::newRow("5 exception fault")
            << QStringList{"--fault", "exception"} << QStringList{"param", "set", "1", "5"} << 5
            << "异常码 04";
        // The request asks for two registers from 0010 hex, which is 16. The sensor does answer,
        // with an exception, so this is 5 and not 3.
        QTest::newRow("5 register beyond the map")
            << none << QStringList{"send", "01 03 00 10 00 02"} << 5 << "非法数据地址";
        // The simulator hears 19200 baud only, so neither of the rates scanned can reach it.
        // Finding nobody shares the code 3 with a missing reply.
        QTest::newRow("3 scan, nobody at these rates")
            << QStringList{"--baud", "19200"} << QStringList{"scan", "--rates", "4800,9600"} << 3
            << "没有找到传感器";
        // Parameter 0 is written times 10000, so 6.6 would be 66000, more than the 65535 a
        // register can hold.
        QTest::newRow("6 refused value")
            << none << QStringList{"param", "set", "0", "6.6"} << 6 << "你输入的值有误!";
    }
    void shouldExitWithTheCodeOfWhatHappened()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHas);
        // The options are taken at start, so the simulator from init() has to go first. The new
        // one has a terminal of its own, and cli() asks for the path only when it is called.
        if (!simOptions.isEmpty()) {
            m_sim.stop();
            QVERIFY(m_sim.start(simOptions));
        }
        const CliResult r = cli(args);
        // Checked before the exit code, because a mismatch here prints all of stderr, which mostly
        // tells why the code is wrong as well.
        QVERIFY2(r.err.contains(stderrHas), qPrintable(r.err));
        QCOMPARE(r.exitCode, exitCode);
    }

    void shouldExitTwoForAPortThatDoesNotOpen()
    {
        // Goes past cli(), which would put the simulator's port in front.
        const CliResult r = runCli(
            {QStringLiteral("--port"), QStringLiteral("/nonexistent/tty"), QStringLiteral("read")});
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains(QStringLiteral("打开串口出错，请确定串口是否已被占用")));
        // Held by another program: Qt's lock and TIOCEXCL refuse a second open.
        QProcess holder;
        // The longest interval allowed: after its first row the holder stays quiet and just keeps
        // the port open.
        holder.start(cliProgram(), port() + QStringList{"poll", "--interval", "60000"});
        QVERIFY(holder.waitForStarted());
        // A started process need not have opened the port yet. Its first output shows that it has;
        // without this wait the read below could get the port first.
        QTRY_VERIFY(holder.canReadLine() || holder.waitForReadyRead(100));
        QCOMPARE(cli({QStringLiteral("read")}).exitCode, 2);
        // On Unix this sends SIGTERM, which a poll takes as a normal end, hence the exit code 0
        // below.
        holder.terminate();
        QVERIFY(holder.waitForFinished());
        QCOMPARE(holder.exitCode(), 0);
    }

    void shouldExitTwoWhenTheSensorIsUnpluggedMidPoll()
    {
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("poll.csv"));
        QProcess p;
        p.start(cliProgram(),
                port() + QStringList{"--quiet", "poll", "--interval", "50", "--csv", csv});
        QVERIFY(p.waitForStarted());
        QByteArray out;
        // Two rows make sure that the poll is well under way before the line goes. The loop also
        // ends after 5 s without output, so a stuck program cannot hang the test.
        while (out.count('\n') < 2 && p.waitForReadyRead(5000))
            out += p.readAllStandardOutput();
        QVERIFY(m_sim.command(QStringLiteral("unplug")));
        // The poll does not wait for a line that is gone: it ends with the rows it had.
        QVERIFY(p.waitForFinished(10000));
        // A port lost during a poll gives the same code as one that never opened.
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("串口已断开"));
        // Rows printed between the loop and the unplugging are still in the pipe; they must be
        // counted too, as the CSV has them.
        out += p.readAllStandardOutput();
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.endsWith('\n'));
        // The header is the one line of the CSV with no counterpart in the output, hence the minus
        // 1.
        QCOMPARE(text.count('\n') - 1, out.count('\n'));
    }

    // The window's messages for refused values, and not one byte on the line.
    void shouldRefuseValuesAndSendNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("param 0 6.6")
            << QStringList{"param", "set", "0", "6.6"} << "你输入的值有误!";
        QTest::newRow("param 1 65536")
            << QStringList{"param", "set", "1", "65536"} << "你输入的值有误!";
        // Text that is no number gets the same message as a number out of range; for the interval
        // and the new address these are separate messages.
        QTest::newRow("param 2 abc")
            << QStringList{"param", "set", "2", "abc"} << "你输入的值有误!";
        QTest::newRow("station text")
            << QStringList{"--station", "x", "read"} << "你输入的设备地址格式有误!";
        QTest::newRow("station 300")
            << QStringList{"--station", "300", "param", "get", "1"} << "你输入的设备地址格式有误!";
        QTest::newRow("interval 49.9") << QStringList{"poll", "--interval", "49.9"}
                                       << "你输入的定时时长格式有误，应该为数字，值范围为50-60000!";
        QTest::newRow("interval text")
            << QStringList{"poll", "--interval", "fast"}
            << "你输入的定时时长格式有误，应该为数字，值范围为100-60000!";
        // The messages for 36 and for 0.5 differ only in the closing mark. The whole first line is
        // compared, so both have to stay exactly as they are.
        QTest::newRow("new address 36")
            << QStringList{"address", "set", "36"} << "请指定正确的设备地址，正确值范围为1-35!";
        QTest::newRow("new address 0.5")
            << QStringList{"address", "set", "0.5"} << "请指定正确的设备地址，正确值范围为1-35";
        QTest::newRow("new address text")
            << QStringList{"address", "set", "x"} << "你输入的目标设备地址格式有误!";
        // When the address is being changed, the station given is the old address, and a bad one
        // gets the message for that and not the usual one for a station.
        QTest::newRow("old address empty")
            << QStringList{"--station", "", "address", "set", "2"} << "你输入的原设备地址格式有误!";
        QTest::newRow("scan rate 2400") << QStringList{"scan", "--rates", "9600,2400"}
                                        << "波特率只能是4800、9600、14400或19200";
        QTest::newRow("scan stations 9-3") << QStringList{"scan", "--stations", "9-3"}
                                           << "地址范围有误，应为0-255，且起始地址不大于结束地址";
        QTest::newRow("scan allowance 5")
            << QStringList{"scan", "--allowance", "5"} << "设备响应时间有误，应为20-2000毫秒";
        QTest::newRow("frame not hex")
            << QStringList{"send", "01 0G"}
            << "你输入的帧格式有误：应为十六进制字节，例如 01 03 00 00 00 02";
    }
    void shouldRefuseValuesAndSendNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const CliResult r = cli(args);
        QCOMPARE(r.exitCode, 6);
        // Only the first line has to be the message; further text may follow it on stderr.
        QCOMPARE(r.err.split(QLatin1Char('\n')).first(), message);
        QCOMPARE(r.out, QString());
        // Zero frames at the simulator prove that the value was refused before anything went out.
        // If the simulator itself did not answer, the count would be -1 and the check would fail
        // too.
        QCOMPARE(frames(m_sim).received, 0);
    }

    void shouldPollAHundredTimesLosingNothing()
    {
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("poll.csv"));
        // A hundred rows 50 ms apart take at least about 5 s, well inside the 60 s that runCli()
        // allows by default.
        const CliResult r = runCli(port() + QStringList{"--json", "poll", "--interval", "50",
                                                        "--count", "100", "--csv", csv});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        const QStringList lines = r.outLines();
        QCOMPARE(lines.size(), 100);
        QString previous;
        for (const QString& line : lines) {
            const QJsonObject o = jsonLine(line);
            const QString time = o.value(QStringLiteral("time")).toString();
            QVERIFY2(kIsoTime.match(time).hasMatch(), qPrintable(time));
            // Comparing text gives the order in time because all the stamps have the same width
            // and, within one run, the same offset. Strictly greater also rules out two rows with
            // the same millisecond.
            QVERIFY(time > previous);
            previous = time;
            QCOMPARE(o.value(QStringLiteral("moisture")).toDouble(), 25.34);
        }
        const Frames f = frames(m_sim);
        // Counted on the sensor's side: exactly 100 requests, so none was lost and none was
        // repeated behind a row that looks good.
        QCOMPARE(f.received, 100);
        QCOMPARE(f.answered, 100);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(rows.size(), 102); // header, 100 rows, and the empty text after the last LF
        QCOMPARE(rows.first(), QStringLiteral("time,station,moisture_percent,temperature_celsius,"
                                              "moisture_register,temperature_register"));
        // Taken from the second field on, as the time differs in each run. The CSV writes -2.00
        // without the padding of the text form, and the registers in hex: 09E6 for 2534, FF38 for
        // 65336.
        QCOMPARE(rows[1].section(QLatin1Char(','), 1), QStringLiteral("1,25.34,-2.00,09E6,FF38"));
        QCOMPARE(rows.last(), QString());
    }

    void shouldEndAPollOnASignalWithTheCsvWhole_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void shouldEndAPollOnASignalWithTheCsvWhole()
    {
        QFETCH(int, signal);
        // Each reply takes 150 ms, so the signal most likely meets a transaction under way:
        // it still ends with its row.
        m_sim.stop();
        QVERIFY(m_sim.start({QStringLiteral("--reply-delay"), QStringLiteral("150")}));
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("poll.csv"));
        QProcess p;
        p.start(cliProgram(),
                port() + QStringList{"--quiet", "poll", "--interval", "50", "--csv", csv});
        QVERIFY(p.waitForStarted());
        QByteArray out;
        // The signal must meet a poll that is running, so three rows are awaited first.
        while (out.count('\n') < 3 && p.waitForReadyRead(5000))
            out += p.readAllStandardOutput();
        QCOMPARE(out.count('\n') >= 3, true);
        ::kill(static_cast<pid_t>(p.processId()), signal);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        out += p.readAllStandardOutput();
        // Counted only after the program has ended, since the transaction under way at the signal
        // may still add a row.
        const int printed = static_cast<int>(out.count('\n'));

        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.endsWith('\n'));
        // trimmed() takes off the last line end, so that split() gives no empty row at the end and
        // the size less one is the number of data rows.
        const QList<QByteArray> rows = text.trimmed().split('\n');
        QCOMPARE(rows.size() - 1, printed);
        for (const QByteArray& row : rows)
            QCOMPARE(row.count(','), 5);
        // Every request that went out was answered and written: none was cut off.
        const Frames f = frames(m_sim);
        // Equal counts on both sides mean that the program waited for the last reply and printed
        // it, and sent no further request after the signal.
        QCOMPARE(f.received, printed);
        QCOMPARE(f.answered, printed);
    }

    void shouldTakePortAndRateFromCommSet()
    {
        // A copy of the program in a folder of its own, with comm.set and the link com5 there.
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("qx7719k-cli"));
        QVERIFY(QFile::copy(cliProgram(), program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(cliProgram())));
        // The port number 5 leads to the link com5 beside the program, and the link to the
        // simulator's terminal. The test does not change the working directory, so both files have
        // to be found by the program's own folder.
        QVERIFY(QFile::link(m_sim.path(), dir.filePath(QStringLiteral("com5"))));
        QFile set(dir.filePath(QStringLiteral("comm.set")));
        QVERIFY(set.open(QIODevice::WriteOnly));
        // The port number, the baud rate and a CR LF. The simulator from init() was given no rate,
        // so it answers at 19200 too.
        set.write("5,19200\r\n");
        set.close();
        // Runs without --port: port and rate can come from comm.set alone.
        CliResult r = runCli({QStringLiteral("--quiet"), QStringLiteral("read")}, 60000, program);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("25.34 -02.00\n"));
        // COMn on the command line maps the same way.
        r = runCli({QStringLiteral("--port"), QStringLiteral("COM5"), QStringLiteral("--quiet"),
                    QStringLiteral("read")},
                   60000, program);
        QCOMPARE(r.exitCode, 0);
        r = runCli({QStringLiteral("--port"), QStringLiteral("COM17"), QStringLiteral("read")},
                   60000, program);
        QCOMPARE(r.exitCode, 1);
        // A stored port outside the list: the window's text for it.
        QVERIFY(set.open(QIODevice::WriteOnly | QIODevice::Truncate));
        set.write("17,9600\r\n");
        set.close();
        r = runCli({QStringLiteral("read")}, 60000, program);
        // The same number 17 gives 1 on the command line, as a wrong argument, and 2 from
        // comm.set, as a port that cannot be opened.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains(QStringLiteral("请检查串口端口,串口端口17无法打开!")));
        // With neither --port nor comm.set there is no port to try, which counts as wrong usage,
        // 1, and not as a port that fails to open.
        QVERIFY(QFile::remove(set.fileName()));
        r = runCli({QStringLiteral("read")}, 60000, program);
        QCOMPARE(r.exitCode, 1);
    }

    void shouldLogTheTraffic()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("traffic.log"));
        QCOMPARE(cli({QStringLiteral("--traffic-log"), log, QStringLiteral("read")}).exitCode, 0);
        QCOMPARE(cli({QStringLiteral("--traffic-log"), log, QStringLiteral("--station"),
                      QStringLiteral("4"), QStringLiteral("--timeout"), QStringLiteral("200"),
                      QStringLiteral("read")})
                     .exitCode,
                 3);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Four lines after two runs also show that the second run added to the log and did not
        // replace it.
        QCOMPARE(lines.size(), 4); // request, reply; request, no reply
        QVERIFY(lines[0].contains(QStringLiteral("01 03 00 00 00 02 C4 0B")));
        QVERIFY(lines[1].contains(QStringLiteral("01 03 04 09 E6 FF 38")));
        QVERIFY(lines[1].contains(QStringLiteral("与请求相符")));
        QVERIFY(lines[2].contains(QStringLiteral("04 03 00 00 00 02")));
        // A log that cannot be written ends the command with 1, although the sensor is there and
        // would have answered.
        QCOMPARE(cli({QStringLiteral("--traffic-log"), QStringLiteral("/nonexistent/t.log"),
                      QStringLiteral("read")})
                     .exitCode,
                 1);
    }

    void shouldScanTwoSensorsAtTwoRates()
    {
        // Station 3 hears only 9600 baud, station 12 only 19200.
        m_sim.stop();
        QVERIFY(m_sim.start({"--station", "3,12", "--baud", "9600,19200", "--fixed"}));
        // The restart dropped the moisture that init() had set. One set reaches both stations, and
        // 1234 has to come back as 12.34 from each.
        QVERIFY(m_sim.command(QStringLiteral("set 0 1234"))); // the moisture of both
        const QStringList line = port();
        CliResult r = runCli(line + QStringList{"--json", "scan", "--allowance", "50"});
        QCOMPARE(r.exitCode, 0);
        // The JSON form of a scan is one array for all sensors found, so jsonLine(), which takes
        // an object, does not fit here.
        const QJsonArray found = QJsonDocument::fromJson(r.out.toUtf8()).array();
        QCOMPARE(found.size(), 2);
        // The line's rate (9600 without comm.set) is tried first.
        const QJsonObject first = found[0].toObject();
        QCOMPARE(first.value("station").toInt(), 3);
        QCOMPARE(first.value("baud").toInt(), 9600);
        // No station range was given, so both sensors can have been found only by the address
        // read, and the status says so.
        QCOMPARE(first.value("status").toString(), QStringLiteral("address-reply"));
        QCOMPARE(first.value("moisture").toDouble(), 12.34);
        const QJsonObject second = found[1].toObject();
        QCOMPARE(second.value("station").toInt(), 12);
        QCOMPARE(second.value("baud").toInt(), 19200);
        QCOMPARE(second.value("status").toString(), QStringLiteral("address-reply"));
        QCOMPARE(second.value("moisture").toDouble(), 12.34);

        // The station scan at one rate finds the sensor the address read found: one line.
        r = runCli(line + QStringList{"--quiet", "scan", "--rates", "19200", "--stations", "10-13",
                                      "--allowance", "20"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("19200 12\n"));
        // Neither sensor hears 4800 baud. Finding nobody leaves stdout empty, so a script reading
        // it gets no line to mistake for a sensor.
        r = runCli(line + QStringList{"scan", "--rates", "4800"});
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.out, QString());
    }

    void shouldEndAScanOnSigintWithWhatItFound()
    {
        // Every station at one rate: some 30 s of probes, unless the signal ends it.
        QProcess p;
        p.start(cliProgram(), port() + QStringList{"--quiet", "scan", "--rates", "9600",
                                                   "--stations", "1-247", "--allowance", "100"});
        QVERIFY(p.waitForStarted());
        QByteArray out;
        // The address read comes before the station probes, so its line is there early and shows
        // that the scan is running when the signal is sent.
        while (!out.contains('\n') && p.waitForReadyRead(10000))
            out += p.readAllStandardOutput();
        QCOMPARE(out, QByteArray("9600 1\n"));
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // The scan was cut short but had found a sensor, so it ends with 0 and not with 3.
        QCOMPARE(p.exitCode(), 0);
        // Nothing new may follow the first line: station 1 lies in the probed range as well and
        // must not be printed a second time.
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        // The address read, the values' read and a few of the 247 station probes went out.
        QVERIFY(frames(m_sim).received < 40);
    }

    void shouldAnswerHelpAndVersion()
    {
        // Runs without a port, since help and version have to work with no sensor and no comm.set
        // at hand.
        CliResult r = runCli({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("退出码")));
        QVERIFY(r.out.contains(QStringLiteral("param load FILE")));
        r = runCli({QStringLiteral("--version")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith(QStringLiteral("qx7719k-cli ")));
    }
};

// Makes a QCoreApplication only, so the suite runs without a display; child processes and their
// timeouts need no more than that.
QTEST_GUILESS_MAIN(TestCliE2e)
#include "tst_cli_e2e.moc"
