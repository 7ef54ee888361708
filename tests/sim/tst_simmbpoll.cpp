// mbpoll, a command-line Modbus master, against the simulator process: it reads the
// measurement registers and writes a parameter that then reads back. mbpoll numbers
// registers from 1 unless told -0.
#include "simprocess.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The outcome of one mbpoll call. The default, -1 with no output, stands for a call that never
// finished.
struct Run
{
    int exitCode = -1;
    QString output;
};

Run mbpoll(const QStringList& args)
{
    QProcess p;
    // Error messages land in the same text as the results, so a failed check can print the whole
    // story.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStandardPaths::findExecutable("mbpoll"),
            QStringList{"-m", "rtu", "-a", "1", "-b", "9600", "-P", "none", "-1"} + args);
    // Also false when mbpoll could not be started. A hung one is killed and waited for, so that
    // the QProcess is not destroyed while its program still runs.
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// The values mbpoll printed as "[reference]: value".
QMap<int, int> values(const QString& output)
{
    QMap<int, int> out;
    // Multiline mode makes ^ and $ match at every line, so headings and statistics are passed
    // over. A line with more text after the number does not match either.
    static const QRegularExpression line(QStringLiteral(R"(^\[(\d+)\]:\s+(-?\d+)\s*$)"),
                                         QRegularExpression::MultilineOption);
    for (const auto& m : line.globalMatch(output))
        out.insert(m.captured(1).toInt(), m.captured(2).toInt());
    return out;
}

} // namespace

// Checks the simulator against a Modbus master that shares no code with it. mbpoll() runs the
// program once against a terminal path, and values() turns its printout into a map from reference
// to value.
class TestSimMbpoll : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shouldReadMeasurementRegisters();
    void shouldWriteParameterThroughLink();
};

void TestSimMbpoll::initTestCase()
{
    // A skip in initTestCase skips every test of the class, so a machine without mbpoll reports no
    // failures.
    if (QStandardPaths::findExecutable("mbpoll").isEmpty())
        QSKIP("mbpoll is not installed (./test.sh installs it)");
}

void TestSimMbpoll::shouldReadMeasurementRegisters()
{
    SimProcess sim;
    QVERIFY(sim.start({"--fixed", "--moisture", "2534", "--temperature", "2150"}));

    // Reference 1 is register 0, so the two references are the moisture and the temperature.
    const Run run = mbpoll({"-t", "4", "-r", "1", "-c", "2", sim.path()});

    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    QCOMPARE(values(run.output), (QMap<int, int>{{1, 2534}, {2, 2150}}));
}

void TestSimMbpoll::shouldWriteParameterThroughLink()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("com5");
    SimProcess sim;
    QVERIFY(sim.start({"--fixed", "--link", link}));

    // Parameter 3 is written at 0x0A06 = 2566 and read at register 5, reference 6.
    const Run write = mbpoll({"-t", "4", "-0", "-r", "2566", link, "123"});
    QVERIFY2(write.exitCode == 0, qPrintable(write.output));
    QVERIFY2(write.output.contains("Written 1 references"), qPrintable(write.output));

    // References 5 to 7 are registers 4 to 6, parameters 2 to 4. The neighbours still hold their
    // default of 10000, so the write changed only the middle one.
    const Run read = mbpoll({"-t", "4", "-r", "5", "-c", "3", link});
    QVERIFY2(read.exitCode == 0, qPrintable(read.output));
    QCOMPARE(values(read.output), (QMap<int, int>{{5, 10000}, {6, 123}, {7, 10000}}));
}

QTEST_GUILESS_MAIN(TestSimMbpoll)
#include "tst_simmbpoll.moc"
