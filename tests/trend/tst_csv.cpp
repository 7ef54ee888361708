// The recording's text and file: rows for time zones east, west and at UTC, milliseconds that
// must not round into the next second, negative and large values, a locale with a decimal comma;
// and the file itself: header and rows, a disk that is full, a size limit reached after some
// rows (the rows before stay, the file ends with a whole line), a folder that does not exist.
#include "trend/csvrecorder.h"
#include "trend/csvrow.h"

#include <QtTest>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using trend::TrendSample;

namespace {

void setZone(const char* tz)
{
    ::setenv("TZ", tz, 1);
    ::tzset();
}

std::string readAll(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

class TestCsv : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setZone("UTC"); }
    void cleanup() { setZone("UTC"); }

    void shouldWriteTheRowText_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<int>("station");
        QTest::addColumn<int>("moisture");    // register
        QTest::addColumn<int>("temperature"); // register
        QTest::addColumn<QString>("row");
        // 1767225600000 ms is 2026-01-01T00:00:00Z.
        QTest::newRow("Shanghai, 25.34 and -2.00")
            << QByteArray("Asia/Shanghai") << 1767225600123LL << 1 << 0x09E6 << 0xFF38
            << "2026-01-01T08:00:00.123+08:00,1,25.34,-2.00,09E6,FF38\n";
        QTest::newRow("UTC, one digit before the point")
            << QByteArray("UTC") << 1767225600005LL << 247 << 534 << 7
            << "2026-01-01T00:00:00.005+00:00,247,5.34,0.07,0216,0007\n";
        QTest::newRow("New York in winter, -0.26 keeps its sign")
            << QByteArray("America/New_York") << 1767225600999LL << 1 << 0 << 65510
            << "2025-12-31T19:00:00.999-05:00,1,0.00,-0.26,0000,FFE6\n";
        QTest::newRow("Kathmandu +05:45, 655.35 and 300.00")
            << QByteArray("Asia/Kathmandu") << 1767225600000LL << 1 << 65535 << 30000
            << "2026-01-01T05:45:00.000+05:45,1,655.35,300.00,FFFF,7530\n";
        QTest::newRow("30001 reads as -355.35")
            << QByteArray("UTC") << 1767225600000LL << 1 << 100 << 30001
            << "2026-01-01T00:00:00.000+00:00,1,1.00,-355.35,0064,7531\n";
        QTest::newRow("St John's -03:30 in summer time: -02:30")
            << QByteArray("America/St_Johns") << 1783000000000LL << 1 << 2500 << 2150
            << "2026-07-02T11:16:40.000-02:30,1,25.00,21.50,09C4,0866\n";
        QTest::newRow("before 1970, 1 ms short of a second")
            << QByteArray("UTC") << -1LL << 1 << 0 << 0
            << "1969-12-31T23:59:59.999+00:00,1,0.00,0.00,0000,0000\n";
    }
    void shouldWriteTheRowText()
    {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, ms);
        QFETCH(int, station);
        QFETCH(int, moisture);
        QFETCH(int, temperature);
        QFETCH(QString, row);
        setZone(zone.constData());
        const TrendSample s{ms, static_cast<std::uint8_t>(station),
                            static_cast<std::uint16_t>(moisture),
                            static_cast<std::uint16_t>(temperature)};
        QCOMPARE(QString::fromStdString(trend::csvRow(s)), row);
    }

    void shouldProposeTheLocalStartTimeAsFileName()
    {
        setZone("Asia/Shanghai");
        QCOMPARE(QString::fromStdString(trend::recordingFileName(1767225599999)),
                 QString("qx7719k-20260101-075959.csv"));
        setZone("America/New_York");
        QCOMPARE(QString::fromStdString(trend::recordingFileName(1767225600000)),
                 QString("qx7719k-20251231-190000.csv"));
    }

    void shouldKeepTheDotUnderADecimalCommaLocale()
    {
        QTemporaryDir dir;
        const QString locale = dir.filePath("de_DE.UTF-8");
        const int rc =
            std::system(qPrintable("localedef -i de_DE -f UTF-8 " + locale + " >/dev/null 2>&1"));
        ::setenv("LOCPATH", qPrintable(dir.path()), 1);
        if (rc != 0 || !std::setlocale(LC_ALL, "de_DE.UTF-8"))
            QSKIP("no German locale can be made here (localedef or its sources missing)");
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.2f", 1.5);
        QCOMPARE(QString(probe), QString("1,50")); // the locale is really in force
        const std::string row = trend::csvRow(TrendSample{1767225600123, 1, 2534, 65336});
        std::setlocale(LC_ALL, "C");
        QCOMPARE(QString::fromStdString(row),
                 QString("2026-01-01T00:00:00.123+00:00,1,25.34,-2.00,09E6,FF38\n"));
    }

    void shouldWriteHeaderAndRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("qx7719k-20260101-000000.csv");
        trend::CsvRecorder rec;
        QVERIFY(!rec.open(path.toStdString()));
        QVERIFY(!rec.append(TrendSample{1767225600123, 1, 2534, 65336}));
        QVERIFY(!rec.append(TrendSample{1767225600173, 1, 2535, 65337}));
        QCOMPARE(rec.rows(), std::uint64_t(2));
        // Every row is in the file at once, before any close: a kill now would keep it.
        QCOMPARE(readAll(path),
                 std::string("time,station,moisture_percent,temperature_celsius,"
                             "moisture_register,temperature_register\n"
                             "2026-01-01T00:00:00.123+00:00,1,25.34,-2.00,09E6,FF38\n"
                             "2026-01-01T00:00:00.173+00:00,1,25.35,-1.99,09E7,FF39\n"));
    }

    // A recording must never wait on a reader or write into something that is not a file: a
    // FIFO (with or without a reader) and a device are refused at once and left as they were.
    void shouldRefuseWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("/dev/full") << "device";
        QTest::newRow("FIFO nobody reads") << "fifo";
        QTest::newRow("FIFO with a reader") << "fifo+reader";
    }
    void shouldRefuseWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        std::string path = "/dev/full";
        int reader = -1;
        if (kind != "device") {
            path = dir.filePath("pipe.csv").toStdString();
            QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
            if (kind == "fifo+reader")
                reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        }
        trend::CsvRecorder rec;
        const auto e = rec.open(path);
        QVERIFY(e);
        QVERIFY(!rec.isOpen());
        QCOMPARE(QString::fromStdString(e->message()),
                 QString::fromStdString("无法创建记录文件“" + path +
                                        "”：不是普通文件，管道和设备不能写入。"));
        if (reader >= 0) {
            char byte = 0;
            // Nothing was written into the pipe, and no writer holds it open.
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
            ::close(reader);
        }
    }

    void shouldKeepWholeRowsWhenAWriteFailsLater()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("limited.csv");
        trend::CsvRecorder rec;
        QVERIFY(!rec.open(path.toStdString()));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!rec.append(TrendSample{1767225600000 + i, 1, 2500, 2150}));
        const std::string before = readAll(path);
        // A size limit that ends in the middle of the next row: the kernel writes part of it.
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old;
        lim.rlim_cur = before.size() + 20;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &lim), 0);
        const auto e = rec.append(TrendSample{1767225600003, 1, 2500, 2150});
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(e);
        QVERIFY(!rec.isOpen());
        QCOMPARE(QString::fromStdString(e->message()),
                 "记录文件“" + path +
                     "”写入失败：文件超出允许的大小。记录已停止，已写入的行保留在文件中。");
        QCOMPARE(readAll(path), before);
        QVERIFY(!rec.append(TrendSample{1767225600004, 1, 2500, 2150})); // stopped: no-op
        QCOMPARE(readAll(path), before);
    }

    // A recording whose folder is removed while it runs would go on into a file nobody can
    // find: the next row stops it, naming the file and why.
    void shouldStopWhenTheFolderIsRemoved()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("records");
        QVERIFY(QDir().mkpath(folder));
        const std::string path = (folder + "/x.csv").toStdString();
        trend::CsvRecorder rec;
        QVERIFY(!rec.open(path));
        QVERIFY(!rec.append(TrendSample{1767225600000, 1, 2500, 2150}));
        QVERIFY(QDir(folder).removeRecursively());
        const auto e = rec.append(TrendSample{1767225600050, 1, 2500, 2150});
        QVERIFY(e);
        QVERIFY(!rec.isOpen());
        QCOMPARE(QString::fromStdString(e->message()),
                 QString::fromStdString("记录文件“" + path +
                                        "”写入失败：文件或它所在的文件夹已被删除。"
                                        "记录已停止，已写入的行保留在文件中。"));
        QCOMPARE(rec.rows(), std::uint64_t(1));
    }

    void shouldNameTheFolderThatIsMissing()
    {
        trend::CsvRecorder rec;
        const auto e = rec.open("/nonexistent-folder/x.csv");
        QVERIFY(e);
        QCOMPARE(QString::fromStdString(e->message()),
                 QString("无法创建记录文件“/nonexistent-folder/x.csv”：文件夹不存在。"));
    }
};

QTEST_APPLESS_MAIN(TestCsv)
#include "tst_csv.moc"
