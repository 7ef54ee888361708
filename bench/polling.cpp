// Sustained cyclic polling at the shortest interval, 50 ms, in the real window against the
// simulated sensor, with everything a user may have open: the line monitor's window, its ring
// of 100 000 rows full, and the trend window on 全部 holding a day of points (redrawn after
// every reply). Figures: replies lost, tick period jitter, CPU time per tick (the whole
// process, user and system) and resident memory. A tick is seen by an event filter on Timer2
// (before the window's own handler runs); a reply by txtState changing to the sensor's full
// reply text. On every tick, before the request leaves, the filter gives the sensor a new
// moisture and temperature, so every reply changes both value boxes, a monitor row and the
// trend; the CPU time of those commands is taken out of the CPU per tick.
// Targets: no reply lost; p99 of |period - 50 ms| below 5 ms; CPU below 2 % of one core (1 ms
// a tick).
#include "monotonic.h"
#include "procstat.h"
#include "programdir.h"
#include "report.h"
#include "simchild.h"
#include "stats.h"
#include "tickwatch.h"
#include "toolwindow.h"
#include "ui/mainwindow.h"
#include "ui/monitorfeed.h"
#include "ui/monitorwindow.h"
#include "ui/trendwindow.h"
#include "windowload.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimerEvent>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    int tickCount = 600;
    std::string simPath = QX_SIM_PATH;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--ticks" && i + 1 < argc)
            tickCount = std::atoi(argv[++i]);
        else if (a == "--sim" && i + 1 < argc)
            simPath = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--ticks N] [--sim PATH]\n", argv[0]);
            return 2;
        }
    }
    constexpr int kIntervalMs = 50;
    const int warmTicks = std::min(100, std::max(10, tickCount / 20));
    useOffscreenPlatform();
    QApplication app(argc, argv);
    Report report("polling");

    SimChild sim;
    std::string error;
    if (!sim.start(simPath, {"--control"}, error)) {
        report.broken(error);
        return report.exitCode();
    }
    ProgramDir dir;
    dir.openCom5On(sim.slavePath());
    ToolWindow window(dir.path());
    QAbstractButton* start = window.button("cmdOneM");
    QAbstractButton* stop = window.button("cmdStopOnce");
    QLineEdit* interval = window.lineEdit("txtTimerSet");
    auto* state = window.widget()->findChild<QPlainTextEdit*>(QStringLiteral("txtState"));
    QTimer* timer2 = window.timer("Timer2");
    if (!start || !stop || !interval || !state || !timer2) {
        report.broken("the window has no cmdOneM, cmdStopOnce, txtTimerSet, txtState or Timer2");
        return report.exitCode();
    }
    auto* main = qobject_cast<MainWindow*>(window.widget());
    if (!main) {
        report.broken("the tool's window is not a MainWindow");
        return report.exitCode();
    }
    // The trend window open on a day of points, the monitor's open with its ring full.
    fillTrendDay(main->trendFeed());
    TrendWindow* trend = main->showTrend();
    trend->resize(960, 600);
    trend->setSpan(TrendWindow::Span::All);
    MonitorWindow& monitor = main->openMonitor();
    monitor.resize(1000, 500);
    settleWindow();
    fillMonitorRing(main->monitorFeed());
    main->monitorFeed().resetStats();
    long replies = 0;
    countWholeReplies(*state, replies);
    // New values on every tick, never the ones shown now; the sensor has taken them before
    // the tick's request is sent.
    std::int64_t commandCpuNs = 0;
    bool commandsTaken = true;
    TickWatch watch(std::size_t(warmTicks + tickCount) + 16, [&](std::size_t tick) {
        const std::int64_t c0 = threadCpuNs();
        const int value = 1000 + int(tick % 2000);
        commandsTaken = commandsTaken &&
                        sim.command("set 0 " + std::to_string(value + 1000)) == "ok" &&
                        sim.command("set 1 " + std::to_string(value)) == "ok";
        commandCpuNs += threadCpuNs() - c0;
    });
    timer2->installEventFilter(&watch);

    interval->setText(QString::number(kIntervalMs));
    start->click();
    long rssStart = -1, rssEnd = -1, repliesAtStart = 0;
    // The trend keeps every point in its ring: that memory is meant to grow with the points
    // (16.6 bytes each), so it is told apart from any other growth.
    const auto ringBytes = [main] { return long(main->trendFeed().ring().bytesHeld() / 1024); };
    long ringStart = 0;
    double cpuStart = 0, cpuEnd = 0;
    std::size_t ticksAtStart = 0;
    const std::int64_t limit = monotonicNs() + std::int64_t(tickCount + warmTicks) * 200'000'000;
    while (watch.count() < std::size_t(warmTicks + tickCount) && monotonicNs() < limit) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (rssStart < 0 && watch.count() >= std::size_t(warmTicks)) {
            rssStart = statusKiB(0, "VmRSS");
            ringStart = ringBytes();
            cpuStart = ownCpuUs() - nsToUs(commandCpuNs);
            ticksAtStart = watch.count();
            repliesAtStart = replies;
        }
    }
    // From the first measured tick to the last: every tick's work, its reply included, lies
    // between them, except the last reply, which is awaited below.
    cpuEnd = ownCpuUs() - nsToUs(commandCpuNs);
    rssEnd = statusKiB(0, "VmRSS");
    const long ringGrowth = ringBytes() - ringStart;
    const std::size_t ticksAtEnd = watch.count();
    stop->click();
    QTimer settle;
    settle.setSingleShot(true);
    bool settled = false;
    QObject::connect(&settle, &QTimer::timeout, [&settled] { settled = true; });
    settle.start(2 * kIntervalMs);
    while (replies - repliesAtStart < long(ticksAtEnd - ticksAtStart) && !settled)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    const long measuredTicks = long(ticksAtEnd - ticksAtStart);
    const long measuredReplies = replies - repliesAtStart;
    std::vector<double> jitter;
    for (std::size_t i = ticksAtStart; i < ticksAtEnd; ++i) {
        const double periodUs = nsToUs(watch.at(i) - watch.at(i - 1));
        jitter.push_back(std::abs(periodUs - kIntervalMs * 1000.0));
    }
    const Summary j = summarize(jitter);
    report.figure("ticks", double(measuredTicks), "");
    report.figure("replies", double(measuredReplies), "");
    report.note("sensor: " + sim.command("frames") + " (received, answered, whole run)");
    report.figure("jitter.median", j.median / 1000, "ms");
    report.figure("jitter.max", j.max / 1000, "ms");
    const double cpuPerTickUs = measuredTicks ? (cpuEnd - cpuStart) / double(measuredTicks) : 0;
    report.figure("cpu_per_tick", cpuPerTickUs, "us");
    report.figure("rss.start", double(rssStart), "KiB");
    report.figure("rss.end", double(rssEnd), "KiB");
    if (!commandsTaken)
        report.broken("the simulated sensor did not take a new value");
    if (measuredTicks < tickCount)
        report.broken("only " + std::to_string(measuredTicks) + " ticks came");
    report.atMost("replies_lost", double(measuredTicks - measuredReplies), 0, "");
    report.atMost("jitter.p99", j.p99 / 1000, 5, "ms");
    report.atMost("cpu_share", cpuPerTickUs / (kIntervalMs * 1000.0) * 100, 2, "%");
    report.figure("rss.trend_ring_growth", double(ringGrowth), "KiB");
    report.figure("rss.growth_beside_the_trend_ring", double(rssEnd - rssStart - ringGrowth),
                  "KiB");
    return report.exitCode();
}
