// A bare serial client on the simulator's slave, for the tests that look at the line itself:
// raw 8N1 at a chosen rate, stale input flushed on open, frames written and read as hexadecimal
// text, every read bounded by a deadline.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

class PtyClient
{
public:
    explicit PtyClient(const QString& path, speed_t baud = B9600)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return;
        termios t{};
        tcgetattr(m_fd, &t);
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        cfsetispeed(&t, baud);
        cfsetospeed(&t, baud);
        tcsetattr(m_fd, TCSANOW, &t);
        tcflush(m_fd, TCIOFLUSH);
    }
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;
    ~PtyClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool isOpen() const { return m_fd >= 0; }

    bool send(const QByteArray& hex)
    {
        const QByteArray raw = QByteArray::fromHex(hex);
        return ::write(m_fd, raw.constData(), size_t(raw.size())) == raw.size();
    }

    // Up to `count` bytes, as hexadecimal text; fewer when the deadline passes first.
    QByteArray receive(int count, int timeoutMs = 3000)
    {
        QByteArray got;
        m_reads = 0;
        m_hungUp = false;
        QDeadlineTimer deadline(timeoutMs);
        while (got.size() < count && !deadline.hasExpired()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                continue;
            char buf[256];
            const ssize_t n =
                ::read(m_fd, buf, std::min<size_t>(sizeof buf, size_t(count - got.size())));
            if (n > 0) {
                got.append(buf, n);
                ++m_reads;
            } else if (p.revents & (POLLHUP | POLLERR)) {
                m_hungUp = true;
                break;
            }
        }
        return got.toHex(' ').toUpper();
    }

    // How many reads the last receive took, and whether the line hung up during it.
    int reads() const { return m_reads; }
    bool hungUp() const { return m_hungUp; }

private:
    int m_fd = -1;
    int m_reads = 0;
    bool m_hungUp = false;
};
