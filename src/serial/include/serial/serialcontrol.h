// The serial communications control: the operations the rest of the tool uses on the port.
// Plain C++ so that transactions and port selection can be tested against a fake.
// Every operation that can fail says whether it was carried out; the callers decide what a
// failure means. The receive event is raised on the caller's (UI) thread, never re-entrantly
// from inside one of these calls.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class InputMode : std::int16_t
{
    Text = 0,
    Binary = 1,
};

// Event codes seen through commEvent(). Only Receive has a fixed meaning for the callers; the
// others are this tool's own and are counted, never decoded.
namespace CommEventCode {
constexpr std::int16_t None = 0;
constexpr std::int16_t Receive = 2;           // at least RThreshold bytes are waiting
constexpr std::int16_t LineError = 1001;      // framing, parity or other line fault
constexpr std::int16_t ReceiveOverrun = 1002; // receive buffer full, bytes were dropped
constexpr std::int16_t DeviceRemoved = 1003;  // the device went away; the port is now closed
} // namespace CommEventCode

class SerialControl
{
public:
    static constexpr std::size_t kReceiveBufferSize = 1024;
    static constexpr std::size_t kTransmitBufferSize = 512;

    virtual ~SerialControl() = default;

    // The port the next open uses, 1 to 16. Refused while the port is open.
    virtual bool setCommPort(std::int16_t port) = 0;
    virtual std::int16_t commPort() const = 0;

    // "rate,N,8,1". Refused while the port is open or when the text is malformed.
    virtual bool setSettings(std::string_view settings) = 0;

    // true opens, false closes. Opening fails for a missing or busy device.
    virtual bool setPortOpen(bool open) = 0;
    virtual bool portOpen() const = 0;

    // These succeed whether the port is open or closed.
    virtual bool setInputMode(InputMode mode) = 0;
    virtual bool setInputLen(std::int16_t length) = 0;      // 0: input() takes every waiting byte
    virtual bool setInBufferCount(std::int16_t count) = 0;  // 0: discard what was received
    virtual bool setOutBufferCount(std::int16_t count) = 0; // 0: discard what is not yet sent
    virtual bool setRThreshold(std::int16_t count) = 0;     // 0: no receive events
    virtual bool setSThreshold(std::int16_t count) = 0;     // 0: no transmit events

    // Writes the bytes in order. Fails when the port is closed or the bytes do not fit.
    virtual bool output(std::span<const std::uint8_t> bytes) = 0;

    // Moves the waiting bytes into out (replacing its content; capacity is reused).
    virtual bool input(std::vector<std::uint8_t>& out) = 0;

    // The code of the event being handled.
    virtual std::int16_t commEvent() const = 0;

    // Called for every event of the control, receive or not.
    virtual void setOnComm(std::function<void()> handler) = 0;
};

// The settings text for a rate: "9600,N,8,1".
inline std::string settingsText(std::int32_t rate)
{
    return std::to_string(rate) + ",N,8,1";
}
