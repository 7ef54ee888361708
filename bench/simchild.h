// The simulated sensor as a child process: started with its options, its pty path (or with --tcp
// its tcp:// address) read from its first line, commands written to its stdin (it must run with
// --control for command()), and stopped by closing its stdin, or by SIGTERM if it does not end
// within a second.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class SimChild
{
public:
    SimChild() = default;
    SimChild(const SimChild&) = delete;
    SimChild& operator=(const SimChild&) = delete;
    ~SimChild() { stop(); }

    bool start(const std::string& exe, const std::vector<std::string>& args, std::string& error);
    void stop();

    pid_t pid() const { return m_pid; }
    const std::string& slavePath() const { return m_slave; }

    // Sends one command line and returns the sim's answer line ("ok", "error: ...", or the
    // reply that precedes "ok"), or "" when it did not answer within timeoutMs.
    std::string command(const std::string& line, int timeoutMs = 2000);

private:
    bool readLine(std::string& line, int timeoutMs);

    pid_t m_pid = -1;
    int m_in = -1;  // its stdin
    int m_out = -1; // its stdout
    std::string m_slave;
    std::string m_pending;
};
