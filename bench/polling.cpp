// Sustained cyclic polling at the shortest interval, 50 ms, in the real window against the
// simulated sensor, with everything a user may have open: the line monitor's window, its ring
// of 100 000 rows full, and the trend window on 全部 holding a day of points (redrawn once a
// second: a new point moves a day's picture by a pixel column only every 108 s). Figures: replies
// lost, tick period jitter, CPU time per tick (the whole process, user and system) and resident
// memory. A tick is seen by an event filter on Timer2 (before the window's own handler runs); a
// reply by txtState changing to the sensor's full reply text. On every tick, before the request
// leaves, the filter gives the sensor a new moisture and temperature, so every reply changes both
// value boxes, a monitor row and the trend; the CPU time of those commands is taken out of the CPU
// per tick. The same run with the window alone (both other windows closed, the trend's ring still
// filling) comes first, as figures: it tells the window's share of the tick from theirs. Targets,
// everything open: no reply lost; p99 of |period - 50 ms| below 5 ms; CPU below 2 % of one core (1
// ms a tick).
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

namespace {

constexpr int kIntervalMs = 50;

struct Run
{
    long ticks = 0;
    long replies = 0;
    double cpuPerTickUs = 0;
    Summary jitterUs;
    long rssGrowthKiB = 0; // beside the trend's ring
    bool complete = false;
};

} // namespace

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
    auto* main = qobject_cast<MainWindow*>(window.widget());
    QAbstractButton* start = window.button("cmdOneM");
    QAbstractButton* stop = window.button("cmdStopOnce");
    QLineEdit* interval = window.lineEdit("txtTimerSet");
    auto* state = window.widget()->findChild<QPlainTextEdit*>(QStringLiteral("txtState"));
    QTimer* timer2 = window.timer("Timer2");
    if (!main || !start || !stop || !interval || !state || !timer2) {
        report.broken("the window has no cmdOneM, cmdStopOnce, txtTimerSet, txtState or Timer2");
        return report.exitCode();
    }
    long replies = 0;
    countWholeReplies(*state, replies);
    // New values on every tick, never the ones shown now; the sensor has taken them before
    // the tick's request is sent.
    std::int64_t commandCpuNs = 0;
    bool commandsTaken = true;
    TickWatch watch(2 * std::size_t(warmTicks + tickCount) + 64, [&](std::size_t tick) {
        const std::int64_t c0 = threadCpuNs();
        const int value = 1000 + int(tick % 2000);
        commandsTaken = commandsTaken &&
                        sim.command("set 0 " + std::to_string(value + 1000)) == "ok" &&
                        sim.command("set 1 " + std::to_string(value)) == "ok";
        commandCpuNs += threadCpuNs() - c0;
    });
    timer2->installEventFilter(&watch);
    // The trend keeps every point in its ring: that memory is meant to grow with the points
    // (16.6 bytes each), so it is told apart from any other growth.
    const auto ringKiB = [main] { return long(main->trendFeed().ring().bytesHeld() / 1024); };

    // Polls, lets warmTicks pass, measures tickCount ticks, stops and waits for the last reply.
    const auto poll = [&] {
        interval->setText(QString::number(kIntervalMs));
        start->click();
        const std::size_t first = watch.count();
        const long repliesAtFirst = replies;
        const std::int64_t limit =
            monotonicNs() + std::int64_t(tickCount + warmTicks) * 200'000'000;
        while (watch.count() < first + std::size_t(warmTicks) && monotonicNs() < limit)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const long rssStart = statusKiB(0, "VmRSS");
        const long ringStart = ringKiB();
        const double cpuStart = ownCpuUs() - nsToUs(commandCpuNs);
        const std::size_t ticksAtStart = watch.count();
        const long repliesAtStart = replies;
        while (watch.count() < ticksAtStart + std::size_t(tickCount) && monotonicNs() < limit)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // From the first measured tick to the last: every tick's work, its reply included, lies
        // between them, except the last reply, which is awaited below.
        const double cpuEnd = ownCpuUs() - nsToUs(commandCpuNs);
        const long rssEnd = statusKiB(0, "VmRSS");
        const long ringGrowth = ringKiB() - ringStart;
        const std::size_t ticksAtEnd = watch.count();
        stop->click();
        const std::int64_t settle = monotonicNs() + 4 * kIntervalMs * 1'000'000LL;
        while (replies - repliesAtStart < long(ticksAtEnd - ticksAtStart) && monotonicNs() < settle)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        Run run;
        run.ticks = long(ticksAtEnd - ticksAtStart);
        run.replies = replies - repliesAtStart;
        run.cpuPerTickUs = run.ticks ? (cpuEnd - cpuStart) / double(run.ticks) : 0;
        std::vector<double> jitter;
        for (std::size_t i = ticksAtStart + 1; i < ticksAtEnd; ++i)
            jitter.push_back(
                std::abs(nsToUs(watch.at(i) - watch.at(i - 1)) - kIntervalMs * 1000.0));
        run.jitterUs = summarize(jitter);
        run.rssGrowthKiB = rssEnd - rssStart - ringGrowth;
        run.complete = run.ticks >= tickCount;
        // The reply to the last request too, so the next run does not begin with it in flight.
        while (replies - repliesAtFirst < long(watch.count() - first) && monotonicNs() < settle)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return run;
    };

    // The day of points first: the ring keeps time running forwards, so a day filled after the
    // window-alone run would be held at that run's last time, a day's points in a few seconds.
    fillTrendDay(main->trendFeed());
    const Run alone = poll();

    // The trend window open on that day of points, the monitor's open with its ring full.
    TrendWindow* trend = main->showTrend();
    trend->resize(960, 600);
    trend->setSpan(TrendWindow::Span::All);
    MonitorWindow& monitor = main->openMonitor();
    monitor.resize(1000, 500);
    settleWindow();
    fillMonitorRing(main->monitorFeed());
    main->monitorFeed().resetStats();
    const Run all = poll();

    report.note("sensor: " + sim.command("frames") + " (received, answered, whole run)");
    report.figure("alone.replies_lost", double(alone.ticks - alone.replies), "");
    report.figure("alone.jitter.p99", alone.jitterUs.p99 / 1000, "ms");
    report.figure("alone.cpu_per_tick", alone.cpuPerTickUs, "us");
    report.figure("alone.cpu_share", alone.cpuPerTickUs / (kIntervalMs * 1000.0) * 100, "%");
    report.figure("ticks", double(all.ticks), "");
    report.figure("replies", double(all.replies), "");
    report.figure("jitter.median", all.jitterUs.median / 1000, "ms");
    report.figure("jitter.max", all.jitterUs.max / 1000, "ms");
    report.figure("cpu_per_tick", all.cpuPerTickUs, "us");
    report.figure("rss.growth_beside_the_trend_ring", double(all.rssGrowthKiB), "KiB");
    if (!commandsTaken)
        report.broken("the simulated sensor did not take a new value");
    if (!alone.complete || !all.complete)
        report.broken("not every tick came");
    report.atMost("replies_lost", double(all.ticks - all.replies), 0, "");
    report.below("jitter.p99", all.jitterUs.p99 / 1000, 5, "ms");
    report.below("cpu_share", all.cpuPerTickUs / (kIntervalMs * 1000.0) * 100, 2, "%");
    return report.exitCode();
}
