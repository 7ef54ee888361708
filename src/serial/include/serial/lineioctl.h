// The few driver requests the serial control makes on an open port beyond what Qt SerialPort
// does, behind one seam so that every answer a driver can give (accepted, ENOTTY, EINVAL,
// EPERM, ...) can be played by a test. Each call returns 0 or the errno of the refusal. The
// structures are the kernel's own (linux/serial.h), passed through unchanged.
#pragma once

#include <linux/serial.h>

class LineIoctl
{
public:
    virtual ~LineIoctl() = default;

    virtual int getSerial(serial_struct& out) = 0;      // TIOCGSERIAL
    virtual int setSerial(const serial_struct& in) = 0; // TIOCSSERIAL
    virtual int getRs485(serial_rs485& out) = 0;        // TIOCGRS485
    virtual int setRs485(const serial_rs485& in) = 0;   // TIOCSRS485
    virtual int setRts(bool on) = 0;                    // TIOCMBIS / TIOCMBIC with TIOCM_RTS
    virtual int drain() = 0;                            // tcdrain: the written bytes have left
};

// The requests made on a descriptor of a real device.
class FdLineIoctl : public LineIoctl
{
public:
    explicit FdLineIoctl(int fd) : m_fd(fd) {}

    int getSerial(serial_struct& out) override;
    int setSerial(const serial_struct& in) override;
    int getRs485(serial_rs485& out) override;
    int setRs485(const serial_rs485& in) override;
    int setRts(bool on) override;
    int drain() override;

private:
    int m_fd;
};
