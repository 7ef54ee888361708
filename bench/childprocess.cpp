/*
 * Runs a child program with its stdout on a pipe. start() sets the pid and the pipe's read end,
 * readLine() draws on that end through m_pending, and finish() reaps the child, closes the pipe
 * and puts both back to -1. The destructor terminates a child still held.
 */
#include "childprocess.h"

#include "linereader.h"
#include "monotonic.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ChildProcess::~ChildProcess()
{
    if (m_pid > 0)
        finish(true);
}

bool ChildProcess::start(const std::string& exe, const std::vector<std::string>& env,
                         std::string& error)
{
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        const std::string name = var.substr(0, var.find('='));
        bool replaced = false;
        for (const auto& extra : env)
            replaced = replaced || extra.substr(0, extra.find('=')) == name;
        // An inherited variable is dropped when env names it too: "A=2" in env displaces "A=1", so
        // the child gets one value.
        if (!replaced)
            vars.push_back(var);
    }
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the dup2 copy on its stdout lacks that
    // flag and survives.
    if (pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    const int rc = posix_spawn(&m_pid, exe.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // If this write end stayed open here, readLine() would never see the stream end.
    close(out[1]);
    m_out = out[0];
    if (rc != 0) {
        error = exe + ": " + std::strerror(rc);
        m_pid = -1;
        return false;
    }
    return true;
}

bool ChildProcess::readLine(std::string& line, int timeoutMs)
{
    return readLineFrom(m_out, m_pending, line, timeoutMs);
}

long ChildProcess::finish(bool terminate)
{
    long peak = -1;
    if (m_pid > 0) {
        if (terminate)
            kill(m_pid, SIGTERM);
        int status = 0;
        rusage ru{};
        // Blocks until the child exits, so with terminate false it must end by itself.
        if (wait4(m_pid, &status, 0, &ru) == m_pid)
            peak = ru.ru_maxrss;
    }
    m_pid = -1;
    if (m_out >= 0)
        close(m_out);
    m_out = -1;
    return peak;
}

std::string copyProgram(const std::string& exe, const std::string& dir)
{
    const auto target = std::filesystem::path(dir) / std::filesystem::path(exe).filename();
    // Without an error_code argument, a failed copy throws.
    std::filesystem::copy_file(exe, target, std::filesystem::copy_options::overwrite_existing);
    return target.string();
}
