// A raw pseudo-terminal pair for end-to-end tests: the slave is what the tool opens (linked as
// comN in a program directory), the master is the far end of the line that the test reads and
// writes. Reads wait for bytes with a deadline, never with a sleep.
#pragma once

#include <QDeadlineTimer>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

class PtyPair
{
public:
    PtyPair()
    {
        termios raw{};
        cfmakeraw(&raw);
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
            return;
        m_slavePath = name;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        waitForStaleLock();
    }
    ~PtyPair()
    {
        closeMaster();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return m_master >= 0; }
    const std::string& slavePath() const { return m_slavePath; }
    int slave() const { return m_slave; }
    int master() const { return m_master; }

    // Links the slave as dir/name (e.g. "com5"), replacing an old link.
    bool linkAs(const std::filesystem::path& dir, const std::string& name) const
    {
        std::error_code ec;
        std::filesystem::remove(dir / name, ec);
        std::filesystem::create_symlink(m_slavePath, dir / name, ec);
        return !ec;
    }

    bool write(const std::vector<std::uint8_t>& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (n > 0)
                done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads until `count` bytes came or the deadline passed; returns what came.
    std::vector<std::uint8_t> read(std::size_t count, int timeoutMs = 5000)
    {
        std::vector<std::uint8_t> out;
        QDeadlineTimer deadline(timeoutMs);
        while (out.size() < count && !deadline.hasExpired()) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0)
                continue;
            std::uint8_t chunk[512];
            const ssize_t n = ::read(m_master, chunk, std::min(sizeof chunk, count - out.size()));
            if (n > 0)
                out.insert(out.end(), chunk, chunk + n);
        }
        return out;
    }

    // Everything the far end received so far, accumulated over calls (never blocks). What it
    // takes in is no longer there for read().
    const std::vector<std::uint8_t>& received()
    {
        std::uint8_t chunk[4096];
        ssize_t n = 0;
        while ((n = ::read(m_master, chunk, sizeof chunk)) > 0)
            m_received.insert(m_received.end(), chunk, chunk + n);
        return m_received;
    }
    // Waits (up to two seconds) until the kernel holds at least one byte for the slave side.
    bool slaveHasInput() const
    {
        pollfd p{m_slave, POLLIN, 0};
        return ::poll(&p, 1, 2000) == 1;
    }
    // Bytes the kernel holds for the slave side that nobody has read yet.
    int slaveQueued() const
    {
        int n = -1;
        ::ioctl(m_slave, FIONREAD, &n);
        return n;
    }
    // Waits (up to ten seconds, without running the event loop) until the kernel holds n bytes
    // for the slave side, so that Qt then takes them in one read. poll() sleeps until the first
    // byte is there (and pushes what the master wrote through to the slave); the rest follows
    // within the same hand-over, and the loop naps a millisecond between looks rather than
    // spinning on the CPU that has to deliver it.
    bool waitQueued(int n) const
    {
        QDeadlineTimer deadline(10000);
        while (slaveQueued() < n) {
            if (deadline.hasExpired())
                return false;
            pollfd p{m_slave, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) == 1 &&
                slaveQueued() < n) {
                const timespec nap{0, 1000000};
                ::nanosleep(&nap, nullptr);
            }
        }
        return true;
    }
    void closeSlave()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        m_slave = -1;
    }
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    // A pty number is handed out again as soon as it is free, but a process whose serial port
    // held the last descriptor of the old one removes its lock file an instant later; until then
    // the first open of the new slave fails as busy. Waits up to 5 s for such a lock to go.
    void waitForStaleLock() const
    {
        std::string port = m_slavePath.rfind("/dev/", 0) == 0 ? m_slavePath.substr(5) : m_slavePath;
        for (char& c : port)
            if (c == '/')
                c = '_';
        const std::string file = "LCK.." + port;
        QDeadlineTimer deadline(5000);
        for (const char* dir : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
            const std::filesystem::path lock = std::filesystem::path(dir) / file;
            std::error_code ec;
            while (std::filesystem::exists(lock, ec) && !deadline.hasExpired()) {
                const timespec pause{0, 1'000'000};
                ::nanosleep(&pause, nullptr);
            }
        }
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
    std::vector<std::uint8_t> m_received;
};
