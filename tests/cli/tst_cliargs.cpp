// The command line of qx7719k-cli read on its own: every command with its words, options before
// and after the command, negative values that are not options, and the lines it refuses.
#include "cli/cliargs.h"
#include "cli/linkexchange.h"

#include <QTest>

#include <string>
#include <vector>

// Feeds command lines as plain text to parseCli() and checks the ParsedCli that comes back, with
// no port or child process involved. The lines go through parse(), which cuts them into words
// first; an accepted line leaves p.error empty and its result in p.args, a refused one fills
// p.error. The last test leaves the command line and gives replyWhole() pairs of request and reply
// bytes. Declaring Command as a metatype lets the table-driven test carry it in a column and fetch
// it back.
Q_DECLARE_METATYPE(Command)

namespace {

// Splits at blanks only and knows no quoting, so a test line cannot hold an argument with a space
// in it. Runs of blanks vanish, and an empty line gives an empty vector, which is how the
// "nothing" row reaches the parser with no words.
std::vector<std::string> words(const QString& line)
{
    std::vector<std::string> out;
    for (const QString& w : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.push_back(w.toStdString());
    return out;
}

ParsedCli parse(const QString& line)
{
    const std::vector<std::string> w = words(line);
    return parseCli(w);
}

} // namespace

class TestCliArgs : public QObject
{
    Q_OBJECT

private slots:
    // Columns a command does not use hold the values expected when nothing was given: an empty
    // text and index 0.
    void shouldReadCommands_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");
        QTest::newRow("read") << "read" << Command::Read << "" << 0;
        QTest::newRow("read --raw after") << "read --raw" << Command::Read << "" << 0;
        QTest::newRow("poll") << "poll --interval 50" << Command::Poll << "" << 0;
        QTest::newRow("param get 5") << "param get 5" << Command::ParamGet << "" << 5;
        // A word with a leading minus is taken as the value when it reads as a number; compare
        // "read -x", which shouldRefuse() expects to fail.
        QTest::newRow("param set negative value")
            << "param set 1 -1" << Command::ParamSet << "-1" << 1;
        QTest::newRow("param set .5") << "param set 2 -.5" << Command::ParamSet << "-.5" << 2;
        // After a bare -- nothing is an option any more, so even -x passes as the value, and the
        // -- itself is not part of it.
        QTest::newRow("param set after --")
            << "param set 1 -- -x" << Command::ParamSet << "-x" << 1;
        QTest::newRow("param dump") << "param dump" << Command::ParamDump << "" << 0;
        QTest::newRow("param load") << "param load p.json" << Command::ParamLoad << "p.json" << 0;
        QTest::newRow("address get") << "address get" << Command::AddressGet << "" << 0;
        // The new address stays text in value; paramIndex is left at 0 because the number is not a
        // parameter index.
        QTest::newRow("address set") << "address set 7" << Command::AddressSet << "7" << 0;
        QTest::newRow("scan") << "scan --rates 9600,19200" << Command::Scan << "" << 0;
        // The six words after send must come back joined by single blanks into one value.
        QTest::newRow("send, a word a byte")
            << "send 01 03 00 00 00 02" << Command::Send << "01 03 00 00 00 02" << 0;
        // Options are accepted behind the command's own words too, in both spellings: name and
        // value as two words, or joined by an equals sign.
        QTest::newRow("global options after the command")
            << "param get 0 --port COM5 --station=3 --json" << Command::ParamGet << "" << 0;
    }
    void shouldReadCommands()
    {
        QFETCH(QString, line);
        QFETCH(Command, command);
        QFETCH(QString, value);
        QFETCH(int, index);
        const ParsedCli p = parse(line);
        // Comparing the error with an empty string, rather than testing for emptiness, makes a
        // failure print the parser's own message.
        QCOMPARE(QString::fromStdString(p.error), QString());
        QCOMPARE(p.args.command, command);
        QCOMPARE(QString::fromStdString(p.args.value), value);
        QCOMPARE(p.args.paramIndex, index);
    }

    void shouldTakeGlobalOptions()
    {
        const ParsedCli p =
            parse("--port /dev/ttyUSB3 --baud 19200 --station 2.5 --timeout 250 --quiet "
                  "--traffic-log t.log poll --interval=100 --count 7 --csv x.csv");
        QCOMPARE(QString::fromStdString(p.error), QString());
        // value_or() turns an option that was not taken into a failed comparison instead of an
        // access to an empty optional.
        QCOMPARE(p.args.port.value_or(""), std::string("/dev/ttyUSB3"));
        QCOMPARE(p.args.baud.value_or(0), 19200);
        // The station keeps its text: the window's rules read it later.
        QCOMPARE(p.args.station, std::string("2.5"));
        QCOMPARE(p.args.timeoutMs, 250);
        QVERIFY(p.args.quiet);
        QCOMPARE(p.args.trafficLog, std::string("t.log"));
        QCOMPARE(p.args.interval, std::string("100"));
        QCOMPARE(p.args.count.value_or(0), 7L);
        QCOMPARE(p.args.csv, std::string("x.csv"));
    }

    void shouldKeepDefaults()
    {
        const ParsedCli p = parse("read");
        // Port and baud stay unset so that "not given" can be told from a given value, while
        // station and timeout arrive already filled in.
        QVERIFY(!p.args.port);
        QVERIFY(!p.args.baud);
        QCOMPARE(p.args.station, std::string("1"));
        QCOMPARE(p.args.timeoutMs, 1000);
        QVERIFY(!p.args.json && !p.args.quiet);
    }

    void shouldRefuse_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing") << "";
        QTest::newRow("unknown command") << "reed";
        QTest::newRow("unknown option") << "read --verbose";
        QTest::newRow("single-dash option") << "read -x";
        // 2400 is a proper number but still refused: the rate must be one of a fixed list, which
        // includes 19200.
        QTest::newRow("baud not in the list") << "--baud 2400 read";
        QTest::newRow("baud not a number") << "--baud fast read";
        QTest::newRow("timeout zero") << "--timeout 0 read";
        QTest::newRow("timeout with a fraction") << "--timeout 1.5 read";
        QTest::newRow("option without its value") << "read --port";
        QTest::newRow("flag with a value") << "read --json=1";
        QTest::newRow("poll without interval") << "poll";
        QTest::newRow("count zero") << "poll --interval 50 --count 0";
        QTest::newRow("count of another command") << "read --count 3";
        QTest::newRow("raw of another command") << "param dump --raw";
        QTest::newRow("csv of another command") << "read --csv x.csv";
        QTest::newRow("rates of another command") << "read --rates 9600";
        // Index 5 is accepted in shouldReadCommands(), so this row pins the upper limit.
        QTest::newRow("param index 6") << "param get 6";
        QTest::newRow("param index 1.5") << "param get 1.5";
        QTest::newRow("param set without value") << "param set 1";
        QTest::newRow("param get with a value") << "param get 1 2";
        QTest::newRow("param load without file") << "param load";
        QTest::newRow("param unknown") << "param write 1 2";
        QTest::newRow("address set without new") << "address set";
        QTest::newRow("address unknown") << "address change 2";
        QTest::newRow("send without frame") << "send";
        QTest::newRow("read with a word") << "read 1";
        QTest::newRow("json and quiet") << "--json --quiet read";
        QTest::newRow("a second traffic log") << "--traffic-log a.log --traffic-log b.log read";
        // The two spellings of --csv must count as the same option, or the second file would slip
        // past the check for repeats.
        QTest::newRow("a second csv") << "poll --interval 50 --csv a.csv --csv=b.csv";
    }
    void shouldRefuse()
    {
        QFETCH(QString, line);
        const ParsedCli p = parse(line);
        // Only the presence of an error is required, not its wording; the line is printed because
        // the message would otherwise not show what was accepted.
        QVERIFY2(!p.error.empty(), qPrintable(line));
    }

    void shouldAnswerHelpWhateverElse()
    {
        // Both the command and the rate here are ones the parser refuses, yet help must still be
        // set. The error is deliberately not looked at.
        QVERIFY(parse("--help reed --baud 2").args.help);
        QVERIFY(parse("-h").args.help);
        QVERIFY(parse("--version").args.version);
        // The help lists the exit codes, each with its number.
        const QString help = QString::fromStdString(usageText());
        // The line break and the blanks on both sides tie each digit to the start of its own line,
        // so a number elsewhere in the text cannot satisfy the check.
        for (int c = 0; c <= 7; ++c)
            QVERIFY2(help.contains(QStringLiteral("\n  %1  ").arg(c)),
                     qPrintable(QString::number(c)));
    }

    // When a reply is whole: the length its request asks for, an exception, or for the address
    // change the six-byte answer or the eight-byte echo.
    void shouldKnowWholeReplies_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("whole");
        // This request asks for two registers, so a normal reply has 3 + 2 * 2 + 2 = 9 bytes:
        // station, function and byte count, the data, then the CRC.
        const QByteArray read = QByteArray::fromHex("010300000002C40B");
        const QByteArray change = QByteArray::fromHex("01060B0000020A2F");
        QTest::newRow("read, 8 of 9")
            << read << QByteArray::fromHex("010304000000000000").left(8) << false;
        // The last two bytes are zeros and not the matching CRC, so being whole is a matter of
        // length here, not of a correct checksum.
        QTest::newRow("read, 9 of 9") << read << QByteArray::fromHex("010304000000000000") << true;
        // Function 83 is 03 with the top bit set, which marks an exception; it is whole at five
        // bytes although the request asks for nine.
        QTest::newRow("read, exception") << read << QByteArray::fromHex("018302C0F1") << true;
        QTest::newRow("read, 4 bytes") << read << QByteArray::fromHex("018302C0") << false;
        QTest::newRow("change, six-byte answer")
            << change << QByteArray::fromHex("010601020000") << true;
        // Six bytes alone do not settle an address change. These repeat the start of the request,
        // so two more must be awaited, while the row with six different bytes is already complete.
        QTest::newRow("change, echo's first six") << change << change.left(6) << false;
        QTest::newRow("change, whole echo") << change << change << true;
        QTest::newRow("unknown function") << QByteArray::fromHex("0110000000010203")
                                          << QByteArray::fromHex("011000000001") << false;
    }
    void shouldKnowWholeReplies()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(bool, whole);
        // QByteArray holds char, which may be signed; the conversion to uint8_t wraps modulo 256,
        // so a byte such as C4 keeps its bits.
        const auto bytes = [](const QByteArray& b) {
            return std::vector<std::uint8_t>(b.begin(), b.end());
        };
        QCOMPARE(replyWhole(bytes(request), bytes(reply)), whole);
    }
};

QTEST_APPLESS_MAIN(TestCliArgs)
#include "tst_cliargs.moc"
