// The trend and its recording end to end: the real tool window (menu bar and all) polling the
// simulated sensor on a pseudo-terminal, the trend window opened with Ctrl+T, recordings
// started through the file dialog as a user does. The rows are checked against the replies the
// window showed in txtState and the texts of its value boxes at that moment; an unplugged
// sensor must leave one gap in the rows and in the plot; files that cannot be written must stop
// the recording with the message; and a tool killed with SIGKILL must leave a valid file.
#include "modalcloser.h"
#include "nopermissionoverride.h"
#include "simprocess.h"
#include "trend/trendring.h"
#include "ui/mainwindow.h"
#include "ui/trendfeed.h"
#include "ui/trendwindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QString kHeader = QStringLiteral(
    "time,station,moisture_percent,temperature_celsius,moisture_register,temperature_register");

struct Row
{
    qint64 ms = 0;
    QStringList fields;
};

// The rows of a recording; false when a line is not six fields with a valid time, or the file
// does not end with a whole line.
bool readRecording(const QString& path, QList<Row>& rows, QString* why = nullptr)
{
    rows.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = f.readAll();
    const auto fail = [&](const QString& w) {
        if (why)
            *why = w;
        return false;
    };
    if (all.isEmpty() || !all.endsWith('\n'))
        return fail(QStringLiteral("no whole last line"));
    const QList<QByteArray> lines = all.left(all.size() - 1).split('\n');
    if (QString::fromUtf8(lines.first()) != kHeader)
        return fail(QStringLiteral("header: ") + QString::fromUtf8(lines.first()));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = QString::fromUtf8(lines[i]).split(QLatin1Char(','));
        const QDateTime t = QDateTime::fromString(fields.value(0), Qt::ISODateWithMs);
        if (fields.size() != 6 || !t.isValid() || fields[0].size() != 29)
            return fail(QStringLiteral("line ") + QString::number(i) + ": " + lines[i]);
        rows.append(Row{t.toMSecsSinceEpoch(), fields});
    }
    return true;
}

// What the window showed for one reply: txtState and the two value boxes after the handler.
struct Shown
{
    QString reply;
    QString moisture;
    QString temperature;
};

// Hundredths of a number text ("05.34", "-0.26"), exactly.
int hundredths(const QString& text)
{
    return static_cast<int>(std::lround(text.toDouble() * 100));
}

class TrendRig
{
public:
    TrendRig()
    {
        QFile file(m_dir.filePath(QStringLiteral("comm.set")));
        if (file.open(QIODevice::WriteOnly))
            file.write("5,9600\r\n");
    }

    bool open(const QStringList& simArgs = {})
    {
        if (!sim.start(
                QStringList{QStringLiteral("--link"), m_dir.filePath(QStringLiteral("com5"))} +
                simArgs))
            return false;
        top = std::make_unique<MainWindow>(m_dir.path().toStdString());
        top->show();
        top->activateWindow();
        return QTest::qWaitForWindowActive(top.get());
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    MainWindow& main() { return *top; }
    TrendWindow* trend() { return top->findChild<TrendWindow*>(); }
    template <typename T = QWidget> T* find(const QString& name)
    {
        return main().findChild<T*>(name);
    }
    void click(const QString& name) { QTest::mouseClick(find(name), Qt::LeftButton); }
    void startPolling(const QString& ms)
    {
        find<QLineEdit>(QStringLiteral("txtTimerSet"))->setText(ms);
        click(QStringLiteral("cmdOneM"));
    }
    int counter() { return find<QLabel>(QStringLiteral("lblCounter"))->text().toInt(); }
    const trend::TrendRing& ring() { return main().trendFeed().ring(); }
    QString recordState()
    {
        return trend()->findChild<QLabel*>(QStringLiteral("lblRecord"))->text();
    }
    QPushButton* recordButton()
    {
        return trend()->findChild<QPushButton*>(QStringLiteral("cmdRecord"));
    }

    // 开始记录, then the dialog's proposal replaced by `file` and accepted, as a user types it.
    bool record(const QString& file)
    {
        QTest::mouseClick(recordButton(), Qt::LeftButton);
        auto* dialog = trend()->findChild<QFileDialog*>(QStringLiteral("dlgRecord"));
        if (dialog == nullptr || !dialog->isVisible())
            return false;
        proposed = dialog->selectedFiles().value(0);
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept(); // what the dialog's 保存 button does
        return true;
    }

    // Opens Combo1's list and clicks entry `index` (0 is COM1), as a user chooses a port.
    void choosePort(int index)
    {
        auto* list = find<QComboBox>(QStringLiteral("Combo1"));
        list->showPopup();
        QAbstractItemView* view = list->view();
        const QRect item = view->visualRect(list->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
    }

    SimProcess sim;
    std::unique_ptr<MainWindow> top;
    QString proposed;

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestTrendE2E : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A home of our own: the dialog's documents folder and the settings file live there.
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")).toUtf8());
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("Documents")));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                 m_home.filePath(QStringLiteral("Documents")));
    }

    void shouldRecordEveryReplyAsTheBoxesShowIt()
    {
        TrendRig rig;
        QVERIFY(rig.open());
        QAction* action = rig.top->findChild<QAction*>(QStringLiteral("actTrend"));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("数据曲线"));
        QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
        QTest::keyClick(rig.top.get(), Qt::Key_T, Qt::ControlModifier);
        QTRY_VERIFY(rig.trend() && rig.trend()->isVisible());
        QVERIFY(rig.trend()->isWindow());

        const QString file = rig.path(QStringLiteral("replies.csv"));
        QVERIFY(rig.record(file));
        QVERIFY(QRegularExpression(QStringLiteral("^%1/qx7719k-\\d{8}-\\d{6}\\.csv$")
                                       .arg(QRegularExpression::escape(
                                           m_home.filePath(QStringLiteral("Documents")))))
                    .match(rig.proposed)
                    .hasMatch());
        QVERIFY(rig.recordState().startsWith(QStringLiteral("记录中：") + file));

        // Each whole reply, with the two boxes as the handler left them.
        QList<Shown> shown;
        auto* state = rig.find<QPlainTextEdit>(QStringLiteral("txtState"));
        QObject::connect(state, &QPlainTextEdit::textChanged, state, [&] {
            if (state->toPlainText().isEmpty())
                return;
            QTimer::singleShot(0, state, [&] {
                shown.append({state->toPlainText(),
                              rig.find<QLineEdit>(QStringLiteral("txtValue(0)"))->text(),
                              rig.find<QLineEdit>(QStringLiteral("txtValue(1)"))->text()});
            });
        });
        const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
        rig.startPolling(QStringLiteral("100"));
        // The sensor's own slow drift, and now and then values of every kind: negative,
        // above the 30000 limit, zero, large moisture.
        const int values[][2] = {{2534, 65336}, {0, 30001}, {65535, 0}, {7, 65510}, {1234, 2999}};
        for (const auto& v : values) {
            const qsizetype before = shown.size();
            QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= before + 8, 20000);
            QVERIFY(rig.sim.command(QStringLiteral("set 0 %1").arg(v[0])));
            QVERIFY(rig.sim.command(QStringLiteral("set 1 %1").arg(v[1])));
        }
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 50, 20000);
        rig.click(QStringLiteral("cmdStopOnce"));
        // The last request's reply, then the recording's end.
        QTRY_VERIFY(!state->toPlainText().isEmpty());
        QTRY_COMPARE(qsizetype(rig.ring().size()), shown.size());
        QTest::mouseClick(rig.recordButton(), Qt::LeftButton);
        QCOMPARE(rig.recordState(), QStringLiteral("未记录"));
        const qint64 endMs = QDateTime::currentMSecsSinceEpoch();

        QList<Row> rows;
        QString why;
        QVERIFY2(readRecording(file, rows, &why), qPrintable(why));
        QCOMPARE(rows.size(), shown.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QStringList& f = rows[i].fields;
            const QStringList bytes = shown[i].reply.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QCOMPARE(bytes.size(), 9);
            const QString line =
                QStringLiteral("row %1: ").arg(i) + f.join(',') + " / " + shown[i].reply;
            QVERIFY2(f[1] == QString::number(bytes[0].toInt(nullptr, 16)), qPrintable(line));
            QVERIFY2(f[4] == bytes[3] + bytes[4], qPrintable(line));
            QVERIFY2(f[5] == bytes[5] + bytes[6], qPrintable(line));
            QVERIFY2(hundredths(f[2]) == hundredths(shown[i].moisture), qPrintable(line));
            QVERIFY2(hundredths(f[3]) == hundredths(shown[i].temperature), qPrintable(line));
            QVERIFY2(rows[i].ms >= startMs && rows[i].ms <= endMs, qPrintable(line));
            if (i > 0)
                QVERIFY2(rows[i].ms >= rows[i - 1].ms, qPrintable(line));
        }
        // Every kind of value came through, the sign included.
        const auto has = [&](const QString& box) {
            return std::any_of(shown.begin(), shown.end(),
                               [&](const Shown& s) { return s.temperature == box; });
        };
        QVERIFY(has(QStringLiteral("-02.00")));
        QVERIFY(has(QStringLiteral("-355.35")));
        QVERIFY(has(QStringLiteral("-00.26")));
        // The plot shows them too.
        QTRY_VERIFY(rig.trend()->plot()->graph(0)->dataCount() > 0);
    }

    void shouldLeaveAGapWhenTheSensorIsUnplugged()
    {
        TrendRig rig;
        QVERIFY(rig.open());
        TrendWindow* trend = rig.main().showTrend();
        trend->setSpan(TrendWindow::Span::All);
        const QString file = rig.path(QStringLiteral("gap.csv"));
        QVERIFY(rig.record(file));
        ModalCloser closer; // the closed port's message on the first poll after the unplug
        rig.startPolling(QStringLiteral("50"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.ring().size() >= 30, 20000);

        QVERIFY(rig.sim.command(QStringLiteral("unplug")));
        const qint64 pulledMs = QDateTime::currentMSecsSinceEpoch();
        QTRY_VERIFY(!rig.main().serialControl().portOpen());
        const std::size_t before = rig.ring().size();
        // Away for a second of polls that send nothing.
        QSignalSpy ticks(rig.main().findChild<QTimer*>(QStringLiteral("Timer2")), &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 25, 10000);
        // No point for more than three intervals: the recording says it waits.
        QTRY_VERIFY_WITH_TIMEOUT(rig.recordState().startsWith(QStringLiteral("记录暂停")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(closer.count(), 1, 10000);
        QCOMPARE(closer.last().text, QStringLiteral("打开串口出错，请确定串口是否已被占用"));

        QVERIFY(rig.sim.command(QStringLiteral("plug")));
        const qint64 backMs = QDateTime::currentMSecsSinceEpoch();
        rig.choosePort(4);
        QVERIFY(rig.main().serialControl().portOpen());
        QTRY_VERIFY_WITH_TIMEOUT(rig.ring().size() >= before + 30, 20000);
        QTRY_VERIFY(rig.recordState().startsWith(QStringLiteral("记录中：") + file));
        rig.click(QStringLiteral("cmdStopOnce"));
        QTest::mouseClick(rig.recordButton(), Qt::LeftButton);

        // One file; the rows jump once over the time the sensor was away.
        QList<Row> rows;
        QString why;
        QVERIFY2(readRecording(file, rows, &why), qPrintable(why));
        QCOMPARE(qsizetype(rows.size()), qsizetype(rig.ring().size()));
        qsizetype jumps = 0;
        qsizetype jumpAt = -1;
        for (qsizetype i = 1; i < rows.size(); ++i) {
            if (rows[i].ms - rows[i - 1].ms > 1000) {
                ++jumps;
                jumpAt = i;
            }
        }
        QCOMPARE(jumps, qsizetype(1));
        QVERIFY(rows[jumpAt - 1].ms <= pulledMs && rows[jumpAt].ms >= backMs);
        // The ring breaks the line there, and the plot's line has a hole at that time.
        QVERIFY(rig.ring().at(std::size_t(jumpAt)).startsSegment);
        trend->redraw();
        const auto data = trend->plot()->graph(0)->data();
        bool hole = false;
        for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
            if (std::isnan(it->value) && it->key * 1000 >= rows[jumpAt - 1].ms - 1 &&
                it->key * 1000 <= rows[jumpAt].ms + 1)
                hole = true;
        }
        QVERIFY(hole);
    }

    void shouldStopWithTheMessageWhenTheFileCannotBeWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a device (/dev/full) instead of a file") << "full";
        QTest::newRow("read-only folder") << "readonly";
        QTest::newRow("size limit reached while recording") << "limit";
    }
    void shouldStopWithTheMessageWhenTheFileCannotBeWritten()
    {
        QFETCH(QString, kind);
        TrendRig rig;
        QVERIFY(rig.open());
        rig.main().showTrend();
        rig.startPolling(QStringLiteral("100"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.ring().size() >= 3, 20000);

        QString file;
        QString message;
        std::unique_ptr<NoPermissionOverride> unprivileged;
        QList<Row> rowsBefore;
        rlimit oldLimit{};
        if (kind == "full") {
            // A recording goes into a regular file only. The dialog would ask before it replaced
            // a file (and append .csv), so the path goes in as its accept hands it on.
            file = QStringLiteral("/dev/full");
            rig.trend()->startRecording(file);
            message =
                QStringLiteral("无法创建记录文件“/dev/full”：不是普通文件，管道和设备不能写入。");
        } else if (kind == "readonly") {
            const QString folder = rig.path(QStringLiteral("readonly"));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(qPrintable(folder), 0555) == 0);
            unprivileged = std::make_unique<NoPermissionOverride>();
            if (::geteuid() == 0 && !unprivileged->lowered())
                QSKIP("root without capabilities to drop writes anywhere");
            file = folder + QStringLiteral("/x.csv");
            QVERIFY(rig.record(file));
            message = QStringLiteral("无法创建记录文件“") + file + QStringLiteral("”：没有权限。");
        } else {
            file = rig.path(QStringLiteral("limited.csv"));
            QVERIFY(rig.record(file));
            const std::size_t start = rig.ring().size();
            QTRY_VERIFY_WITH_TIMEOUT(rig.ring().size() >= start + 5, 20000);
            QString why;
            QVERIFY2(readRecording(file, rowsBefore, &why), qPrintable(why));
            // The next row passes the limit half-way: the kernel takes part of it.
            ::getrlimit(RLIMIT_FSIZE, &oldLimit);
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit = oldLimit;
            limit.rlim_cur = rlim_t(QFileInfo(file).size() + 20);
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
            message = QStringLiteral("记录文件“") + file +
                      QStringLiteral("”写入失败：文件超出允许的大小。"
                                     "记录已停止，已写入的行保留在文件中。");
        }
        QMessageBox* box = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (box = rig.trend()->findChild<QMessageBox*>(QStringLiteral("msgRecord"))) != nullptr,
            10000);
        if (kind == "limit")
            ::setrlimit(RLIMIT_FSIZE, &oldLimit);
        unprivileged.reset();
        QCOMPARE(box->text(), message);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QVERIFY(!rig.main().trendFeed().recorder().isOpen());
        QCOMPARE(rig.recordButton()->text(), QStringLiteral("开始记录"));
        QCOMPARE(rig.recordState(), QStringLiteral("记录已停止：") + message);
        // The main window goes on polling: the box is modal to the trend window only.
        const int polls = rig.counter();
        QTRY_VERIFY_WITH_TIMEOUT(rig.counter() >= polls + 3, 10000);
        box->close();
        if (kind == "limit") {
            // The rows written before stay, whole; the failed one is not half there.
            QList<Row> after;
            QString why;
            QVERIFY2(readRecording(file, after, &why), qPrintable(why));
            QVERIFY(after.size() >= rowsBefore.size());
            for (qsizetype i = 0; i < rowsBefore.size(); ++i)
                QCOMPARE(after[i].fields, rowsBefore[i].fields);
        }
    }

    // Killed with SIGKILL at moments of a random row count, a running recording leaves a file of
    // whole lines that lacks at most the last second.
    void shouldLeaveAValidFileWhenKilled()
    {
        QTemporaryDir dir;
        QFile settings(dir.filePath(QStringLiteral("comm.set")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("5,9600\r\n");
        settings.close();
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--link"), dir.filePath(QStringLiteral("com5"))}));
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("seed %u", seed);
        QRandomGenerator rng(seed);
        for (int kill = 0; kill < 4; ++kill) {
            const QString file = dir.filePath(QStringLiteral("killed%1.csv").arg(kill));
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QStringLiteral(QX_TRENDCHILD_PATH), {dir.path(), file});
            QVERIFY(child.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 20000);
            QCOMPARE(child.readLine().trimmed(), QByteArray("recording"));
            const int rowsWanted = 10 + int(rng.bounded(60));
            QList<Row> rows;
            QTRY_VERIFY_WITH_TIMEOUT(readRecording(file, rows) && rows.size() >= rowsWanted, 30000);
            const qint64 killedMs = QDateTime::currentMSecsSinceEpoch();
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            QString why;
            QVERIFY2(readRecording(file, rows, &why), qPrintable(why));
            QVERIFY(rows.size() >= rowsWanted);
            QVERIFY2(rows.last().ms >= killedMs - 1000,
                     qPrintable(QStringLiteral("last row %1 ms before the kill")
                                    .arg(killedMs - rows.last().ms)));
        }
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestTrendE2E)
#include "tst_trend_e2e.moc"
