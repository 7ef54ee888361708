#include "linewire.h"

#include "monotonic.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sched.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBitsPerCharacter = 10; // start, 8 data, stop

speed_t speedOf(int baud)
{
    switch (baud) {
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    default:
        return B9600;
    }
}

} // namespace

bool LineWire::start(int baud, const std::string& sensorPty, bool pacesReplies, std::string& error)
{
    stop();
    m_pacesReplies = pacesReplies;
    m_characterNs = std::int64_t(kBitsPerCharacter) * 1'000'000'000 / baud;
    termios raw{};
    cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    cfsetspeed(&raw, speedOf(baud));
    char name[PATH_MAX] = {};
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    m_path = name;
    m_sensor = ::open(sensorPty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_sensor < 0 || tcsetattr(m_sensor, TCSANOW, &raw) != 0) {
        error = sensorPty + ": " + std::strerror(errno);
        stop();
        return false;
    }
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        stop();
        return false;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

void LineWire::stop()
{
    if (m_thread.joinable()) {
        const char b = 1;
        [[maybe_unused]] const auto n = ::write(m_wake[1], &b, 1);
        m_thread.join();
    }
    for (int* fd : {&m_master, &m_slave, &m_sensor, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_path.clear();
}

void LineWire::run()
{
    // Wake-ups on time to the microsecond, not the default 50 us slack; and, where allowed, a
    // real-time priority, because a cable is never late: a request byte held back by a busy
    // machine for 3.5 characters would make the sensor drop the frame.
    prctl(PR_SET_TIMERSLACK, 1UL);
    sched_param priority{};
    priority.sched_priority = 1;
    (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);

    // One direction of the full-duplex line: bytes waiting for their arrival time. Towards the
    // sensor a frame is handed over whole when its last character has arrived: the sensor acts
    // on nothing earlier, and a pty passes each write through a kernel worker that a busy
    // machine can hold back for longer than the 3.5 characters after which the sensor drops a
    // frame it has only part of; a UART never does that. Towards the master every character
    // arrives on its own, as it does from a line, so the master is woken as often.
    struct Direction
    {
        int from;
        int to;
        bool paced;
        bool wholeWrites;
        std::deque<std::pair<std::int64_t, std::vector<std::uint8_t>>> chunks;
        std::int64_t lineFree = 0;
    };
    Direction toSensor{m_master, m_sensor, true, true, {}, 0};
    Direction toMaster{m_sensor, m_master, m_pacesReplies, false, {}, 0};
    for (;;) {
        std::int64_t now = monotonicNs();
        std::int64_t next = INT64_MAX;
        for (Direction* d : {&toSensor, &toMaster}) {
            while (!d->chunks.empty() && d->chunks.front().first <= now) {
                const std::vector<std::uint8_t>& chunk = d->chunks.front().second;
                [[maybe_unused]] const auto n = ::write(d->to, chunk.data(), chunk.size());
                if (d->to == m_master)
                    m_lastToMaster.store(monotonicNs());
                d->chunks.pop_front();
            }
            if (!d->chunks.empty())
                next = std::min(next, d->chunks.front().first);
        }
        timespec timeout{};
        if (next != INT64_MAX) {
            const std::int64_t left = std::max<std::int64_t>(next - now, 0);
            timeout.tv_sec = time_t(left / 1'000'000'000);
            timeout.tv_nsec = long(left % 1'000'000'000);
        }
        pollfd fds[3] = {{m_wake[0], POLLIN, 0}, {m_master, POLLIN, 0}, {m_sensor, POLLIN, 0}};
        if (::ppoll(fds, 3, next == INT64_MAX ? nullptr : &timeout, nullptr) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        // A side that went away for good would otherwise wake us in a busy loop.
        if ((fds[1].revents | fds[2].revents) & (POLLHUP | POLLERR | POLLNVAL))
            return;
        for (auto [d, fd] : {std::pair{&toSensor, fds[1]}, std::pair{&toMaster, fds[2]}}) {
            if (!(fd.revents & POLLIN))
                continue;
            std::uint8_t buf[512];
            const ssize_t n = ::read(d->from, buf, sizeof buf);
            if (n <= 0)
                continue;
            if (d->from == m_master)
                m_lastFromMaster.store(monotonicNs());
            if (!d->paced) {
                [[maybe_unused]] const auto w = ::write(d->to, buf, std::size_t(n));
                if (d->to == m_master)
                    m_lastToMaster.store(monotonicNs());
                continue;
            }
            now = monotonicNs();
            for (ssize_t i = 0; i < n; ++i) {
                // A character starts when the line is free and arrives one character later.
                d->lineFree = std::max(now, d->lineFree) + m_characterNs;
                if (!d->wholeWrites)
                    d->chunks.emplace_back(d->lineFree, std::vector<std::uint8_t>{buf[i]});
            }
            if (d->wholeWrites)
                d->chunks.emplace_back(d->lineFree, std::vector<std::uint8_t>(buf, buf + n));
        }
    }
}
