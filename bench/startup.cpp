// The cost of a start. qx-bench-startup-probe (the tool's start-up plus a stamp at the first
// shown frame) is started repeatedly from a program directory with comm.set and a port link to
// the simulated sensor; exec to shown is our stamp before posix_spawn to the probe's. Peak
// resident memory comes from wait4 for the probe, and from VmHWM for the real qx7719k-tool,
// started the same way and ended once its CPU time has stopped moving: the whole resident set,
// anonymous pages and every file-backed page mapped (program, libraries, locale, caches).
// What the settled tool's resident memory holds is printed beside it: anonymous and file pages.
// Targets: median exec-to-shown below 300 ms; peak RSS below 64 MiB.
#include "childprocess.h"
#include "countoption.h"
#include "fixedsensor.h"
#include "monotonic.h"
#include "procstat.h"
#include "report.h"
#include "stats.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    const std::optional<int> runs = countOption(argc, argv, "--runs", 20);
    if (!runs)
        return 2;
    Report report("startup");
    const FixedSensor sensor;
    if (!sensor.ok()) {
        report.broken(sensor.error());
        return report.exitCode();
    }
    std::string error;
    const std::string probe = copyProgram(QX_PROBE_PATH, sensor.dir().path().string());
    const std::string tool = copyProgram(QX_TOOL_PATH, sensor.dir().path().string());
    const std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen"};

    std::vector<double> startMs;
    long probePeak = 0;
    double firstMs = -1;
    for (int r = 0; r < *runs; ++r) {
        ChildProcess child;
        const std::int64_t t0 = monotonicNs();
        if (!child.start(probe, env, error)) {
            report.broken(error);
            return report.exitCode();
        }
        std::string line;
        long long shown = 0;
        if (!child.readLine(line, 10000) || std::sscanf(line.c_str(), "shown %lld", &shown) != 1) {
            report.broken("the probe never showed its window");
            return report.exitCode();
        }
        const double ms = double(shown - t0) / 1e6;
        probePeak = std::max(probePeak, child.finish(false));
        if (r == 0)
            firstMs = ms;
        startMs.push_back(ms);
    }

    // The real program, left running until it is idle.
    ChildProcess real;
    if (!real.start(tool, env, error)) {
        report.broken(error);
        return report.exitCode();
    }
    const std::int64_t begin = monotonicNs();
    double lastCpu = -1;
    std::int64_t stillSince = begin;
    while (monotonicNs() - begin < 5'000'000'000LL) {
        usleep(50'000);
        const double cpu = processCpuUs(real.pid());
        if (cpu != lastCpu) {
            lastCpu = cpu;
            stillSince = monotonicNs();
        } else if (monotonicNs() - stillSince > 300'000'000 &&
                   monotonicNs() - begin > 500'000'000) {
            break;
        }
    }
    const long toolHwm = statusKiB(real.pid(), "VmHWM");
    const long toolRss = statusKiB(real.pid(), "VmRSS");
    const long toolAnon = statusKiB(real.pid(), "RssAnon");
    const long toolFile = statusKiB(real.pid(), "RssFile");
    real.finish(true);

    const Summary s = summarize(startMs);
    report.figure("runs", double(s.n), "");
    report.figure("shown.first", firstMs, "ms");
    report.figure("shown.max", s.max, "ms");
    report.figure("probe.peak_rss", double(probePeak) / 1024, "MiB");
    report.figure("tool.rss_settled", double(toolRss) / 1024, "MiB");
    report.figure("tool.rss_anonymous", double(toolAnon) / 1024, "MiB");
    report.figure("tool.rss_files", double(toolFile) / 1024, "MiB");
    report.below("shown.median", s.median, 300, "ms");
    report.below("peak_rss", double(std::max(probePeak, toolHwm)) / 1024, 64, "MiB");
    return report.exitCode();
}
