// The simulator process on a real pseudo-terminal, driven byte by byte: what a generic Modbus
// master cannot see (the station-250 read, the address change, silence, every fault switch),
// the link, the port closed and reopened, the adapter unplugged, and the pacing options.
#include "ptyclient.h"
#include "referenceframes.h"
#include "simprocess.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The station-1 read of the moisture register and its reply, to show what came before it.
const QByteArray kMarker = "01 03 00 00 00 01 84 0A";
const QByteArray kMarkerReply = "01 03 02 09 E6 3F 9E";

// Counts the bytes the text stands for, not its characters: "01 03 02" is 3, as fromHex skips the
// spaces.
int byteCount(const QByteArray& hex)
{
    return int(QByteArray::fromHex(hex).size());
}

// "frames RECEIVED ANSWERED DROPPED" as three numbers; all -1 when the command failed.
QList<int> frames(SimProcess& sim)
{
    QStringList out;
    // No real count is negative, so a failed command can never match the numbers a test expects.
    if (!sim.command("frames", &out) || out.isEmpty())
        return {-1, -1, -1};
    // The first word is the name "frames", so the counts start at index 1. A word that is absent
    // reads as 0.
    const QStringList w = out.last().split(' ');
    return {w.value(1).toInt(), w.value(2).toInt(), w.value(3).toInt()};
}

} // namespace

// Each test starts a simulator process of its own and opens its terminal with a PtyClient, as a
// program would open a serial port. Frames go over the line, while command() switches the
// simulator's state and reads its counters beside it. Silence is mostly shown by order: a request
// that must stay unanswered is followed by one that is answered, and the first bytes back must
// belong to the second. Tests that compare measured values start the simulator with --fixed.
class TestSimLine : public QObject
{
    Q_OBJECT

private slots:
    void shouldAnswerAddressReadWithOwnStation();
    void shouldAnswerAtNewAddressFromNextRequest();
    void shouldStaySilentForOtherStationsAndWrongCrc();
    void shouldSwitchFault_data();
    void shouldSwitchFault();
    void shouldTakeFaultAndStationFromCommandLine();
    void shouldDropPartialFrameAndAnswerTheNext();
    void shouldKeepServingWhenPortIsReopened();
    void shouldUnplugAndPlugAgain();
    void shouldReplaceStaleLinkAndRemoveItOnSignal_data();
    void shouldReplaceStaleLinkAndRemoveItOnSignal();
    void shouldRefuseToReplaceFileThatIsNoLink();
    void shouldTakeAtLeastWireTime_data();
    void shouldTakeAtLeastWireTime();
    void shouldEchoEveryRequestBeforeItsReply();
    void shouldShowRtsOnlyWhereTheLineReportsIt();
    void shouldListOptionsInHelp();
    void shouldServeSeveralStationsOnOneLine();
    void shouldAnswerOnlyAtItsOwnRate();
};

// The address read must report the station given on the command line, both as the sender and as
// the value.
void TestSimLine::shouldAnswerAddressReadWithOwnStation()
{
    SimProcess sim;
    QVERIFY(sim.start({"--station", "7", "--fixed"}));
    PtyClient line(sim.path());
    QVERIFY(line.isOpen());

    QVERIFY(line.send("FA 03 00 00 00 01 91 81"));
    QCOMPARE(line.receive(7), QByteArray("07 03 02 00 07 71 86"));
}

void TestSimLine::shouldAnswerAtNewAddressFromNextRequest()
{
    SimProcess sim;
    QVERIFY(sim.start({"--fixed"}));
    PtyClient line(sim.path());

    QVERIFY(line.send("01 06 0B 00 00 05 4B ED"));
    QCOMPARE(line.receive(6), QByteArray("01 06 01 05 20 4A"));

    // The old address is silent now: the first bytes back belong to the read at 5.
    QVERIFY(line.send(kMarker));
    QVERIFY(line.send("05 03 00 00 00 01 85 8E"));
    QCOMPARE(line.receive(7), QByteArray("05 03 02 09 E6 CE 5E"));
}

void TestSimLine::shouldStaySilentForOtherStationsAndWrongCrc()
{
    SimProcess sim;
    QVERIFY(sim.start({"--fixed"}));
    PtyClient line(sim.path());

    // This frame has a correct CRC but is for station 2. The next is for station 1 with its last
    // byte off by one, 0B for 0A.
    QVERIFY(line.send("02 03 00 00 00 01 84 39"));
    QVERIFY(line.send("01 03 00 00 00 01 84 0B"));
    QVERIFY(line.send(kMarker));

    QCOMPARE(line.receive(byteCount(kMarkerReply)), kMarkerReply);
    // All three frames were received whole and only the marker was answered. An ignored frame
    // still counts as received; the third number is for partial frames only.
    QCOMPARE(frames(sim), (QList<int>{3, 1, 0}));
}

// minReads is the least number of separate reads the reply has to arrive in. For "split" the bytes
// are those of the clean reply, so only the 3 tells the two rows apart.
void TestSimLine::shouldSwitchFault_data()
{
    // Replies to kMarker under each fault.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("minReads");

    QTest::newRow("none") << "none" << kMarkerReply << 1;
    QTest::newRow("silence") << "silence" << QByteArray() << 0;
    QTest::newRow("bad-crc") << "bad-crc" << QByteArray("01 03 02 09 E6 C0 9E") << 1;
    QTest::newRow("short") << "short" << QByteArray("01 03 02 09 E6 3F") << 1;
    QTest::newRow("extra") << "extra" << QByteArray("01 03 02 09 E6 3F 9E A5 5A") << 1;
    QTest::newRow("split") << "split" << kMarkerReply << 3;
    QTest::newRow("exception") << "exception" << QByteArray("01 83 04 40 F3") << 1;
}

void TestSimLine::shouldSwitchFault()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, reply);
    QFETCH(int, minReads);
    SimProcess sim;
    QVERIFY(sim.start({"--fixed"}));
    PtyClient line(sim.path());

    QVERIFY(sim.command("fault " + fault));
    QVERIFY(line.send(kMarker));
    // Asks for exactly the bytes expected, so a surplus is not seen here. It would turn up at the
    // head of the next reply: after "short", a late 9E would come before the 01.
    const QByteArray spoilt = line.receive(byteCount(reply));
    QCOMPARE(spoilt, reply);
    QVERIFY2(line.reads() >= minReads, qPrintable(QString::number(line.reads())));

    // Once that request is in, a clean reply follows with nothing more of the spoilt one
    // before it.
    QTRY_COMPARE(frames(sim).value(0), 1);
    QVERIFY(sim.command("fault none"));
    QVERIFY(line.send(kMarker));
    QCOMPARE(line.receive(byteCount(kMarkerReply)), kMarkerReply);
}

// The same switches as on the control line, given at the start: the exception comes from station 5
// and applies to the very first request.
void TestSimLine::shouldTakeFaultAndStationFromCommandLine()
{
    SimProcess sim;
    QVERIFY(sim.start({"--fixed", "--station", "5", "--fault", "exception"}));
    PtyClient line(sim.path());

    QVERIFY(line.send("05 03 00 00 00 02 C5 8F"));
    QCOMPARE(line.receive(5), QByteArray("05 83 04 01 32"));
}

void TestSimLine::shouldDropPartialFrameAndAnswerTheNext()
{
    SimProcess sim;
    QVERIFY(sim.start({"--fixed"}));
    PtyClient line(sim.path());

    QVERIFY(line.send("01 03 00"));
    // The marker must wait until the partial frame has been dropped. Sent too early, its bytes
    // would join the three before it, and 01 03 00 01 03 00 00 00 would be cut as one frame of
    // eight with a wrong CRC.
    QTRY_COMPARE(frames(sim), (QList<int>{0, 0, 1}));
    QVERIFY(line.send(kMarker));
    QCOMPARE(line.receive(byteCount(kMarkerReply)), kMarkerReply);
}

// The client goes out of scope at the end of each round, so the next round opens the link afresh.
// The simulator has to outlive a port with nobody on it, and the link must still lead to a live
// terminal.
void TestSimLine::shouldKeepServingWhenPortIsReopened()
{
    QTemporaryDir dir;
    SimProcess sim;
    QVERIFY(sim.start({"--fixed", "--link", dir.filePath("com5")}));

    for (int round = 0; round < 3; ++round) {
        PtyClient line(dir.filePath("com5"));
        QVERIFY2(line.isOpen(), qPrintable(QString::number(round)));
        QVERIFY(line.send(kMarker));
        QCOMPARE(line.receive(byteCount(kMarkerReply)), kMarkerReply);
    }
}

void TestSimLine::shouldUnplugAndPlugAgain()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("com3");
    SimProcess sim;
    QVERIFY(sim.start({"--fixed", "--link", link}));
    PtyClient before(link);
    QVERIFY(before.isOpen());

    QVERIFY(sim.command("unplug"));
    // isSymLink looks at the link itself. exists() follows it, and would also be false for a link
    // left behind that points nowhere.
    QVERIFY(!QFileInfo(link).isSymLink());
    // The client opened before the unplugging gets no bytes and sees the line hang up, as a
    // program does when its adapter is pulled out.
    QCOMPARE(before.receive(1), QByteArray());
    QVERIFY(before.hungUp());
    // Unplugging twice is an error, and so is plugging in twice below; neither is passed over in
    // silence.
    QVERIFY(!sim.command("unplug"));

    QVERIFY(sim.command("plug"));
    QVERIFY(sim.path().startsWith('/'));
    // The path is asked for again after the plugging, because the terminal may have a new name.
    // The link has to follow it, so a client that knows only the link finds the new one.
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.path());
    QVERIFY(!sim.command("plug"));
    // A new client is needed, since the old one stays tied to the terminal that hung up.
    PtyClient after(link);
    QVERIFY(after.send(kMarker));
    QCOMPARE(after.receive(byteCount(kMarkerReply)), kMarkerReply);
}

void TestSimLine::shouldReplaceStaleLinkAndRemoveItOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestSimLine::shouldReplaceStaleLinkAndRemoveItOnSignal()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString link = dir.filePath("com5");
    // QFile::link does not need its target to exist, so this makes the kind of dangling link a
    // killed simulator leaves behind.
    QVERIFY(QFile::link(dir.filePath("gone"), link));

    SimProcess sim;
    QVERIFY(sim.start({"--link", link}));
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.path());

    ::kill(pid_t(sim.process().processId()), signal);
    QVERIFY(sim.process().waitForFinished(10000));
    // A process that a signal simply kills is reported as CrashExit. NormalExit with code 0 shows
    // that the signal was caught and the simulator ended by its own way out.
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    // Both questions are needed: exists() is false for a dangling link too, and only isSymLink
    // shows that the link itself has gone.
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

// Only a symbolic link may be replaced. For an ordinary file the simulator has to give up with
// exit code 1 and leave the contents as they were, so a mistyped path costs nobody a file.
void TestSimLine::shouldRefuseToReplaceFileThatIsNoLink()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("com5");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();

    SimProcess sim;
    QVERIFY(!sim.start({"--link", path}));
    sim.process().waitForFinished(10000); // false when it has already ended
    QCOMPARE(sim.process().state(), QProcess::NotRunning);
    QCOMPARE(sim.process().exitCode(), 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
}

void TestSimLine::shouldTakeAtLeastWireTime_data()
{
    // Seven registers: a 19-byte reply, 10 bits a byte at 8N1.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("baud");
    QTest::addColumn<qint64>("minMicros");

    // 19 bytes × 10 bits / 4800 baud = 39,583.3 µs. The bounds are cut down to whole microseconds,
    // so none lies above the true wire time, and they cover the reply alone, not the 8 bytes of
    // the request.
    QTest::newRow("line speed at 4800") << QStringList{"--line-speed"} << 4800 << qint64(39583);
    QTest::newRow("line speed at 9600") << QStringList{"--line-speed"} << 9600 << qint64(19791);
    QTest::newRow("line speed at 19200") << QStringList{"--line-speed"} << 19200 << qint64(9895);
    QTest::newRow("reply delay 60 ms")
        << QStringList{"--reply-delay", "60"} << 9600 << qint64(60000);
}

void TestSimLine::shouldTakeAtLeastWireTime()
{
    QFETCH(QStringList, args);
    QFETCH(int, baud);
    QFETCH(qint64, minMicros);
    // Any rate other than 4800 or 9600 is opened as 19200, so a row with a new rate needs its own
    // case here.
    const speed_t speed = baud == 4800 ? B4800 : baud == 9600 ? B9600 : B19200;
    SimProcess sim;
    QVERIFY(sim.start(args << "--fixed"));
    PtyClient line(sim.path(), speed);

    QElapsedTimer clock;
    // Started before the request is sent, so no part of the delay can be missed.
    clock.start();
    QVERIFY(line.send("01 03 00 00 00 07 04 08"));
    const QByteArray reply = line.receive(19);
    const qint64 micros = clock.nsecsElapsed() / 1000;

    QCOMPARE(reply, QByteArray("01 03 0E 09 E6 08 66 27 10 00 00 27 10 00 00 27 10 30 B5"));
    // A lower bound only: a busy machine may add any amount of time, but pacing must never make
    // the reply early.
    QVERIFY2(micros >= minMicros, qPrintable(QString::number(micros)));
}

void TestSimLine::shouldEchoEveryRequestBeforeItsReply()
{
    SimProcess sim;
    QVERIFY(sim.start({"--fixed", "--echo"}));
    PtyClient line(sim.path());
    QVERIFY(line.isOpen());

    // The request comes back first, then the reply; a frame for another station and a cut one
    // are echoed too, as the adapter sees every byte it sends.
    QVERIFY(line.send(kMarker));
    QCOMPARE(line.receive(8 + byteCount(kMarkerReply)), kMarker + " " + kMarkerReply);
    // The frame is for station 2, so its echo is all that comes back. A reply after it would head
    // the bytes read in the next step.
    QVERIFY(line.send("02 03 00 00 00 01 84 39"));
    QCOMPARE(line.receive(8), QByteArray("02 03 00 00 00 01 84 39"));

    // Switched off: only the reply.
    QVERIFY(sim.command("echo off"));
    QVERIFY(line.send(kMarker));
    QCOMPARE(line.receive(byteCount(kMarkerReply)), kMarkerReply);
    QVERIFY(sim.command("echo on"));
    QVERIFY(line.send(kMarker));
    QCOMPARE(line.receive(8 + byteCount(kMarkerReply)), kMarker + " " + kMarkerReply);
    // Four bytes are no whole frame and get no reply, yet their echo must come: echoing works on
    // bytes, not on frames.
    QVERIFY(line.send("01 03 00 00"));
    QCOMPARE(line.receive(4), QByteArray("01 03 00 00"));
}

// Whether the line reports RTS depends on the system, so both outcomes pass. On either one the
// command must print a line that says what happened.
void TestSimLine::shouldShowRtsOnlyWhereTheLineReportsIt()
{
    SimProcess sim;
    QVERIFY(sim.start({"--fixed"}));
    PtyClient line(sim.path());
    QStringList out;
    const bool reported = sim.command("rts", &out);
    QVERIFY(!out.isEmpty());
    if (reported) {
        QVERIFY(out.last() == "rts on" || out.last() == "rts off");
    } else {
        // A Linux pseudo-terminal keeps no modem lines; the simulator says so and goes on.
        QVERIFY2(out.last().startsWith("error: this line reports no RTS"), qPrintable(out.last()));
        QVERIFY(line.send(kMarker));
        QCOMPARE(line.receive(byteCount(kMarkerReply)), kMarkerReply);
    }
}

void TestSimLine::shouldListOptionsInHelp()
{
    QProcess help;
    help.start(SimProcess::program(), {"--help"});
    QVERIFY(help.waitForFinished(10000));
    QCOMPARE(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    // Looks for each name as plain text anywhere in the help. "--echo" needs its own entry there,
    // as "--address-echo" does not contain it with both dashes.
    for (const char* option : {"--station", "--link", "--moisture", "--temperature", "--resistance",
                               "--param", "--fixed", "--line-speed", "--reply-delay", "--fault",
                               "--address-echo", "--echo", "--log", "--control"})
        QVERIFY2(text.contains(QLatin1String(option)), option);

    QProcess wrong;
    // Station 0 is the broadcast address and no sensor can have it. The simulator must end by
    // itself with exit code 2, which differs from the 1 for a link it cannot make.
    wrong.start(SimProcess::program(), {"--station", "0"});
    QVERIFY(wrong.waitForFinished(10000));
    QCOMPARE(wrong.exitCode(), 2);
}

namespace {

QByteArray hexOf(const reference::Bytes& bytes)
{
    const std::string text = reference::formatHexText(bytes);
    // The last character of the formatted text is left off, so that the result ends on the final
    // digit as the text from receive does.
    return QByteArray::fromStdString(text.substr(0, text.size() - 1));
}

} // namespace

void TestSimLine::shouldServeSeveralStationsOnOneLine()
{
    SimProcess sim;
    QVERIFY(sim.start({"--station", "1,7,30", "--fixed"}));
    PtyClient line(sim.path());

    // Each station answers its own reads.
    for (std::uint8_t st : {1, 7, 30}) {
        // withCrc adds two bytes to those listed, so five become the seven that receive asks for.
        QVERIFY(line.send(hexOf(reference::withCrc({st, 3, 0, 0, 0, 1}))));
        QCOMPARE(line.receive(7), hexOf(reference::withCrc({st, 3, 2, 0x09, 0xE6})));
    }
    // All three answer the address read at once: a 0 bit from any of them wins on the line.
    reference::Bytes garbled(7, 0xFF);
    for (std::uint8_t st : {1, 7, 30}) {
        const reference::Bytes one = reference::withCrc({st, 3, 2, 0, st});
        for (std::size_t i = 0; i < one.size(); ++i)
            garbled[i] &= one[i];
    }
    QVERIFY(line.send("FA 03 00 00 00 01 91 81"));
    const QByteArray heard = line.receive(7);
    QCOMPARE(heard, hexOf(garbled));
    // The last two bytes are the overlaid CRCs. They must not fit the overlaid body, or a master
    // would take the collision for a good reply.
    const reference::Bytes body(garbled.begin(), garbled.end() - 2);
    QVERIFY2(hexOf(reference::withCrc(body)) != heard, "the overlaid reply's CRC came out right");

    // Registers of their own: 7 moves to 8; 1 and 30 stay where they were.
    QVERIFY(line.send(hexOf(reference::withCrc({7, 6, 0x0B, 0, 0, 8}))));
    QCOMPARE(line.receive(6), hexOf(reference::withCrc({7, 6, 1, 8})));
    // Nothing answers at 7 any more, so the next seven bytes to arrive must be the reply from 8.
    QVERIFY(line.send(hexOf(reference::withCrc({7, 3, 0, 0, 0, 1}))));
    QVERIFY(line.send(hexOf(reference::withCrc({8, 3, 0, 0, 0, 1}))));
    QCOMPARE(line.receive(7), hexOf(reference::withCrc({8, 3, 2, 0x09, 0xE6})));
    QVERIFY(line.send(hexOf(reference::withCrc({30, 3, 0, 0, 0, 1}))));
    QCOMPARE(line.receive(7), hexOf(reference::withCrc({30, 3, 2, 0x09, 0xE6})));

    // The control line replaces the stations; one alone answers the address read cleanly.
    QVERIFY(sim.command("station 30"));
    QVERIFY(line.send("FA 03 00 00 00 01 91 81"));
    QCOMPARE(line.receive(7), hexOf(reference::withCrc({30, 3, 2, 0, 30})));
}

void TestSimLine::shouldAnswerOnlyAtItsOwnRate()
{
    SimProcess sim;
    QVERIFY(sim.start({"--station", "113", "--baud", "19200", "--fixed"}));
    const QByteArray read113 = hexOf(reference::withCrc({113, 3, 0, 0, 0, 1}));
    const QByteArray reply113 = hexOf(reference::withCrc({113, 3, 2, 0x09, 0xE6}));
    {
        // Each client has a block of its own, so one port is closed before the next is opened at
        // another rate.
        PtyClient slow(sim.path(), B9600);
        QVERIFY(slow.send(read113));
        QCOMPARE(slow.receive(7, 300), QByteArray());
    }
    {
        PtyClient right(sim.path(), B19200);
        QVERIFY(right.send(read113));
        QCOMPARE(right.receive(7), reply113);
    }
    // The rate moves away from 19200, so the client settings that were right a moment ago now get
    // no answer.
    QVERIFY(sim.command("baud 4800"));
    {
        PtyClient nowWrong(sim.path(), B19200);
        QVERIFY(nowWrong.send(read113));
        QCOMPARE(nowWrong.receive(7, 300), QByteArray());
    }
    QVERIFY(sim.command("baud any"));
    {
        PtyClient any(sim.path(), B9600);
        QVERIFY(any.send(read113));
        QCOMPARE(any.receive(7), reply113);
    }
    // Only whole frames at the right rate are counted as heard.
    QCOMPARE(frames(sim).value(0), 2);

    // A rate a station: each answers only at its own.
    SimProcess two;
    QVERIFY(two.start({"--station", "2,30", "--baud", "9600,4800", "--fixed"}));
    // The rates pair with the stations in order, 2 at 9600 and 30 at 4800. The address read is for
    // both, but only the station at the client's rate answers, so each reply comes clean instead
    // of overlaid.
    for (const auto& [speed, station] : {std::pair{B9600, 2}, std::pair{B4800, 30}}) {
        PtyClient line(two.path(), speed);
        QVERIFY(line.send("FA 03 00 00 00 01 91 81"));
        const auto st = static_cast<std::uint8_t>(station);
        QCOMPARE(line.receive(7), hexOf(reference::withCrc({st, 3, 2, 0, st})));
    }
    {
        // At a rate that neither station has, even the address read gets no answer.
        PtyClient neither(two.path(), B19200);
        QVERIFY(neither.send("FA 03 00 00 00 01 91 81"));
        QCOMPARE(neither.receive(7, 300), QByteArray());
    }
}

// Creates a QCoreApplication, which the processes and the waiting of QTRY_COMPARE rely on for
// their events.
QTEST_GUILESS_MAIN(TestSimLine)
#include "tst_simline.moc"
