// Sees the line beside the receive path: the serial control hands it every chunk it reads from
// the port and every chunk it writes, unchanged and as it happens, before the bytes go on to
// the receive buffer or the driver. An observer only looks: it must not call back into the
// serial control, and nothing it does changes what the control's callers see.
#pragma once

#include <cstdint>
#include <span>

class LineObserver
{
public:
    virtual ~LineObserver() = default;
    virtual void bytesRead(std::span<const std::uint8_t> bytes) = 0;
    virtual void bytesWritten(std::span<const std::uint8_t> bytes) = 0;
};
