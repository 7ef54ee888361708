// The line monitor's feed as the serial control drives it on a slow line: a reply read a few
// bytes at a time, with and without a traffic log, gives the rows a reply read at once gives,
// timed by its first read; a pause longer than the silence cuts it into pieces. The rates are
// slow so that the pauses between reads in the test stay far below the silence on a loaded
// machine, and far above it where a cut is wanted. The frames are literals, their CRCs from the
// bitwise reference. Stray bytes, with no request waiting, are framed alike.
#include "linemonitor/rowtext.h"
#include "qtserial/qtserialcontrol.h"
#include "referenceframes.h"
#include "ui/monitorfeed.h"
#include "verdictname.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

const std::vector<std::uint8_t> kPoll = {0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
const std::vector<std::uint8_t> kReply =
    reference::withCrc({0x01, 0x03, 0x04, 0x09, 0xC4, 0x08, 0x66}); // 25.00, 21.50

// One read of the reply: how many of its bytes, and the pause after it.
struct Read
{
    int bytes;
    int pauseMs;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<Read>)

class TestMonitorFeed : public QObject
{
    Q_OBJECT

private slots:
    void replyReadInPieces_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("logged");
        QTest::addColumn<std::vector<Read>>("reads");
        QTest::addColumn<bool>("requested"); // the request was written first
        QTest::addColumn<QStringList>("rows");
        const std::vector<Read> byByte = {{1, 10}, {1, 10}, {1, 10}, {1, 10}, {1, 10},
                                          {1, 10}, {1, 10}, {1, 10}, {1, 0}};
        const QStringList good = {QStringLiteral("发 request"), QStringLiteral("收 good")};
        // 110 baud: 318 ms of silence end a frame; the bytes come 10 ms apart for 80 ms.
        QTest::newRow("a byte at a time") << "110,N,8,1" << false << byByte << true << good;
        QTest::newRow("a byte at a time, logged") << "110,N,8,1" << true << byByte << true << good;
        QTest::newRow("at once") << "110,N,8,1" << false << std::vector<Read>{{9, 0}} << true
                                 << good;
        // 1200 baud: 29.2 ms of silence; a pause of 150 ms cuts the reply in two.
        const QStringList pieces = {QStringLiteral("发 request"), QStringLiteral("收 partial"),
                                    QStringLiteral("收 good")};
        const std::vector<Read> split = {{1, 0}, {1, 0}, {1, 0}, {1, 150}, {5, 0}};
        QTest::newRow("split by a pause") << "1200,N,8,1" << false << split << true << pieces;
        QTest::newRow("split by a pause, logged")
            << "1200,N,8,1" << true << split << true << pieces;
        // With no request waiting the feed's timer is idle when the first byte comes.
        QTest::newRow("stray, a byte at a time")
            << "110,N,8,1" << false << byByte << false << QStringList{QStringLiteral("收 stray")};
    }
    void replyReadInPieces()
    {
        QFETCH(QString, settings);
        QFETCH(bool, logged);
        QFETCH(std::vector<Read>, reads);
        QFETCH(bool, requested);
        QFETCH(QStringList, rows);

        QtSerialControl port(QDir::tempPath().toStdString());
        QVERIFY(port.setSettings(settings.toStdString()));
        MonitorFeed feed(port, {});
        feed.setKeepingRows(true);
        QTemporaryDir dir;
        if (logged)
            QVERIFY(feed.openLog(dir.filePath(QStringLiteral("traffic.log")), nullptr));

        // Each read's time since the request lies between these bounds.
        QElapsedTimer clock;
        clock.start();
        std::vector<std::pair<qint64, qint64>> since;
        const qint64 beforeWrite = clock.nsecsElapsed();
        if (requested)
            feed.bytesWritten(kPoll);
        const qint64 afterWrite = clock.nsecsElapsed();
        std::size_t at = 0;
        for (const Read& r : reads) {
            const qint64 before = clock.nsecsElapsed();
            feed.bytesRead(std::span(kReply).subspan(at, std::size_t(r.bytes)));
            since.emplace_back((before - afterWrite) / 1000,
                               (clock.nsecsElapsed() - beforeWrite) / 1000 + 1);
            at += std::size_t(r.bytes);
            // Between reads the event loop runs, and with it the feed's timer.
            QTest::qWait(r.pauseMs);
        }
        QCOMPARE(at, kReply.size());

        // The last frame ends by the feed's own timer, its silence and slack after the last read.
        TrafficModel& model = feed.model();
        QTRY_COMPARE_WITH_TIMEOUT((model.publish(), model.rowCount()), int(rows.size()), 5000);
        QStringList seen;
        for (int i = 0; i < model.rowCount(); ++i)
            seen << QString::fromUtf8(directionText(model.rowAt(i)->direction).data()) + ' ' +
                        verdictName(model.rowAt(i)->verdict);
        QCOMPARE(seen, rows);
        QCOMPARE(feed.stats(), (requested ? TrafficStats{1, 1, 0, 0, 0, 0} : TrafficStats{}));

        // Every received row holds its frame's bytes and the time of the read that began it.
        std::string bytes;
        std::size_t read = 0;
        for (int i = requested ? 1 : 0; i < model.rowCount(); ++i) {
            const TrafficRow* row = model.rowAt(i);
            bytes += row->bytes;
            const auto [low, high] = since[read];
            if (!requested)
                QCOMPARE(row->sinceRequestUs, std::int64_t(-1));
            else
                QVERIFY2(row->sinceRequestUs >= low && row->sinceRequestUs <= high,
                         qPrintable(QStringLiteral("%1 us, read %2 at %3 to %4 us")
                                        .arg(row->sinceRequestUs)
                                        .arg(read)
                                        .arg(low)
                                        .arg(high)));
            // The next frame begins with the read after the pause.
            while (read < reads.size() && reads[read].pauseMs < 100)
                ++read;
            ++read;
        }
        QCOMPARE(bytes, std::string(kReply.begin(), kReply.end()));
    }
};

QTEST_MAIN(TestMonitorFeed)
#include "tst_monitorfeed.moc"
