// The line monitor beside the real window while it polls the simulated sensor: each fault
// switch gives its rows and its count in the statistics line, and the window still shows what
// it always shows, on the pty and behind a device server over TCP (the sensor's --tcp, the
// split reply then in separate segments); a station change is followed through no reply, the
// address read and the address change; --traffic-log writes one line per request and reply of a
// polling run, with the monitor window never opened. The expected bytes are literals (CRCs from the
// bitwise reference); the expected number of frames is the simulator's own count. The fault run
// also leaves a picture of the monitor beside the window (monitor.png beside this program).
#include "linemonitor/rowtext.h"
#include "modalcloser.h"
#include "referenceframes.h"
#include "simframes.h"
#include "simprocess.h"
#include "ui/commandline.h"
#include "ui/monitorwindow.h"
#include "ui/startoptions.h"
#include "verdictname.h"
#include "windowrig.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>

namespace {

QString hex(const std::vector<std::uint8_t>& bytes)
{
    QStringList parts;
    for (std::uint8_t b : bytes)
        parts << QString::asprintf("%02X", b);
    return parts.join(QLatin1Char(' '));
}

const QString kPollHex = QStringLiteral("01 03 00 00 00 02 C4 0B");
// 25.34 and 21.50 from the simulator started with --fixed.
const QString kReplyHex = hex(reference::withCrc({0x01, 0x03, 0x04, 0x09, 0xE6, 0x08, 0x66}));

QString statsLine(const TrafficStats& s)
{
    return QStringLiteral(
               "请求 %1　正常应答 %2　CRC错误 %3　异常应答 %4　站号或长度不符 %5　无应答 %6")
        .arg(s.requests)
        .arg(s.goodReplies)
        .arg(s.crcErrors)
        .arg(s.exceptions)
        .arg(s.wrongStationOrLength)
        .arg(s.noReply);
}

std::uint64_t outcomes(const TrafficStats& s)
{
    return s.goodReplies + s.crcErrors + s.exceptions + s.wrongStationOrLength + s.noReply;
}

// The model's rows, one group per request: "发 request, 收 good" and so on.
QStringList groups(const TrafficModel& model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        const TrafficRow* row = model.rowAt(r);
        if (row == nullptr)
            continue;
        const QString item = QString::fromStdString(std::string(directionText(row->direction))) +
                             ' ' + verdictName(row->verdict);
        if (row->direction == Direction::Sent || out.isEmpty())
            out << item;
        else
            out.last() += QStringLiteral(", ") + item;
    }
    return out;
}

// The rig's window with the monitor open and a short time-out, so the last unanswered
// request is counted soon.
MonitorWindow& openMonitor(WindowRig& rig)
{
    MonitorWindow& monitor = rig.window().openMonitor();
    monitor.findChild<QSpinBox*>(QStringLiteral("spinTimeout"))->setValue(300);
    return monitor;
}

// The statistics line as words: the joiners that keep each term on one line taken out.
QString statsWords(const QLabel* label)
{
    return label->text().remove(QChar(0x2060)).replace(QChar(0x00A0), QLatin1Char(' '));
}

} // namespace

Q_DECLARE_METATYPE(TrafficStats)

class TestLineMonitor : public QObject
{
    Q_OBJECT

private slots:

    void faultRowsAndCounts_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("group");     // the rows of one faulty request, as a pattern
        QTest::addColumn<TrafficStats>("each"); // what one faulty request adds to the counts
        QTest::addColumn<QString>("state");     // txtState after the run, as the window shows it
        const QString none;
        // Each row on the pty, then again over TCP.
        for (const bool tcp : {false, true}) {
            const auto row = [tcp](const char* name) -> QTestData& {
                const QByteArray tag = tcp ? QByteArray(name) + ", over TCP" : QByteArray(name);
                return QTest::newRow(tag.constData()) << tcp;
            };
            row("none") << "none"
                        << "^发 request, 收 good$" << TrafficStats{1, 1, 0, 0, 0, 0}
                        << QStringLiteral(" 01 03 04 10 E1 FF 38 EE E7");
            row("silence") << "silence"
                           << "^发 request, — noreply$" << TrafficStats{1, 0, 0, 0, 0, 1} << none;
            row("bad-crc") << "bad-crc"
                           << "^发 request, 收 crc$" << TrafficStats{1, 0, 1, 0, 0, 0}
                           << QStringLiteral(" 01 03 04 10 E1 FF 38 11 E7");
            row("short: a piece, then no complete reply")
                << "short"
                << "^发 request, 收 partial, — wrong$" << TrafficStats{1, 0, 0, 0, 1, 0} << none;
            row("extra: too long") << "extra"
                                   << "^发 request, 收 wrong$" << TrafficStats{1, 0, 0, 0, 1, 0}
                                   << QStringLiteral(" 01 03 04 10 E1 FF 38 EE E7 A5 5A");
            // Three chunks 20 ms apart: pieces until the whole is there (a loaded machine may read
            // two chunks at once).
            row("split: pieces joined")
                << "split"
                << "^发 request(, 收 partial){1,2}, 收 good$" << TrafficStats{1, 1, 0, 0, 0, 0}
                << QStringLiteral(" 01 03 04 10 E1 FF 38 EE E7");
            row("exception 04") << "exception"
                                << "^发 request, 收 exception$" << TrafficStats{1, 0, 0, 1, 0, 0}
                                << none;
        }
    }

    void faultRowsAndCounts()
    {
        QFETCH(bool, tcp);
        QFETCH(QString, fault);
        QFETCH(QString, group);
        QFETCH(TrafficStats, each);
        QFETCH(QString, state);

        WindowRig rig;
        SimProcess sim;
        QVERIFY(sim.start(
            tcp ? QStringList{QStringLiteral("--tcp"), QStringLiteral("0"),
                              QStringLiteral("--fixed")}
                : QStringList{QStringLiteral("--link"), rig.com5(), QStringLiteral("--fixed")}));
        ModalCloser closer;
        QVERIFY(rig.open(tcp ? rig.tcpTo(sim.tcpPort()) : Connection{}));
        MonitorWindow& monitor = openMonitor(rig);
        const MonitorFeed& feed = rig.window().monitorFeed();
        QTRY_VERIFY(!tcp || rig.window().serialControl().connected());

        rig.click(QStringLiteral("comDoOnce"));
        QTRY_COMPARE(rig.text(txtValue(1)), std::string("21.50"));
        QTRY_COMPARE(feed.stats().goodReplies, std::uint64_t(1));
        QVERIFY(sim.command(QStringLiteral("set 0 4321")));
        QVERIFY(sim.command(QStringLiteral("set 1 65336")));
        QVERIFY(sim.command(QStringLiteral("fault ") + fault));

        rig.startPolling(QStringLiteral("150"));
        QTRY_VERIFY_WITH_TIMEOUT(framesOf(sim).received >= 1 + 6, 60000);
        rig.click(QStringLiteral("cmdStopOnce"));
        const int sent = rig.counter() - 1;
        QTRY_COMPARE(framesOf(sim).received, 1 + sent);
        // Every request ends in exactly one count, the last one by the time-out at the latest.
        QTRY_COMPARE(outcomes(feed.stats()), std::uint64_t(1 + sent));

        const std::uint64_t n = std::uint64_t(sent);
        const TrafficStats expected{
            1 + n * each.requests, 1 + n * each.goodReplies,      n * each.crcErrors,
            n * each.exceptions,   n * each.wrongStationOrLength, n * each.noReply};
        QCOMPARE(feed.stats(), expected);
        QTRY_COMPARE(statsWords(monitor.findChild<QLabel*>(QStringLiteral("lblTrafficStats"))),
                     statsLine(expected));

        // The rows that wait for the view's next batch are shown now.
        rig.window().monitorFeed().model().publish();
        const QStringList rows = groups(rig.window().monitorFeed().model());
        QCOMPARE(rows.size(), 1 + sent);
        QCOMPARE(rows[0], QStringLiteral("发 request, 收 good"));
        const QRegularExpression pattern(group);
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY2(pattern.match(rows[i]).hasMatch(), qPrintable(rows[i]));

        // The window goes on as it always does.
        QCOMPARE(QString::fromStdString(rig.text(Field::txtState)), state);
        QCOMPARE(rig.text(Field::txtCommand), kPollHex.toStdString() + ' ');
        QCOMPARE(rig.text(Field::lblErrCounter), std::to_string(rig.recvCount()));
        QCOMPARE(closer.count(), 0);
    }

    void stationChangeIsFollowed()
    {
        WindowRig rig;
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--link"), rig.com5(), QStringLiteral("--fixed")}));
        ModalCloser closer;
        QVERIFY(rig.open());
        openMonitor(rig);
        const MonitorFeed& feed = rig.window().monitorFeed();
        TrafficModel& model = rig.window().monitorFeed().model();
        // Each check looks at the rows at once, not after the view's next batch.
        const auto cell = [&](int row, Column column) {
            model.publish();
            return model.index(row, int(column)).data().toString();
        };
        const auto explanation = [&](int row) { return cell(row, Column::Explanation); };

        rig.click(QStringLiteral("comDoOnce"));
        QTRY_COMPARE(feed.stats().goodReplies, std::uint64_t(1));

        // The sensor moves to station 2: station 1 gets no answer.
        QVERIFY(sim.command(QStringLiteral("station 2")));
        rig.click(QStringLiteral("comDoOnce"));
        QTRY_COMPARE(feed.stats().noReply, std::uint64_t(1));
        QCOMPARE(explanation(3), QStringLiteral("无应答：300 ms内未收到应答"));

        // The address read finds it, and the polls go to station 2.
        rig.click(QStringLiteral("cmdReadAdd"));
        QTRY_COMPARE(feed.stats().goodReplies, std::uint64_t(2));
        QCOMPARE(cell(4, Column::Bytes), QStringLiteral("FA 03 00 00 00 01 91 81"));
        QCOMPARE(explanation(4), QStringLiteral("读设备地址：发往站号250，任何地址的传感器都应答"));
        QCOMPARE(cell(5, Column::Station), QStringLiteral("2"));
        QVERIFY2(explanation(5).endsWith(QStringLiteral("值：设备地址2")),
                 qPrintable(explanation(5)));
        QTRY_COMPARE(rig.text(Field::txtStationID), std::string("2"));
        rig.click(QStringLiteral("comDoOnce"));
        QTRY_COMPARE(feed.stats().goodReplies, std::uint64_t(3));
        QCOMPARE(cell(6, Column::Bytes), hex(reference::withCrc({2, 3, 0, 0, 0, 2})));

        // Back to station 1 by the address change, answered in six bytes.
        rig.type(QStringLiteral("txtSetID(0)"), QStringLiteral("2"));
        rig.type(QStringLiteral("txtSetID(1)"), QStringLiteral("1"));
        rig.click(QStringLiteral("cmdChangeID"));
        QTRY_COMPARE(feed.stats().goodReplies, std::uint64_t(4));
        QCOMPARE(explanation(8), QStringLiteral("修改设备地址：站号2改为1，寄存器0x0B00"));
        QCOMPARE(cell(9, Column::Bytes), hex(reference::withCrc({2, 6, 1, 1})));
        QVERIFY2(explanation(9).endsWith(QStringLiteral("值：设备地址1")),
                 qPrintable(explanation(9)));
        QTRY_COMPARE(rig.text(Field::txtStationID), std::string("1"));
        QCOMPARE(feed.stats(), (TrafficStats{5, 4, 0, 0, 0, 1}));
        QCOMPARE(closer.count(), 0);
    }

    void trafficLogHoldsEveryFrameOfAPollingRun()
    {
        WindowRig rig;
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--link"), rig.com5(), QStringLiteral("--fixed")}));
        ModalCloser closer;
        QVERIFY(rig.open());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("traffic.log"));
        applyCommandLine(rig.window(), parseCommandLine({QStringLiteral("qx7719k-tool"),
                                                         QStringLiteral("--traffic-log"), path}));
        QVERIFY(rig.window().monitorFeed().logging());

        rig.startPolling(QStringLiteral("50"));
        QTRY_VERIFY_WITH_TIMEOUT(framesOf(sim).received >= 20, 60000);
        rig.click(QStringLiteral("cmdStopOnce"));
        const int sent = rig.counter() - 1;
        QTRY_COMPARE(framesOf(sim).received, sent);
        const MonitorFeed& feed = rig.window().monitorFeed();
        QTRY_COMPARE(outcomes(feed.stats()), std::uint64_t(sent));
        const Frames frames = framesOf(sim);
        // The monitor window was never opened; the log was written all the same.
        QVERIFY(!rig.window().monitorWindow());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QRegularExpression iso(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}$"));
        int requests = 0;
        int replies = 0;
        QString expectedDirection = QStringLiteral("发");
        for (const QString& line : lines) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            QCOMPARE(fields.size(), 4);
            QVERIFY2(iso.match(fields[0]).hasMatch(), qPrintable(fields[0]));
            // Request and reply take turns, each with its own bytes.
            QCOMPARE(fields[1], expectedDirection);
            if (fields[1] == QStringLiteral("发")) {
                QCOMPARE(fields[2], kPollHex);
                ++requests;
                expectedDirection = QStringLiteral("收");
            } else {
                QCOMPARE(fields[2], kReplyHex);
                QVERIFY2(fields[3].startsWith(QStringLiteral("与请求相符")), qPrintable(fields[3]));
                ++replies;
                expectedDirection = QStringLiteral("发");
            }
        }
        QCOMPARE(requests, frames.received);
        QCOMPARE(replies, frames.answered);
        QCOMPARE(closer.count(), 0);
    }

    void pictureOfAFaultRun()
    {
        WindowRig rig;
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--link"), rig.com5(), QStringLiteral("--fixed")}));
        ModalCloser closer;
        QVERIFY(rig.open());
        MonitorWindow& monitor = openMonitor(rig);
        monitor.resize(1250, rig.window().height());
        const MonitorFeed& feed = rig.window().monitorFeed();
        std::uint64_t requests = 0;
        for (const char* fault :
             {"none", "bad-crc", "exception", "short", "extra", "silence", "split", "none"}) {
            QVERIFY(sim.command(QStringLiteral("fault ") + QLatin1String(fault)));
            rig.click(QStringLiteral("comDoOnce"));
            ++requests;
            QTRY_COMPARE(outcomes(feed.stats()), requests);
        }
        QCOMPARE(feed.stats(), (TrafficStats{8, 3, 1, 1, 2, 1}));

        // Everything on screen before the picture: the last rows and the statistics line.
        rig.window().monitorFeed().model().publish();
        QTRY_COMPARE(statsWords(monitor.findChild<QLabel*>(QStringLiteral("lblTrafficStats"))),
                     statsLine(feed.stats()));
        monitor.view()->scrollToBottom();
        const QPixmap left = rig.window().grab();
        const QPixmap right = monitor.grab();
        QImage picture(left.width() + 12 + right.width(), std::max(left.height(), right.height()),
                       QImage::Format_RGB32);
        picture.fill(QColor(96, 112, 128));
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, left);
        painter.drawPixmap(left.width() + 12, 0, right);
        painter.end();
        const QString file = QDir(QCoreApplication::applicationDirPath()).filePath("monitor.png");
        QVERIFY(picture.save(file));
        qInfo("saved %s", qPrintable(file));
    }
};

QTEST_MAIN(TestLineMonitor)
#include "tst_linemonitor.moc"
