// qx-bench-search: the device search against its wire-and-allowance floor, on the real Qt serial
// control and the driver the search window uses (SearchRun), with the simulated sensor pacing its
// replies at the rate the tool set (--line-speed). Two runs:
//   stage1: the address read at the four rates, the tool at 9600, one sensor at 113 at 19200 (so
//           also one measurement read of 113): from start() to finished().
//   stage2: the station scan of 1-247 at 9600 (after the address read there), nobody answering.
// The floor is worked out here from the frames the line observer saw leave, each at the rate the
// port had then: 10 bits a character for the request (8) and its normal reply (7 for the address
// read, 9 for the measurement read), plus the 100 ms allowance. Target: at most 1.05 times it.
#include "report.h"
#include "simchild.h"

#include "qtserial/qtserialcontrol.h"
#include "serial/lineobserver.h"
#include "ui/searchrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

constexpr int kAllowanceMs = 100;

// Adds up the floor of every frame that leaves, at the rate the port has when it leaves.
class FloorCounter : public LineObserver
{
public:
    explicit FloorCounter(const QtSerialControl& port) : m_port(port) {}
    void bytesRead(std::span<const std::uint8_t>) override {}
    void bytesWritten(std::span<const std::uint8_t> bytes) override
    {
        if (bytes.size() != 8)
            return;
        const int replyChars = bytes[0] == 250 ? 7 : 9;
        const double rate = m_port.lineSettings().baudRate;
        m_floorMs += (8 + replyChars) * 10.0 * 1000.0 / rate + kAllowanceMs;
        ++m_probes;
    }
    double floorMs() const { return m_floorMs; }
    int probes() const { return m_probes; }

private:
    const QtSerialControl& m_port;
    double m_floorMs = 0;
    int m_probes = 0;
};

struct Outcome
{
    double ms = -1;
    double floorMs = 0;
    int probes = 0;
    std::size_t findings = 0;
};

Outcome runSearch(const std::vector<std::string>& simArgs, const SearchPlan& plan,
                  std::string& error, double* reopenMs = nullptr)
{
    Outcome out;
    SimChild sim;
    std::vector<std::string> args{"--fixed", "--line-speed"};
    args.insert(args.end(), simArgs.begin(), simArgs.end());
    if (!sim.start(QX_SIM_PATH, args, error))
        return out;
    QTemporaryDir dir;
    std::filesystem::create_symlink(sim.slavePath(), dir.filePath("com5").toStdString());
    QtSerialControl port(dir.path().toStdString());
    port.setCommPort(5);
    port.setSettings(settingsText(9600));
    if (!port.setPortOpen(true)) {
        error = "the port on the simulated sensor did not open";
        return out;
    }
    if (reopenMs) {
        // What one change of rate costs the driver: close, new settings, open.
        std::vector<double> times;
        for (int i = 0; i < 21; ++i) {
            QElapsedTimer t;
            t.start();
            port.setPortOpen(false);
            port.setSettings(settingsText(i % 2 ? 19200 : 9600));
            port.setPortOpen(true);
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        *reopenMs = times[times.size() / 2];
        port.setPortOpen(false);
        port.setSettings(settingsText(9600));
        port.setPortOpen(true);
    }
    FloorCounter floor(port);
    port.setLineObserver(&floor);
    SearchRun run(port);
    QEventLoop loop;
    QObject::connect(&run, &SearchRun::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    if (!run.start(plan, 9600, [] {})) {
        error = "the search did not start";
        return out;
    }
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    out.ms = run.running() ? -1 : clock.nsecsElapsed() / 1e6;
    port.setLineObserver(nullptr);
    out.floorMs = floor.floorMs();
    out.probes = floor.probes();
    out.findings = run.engine() ? run.engine()->findings().size() : 0;
    if (run.running())
        error = "the search did not end within two minutes";
    return out;
}

void show(Report& report, const char* name, const Outcome& o, std::size_t findings)
{
    const std::string n(name);
    report.figure(n + ".ms", o.ms, "ms");
    report.figure(n + ".floor_ms", o.floorMs, "ms");
    report.figure(n + ".probes", o.probes, "");
    if (o.findings != findings)
        report.broken(n + ": " + std::to_string(o.findings) + " results, expected " +
                      std::to_string(findings));
    report.atMost(n + ".ratio", o.ms / o.floorMs, 1.05, "");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Report report("search");
    std::string error;

    SearchPlan stage1;
    stage1.rates = rateOrder(std::vector<std::int32_t>{4800, 9600, 14400, 19200}, 9600);
    stage1.allowanceMs = kAllowanceMs;
    double reopenMs = 0;
    const Outcome one =
        runSearch({"--station", "113", "--baud", "19200"}, stage1, error, &reopenMs);
    report.figure("rate_change.median", reopenMs, "ms");
    if (one.ms < 0)
        report.broken("stage1: " + error);
    else
        show(report, "stage1", one, 1);

    SearchPlan stage2;
    stage2.rates = {9600};
    stage2.scanStations = true;
    stage2.allowanceMs = kAllowanceMs;
    const Outcome two = runSearch({"--station", "5", "--baud", "19200"}, stage2, error);
    if (two.ms < 0)
        report.broken("stage2: " + error);
    else
        show(report, "stage2", two, 0);
    return report.exitCode();
}
