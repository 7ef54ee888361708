// The line monitor's window on the real main window over a pseudo-terminal, the test playing
// the sensor: counting from start-up with the monitor never opened, rows kept only while it is
// open, pause (rows counted, view still), clear, copy, save as text and CSV, the settable
// time-out (also when the next request leaves before it is noticed), the latency status place, its
// size and place kept between runs, and the command line (--monitor, --traffic-log with a file that
// cannot be opened). The request and reply bytes are literals; their CRCs come from the bitwise
// reference.
#include "linemonitor/rowtext.h"
#include "modalcloser.h"
#include "programdir.h"
#include "ptypair.h"
#include "referenceframes.h"
#include "ui/commandline.h"
#include "ui/mainwindow.h"
#include "ui/monitorwindow.h"
#include "ui/startoptions.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTextBoundaryFinder>
#include <QtTest>

#include <memory>

namespace {

// Station 1, function 03, start register 0, two registers, then the CRC with its low byte first.
// The explanation column checked further down spells out the same numbers.
const std::vector<std::uint8_t> kPoll = {0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
// Four data bytes follow the count byte 04: 09 C4 is 2500, shown as 25.00, and 08 66 is 2150,
// shown as 21.50. Changing them means changing the values expected in poll() and in the
// explanation text.
const std::vector<std::uint8_t> kReply =
    reference::withCrc({0x01, 0x03, 0x04, 0x09, 0xC4, 0x08, 0x66}); // 25.00, 21.50
const QString kPollHex = QStringLiteral("01 03 00 00 00 02 C4 0B");

// Two upper-case digits per byte with single spaces between and none at either end, the form the
// monitor's bytes column is compared with. No bytes give an empty string.
QString hex(const std::vector<std::uint8_t>& bytes)
{
    QStringList parts;
    for (std::uint8_t b : bytes)
        parts << QString::asprintf("%02X", b);
    return parts.join(QLatin1Char(' '));
}

// An unreadable file gives an empty list and leaves raw untouched, so a caller's size check fails
// instead of the read. Empty lines are dropped, which also absorbs the newline at the end of the
// file.
QStringList fileLines(const QString& path, QByteArray* raw = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    if (raw)
        *raw = all;
    QStringList lines = QString::fromUtf8(all).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Taking the CR off lets the same expectations serve files with LF and with CRLF endings; raw
    // still holds the bytes as written.
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

// The statistics line as words: the joiners that keep each term on one line taken out.
QString statsWords(const QLabel* label)
{
    // U+2060 is the word joiner and U+00A0 the no-break space. The ideographic space U+3000
    // between terms is left in, so callers can split the result on it.
    return label->text().remove(QChar(0x2060)).replace(QChar(0x00A0), QLatin1Char(' '));
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each one
// starts with a fresh directory, pseudo-terminal and main window. Traffic counts therefore start
// from zero each time.
class TestMonitorWindow : public QObject
{
    Q_OBJECT

private:
    // The window uses the directory and the pseudo-terminal, so it is declared last and is
    // destroyed first.
    std::unique_ptr<ProgramDir> m_dir;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<MainWindow> m_window;

    void openWindow()
    {
        // The old window must be gone before the new one is built: assigning the new pointer alone
        // would construct the second window while the first still had the port open.
        m_window.reset();
        m_window = std::make_unique<MainWindow>(m_dir->path());
        m_window->show();
        // A failed QVERIFY in a helper returns from the helper and not from the test that called
        // it, though the test is still recorded as failed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(m_window->serialControl().portOpen());
    }
    // 单次, as the sensor sees it; answered with the reply unless told not to.
    void poll(bool answer = true)
    {
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("comDoOnce")),
                          Qt::LeftButton);
        // The request is taken off the line whole before any reply is written, so a reply can
        // never come ahead of its request.
        QCOMPARE(m_pty->read(kPoll.size()), kPoll);
        if (answer) {
            QVERIFY(m_pty->write(kReply));
            // This waits for the main window's second value, not for the monitor, which counts a
            // reply later, when the silence after it has passed. Tests that need the count or the
            // rows wait for those themselves.
            QTRY_COMPARE(m_window->text(txtValue(1)), std::string("21.50"));
        }
    }
    const TrafficStats& stats() { return m_window->monitorFeed().stats(); }
    int rows() { return m_window->monitorFeed().model().rowCount(); }
    // The monitor must have been opened first, since monitorWindow() is null until then. A wrong
    // name or type gives null from findChild.
    template <class T = QWidget> T* inMonitor(const char* name)
    {
        return m_window->monitorWindow()->findChild<T*>(QLatin1String(name));
    }

private slots:
    void init()
    {
        // Settings are kept outside the program directory, so what an earlier test stored, such as
        // the monitor's place, would otherwise carry over into this one.
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("qixing-ck"),
                  QStringLiteral("qx7719k-tool"))
            .clear();
        m_dir = std::make_unique<ProgramDir>();
        m_pty = std::make_unique<PtyPair>();
        // The link name com5 and the port number 5 in the settings line belong together. Both must
        // exist before openWindow(), which checks that the port is open as soon as the window is
        // up.
        QVERIFY(m_pty->linkAs(m_dir->path(), "com5"));
        QVERIFY(m_dir->writeSettings("5,9600\r\n"));
        openWindow();
    }
    void cleanup()
    {
        m_window.reset();
        m_pty.reset();
        m_dir.reset();
    }

    // The statistics line wraps between its terms only: no width of the window may split
    // "CRC错误" or part a term from its number. Every place Qt's line breaking may break the
    // shown text is the start of a term.
    void shouldWrapTheStatisticsOnlyBetweenTerms()
    {
        m_window->openMonitor();
        poll();
        QTRY_COMPARE(stats().goodReplies, std::uint64_t(1));
        const QString shown = inMonitor<QLabel>("lblTrafficStats")->text();
        // Splitting on U+3000 gives the terms themselves, for example "CRC错误 0", with the ordinary
        // space back between name and number.
        const QStringList terms =
            statsWords(inMonitor<QLabel>("lblTrafficStats")).split(QChar(0x3000));
        QCOMPARE(terms.size(), qsizetype(6));
        QCOMPARE(terms[2], QStringLiteral("CRC错误 0"));
        QSet<qsizetype> termStarts;
        // Positions are indexes into the raw label text, joiners included, because that is the
        // text Qt breaks. The first term's start, 0, is not needed: the loop below skips it.
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown[i] == QChar(0x3000))
                termStarts << i + 1;
        }
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
        int found = 0;
        // toNextBoundary() gives -1 when there are no more boundaries, and the end of the text is
        // itself a boundary; the two conditions leave out both.
        for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < shown.size();
             at = breaks.toNextBoundary()) {
            // On failure the message shows the text with " | " at the forbidden break.
            QVERIFY2(termStarts.contains(at), qPrintable(shown.left(at) + " | " + shown.mid(at)));
            ++found;
        }
        // Without this count a text with no break at all would pass the loop above.
        QCOMPARE(found, 5); // between each two of the six terms
    }

    void shouldCountFromStartAndKeepRowsOnlyWhileOpen()
    {
        poll();
        poll();
        // Each reply is counted once its silence has passed.
        QTRY_COMPARE(stats().goodReplies, std::uint64_t(2));
        QCOMPARE(stats().requests, std::uint64_t(2));
        QVERIFY(!m_window->monitorWindow());
        QCOMPARE(rows(), 0);

        m_window->openMonitor();
        poll();
        // One row for the request and one for its reply. The two earlier polls, made before the
        // monitor was opened, add none.
        QTRY_COMPARE(rows(), 2);
        const TrafficModel& model = m_window->monitorFeed().model();
        QCOMPARE(model.index(0, int(Column::Bytes)).data().toString(), kPollHex);
        QCOMPARE(model.index(0, int(Column::Direction)).data().toString(), QStringLiteral("发"));
        QCOMPARE(model.index(0, int(Column::Explanation)).data().toString(),
                 QStringLiteral("测量读取，读保持寄存器：站号1，起始寄存器0，数量2"));
        QCOMPARE(model.index(1, int(Column::Bytes)).data().toString(), hex(kReply));
        QCOMPARE(model.index(1, int(Column::Direction)).data().toString(), QStringLiteral("收"));
        QVERIFY(model.index(1, int(Column::Explanation))
                    .data()
                    .toString()
                    .endsWith(QStringLiteral("值：水分25.00%，温度21.50℃")));
        // The count is 3 although the table has the rows of one poll, because the two polls before
        // opening are included.
        const QString counted =
            QStringLiteral("请求 3　正常应答 3　CRC错误 0　异常应答 0　站号或长度不符 0　无应答 0");
        QCOMPARE(statsWords(inMonitor<QLabel>("lblTrafficStats")), counted);
        // The line's menu copies it.
        const QList<QAction*> menu = inMonitor<QLabel>("lblTrafficStats")->actions();
        QCOMPARE(menu.size(), 1);
        QCOMPARE(menu.front()->text(), QStringLiteral("复制统计"));
        // Emptied first, so that text left on the clipboard cannot pass for the copied line.
        QGuiApplication::clipboard()->clear();
        menu.front()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), counted);

        // Closed, it counts on but keeps no rows.
        m_window->monitorWindow()->close();
        poll();
        QTRY_COMPARE(stats().goodReplies, std::uint64_t(4));
        // Checked after the fourth reply has been counted, so its rows would have had their chance
        // to appear. The two old rows stay after closing.
        QCOMPARE(rows(), 2);
        // The window shows what it always shows.
        QCOMPARE(m_window->text(Field::txtState), " " + hex(kReply).toStdString());
        QCOMPARE(m_window->text(Field::txtCommand), kPollHex.toStdString() + ' ');
    }

    void shouldPauseClearCopyAndSave()
    {
        MonitorWindow& monitor = m_window->openMonitor();
        poll();
        poll();
        QTRY_COMPARE(rows(), 4);

        QTest::mouseClick(inMonitor<QPushButton>("cmdPause"), Qt::LeftButton);
        poll();
        QTRY_COMPARE(stats().goodReplies, std::uint64_t(3));
        // Counted, but the view stands still.
        QCOMPARE(rows(), 4);
        QTRY_VERIFY(statsWords(inMonitor<QLabel>("lblTrafficStats"))
                        .startsWith(QStringLiteral("请求 3　正常应答 3")));
        QTest::mouseClick(inMonitor<QPushButton>("cmdPause"), Qt::LeftButton);
        // Compared without waiting: the second click itself must bring in the two rows held back
        // during the pause, taking 4 to 6.
        QCOMPARE(rows(), 6);
        poll();
        QTRY_COMPARE(rows(), 8);

        QTableView* view = monitor.view();
        // Rows 4 and 5 are the request and reply of the third poll, the one made during the pause,
        // so this also shows that the held-back rows are complete.
        view->selectionModel()->select(view->model()->index(4, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(view->model()->index(5, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::mouseClick(inMonitor<QPushButton>("cmdCopy"), Qt::LeftButton);
        const QStringList copied = QApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(copied.size(), 2);
        // mid(2, 4) skips the time and the milliseconds since the request, which differ from run
        // to run, and takes direction, station, function code and bytes.
        QCOMPARE(copied[0].split(QLatin1Char('\t')).mid(2, 4),
                 (QStringList{QStringLiteral("发"), "1", "03", kPollHex}));
        QCOMPARE(copied[1].split(QLatin1Char('\t')).mid(2, 4),
                 (QStringList{QStringLiteral("收"), "1", "03", hex(kReply)}));

        QTemporaryDir out;
        QString error;
        QVERIFY(monitor.saveRows(out.filePath("rows.txt"), SaveFormat::Text, &error));
        const QStringList text = fileLines(out.filePath("rows.txt"));
        // Eight rows and the heading line.
        QCOMPARE(text.size(), 9);
        QCOMPARE(text[0],
                 QStringLiteral("时间\t距请求(ms)\t方向\t站号\t功能码\t字节（十六进制）\t说明"));
        QCOMPARE(text[5], copied[0]);
        QByteArray raw;
        QVERIFY(monitor.saveRows(out.filePath("rows.csv"), SaveFormat::Csv, &error));
        const QStringList csv = fileLines(out.filePath("rows.csv"), &raw);
        // The UTF-8 byte order mark, checked on the raw bytes because decoding may drop it.
        QVERIFY(raw.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(csv.size(), 9);
        QCOMPARE(csv[2].split(QLatin1Char(',')).mid(2, 4),
                 (QStringList{QStringLiteral("收"), "1", "03", hex(kReply)}));
        // The directory "missing" does not exist, so the file cannot be created; the call must
        // return false and fill in the error text.
        QVERIFY(!monitor.saveRows(out.filePath("missing/rows.txt"), SaveFormat::Text, &error));
        QVERIFY(!error.isEmpty());

        QTest::mouseClick(inMonitor<QPushButton>("cmdClear"), Qt::LeftButton);
        QCOMPARE(rows(), 0);
        // Clearing empties the table but leaves the counters, which have a button of their own.
        QCOMPARE(stats().requests, std::uint64_t(4));
        QTest::mouseClick(inMonitor<QPushButton>("cmdResetStats"), Qt::LeftButton);
        QCOMPARE(stats(), TrafficStats{});
        QCOMPARE(statsWords(inMonitor<QLabel>("lblTrafficStats")),
                 QStringLiteral(
                     "请求 0　正常应答 0　CRC错误 0　异常应答 0　站号或长度不符 0　无应答 0"));
    }

    void shouldCountNoReplyAfterTheSetTimeout()
    {
        m_window->openMonitor();
        inMonitor<QSpinBox>("spinTimeout")->setValue(100);
        poll(false);
        QTRY_COMPARE(stats().noReply, std::uint64_t(1));
        QTRY_COMPARE(rows(), 2);
        const TrafficModel& model = m_window->monitorFeed().model();
        QCOMPARE(model.index(1, int(Column::Explanation)).data().toString(),
                 QStringLiteral("无应答：100 ms内未收到应答"));
        // Exactly the set time-out, not the somewhat later moment at which the feed's timer
        // noticed it.
        QCOMPARE(model.index(1, int(Column::SinceRequest)).data().toString(),
                 QStringLiteral("100.0"));
        // The late reply is stray; the window still shows it as always.
        QVERIFY(m_pty->write(kReply));
        QTRY_COMPARE(rows(), 3);
        QVERIFY(model.index(2, int(Column::Explanation))
                    .data()
                    .toString()
                    .startsWith(QStringLiteral("无请求等待应答")));
        QTRY_COMPARE(m_window->text(txtValue(1)), std::string("21.50"));
    }

    void shouldCountTheTimeOutWhenTheNextRequestLeavesFirst()
    {
        // Without a log the time-out may be noticed only when the next request leaves; the row
        // still tells the time-out, at its time, and comes before the next request.
        m_window->openMonitor();
        inMonitor<QSpinBox>("spinTimeout")->setValue(100);
        poll(false);
        // 150 ms is past the 100 ms time-out, so the first request is already lost when the next
        // one leaves, whether or not the feed has noticed.
        QTest::qWait(150);
        poll();
        QTRY_COMPARE(stats().goodReplies, std::uint64_t(1));
        QCOMPARE(stats().noReply, std::uint64_t(1));
        // Request, time-out, request, reply, in that order.
        QTRY_COMPARE(rows(), 4);
        const TrafficModel& model = m_window->monitorFeed().model();
        QCOMPARE(model.index(1, int(Column::Explanation)).data().toString(),
                 QStringLiteral("无应答：100 ms内未收到应答"));
        QCOMPARE(model.index(1, int(Column::SinceRequest)).data().toString(),
                 QStringLiteral("100.0"));
        QCOMPARE(model.index(2, int(Column::Direction)).data().toString(), QStringLiteral("发"));
        QCOMPARE(model.index(3, int(Column::Bytes)).data().toString(), hex(kReply));
    }

    void shouldShowTheLatencyStatus()
    {
        MonitorWindow& monitor = m_window->openMonitor();
        monitor.setLatencyStatus(QStringLiteral("延迟：正常"));
        QCOMPARE(inMonitor<QLabel>("lblLatencyStatus")->text(), QStringLiteral("延迟：正常"));
    }

    void shouldKeepItsSizeAndPlace()
    {
        MonitorWindow& first = m_window->openMonitor();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        const QRect place(120, 140, 640, 320);
        first.setGeometry(place);
        // A window system may apply a new geometry later, so the test waits until it has taken
        // effect before closing; otherwise another place could be stored.
        QTRY_COMPARE(first.geometry(), place);
        first.close();
        // A new main window stands in for the next run of the program. The settings are not
        // cleared here, as init() alone does that, and `first` is not used past this point.
        openWindow();
        MonitorWindow& second = m_window->openMonitor();
        QVERIFY(second.hasStoredPlace());
        QTRY_COMPARE(second.geometry(), place);
    }

    void shouldReadTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("monitor");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing") << QStringList{} << false << QString() << QString();
        QTest::newRow("--monitor") << QStringList{"--monitor"} << true << QString() << QString();
        QTest::newRow("--traffic-log FILE")
            << QStringList{"--traffic-log", "/tmp/a b.log"} << false << "/tmp/a b.log" << QString();
        QTest::newRow("--traffic-log=FILE --monitor")
            << QStringList{"--traffic-log=x.log", "--monitor"} << true << "x.log" << QString();
        // When the line cannot be understood the other columns keep their defaults and the error
        // names the cause. For an unknown option the name is given without its dashes.
        QTest::newRow("--traffic-log without FILE")
            << QStringList{"--traffic-log"} << false << QString()
            << QStringLiteral("选项 --traffic-log 需要一个文件名");
        QTest::newRow("unknown option") << QStringList{"--monitr"} << false << QString()
                                        << QStringLiteral("未知的命令行选项：monitr");
        QTest::newRow("stray argument") << QStringList{"COM5"} << false << QString()
                                        << QStringLiteral("多余的命令行参数：COM5");
    }
    void shouldReadTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, monitor);
        QFETCH(QString, log);
        QFETCH(QString, error);
        // The first item is the program's name, as in QCoreApplication::arguments(), so parsing
        // starts at the second.
        const CommandLine options = parseCommandLine(QStringList{"qx7719k-tool"} + arguments);
        QCOMPARE(options.monitor, monitor);
        QCOMPARE(options.trafficLog, log);
        QCOMPARE(options.error, error);
    }

    void shouldOpenTheMonitorFromTheCommandLine()
    {
        applyCommandLine(*m_window, parseCommandLine({"qx7719k-tool", "--monitor"}));
        QVERIFY(m_window->monitorWindow());
        QVERIFY(m_window->monitorWindow()->isVisible());
        QVERIFY(m_window->monitorFeed().keepingRows());
    }

    void shouldReportAnUnopenableLogOnceAndRunOn()
    {
        QTemporaryDir dir;
        // It must exist before the command line is applied, since a modal box left open would hold
        // up the test.
        ModalCloser closer;
        // The path of a directory serves as the log file: it exists but cannot be opened for
        // writing, whatever the user's rights.
        applyCommandLine(*m_window,
                         parseCommandLine({"qx7719k-tool", "--traffic-log", dir.path()}));
        QTRY_COMPARE(closer.count(), 1);
        QVERIFY(
            closer.last().text.startsWith(QStringLiteral("无法打开通信日志文件 ") + dir.path()));
        QVERIFY(!m_window->monitorFeed().logging());
        poll();
        QTRY_COMPARE(stats().goodReplies, std::uint64_t(1));
        // Still one after a full request and reply, so traffic that would have been logged does
        // not bring the message up again.
        QCOMPARE(closer.count(), 1);
    }
};

QTEST_MAIN(TestMonitorWindow)
#include "tst_monitorwindow.moc"
