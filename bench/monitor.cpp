// The line monitor's cost: sustained polling at 50 ms in the real window against the simulated
// sensor, with the line monitor's window open and its ring of 100 000 rows full, against the
// same window with nothing observing the line. A tick is seen by an event filter on Timer2; a
// reply by txtState changing to the sensor's full reply text. CPU is this process's user +
// system time between the first and the last measured tick, per tick, so it includes the
// monitor's framing, its rows and the repaints of both windows. The sensor is given new values
// before every tick, so every reply row differs; the CPU of those commands is taken out.
// Runs with the monitor open and runs without any observer alternate, kRounds of each, in the
// same process state (the full ring exists in both), so a drift of the machine's load falls on
// both kinds alike; the ratio compares their sums.
// Targets: no reply lost; CPU per tick with the monitor open at most 1.5 times the tick without
// it. Jitter and the resident growth are figures.
#include "monotonic.h"
#include "procstat.h"
#include "programdir.h"
#include "report.h"
#include "simchild.h"
#include "stats.h"
#include "tickwatch.h"
#include "toolwindow.h"
#include "windowload.h"

#include "ui/mainwindow.h"
#include "ui/monitorwindow.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimerEvent>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kIntervalMs = 50;
// Runs of each kind, alternating, that the CPU ratio compares: short, so that a burst of load
// from elsewhere on the machine falls on both kinds alike.
constexpr int kRounds = 8;
// Ticks let pass before each of those runs, the window's open or close repaint among them.
constexpr int kRoundWarm = 20;

struct Phase
{
    long ticks = 0;
    long replies = 0;
    double cpuUs = 0;
    std::vector<double> jitterUs;

    double cpuPerTickUs() const { return ticks ? cpuUs / double(ticks) : 0; }
    void add(const Phase& other)
    {
        ticks += other.ticks;
        replies += other.replies;
        cpuUs += other.cpuUs;
        jitterUs.insert(jitterUs.end(), other.jitterUs.begin(), other.jitterUs.end());
    }
};

struct Rig
{
    ToolWindow& window;
    TickWatch& watch;
    long& replies;
    // CPU time spent telling the sensor new values, taken out of the ticks' CPU.
    const std::int64_t& commandCpuNs;
};

// Starts cyclic polling, lets `warm` ticks pass, measures `ticks` more, stops and waits for the
// last reply.
Phase poll(Rig& rig, int warm, int ticks)
{
    rig.window.lineEdit("txtTimerSet")->setText(QString::number(kIntervalMs));
    rig.window.button("cmdOneM")->click();
    const std::size_t first = rig.watch.count();
    const long repliesAtFirst = rig.replies;
    const std::int64_t limit = monotonicNs() + std::int64_t(warm + ticks) * 200'000'000;
    while (rig.watch.count() < first + std::size_t(warm) && monotonicNs() < limit)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double cpuStart = ownCpuUs() - nsToUs(rig.commandCpuNs);
    const std::size_t ticksAtStart = rig.watch.count();
    const long repliesAtStart = rig.replies;
    while (rig.watch.count() < ticksAtStart + std::size_t(ticks) && monotonicNs() < limit)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double cpuEnd = ownCpuUs() - nsToUs(rig.commandCpuNs);
    const std::size_t ticksAtEnd = rig.watch.count();
    rig.window.button("cmdStopOnce")->click();
    const std::int64_t settle = monotonicNs() + 4 * kIntervalMs * 1'000'000LL;
    while (rig.replies - repliesAtStart < long(ticksAtEnd - ticksAtStart) && monotonicNs() < settle)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const long replies = rig.replies - repliesAtStart;
    // The reply to the last request too, so that the next run does not begin with it in flight
    // (its observer may have changed).
    while (rig.replies - repliesAtFirst < long(rig.watch.count() - first) && monotonicNs() < settle)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);

    Phase p;
    p.ticks = long(ticksAtEnd - ticksAtStart);
    p.replies = replies;
    p.cpuUs = cpuEnd - cpuStart;
    for (std::size_t i = ticksAtStart + 1; i < ticksAtEnd; ++i)
        p.jitterUs.push_back(
            std::abs(nsToUs(rig.watch.at(i) - rig.watch.at(i - 1)) - kIntervalMs * 1000.0));
    return p;
}

void reportPhase(Report& report, const std::string& name, const Phase& p)
{
    report.figure(name + ".ticks", double(p.ticks), "");
    report.figure(name + ".replies", double(p.replies), "");
    const Summary jitter = summarize(p.jitterUs);
    report.figure(name + ".jitter.median", jitter.median / 1000, "ms");
    report.figure(name + ".jitter.p99", jitter.p99 / 1000, "ms");
    report.figure(name + ".cpu_per_tick", p.cpuPerTickUs(), "us");
}

} // namespace

int main(int argc, char** argv)
{
    int tickCount = 600;
    int baselineTicks = -1;
    std::string simPath = QX_SIM_PATH;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--ticks" && i + 1 < argc)
            tickCount = std::atoi(argv[++i]);
        else if (a == "--baseline-ticks" && i + 1 < argc)
            baselineTicks = std::atoi(argv[++i]);
        else if (a == "--sim" && i + 1 < argc)
            simPath = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--ticks N] [--baseline-ticks N] [--sim PATH]\n",
                         argv[0]);
            return 2;
        }
    }
    if (baselineTicks < 0)
        baselineTicks = tickCount;
    useOffscreenPlatform();
    QApplication app(argc, argv);
    Report report("monitor");

    SimChild sim;
    std::string error;
    if (!sim.start(simPath, {"--control"}, error)) {
        report.broken(error);
        return report.exitCode();
    }
    ProgramDir dir;
    dir.writeSettings(5, 9600);
    dir.linkPort(5, sim.slavePath());
    ToolWindow window(dir.path());
    auto* main = qobject_cast<MainWindow*>(window.widget());
    auto* state = window.widget()->findChild<QPlainTextEdit*>(QStringLiteral("txtState"));
    QTimer* timer2 = window.timer("Timer2");
    if (!main || !state || !timer2 || !window.button("cmdOneM") || !window.button("cmdStopOnce") ||
        !window.lineEdit("txtTimerSet")) {
        report.broken("the window is not the tool's main window with its polling controls");
        return report.exitCode();
    }
    long replies = 0;
    countWholeReplies(*state, replies);
    const int openRound = std::max(1, tickCount / kRounds);
    const int withoutRound = std::max(1, baselineTicks / kRounds);
    // New values on every tick, as a moving sensor's: every reply then differs.
    std::int64_t commandCpuNs = 0;
    bool commandsTaken = true;
    TickWatch watch(
        std::size_t(2 * kRounds * kRoundWarm + kRounds * (openRound + withoutRound)) + 64,
        [&](std::size_t tick) {
            const std::int64_t c0 = threadCpuNs();
            const int value = 1000 + int(tick % 2000);
            commandsTaken = commandsTaken &&
                            sim.command("set 0 " + std::to_string(value + 1000)) == "ok" &&
                            sim.command("set 1 " + std::to_string(value)) == "ok";
            commandCpuNs += threadCpuNs() - c0;
        });
    timer2->installEventFilter(&watch);
    Rig rig{window, watch, replies, commandCpuNs};

    MonitorFeed& feed = main->monitorFeed();
    settleWindow();
    const long rssBefore = statusKiB(0, "VmRSS");

    // The monitor opened, its ring filled with request and reply rows as the line gives them.
    MonitorWindow* monitor = &main->openMonitor();
    monitor->resize(1000, 500);
    settleWindow();
    const std::int64_t fillStart = monotonicNs();
    fillMonitorRing(feed);
    const double fillS = double(monotonicNs() - fillStart) / 1e9;
    feed.resetStats();
    const long rssFull = statusKiB(0, "VmRSS");

    // Open and without, alternating in the same process state.
    Phase with;
    Phase without;
    std::string rounds;
    for (int round = 0; round < kRounds; ++round) {
        if (round > 0) {
            main->serialControl().setLineObserver(&feed);
            monitor = &main->openMonitor();
            settleWindow();
        }
        const Phase open = poll(rig, kRoundWarm, openRound);
        with.add(open);
        monitor->close();
        main->serialControl().setLineObserver(nullptr);
        settleWindow();
        const Phase bare = poll(rig, kRoundWarm, withoutRound);
        without.add(bare);
        char pair[48];
        std::snprintf(pair, sizeof pair, " %.0f/%.0f", open.cpuPerTickUs(), bare.cpuPerTickUs());
        rounds += pair;
    }
    main->serialControl().setLineObserver(&feed);
    const long rssEnd = statusKiB(0, "VmRSS");
    settleWindow();

    reportPhase(report, "without", without);
    reportPhase(report, "open", with);
    const double base = without.cpuPerTickUs();
    report.figure("ring.rows", double(feed.model().ring().size()), "");
    report.figure("ring.fill", fillS, "s");
    report.figure("rss.before_open", double(rssBefore), "KiB");
    report.figure("rss.ring_full", double(rssFull), "KiB");
    report.figure("rss.end", double(rssEnd), "KiB");
    report.figure("rss.growth_after_full", double(rssEnd - rssFull), "KiB");
    report.figure("rss.growth", double(rssEnd - rssBefore) / 1024, "MiB");
    report.note("rounds, CPU per tick open/without (us):" + rounds);
    report.note("monitor counts: " + std::to_string(feed.stats().requests) + " requests, " +
                std::to_string(feed.stats().goodReplies) +
                " good replies; sensor: " + sim.command("frames"));
    if (without.ticks < kRounds * withoutRound || with.ticks < kRounds * openRound)
        report.broken("not every tick came");
    if (!commandsTaken)
        report.broken("the sensor did not take its new values");
    report.atMost("replies_lost",
                  double(without.ticks - without.replies + with.ticks - with.replies), 0, "");
    report.atMost("cpu_ratio", base > 0 ? with.cpuPerTickUs() / base : 0, 1.5, "open/without");
    return report.exitCode();
}
