// 搜索设备 end to end: the real tool window and its search window over a pseudo-terminal to the
// simulated sensor, which answers only at the rates it is given. The searches find what the
// simulator holds, leave every field and control of the main window as it was until
// 使用此设备, put the port back at its rate, refuse the main window's senders while they run,
// stop within one probe on 停止, and show their frames in the line monitor.
#include "modalcloser.h"
#include "simprocess.h"
#include "ui/commandline.h"
#include "ui/mainwindow.h"
#include "ui/menubar.h"
#include "ui/monitorfeed.h"
#include "ui/searchwindow.h"
#include "ui/startoptions.h"
#include "ui/trafficmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// Every field text of the main window, both lists' texts and selections, and every control's place.
using Snapshot = std::map<QString, QString>;

class SearchRig
{
public:
    explicit SearchRig(const QByteArray& commSet = "5,9600\r\n")
    {
        QFile file(m_dir.filePath(QStringLiteral("comm.set")));
        if (file.open(QIODevice::WriteOnly))
            file.write(commSet);
    }

    bool open(const QStringList& simArgs)
    {
        if (!sim.start(QStringList{QStringLiteral("--link"), m_dir.filePath(QStringLiteral("com5")),
                                   QStringLiteral("--fixed")} +
                       simArgs))
            return false;
        top = std::make_unique<MainWindow>(m_dir.path().toStdString());
        top->show();
        return QTest::qWaitForWindowExposed(top.get());
    }

    // 工具 → 搜索设备, as the menu bar offers it.
    SearchWindow* openSearch()
    {
        top->menuBar()->searchAction()->trigger();
        return top->searchWindow();
    }
    template <typename T = QWidget> T* in(const QString& name)
    {
        return top->searchWindow()->findChild<T*>(name);
    }
    template <typename T = QWidget> T* main(const QString& name)
    {
        return top->findChild<T*>(name);
    }
    void choose(const QList<int>& rates, bool scan, int first = 1, int last = 247,
                int allowance = 100)
    {
        for (int rate : {4800, 9600, 14400, 19200})
            in<QCheckBox>(QStringLiteral("chkRate%1").arg(rate))->setChecked(rates.contains(rate));
        in<QCheckBox>(QStringLiteral("chkScan"))->setChecked(scan);
        in<QSpinBox>(QStringLiteral("spnFirst"))->setValue(first);
        in<QSpinBox>(QStringLiteral("spnLast"))->setValue(last);
        in<QSpinBox>(QStringLiteral("spnAllowance"))->setValue(allowance);
    }
    // 开始搜索, then the wait for its end; the status at the end.
    QString runSearch(int timeoutMs = 60000)
    {
        QSignalSpy done(top->searchWindow(), &SearchWindow::searchFinished);
        QTest::mouseClick(in(QStringLiteral("cmdStartSearch")), Qt::LeftButton);
        stated = in<QLabel>(QStringLiteral("lblSearchStatus"))->text();
        if (!done.wait(timeoutMs))
            return QStringLiteral("(no end)");
        return in<QLabel>(QStringLiteral("lblSearchStatus"))->text();
    }
    // The results table, a row a line: rate, station, answer, moisture, temperature.
    QStringList rows()
    {
        auto* table = in<QTableWidget>(QStringLiteral("tblSearchResults"));
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 5; ++c)
                cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
            out << cells.join(QLatin1Char(' ')).trimmed();
        }
        return out;
    }
    Snapshot snapshot()
    {
        Snapshot s;
        for (int i = 0; i < kFieldCount; ++i) {
            const std::string_view name = fieldName(static_cast<Field>(i));
            s[QString::fromUtf8(name.data(), qsizetype(name.size()))] =
                QString::fromStdString(top->text(static_cast<Field>(i)));
        }
        for (const char* list : {"Combo1", "Combo2"}) {
            auto* box = main<QComboBox>(QString::fromLatin1(list));
            s[QString::fromLatin1(list)] =
                box->currentText() + QLatin1Char('#') + QString::number(box->currentIndex());
        }
        for (QWidget* w : top->clientArea()->findChildren<QWidget*>()) {
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
                s[w->objectName() + QStringLiteral("@")] =
                    QString("%1,%2,%3,%4").arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height());
        }
        s[QStringLiteral("clientArea")] =
            QString("%1x%2").arg(top->clientArea()->width()).arg(top->clientArea()->height());
        return s;
    }
    int simHeard()
    {
        QStringList out;
        if (!sim.command(QStringLiteral("frames"), &out) || out.isEmpty())
            return -1;
        return out.constLast().split(QLatin1Char(' ')).value(1).toInt();
    }

    SimProcess sim;
    std::unique_ptr<MainWindow> top;
    QString stated;

private:
    QTemporaryDir m_dir;
};

// "预计最多 N 秒" in the status at the start: N.
int statedSeconds(const QString& status)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("预计最多 (\\d+) 秒")).match(status);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class TestSearchE2E : public QObject
{
    Q_OBJECT

private slots:
    // One sensor at 113, 19200, with the tool at 9600: found at the fourth rate, the window
    // untouched until 使用此设备, which then puts 19200 and 113 in, as a user would.
    void shouldFindTheSensorAndUseItOnlyOnRequest()
    {
        SearchRig rig;
        QVERIFY(rig.open({"--station", "113", "--baud", "19200"}));
        QCOMPARE(rig.top->serialControl().lineSettings().baudRate, 9600);
        SearchWindow* search = rig.openSearch();
        QVERIFY(search && search->isVisible());
        QVERIFY(search->isWindow());
        QCOMPARE(search->windowTitle(), QStringLiteral("搜索设备"));
        const Snapshot before = rig.snapshot();
        const auto requestsBefore = rig.top->monitorFeed().stats().requests;

        QCOMPARE(rig.runSearch(), QStringLiteral("共 1 条结果"));
        QCOMPARE(rig.rows(), QStringList{QStringLiteral("19200 113 地址应答 25.34 21.50")});
        QCOMPARE(rig.snapshot(), before);
        // Back at the rate it had, open, and the replies to the window's handler again.
        QCOMPARE(rig.top->serialControl().lineSettings().baudRate, 9600);
        QVERIFY(rig.top->serialControl().portOpen());
        // Four address reads, then the measurement read of 113: all in the line monitor.
        QCOMPARE(rig.top->monitorFeed().stats().requests - requestsBefore, 5u);

        auto* table = rig.in<QTableWidget>(QStringLiteral("tblSearchResults"));
        table->selectRow(0);
        QTest::mouseClick(rig.in(QStringLiteral("cmdUseDevice")), Qt::LeftButton);
        Snapshot expected = before;
        const int entry19200 = 3; // 4800, 9600, 14400, 19200
        expected[QStringLiteral("Combo2")] = QStringLiteral("19200#%1").arg(entry19200);
        expected[QStringLiteral("txtStationID")] = QStringLiteral("113");
        QCOMPARE(rig.snapshot(), expected);

        // The rate is chosen, not applied: 保存设置 applies it, and 单次 then reads 113.
        {
            ModalCloser closer; // the save's confirmation
            QTest::mouseClick(rig.main(QStringLiteral("cmdCom")), Qt::LeftButton);
        }
        QTRY_COMPARE(rig.top->serialControl().lineSettings().baudRate, 19200);
        QTest::mouseClick(rig.main(QStringLiteral("comDoOnce")), Qt::LeftButton);
        QTRY_COMPARE(QString::fromStdString(rig.top->text(Field::txtValue0)),
                     QStringLiteral("25.34"));
        // The reply's CRC worked out bit by bit (A001 reflected, start FFFF).
        QCOMPARE(QString::fromStdString(rig.top->text(Field::txtState)),
                 QStringLiteral(" 71 03 04 09 E6 08 66 EE 75"));
    }

    // The line monitor explains the search's frames as what they are, not as the window's last
    // request (here a parameter read).
    void shouldShowItsFramesInTheMonitor()
    {
        SearchRig rig;
        QVERIFY(rig.open({"--station", "113", "--baud", "19200"}));
        rig.top->openMonitor();
        QTest::mouseClick(rig.main(QStringLiteral("cmdREAD(2)")), Qt::LeftButton);
        rig.openSearch();
        QCOMPARE(rig.runSearch(), QStringLiteral("共 1 条结果"));
        const TrafficModel& model = rig.top->monitorFeed().model();
        // The model shows what the feed kept a moment later, on its own timer.
        const auto sentRows = [&model] {
            QStringList sent;
            for (int i = 0; i < model.rowCount(); ++i) {
                const TrafficRow* row = model.rowAt(i);
                if (row && row->direction == Direction::Sent)
                    sent << QString::fromStdString(row->explanation);
            }
            return sent;
        };
        QTRY_COMPARE(sentRows().size(), 6);
        const QStringList sent = sentRows();
        // The parameter read, four address reads, the measurement read of 113.
        QVERIFY2(sent[0].startsWith(QStringLiteral("读参数2")), qPrintable(sent.join('|')));
        QVERIFY2(sent[5].startsWith(QStringLiteral("测量读取")), qPrintable(sent.join('|')));
        for (int i = 1; i < 5; ++i)
            QVERIFY2(!sent[i].startsWith(QStringLiteral("读参数")), qPrintable(sent.join('|')));
    }

    // Two sensors, each at its own rate: both found.
    void shouldFindSensorsAtTwoRates()
    {
        SearchRig rig;
        QVERIFY(rig.open({"--station", "2,30", "--baud", "9600,4800"}));
        rig.openSearch();
        QCOMPARE(rig.runSearch(), QStringLiteral("共 2 条结果"));
        // The tool's own rate is tried first.
        QCOMPARE(rig.rows(), (QStringList{QStringLiteral("9600 2 地址应答 25.34 21.50"),
                                          QStringLiteral("4800 30 地址应答 25.34 21.50")}));
    }

    // Two sensors at one rate garble the address read; the scan then finds each.
    void shouldScanAfterACollision()
    {
        SearchRig rig;
        QVERIFY(rig.open({"--station", "3,7", "--baud", "9600"}));
        rig.openSearch();
        rig.choose({9600}, false, 1, 10);
        QCOMPARE(rig.runSearch(), QStringLiteral("共 3 条结果"));
        QCOMPARE(rig.rows(), (QStringList{QStringLiteral("9600 ? CRC错误"),
                                          QStringLiteral("9600 3 测量应答 25.34 21.50"),
                                          QStringLiteral("9600 7 测量应答 25.34 21.50")}));
        QVERIFY(!rig.in(QStringLiteral("cmdUseDevice"))->isEnabled());
        const QString csv = rig.top->searchWindow()->resultsCsvText();
        QVERIFY2(csv.startsWith(QStringLiteral("波特率,地址,应答,水分(%),温度(℃),应答字节\r\n")),
                 qPrintable(csv));
        QCOMPARE(csv.count(QStringLiteral("\r\n")), 4);

        // Saved through the dialog: UTF-8 with a byte-order mark, the same text.
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("found.csv"));
        QTest::mouseClick(rig.in(QStringLiteral("cmdSaveResults")), Qt::LeftButton);
        auto* dialog = rig.in<QFileDialog>(QStringLiteral("dlgSaveSearch"));
        QVERIFY(dialog && dialog->isVisible());
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("\xEF\xBB\xBF") + csv.toUtf8());

        // A folder that cannot be written: the box says so, and nothing else happens.
        ModalCloser closer;
        QTest::mouseClick(rig.in(QStringLiteral("cmdSaveResults")), Qt::LeftButton);
        dialog = rig.in<QFileDialog>(QStringLiteral("dlgSaveSearch"));
        QVERIFY(dialog);
        const QString nowhere = out.filePath(QStringLiteral("missing/found.csv"));
        dialog->selectFile(nowhere);
        static_cast<QDialog*>(dialog)->accept();
        QTRY_COMPARE(closer.count(), 1);
        QVERIFY2(closer.last().text.startsWith(QStringLiteral("无法保存文件 ") + nowhere),
                 qPrintable(closer.last().text));
    }

    // Nobody at the rates asked: 未找到设备, within the time stated at the start.
    void shouldSayNothingFoundWithinTheStatedTime()
    {
        SearchRig rig;
        QVERIFY(rig.open({"--station", "5", "--baud", "19200"}));
        rig.openSearch();
        rig.choose({4800, 9600}, true, 1, 8);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(rig.runSearch(), QStringLiteral("未找到设备"));
        const int stated = statedSeconds(rig.stated);
        // 2 address reads and 16 measurement reads, 100 ms allowance each: at 4800 15 and 17
        // characters of 2.083 ms, at 9600 of 1.042 ms: 2.27 s of waits, stated as 3 s.
        QCOMPARE(stated, 3);
        // The stated time, with room for a loaded machine's timers.
        QVERIFY2(clock.elapsed() < stated * 1000 * 3 / 2 + 2000,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(rig.rows().isEmpty());
    }

    // The stated time is an upper bound, so it counts the silence before each probe too: all
    // four rates with 1..20 are 84 probes of 9.94 s of waits, and 84 silences of up to 7.3 ms
    // (3.5 characters at 4800) take it past 10 s.
    void shouldStateAnUpperBoundIncludingTheSilences()
    {
        SearchRig rig;
        QVERIFY(rig.open({"--station", "5", "--baud", "19200"}));
        SearchWindow* search = rig.openSearch();
        rig.choose({4800, 9600, 14400, 19200}, true, 1, 20);
        QTest::mouseClick(rig.in(QStringLiteral("cmdStartSearch")), Qt::LeftButton);
        QVERIFY(search->searching());
        QCOMPARE(statedSeconds(rig.in<QLabel>(QStringLiteral("lblSearchStatus"))->text()), 11);
        QTest::mouseClick(rig.in(QStringLiteral("cmdStopSearch")), Qt::LeftButton);
        QVERIFY(!search->searching());
    }

    // 停止 ends the search at once: nothing more goes to the line, and the port is back.
    void shouldStopWithinOneProbe()
    {
        SearchRig rig;
        QVERIFY(rig.open({"--station", "9", "--baud", "19200"}));
        SearchWindow* search = rig.openSearch();
        rig.choose({4800}, true);
        QSignalSpy done(search, &SearchWindow::searchFinished);
        QTest::mouseClick(rig.in(QStringLiteral("cmdStartSearch")), Qt::LeftButton);
        QVERIFY(search->searching());
        QVERIFY(rig.in(QStringLiteral("cmdStopSearch"))->isEnabled());
        QTRY_VERIFY(rig.in<QProgressBar>(QStringLiteral("barSearch"))
                        ->text()
                        .contains(QStringLiteral("地址 3")));
        QVERIFY(rig.in<QProgressBar>(QStringLiteral("barSearch"))
                    ->text()
                    .startsWith(QStringLiteral("4800 波特")));

        QTest::mouseClick(rig.in(QStringLiteral("cmdStopSearch")), Qt::LeftButton);
        QVERIFY(!search->searching());
        QCOMPARE(done.count(), 1);
        QCOMPARE(rig.in<QLabel>(QStringLiteral("lblSearchStatus"))->text(),
                 QStringLiteral("搜索已停止，未找到设备"));
        QCOMPARE(rig.top->serialControl().lineSettings().baudRate, 9600);

        // Closing the window stops a search too.
        QTest::mouseClick(rig.in(QStringLiteral("cmdStartSearch")), Qt::LeftButton);
        QVERIFY(search->searching());
        search->close();
        QVERIFY(!search->searching());
        QCOMPARE(done.count(), 2);
        QCOMPARE(rig.top->serialControl().lineSettings().baudRate, 9600);
        // The simulator listens at 19200 only, so it heard none of the probes; the tool at 9600
        // now reaches nobody either, but the line is the window's again.
        QCOMPARE(rig.simHeard(), 0);
        QVERIFY(rig.sim.command(QStringLiteral("baud any")));
        QTest::mouseClick(rig.main(QStringLiteral("cmdReadAdd")), Qt::LeftButton);
        QTRY_COMPARE(QString::fromStdString(rig.top->text(Field::txtStationID)),
                     QStringLiteral("9"));
        QCOMPARE(rig.simHeard(), 1);
    }

    // While a search owns the port, the senders refuse with a box; polling stopped first.
    void shouldRefuseSendersWhileSearching()
    {
        SearchRig rig;
        QVERIFY(rig.open({"--station", "1", "--baud", "19200"}));
        rig.main<QLineEdit>(QStringLiteral("txtTimerSet"))->setText(QStringLiteral("100"));
        QTest::mouseClick(rig.main(QStringLiteral("cmdOneM")), Qt::LeftButton);
        SearchWindow* search = rig.openSearch();
        rig.choose({4800}, true);
        QTest::mouseClick(rig.in(QStringLiteral("cmdStartSearch")), Qt::LeftButton);
        QVERIFY(search->searching());
        const QString counter = rig.main<QLabel>(QStringLiteral("lblCounter"))->text();
        const QString command = QString::fromStdString(rig.top->text(Field::txtCommand));

        ModalCloser closer;
        // The calibration panel's two reads lie disabled below the client area: no click reaches
        // them.
        for (const char* sender :
             {"comDoOnce", "cmdOneM", "cmdReadAdd", "cmdREAD(2)", "cmdSet(0)", "cmdChangeID"})
            QTest::mouseClick(rig.main(QString::fromLatin1(sender)), Qt::LeftButton);
        QCOMPARE(closer.count(), 6);
        for (const ModalCloser::Box& box : closer.boxes())
            QCOMPARE(box.text, QStringLiteral("正在搜索设备，串口由搜索使用。请等搜索结束，"
                                              "或在搜索设备窗口中点击停止后再试。"));
        QTest::qWait(300);
        QVERIFY(search->searching());
        // No poll tick and no sender reached the line or the window's fields.
        QCOMPARE(rig.main<QLabel>(QStringLiteral("lblCounter"))->text(), counter);
        QCOMPARE(QString::fromStdString(rig.top->text(Field::txtCommand)), command);
        search->stop();
    }

    // A port chosen or saved in the main window takes the port back: the search stops first.
    void shouldStopWhenThePortIsChosen()
    {
        SearchRig rig;
        QVERIFY(rig.open({"--station", "1", "--baud", "19200"}));
        SearchWindow* search = rig.openSearch();
        rig.choose({4800}, true);
        QTest::mouseClick(rig.in(QStringLiteral("cmdStartSearch")), Qt::LeftButton);
        QVERIFY(search->searching());
        auto* ports = rig.main<QComboBox>(QStringLiteral("Combo1"));
        const int com5 = 4; // COM1 first
        ports->setCurrentIndex(com5);
        emit ports->activated(com5);
        QVERIFY(!search->searching());
        QCOMPARE(rig.in<QLabel>(QStringLiteral("lblSearchStatus"))->text(),
                 QStringLiteral("搜索已停止，未找到设备"));
        QTRY_VERIFY(rig.top->serialControl().portOpen());
        QCOMPARE(rig.top->serialControl().lineSettings().baudRate, 9600);
    }

    // --search opens the search window with the main window.
    void shouldOpenOnTheCommandLine()
    {
        const CommandLine line =
            parseCommandLine({QStringLiteral("qx7719k-tool"), QStringLiteral("--search")});
        QVERIFY(line.error.isEmpty());
        QVERIFY(line.search);
        QVERIFY(parseCommandLine({QStringLiteral("qx7719k-tool"), QStringLiteral("--help")})
                    .answer.contains(QStringLiteral("--search")));
        SearchRig rig;
        QVERIFY(rig.open({}));
        QVERIFY(!rig.top->searchWindow());
        applyCommandLine(*rig.top, line);
        QVERIFY(rig.top->searchWindow());
        QVERIFY(rig.top->searchWindow()->isVisible());
    }
};

QTEST_MAIN(TestSearchE2E)
#include "tst_search_e2e.moc"
