// The tool as a user starts it, as its own process from a folder of its own: a command line it
// cannot take is refused with its Chinese message and exit code 2 even where there is no display
// (no window system is touched before the line is read); a traffic log on a pipe is refused at
// start with the reason, and the tool goes on with SIGPIPE ignored, so no reader that goes away
// can end it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {

// The tool copied into `dir`, so its comm.set and settings stay in the test's folder.
QString toolIn(const QTemporaryDir& dir)
{
    const QString copy = dir.filePath(QStringLiteral("qx7719k-tool"));
    if (!QFile::exists(copy))
        QFile::copy(QStringLiteral(QX_TOOL_PATH), copy);
    return copy;
}

QProcessEnvironment environment(const QTemporaryDir& dir, bool display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (display)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// The signals a process ignores, from the kernel's own account of it.
quint64 ignoredSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

} // namespace

class TestToolProcess : public QObject
{
    Q_OBJECT

private slots:
    void shouldRefuseTheLineWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "未知的命令行选项：bogus";
        QTest::newRow("--monitor=1") << QStringList{"--monitor=1"} << "选项 --monitor 不带值";
        QTest::newRow("--trend=yes") << QStringList{"--trend=yes"} << "选项 --trend 不带值";
        QTest::newRow("a second --traffic-log")
            << QStringList{"--traffic-log", "a.log", "--traffic-log", "b.log"}
            << "选项 --traffic-log 只能给一次";
        QTest::newRow("--traffic-log without a file")
            << QStringList{"--traffic-log"} << "选项 --traffic-log 需要一个文件名";
        QTest::newRow("stray argument") << QStringList{"COM5"} << "多余的命令行参数：COM5";
    }
    void shouldRefuseTheLineWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QProcess tool;
        tool.setWorkingDirectory(dir.path());
        tool.setProcessEnvironment(environment(dir, false));
        tool.start(toolIn(dir), arguments);
        QVERIFY(tool.waitForFinished(30000));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 2);
        QVERIFY2(err.startsWith(QStringLiteral("qx7719k-tool: ") + message), qPrintable(err));
        // Neither log was made: a refused line does nothing.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a.log"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("b.log"))));
    }

    // `--traffic-log /dev/stdout | head -3` used to end the tool with SIGPIPE once head exited,
    // and a FIFO nobody reads held the start in open() before any window came.
    void shouldRefuseALogOnAPipeAndIgnoreSigpipe_data()
    {
        QTest::addColumn<QString>("log");
        QTest::newRow("/dev/stdout, a pipe to this test") << "/dev/stdout";
        QTest::newRow("a FIFO nobody reads") << "fifo";
    }
    void shouldRefuseALogOnAPipeAndIgnoreSigpipe()
    {
        QFETCH(QString, log);
        QTemporaryDir dir;
        if (log == "fifo") {
            log = dir.filePath(QStringLiteral("traffic.log"));
            QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
        }
        QProcess tool;
        tool.setWorkingDirectory(dir.path());
        tool.setProcessEnvironment(environment(dir, true));
        // Its standard output is a pipe to this test.
        tool.start(toolIn(dir), {QStringLiteral("--traffic-log"), log});
        QVERIFY(tool.waitForStarted(30000));
        QString err;
        const QString refusal =
            QStringLiteral("无法打开通信日志文件 ") + log +
            QStringLiteral("（不是普通文件，管道和设备不能写入），本次运行不写日志。");
        QDeadlineTimer deadline(30000);
        while (!err.contains(refusal) && !deadline.hasExpired() &&
               tool.state() == QProcess::Running) {
            tool.waitForReadyRead(100);
            err += QString::fromUtf8(tool.readAllStandardError());
        }
        QVERIFY2(err.contains(refusal), qPrintable(err));
        QCOMPARE(tool.state(), QProcess::Running);
        QVERIFY(ignoredSignals(tool.processId()) & (quint64(1) << (SIGPIPE - 1)));
        // Its output pipe loses its reader; the tool is still there.
        tool.closeReadChannel(QProcess::StandardOutput);
        QCOMPARE(tool.state(), QProcess::Running);
        tool.terminate();
        QVERIFY(tool.waitForFinished(30000));
    }
};

QTEST_GUILESS_MAIN(TestToolProcess)
#include "tst_toolprocess.moc"
