// Where the monitor's rows go: the bounded ring (the newest pushes out the oldest, sequence
// numbers never repeat), the texts of a row for the view, the text and CSV files and the
// traffic log, and the log file itself (appends, survives a reopen, refuses what it cannot
// open). Times are pinned to UTC so the expected texts can be written out.
#include "linemonitor/rowring.h"
#include "linemonitor/rowtext.h"
#include "linemonitor/trafficlog.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace {

// The ring test tells rows apart by wallMs alone.
TrafficRow row(std::int64_t wallMs, std::string explanation = "x")
{
    TrafficRow r;
    r.wallMs = wallMs;
    r.explanation = std::move(explanation);
    return r;
}

// 2023-11-14T22:13:20.123 UTC.
constexpr std::int64_t kWall = 1'700'000'000'123;

// One good reply used by the text and log tests. Its explanation holds quotation marks, which only
// the CSV form has to escape.
TrafficRow reply()
{
    TrafficRow r;
    r.wallMs = kWall;
    r.sinceRequestUs = 12'345;
    r.direction = Direction::Received;
    r.verdict = Verdict::Good;
    r.station = 1;
    r.function = 3;
    // The length is given because the data hold a zero byte; without it the string would end after
    // three bytes.
    r.bytes = std::string("\x01\x03\x02\x00\x64\xB9\xAF", 7);
    r.explanation = "与请求相符，\"好\"";
    return r;
}

// The line ends are dropped, so the lines compare directly with logLine(). A file that cannot be
// opened gives an empty list.
std::vector<std::string> fileLines(const QString& path)
{
    std::ifstream in(path.toStdString());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

class TestRowStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must come before tzset(), which reads TZ, and before any test turns a wall time into
        // text.
        qputenv("TZ", "UTC");
        tzset();
    }

    void shouldKeepTheNewestRowsInTheRing()
    {
        RowRing ring(3);
        // push() returns true only when it had to drop a row, so the first three calls return
        // false.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!ring.push(row(i)));
        // Rows 3 and 4 push out 0 and 1. Sequence numbers start at 0, so here they equal each
        // row's wallMs, and rows 2 to 4 remain.
        QVERIFY(ring.push(row(3)));
        QVERIFY(ring.push(row(4)));
        QCOMPARE(ring.size(), std::size_t(3));
        QCOMPARE(ring.at(0).wallMs, std::int64_t(2));
        QCOMPARE(ring.at(2).wallMs, std::int64_t(4));
        QCOMPARE(ring.firstSequence(), std::uint64_t(2));
        QVERIFY(ring.bySequence(1) == nullptr);
        QCOMPARE(ring.bySequence(3)->wallMs, std::int64_t(3));
        // Five rows were pushed, numbered 0 to 4, so 5 does not exist yet; 1 above is already
        // gone. Both give a null pointer.
        QVERIFY(ring.bySequence(5) == nullptr);

        // Clearing removes the rows but does not restart the numbering: the next push gets 5, so
        // an old number cannot find a new row.
        ring.clear();
        QVERIFY(ring.empty());
        QVERIFY(ring.bySequence(4) == nullptr);
        ring.push(row(9));
        QCOMPARE(ring.firstSequence(), std::uint64_t(5));
        QCOMPARE(ring.at(0).wallMs, std::int64_t(9));
    }

    void shouldGiveEachCellItsText_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("time") << int(Column::Time) << "22:13:20.123";
        // 12'345 µs is 12.345 ms, shown with one decimal.
        QTest::newRow("since the request") << int(Column::SinceRequest) << "12.3";
        QTest::newRow("direction") << int(Column::Direction) << "收";
        QTest::newRow("station") << int(Column::Station) << "1";
        QTest::newRow("function") << int(Column::Function) << "03";
        QTest::newRow("bytes") << int(Column::Bytes) << "01 03 02 00 64 B9 AF";
        QTest::newRow("explanation") << int(Column::Explanation) << "与请求相符，\"好\"";
    }
    void shouldGiveEachCellItsText()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(cellText(reply(), Column(column))), text);
    }

    void shouldWriteTextCsvAndLogLines()
    {
        QCOMPARE(
            QString::fromStdString(textLine(reply())),
            "2023-11-14T22:13:20.123\t12.3\t收\t1\t03\t01 03 02 00 64 B9 AF\t与请求相符，\"好\"");
        QCOMPARE(QString::fromStdString(textHeader()),
                 "时间\t距请求(ms)\t方向\t站号\t功能码\t字节（十六进制）\t说明");
        // A field with a comma or quotation marks is enclosed in quotes and its inner quotes are
        // doubled, so a,"b" becomes "a,""b""".
        TrafficRow comma = reply();
        comma.explanation = "a,\"b\"";
        QCOMPARE(QString::fromStdString(csvLine(comma)),
                 "2023-11-14T22:13:20.123,12.3,收,1,03,01 03 02 00 64 B9 AF,\"a,\"\"b\"\"\"");
        QCOMPARE(QString::fromStdString(logLine(reply())),
                 "2023-11-14T22:13:20.123\t收\t01 03 02 00 64 B9 AF\t与请求相符，\"好\"");
        // This row has no bytes, but its empty field stays, so two tabs stand side by side and the
        // explanation keeps its column.
        TrafficRow none;
        none.wallMs = kWall;
        none.direction = Direction::NoReply;
        none.explanation = "无应答";
        QCOMPARE(QString::fromStdString(logLine(none)), "2023-11-14T22:13:20.123\t—\t\t无应答");
        // A request row shows no time since a request.
        TrafficRow sent = reply();
        // sinceRequestUs still holds 12'345, so the empty cell follows from the direction alone.
        sent.direction = Direction::Sent;
        QVERIFY(cellText(sent, Column::SinceRequest).empty());
    }

    void shouldAppendToTheLog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("traffic.log");
        {
            // The inner scope destroys the first log before the same path is opened again.
            TrafficLog log;
            QVERIFY(log.open(path.toStdString()));
            QVERIFY(log.append(reply()));
            // Flushed at once: the line is there while the log is still open.
            QCOMPARE(fileLines(path), std::vector<std::string>{logLine(reply())});
        }
        TrafficLog again;
        // Opening must keep what is there; if it truncated the file, the first line would be lost.
        QVERIFY(again.open(path.toStdString()));
        QVERIFY(again.append(row(kWall, "second")));
        QCOMPARE(fileLines(path),
                 (std::vector<std::string>{logLine(reply()), logLine(row(kWall, "second"))}));
    }

    void shouldRefuseALogItCannotOpen_data()
    {
        QTest::addColumn<QString>("name");
        // This resolves to the temporary directory itself, which exists but cannot be written as a
        // file. In the next row the parent is absent, and open() must not create it.
        QTest::newRow("a directory") << ".";
        QTest::newRow("in a missing directory") << "missing/traffic.log";
    }
    void shouldRefuseALogItCannotOpen()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        TrafficLog log;
        QVERIFY(!log.open(dir.filePath(name).toStdString()));
        QVERIFY(!log.isOpen());
        QVERIFY(!log.error().empty());
        // Appending after a failed open reports failure through its return value.
        QVERIFY(!log.append(reply()));
    }
};

QTEST_APPLESS_MAIN(TestRowStore)
#include "tst_rowstore.moc"
