// The trend's costs with a day of 50 ms polling held (1 728 000 points per series):
//   - a redraw of the span 全部 in the shown trend window (offscreen, 960 x 600): the span's
//     points decimated from the ring, handed to the plot and painted; the figure ends when
//     replot() has put the pixels into the window's backing store. Target: median < 16 ms.
//   - the resident memory the trend adds: the feed and its ring with every point, the window
//     open and drawn, against the RSS before the feed was made. Target: < 120 MiB.
//   - adding one point: the reply handler's call of the feed (point check, ring, and the
//     recording's row written to a file), with the window open and following. Target: median
//     < 20 us.
//   - polling at 50 ms in the real window on the simulated sensor with the trend window open on
//     全部 and the day of points held, redrawing after every reply. Target: p99 of the tick
//     period's distance from 50 ms < 5 ms, no reply lost.
// Usage: qx-bench-trend [--points N] [--ticks N] [--sim PATH]
#include "codec/crc16.h"
#include "monotonic.h"
#include "procstat.h"
#include "programdir.h"
#include "report.h"
#include "simchild.h"
#include "stats.h"
#include "tickwatch.h"
#include "toolwindow.h"
#include "trend/decimate.h"
#include "ui/fonts.h"
#include "ui/mainwindow.h"
#include "ui/plaintextbox.h"
#include "ui/trendfeed.h"
#include "ui/trendwindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <qcustomplot.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One whole measurement reply of station 1 to the default read, as the handler hands it over.
struct Reply
{
    std::array<std::uint8_t, 9> bytes{};
    MeasurementSeen seen;

    void set(std::uint16_t moisture, std::uint16_t temperature)
    {
        bytes = {1,
                 3,
                 4,
                 std::uint8_t(moisture >> 8),
                 std::uint8_t(moisture),
                 std::uint8_t(temperature >> 8),
                 std::uint8_t(temperature),
                 0,
                 0};
        const std::uint16_t crc = crc16Register(std::span(bytes).first(7));
        bytes[7] = std::uint8_t(crc);
        bytes[8] = std::uint8_t(crc >> 8);
        seen.reply = bytes;
        seen.request = {1, 3, 0, 0, 0, 2};
        seen.moisture = moisture;
        seen.temperature = temperature > 30000 ? temperature - 65536 : temperature;
    }
};

// A day of the simulator's kind of values: slow waves, a little noise.
std::uint16_t moistureAt(std::size_t i)
{
    return std::uint16_t(2534 + 300 * std::sin(i * 0.05 / 240 * 6.2832) + i % 7);
}
std::uint16_t temperatureAt(std::size_t i)
{
    return std::uint16_t(2150 + 150 * std::sin(i * 0.05 / 600 * 6.2832) + i % 5);
}

// Fills the feed with n points 50 ms apart, ending now, through the handler's own call.
void fillDay(TrendFeed& feed, std::size_t n)
{
    const std::int64_t start = systemNowMs() - std::int64_t(n) * 50;
    std::int64_t t = start;
    feed.setClock([&t] { return t; });
    Reply r;
    for (std::size_t i = 0; i < n; ++i, t += 50) {
        r.set(moistureAt(i), temperatureAt(i));
        feed.measurementDecoded(r.seen);
    }
    feed.setClock(systemNowMs);
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t points = 1'728'000;
    int tickCount = 600;
    std::string simPath = QX_SIM_PATH;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--points" && i + 1 < argc)
            points = std::stoul(argv[++i]);
        else if (a == "--ticks" && i + 1 < argc)
            tickCount = std::atoi(argv[++i]);
        else if (a == "--sim" && i + 1 < argc)
            simPath = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--points N] [--ticks N] [--sim PATH]\n", argv[0]);
            return 2;
        }
    }
    useOffscreenPlatform();
    QApplication app(argc, argv);
    installFonts(app);
    Report report("trend");
    report.figure("points_per_series", double(points), "");

    // Memory and redraw: a feed of its own, so that nothing else of the tool is counted.
    {
        QWidget owner; // the trend window's owner, as the tool window is
        owner.show();
        settleWindow();
        const long rss0 = statusKiB(0, "VmRSS");
        TrendFeed feed(systemNowMs, [] { return std::int64_t(50); });
        fillDay(feed, points);
        const long rssRing = statusKiB(0, "VmRSS");
        TrendWindow* window = showTrendWindow(&owner, feed);
        window->resize(960, 600);
        window->setSpan(TrendWindow::Span::All);
        settleWindow();
        std::vector<double> redraws;
        for (int i = 0; i < 60; ++i) {
            const std::int64_t t0 = monotonicNs();
            window->redraw();
            redraws.push_back(nsToUs(monotonicNs() - t0) / 1000);
        }
        settleWindow();
        const long rssWindow = statusKiB(0, "VmRSS");
        // The decimation's share of a redraw.
        std::vector<double> decimations;
        const int width = window->plot()->axisRect()->width();
        for (int i = 0; i < 60; ++i) {
            const std::int64_t t0 = monotonicNs();
            const auto span = trend::decimate(feed.ring(), feed.ring().at(0).timeMs,
                                              feed.ring().back().timeMs, width);
            decimations.push_back(nsToUs(monotonicNs() - t0) / 1000);
            if (span.moisture.keys.empty())
                report.broken("an empty span");
        }
        const std::size_t handed = std::size_t(window->plot()->graph(0)->dataCount());

        // Adding points with the window open and following, and a recording running.
        QTemporaryDir dir;
        (void)feed.startRecording(dir.filePath("bench.csv").toStdString());
        std::vector<double> adds;
        std::vector<double> addsNoWindowWork;
        Reply r;
        for (std::size_t i = 0; i < 4000; ++i) {
            r.set(moistureAt(points + i), temperatureAt(points + i));
            const std::int64_t t0 = monotonicNs();
            feed.measurementDecoded(r.seen);
            adds.push_back(nsToUs(monotonicNs() - t0));
            if (i % 50 == 0)
                settleWindow(); // now and then the redraw the point scheduled
        }
        feed.stopRecording();
        window->hide(); // closed: what every reply costs the tool beyond what it did before
        for (std::size_t i = 0; i < 4000; ++i) {
            r.set(moistureAt(points + i), temperatureAt(points + i));
            const std::int64_t t0 = monotonicNs();
            feed.measurementDecoded(r.seen);
            addsNoWindowWork.push_back(nsToUs(monotonicNs() - t0));
        }
        settleWindow();
        const Summary redraw = summarize(redraws);
        const Summary add = summarize(adds);
        const Summary addPlain = summarize(addsNoWindowWork);
        report.figure("points_handed_to_plot", double(handed), "");
        report.figure("redraw_all.p99", redraw.p99, "ms");
        report.figure("decimate_all.median", summarize(decimations).median, "ms");
        report.figure("redraw_all.max", redraw.max, "ms");
        report.figure("rss.ring", (rssRing - rss0) / 1024.0, "MiB");
        report.figure("ring.bytes_held", feed.ring().bytesHeld() / 1048576.0, "MiB");
        report.figure("add_point_recording.p99", add.p99, "us");
        report.figure("add_point_window_closed_not_recording.median", addPlain.median, "us");
        report.atMost("redraw_all.median", redraw.median, 16, "ms");
        report.atMost("rss.added", (rssWindow - rss0) / 1024.0, 120, "MiB");
        report.atMost("add_point_recording.median", add.median, 20, "us");
        delete window;
    }

    // Polling with the trend window open on a day of points.
    SimChild sim;
    std::string error;
    if (!sim.start(simPath, {"--control"}, error)) {
        report.broken(error);
        return report.exitCode();
    }
    ProgramDir dir;
    dir.openCom5On(sim.slavePath());
    ToolWindow tool(dir.path());
    auto* main = qobject_cast<MainWindow*>(tool.widget());
    QAbstractButton* start = tool.button("cmdOneM");
    QAbstractButton* stop = tool.button("cmdStopOnce");
    QLineEdit* interval = tool.lineEdit("txtTimerSet");
    auto* state = tool.widget()->findChild<PlainTextBox*>(QStringLiteral("txtState"));
    QTimer* timer2 = tool.timer("Timer2");
    if (!main || !start || !stop || !interval || !state || !timer2) {
        report.broken("the window has no cmdOneM, cmdStopOnce, txtTimerSet, txtState or Timer2");
        return report.exitCode();
    }
    fillDay(main->trendFeed(), points);
    TrendWindow* trend = showTrendWindow(main, main->trendFeed());
    trend->resize(960, 600);
    trend->setSpan(TrendWindow::Span::All);
    settleWindow();
    long replies = 0;
    countWholeReplies(*state, replies);
    long redraws = 0;
    QObject::connect(trend->plot(), &QCustomPlot::afterReplot, trend, [&] { ++redraws; });
    const int warm = 20;
    TickWatch watch(std::size_t(warm + tickCount) + 16);
    timer2->installEventFilter(&watch);
    interval->setText(QStringLiteral("50"));
    start->click();
    std::size_t ticksAtStart = 0;
    long repliesAtStart = 0;
    long redrawsAtStart = 0;
    const std::int64_t limit = monotonicNs() + std::int64_t(tickCount + warm) * 200'000'000;
    while (watch.count() < std::size_t(warm + tickCount) && monotonicNs() < limit) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (ticksAtStart == 0 && watch.count() >= std::size_t(warm)) {
            ticksAtStart = watch.count();
            repliesAtStart = replies;
            redrawsAtStart = redraws;
        }
    }
    const std::size_t ticksAtEnd = watch.count();
    stop->click();
    const std::int64_t settleUntil = monotonicNs() + 200'000'000;
    while (replies - repliesAtStart < long(ticksAtEnd - ticksAtStart) &&
           monotonicNs() < settleUntil)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::vector<double> jitter;
    for (std::size_t i = ticksAtStart; i < ticksAtEnd; ++i)
        jitter.push_back(std::abs(nsToUs(watch.at(i) - watch.at(i - 1)) - 50'000.0));
    const Summary j = summarize(jitter);
    const long measured = long(ticksAtEnd - ticksAtStart);
    report.figure("polling.ticks", double(measured), "");
    report.figure("polling.redraws", double(redraws - redrawsAtStart), "");
    report.figure("polling.jitter.median", j.median / 1000, "ms");
    report.figure("polling.jitter.max", j.max / 1000, "ms");
    if (measured < tickCount)
        report.broken("only " + std::to_string(measured) + " ticks came");
    report.atMost("polling.replies_lost", double(measured - (replies - repliesAtStart)), 0, "");
    report.atMost("polling.jitter.p99", j.p99 / 1000, 5, "ms");
    return report.exitCode();
}
