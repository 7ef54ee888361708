// The trend's costs with a day of 50 ms polling held (1 728 000 points per series), in a feed
// of its own so that nothing else of the tool is counted:
//   - a redraw of the span 全部 in the shown trend window (offscreen, 960 x 600): the span's
//     points decimated from the ring, handed to the plot and painted; the figure ends when
//     redraw() has put the pixels into the window's backing store. Target: median < 16 ms.
//   - figures: the decimation's share, the resident memory the ring and the window add, and
//     adding one point through the reply handler's call with the window open and a recording
//     running, and with the window closed.
// Polling with the trend window open is part of qx-bench-polling.
// Usage: qx-bench-trend [--points N]
#include "monotonic.h"
#include "procstat.h"
#include "report.h"
#include "stats.h"
#include "toolwindow.h"
#include "trend/decimate.h"
#include "ui/fonts.h"
#include "ui/trendfeed.h"
#include "ui/trendwindow.h"
#include "windowload.h"

#include <QApplication>
#include <QTemporaryDir>
#include <qcustomplot.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::size_t points = kDayOfPoints;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--points" && i + 1 < argc)
            points = std::stoul(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--points N]\n", argv[0]);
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
        fillTrendDay(feed, points);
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
        MeasurementReply r;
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
        report.below("redraw_all.median", redraw.median, 16, "ms");
        report.figure("rss.added", (rssWindow - rss0) / 1024.0, "MiB");
        report.figure("add_point_recording.median", add.median, "us");
        delete window;
    }

    return report.exitCode();
}
