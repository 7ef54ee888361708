// A benchmark's child program: started with posix_spawn in a directory of ours with extra
// environment, its stdout readable line by line, its end awaited with wait4 for the peak
// resident memory the kernel recorded.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // env: "NAME=value" entries added to (or replacing in) ours.
    bool start(const std::string& exe, const std::vector<std::string>& env, std::string& error);
    pid_t pid() const { return m_pid; }

    // One line of its stdout, or false after timeoutMs or at its end.
    bool readLine(std::string& line, int timeoutMs);

    // SIGTERM (when terminate) and wait; peak RSS in KiB from wait4, -1 if not known.
    long finish(bool terminate);

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
};

// Copies a program into dir (the tool finds comm.set beside its executable); the copy's path.
std::string copyProgram(const std::string& exe, const std::string& dir);
