// The files the window writes while it polls the simulated sensor, when the file is not what it
// should be: a traffic log or a recording given a FIFO (nobody reading, or a reader that stops
// or goes away) or a device is refused at once with the reason, and polling goes on; a traffic
// log that stops writing (the disk full, its folder removed) says so in a box that blocks
// nothing; the monitor's 保存… on a full disk leaves the old file whole. A full disk is a file
// size limit (RLIMIT_FSIZE): the kernel takes part of a write and then refuses, as a disk that
// fills up does, for root as for anyone.
#include "modalcloser.h"
#include "nopermissionoverride.h"
#include "simframes.h"
#include "simprocess.h"
#include "sizelimit.h"
#include "ui/commandline.h"
#include "ui/monitorfeed.h"
#include "ui/monitorwindow.h"
#include "ui/startoptions.h"
#include "ui/trendwindow.h"
#include "windowrig.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A FIFO at `path`, and (when asked) a reader that holds it open without reading.
struct Fifo
{
    explicit Fifo(const QString& path, bool withReader)
    {
        made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        if (made && withReader)
            reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    }
    ~Fifo()
    {
        if (reader >= 0)
            ::close(reader);
    }
    // What a reader got: -1 where there is no reader, else the bytes that came (0: none ever).
    ssize_t received() const
    {
        if (reader < 0)
            return -1;
        char buffer[256];
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        return n < 0 ? 0 : n;
    }
    bool made = false;
    int reader = -1;
};

// The polling goes on: the counter and the simulator's answers grow by `more`.
bool pollsOn(WindowRig& rig, SimProcess& sim, int more)
{
    const int counter = rig.counter();
    const int answered = framesOf(sim).answered;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QTest::qWait(20);
        if (rig.counter() >= counter + more && framesOf(sim).answered >= answered + more)
            return true;
    }
    return false;
}

// The box a stopped traffic log shows, once it is up.
QMessageBox* logBox(WindowRig& rig)
{
    return rig.window().findChild<QMessageBox*>(QStringLiteral("msgTrafficLog"));
}

} // namespace

class TestFileFaults : public QObject
{
    Q_OBJECT

private slots:
    // A FIFO nobody reads used to hold open() before the window came; a reader that stopped
    // held write() after 64 KiB; one that went away ended the tool with SIGPIPE.
    void trafficLogRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO nobody reads") << "fifo";
        QTest::newRow("FIFO whose reader never reads") << "fifo+reader";
        QTest::newRow("FIFO whose reader goes away") << "fifo+gone";
        QTest::newRow("/dev/full") << "device";
    }
    void trafficLogRefusesWhatIsNoFile()
    {
        QFETCH(QString, kind);
        WindowRig rig;
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--link"), rig.com5(), QStringLiteral("--fixed")}));
        ModalCloser closer;
        QVERIFY(rig.open());
        QTemporaryDir dir;
        QString path = QStringLiteral("/dev/full");
        std::unique_ptr<Fifo> fifo;
        if (kind != "device") {
            path = dir.filePath(QStringLiteral("traffic.log"));
            fifo = std::make_unique<Fifo>(path, kind != "fifo");
            QVERIFY(fifo->made);
        }
        applyCommandLine(rig.window(), parseCommandLine({QStringLiteral("qx7719k-tool"),
                                                         QStringLiteral("--traffic-log"), path}));
        if (kind == "fifo+gone") {
            ::close(fifo->reader);
            fifo->reader = -1;
        }
        QVERIFY(!rig.window().monitorFeed().logging());
        QTRY_COMPARE_WITH_TIMEOUT(closer.count(), 1, 10000);
        QCOMPARE(closer.last().text, QStringLiteral("无法打开通信日志文件 ") + path +
                                         QStringLiteral("（不是普通文件，管道和设备不能写入），"
                                                        "本次运行不写日志。"));

        rig.startPolling(QStringLiteral("50"));
        QVERIFY(pollsOn(rig, sim, 10));
        rig.click(QStringLiteral("cmdStopOnce"));
        if (fifo && fifo->reader >= 0)
            QCOMPARE(fifo->received(), ssize_t(0)); // nothing ever went into the pipe
        QVERIFY(fifo == nullptr || std::filesystem::is_fifo(path.toStdString()));
        QCOMPARE(closer.count(), 1);
    }

    // 开始记录 onto a FIFO (after 是 to the replace question) used to hold the window in open().
    void recordingRefusesAFifo_data()
    {
        QTest::addColumn<bool>("withReader");
        QTest::newRow("nobody reads") << false;
        QTest::newRow("a reader that goes away") << true;
    }
    void recordingRefusesAFifo()
    {
        QFETCH(bool, withReader);
        WindowRig rig;
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--link"), rig.com5(), QStringLiteral("--fixed")}));
        ModalCloser closer;
        QVERIFY(rig.open());
        TrendWindow* trend = rig.window().showTrend();
        QVERIFY(trend);
        rig.startPolling(QStringLiteral("50"));
        QVERIFY(pollsOn(rig, sim, 3));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("recording.csv"));
        Fifo fifo(path, withReader);
        QVERIFY(fifo.made);
        trend->startRecording(path);
        if (withReader) {
            ::close(fifo.reader);
            fifo.reader = -1;
        }
        // The box is modal to the trend window only; the closer takes it.
        QTRY_COMPARE_WITH_TIMEOUT(closer.count(), 1, 10000);
        QCOMPARE(closer.last().text, QStringLiteral("无法创建记录文件“") + path +
                                         QStringLiteral("”：不是普通文件，管道和设备不能写入。"));
        QVERIFY(!rig.window().trendFeed().recorder().isOpen());
        QVERIFY(pollsOn(rig, sim, 10));
        rig.click(QStringLiteral("cmdStopOnce"));
        QVERIFY(std::filesystem::is_fifo(path.toStdString()));
    }

    // A log that stops used to say so on stderr only, and a log in a removed folder went on
    // into a deleted file without a word.
    void trafficLogThatStopsSaysSo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the disk fills up") << "full"
                                           << "文件超出允许的大小";
        QTest::newRow("its folder is removed") << "removed"
                                               << "文件或它所在的文件夹已被删除";
    }
    void trafficLogThatStopsSaysSo()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        WindowRig rig;
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--link"), rig.com5(), QStringLiteral("--fixed")}));
        ModalCloser closer;
        QVERIFY(rig.open());
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/traffic.log");
        applyCommandLine(rig.window(), parseCommandLine({QStringLiteral("qx7719k-tool"),
                                                         QStringLiteral("--traffic-log"), path}));
        QVERIFY(rig.window().monitorFeed().logging());
        rig.startPolling(QStringLiteral("50"));
        QVERIFY(pollsOn(rig, sim, 3));

        std::unique_ptr<SizeLimit> limit;
        if (kind == "full") {
            // Room for less than one more line.
            limit = std::make_unique<SizeLimit>(rlim_t(QFileInfo(path).size() + 20));
            QVERIFY(limit->set());
        } else {
            QVERIFY(QDir(folder).removeRecursively());
        }
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((box = logBox(rig)) != nullptr, 10000);
        if (limit)
            limit->lift();
        QCOMPARE(box->text(), QStringLiteral("写通信日志文件 ") + path + QStringLiteral(" 失败（") +
                                  reason + QStringLiteral("），日志已停止。"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        // The box blocks nothing: no modal box is up and the window goes on polling.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(!rig.window().monitorFeed().logging());
        QVERIFY(pollsOn(rig, sim, 10));
        rig.click(QStringLiteral("cmdStopOnce"));
        // One box, however many rows came after the stop.
        QCOMPARE(rig.window().findChildren<QMessageBox*>(QStringLiteral("msgTrafficLog")).size(),
                 qsizetype(1));
        QCOMPARE(closer.count(), 0);
        if (kind == "full") {
            // The log keeps whole lines only: the one that hit the limit is not half there.
            const QByteArray log = readAll(path);
            QVERIFY(log.endsWith('\n'));
            for (const QByteArray& line : log.split('\n')) {
                if (!line.isEmpty())
                    QCOMPARE(line.count('\t'), qsizetype(3));
            }
        }
    }

    // A folder whose name is not UTF-8 (bytes from another locale) used to be reported missing,
    // with U+FFFD in its name: the name is kept as its bytes from argv to open().
    void trafficLogInAFolderNamedInAnotherEncoding()
    {
        WindowRig rig;
        QVERIFY(rig.open());
        QTemporaryDir dir;
        // "été" in Latin-1, which is no UTF-8.
        const QByteArray folder = QFile::encodeName(dir.path()) + "/\xE9t\xE9";
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        const QByteArray file = folder + "/traffic.log";
        const CommandLine line = parseCommandLine(
            {QStringLiteral("qx7719k-tool"), QStringLiteral("--traffic-log"), argumentText(file)});
        QVERIFY2(line.error.isEmpty(), qPrintable(line.error));
        QString error;
        QVERIFY2(rig.window().monitorFeed().openLog(line.trafficLog, &error), qPrintable(error));
        struct stat st
        {
        };
        QCOMPARE(::stat(file.constData(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        // A message names it with the bytes written out, not as U+FFFD.
        QCOMPARE(argumentShown(line.trafficLog),
                 dir.path() + QStringLiteral("/\\xE9t\\xE9/traffic.log"));
    }

    // 保存… over an old file on a full disk used to leave it cut in the middle of a character,
    // with "Unknown error"; a new file was left truncated.
    void monitorSaveOnAFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("oldExists");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("room");
        QTest::newRow("text over an old file, no room") << true << int(SaveFormat::Text) << 0;
        QTest::newRow("text over an old file, room for 100 bytes")
            << true << int(SaveFormat::Text) << 100;
        QTest::newRow("CSV over an old file, room for 101 bytes")
            << true << int(SaveFormat::Csv) << 101;
        QTest::newRow("text as a new file, room for 100 bytes")
            << false << int(SaveFormat::Text) << 100;
    }
    void monitorSaveOnAFullDiskKeepsTheOldFile()
    {
        QFETCH(bool, oldExists);
        QFETCH(int, format);
        QFETCH(int, room);
        WindowRig rig;
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--link"), rig.com5(), QStringLiteral("--fixed")}));
        ModalCloser closer;
        QVERIFY(rig.open());
        MonitorWindow& monitor = rig.window().openMonitor();
        rig.startPolling(QStringLiteral("50"));
        QVERIFY(pollsOn(rig, sim, 10));
        rig.click(QStringLiteral("cmdStopOnce"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rows.txt"));
        const QByteArray old = QStringLiteral("旧的记录：01 03 04 09 E6 08 66\n第二行\n").toUtf8();
        if (oldExists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QString error;
        bool saved = true;
        {
            SizeLimit limit{rlim_t(room)};
            QVERIFY(limit.set());
            saved = monitor.saveRows(path, SaveFormat(format), &error);
        }
        QVERIFY(!saved);
        QCOMPARE(error, QStringLiteral("文件超出允许的大小"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 before);
        if (oldExists)
            QCOMPARE(readAll(path), old);
        // With room again the same save goes through and replaces the old file.
        QVERIFY2(monitor.saveRows(path, SaveFormat(format), &error), qPrintable(error));
        QVERIFY(readAll(path).size() > 200);
        QCOMPARE(closer.count(), 0);
    }

    // The reason of a failed save is Chinese, never the system's "Read-only file system".
    void monitorSaveGivesTheReasonInChinese_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "missing"
                                        << "文件夹不存在";
        QTest::newRow("folder without write permission") << "readonly"
                                                         << "没有权限";
        QTest::newRow("a FIFO in its place") << "fifo"
                                             << "不是普通文件，管道和设备不能写入";
    }
    void monitorSaveGivesTheReasonInChinese()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        WindowRig rig;
        ModalCloser closer;
        QVERIFY(rig.open());
        MonitorWindow& monitor = rig.window().openMonitor();
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("missing/rows.txt"));
        std::unique_ptr<NoPermissionOverride> unprivileged;
        std::unique_ptr<Fifo> fifo;
        if (kind == "readonly") {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("ro"))));
            QCOMPARE(
                ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("ro"))).constData(), 0555),
                0);
            path = dir.filePath(QStringLiteral("ro/rows.txt"));
            unprivileged = std::make_unique<NoPermissionOverride>();
            if (::geteuid() == 0 && !unprivileged->lowered())
                QSKIP("root without capabilities to drop writes anywhere");
        } else if (kind == "fifo") {
            path = dir.filePath(QStringLiteral("rows.txt"));
            fifo = std::make_unique<Fifo>(path, false);
            QVERIFY(fifo->made);
        }
        QString error;
        QVERIFY(!monitor.saveRows(path, SaveFormat::Text, &error));
        unprivileged.reset();
        QCOMPARE(error, reason);
        if (fifo)
            QVERIFY(std::filesystem::is_fifo(path.toStdString()));
        QCOMPARE(closer.count(), 0);
    }
};

QTEST_MAIN(TestFileFaults)
#include "tst_filefaults.moc"
