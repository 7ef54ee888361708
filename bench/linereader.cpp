/*
 * Serves a line from pending first, even with no time left or no descriptor, and reads more only
 * when none is complete.
 */
#include "linereader.h"

#include "monotonic.h"

#include <cstdint>
#include <poll.h>
#include <unistd.h>

bool readLineFrom(int fd, std::string& pending, std::string& line, int timeoutMs)
{
    // Fixed once, so partial data arriving does not extend the wait.
    const std::int64_t deadline = monotonicNs() + std::int64_t(timeoutMs) * 1'000'000;
    for (;;) {
        if (const auto nl = pending.find('\n'); nl != std::string::npos) {
            line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return true;
        }
        const std::int64_t left = deadline - monotonicNs();
        if (fd < 0 || left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        // Rounded up: with 0.4 ms left, poll gets 1, not a 0 that would spin. A timeout or signal
        // goes back to the deadline check.
        if (poll(&p, 1, int(left / 1'000'000) + 1) <= 0)
            continue;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        pending.append(buf, std::size_t(n));
    }
}
