// What the serial control does for a real adapter around its own work on an open port, driven
// through the LineIoctl seam: asks for low latency at every open (a refusal leaves the port as
// it is, silently), switches RS-485 direction control on as chosen (a refusal is told once, in
// Chinese, and the port works without it), raises and drops RTS around each write in the manual
// mode, and removes the echo of each request when asked to. Options take effect at the next
// open. Plain C++; the serial control calls it at the points named below.
#pragma once

#include "serial/adapteroptions.h"
#include "serial/echofilter.h"
#include "serial/lineioctl.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class LowLatency : std::int8_t
{
    NotTried, // the port has not been opened
    Held,     // the driver runs the port with ASYNC_LOW_LATENCY
    Refused,  // the driver refused it; the port runs as it was
};

struct LowLatencyOutcome
{
    LowLatency state = LowLatency::NotTried;
    int error = 0; // the refusal's errno

    bool operator==(const LowLatencyOutcome&) const = default;
};

// Sets ASYNC_LOW_LATENCY, keeping every other field the driver reported.
LowLatencyOutcome enableLowLatency(LineIoctl& io);

// The structure the kernel RS-485 mode is switched on with: RTS up while sending, down after,
// the receiver off while sending, the two delays in milliseconds.
serial_rs485 rs485For(const AdapterOptions& options);

// "ENOTTY", "EINVAL", "EPERM", ... for the texts.
std::string errnoName(int error);

// A short line for the line monitor's statistics: which of the two held.
std::string lowLatencyText(const LowLatencyOutcome& outcome);

class AdapterLine
{
public:
    // Used from the next open on.
    void setOptions(const AdapterOptions& options);
    const AdapterOptions& options() const { return m_next; }

    // Right after the port opened on device. Returns the notice to show, or an empty text: a
    // refused direction mode is told once per device and options, not at every reopen.
    std::string opened(LineIoctl& io, std::string_view device);
    // Right before the port is closed: undoes the kernel RS-485 mode this open switched on.
    void closing(LineIoctl& io);

    LowLatencyOutcome lowLatency() const { return m_lowLatency; }
    // The direction mode the open port actually runs with.
    DirectionControl direction() const { return m_direction; }

    // Around each write: RTS up before; after it the bytes are drained and RTS dropped.
    void beforeWrite(LineIoctl& io);
    void afterWrite(LineIoctl& io);
    bool drainsWrites() const { return m_direction == DirectionControl::ManualRts; }

    // Echo removal. written() after each write (bytes still held are appended to released);
    // received() for each chunk read, appending what the receive path sees; discard() when the
    // receive buffer is emptied.
    bool removesEcho() const { return m_removeEcho; }
    void written(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& released);
    void received(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);
    std::size_t held() const { return m_echo.held(); }
    void release(std::vector<std::uint8_t>& out) { m_echo.release(out); }
    void discard() { m_echo.reset(); }

private:
    AdapterOptions m_next;
    AdapterOptions m_reported; // the options a refusal was last told for
    std::string m_reportedDevice;
    bool m_removeEcho = false;
    DirectionControl m_direction = DirectionControl::Off;
    bool m_kernelModeOn = false;
    LowLatencyOutcome m_lowLatency;
    EchoFilter m_echo;
};
