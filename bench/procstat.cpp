/*
 * Reads memory, context-switch and CPU-time figures from Linux's /proc and the process CPU clock.
 * No state is kept between calls, so a caller measures growth by subtracting two readings. A pid
 * of 0 means the calling process; an unreadable file yields -1, or zero counts for the switches.
 */
#include "procstat.h"

#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

std::string procPath(pid_t pid)
{
    return pid == 0 ? std::string("/proc/self") : "/proc/" + std::to_string(pid);
}

long statusField(const std::string& file, const std::string& key)
{
    std::ifstream in(file);
    std::string line;
    const std::string prefix = key + ":";
    while (std::getline(in, line)) {
        // The colon in the prefix rules out longer field names; stol skips the padding and stops
        // at the unit, so "VmRSS:   1234 kB" gives 1234.
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

} // namespace

long statusKiB(pid_t pid, const std::string& key)
{
    return statusField(procPath(pid) + "/status", key);
}

// Sums over the task directory because the process's own status file counts its main thread only.
// Threads that have ended drop out, so a later total can be smaller.
ContextSwitches contextSwitches(pid_t pid)
{
    ContextSwitches c;
    const std::string dir = procPath(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return c;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string status = dir + "/" + e->d_name + "/status";
        const long v = statusField(status, "voluntary_ctxt_switches");
        const long n = statusField(status, "nonvoluntary_ctxt_switches");
        if (v < 0 || n < 0)
            continue; // the thread ended while we looked
        c.voluntary += v;
        c.involuntary += n;
        ++c.threads;
    }
    closedir(d);
    return c;
}

double ownCpuUs()
{
    // The scheduler's own count, to the nanosecond; getrusage is only sampled at the tick.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

double processCpuUs(pid_t pid)
{
    std::ifstream in(procPath(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold blanks; the fields we want follow its closing parenthesis.
    const auto close = all.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skipping the parenthesis and the blank makes the first token field 3, hence the loop's
    // start.
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14)
            utime = std::stoull(f);
        if (i == 15)
            stime = std::stoull(f);
    }
    // At 100 clock ticks a second, 250 ticks give 2,500,000 us.
    return double(utime + stime) * 1e6 / double(sysconf(_SC_CLK_TCK));
}
