/*
 * Carries out each line request on a descriptor it neither opens nor closes, and turns the outcome
 * into 0 or errno.
 */
#include "serial/lineioctl.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <termios.h>

namespace {

int result(int rc)
{
    return rc == 0 ? 0 : errno;
}

} // namespace

int FdLineIoctl::getSerial(serial_struct& out)
{
    return result(::ioctl(m_fd, TIOCGSERIAL, &out));
}

int FdLineIoctl::setSerial(const serial_struct& in)
{
    serial_struct copy = in; // the request takes a non-const pointer
    return result(::ioctl(m_fd, TIOCSSERIAL, &copy));
}

int FdLineIoctl::getRs485(serial_rs485& out)
{
    return result(::ioctl(m_fd, TIOCGRS485, &out));
}

int FdLineIoctl::setRs485(const serial_rs485& in)
{
    serial_rs485 copy = in;
    return result(::ioctl(m_fd, TIOCSRS485, &copy));
}

int FdLineIoctl::setRts(bool on)
{
    // Both requests touch only the bits named here, so the other modem lines keep their state.
    int bits = TIOCM_RTS;
    return result(::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits));
}

int FdLineIoctl::drain()
{
    int rc;
    // A signal can interrupt the wait; retrying keeps EINTR from being reported as a refusal.
    do {
        rc = ::tcdrain(m_fd);
    } while (rc != 0 && errno == EINTR);
    return result(rc);
}
