/*
 * Runs the simulator with its stdin and stdout on pipes and talks to it line by line. start()
 * spawns it and waits for the first line, which becomes slavePath(). command() then writes a line
 * and collects the answer through the same buffered reader. stop() closes the pipes and reaps the
 * process; start() calls it first, so an object can be reused.
 */
#include "simchild.h"

#include "linereader.h"
#include "monotonic.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool SimChild::start(const std::string& exe, const std::vector<std::string>& args,
                     std::string& error)
{
    stop();
    int in[2], out[2];
    // Close-on-exec keeps the parent's pipe ends out of the child. If the child inherited the
    // write end of its own stdin, closing m_in would never give it end of file. The adddup2 copies
    // on descriptors 0 and 1 survive the exec.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&m_pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    // With the parent's copy of the write end closed, reading m_out can reach end of file once the
    // child exits.
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
    if (rc != 0) {
        // posix_spawn returns its error number, so errno is not used here.
        error = exe + ": " + std::strerror(rc);
        m_pid = -1;
        stop();
        return false;
    }
    // The pty's path, or with --tcp the address it listens on.
    if (!readLine(m_slave, 5000) || (!m_slave.starts_with('/') && !m_slave.starts_with("tcp://"))) {
        error = exe + " printed no pty path";
        stop();
        return false;
    }
    return true;
}

void SimChild::stop()
{
    // End of file on stdin is the request to quit, so this must come before the wait.
    if (m_in >= 0)
        close(m_in);
    m_in = -1;
    if (m_pid > 0) {
        const std::int64_t deadline = monotonicNs() + 1'000'000'000;
        int status = 0;
        // Zero means still running; it is polled every 2 ms for up to a second before SIGTERM.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (monotonicNs() > deadline) {
                kill(m_pid, SIGTERM);
                waitpid(m_pid, &status, 0);
                break;
            }
            usleep(2000);
        }
    }
    m_pid = -1;
    if (m_out >= 0)
        close(m_out);
    m_out = -1;
    // Leftover output must not be taken for the next child's first line.
    m_pending.clear();
}

std::string SimChild::command(const std::string& line, int timeoutMs)
{
    const std::string text = line + "\n";
    if (m_in < 0 || write(m_in, text.data(), text.size()) != ssize_t(text.size()))
        return {};
    // A bare "ok" is returned as it is. When other lines come before "ok", the last of them is
    // returned.
    std::string answer, reply;
    while (readLine(answer, timeoutMs)) {
        if (answer == "ok")
            return reply.empty() ? answer : reply;
        if (answer.rfind("error", 0) == 0)
            return answer;
        reply = answer;
    }
    return {};
}

bool SimChild::readLine(std::string& line, int timeoutMs)
{
    return readLineFrom(m_out, m_pending, line, timeoutMs);
}
