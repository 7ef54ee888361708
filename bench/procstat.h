// What /proc and getrusage tell about a process: resident memory, its peak, context switches
// summed over all of its threads, and CPU time. pid 0 means this process.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

// A "Vm..." line of /proc/PID/status in KiB (VmRSS, VmHWM); -1 when it cannot be read.
long statusKiB(pid_t pid, const std::string& key);

struct ContextSwitches
{
    long voluntary = 0;
    long involuntary = 0;
    int threads = 0;
    long total() const { return voluntary + involuntary; }
};

// Summed over /proc/PID/task/*/status.
ContextSwitches contextSwitches(pid_t pid);

// User + system CPU time of this process so far, in microseconds.
double ownCpuUs();

// User + system CPU time of another process from /proc/PID/stat, in microseconds.
double processCpuUs(pid_t pid);
