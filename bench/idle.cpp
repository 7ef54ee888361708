// Idle cost: the real qx7719k-tool, started (offscreen) from a program directory whose comm.set
// and port link open its port on the simulated sensor, is left alone with no polling; its
// context switches, summed over all of its threads, are read at the start and at the end of
// the window. Every wake-up of a thread costs one switch. Target: at most one per second.
#include "childprocess.h"
#include "countoption.h"
#include "fixedsensor.h"
#include "monotonic.h"
#include "procstat.h"
#include "report.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Whether pid holds the device open (its port is open).
bool holds(pid_t pid, const std::string& device)
{
    std::error_code ec;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code lec;
        if (std::filesystem::read_symlink(fd.path(), lec).string() == device)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<int> seconds = countOption(argc, argv, "--seconds", 30);
    if (!seconds)
        return 2;
    Report report("idle");
    const FixedSensor sensor;
    if (!sensor.ok()) {
        report.broken(sensor.error());
        return report.exitCode();
    }
    std::string error;
    const std::string tool = copyProgram(QX_TOOL_PATH, sensor.dir().path().string());
    ChildProcess child;
    if (!child.start(tool, {"QT_QPA_PLATFORM=offscreen"}, error)) {
        report.broken(error);
        return report.exitCode();
    }
    const std::int64_t begin = monotonicNs();
    while (!holds(child.pid(), sensor.device()) && monotonicNs() - begin < 10'000'000'000LL)
        usleep(20'000);
    if (!holds(child.pid(), sensor.device())) {
        report.broken("the tool did not open its port");
        return report.exitCode();
    }
    sleep(2); // past the start-up's own work
    const ContextSwitches a = contextSwitches(child.pid());
    const double cpuA = processCpuUs(child.pid());
    const std::int64_t t0 = monotonicNs();
    sleep(unsigned(*seconds));
    const ContextSwitches b = contextSwitches(child.pid());
    const double cpuB = processCpuUs(child.pid());
    const double elapsed = double(monotonicNs() - t0) / 1e9;
    child.finish(true);

    report.figure("threads", b.threads, "");
    report.figure("window", elapsed, "s");
    report.figure("switches.voluntary", double(b.voluntary - a.voluntary), "");
    report.figure("switches.involuntary", double(b.involuntary - a.involuntary), "");
    report.figure("cpu", (cpuB - cpuA) / 1000, "ms");
    report.atMost("wakeups_per_s", double(b.total() - a.total()) / elapsed, 1.0, "1/s");
    return report.exitCode();
}
