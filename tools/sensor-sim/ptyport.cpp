/*
 * Opens a pseudo-terminal pair, publishes the slave's path through an optional symbolic link and
 * reads back the settings another program put on the slave. Opening stores the path before making
 * the link, which points at it; closing removes the link before clearing the path, which is how
 * our own link is told from a foreign one. Both descriptors are -1 while the pair is closed, and
 * the queries test the slave for that first.
 */
#include "ptyport.h"

#include "customrate.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

int baudOf(speed_t speed)
{
    switch (speed) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    case B460800:
        return 460800;
    case B921600:
        return 921600;
    case B300:
        return 300;
    case B600:
        return 600;
    case B1800:
        return 1800;
    // Zero means the rate has no constant here; rate() then asks customBaud().
    default:
        return 0;
    }
}

int dataBits(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

std::string why(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

bool PtyPort::open(std::string& error)
{
    // A reopen must drop the old link while m_path still names the old slave, and the old
    // descriptors before openpty overwrites them.
    close();
    termios raw{};
    cfmakeraw(&raw);
    // cfmakeraw leaves 8 data bits and no parity, and the zeroed struct gives one stop bit.
    raw.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    char name[PATH_MAX] = {};
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        error = why("openpty");
        m_master = m_slave = -1;
        return false;
    }
    m_path = name;
    // Only the master is made non-blocking here: the simulator reads and writes it from its event
    // loop, which must not stall.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    if (!m_link.empty() && !makeLink(error)) {
        // The pair is already open, so it has to be closed; m_linked is still false, which leaves
        // whatever holds the link name alone.
        close();
        return false;
    }
    return true;
}

void PtyPort::close()
{
    removeLink();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    m_path.clear();
}

LineRate PtyPort::rate() const
{
    LineRate rate;
    termios t{};
    if (m_slave < 0 || tcgetattr(m_slave, &t) != 0)
        return rate;
    // A rate that neither lookup knows leaves the 9600 default in place.
    if (const int baud = baudOf(cfgetospeed(&t)); baud > 0)
        rate.baud = baud;
    else if (const int other = customBaud(m_slave); other > 0)
        rate.baud = other;
    // 8N1 gives 1 + 8 + 0 + 1 = 10 bits, 8E1 gives 11.
    rate.bitsPerChar =
        1 + dataBits(t.c_cflag) + ((t.c_cflag & PARENB) ? 1 : 0) + ((t.c_cflag & CSTOPB) ? 2 : 1);
    return rate;
}

bool PtyPort::makeLink(std::string& error)
{
    struct stat st
    {
    };
    // lstat looks at the link itself, so a dangling link still counts as one and may be replaced.
    if (lstat(m_link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = m_link + " exists and is not a symbolic link; not replacing it";
        return false;
    }
    // A fresh link renamed over the old one, so the tool never finds the name missing.
    const std::string temp = m_link + ".new" + std::to_string(getpid());
    ::unlink(temp.c_str());
    if (::symlink(m_path.c_str(), temp.c_str()) != 0) {
        error = why(("symlink " + m_link).c_str());
        return false;
    }
    if (::rename(temp.c_str(), m_link.c_str()) != 0) {
        error = why(("rename to " + m_link).c_str());
        ::unlink(temp.c_str());
        return false;
    }
    m_linked = true;
    return true;
}

void PtyPort::removeLink()
{
    if (!m_linked)
        return;
    m_linked = false;
    char target[PATH_MAX] = {};
    // readlink adds no terminator, so n bounds the comparison; a failed call gives -1 and nothing
    // is removed.
    const ssize_t n = ::readlink(m_link.c_str(), target, sizeof target - 1);
    // Someone else may have linked the name since; only our own link goes.
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == m_path)
        ::unlink(m_link.c_str());
}

int PtyPort::rts(bool& on) const
{
    int bits = 0;
    if (m_slave < 0)
        return ENODEV;
    // `on` is written only on success.
    if (::ioctl(m_slave, TIOCMGET, &bits) != 0)
        return errno;
    on = (bits & TIOCM_RTS) != 0;
    return 0;
}
