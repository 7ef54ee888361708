// What the engineer chose in 串口高级设置 for real adapters: whether the adapter's echo of each
// request is removed, and how the RS-485 transceiver's direction is switched. Plain data, kept
// by the window's own settings (never in comm.set) and applied by the serial control from the
// next open of the port.
#pragma once

#include <cstdint>

enum class DirectionControl : std::int8_t
{
    Off,       // the adapter switches direction by itself (the usual USB-RS485 case)
    Kernel,    // the driver's RS-485 mode raises RTS while it sends
    ManualRts, // RTS raised before each write, dropped once the bytes have left the port
};

struct AdapterOptions
{
    static constexpr int kMaxDelayMs = 1000;

    bool removeEcho = false;
    DirectionControl direction = DirectionControl::Off;
    int delayBeforeSendMs = 0; // kernel mode: RTS up this long before the first bit
    int delayAfterSendMs = 0;  // kernel mode: RTS held this long after the last bit

    bool operator==(const AdapterOptions&) const = default;
};
