/*
 * Answers requests on a pseudo-terminal from a background thread. start() opens the pty pair and a
 * wake pipe, then launches run(), which polls both. stop() writes to the pipe, joins the thread
 * and only then closes the descriptors, so run() never polls a closed one. Register values come
 * in, and the reply time and count go out, through atomics.
 */
#include "responderthread.h"

#include "codec/crc16.h"
#include "monotonic.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

bool ResponderThread::start(std::string& error)
{
    stop();
    termios raw{};
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    char name[PATH_MAX] = {};
    // Keeping the slave open here until stop() prevents a hangup on the master, which would end
    // run(), whenever the tool has the port closed. On failure, whatever did open is left for the
    // next stop() to close.
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    m_path = name;
    m_thread = std::thread([this] { run(); });
    return true;
}

void ResponderThread::stop()
{
    if (m_thread.joinable()) {
        const char b = 1;
        [[maybe_unused]] const auto n = ::write(m_wake[1], &b, 1);
        m_thread.join();
    }
    for (int* fd : {&m_master, &m_slave, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void ResponderThread::run()
{
    std::array<std::uint8_t, 64> request{};
    std::size_t have = 0;
    for (;;) {
        pollfd fds[2] = {{m_wake[0], POLLIN, 0}, {m_master, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents || (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)))
            return;
        // An interrupted poll also lands here, with revents still zero, and simply polls again.
        if (!(fds[1].revents & POLLIN))
            continue;
        // At most 7 bytes are held over from a partial request, so there is always room to read.
        const ssize_t n = ::read(m_master, request.data() + have, request.size() - have);
        if (n <= 0)
            continue;
        have += std::size_t(n);
        if (have < 8)
            continue;
        have = 0; // one request at a time; anything after its 8 bytes is a new one
        const std::uint32_t values = m_values.load();
        // Both registers travel in one atomic word, so a reply never mixes two settings. For 2534
        // and 2150 the data bytes are 09 E6 08 66, high byte first.
        const auto m = std::uint16_t(values >> 16), t = std::uint16_t(values);
        std::array<std::uint8_t, 9> reply{request[0],
                                          0x03,
                                          0x04,
                                          std::uint8_t(m >> 8),
                                          std::uint8_t(m),
                                          std::uint8_t(t >> 8),
                                          std::uint8_t(t),
                                          0,
                                          0};
        const std::uint16_t crc = crc16Register(std::span(reply.data(), 7));
        // Unlike the registers, the CRC goes out low byte first.
        reply[7] = std::uint8_t(crc);
        reply[8] = std::uint8_t(crc >> 8);
        if (::write(m_master, reply.data(), reply.size()) != ssize_t(reply.size()))
            continue;
        // The time is stored before the count's release increment, so a reader that sees the new
        // count through replies() also sees a time at least that recent.
        m_lastWritten.store(monotonicNs(), std::memory_order_relaxed);
        m_replies.fetch_add(1, std::memory_order_release);
    }
}
